// verse-drill at a real pseudo-terminal, for what only a terminal shows. Each case is a
// table row: keys typed, each followed by the text awaited on the screen (with a deadline;
// nothing sleeps and hopes), then the exit status and the whole screen.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/call_counter.h"
#include "tests/child_process.h"
#include "tests/expected_dialogue.h"
#include "tests/test_support.h"

namespace {

struct TerminalStep {
    std::string typed;
    std::string awaited;  // shown after the keys were typed; empty: the program ends
};

struct TextCount {
    std::string text;
    size_t times;  // on the whole screen
};

struct TerminalCase {
    const char *what;
    std::vector<TerminalStep> steps;
    std::vector<std::string> screens;  // the whole screen, one of these; none: not compared
    std::vector<TextCount> counts;
    bool echo = true;       // the terminal echoes, so lines are read through the line editor
    bool canonical = true;  // the terminal hands over whole lines (else it is never edited)
};

const std::string Row0 = ExpectedRows[0].text;
const std::string HelpScreen = Opening() + Prompt(0) + "Help\n" + Help() + Prompt(0);

const std::string Row24 = ExpectedRows[24].text;
const std::string Pasted10000(10000, 'x');

const TerminalCase TerminalCases[] = {
    {"the first prompt is on the screen before anything is typed; Ctrl-D ends",
     {{"", Prompt(0)}, {"\x04", ""}},
     {Opening() + Prompt(0)},
     {}},
    {"pasted answer lines are read one per prompt",
     {{"", Prompt(0)}, {AnswersFor(0, 2), Prompt(3)}, {"quit\n", ""}},
     {},
     {{Correct, 3}, {Incorrect, 0}}},
    {"after the reply yes the next pass starts and the rest of the reply is thrown away",
     {{"", Prompt(0)},
      {AnswersFor(0, 24), Question},
      {"yes\n", "yes\n" + Prompt(0)},
      {Answer(0), Answer(0) + Correct + Prompt(1)},
      {"n\n", Incorrect},  // an answer now, not a reply
      {"\x04", ""}},
     {},
     {{Incorrect, 1}, {Opening(), 1}}},
    {"a line of more than 1023 characters keeps 1023, as the drill does; the rest is not drawn",
     {{"", Prompt(0)},
      {Row0 + std::string(1023 - Row0.size(), ' ') + "ZZZ\n", Correct + Prompt(1)},
      {"quit\n", ""}},
     {},
     {{"ZZZ", 0}, {Correct, 1}}},
    {"a typed line of 2000 characters gets one verdict",
     {{"", Prompt(0)},
      {Row0 + std::string(1955, 'x') + "\n", Wrong(0, 45) + Prompt(0)},
      {Answer(0), Correct + Prompt(1)},
      {"\x04", ""}},
     {},
     {{Incorrect, 1}}},
    // The editor's line holds what the drill judges, so no key beyond it is shown.
    {"a paste of 10,000 characters is shown up to the line's 1023, each written once",
     {{"", Prompt(0)}, {Pasted10000 + "\n", Wrong(0, 0) + Prompt(0)}, {"\x04", ""}},
     {Opening() + Prompt(0) + Pasted10000.substr(0, 1023) + "\n" + Wrong(0, 0) + Prompt(0)},
     {}},
    {"the discard before the reply drops what followed a zero byte in row 24's answer",
     {{"", Prompt(0)},
      {"goto lecture 5, verse 1\n", Prompt(22)},
      {AnswersFor(22, 23), Prompt(24)},
      {Row24 + std::string("\0", 1) + "no\n", Question},
      {"y\n", "y\n" + Prompt(0)},
      {"quit\n", ""}},
     {},
     {{Opening(), 1}, {Incorrect, 0}, {Prompt(0), 2}}},
    // Without echo the terminal is not in its ordinary mode: it hands over lines itself.
    {"without echo, escape sequences land in the answer as the terminal hands them over",
     {{"", Prompt(0)}, {"abc\x1b[Dd\n", Wrong(0, 0) + Prompt(0)}, {"\x04", ""}},
     {Opening() + Prompt(0) + Wrong(0, 0) + Prompt(0)},
     {},
     false},
    {"without echo, a half line ended by Ctrl-D twice is judged once and the run ends",
     {{"", Prompt(0)}, {"All scr\x04", ""}, {"\x04", ""}},
     {Opening() + Prompt(0) + Wrong(0, 7) + Prompt(0)},
     {},
     false},
    // The terminal holds the editor's mode while the drill writes, so keys typed then are
    // not echoed by the terminal in the middle of the verdict: they wait for the next line.
    {"keys typed with the Enter are shown once, on the next input line",
     {{"", Prompt(0)}, {"wrong\nQQQ", Wrong(0, 0) + Prompt(0) + "QQQ"}, {"\x15quit\n", ""}},
     {},
     {{"QQQ", 1}}},
    {"keys typed while the verdict is being written are shown once, on the next input line",
     {{"", Prompt(0)},
      {"wrong\n", ""},
      {"QQQ", Wrong(0, 0) + Prompt(0) + "QQQ"},
      {"\x15quit\n", ""}},
     {},
     {{"QQQ", 1}}},
    // A terminal that does not hand over whole lines is another program's: read as it is
    // (its own echo shows the newline as ^J then).
    {"a terminal in non-canonical mode is read as it hands bytes over, its modes untouched",
     {{"", Prompt(0)}, {Answer(0), Row0 + "^J" + Correct + Prompt(1)}, {"quit\n", ""}},
     {},
     {{Correct, 1}},
     true,
     false},
    {"answers pasted at once at a terminal in non-canonical mode are each judged",
     {{"", Prompt(0)}, {AnswersFor(0, 2), Prompt(3)}, {"quit\n", ""}},
     {},
     {{Correct, 3}, {"Incorrect!", 0}},
     true,
     false},
    // The echo of the last line may be lost when the program closes the terminal first.
    {"help and quit typed at a terminal",
     {{"", Prompt(0)}, {"Help\n", Help() + Prompt(0)}, {"QUIT\n", ""}},
     {HelpScreen, HelpScreen + "QUIT\n"},
     {}},
};

TEST(Terminal, TypedSessionsShowTheirDialogue)
{
    for (const TerminalCase &c : TerminalCases) {
        ChildOptions options;
        options.atTerminal = true;
        options.terminalEcho = c.echo;
        options.terminalCanonical = c.canonical;
        ChildProcess drill;
        ASSERT_TRUE(StartChild(&drill, options)) << drill.startFailure;
        for (const TerminalStep &step : c.steps) {
            size_t before = drill.shown.size();
            ASSERT_TRUE(SendToChild(&drill, step.typed)) << c.what;
            if (step.awaited.empty())
                continue;
            ASSERT_TRUE(WaitForShown(&drill, step.awaited, before))
                << c.what << ": awaiting\n"
                << ShowInvisible(step.awaited) << "\n--- on the screen:\n"
                << ShowInvisible(drill.shown);
            // Keys typed before the editor reads would meet the terminal's own discipline.
            ASSERT_TRUE(!c.echo || !c.canonical || WaitForLineEditor(&drill)) << c.what;
            if (!c.canonical) {
                EXPECT_TRUE(AreSameModes(TerminalModes(&drill), drill.modesAtStart)) << c.what;
            }
        }
        FinishChild(&drill);
        EXPECT_FALSE(drill.timedOut) << c.what << "\n" << DescribeChild(drill);
        EXPECT_EQ(drill.exitStatus, 0) << c.what << "\n" << DescribeChild(drill);
        EXPECT_TRUE(AreSameModes(drill.modesAtEnd, drill.modesAtStart)) << c.what;
        bool matches = c.screens.empty();
        for (const std::string &screen : c.screens)
            matches = matches || drill.shown == screen;
        EXPECT_TRUE(matches) << c.what << ":\n" << ShowInvisible(drill.shown);
        for (const TextCount &count : c.counts)
            EXPECT_EQ(CountOccurrences(drill.shown, count.text), count.times)
                << c.what << ": " << ShowInvisible(count.text);
    }
}

// Keys typed as soon as the prompt shows, as a student types, without waiting for the
// terminal's echo to go off: the program took the terminal before its first byte, so the
// terminal never echoes them and the editor draws them once.
TEST(Terminal, KeysTypedAsSoonAsThePromptShowsAreShownOnce)
{
    for (int run = 0; run < 10; ++run) {
        ChildOptions options;
        options.atTerminal = true;
        ChildProcess drill;
        ASSERT_TRUE(StartChild(&drill, options)) << drill.startFailure;
        ASSERT_TRUE(WaitForShown(&drill, Prompt(0)));
        ASSERT_TRUE(IsEchoOff(drill.terminal)) << "the prompt shows and the terminal still echoes";
        ASSERT_TRUE(SendToChild(&drill, Answer(0)));
        EXPECT_TRUE(WaitForShown(&drill, Correct + Prompt(1)));
        FinishChild(&drill, "\x04");
        EXPECT_EQ(CountOccurrences(drill.shown, Row0), 1u) << ShowInvisible(drill.shown);
        EXPECT_TRUE(AreSameModes(drill.modesAtEnd, drill.modesAtStart));
    }
}

// Started in the background where no stop can bring it to the foreground (SIGTTIN ignored),
// the program writes what the terminal lets it and never changes the terminal's modes: its
// read fails as any program's there does.
TEST(Terminal, InTheBackgroundWhereNoStopCanHappenTheModesAreNeverChanged)
{
    ChildOptions options;
    options.atTerminal = options.inOwnJob = options.inBackground = true;
    options.ignoredSignals = {SIGTTIN};
    ChildProcess drill;
    CallCounting counting;
    bool counted = StartCountingCalls(&counting);
    ASSERT_TRUE(StartChild(&drill, options)) << drill.startFailure;
    ASSERT_NE(tcgetpgrp(drill.terminal), drill.programPid);
    EXPECT_TRUE(WaitForShown(&drill, Prompt(0)));
    EXPECT_TRUE(AreSameModes(TerminalModes(&drill), drill.modesAtStart));
    FinishChild(&drill);
    EXPECT_EQ(drill.exitStatus, 1);
    EXPECT_EQ(CountOccurrences(drill.shown, "Unable to read standard input: "), 1u)
        << ShowInvisible(drill.shown);
    EXPECT_TRUE(AreSameModes(drill.modesAtEnd, drill.modesAtStart));
    long modeChanges = StopCountingCalls(&counting).modeChanges;
    if (counted) {
        EXPECT_EQ(modeChanges, 0);
    }
}

// The terminal's modes are set as the run starts and ends, never per line: a whole pass and
// the closing reply change them twice.
TEST(Terminal, AWholePassSetsTheModesOnceEachWay)
{
    ChildOptions options;
    options.atTerminal = true;
    ChildProcess drill;
    CallCounting counting;
    if (!StartCountingCalls(&counting))
        GTEST_SKIP() << "this build has no call counter";
    ASSERT_TRUE(StartChild(&drill, options)) << drill.startFailure;
    ASSERT_TRUE(WaitForShown(&drill, Prompt(0)));
    ASSERT_TRUE(SendToChild(&drill, AnswersFor(0, 24)));
    ASSERT_TRUE(WaitForShown(&drill, Question));
    FinishChild(&drill, "n\n");
    EXPECT_EQ(drill.exitStatus, 0);
    EXPECT_EQ(CountOccurrences(drill.shown, Correct), 25u);
    EXPECT_EQ(StopCountingCalls(&counting).modeChanges, 2);
}

// An earlier program may leave the descriptors non-blocking (O_NONBLOCK): the program waits
// for input and for room to write, at a terminal and over pipes, and the dialogue is whole.
TEST(Terminal, DescriptorsLeftNonBlockingAreWaitedFor)
{
    std::string helps;
    for (int i = 0; i < 300; ++i)
        helps += "help\n";
    for (bool atTerminal : {true, false}) {
        ChildOptions options;
        options.atTerminal = atTerminal;
        options.nonBlocking = true;
        ChildProcess drill;
        ASSERT_TRUE(StartChild(&drill, options)) << drill.startFailure;
        ASSERT_TRUE(WaitForShown(&drill, Prompt(0))) << atTerminal;
        // Nothing to read until the prompt has been seen: the first read finds none.
        ASSERT_TRUE(SendToChild(&drill, Answer(0)));
        ASSERT_TRUE(WaitForShown(&drill, Correct + Prompt(1))) << atTerminal;
        // Output of more than a pipe holds, written while nobody reads it.
        FinishChild(&drill, atTerminal ? "quit\n" : helps + "quit\n");
        EXPECT_EQ(drill.exitStatus, 0) << atTerminal << ": " << drill.errorText;
        EXPECT_EQ(drill.errorText, "") << atTerminal;
        if (!atTerminal) {
            EXPECT_EQ(CountOccurrences(drill.shown, Help()), 300u);
        }
    }
}

}  // namespace

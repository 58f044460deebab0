// verse-drill at a real pseudo-terminal, for what only a terminal shows. Each case is a
// table row: keys typed, each followed by the text awaited on the screen (with a deadline;
// nothing sleeps and hopes), then the exit status and the whole screen.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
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
     {{Correct, 3}, {"Incorrect!", 0}}},
    {"after the reply yes the next pass starts and the rest of the reply is thrown away",
     {{"", Prompt(0)},
      {AnswersFor(0, 24), Question},
      {"yes\n", "yes\n" + Prompt(0)},
      {Answer(0), Answer(0) + Correct + Prompt(1)},
      {"n\n", "Incorrect!"},  // an answer now, not a reply
      {"\x04", ""}},
     {},
     {{"Incorrect!", 1}, {Opening(), 1}}},
    {"a typed line of 2000 characters gets one verdict",
     {{"", Prompt(0)},
      {Row0 + std::string(1955, 'x') + "\n", Wrong(0, 45) + Prompt(0)},
      {Answer(0), Correct + Prompt(1)},
      {"\x04", ""}},
     {},
     {{"Incorrect!", 1}}},
    {"a paste of 10,000 characters is shown once, each character written once",
     {{"", Prompt(0)}, {Pasted10000 + "\n", Wrong(0, 0) + Prompt(0)}, {"\x04", ""}},
     {Opening() + Prompt(0) + Pasted10000 + "\n" + Wrong(0, 0) + Prompt(0)},
     {}},
    {"the discard before the reply drops what followed a zero byte in row 24's answer",
     {{"", Prompt(0)},
      {"goto lecture 5, verse 1\n", Prompt(22)},
      {AnswersFor(22, 23), Prompt(24)},
      {Row24 + std::string("\0", 1) + "no\n", Question},
      {"y\n", "y\n" + Prompt(0)},
      {"quit\n", ""}},
     {},
     {{Opening(), 1}, {"Incorrect!", 0}, {Prompt(0), 2}}},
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

// The program at its first line, the editor holding the terminal, a half line typed.
void StartWithHalfLine(ChildProcess *drill, const ChildOptions &options)
{
    ASSERT_TRUE(StartChild(drill, options)) << drill->startFailure;
    ASSERT_TRUE(WaitForShown(drill, Prompt(0)));
    ASSERT_TRUE(WaitForLineEditor(drill));
    size_t before = drill->shown.size();
    ASSERT_TRUE(SendToChild(drill, "All scr"));
    ASSERT_TRUE(WaitForShown(drill, "All scr", before));
}

// Every signal whose default action ends the program, sent from elsewhere: the terminal's
// modes are its own again, and the program ends as the signal would have ended it.
TEST(Terminal, EverySignalThatEndsTheRunGivesTheTerminalBackFirst)
{
    std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,
                                SIGUSR1, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU,
                                SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
#ifdef SIGRTMIN
    signals.insert(signals.end(), {SIGRTMIN, SIGRTMAX});
#endif
#ifndef VERSE_DRILL_SANITIZED  // the sanitizers take these over themselves
    signals.insert(signals.end(), {SIGSEGV, SIGBUS, SIGFPE});
#endif
    for (int signalNumber : signals) {
        ChildOptions options;
        options.atTerminal = true;
        ChildProcess drill;
        ASSERT_NO_FATAL_FAILURE(StartWithHalfLine(&drill, options));
        ASSERT_EQ(kill(drill.programPid, signalNumber), 0);
        FinishChild(&drill);
        EXPECT_EQ(drill.signal, signalNumber) << strsignal(signalNumber) << "\n"
                                              << DescribeChild(drill);
        EXPECT_TRUE(AreSameModes(drill.modesAtEnd, drill.modesAtStart)) << strsignal(signalNumber);
    }
}

// Whoever starts the program decides which signals are ignored: those stay ignored.
TEST(Terminal, SignalsIgnoredAtStartStayIgnored)
{
    ChildOptions options;
    options.atTerminal = true;
    options.ignoredSignals = {SIGUSR1, SIGTERM, SIGHUP};
    ChildProcess drill;
    ASSERT_NO_FATAL_FAILURE(StartWithHalfLine(&drill, options));
    for (int signalNumber : options.ignoredSignals)
        ASSERT_EQ(kill(drill.programPid, signalNumber), 0);
    size_t before = drill.shown.size();
    ASSERT_TRUE(SendToChild(&drill, "ipture is given by inspiration of God,\n"));
    EXPECT_TRUE(WaitForShown(&drill, Correct + Prompt(1), before));
    FinishChild(&drill, "\x04");
    EXPECT_EQ(drill.exitStatus, 0);
    EXPECT_TRUE(AreSameModes(drill.modesAtEnd, drill.modesAtStart));
}

struct StopCase {
    const char *what;
    int signalNumber;  // sent from another process; 0: Ctrl-Z typed
};

// While stopped, the terminal is in its own modes (for the shell); once continued, the
// line typed so far is drawn again and editing goes on.
TEST(Terminal, WhileStoppedTheTerminalHasItsOwnModes)
{
    const StopCase stops[] = {{"Ctrl-Z", 0},
                              {"SIGTSTP from another process", SIGTSTP},
                              {"SIGTTIN", SIGTTIN},
                              {"SIGTTOU", SIGTTOU}};
    for (const StopCase &stop : stops) {
        ChildOptions options;
        options.atTerminal = options.inOwnJob = true;
        ChildProcess drill;
        CallCounting counting;
        bool counted = StartCountingCalls(&counting);
        ASSERT_NO_FATAL_FAILURE(StartWithHalfLine(&drill, options));
        ASSERT_TRUE(stop.signalNumber == 0 ? SendToChild(&drill, "\x1a")
                                           : kill(drill.programPid, stop.signalNumber) == 0);
        ASSERT_TRUE(WaitForJobEvent(&drill, 'S')) << stop.what;
        EXPECT_TRUE(AreSameModes(TerminalModes(&drill), drill.modesAtStart)) << stop.what;
        size_t before = drill.shown.size();
        ASSERT_EQ(kill(drill.programPid, SIGCONT), 0);
        ASSERT_TRUE(WaitForShown(&drill, "All scr", before))
            << stop.what << ":\n"
            << ShowInvisible(drill.shown.substr(before));
        EXPECT_EQ(CountOccurrences(drill.shown, Prompt(0)), 2u) << stop.what;
        ASSERT_TRUE(WaitForLineEditor(&drill));
        ASSERT_TRUE(SendToChild(&drill, "ipture is given by inspiration of God,\n"));
        ASSERT_TRUE(WaitForShown(&drill, Correct + Prompt(1), before)) << stop.what;
        FinishChild(&drill, "\x04");
        EXPECT_EQ(drill.exitStatus, 0) << stop.what;
        EXPECT_TRUE(AreSameModes(drill.modesAtEnd, drill.modesAtStart)) << stop.what;
        // Its modes set on the way in and out of the run and of the stop, never per line.
        long modeChanges = StopCountingCalls(&counting).modeChanges;
        if (counted) {
            EXPECT_EQ(modeChanges, 4) << stop.what;
        }
    }
}

// Where no stop can happen, Ctrl-Z does nothing visible: the line is not drawn again.
TEST(Terminal, CtrlZDoesNothingWhereNoStopCanHappen)
{
    struct {
        const char *what;
        bool inOwnJob;
        std::vector<int> ignored;
        long modeChanges;  // in at the first read and out at the end, and for a stop tried
    } const cases[] = {{"SIGTSTP ignored by whoever started it", true, {SIGTSTP}, 2},
                       // Only the kernel knows to drop the stop, once the modes are out.
                       {"a session without job control", false, {}, 4}};
    for (const auto &c : cases) {
        ChildOptions options;
        options.atTerminal = true;
        options.inOwnJob = c.inOwnJob;
        options.ignoredSignals = c.ignored;
        ChildProcess drill;
        CallCounting counting;
        bool counted = StartCountingCalls(&counting);
        ASSERT_NO_FATAL_FAILURE(StartWithHalfLine(&drill, options));
        size_t before = drill.shown.size();
        ASSERT_TRUE(SendToChild(&drill, "\x1aipture is given by inspiration of God,\n"));
        ASSERT_TRUE(WaitForShown(&drill, Correct + Prompt(1), before)) << c.what;
        FinishChild(&drill, "\x04");
        EXPECT_EQ(drill.exitStatus, 0) << c.what;
        EXPECT_EQ(CountOccurrences(drill.shown, Prompt(0)), 1u) << c.what;
        EXPECT_TRUE(AreSameModes(drill.modesAtEnd, drill.modesAtStart)) << c.what;
        long modeChanges = StopCountingCalls(&counting).modeChanges;
        if (counted) {
            EXPECT_EQ(modeChanges, c.modeChanges) << c.what;
        }
    }
}

}  // namespace

// verse-drill at a real pseudo-terminal, for what only a terminal shows. Each case is a
// table row: keys typed, each followed by the text awaited on the screen (with a deadline;
// nothing sleeps and hopes), then the exit status and the whole screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    bool echo = true;  // the terminal echoes, so lines are read through the line editor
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
            ASSERT_TRUE(!c.echo || WaitForLineEditor(&drill)) << c.what;
        }
        FinishChild(&drill);
        EXPECT_FALSE(drill.timedOut) << c.what;
        EXPECT_EQ(drill.exitStatus, 0) << c.what;
        bool matches = c.screens.empty();
        for (const std::string &screen : c.screens)
            matches = matches || drill.shown == screen;
        EXPECT_TRUE(matches) << c.what << ":\n" << ShowInvisible(drill.shown);
        for (const TextCount &count : c.counts)
            EXPECT_EQ(CountOccurrences(drill.shown, count.text), count.times)
                << c.what << ": " << ShowInvisible(count.text);
    }
}

}  // namespace

// The screen a real terminal emulator (tmux) draws while a student types and edits: each
// case is a table row of steps (text typed, keys pressed, text awaited), then the screen.
#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <wchar.h>

#include "tests/child_process.h"
#include "tests/expected_dialogue.h"
#include "tests/screen_steps.h"
#include "tests/test_support.h"
#include "tests/tmux_screen.h"

namespace {

// Rows first to last answered rightly at a terminal: each typed line, then the drill's reply.
std::string EchoedFor(int first, int last)
{
    std::string shown;
    for (int row = first; row <= last; ++row)
        shown += Answer(row) + DialogueFor(row, row);
    return shown;
}

const ScreenCase ScreenCases[] = {
    {"a fix made with Left, Home and End is judged right",
     {Await(Prompt(0)), Type("ll scripture is given by inspiration of Gd,"),
      Press({"Left", "Left"}), Type("o"), Press({"Home"}), Type("A"), Press({"End"}),
      Press({"Enter"}), Await(Prompt(1)), Type("quit\n")},
     Opening() + Prompt(0) + Answer(0) + Correct + Prompt(1) + "quit\n",
     80,
     0},
    {"Ctrl-A, Ctrl-E, Ctrl-B, Ctrl-F, Ctrl-W, Ctrl-U, Ctrl-K, Delete and Backspace edit",
     {Await(Prompt(0)), Type("junk words"), Press({"C-w", "C-w"}), Type("All scripture is gx"),
      Press({"BSpace", "C-b", "C-b"}), Type("zz"), Press({"C-a", "C-f", "C-k"}), Press({"C-u"}),
      Type("All scripture is given by inspiration of God,"), Press({"C-a", "DC", "C-e"}), Type(","),
      Press({"C-a"}), Type("A"), Press({"Enter"}), Await(Wrong(0, 45) + Prompt(0)), Type("quit\n")},
     Opening() + Prompt(0) + "All scripture is given by inspiration of God,,\n" + Wrong(0, 45) +
         Prompt(0) + "quit\n",
     80,
     0},
    {"arrows up and down, function keys and Alt combinations never land in the answer",
     {Await(Prompt(0)), Type("All scripture"), Press({"Up", "Down", "F1", "F5", "M-x", "PPage"}),
      Type(" is given by inspiration of God,\n"), Await(Prompt(1)), Type("quit\n")},
     Opening() + Prompt(0) + Answer(0) + Correct + Prompt(1) + "quit\n",
     80,
     0},
    {"pasted answers each stand above their own verdict",
     {Await(Prompt(0)), Type(Answer(0) + Answer(1) + "wrong\n"), Await(Wrong(2, 0) + Prompt(2)),
      Type("quit\n")},
     Opening() + Prompt(0) + Answer(0) + Correct + Prompt(1) + Answer(1) + Correct + Prompt(2) +
         "wrong\n" + Wrong(2, 0) + Prompt(2) + "quit\n",
     80,
     0},
    // As text copied from a web page brings it: a bidirectional isolate, which takes no column.
    {"Home and End over a character of no width leave the line as typed",
     {Await(Prompt(0)), Type("x\u2066yyyyyEND"), Press({"Home", "End"}), Type("Z"),
      Press({"Enter"}), Await(Wrong(0, 0) + Prompt(0)), Type("quit\n")},
     Opening() + Prompt(0) + "x\u2066yyyyyENDZ\n" + Wrong(0, 0) + Prompt(0) + "quit\n",
     80,
     0},
    {"a long answer wraps and, edited on its first row, stands whole above its marker",
     {Await(Prompt(0)), Type("XX" + Row0 + Xs100), Press({"Home", "DC", "DC", "End", "Enter"}),
      Await(Wrong(0, 45) + Prompt(0)), Type("quit\n")},
     Opening() + Prompt(0) + Row0 + Xs100 + "\n" + Wrong(0, 45) + Prompt(0) + "quit\n",
     80,
     0},
    // tmux rewraps what it shows; the editor draws the prompt and the line again in place,
    // so that the history holds no copy of the screen.
    {"a resize while typing: the answer is whole at the new width",
     {Await(Prompt(0)), Type(Row0 + Xs60), Resize(50), Type(Xs60), Press({"C-b"}), Type("y"),
      Press({"Enter"}), Await(Wrapped(Wrong(0, 45) + Prompt(0), 50)), Type("quit\n")},
     Opening() + Prompt(0) + Row0 + Xs60 + std::string(59, 'x') + "yx\n" + Wrong(0, 45) +
         Prompt(0) + "quit\n",
     50,
     0},
    {"the end-of-pass reply is edited like any line",
     {Await(Prompt(0)), Type("goto lecture 5, verse 1\n"), Await(Prompt(22)),
      Type(AnswersFor(22, 24)), Await(QuestionRow), Type("no"), Press({"Home"}), Type("y"),
      Press({"Enter"}), Await(Question + "yno\n" + Prompt(0)), Type("quit\n")},
     Opening() + Prompt(0) + "goto lecture 5, verse 1\n\n" + Prompt(22) + EchoedFor(22, 24) +
         "yno\n" + Prompt(0) + "quit\n",
     80,
     0},
    {"a long answer at a 60-column terminal is edited across its rows",
     {Await(Prompt(0)), Type("XX" + Row0 + Xs100), Press({"Home", "DC", "DC", "End", "Enter"}),
      Await(Wrapped(Wrong(0, 45) + Prompt(0), 60)), Type("quit\n")},
     Opening() + Prompt(0) + Row0 + Xs100 + "\n" + Wrong(0, 45) + Prompt(0) + "quit\n",
     60,
     0,
     60},
    // The terminal holds the editor's mode while the drill writes: keys typed then are never
    // echoed inside the verdict, and are shown once, on the next input line.
    {"keys typed with the Enter, or while the verdict is written, wait for the next line",
     {Await(Prompt(0)), Type("wrong\nQQQ"), Await(Wrong(0, 0) + Prompt(0) + "QQQ"), Press({"C-u"}),
      Type("wrong\n"), Type("QQQ"), Await(Wrong(0, 0) + Prompt(0) + "QQQ"), Press({"C-u"}),
      Type("quit\n")},
     Opening() + Prompt(0) + "wrong\n" + Wrong(0, 0) + Prompt(0) + "wrong\n" + Wrong(0, 0) +
         Prompt(0) + "quit\n",
     80,
     0},
    // tmux keeps what a cleared screen showed in its history.
    {"Ctrl-L on the first prompt of a second pass shows that prompt",
     {Await(Prompt(0)), Type("goto lecture 5, verse 1\n"), Await(Prompt(22)),
      Type(AnswersFor(22, 24)), Await(QuestionRow), Type("y\n"),
      Await(Question + "y\n" + Prompt(0)), Type("All scr"), Press({"C-l"}), Await("All scr", 2),
      Type("ipture is given by inspiration of God,\n"), Await(Prompt(1)), Type("quit\n")},
     Opening() + Prompt(0) + "goto lecture 5, verse 1\n\n" + Prompt(22) + EchoedFor(22, 24) +
         "y\n" + Prompt(0) + "All scr\n" + Prompt(0) + Answer(0) + Correct + Prompt(1) + "quit\n",
     80,
     0},
    {"Ctrl-L clears the screen and shows the prompt and the line again",
     {Await(Prompt(0)), Type("All scr"), Press({"C-l"}), Await("All scr", 2),
      Type("ipture is given by inspiration of God,\n"), Await(Prompt(1)), Type("quit\n")},
     Opening() + Prompt(0) + "All scr\n" + Prompt(0) + Answer(0) + Correct + Prompt(1) + "quit\n",
     80,
     0},
    {"Ctrl-D in a half line deletes the character under the cursor and never ends the line",
     {Await(Prompt(0)), Type("All scripturex"), Press({"C-d", "Left", "C-d", "C-d"}),
      Type(" is given by inspiration of God,"), Press({"C-d", "Enter"}), Await(Prompt(1)),
      Press({"C-d"})},
     Opening() + Prompt(0) + Answer(0) + Correct + Prompt(1),
     80,
     0},
    {"Ctrl-C ends the run as SIGINT does",
     {Await(Prompt(0)), Type("All scr"), Await(Prompt(0) + "All scr"), Press({"C-c"})},
     Opening() + Prompt(0) + "All scr",
     80,
     128 + 2},
};

TEST(TerminalScreen, KeysEditTheLineAndEachAnswerStandsAboveItsVerdict)
{
    for (const ScreenCase &c : ScreenCases) {
        TmuxScreen screen;
        ASSERT_TRUE(StartInTmux(&screen, c.startWidth)) << c.what;
        RunScreenCase(c, &screen);
        StopTmux(&screen);
    }
}

// A line taller than the screen (a 20 x 3 pane): an edit at its start, and at its end
// after End, redraws the rows that fit and scrolls none of them into tmux's history, which
// holds the line's first row only once, from when it was typed: three rows of bars in all.
TEST(TerminalScreen, ALineTallerThanTheScreenIsEditedWithoutFillingTheHistory)
{
    const std::string bars(20, '='), line = std::string(60, '=') + "end!";
    TmuxScreen screen;
    ASSERT_TRUE(StartInTmux(&screen, 20, 3));
    ASSERT_TRUE(WaitForEditorInTmux(&screen));
    ASSERT_TRUE(TypeInTmux(&screen, line));
    ASSERT_TRUE(WaitForTmux(&screen, "end!"));
    ASSERT_TRUE(PressInTmux(&screen, {"Home"}));
    ASSERT_TRUE(TypeInTmux(&screen, "abc"));
    ASSERT_TRUE(WaitForTmux(&screen, "abc="));
    ASSERT_TRUE(PressInTmux(&screen, {"End", "BSpace", "Left", "BSpace"}));
    ASSERT_TRUE(TypeInTmux(&screen, "."));
    ASSERT_TRUE(WaitForTmux(&screen, "===e.d")) << CaptureTmux(&screen);
    std::string all = CaptureTmux(&screen);
    EXPECT_EQ(CountOccurrences(all, "\n" + bars + "\n"), 3u) << all;
    EXPECT_EQ(CountOccurrences(all, "abc"), 0u) << all;  // the first row, shown and gone
    StopTmux(&screen);
}

// Characters whose columns Unicode changed (U+2630 to U+2637: one column before Unicode 16,
// two since): the editor puts the cursor where the terminal drew them, both taking their
// widths from the C library, whichever Unicode it follows.
TEST(TerminalScreen, TheCursorStandsWhereTheTerminalDrewCharactersWhoseWidthUnicodeChanged)
{
    std::string before = setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr) << "no C.UTF-8 locale to ask";
    int columns = wcwidth(0x2630);
    setlocale(LC_CTYPE, before.c_str());
    TmuxScreen screen;
    ASSERT_TRUE(StartInTmux(&screen));
    ASSERT_TRUE(WaitForEditorInTmux(&screen));
    ASSERT_TRUE(TypeInTmux(&screen, "\u2630\u2630\u2630\u2630ab"));
    ASSERT_TRUE(WaitForTmux(&screen, "\u2630ab"));
    ASSERT_TRUE(PressInTmux(&screen, {"Left", "Left", "Left"}));
    int expected = 3 * columns;  // after the third of the four, the line starting a row
    EXPECT_TRUE(WaitInTmux(&screen, "the cursor in column " + std::to_string(expected),
                           [&] { return CursorColumnInTmux(&screen) == expected; }))
        << "the cursor is in column " << CursorColumnInTmux(&screen);
    StopTmux(&screen);
}

// A pass typed plainly, each line once its prompt shows: with the program's output sent
// through cat, the terminal's own line discipline echoes the keys instead of the editor.
TEST(TerminalScreen, APassTypedPlainlyLooksAsTheTerminalsOwnEchoShowsIt)
{
    std::vector<ScreenStep> steps = {Await(Prompt(0)), Type("help\n"), Await(Prompt(0), 2)};
    for (int row = 0; row <= 24; ++row)
        steps.insert(steps.end(), {Type(Answer(row)), Await(row < 24 ? Prompt(row + 1) : "N)?")});
    steps.push_back(Type("n\n"));
    std::string screens[2];
    for (const char *pipeTo : {"", "cat"}) {
        TmuxScreen screen;
        ASSERT_TRUE(StartInTmux(&screen, 80, 24, pipeTo));
        RunScreenCase({pipeTo, steps, "", 80, 0}, &screen, *pipeTo == '\0');
        screens[*pipeTo != '\0'] = CaptureTmux(&screen);
        StopTmux(&screen);
    }
    EXPECT_EQ(screens[0], screens[1]);
    EXPECT_NE(screens[0].find(Answer(24) + Correct + Question + "n\n"), std::string::npos)
        << screens[0];
}

}  // namespace

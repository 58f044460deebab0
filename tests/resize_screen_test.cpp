// The screen a real terminal emulator (tmux) draws when the window is resized while a
// student types: after each resize the prompt and the line stand once, at the new width,
// and nothing above them is lost.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/child_process.h"
#include "tests/expected_dialogue.h"
#include "tests/screen_steps.h"
#include "tests/test_support.h"
#include "tests/tmux_screen.h"

namespace {

// Whether the window's terminal has the size the program is told of: tmux may lay out its
// screen at a new size a while before it tells the program so.
bool PaneTerminalHasSize(TmuxScreen *screen, int width, int height)
{
    int terminal = open(PaneTerminalInTmux(screen).c_str(), O_RDONLY | O_NOCTTY);
    winsize size{};
    bool read = terminal >= 0 && ioctl(terminal, TIOCGWINSZ, &size) == 0;
    if (terminal >= 0)
        close(terminal);
    return read && size.ws_col == width && size.ws_row == height;
}

struct ResizeCase {
    int startWidth;
    bool cursorAtStart;       // Home pressed before the resizes, End after them
    std::vector<int> widths;  // the terminal resized to each in turn while a line is typed
};

// and the line typed so far is drawn once, at the new width; the answer is judged whole.
// At half the width, a line of two rows ending in the left half puts the cursor where a
// terminal that cuts its rows would too: tmux's answer to what it is tells them apart.
TEST(TerminalScreen, AfterAResizeThePromptIsWholeAndTheLineDrawnOnce)
{
    const ResizeCase cases[] = {{80, false, {50}},     {80, false, {40}},     {50, false, {100}},
                                {80, false, {30, 70}}, {80, true, {50, 100}}, {60, true, {35}}};
    for (const ResizeCase &c : cases) {
        TmuxScreen screen;
        ASSERT_TRUE(StartInTmux(&screen, c.startWidth));
        ASSERT_TRUE(WaitForTmux(&screen, Wrapped(Prompt(0), c.startWidth)));
        ASSERT_TRUE(WaitForEditorInTmux(&screen));
        std::string line = Row0 + Xs60;
        ASSERT_TRUE(TypeInTmux(&screen, line));
        ASSERT_TRUE(WaitInTmux(&screen, "the prompt and the line once: " + line, [&] {
            return EndsWithPromptAndLineOnce(CaptureVisibleTmux(&screen), line, c.startWidth);
        })) << CaptureVisibleTmux(&screen);
        if (c.cursorAtStart) {
            ASSERT_TRUE(PressInTmux(&screen, {"Home"}));
        }
        // tmux's own rewrap shows the prompt and the line once before the program draws them
        // again: a key typed after each resize shows only once it has, and is rubbed out
        // before the next. The prompt is on the screen once (its first 20 characters fit on a
        // row at every width here).
        auto showsOnce = [&](const std::string &shown, int width) {
            std::string visible = CaptureVisibleTmux(&screen);
            return EndsWithPromptAndLineOnce(visible, shown, width) &&
                   CountOccurrences(visible, Prompt(0).substr(0, 20)) == 1;
        };
        std::string withKey = c.cursorAtStart ? "y" + line : line + "y";
        for (int width : c.widths) {
            ASSERT_TRUE(ResizeTmux(&screen, width, 24));
            ASSERT_TRUE(WaitInTmux(&screen, "the pane's terminal at its new size",
                                   [&] { return PaneTerminalHasSize(&screen, width, 24); }));
            ASSERT_TRUE(TypeInTmux(&screen, "y"));
            EXPECT_TRUE(WaitInTmux(&screen, "the prompt and the line once: " + withKey,
                                   [&] { return showsOnce(withKey, width); }))
                << c.startWidth << " to " << width << ", a key typed:\n"
                << CaptureVisibleTmux(&screen);
            ASSERT_TRUE(PressInTmux(&screen, {"BSpace"}));
            EXPECT_TRUE(WaitInTmux(&screen, "the prompt and the line once: " + line,
                                   [&] { return showsOnce(line, width); }))
                << c.startWidth << " to " << width << ", the key rubbed out:\n"
                << CaptureVisibleTmux(&screen);
        }
        int width = c.widths.back();
        if (c.cursorAtStart) {
            ASSERT_TRUE(PressInTmux(&screen, {"End"}));
        }
        ASSERT_TRUE(TypeInTmux(&screen, "y"));
        ASSERT_TRUE(TypeInTmux(&screen, "\n"));
        EXPECT_TRUE(WaitForTmux(&screen, Wrapped(Wrong(0, 45) + Prompt(0), width)))
            << CaptureVisibleTmux(&screen);
        ASSERT_TRUE(TypeInTmux(&screen, "quit\n"));
        EXPECT_EQ(ExitStatusInTmux(&screen), 0);
        EXPECT_EQ(ModesInTmux(screen, "after"), ModesInTmux(screen, "before"));
    }
}

// Resizes in a row, a change of height and a SIGWINCH that leaves the size as it was among
// them, under bash: tmux's history and screen hold the shell's lines above the drill, one
// copy of the banner and the prompt, and the line typed once. Each resize is told to the
// program before the next comes, and a key typed after it shows that the program has drawn
// the screen again: held while the program waits for the cursor's report, it is shown after
// the redraw.
TEST(TerminalScreen, ResizesLeaveOneCopyOfTheScreenAndTheShellsLinesAbove)
{
    TmuxScreen screen;
    ASSERT_TRUE(StartInTmux(&screen, 80, 24, "", true));
    ASSERT_TRUE(WaitForTmux(&screen, "$"));
    ASSERT_TRUE(TypeInTmux(&screen, "echo shell line above\n"));
    ASSERT_TRUE(WaitForTmux(&screen, "\nshell line above"));
    ASSERT_TRUE(TypeInTmux(&screen, DrillCommandLine(screen) + "\n"));
    ASSERT_TRUE(WaitForTmux(&screen, Prompt(0)));
    ASSERT_TRUE(WaitForEditorInTmux(&screen));
    std::string line = Row0 + Xs60;
    ASSERT_TRUE(TypeInTmux(&screen, line));
    ASSERT_TRUE(WaitInTmux(&screen, "the prompt and the line once: " + line, [&] {
        return EndsWithPromptAndLineOnce(CaptureVisibleTmux(&screen), line, 80);
    })) << CaptureVisibleTmux(&screen);
    const struct {
        int width, height;
    } sizes[] = {{50, 24}, {50, 24}, {100, 24}, {30, 24}, {30, 12}, {70, 30}, {44, 24}, {80, 24}};
    for (const auto &size : sizes) {
        ASSERT_TRUE(ResizeTmux(&screen, size.width, size.height));
        ASSERT_TRUE(WaitInTmux(&screen, "the terminal at its new size", [&] {
            return PaneTerminalHasSize(&screen, size.width, size.height);
        }));
        line += "y";
        ASSERT_TRUE(TypeInTmux(&screen, "y"));
        EXPECT_TRUE(WaitInTmux(&screen, "the prompt and the line once: " + line,
                               [&] {
                                   return EndsWithPromptAndLineOnce(CaptureVisibleTmux(&screen),
                                                                    line, size.width);
                               }))
            << size.width << "x" << size.height << ":\n"
            << CaptureVisibleTmux(&screen);
    }
    ASSERT_TRUE(TypeInTmux(&screen, "\nquit\n"));
    EXPECT_EQ(ExitStatusInTmux(&screen), 0);
    std::string all = CaptureTmux(&screen);
    EXPECT_EQ(CountOccurrences(all, Opening().substr(0, Opening().find('\n'))), 1u) << all;
    EXPECT_EQ(CountOccurrences(all, "\nshell line above"), 1u) << all;
    EXPECT_EQ(CountOccurrences(all, "God,xxxxx"), 1u) << all;
    EXPECT_EQ(CountOccurrences(all, "xyyyyyyyy"), 1u) << all;
}

// A window narrowed to one or two columns, where the line above the prompt takes more rows
// than the screen has, and widened again: that line is left as the terminal rewrapped it,
// and the prompt and the line are drawn again below it, each once, and the banner is kept
// in tmux's history. At one column every character ends its row; after a narrowing to five
// columns, tmux's rewrap at two or one puts the input's first rows in its history, and the
// redraw must leave them joined to the rest. A pane of one column and one row has no row
// below its cursor's to clear, and tmux brings rows back from its history when it grows
// again, where no terminal that cuts would put the cursor.
TEST(TerminalScreen, OneOrTwoColumnsAndBackLeaveOneCopyOfThePrompt)
{
    struct Step {
        int width, height;
        std::string typed;  // at that size
    };
    const struct {
        std::vector<Step> steps;
    } cases[] = {
        {{{2, 24, "i"}, {80, 24, "p"}}},
        {{{1, 24, "i"}, {80, 24, "p"}}},
        {{{5, 24, "ipture_is_given_by_inspira"}, {2, 24, "t"}, {80, 24, "i"}}},
        {{{5, 24, "ipture"}, {1, 24, "x"}, {80, 24, "p"}}},
        {{{1, 1, "i"}, {80, 24, "p"}}},
    };
    for (const auto &c : cases) {
        TmuxScreen screen;
        ASSERT_TRUE(StartInTmux(&screen, 80, 24));
        ASSERT_TRUE(WaitForTmux(&screen, Prompt(0)));
        ASSERT_TRUE(WaitForEditorInTmux(&screen));
        std::string line = "All scr";
        ASSERT_TRUE(TypeInTmux(&screen, line));
        ASSERT_TRUE(WaitForTmux(&screen, Prompt(0) + line));
        std::string sizes;
        for (const Step &step : c.steps) {
            sizes += " " + std::to_string(step.width) + "x" + std::to_string(step.height);
            ASSERT_TRUE(ResizeTmux(&screen, step.width, step.height));
            ASSERT_TRUE(WaitInTmux(&screen, "the terminal at its new size", [&] {
                return PaneTerminalHasSize(&screen, step.width, step.height);
            }));
            line += step.typed;
            ASSERT_TRUE(TypeInTmux(&screen, step.typed));
            std::string rows =
                WithoutBlankEnd(Wrapped(line + "\n", static_cast<size_t>(step.width)));
            size_t last = rows.rfind('\n', rows.size() - 2);  // the last row, or the last two
            if (step.height > 1 && last != std::string::npos)
                last = rows.rfind('\n', last - 1);
            rows = last == std::string::npos ? rows : rows.substr(last + 1);
            ASSERT_TRUE(WaitForTmux(&screen, rows)) << sizes << ":\n"
                                                    << CaptureVisibleTmux(&screen);
        }
        std::string all = CaptureTmux(&screen);
        EXPECT_EQ(CountOccurrences(all, Prompt(0).substr(0, 20)), 1u) << sizes << ":\n" << all;
        EXPECT_EQ(CountOccurrences(all, "All scr") - CountOccurrences(all, "All scripture must"),
                  1u)
            << sizes << ":\n"
            << all;  // the banner's notice starts as the line does
        EXPECT_EQ(CountOccurrences(all, Opening().substr(0, Opening().find('\n'))), 1u)
            << sizes << ": the banner kept\n"
            << all;
    }
}

// A line whose length the new width divides ends in the row's last column, where a
// rewrapping terminal keeps the cursor with the wrap pending: narrowed to such a width and
// widened again, the prompt and the line stand once (at 11 columns the prompt's first row is
// in tmux's history: they take more rows than stand above the cursor). A key typed and
// rubbed out after each resize shows that the program has drawn the screen again.
TEST(TerminalScreen, AWidthThatDividesTheLineLeavesOneCopyOfThePrompt)
{
    const std::string line = "For the prophecy came not in old time by the";  // 44
    TmuxScreen screen;
    ASSERT_TRUE(StartInTmux(&screen, 80, 24));
    ASSERT_TRUE(WaitForTmux(&screen, Prompt(0)));
    ASSERT_TRUE(WaitForEditorInTmux(&screen));
    ASSERT_TRUE(TypeInTmux(&screen, line));
    ASSERT_TRUE(WaitForTmux(&screen, Prompt(0) + line));
    for (int width : {44, 80, 22, 80, 11, 80}) {
        ASSERT_TRUE(ResizeTmux(&screen, width, 24));
        ASSERT_TRUE(WaitInTmux(&screen, "the terminal at its new size",
                               [&] { return PaneTerminalHasSize(&screen, width, 24); }));
        for (const std::string &key : {std::string("y"), std::string("\x7f")}) {
            std::string shown = key == "y" ? line + "y" : line;
            ASSERT_TRUE(TypeInTmux(&screen, key));
            EXPECT_TRUE(WaitInTmux(
                &screen, "the prompt and the line once, their last rows: " + shown,
                [&] {
                    std::string visible = CaptureVisibleTmux(&screen);
                    if (width >= 22)
                        return EndsWithPromptAndLineOnce(visible, shown, width);
                    std::string rows = WithoutBlankEnd(Wrapped(shown + "\n", width));
                    return visible.size() >= rows.size() &&
                           visible.compare(visible.size() - rows.size(), rows.size(), rows) == 0;
                }))
                << width << " columns:\n"
                << CaptureVisibleTmux(&screen);
        }
    }
    std::string all = CaptureTmux(&screen);
    EXPECT_EQ(CountOccurrences(all, Prompt(0).substr(0, 20)), 1u) << all;
}

// A pane dragged narrower and back in small steps a few hundredths of a second apart (a
// mouse dragging the border of a tmux pane), while the student types: tmux lays the pane
// out at each size at once, and tells the program of one only every quarter of a second or
// so, so that a report of the cursor asked for at the size the program knows mostly comes
// from a pane at another. At the end the history holds the dialogue once, the answer
// judged wrong above the prompt included, the prompt once more, and the line whole. The
// steps' pauses are the drag itself; what is checked is waited for.
TEST(TerminalScreen, APaneDraggedFastLeavesOneCopyOfThePromptAndTheDialogue)
{
    const struct {
        const char *what;
        std::vector<int> pauses;  // milliseconds between steps, taken in turn
        size_t keyEvery;          // a key typed after every so many steps
    } cases[] = {
        {"steps 20 ms apart, a key every 4", {20}, 4},
        {"steps 20 to 40 ms apart, a key every 3", {20, 30, 40}, 3},
        {"steps 30 ms apart, no key among them", {30}, 0},
        {"steps 20 to 40 ms apart, a key after each", {40, 20, 30}, 1},
    };
    const std::string wrong = "All scripture is given by inspiration of god,";
    const std::string answer = ExpectedRows[0].text;
    const std::string whole =  // what the history holds at the end
        WithoutBlankEnd(Wrapped(
            Opening() + Prompt(0) + wrong + "\n" + Wrong(0, 41) + Prompt(0) + answer + "\n", 80));
    const std::string foot = WithoutBlankEnd(Wrapped(Prompt(0) + answer + "\n", 80));
    const std::string judged = Prompt(0) + answer + "\n" + Correct;
    for (const auto &c : cases) {
        TmuxScreen screen;
        ASSERT_TRUE(StartInTmux(&screen, 80, 24));
        ASSERT_TRUE(WaitForTmux(&screen, Prompt(0)));
        ASSERT_TRUE(WaitForEditorInTmux(&screen));
        ASSERT_TRUE(TypeInTmux(&screen, wrong + "\n"));
        ASSERT_TRUE(WaitForTmux(&screen, Wrapped(Wrong(0, 41) + Prompt(0), 80)));
        ASSERT_TRUE(WaitForEditorInTmux(&screen));
        std::string line = answer.substr(0, 14);
        ASSERT_TRUE(TypeInTmux(&screen, line));
        ASSERT_TRUE(WaitForTmux(&screen, Prompt(0) + line));
        std::vector<int> widths;
        for (int width = 77; width >= 14; width -= 3)
            widths.push_back(width);
        for (int width = 17; width <= 80; width += 3)
            widths.push_back(width);
        for (size_t step = 0; step < widths.size(); ++step) {
            ASSERT_TRUE(ResizeTmux(&screen, widths[step], 24));
            if (c.keyEvery > 0 && (step + 1) % c.keyEvery == 0 && line.size() < answer.size()) {
                line += answer[line.size()];
                ASSERT_TRUE(TypeInTmux(&screen, line.substr(line.size() - 1)));
            }
            poll(nullptr, 0, c.pauses[step % c.pauses.size()]);
        }
        // The pane's terminal is told of the last size some time after tmux has laid the pane
        // out at it: the rest of the line is typed once it has, and shows after the redraw.
        ASSERT_TRUE(WaitInTmux(&screen, "the pane's terminal at 80 columns",
                               [&] { return PaneTerminalHasSize(&screen, 80, 24); }));
        ASSERT_TRUE(TypeInTmux(&screen, answer.substr(line.size())));
        EXPECT_TRUE(WaitInTmux(&screen, "the screen's foot at 80 columns: " + foot, [&] {
            std::string visible = CaptureVisibleTmux(&screen);
            return visible.size() >= foot.size() &&
                   visible.compare(visible.size() - foot.size(), foot.size(), foot) == 0;
        })) << c.what;
        EXPECT_EQ(WithoutBlankEnd(CaptureTmux(&screen)), whole) << c.what;
        ASSERT_TRUE(TypeInTmux(&screen, "\n"));
        EXPECT_TRUE(WaitForTmux(&screen, judged)) << c.what;
        ASSERT_TRUE(TypeInTmux(&screen, "quit\n"));
        EXPECT_EQ(ExitStatusInTmux(&screen), 0);
    }
}

}  // namespace

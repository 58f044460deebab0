// The screen tests' steps run at tmux, and the screens they expect.
#include "tests/screen_steps.h"

#include <gtest/gtest.h>

#include "tests/child_process.h"
#include "tests/test_support.h"

// Turns short calls into steps held as plain data, then plays a case's steps in order at tmux and
// compares the exit status, terminal modes and screen with what the case expects. Wrapped builds
// the expected rows from plain text, and both sides lose their blank end before they are compared.
ScreenStep Type(const std::string &text)
{
    return {ScreenStep::Type, text, {}, 0};
}

ScreenStep Press(const std::vector<std::string> &keys)
{
    return {ScreenStep::Press, "", keys, 0};
}

ScreenStep Await(const std::string &text, size_t times)
{
    return {ScreenStep::Await, text, {}, times};
}

ScreenStep Resize(size_t width)
{
    return {ScreenStep::Resize, "", {}, width};
}

// A row as tmux captures it, without the blanks at its end.
static std::string WithoutEndBlanks(std::string row)
{
    while (!row.empty() && row.back() == ' ')
        row.pop_back();
    return row;
}

// Width counts bytes and must be at least 1, or the inner loop would take nothing off the line and
// never end.
std::string Wrapped(const std::string &text, size_t width)
{
    std::string rows, line;
    for (char c : text) {
        if (c != '\n') {
            line += c;
            continue;
        }
        // Runs at least once, so an empty line still gives a row. At width 4, "abcdefghij" gives
        // "abcd", "efgh" and "ij".
        do {
            rows += WithoutEndBlanks(line.substr(0, width)) + "\n";
            line = line.size() > width ? line.substr(width) : "";
        } while (!line.empty());
    }
    // Text after the last newline is neither cut nor trimmed.
    return rows + line;
}

std::string WithoutBlankEnd(std::string screen)
{
    while (!screen.empty() && screen.back() == '\n')
        screen.pop_back();
    return screen;
}

void RunScreenCase(const ScreenCase &c, TmuxScreen *screen, bool throughEditor)
{
    for (const ScreenStep &step : c.steps) {
        bool done = step.kind == ScreenStep::Type    ? TypeInTmux(screen, step.text)
                    : step.kind == ScreenStep::Press ? PressInTmux(screen, step.keys)
                    : step.kind == ScreenStep::Await ? WaitForTmux(screen, step.text, step.number)
                                                     : ResizeTmux(screen, step.number, 24);
        if (done && step.kind == ScreenStep::Await && throughEditor)
            done = WaitForEditorInTmux(screen);
        // Ends only this function on failure; the calling test goes on unless it checks for that.
        ASSERT_TRUE(done) << c.what << ": " << ShowInvisible(step.text) << "\n--- screen:\n"
                          << CaptureTmux(screen);
    }
    EXPECT_EQ(ExitStatusInTmux(screen), c.exitStatus) << c.what;
    if (c.modesCompared) {
        EXPECT_EQ(ModesInTmux(*screen, "after"), ModesInTmux(*screen, "before")) << c.what;
    }
    // With no screen given, the caller looks at the window itself.
    if (c.screen.empty())
        return;
    EXPECT_EQ(WithoutBlankEnd(CaptureTmux(screen)), WithoutBlankEnd(Wrapped(c.screen, c.width)))
        << c.what;
}

bool EndsWithPromptAndLineOnce(const std::string &visible, const std::string &line, int width)
{
    // The newline is added because Wrapped cuts only lines that end with one.
    std::string expected = WithoutBlankEnd(Wrapped(Prompt(0) + line + "\n", width));
    // The size test comes first, so the subtraction below cannot wrap around.
    return visible.size() >= expected.size() &&
           visible.compare(visible.size() - expected.size(), expected.size(), expected) == 0 &&
           CountOccurrences(visible, line.substr(0, 20)) == 1;
}

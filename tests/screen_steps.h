// The steps of a case at a real terminal emulator (tmux), as the screen tests write them:
// text typed, keys pressed, text awaited, a resize; and the screens they expect.
#pragma once

#include <string>
#include <vector>

#include "tests/expected_dialogue.h"
#include "tests/tmux_screen.h"

struct ScreenStep {
    enum { Type, Press, Await, Resize } kind;
    std::string text;               // typed, or awaited
    std::vector<std::string> keys;  // pressed, by tmux's names
    size_t number;                  // the times text is awaited, or the width of a resize
};

ScreenStep Type(const std::string &text);
ScreenStep Press(const std::vector<std::string> &keys);
ScreenStep Await(const std::string &text, size_t times = 1);
ScreenStep Resize(size_t width);

// Text as a terminal of the given width shows it: each line cut into rows of that width.
std::string Wrapped(const std::string &text, size_t width);

std::string WithoutBlankEnd(std::string screen);

struct ScreenCase {
    const char *what;
    std::vector<ScreenStep> steps;
    std::string screen;  // all the window showed, as text and a width to wrap it at
    size_t width;
    int exitStatus;
    int startWidth = 80;
    bool modesCompared = true;  // false where the shell's own modes stood before the run
};

// After each text awaited, the keys typed next wait for the line editor to read them, when
// the program reads through it (not when its output goes through a pipe).
void RunScreenCase(const ScreenCase &c, TmuxScreen *screen, bool throughEditor = true);

// Rows the visible screen ends with, and whether the typed line shows on it once only.
bool EndsWithPromptAndLineOnce(const std::string &visible, const std::string &line, int width);

inline const std::string Row0 = ExpectedRows[0].text;
inline const std::string Xs60(60, 'x'), Xs100(100, 'x');

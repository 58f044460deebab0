// A small model of a terminal's screen, enough to see what the line editor's bytes draw:
// UTF-8 text with wide and zero-width characters, the pending wrap at a row's end,
// scrolling, and the few control sequences the editor sends.
#pragma once

#include <string>
#include <vector>

struct ScreenModel {
    size_t columns, rows;
    std::vector<std::string> cells;  // row by row; "" is the right half of a wide character
    size_t row, column;
    bool wrapPending;
    std::string pending;  // bytes of an escape sequence or a UTF-8 character not yet whole
};

void StartScreenModel(ScreenModel *screen, size_t columns, size_t rows);

// As a terminal that keeps what it shows, cut to the new size, without rewrapping it.
void ResizeScreenModel(ScreenModel *screen, size_t columns, size_t rows);

void FeedScreenModel(ScreenModel *screen, const std::string &bytes);

// A row's text, its blanks at the end left out.
std::string ScreenModelRow(const ScreenModel &screen, size_t row);

// Every row, each ended by a newline, the blank rows at the end left out.
std::string ScreenModelText(const ScreenModel &screen);

// A small model of a terminal's screen, enough to see what the line editor's bytes draw:
// UTF-8 text with wide and zero-width characters, the pending wrap at a row's end,
// scrolling, the few control sequences the editor sends, and a resize that cuts rows (as
// xterm), rewraps them (as tmux, which takes a clear from a row's first column to end the
// line above there), or rewraps those above the cursor's row and cuts the rest (as konsole).
#pragma once

#include <string>
#include <vector>

#include "editor/cursor_report.h"

struct ScreenModel {
    size_t columns, rows;
    std::vector<std::string> cells;  // row by row; "" is the right half of a wide character,
                                     // "\x01" a blank left by a wide one that went on
    size_t row, column;
    bool wrapPending;
    std::string pending;           // bytes of an escape sequence or a UTF-8 character not yet whole
    std::vector<bool> wrapped;     // a row by row: its text goes on on the next row
    size_t savedRow, savedColumn;  // where ESC 7 saved the cursor
};

void StartScreenModel(ScreenModel *screen, size_t columns, size_t rows);

// As a terminal that keeps what it shows, cut to the new size, without rewrapping it.
void ResizeScreenModel(ScreenModel *screen, size_t columns, size_t rows);

// As tmux: each run of rows that wrapped laid out again at the new width, the cursor on the
// character it was on, and on the screen row it was on where it can be (the rows above go
// into a history the model does not keep). Both widths at least 2.
void RewrapScreenModel(ScreenModel *screen, size_t columns, size_t rows);

// As konsole: each run of rows above the cursor's row laid out again at the new width (a run
// that goes on into the cursor's row still does), the cursor's row and those below it cut at
// the new width, each still wrapping where it did. The cursor keeps its column, within the
// new width, and goes down or up with the rows above it; rows that no longer fit above it go
// into a history the model does not keep, and none comes back from there. Both widths at
// least 2.
void RewrapAboveCursorScreenModel(ScreenModel *screen, size_t columns, size_t rows);

void FeedScreenModel(ScreenModel *screen, const std::string &bytes);

// A row's text, its blanks at the end left out.
std::string ScreenModelRow(const ScreenModel &screen, size_t row);

// Every row, each ended by a newline, the blank rows at the end left out.
std::string ScreenModelText(const ScreenModel &screen);

// The exchange about the cursor's place for the line an editor starts next, started afresh
// (one for the whole test program: a test's lines are one run each).
CursorReportExchange *StartedReports();

// The screen of the line being edited: what is drawn where, and the bytes that draw it.
// It keeps a record of what the terminal shows and sends the least that brings the
// terminal to show the prompt and the line with the cursor in its place.
//
// Places: the screen is reckoned in places, row * columns + column, from the start of the
// screen row where the prompt's first row stands (row 0), as the resize decision counts
// them; the line above an empty prompt stands above it. The state holds these invariants
// between calls, and every routine that draws keeps them:
// - shownPlace is where the terminal's cursor is; when wrapPending, the cursor stands past
//   the last column of the row before shownPlace's (shownPlace is then a row's start). That
//   lasts only while drawing: once the bytes are sent (SendScreenBytes), a blank written
//   past the end has taken the cursor to the next row's start, so that between the editor's
//   calls no wrap is pending and the terminal's cursor is at shownPlace.
// - The rows from topRow to undrawnRow - 1 show the prompt's last row and the line's first
//   laidOutLength bytes as the drawing rules lay them out (a tab as blanks to the next tab
//   stop, a control character as ^ and a letter, a byte of no character and a C1 control
//   as U+FFFD, a wide character that does not fit in a row's last column on the next row,
//   marks before any letter not at all), and nothing after them on their rows or below.
//   The line's bytes after laidOutLength are the start of an unfinished UTF-8 character.
// - Those rows are on the screen and can be reached by moving the cursor; rows above topRow
//   (the prompt's last row or one below) may have scrolled away, and rows from undrawnRow on
//   hold input not drawn (undrawnRow is SIZE_MAX when every row is drawn).
// - knownPlace is the place after the line's first knownIndex bytes.
// - While a resize is unresolved (unresolvedResize holds what was drawn), where the terminal
//   put what it showed is not known until it reports its cursor's place: nothing is drawn
//   and the line is not changed (the keys typed wait in the exchange, cursor_report.h)
//   until then; the fields above tell what was drawn, and resize_decision.h how the
//   report is taken.
// Whoever changes the line tells the screen at once, by the routine for the change
// (ShowTypedAtEnd, ShowLineChangedFrom, ShowRubbedOut, ShowCursorMoved), which keeps them.
#pragma once

#include <cstddef>
#include <optional>

#include "editor/edited_line.h"
#include "editor/resize_decision.h"

struct LineScreen {
    const EditedLine *line;     // what is shown
    const char *earlierOutput;  // the program's recent output, its last line the prompt
    const char *promptText;     // what stands before the input on its screen row
    size_t columns;             // the terminal's width
    size_t rows;                // and its height
    size_t promptRows;          // the screen rows the prompt takes above its last
    size_t promptEnd;           // the place after it
    size_t shownPlace;          // where the terminal's cursor is
    bool wrapPending;           // the terminal's cursor stands past the last column of its row
    size_t laidOutLength;       // the line's bytes laid out on the screen
    size_t topRow;              // rows above this may have scrolled off the screen
    size_t undrawnRow;          // rows from this on hold input not drawn, or SIZE_MAX
    size_t knownIndex;          // a place worked out already, kept to save the work again:
    size_t knownPlace;          // the place after the line's first knownIndex bytes
    std::optional<UnresolvedResize> unresolvedResize;  // resized: waits for the cursor's report
    bool inDoubtAfterContinue;   // continued: whether the screen is as left waits for it too
    size_t knownCursorRow;       // the terminal's cursor's screen row (from 1) as a report
                                 // gave it, while nothing has been sent since; else 0
    bool lineAboveLeft;          // the line above an empty prompt is as the terminal laid it
                                 // out after a resize, not as drawn
    TerminalResizing *terminal;  // what resizes showed of the terminal: the caller's, for the run
    void (*sendScreen)(const char *bytes, size_t count);  // where screen bytes go
    char screen[512];                                     // screen bytes not yet sent
    size_t screenUsed;
};

// Starts the screen of line, the cursor just after the prompt; earlierOutput is kept by the
// caller, as is terminal. A columns or rows value of 0 means 80 or 24.
void StartLineScreen(LineScreen *screen, const EditedLine *line, const char *earlierOutput,
                     size_t columns, size_t rows, TerminalResizing *terminal,
                     void (*sendScreen)(const char *bytes, size_t count));

// Sends what the screen still needs, a pending wrap ended first.
void SendScreenBytes(LineScreen *screen);

// After a byte typed at the end of the line: draws it, as the terminal would echo it,
// keeping back the start of an unfinished UTF-8 character.
void ShowTypedAtEnd(LineScreen *screen);

// Draws the bytes kept back: no more of their character is coming.
void ShowUndrawnEnd(LineScreen *screen);

// After the line changed from index on: draws it again from there.
void ShowLineChangedFrom(LineScreen *screen, size_t index);

// After the cursor moved.
void ShowCursorMoved(LineScreen *screen);

// Whether the last character, of one column at the end of the line, can be rubbed out where
// it stands (not at a row's start); start is where it starts.
bool CanRubOutInPlace(const LineScreen *screen, size_t start);

// After the last character was cut off at start, when CanRubOutInPlace said so.
void ShowRubbedOut(LineScreen *screen, size_t start);

// Shows the prompt and the line afresh on the screen row where the cursor is (with the line
// above an empty prompt).
void ShowPromptAndLineOnCursorRow(LineScreen *screen);

// Clears the screen and shows the earlier lines that fit, the prompt and the line.
void ShowPromptAndLineOnClearedScreen(LineScreen *screen);

// Puts the cursor at the start of a fresh row below the input's last row, the input's rows
// not shown drawn first (with the cursor at the line's end).
void MoveBelowInput(LineScreen *screen);

// Puts the cursor at the end of the input's last row, where its rows can be reached and
// where they stand is known (no resize waits for the cursor's report).
void MoveToInputEnd(LineScreen *screen);

// Takes the terminal's size now, drawing nothing: after a stop, when the prompt and the
// line are drawn afresh at it.
void SetLineScreenSize(LineScreen *screen, size_t columns, size_t rows);

// Whether the screen is laid out at that size (0: 80 or 24).
bool HasLineScreenSize(const LineScreen *screen, size_t columns, size_t rows);

// The terminal is now columns by rows: asks it where its cursor is (ESC [ 6 n) and draws
// nothing until the answer comes (TakeCursorReport) or is given up (GiveUpCursorReport).
// While nothing is known of the terminal's way with a resize, and it has not been asked
// what it is, asks that first (ESC [ > c): true then.
bool ResizeLineScreen(LineScreen *screen, size_t columns, size_t rows);

// After a continue that found the terminal's modes as the program left them: a shell that
// gives a stopped job back its own modes (fish, mksh) may have written below the line all
// the same. Asks the terminal where its cursor is (ESC [ 6 n); a report that puts it
// elsewhere than the screen left it has the prompt and the line drawn afresh on its row
// (TakeCursorReport), and no report draws nothing. Nothing is asked while a resize waits
// (the line is drawn again then): false.
bool AskWhetherScreenIsAsLeft(LineScreen *screen);

// The terminal's report of its cursor's place (from 1): from the cursor's row the prompt
// and the line are drawn again in place, and nothing above them, as DecideResize says; what
// it learned of the terminal is kept in *terminal.
void TakeCursorReport(LineScreen *screen, size_t row, size_t column);

// No report came in time: draws the prompt and the line again as DecideResize says without
// one, so that nothing above the prompt is erased.
void GiveUpCursorReport(LineScreen *screen);

// Sends record the line as the screen shows it, then a newline: what a redraw may draw of
// it later.
void RecordLineAsDrawn(const LineScreen *screen, void (*record)(const char *bytes, size_t count));

// The screen of the line being edited: the picture the terminal shows, kept as the one
// record of what is on the screen, and the refresh that sends the least that brings the
// terminal to show the picture wanted (screen_picture.h): the prompt and the line, with the
// cursor in its place.
//
// Places: the screen is reckoned as the picture reckons it (screen_picture.h), in places,
// row * columns + column, from the first row the editor draws: the line above an empty
// prompt where the editor draws it (not once a resize left it as the terminal laid it out),
// else the prompt's first row. The refresh, the resize and its decision all count so. The
// state holds these invariants between calls:
// - shownPlace is where the terminal's cursor is; when wrapPending, the cursor stands past
//   the last column of the row before shownPlace's (shownPlace is then a row's start). That
//   lasts only while drawing: between the editor's calls no wrap is pending.
// - shownCells tells what each place of the prompt's and the input's rows from topRow to
//   undrawnRow - 1 shows (a mark of the cell's bytes: 0 for nothing drawn, UnknownCell where
//   nothing is known); places from shownCount on are blank. The rows of the line above are
//   the program's own line, drawn only by the redraws that start above the prompt, and
//   never compared. The wanted picture is laid out from the line's first laidOutLength
//   bytes: the bytes after them are the start of an unfinished UTF-8 character.
// - The rows from topRow to undrawnRow - 1 are on the screen and can be reached by moving
//   the cursor; rows above topRow may have scrolled away, and rows from undrawnRow on hold
//   input not drawn (undrawnRow is SIZE_MAX when every row is drawn).
// - screenTop is the row of places the screen's top row shows, where a report or a redraw
//   from the screen's top told it and the drawing since kept count (NoScreenTop: not known).
// - While a resize is unresolved (unresolvedResize holds what was drawn), where the terminal
//   put what it showed is not known until it reports its cursor's place: nothing is drawn
//   and the line is not changed (the keys typed wait in the exchange, cursor_report.h)
//   until then; the fields above tell what was drawn, and resize_decision.h how the
//   report is taken.
// Whoever changes the line tells the screen (ShowTypedAtEnd, ShowLineChanged), and the one
// refresh draws the difference.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "editor/edited_line.h"
#include "editor/resize_decision.h"

// The places the record of the screen holds: the longest line the program takes (1023
// bytes, a tab 8 columns each) and its prompt or the line above an empty prompt fit, at
// any width.
constexpr size_t LineScreenCells = 16384;
constexpr uint32_t UnknownCell = UINT32_MAX;
constexpr long NoScreenTop = LONG_MIN;

struct LineScreen {
    const EditedLine *line;     // what is shown
    const char *earlierOutput;  // the program's recent output, its last line the prompt
    const char *promptText;     // what stands before the input on its screen row
    size_t columns;             // the terminal's width
    size_t rows;                // and its height
    size_t shownPlace;          // where the terminal's cursor is
    bool wrapPending;           // the terminal's cursor stands past the last column of its row
    size_t laidOutLength;       // the line's bytes laid out on the screen
    size_t topRow;              // rows above this may have scrolled off the screen
    size_t undrawnRow;          // rows from this on hold input not drawn, or SIZE_MAX
    std::optional<UnresolvedResize> unresolvedResize;  // resized: waits for the cursor's report
    bool inDoubtAfterContinue;  // continued: whether the screen is as left waits for it too
    bool askedAgain;            // a report beyond the screen had the terminal asked again
    long screenTop;             // the row of places the screen's top row shows (below 0: rows
                                // above the first drawn), or NoScreenTop
    uint32_t shownCells[LineScreenCells];  // what the terminal shows, place by place
    size_t shownCount;                     // the places after these are blank
    bool lineAboveLeft;          // the line above an empty prompt is as the terminal laid it
                                 // out after a resize, not the editor's to draw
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

// After the line changed from index on, or the cursor moved (index the line's length).
void ShowLineChanged(LineScreen *screen, size_t index);

// Shows the prompt and the line afresh on the screen row where the cursor is (with the line
// above an empty prompt).
void ShowPromptAndLineOnCursorRow(LineScreen *screen);

// Clears the screen and shows the earlier lines that fit, the prompt and the line.
void ShowPromptAndLineOnClearedScreen(LineScreen *screen);

// Puts the cursor at the start of a fresh row below the input's last row, the input's rows
// not shown drawn first (with the cursor at the line's end).
void MoveBelowInput(LineScreen *screen);

// The bytes that take the terminal's cursor from where it is to the end of the input's last
// row, where its rows can be reached and where they stand is known (no resize waits for
// the cursor's report), into bytes (room at least LineScreenRouteRoom); their count, 0 for
// none.
constexpr size_t LineScreenRouteRoom = 64;
size_t FindRouteToInputEnd(const LineScreen *screen, char *bytes);

// Takes the terminal's size now, drawing nothing: after a stop, when the prompt and the
// line are drawn afresh at it. A columns or rows value of 0 means 80 or 24.
void SetScreenSize(LineScreen *screen, size_t columns, size_t rows);

// Whether the screen is laid out at that size (0: 80 or 24).
bool HasLineScreenSize(const LineScreen *screen, size_t columns, size_t rows);

// The terminal is now columns by rows: what was drawn is kept for the decision, and the
// size noted (the narrowest and the lowest since, for a terminal that cuts), drawing
// nothing.
void NoteLineScreenResize(LineScreen *screen, size_t columns, size_t rows);

// Asks the terminal where its cursor is (ESC [ 6 n) and draws nothing until the answer
// comes (TakeCursorReport) or is given up (GiveUpCursorReport). While nothing is known of
// the terminal's way with a resize, and it has not been asked what it is, asks that first
// (ESC [ > c): true then.
bool AskAfterLineScreenResize(LineScreen *screen);

// The terminal is now columns by rows, and keys typed ahead wait before any answer it would
// give: draws the prompt and the line again as DecideResize says without a report, asking
// nothing.
void ResizeLineScreenUnasked(LineScreen *screen, size_t columns, size_t rows);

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
// A report of a place beyond the screen answers for another size: the terminal is asked
// again (false), the resize still unresolved.
bool TakeCursorReport(LineScreen *screen, size_t row, size_t column);

// No report came in time: draws the prompt and the line again as DecideResize says without
// one, so that nothing above the prompt is erased.
void GiveUpCursorReport(LineScreen *screen);

// Sends record the line as the screen shows it, then a newline: what a redraw may draw of
// it later.
void RecordLineAsDrawn(const LineScreen *screen, void (*record)(const char *bytes, size_t count));

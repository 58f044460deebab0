// Where the prompt and the line stand after the terminal was resized, and how to draw them
// again: worked out from what was drawn, the picture laid out at the new size, the terminal's
// report of its cursor and what resizes showed of the terminal before. It draws nothing.
//
// Rows are counted one way here, as the line's screen counts them (line_screen.h): from the
// first row drawn, which is the line above an empty prompt where the program drew it, else
// the prompt's first row. A place is row * columns + column.
#pragma once

#include <cstddef>
#include <cstdint>

// What a terminal does with what it shows when it is resized: rewrap it (tmux and most
// desktop terminals: the cursor stays on its character), cut its rows at the new width
// (xterm, st, the Linux console: the cursor keeps its row and, as far as it can, its column),
// or rewrap the rows above the cursor's and cut the cursor's row (konsole: the cursor keeps
// its column and goes down or up with the rows above it).
enum ResizeKind { ResizeKindUnknown, TerminalRewraps, TerminalCutsRows, TerminalRewrapsAbove };

// What the program knows of the terminal's way with a resize, for the run: what the reports
// after resizes showed, and what the terminal's answer to the question of what it is
// (ESC [ > c, asked with the first resize's question) says. No report tells the kinds apart
// where the cursor's place fits both; the name then does, where it is one that only
// terminals of one kind give.
struct TerminalResizing {
    ResizeKind shown;     // what the reports showed it to do
    ResizeKind named;     // what terminals of its name do
    size_t nameQuestion;  // the question it was asked what it is with, the run's first 1; 0: not
};

// What was drawn when the terminal was first resized since it was last drawn on: held while
// the resize waits for the cursor's report, and only then.
struct UnresolvedResize {
    size_t cursorRow;              // the terminal's cursor's row as drawn
    size_t promptRow;              // the prompt's first row: the rows of the line above drawn
    size_t cursorColumn;           // and its column
    size_t narrowestColumns;       // the narrowest width the terminal had since
    size_t cursorIndex;            // the line's bytes before the cursor as drawn
    size_t fewestRows = SIZE_MAX;  // the fewest rows the terminal had, from the drawing on
    size_t screenRow = SIZE_MAX;   // the cursor's screen row as drawn, from 0, where known
};

// The kind the terminal's answer to what it is names (ESC [ > number ; ... c, or ESC [ ?
// ... c, introducer '>' or '?'), or unknown where terminals of both kinds give that answer.
ResizeKind KindOfTerminalNamed(char introducer, unsigned number);

// The picture laid out at the new size, the line above an empty prompt in it: its first row
// is that line's, else the prompt's.
struct ResizeLayout {
    size_t columns, rows;  // the new size
    size_t cursorPlace;    // the place of the cursor's character (or of the end)
    bool cursorAfterEnd;   // the cursor stands after the last character drawn
    size_t promptRow;      // the prompt's first row: the rows of the line above
    size_t pictureRows;    // the rows of the whole picture
};

// The terminal's report of its cursor's place, from 1; came is false when none came in time.
struct ReportedCursor {
    bool came;
    size_t row, column;
};

struct ResizeDecision {
    ResizeKind kind;     // what the terminal is known to do, the report taken
    size_t rowsUp;       // the rows to move up from the cursor's row, to the row drawn from
    bool fills;          // the input does not fit: its rows that fit drawn from there
    size_t firstRow;     // else the row of the layout drawn from there, counted from the first
                         // row drawn now (the line above's, unless it is left)
    bool lineAboveLeft;  // the line above an empty prompt is left as the terminal laid it out
};

// Which kind the report shows, where only one of the two puts the cursor where it is; where
// both do, the kind known before. A report in the column a cut gives, on another row than a
// cut gives where the row drawn on is known, shows a terminal that rewraps only the rows
// above the cursor's; once shown, a report in that column keeps it so. Where the kind is
// still not known and both kinds put the prompt's first row on the same row, the prompt and
// the line are drawn from there and the line above left as it stands; else, where the
// report fits both, the kind named; where no name tells, or the report fits neither, or
// none came, the kind whose rows up are fewer: if the guess is wrong, a row of the old
// drawing is left above the new one, and no row of the dialogue above it is erased.
ResizeDecision DecideResize(const UnresolvedResize &drawn, const ResizeLayout &layout,
                            ReportedCursor report, ResizeKind known, ResizeKind named);

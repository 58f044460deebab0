// The resize decision: where the prompt now starts, from what was drawn and the report.
#include "editor/resize_decision.h"

#include <cstdint>

// The cursor's row and column under each kind: a terminal that rewraps keeps it on its
// character (its row counted in the new layout). Where the program drew a line that filled its
// last row, the cursor stood on the blank written past the end, which the terminal keeps as
// part of the line: it stays on that blank. Else, at the line's end on a row's last column,
// it keeps it there with the wrap pending (tmux then reports the column after the last), or
// takes it to the next row's start, as a report in the first column tells.
// One that cuts keeps its row (counted as drawn), and its column within the narrowest width
// it had. One that rewraps the rows above the cursor's keeps that column too, on the row
// below those rows laid out again: the prompt and the input before the cursor's row as one
// run of rows.
struct CursorUnderEachKind {
    size_t rewrappedRow, rewrappedColumn;
    bool rewrappedPending;
    size_t cutRow, cutColumn;
    size_t rewrappedAboveUp;  // rows up to the prompt's first row, for one that rewraps above
};

static CursorUnderEachKind FindCursorUnderEachKind(const UnresolvedResize &drawn,
                                                   const ResizeLayout &layout,
                                                   ReportedCursor report)
{
    size_t place = layout.cursorPlace, columns = layout.columns;
    bool onBlank = layout.cursorAfterEnd && drawn.cursorColumn == 0;
    bool pending = layout.cursorAfterEnd && !onBlank && place > layout.promptRow * columns &&
                   place % columns == 0;
    if (pending && columns > 1 && report.came && report.column == 1)
        pending = false;
    CursorUnderEachKind cursor{};
    cursor.rewrappedRow = pending ? place / columns - 1 : place / columns;
    cursor.rewrappedColumn = pending ? columns - 1 : place % columns;
    cursor.rewrappedPending = pending;
    cursor.cutRow = drawn.cursorRow;
    size_t lastColumn = drawn.narrowestColumns - 1;
    cursor.cutColumn = drawn.cursorColumn < lastColumn ? drawn.cursorColumn : lastColumn;
    size_t inPrompt = place - layout.promptRow * columns;
    size_t before = inPrompt > drawn.cursorColumn ? inPrompt - drawn.cursorColumn : 0;
    cursor.rewrappedAboveUp = (before + columns - 1) / columns;
    return cursor;
}

// The kind to draw by: the one the report tells, else the one known; unknown when the
// report fits both or neither, or none came, and no kind is known. *both tells the first.
// A terminal that cuts keeps the cursor's screen row, or moves it up when rows go: it never
// reports a row below the fewest it had (tmux, which rewraps, brings rows back from its
// history when it grows again), and where the row it was drawn on is known, it reports
// that one, within the fewest rows (konsole, which cuts the cursor's row but rewraps those
// above it, moves it).
static ResizeKind KindReported(const UnresolvedResize &drawn, const CursorUnderEachKind &cursor,
                               ReportedCursor report, ResizeKind known, ResizeKind *learned,
                               bool *both)
{
    *learned = known;
    *both = false;
    if (!report.came)
        return known;
    bool rewrapped = report.column == cursor.rewrappedColumn + 1 ||
                     (cursor.rewrappedPending && report.column == cursor.rewrappedColumn + 2);
    size_t lowestRow = drawn.fewestRows > 0 ? drawn.fewestRows - 1 : 0;
    bool cutRow =
        drawn.screenRow == SIZE_MAX
            ? report.row <= drawn.fewestRows
            : report.row == (drawn.screenRow < lowestRow ? drawn.screenRow : lowestRow) + 1;
    bool cutColumn = report.column == cursor.cutColumn + 1, cut = cutColumn && cutRow;
    if (cutColumn &&
        (known == TerminalRewrapsAbove || (!rewrapped && !cut && drawn.screenRow != SIZE_MAX))) {
        *learned = TerminalRewrapsAbove;
        return *learned;
    }
    if (rewrapped != cut)
        *learned = rewrapped ? TerminalRewraps : TerminalCutsRows;
    *both = rewrapped && cut;
    return rewrapped || cut ? *learned : ResizeKindUnknown;
}

// Where the two kinds do not agree on the prompt's first row and the report does not tell
// them apart: where the report fits both, the kind the terminal's name tells; where no name
// tells, or the report fits neither, or none came, the kind that moves fewer rows up to the
// first row drawn. Its failure leaves a copy of a row; the other's would erase rows of the
// dialogue above.
static ResizeKind KindGuessed(const CursorUnderEachKind &cursor, bool both, ResizeKind named)
{
    if (both && named != ResizeKindUnknown)
        return named;
    return cursor.rewrappedRow <= cursor.cutRow ? TerminalRewraps : TerminalCutsRows;
}

ResizeDecision DecideResize(const UnresolvedResize &drawn, const ResizeLayout &layout,
                            ReportedCursor report, ResizeKind known, ResizeKind named)
{
    CursorUnderEachKind cursor = FindCursorUnderEachKind(drawn, layout, report);
    ResizeDecision decision{};
    bool both = false;
    ResizeKind kind = KindReported(drawn, cursor, report, known, &decision.kind, &both);
    // Rows up to the prompt's first row, and the rows above it of the line above an empty
    // prompt that are the program's to draw again. Where both kinds put the prompt's first
    // row on the same screen row, that line is left as the terminal laid it out, and the
    // drawing is right whichever the terminal did.
    size_t rewrappedUp = cursor.rewrappedRow - layout.promptRow;
    size_t cutUp = cursor.cutRow - drawn.promptRow;
    size_t promptUp = cutUp, aboveOwn = 0;
    bool agreed = kind == ResizeKindUnknown && rewrappedUp == cutUp;
    if (!agreed) {
        if (kind == ResizeKindUnknown)
            kind = KindGuessed(cursor, both, named);
        promptUp = kind == TerminalRewraps        ? rewrappedUp
                   : kind == TerminalRewrapsAbove ? cursor.rewrappedAboveUp
                                                  : cutUp;
        aboveOwn = kind == TerminalCutsRows ? drawn.promptRow : layout.promptRow;
    }
    // The line above is drawn again only where it fits on the screen with the prompt and
    // the input: else it is left as the terminal laid it out (in a narrow window, its rows
    // reach into the terminal's history).
    size_t inputRows = layout.pictureRows - layout.promptRow;
    bool fits = inputRows <= layout.rows;
    size_t aboveDrawn = aboveOwn > 0 && layout.pictureRows <= layout.rows ? layout.promptRow : 0;
    size_t rowsUp = promptUp + (aboveDrawn > 0 ? aboveOwn : 0);
    size_t aboveTop = !report.came ? SIZE_MAX : report.row > 0 ? report.row - 1 : 0;
    size_t wanted = fits ? rowsUp : layout.rows;
    decision.rowsUp = wanted < aboveTop ? wanted : aboveTop;
    decision.fills = !fits;
    decision.lineAboveLeft = layout.promptRow > 0 && aboveDrawn == 0;
    if (decision.fills)
        return decision;
    // The screen's top reached first: the row there is the one the rows up give if they are
    // rows of the new layout, else the first of those drawn.
    size_t row = rowsUp - decision.rowsUp;
    size_t lastRow = aboveDrawn + inputRows - 1;
    if (row > 0 && (kind != TerminalRewraps || row > lastRow))
        row = 0;
    decision.firstRow = row;
    return decision;
}

// xterm's number (41, whatever its -ti setting it answers 0, 1, 19, 24 or 65 as the DEC
// terminals it stands for) and the short answer of the Linux console's kind (st) name
// terminals that cut; tmux's 84 one that rewraps. The rest are given by terminals of more
// than one kind: 0 (PuTTY, iTerm2, xterm as a VT100), 1 (konsole, which cuts the cursor's
// row and rewraps the others; kitty; xterm as a VT220), 24 (mlterm), 65 (VTE, and xterm as a
// VT525), 85 (urxvt).
ResizeKind KindOfTerminalNamed(char introducer, unsigned number)
{
    if (introducer == '?' || number == 41)
        return TerminalCutsRows;
    return number == 84 ? TerminalRewraps : ResizeKindUnknown;
}

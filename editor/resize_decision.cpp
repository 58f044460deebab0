// The resize decision: where the prompt now starts, from what was drawn and the report.
#include "editor/resize_decision.h"

#include <cstdint>

// The cursor's row and column under each kind: a terminal that rewraps keeps it on its
// character; at the line's end on a row's last column it keeps it there with the wrap
// pending, as tmux does. One that cuts keeps its row, and its column within the narrowest
// width it had.
struct CursorUnderEachKind {
    size_t rewrappedRow, rewrappedColumn;
    size_t cutRow, cutColumn;
};

static CursorUnderEachKind FindCursorUnderEachKind(const UnresolvedResize &drawn,
                                                   const ResizeLayout &layout)
{
    size_t place = layout.cursorPlace, columns = layout.columns;
    bool pending = layout.cursorAfterEnd && place > 0 && place % columns == 0;
    CursorUnderEachKind cursor{};
    cursor.rewrappedRow = pending ? place / columns - 1 : place / columns;
    cursor.rewrappedColumn = pending ? columns - 1 : place % columns;
    cursor.cutRow = drawn.cursorRow;
    cursor.cutColumn = drawn.cursorColumn < drawn.narrowestColumns - 1 ? drawn.cursorColumn
                                                                       : drawn.narrowestColumns - 1;
    return cursor;
}

// The kind to draw by: the one the report tells, else the one known; where the report fits
// both and no kind is known, rewrapping, as most terminals do; unknown when it fits neither.
static ResizeKind KindReported(const CursorUnderEachKind &cursor, ReportedCursor report,
                               ResizeKind known, ResizeKind *learned)
{
    *learned = known;
    if (!report.came)
        return known;
    bool rewrapped = report.column == cursor.rewrappedColumn + 1;
    bool cut = report.column == cursor.cutColumn + 1;
    if (rewrapped != cut)
        *learned = rewrapped ? TerminalRewraps : TerminalCutsRows;
    if (rewrapped && cut && known == ResizeKindUnknown)
        return TerminalRewraps;
    return rewrapped || cut ? *learned : ResizeKindUnknown;
}

ResizeDecision DecideResize(const UnresolvedResize &drawn, const ResizeLayout &layout,
                            ReportedCursor report, ResizeKind known)
{
    CursorUnderEachKind cursor = FindCursorUnderEachKind(drawn, layout);
    ResizeDecision decision{};
    ResizeKind kind = KindReported(cursor, report, known, &decision.kind);
    size_t rowsUp = cursor.rewrappedRow < cursor.cutRow ? cursor.rewrappedRow : cursor.cutRow;
    if (kind != ResizeKindUnknown)
        rowsUp = kind == TerminalRewraps ? cursor.rewrappedRow : cursor.cutRow;
    bool rowsOfNewLayout = rowsUp == cursor.rewrappedRow;
    // The line above an empty prompt is drawn again only where it fits on the screen with
    // them: else it is left as the terminal laid it out (in a narrow window, its rows reach
    // into the terminal's history).
    size_t aboveRows = layout.aboveRows;
    size_t rowsLeftAbove =
        aboveRows + layout.inputRows > layout.rows && rowsUp >= aboveRows ? aboveRows : 0;
    rowsUp -= rowsLeftAbove;
    size_t aboveTop = !report.came ? SIZE_MAX : report.row > 0 ? report.row - 1 : 0;
    size_t wanted = layout.fits ? rowsUp : layout.rows;
    decision.rowsUp = wanted < aboveTop ? wanted : aboveTop;
    decision.fills = !layout.fits;
    if (decision.fills)
        return decision;
    // The screen's top reached first: the row there is the one the rows up give if they are
    // rows of the new layout, else the prompt's first.
    size_t row = rowsUp - decision.rowsUp;
    size_t lastRow = aboveRows - rowsLeftAbove + layout.inputRows - 1;
    if (row > 0 && (!rowsOfNewLayout || row > lastRow))
        row = 0;
    decision.firstRow = row + rowsLeftAbove;
    return decision;
}

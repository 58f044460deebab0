// The line's screen after a resize or a continue: the terminal asked where its cursor is,
// and the prompt and the line drawn again from where its report puts them.
#include "editor/line_screen.h"

#include <cstdint>

#include "editor/screen_drawing.h"

// Draws the prompt and the input again from the row the cursor is on, which is to show the
// row of them counted from the prompt's first; they fit on the screen from there.
static void DrawFromRow(LineScreen *screen, size_t row)
{
    ClearFromRowStart(screen);
    screen->shownPlace = 0;
    screen->wrapPending = false;
    const char *above = nullptr;
    size_t aboveLength = 0, aboveRows = RowsAbovePrompt(screen, &above, &aboveLength);
    if (row < aboveRows) {
        const char *start = TextRowStart(screen, above, aboveLength, row);
        Put(screen, start, aboveLength - static_cast<size_t>(start - above));
        PutText(screen, "\r\n");
        row = 0;
    } else {
        row -= aboveRows;
    }
    if (row > screen->promptRows) {
        DrawInputWindow(screen, row - screen->promptRows);
        return;
    }
    PutText(screen, PromptRowStart(screen, row));
    DrawInputAfterPrompt(screen);
}

// Where a terminal that rewraps what it shows puts the cursor: on the same character of
// the prompt and the input, laid out at the new width. The row is counted from the prompt's
// first.
static void FindRewrappedCursor(LineScreen *screen, size_t *rowsUp, size_t *column)
{
    size_t columns = screen->columns, place;
    bool atEnd = screen->cursorAtDrawnEnd;
    place = atEnd ? PlaceAfter(screen, screen->drawnLength) : CursorPlace(screen);
    bool pending = atEnd && place > 0 && place % columns == 0;
    *rowsUp = RowsAbovePrompt(screen) + screen->promptRows +
              (pending ? place / columns - 1 : place / columns);
    *column = pending ? columns - 1 : place % columns;
}

void ResizeLineScreen(LineScreen *screen, size_t columns, size_t rows)
{
    if (!screen->positionUnknown) {
        screen->cutRowsUp = RowsAbovePrompt(screen) + screen->promptRows + ShownRow(screen);
        screen->cutColumn =
            screen->wrapPending ? screen->columns - 1 : screen->shownPlace % screen->columns;
        screen->cursorAtDrawnEnd =
            screen->drawnLength < screen->line->length || screen->shownPlace != CursorPlace(screen);
        screen->narrowestColumns = screen->columns;
        screen->positionUnknown = true;
    }
    SetScreenSize(screen, columns, rows);
    if (screen->columns < screen->narrowestColumns)
        screen->narrowestColumns = screen->columns;
    PutText(screen, "\x1b[6n");
    SendScreenBytes(screen);
}

// Moves up from the cursor's row by rowsUp rows, as far as the screen's top, which is at
// most aboveTop rows up, and draws the prompt and the line from there. When the screen's
// top is reached first, the row there is the one the rows up give if they are rows of the
// new layout (a rewrapped screen), else the prompt's first. The line above an empty prompt
// is drawn again only where it fits on the screen with them: else it is left as the
// terminal laid it out (in a narrow window, its rows reach into the terminal's history).
// When the prompt and the line do not fit on the screen, they fill it, from its top.
static void DrawAfterResize(LineScreen *screen, size_t rowsUp, bool rowsOfNewLayout,
                            size_t aboveTop)
{
    bool fits = FitsOnScreen(screen);
    size_t aboveRows = RowsAbovePrompt(screen);
    size_t inputRows = screen->promptRows + LastInputRow(screen) + 1;
    size_t rowsLeftAbove =
        aboveRows + inputRows > screen->rows && rowsUp >= aboveRows ? aboveRows : 0;
    rowsUp -= rowsLeftAbove;
    size_t wanted = fits ? rowsUp : screen->rows;
    size_t moved = wanted < aboveTop ? wanted : aboveTop;
    PutText(screen, "\r");
    if (moved > 0)
        PutMovement(screen, moved, 'A');
    screen->positionUnknown = false;
    size_t row = rowsUp - moved;
    size_t lastRow = aboveRows - rowsLeftAbove + inputRows - 1;
    if (row > 0 && (!rowsOfNewLayout || row > lastRow))
        row = 0;
    if (fits) {
        DrawFromRow(screen, row + rowsLeftAbove);
    } else {
        ClearFromRowStart(screen);
        DrawInputWindow(screen, FirstRowShown(screen));
    }
    SendScreenBytes(screen);
}

// The rows up to the prompt's first when the terminal rewrapped and when it cut, and the
// cursor's column in each case.
static void FindCursorBothWays(LineScreen *screen, size_t rowsUp[2], size_t column[2])
{
    FindRewrappedCursor(screen, &rowsUp[0], &column[0]);
    rowsUp[1] = screen->cutRowsUp;
    column[1] = screen->cutColumn < screen->narrowestColumns - 1 ? screen->cutColumn
                                                                 : screen->narrowestColumns - 1;
}

// What the resizes so far showed the terminal to do, kept for the rest of the run.
static ResizeKind LearnedResizeKind = ResizeKindUnknown;

void SetTerminalResizeKind(ResizeKind kind)
{
    LearnedResizeKind = kind;
}

ResizeKind TerminalResizeKind()
{
    return LearnedResizeKind;
}

// The rows up when the kind is not known: those that erase nothing above the prompt.
static size_t RowsUpOfKind(const size_t rowsUp[2], ResizeKind kind)
{
    if (kind == ResizeKindUnknown)
        return rowsUp[0] < rowsUp[1] ? rowsUp[0] : rowsUp[1];
    return kind == TerminalRewraps ? rowsUp[0] : rowsUp[1];
}

bool AskWhetherScreenIsAsLeft(LineScreen *screen)
{
    if (screen->positionUnknown)
        return false;
    screen->inDoubtAfterContinue = true;
    PutText(screen, "\x1b[6n");
    SendScreenBytes(screen);
    return true;
}

// The cursor's column (from 1) as the screen left it.
static size_t ShownColumn(const LineScreen *screen)
{
    return screen->wrapPending ? screen->columns : screen->shownPlace % screen->columns + 1;
}

void TakeCursorReport(LineScreen *screen, size_t row, size_t column)
{
    if (screen->inDoubtAfterContinue) {
        screen->inDoubtAfterContinue = false;
        if (column != ShownColumn(screen))
            ShowPromptAndLineOnCursorRow(screen);
        return;
    }
    if (!screen->positionUnknown)
        return;  // drawn afresh since the question
    size_t rowsUp[2], columns[2];
    FindCursorBothWays(screen, rowsUp, columns);
    bool rewrapped = column == columns[0] + 1, cut = column == columns[1] + 1;
    if (rewrapped != cut)
        LearnedResizeKind = rewrapped ? TerminalRewraps : TerminalCutsRows;
    ResizeKind kind = LearnedResizeKind;
    if (rewrapped && cut && kind == ResizeKindUnknown)
        kind = TerminalRewraps;  // as most terminals do
    else if (!rewrapped && !cut)
        kind = ResizeKindUnknown;
    size_t chosen = RowsUpOfKind(rowsUp, kind);
    DrawAfterResize(screen, chosen, chosen == rowsUp[0], row > 0 ? row - 1 : 0);
}

void GiveUpCursorReport(LineScreen *screen)
{
    screen->inDoubtAfterContinue = false;
    if (!screen->positionUnknown)
        return;
    size_t rowsUp[2], columns[2];
    FindCursorBothWays(screen, rowsUp, columns);
    size_t chosen = RowsUpOfKind(rowsUp, LearnedResizeKind);
    DrawAfterResize(screen, chosen, chosen == rowsUp[0], SIZE_MAX);
}

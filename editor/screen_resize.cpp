// The line's screen after a resize or a continue: the terminal asked where its cursor is,
// and the prompt and the line drawn again from where its report puts them.
#include "editor/line_screen.h"

#include "editor/cursor_report.h"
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
        DrawInputWindow(screen, row);
        return;
    }
    PutText(screen, PromptRowStart(screen, row));
    DrawInputAfterPrompt(screen);
}

// Notes what was drawn, if no resize is unresolved yet, and takes the new size.
static void NoteResize(LineScreen *screen, size_t columns, size_t rows)
{
    if (!screen->unresolvedResize) {
        bool onEditorsCursor = screen->laidOutLength == screen->line->length &&
                               screen->shownPlace == CursorPlace(screen);
        size_t aboveRows = screen->lineAboveLeft ? 0 : RowsAbovePrompt(screen);
        screen->unresolvedResize = UnresolvedResize{
            aboveRows + ShownRow(screen), aboveRows, screen->shownPlace % screen->columns,
            screen->columns,  // no wrap pending here
            onEditorsCursor ? screen->line->cursor : screen->laidOutLength};
    }
    SetScreenSize(screen, columns, rows);
    std::optional<UnresolvedResize> &resize = screen->unresolvedResize;
    if (resize && screen->columns < resize->narrowestColumns)
        resize->narrowestColumns = screen->columns;
}

bool ResizeLineScreen(LineScreen *screen, size_t columns, size_t rows)
{
    NoteResize(screen, columns, rows);
    const TerminalResizing &terminal = *screen->terminal;
    bool askName = terminal.shown == ResizeKindUnknown && terminal.nameQuestion == 0;
    if (askName)
        PutText(screen, TerminalNameQuestion);
    PutText(screen, CursorQuestion);
    SendScreenBytes(screen);
    return askName;
}

// The prompt and the input as laid out at the screen's size now.
static ResizeLayout LayOutAfterResize(LineScreen *screen)
{
    const UnresolvedResize &resize = *screen->unresolvedResize;
    size_t index = resize.cursorIndex;
    size_t place = index == screen->line->cursor ? CursorPlace(screen) : PlaceAfter(screen, index);
    return ResizeLayout{screen->columns,
                        screen->rows,
                        place,
                        index >= screen->laidOutLength,
                        RowsAbovePrompt(screen),
                        BottomRow(screen) + 1,
                        FitsOnScreen(screen)};
}

// Draws the prompt and the line again as the decision says, from the cursor's row.
static void DrawAfterResize(LineScreen *screen, ReportedCursor report)
{
    TerminalResizing *terminal = screen->terminal;
    ResizeDecision decision = DecideResize(*screen->unresolvedResize, LayOutAfterResize(screen),
                                           report, terminal->shown, terminal->named);
    terminal->shown = decision.kind;
    screen->unresolvedResize.reset();
    screen->lineAboveLeft = decision.lineAboveLeft;
    PutText(screen, "\r");
    if (decision.rowsUp > 0)
        PutMovement(screen, decision.rowsUp, 'A');
    if (decision.fills) {
        ClearFromRowStart(screen);
        DrawInputWindow(screen, FirstRowShown(screen));
    } else {
        DrawFromRow(screen, decision.firstRow);
    }
    SendScreenBytes(screen);
}

bool AskWhetherScreenIsAsLeft(LineScreen *screen)
{
    if (screen->unresolvedResize)
        return false;
    screen->inDoubtAfterContinue = true;
    PutText(screen, CursorQuestion);
    SendScreenBytes(screen);
    return true;
}

void TakeCursorReport(LineScreen *screen, size_t row, size_t column)
{
    if (screen->inDoubtAfterContinue) {
        screen->inDoubtAfterContinue = false;
        if (column != screen->shownPlace % screen->columns + 1)
            ShowPromptAndLineOnCursorRow(screen);
        return;
    }
    if (screen->unresolvedResize)
        DrawAfterResize(screen, ReportedCursor{true, row, column});
    // else drawn afresh since the question
}

void ResizeLineScreenUnasked(LineScreen *screen, size_t columns, size_t rows)
{
    NoteResize(screen, columns, rows);
    GiveUpCursorReport(screen);
}

void GiveUpCursorReport(LineScreen *screen)
{
    screen->inDoubtAfterContinue = false;
    if (screen->unresolvedResize)
        DrawAfterResize(screen, ReportedCursor{false, 0, 0});
}

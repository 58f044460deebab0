// The line's screen after a resize or a continue: the terminal asked where its cursor is,
// and the prompt and the line drawn again from where its report puts them.
#include "editor/line_screen.h"

#include "editor/screen_refresh.h"

// Draws the prompt and the input again from the row the cursor is on (screenRow, from 0,
// where a report told it), which is to show the row of them counted from the first row of
// the line above an empty prompt; they fit on the screen from there, and the rows above are
// left as the terminal laid them out.
static void DrawFromRow(LineScreen *screen, size_t row, size_t screenRow)
{
    const char *above = nullptr;
    size_t aboveLength = 0, aboveRows = RowsAbovePrompt(screen, &above, &aboveLength);
    if (row < aboveRows) {
        const char *start = TextRowStart(screen, above, aboveLength, row);
        WriteOwnLine(screen, start, aboveLength - static_cast<size_t>(start - above));
        if (screenRow != SIZE_MAX)  // the rows written, or up to the foot where they scrolled
            screenRow = screenRow + aboveRows - row < screen->rows ? screenRow + aboveRows - row
                                                                   : screen->rows - 1;
        row = 0;
    } else {
        row -= aboveRows;
    }
    SetShownFromRow(screen, row);
    if (screenRow != SIZE_MAX)
        SetCursorScreenRow(screen, screenRow);
    RefreshScreen(screen);
}

// What was drawn when the terminal was first resized since it was last drawn on.
static UnresolvedResize DrawnBeforeResize(LineScreen *screen)
{
    bool onEditorsCursor =
        screen->laidOutLength == screen->line->length && screen->shownPlace == CursorPlace(screen);
    size_t aboveRows = screen->lineAboveLeft ? 0 : RowsAbovePrompt(screen);
    return UnresolvedResize{aboveRows + ShownRow(screen),
                            aboveRows,
                            screen->shownPlace % screen->columns,
                            screen->columns,  // no wrap pending here
                            onEditorsCursor ? screen->line->cursor : screen->laidOutLength,
                            screen->rows,
                            CursorScreenRow(screen)};
}

void NoteLineScreenResize(LineScreen *screen, size_t columns, size_t rows)
{
    UnresolvedResize drawn =
        screen->unresolvedResize ? *screen->unresolvedResize : DrawnBeforeResize(screen);
    SetScreenSize(screen, columns, rows);
    if (screen->columns < drawn.narrowestColumns)
        drawn.narrowestColumns = screen->columns;
    if (screen->rows < drawn.fewestRows)
        drawn.fewestRows = screen->rows;
    screen->unresolvedResize = drawn;
}

bool AskAfterLineScreenResize(LineScreen *screen)
{
    const TerminalResizing &terminal = *screen->terminal;
    bool askName = terminal.shown == ResizeKindUnknown && terminal.nameQuestion == 0;
    AskTerminal(screen, askName);
    return askName;
}

// The prompt and the input as laid out at the screen's size now.
static ResizeLayout LayOutAfterResize(LineScreen *screen, const UnresolvedResize &drawn)
{
    size_t index = drawn.cursorIndex;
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
static void DrawAfterResize(LineScreen *screen, UnresolvedResize drawn, ReportedCursor report)
{
    TerminalResizing *terminal = screen->terminal;
    ResizeDecision decision = DecideResize(drawn, LayOutAfterResize(screen, drawn), report,
                                           terminal->shown, terminal->named);
    terminal->shown = decision.kind;
    screen->unresolvedResize.reset();
    screen->lineAboveLeft = decision.lineAboveLeft;
    screen->laidOutLength = screen->line->length;
    ClearFromRowsUp(screen, decision.rowsUp, decision.fills || decision.firstRow > 0);
    size_t screenRow = report.came ? report.row - 1 - decision.rowsUp : SIZE_MAX;
    if (decision.fills) {
        SetShownWindow(screen, FirstRowShown(screen));
        if (screenRow != SIZE_MAX)
            SetCursorScreenRow(screen, screenRow);
        RefreshScreen(screen);
    } else {
        DrawFromRow(screen, decision.firstRow, screenRow);
    }
    SendScreenBytes(screen);
}

bool AskWhetherScreenIsAsLeft(LineScreen *screen)
{
    if (screen->unresolvedResize)
        return false;
    screen->inDoubtAfterContinue = true;
    AskTerminal(screen, false);
    return true;
}

// Whether a report after a continue shows the screen as the editor left it. A shell that
// wrote leaves the cursor at a row's start, on a row below or, at the screen's foot, on the
// same one. The row tells where a report since the last drawing gave it; a column other
// than the first tells too. In the first column, with no row known: at an empty line the
// prompt is all the student has to go by, and it is drawn again (if the screen was as left,
// the line above it is shown twice, and nothing is lost); with a line typed, it is left.
static bool IsScreenAsLeft(const LineScreen *screen, size_t row, size_t column)
{
    size_t expected = screen->shownPlace % screen->columns + 1;
    if (column != expected)
        return false;
    size_t screenRow = CursorScreenRow(screen);
    if (screenRow != SIZE_MAX)
        return row == screenRow + 1;
    return expected > 1 || screen->line->length > 0;
}

bool TakeCursorReport(LineScreen *screen, size_t row, size_t column)
{
    // A place beyond the screen is one the terminal gave for another size, before it took
    // the resize (a rewrapping terminal may report the column after the last): asked once
    // more. A terminal that answers so again (tmux in a pane of one column) is taken at its
    // word, which fits neither kind.
    bool beyond = row > screen->rows || column > screen->columns + 1;
    if (screen->unresolvedResize && beyond && !screen->askedAgain) {
        screen->askedAgain = true;
        AskTerminal(screen, false);
        return false;
    }
    screen->askedAgain = false;
    if (screen->inDoubtAfterContinue) {
        screen->inDoubtAfterContinue = false;
        if (!IsScreenAsLeft(screen, row, column))
            ShowPromptAndLineOnCursorRow(screen);
        else
            SetCursorScreenRow(screen, row - 1);
        return true;
    }
    if (screen->unresolvedResize)
        DrawAfterResize(screen, *screen->unresolvedResize, ReportedCursor{true, row, column});
    return true;  // else drawn afresh since the question
}

void ResizeLineScreenUnasked(LineScreen *screen, size_t columns, size_t rows)
{
    NoteLineScreenResize(screen, columns, rows);
    GiveUpCursorReport(screen);
}

void GiveUpCursorReport(LineScreen *screen)
{
    screen->inDoubtAfterContinue = false;
    screen->askedAgain = false;
    if (screen->unresolvedResize)
        DrawAfterResize(screen, *screen->unresolvedResize, ReportedCursor{false, 0, 0});
}

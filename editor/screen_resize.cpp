// The line's screen after a resize or a continue: the terminal asked where its cursor is,
// and the prompt and the line drawn again from where its report puts them.
#include "editor/line_screen.h"

#include "editor/screen_refresh.h"

// What was drawn when the terminal was first resized since it was last drawn on.
static UnresolvedResize DrawnBeforeResize(const LineScreen *screen)
{
    const EditedLine *line = screen->line;
    ScreenPicture shown{};  // the places of the picture drawn: the line whole, the cursor's
    LayOutPicture(LinePictureText(screen, line->length, line->cursor, !screen->lineAboveLeft),
                  screen->columns, &shown);
    bool onEditorsCursor =
        screen->laidOutLength == line->length &&
        screen->shownPlace == shown.cursorRow * screen->columns + shown.cursorColumn;
    return UnresolvedResize{ShownRow(screen),
                            shown.promptRow,
                            screen->shownPlace % screen->columns,
                            screen->columns,  // no wrap pending here
                            onEditorsCursor ? line->cursor : screen->laidOutLength,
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

// The picture laid out at the screen's size now, the line above an empty prompt in it, and
// the place in it of the cursor as drawn (places only, both).
static ResizeLayout LayOutAfterResize(const LineScreen *screen, const UnresolvedResize &drawn)
{
    const EditedLine *line = screen->line;
    ScreenPicture now{}, drawnCursor{};
    LayOutPicture(LinePictureText(screen, line->length, line->cursor, true), screen->columns, &now);
    LayOutPicture(LinePictureText(screen, line->length, drawn.cursorIndex, true), screen->columns,
                  &drawnCursor);
    return ResizeLayout{screen->columns,
                        screen->rows,
                        drawnCursor.cursorRow * screen->columns + drawnCursor.cursorColumn,
                        drawn.cursorIndex >= screen->laidOutLength,
                        now.promptRow,
                        now.rows};
}

// Draws the prompt and the line again as the decision says, from the cursor's row. The row
// above keeps its wrap where it is not the program's to draw again: rows of the input above
// the screen's top, the line above left as the terminal laid it out.
static void DrawAfterResize(LineScreen *screen, UnresolvedResize drawn, ReportedCursor report)
{
    TerminalResizing *terminal = screen->terminal;
    ResizeDecision decision = DecideResize(drawn, LayOutAfterResize(screen, drawn), report,
                                           terminal->shown, terminal->named);
    terminal->shown = decision.kind;
    screen->unresolvedResize.reset();
    screen->lineAboveLeft = decision.lineAboveLeft;
    screen->laidOutLength = screen->line->length;
    ClearFromRowsUp(screen, decision.rowsUp,
                    decision.fills || decision.firstRow > 0 || decision.lineAboveLeft);
    size_t screenRow = report.came ? report.row - 1 - decision.rowsUp : SIZE_MAX;
    if (decision.fills)
        RefreshWindow(screen, screenRow);
    else
        RefreshFromRow(screen, decision.firstRow, screenRow);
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

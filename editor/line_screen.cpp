// The screen of the line being edited: its size, what its picture is laid out from, what
// changes it, and the record of the line as drawn (its refresh is screen_refresh.cpp, its
// resizes screen_resize.cpp).
#include "editor/line_screen.h"

#include <cstdint>
#include <cstring>

#include "editor/screen_refresh.h"
#include "editor/screen_picture.h"
#include "text/character_width.h"

/* The size, and the text before the input ------------------------------------------------ */

// A size of 0 is the usual 80 by 24.
static size_t ColumnsOrUsual(size_t columns)
{
    return columns > 0 ? columns : 80;
}

static size_t RowsOrUsual(size_t rows)
{
    return rows > 0 ? rows : 24;
}

void SetScreenSize(LineScreen *screen, size_t columns, size_t rows)
{
    screen->columns = ColumnsOrUsual(columns);
    screen->rows = RowsOrUsual(rows);
}

// The start of the line of earlier output that ends at the newline before end.
const char *StartOfLineBefore(const LineScreen *screen, const char *end)
{
    const char *start = end - 1;
    while (start > screen->earlierOutput && start[-1] != '\n')
        --start;
    return start;
}

// The line above an empty prompt (the drill's own prompt is such a line), which the editor
// draws again with the prompt: its length in *length, 0 for none.
const char *LineAbovePrompt(const LineScreen *screen, size_t *length)
{
    *length = 0;
    if (screen->promptText == screen->earlierOutput || *screen->promptText != '\0')
        return screen->promptText;
    const char *start = StartOfLineBefore(screen, screen->promptText);
    *length = static_cast<size_t>(screen->promptText - 1 - start);
    return start;
}

PictureText LinePictureText(const LineScreen *screen, size_t length, size_t cursor, bool lineAbove)
{
    size_t aboveLength = 0;
    const char *above = LineAbovePrompt(screen, &aboveLength);
    return PictureText{above,
                       lineAbove ? aboveLength : 0,
                       screen->promptText,
                       strlen(screen->promptText),
                       screen->line->bytes,
                       length,
                       cursor < length ? cursor : length};
}

/* Starting, and drawing afresh ------------------------------------------------------------ */

void StartLineScreen(LineScreen *screen, const EditedLine *line, const char *earlierOutput,
                     size_t columns, size_t rows, TerminalResizing *terminal,
                     void (*sendScreen)(const char *bytes, size_t count))
{
    *screen = LineScreen{};
    screen->line = line;
    screen->terminal = terminal;
    screen->earlierOutput = earlierOutput;
    const char *lastNewline = strrchr(earlierOutput, '\n');
    screen->promptText = lastNewline != nullptr ? lastNewline + 1 : earlierOutput;
    SetScreenSize(screen, columns, rows);
    screen->sendScreen = sendScreen;
    SetShownAfterPrompt(screen);
    SendScreenBytes(screen);  // a prompt that fills its row leaves a wrap to end
}

// Whatever the screen showed is drawn over: no resize or continue waits any more.
static void ForgetDoubts(LineScreen *screen)
{
    screen->unresolvedResize.reset();
    screen->inDoubtAfterContinue = false;
    screen->lineAboveLeft = false;
    screen->laidOutLength = screen->line->length;
}

void ShowPromptAndLineOnCursorRow(LineScreen *screen)
{
    ForgetDoubts(screen);
    ClearFromCursorRow(screen);
    RefreshFromRow(screen, 0, SIZE_MAX);
    SendScreenBytes(screen);
}

void ShowPromptAndLineOnClearedScreen(LineScreen *screen)
{
    size_t aboveLength = 0;
    LineAbovePrompt(screen, &aboveLength);
    ForgetDoubts(screen);
    ClearWholeScreen(screen);
    RefreshClearedScreen(screen, aboveLength > 0 ? 1 : 0);
    SendScreenBytes(screen);
}

/* After a change of the line ----------------------------------------------------------- */

// How much of the line to lay out: all of it, but for the start of a UTF-8 character at
// its end whose last bytes may still come.
static size_t LengthToLayOut(const LineScreen *screen)
{
    const EditedLine *line = screen->line;
    size_t at = screen->laidOutLength < line->length ? screen->laidOutLength : line->length;
    while (at < line->length) {
        const char *rest = line->bytes + at;
        size_t count = line->length - at;
        char32_t codePoint = 0;
        if (DecodeUtf8Character(rest, count, &codePoint) == 0 &&
            IsUnfinishedUtf8Character(rest, count))
            return at;
        at += LineUnitAt(line, at).length;
    }
    return line->length;
}

void ShowTypedAtEnd(LineScreen *screen)
{
    const EditedLine *line = screen->line;
    if (UnitStartAt(line, line->length - 1) < screen->laidOutLength)
        screen->laidOutLength = UnitStartAt(line, line->length - 1);  // it finishes a unit
    screen->laidOutLength = LengthToLayOut(screen);
    RefreshScreen(screen, line->length - 1);
}

void ShowUndrawnEnd(LineScreen *screen)
{
    size_t unchanged = screen->laidOutLength;
    if (unchanged == screen->line->length)
        return;
    screen->laidOutLength = screen->line->length;
    RefreshScreen(screen, unchanged);
}

void ShowLineChanged(LineScreen *screen, size_t index)
{
    screen->laidOutLength = screen->line->length;
    RefreshScreen(screen, index);
}

bool HasLineScreenSize(const LineScreen *screen, size_t columns, size_t rows)
{
    return screen->columns == ColumnsOrUsual(columns) && screen->rows == RowsOrUsual(rows);
}

/* The record of what was shown ------------------------------------------------------------ */

// The record is the picture's cells of the input, in order: what the terminal was sent.
void RecordLineAsDrawn(const LineScreen *screen, void (*record)(const char *bytes, size_t count))
{
    const ScreenPicture &picture = LayOutInRefreshCells(
        screen, LinePictureText(screen, screen->line->length, screen->line->cursor, false));
    size_t end = picture.inputEnd < picture.capacity ? picture.inputEnd : picture.capacity;
    for (size_t place = picture.inputStart; place < end; ++place) {
        const PictureCell &cell = picture.cells[place];
        if (cell.bytes != nullptr)
            record(cell.bytes, cell.length);
        if (cell.marksLength > 0)
            record(cell.marks, cell.marksLength);
    }
    record("\n", 1);
}

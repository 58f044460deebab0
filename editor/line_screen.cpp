// The screen of the line being edited: its places, what changes it, and the record of the
// line as drawn (its refresh is screen_refresh.cpp, its resizes screen_resize.cpp).
#include "editor/line_screen.h"

#include <cstdint>
#include <cstring>

#include "editor/screen_refresh.h"
#include "editor/screen_picture.h"
#include "text/character_width.h"

/* Places ------------------------------------------------------------------------------ */

static size_t PlaceAfterUnit(const LineScreen *screen, Unit unit, size_t place)
{
    return PlaceAfterInputUnit(unit, place, screen->columns);
}

// The place after the line's first index bytes; a place found on the way is kept, so that
// typing at the end does not count the line afresh for each key.
size_t PlaceAfter(LineScreen *screen, size_t index)
{
    size_t at = 0, place = screen->promptEnd;
    if (screen->knownIndex <= index) {
        at = screen->knownIndex;
        place = screen->knownPlace;
    }
    while (at < index) {
        if (at + 4 <= index) {  // bytes typed later cannot join the units before it
            screen->knownIndex = at;
            screen->knownPlace = place;
        }
        Unit unit = LineUnitAt(screen->line, at);
        place = PlaceAfterUnit(screen, unit, place);
        at += unit.length;
    }
    return place;
}

static void ForgetPlacesFrom(LineScreen *screen, size_t index)
{
    if (index < screen->knownIndex + 4) {
        screen->knownIndex = 0;
        screen->knownPlace = screen->promptEnd;
    }
}

static size_t PlaceAfterText(const LineScreen *screen, const char *text, size_t count)
{
    return PlaceAfterOwnText(text, count, screen->columns);
}

static size_t RowsOfText(const LineScreen *screen, const char *text, size_t count)
{
    return RowsOfOwnText(text, count, screen->columns);
}

// The row of places the input's last character ends on (the prompt's last row when there is
// none).
size_t LastInputRow(LineScreen *screen)
{
    size_t end = PlaceAfter(screen, screen->line->length);
    return end > screen->promptEnd ? (end - 1) / screen->columns : screen->promptRows;
}

static void MeasurePrompt(LineScreen *screen)
{
    size_t place = PlaceAfterText(screen, screen->promptText, strlen(screen->promptText));
    screen->promptRows = place == 0 ? 0 : (place - 1) / screen->columns;
    screen->promptEnd = place;
    screen->knownIndex = 0;
    screen->knownPlace = place;
}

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
    MeasurePrompt(screen);
}

/* The terminal's cursor ------------------------------------------------------------------ */

// The terminal's cursor just after the prompt, which the program has written.
static void SetCursorAfterPrompt(LineScreen *screen)
{
    screen->shownPlace = screen->promptEnd;
    screen->wrapPending = screen->promptEnd > 0 && screen->promptEnd % screen->columns == 0;
}

/* The layout ------------------------------------------------------------------------------ */

// The cursor's place: on the character after it, even when that went to the next row.
size_t CursorPlace(LineScreen *screen)
{
    size_t place = PlaceAfter(screen, screen->line->cursor);
    if (screen->line->cursor == screen->line->length)
        return place;
    return PlaceWhereInputUnitStarts(LineUnitAt(screen->line, screen->line->cursor), place,
                                     screen->columns);
}

// The start of the line of earlier output that ends at the newline before end.
const char *StartOfLineBefore(const LineScreen *screen, const char *end)
{
    const char *start = end - 1;
    while (start > screen->earlierOutput && start[-1] != '\n')
        --start;
    return start;
}

// The start of the text's screen row (counted from its first), or its end when it has no
// such row.
const char *TextRowStart(const LineScreen *screen, const char *text, size_t count, size_t row)
{
    size_t place = 0, rowStart = row * screen->columns;
    size_t at = 0;
    while (at < count) {
        Unit unit = UnitAt(text + at, count - at);
        size_t after = PlaceAfterText(screen, text, at + unit.length);
        if (after > rowStart && PlaceWhereInputUnitStarts(unit, place, screen->columns) >= rowStart)
            break;
        place = after;
        at += unit.length;
    }
    return text + at;
}

// The line before the prompt, which stands above an empty prompt; its length in *length.
static const char *LineAbove(const LineScreen *screen, size_t *length)
{
    *length = 0;
    if (screen->promptText == screen->earlierOutput)
        return screen->promptText;
    const char *start = StartOfLineBefore(screen, screen->promptText);
    *length = static_cast<size_t>(screen->promptText - 1 - start);
    return start;
}

// The line above an empty prompt, which a resize draws again with it (the drill's own
// prompt is such a line); its rows, or 0 when there is none.
size_t RowsAbovePrompt(const LineScreen *screen, const char **above, size_t *length)
{
    *above = LineAbove(screen, length);
    if (*screen->promptText != '\0' || *length == 0)
        return 0;
    return RowsOfText(screen, *above, *length);
}

size_t RowsAbovePrompt(const LineScreen *screen)
{
    const char *above = nullptr;
    size_t length = 0;
    return RowsAbovePrompt(screen, &above, &length);
}

// The row the cursor stands on: at the end of a line that fills its last row, the next
// row's start.
static size_t CursorRow(LineScreen *screen)
{
    return CursorPlace(screen) / screen->columns;
}

// The lowest row that must be on the screen: the input's last, or the cursor's.
size_t BottomRow(LineScreen *screen)
{
    size_t lastRow = LastInputRow(screen), cursorRow = CursorRow(screen);
    return cursorRow > lastRow ? cursorRow : lastRow;
}

// The first input row to show when the prompt and the input need more rows than the screen
// has: the rows shown end with the input's last one, or start with the cursor's when that
// is above them.
size_t FirstRowShown(LineScreen *screen)
{
    size_t cursorRow = CursorRow(screen), bottomRow = BottomRow(screen);
    size_t top = screen->promptRows;
    if (bottomRow + 1 > top + screen->rows)
        top = bottomRow + 1 - screen->rows;
    return cursorRow < top ? cursorRow : top;
}

bool FitsOnScreen(LineScreen *screen)
{
    return BottomRow(screen) + 1 <= screen->rows;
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
    SetShownFromRow(screen, screen->promptEnd / screen->columns + 1);  // the prompt, written
    SetCursorAfterPrompt(screen);
    screen->topRow = screen->promptRows;
    screen->sendScreen = sendScreen;
    SendScreenBytes(screen);  // a prompt that fills its row leaves a wrap to end
}

// The line above an empty prompt, drawn again with it; its length in *length, 0 for none.
static const char *LineShownAbovePrompt(const LineScreen *screen, size_t *length)
{
    const char *above = LineAbove(screen, length);
    if (*screen->promptText != '\0')
        *length = 0;
    return above;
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
    size_t aboveLength = 0;
    const char *above = LineShownAbovePrompt(screen, &aboveLength);
    ForgetDoubts(screen);
    ClearFromCursorRow(screen);
    if (aboveLength > 0)
        WriteOwnLine(screen, above, aboveLength);
    SetShownFromRow(screen, 0);
    RefreshScreen(screen);
    SendScreenBytes(screen);
}

void ShowPromptAndLineOnClearedScreen(LineScreen *screen)
{
    size_t aboveLength = 0;
    LineShownAbovePrompt(screen, &aboveLength);
    ForgetDoubts(screen);
    ClearWholeScreen(screen);
    RefreshClearedScreen(screen, aboveLength > 0 ? 1 : 0);
    SendScreenBytes(screen);
}

/* After a change of the line ----------------------------------------------------------- */

// How much of the line to lay out: all of it, but for the start of a UTF-8 character at
// its end whose last bytes may still come, unless told to lay out everything.
static size_t LengthToLayOut(const LineScreen *screen, bool everything)
{
    const EditedLine *line = screen->line;
    size_t at = screen->laidOutLength < line->length ? screen->laidOutLength : line->length;
    if (everything)
        return line->length;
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
    ForgetPlacesFrom(screen, line->length - 1);
    if (UnitStartAt(line, line->length - 1) < screen->laidOutLength)
        screen->laidOutLength = UnitStartAt(line, line->length - 1);  // it finishes a unit
    screen->laidOutLength = LengthToLayOut(screen, false);
    RefreshScreen(screen);
}

void ShowUndrawnEnd(LineScreen *screen)
{
    if (screen->laidOutLength == screen->line->length)
        return;
    screen->laidOutLength = screen->line->length;
    RefreshScreen(screen);
}

void ShowLineChanged(LineScreen *screen, size_t index)
{
    ForgetPlacesFrom(screen, index);
    screen->laidOutLength = screen->line->length;
    RefreshScreen(screen);
}

bool HasLineScreenSize(const LineScreen *screen, size_t columns, size_t rows)
{
    return screen->columns == ColumnsOrUsual(columns) && screen->rows == RowsOrUsual(rows);
}

/* The record of what was shown ------------------------------------------------------------ */

// The record is the picture's cells of the input, in order: what the terminal was sent.
void RecordLineAsDrawn(const LineScreen *screen, void (*record)(const char *bytes, size_t count))
{
    ScreenPicture picture;
    LayOutLinePicture(screen, screen->line->length, &picture);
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

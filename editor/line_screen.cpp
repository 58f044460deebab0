// The screen of the line being edited: places, drawing and redraws (its resizes are
// screen_resize.cpp).
#include "editor/line_screen.h"

#include <cstdint>
#include <cstring>

#include "editor/screen_drawing.h"
#include "editor/screen_picture.h"
#include "text/character_width.h"

/* Screen bytes ----------------------------------------------------------------------- */

static void SendBufferedBytes(LineScreen *screen)
{
    if (screen->screenUsed > 0) {
        screen->sendScreen(screen->screen, screen->screenUsed);
        screen->knownCursorRow = 0;
    }
    screen->screenUsed = 0;
}

void Put(LineScreen *screen, const char *bytes, size_t count)
{
    while (count > 0) {
        size_t room = sizeof screen->screen - screen->screenUsed;
        size_t taken = count < room ? count : room;
        memcpy(screen->screen + screen->screenUsed, bytes, taken);
        screen->screenUsed += taken;
        bytes += taken;
        count -= taken;
        if (screen->screenUsed == sizeof screen->screen)
            SendBufferedBytes(screen);
    }
}

void PutText(LineScreen *screen, const char *text)
{
    Put(screen, text, strlen(text));
}

// Sends ESC [ count final: a cursor movement by count.
void PutMovement(LineScreen *screen, size_t count, char final)
{
    char sequence[32] = "\x1b[";
    size_t length = 2;
    char digits[24];
    size_t digitCount = 0;
    do
        digits[digitCount++] = static_cast<char>('0' + count % 10);
    while ((count /= 10) > 0);
    while (digitCount > 0)
        sequence[length++] = digits[--digitCount];
    sequence[length++] = final;
    Put(screen, sequence, length);
}

static void EndPendingWrap(LineScreen *screen);

void SendScreenBytes(LineScreen *screen)
{
    EndPendingWrap(screen);
    SendBufferedBytes(screen);
}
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

size_t ShownRow(const LineScreen *screen)
{
    size_t row = screen->shownPlace / screen->columns;
    return screen->wrapPending ? row - 1 : row;
}

// What went below the screen's last row scrolled the rows at its top away.
static void CountScrolledRows(LineScreen *screen)
{
    size_t row = ShownRow(screen);
    if (row + 1 > screen->topRow + screen->rows)
        screen->topRow = row + 1 - screen->rows;
}

static bool CanReachRow(const LineScreen *screen, size_t row)
{
    return row >= screen->topRow && row < screen->undrawnRow;
}

// Moves the terminal's cursor from the row it is on to row, at the row's start.
static void MoveToRow(LineScreen *screen, size_t row)
{
    size_t from = ShownRow(screen);
    PutText(screen, "\r");
    if (row < from)
        PutMovement(screen, from - row, 'A');
    for (; from < row; ++from)
        PutText(screen, "\n");  // a row below may not exist yet: a newline makes it
}

static void MoveTo(LineScreen *screen, size_t place)
{
    if (place == screen->shownPlace && !screen->wrapPending)
        return;
    MoveToRow(screen, place / screen->columns);
    if (place % screen->columns > 0)
        PutMovement(screen, place % screen->columns, 'C');
    screen->shownPlace = place;
    screen->wrapPending = false;
    CountScrolledRows(screen);
}

// The terminal's cursor is never left past a row's last column: terminals that rewrap do
// not agree on where it then goes when they are resized, and a report could not tell it
// from a terminal that cuts rows.
// A blank written past the end takes it to the next row's start as part of the line, as a
// rewrapping terminal keeps it; nothing of the input stands there.
static void EndPendingWrap(LineScreen *screen)
{
    if (!screen->wrapPending)
        return;
    PutText(screen, " \r");
    screen->wrapPending = false;
    CountScrolledRows(screen);
}

/* Drawing ------------------------------------------------------------------------------ */

static const char Replacement[] = "\xEF\xBF\xBD";

// Marks before any letter are not drawn: they would join the prompt, for good.
static bool IsDrawnMark(const LineScreen *screen, size_t index, Unit unit)
{
    return !IsZeroWidth(unit) ||
           !IsZeroWidth(LineUnitAt(screen->line, CharacterStartAt(screen->line, index)));
}

// The one rule for how a unit is drawn, on the screen and in the record of what was shown:
// the bytes that draw the unit at index when it starts at place (*bytes, count returned;
// shown holds a control character's caret and letter).
static size_t BytesDrawingUnit(const LineScreen *screen, size_t index, Unit unit, size_t place,
                               char shown[2], const char **bytes)
{
    shown[0] = '^';
    shown[1] = static_cast<char>(unit.codePoint ^ 0x40);
    *bytes = shown;
    if (unit.valid && unit.codePoint == '\t') {
        *bytes = "        ";
        return PlaceAfterUnit(screen, unit, place) - place;
    }
    if (IsControlUnit(unit))
        return 2;
    if (IsShownAsReplacement(unit)) {
        *bytes = Replacement;  // what a terminal shows for the byte, made sure of
        return sizeof Replacement - 1;
    }
    *bytes = screen->line->bytes + index;
    return IsDrawnMark(screen, index, unit) ? unit.length : 0;
}

// Draws the unit at index where the terminal's cursor stands; returns the index after it.
static size_t DrawUnit(LineScreen *screen, size_t index)
{
    Unit unit = LineUnitAt(screen->line, index);
    size_t after = PlaceAfterUnit(screen, unit, screen->shownPlace);
    char shown[2];
    const char *bytes = nullptr;
    size_t count = BytesDrawingUnit(screen, index, unit, screen->shownPlace, shown, &bytes);
    Put(screen, bytes, count);
    if (after != screen->shownPlace)
        screen->wrapPending = after % screen->columns == 0;
    screen->shownPlace = after;
    CountScrolledRows(screen);
    return index + unit.length;
}

static void RedrawLine(LineScreen *screen);

// Draws what was typed at the end and is not yet drawn, keeping back the start of a UTF-8
// character whose last bytes may still come unless told to draw everything.
static void DrawTypedEnd(LineScreen *screen, bool everything)
{
    while (screen->laidOutLength < screen->line->length) {
        const char *rest = screen->line->bytes + screen->laidOutLength;
        size_t count = screen->line->length - screen->laidOutLength;
        char32_t codePoint = 0;
        if (!everything && DecodeUtf8Character(rest, count, &codePoint) == 0 &&
            IsUnfinishedUtf8Character(rest, count))
            return;
        if (IsZeroWidth(LineUnitAt(screen->line, screen->laidOutLength)) && !screen->wrapPending &&
            screen->shownPlace % screen->columns == 0 && screen->laidOutLength > 0) {
            RedrawLine(screen);  // the terminal's cursor left the character the mark joins
            return;
        }
        screen->laidOutLength = DrawUnit(screen, screen->laidOutLength);
    }
}

static void DrawWholeScreen(LineScreen *screen);

// The cursor's place: on the character after it, even when that went to the next row.
size_t CursorPlace(LineScreen *screen)
{
    size_t place = PlaceAfter(screen, screen->line->cursor);
    if (screen->line->cursor == screen->line->length)
        return place;
    return PlaceWhereInputUnitStarts(LineUnitAt(screen->line, screen->line->cursor), place,
                                     screen->columns);
}

// Puts the terminal's cursor at the editor's, drawing the screen afresh when that row
// is out of reach.
static void PlaceCursor(LineScreen *screen)
{
    size_t place = CursorPlace(screen);
    if (CanReachRow(screen, place / screen->columns))
        MoveTo(screen, place);
    else
        DrawWholeScreen(screen);
}

// Draws the whole input again and puts the cursor back where it belongs. An input taller
// than the screen is drawn as the rows of it that fit: drawn whole, it would scroll rows of
// itself into the terminal's history.
static void RedrawLine(LineScreen *screen)
{
    screen->laidOutLength = screen->line->length;
    if (!CanReachRow(screen, screen->promptEnd / screen->columns) || !FitsOnScreen(screen)) {
        DrawWholeScreen(screen);
        return;
    }
    MoveTo(screen, screen->promptEnd);
    PutText(screen, "\x1b[J");
    for (size_t at = 0; at < screen->line->length;)
        at = DrawUnit(screen, at);
    screen->undrawnRow = SIZE_MAX;
    if (screen->line->cursor < screen->line->length)
        PlaceCursor(screen);
}

// The start of the line of earlier output that ends at the newline before end.
static const char *StartOfLineBefore(const LineScreen *screen, const char *end)
{
    const char *start = end - 1;
    while (start > screen->earlierOutput && start[-1] != '\n')
        --start;
    return start;
}

// Draws, at the screen's top, as many of the last lines before the prompt as fit in rows
// (at most wanted of them), each wrapped as the terminal wraps it.
static void DrawEarlierLines(LineScreen *screen, size_t rows, size_t wanted)
{
    const char *first = screen->promptText;
    size_t used = 0;
    for (size_t taken = 0; taken < wanted && first > screen->earlierOutput; ++taken) {
        const char *start = StartOfLineBefore(screen, first);
        size_t lineRows = RowsOfText(screen, start, static_cast<size_t>(first - 1 - start));
        if (used + lineRows > rows)
            break;
        used += lineRows;
        first = start;
    }
    while (first < screen->promptText) {
        const char *end = strchr(first, '\n');
        Put(screen, first, static_cast<size_t>(end - first));
        PutText(screen, "\r\n");
        first = end + 1;
    }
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

const char *PromptRowStart(const LineScreen *screen, size_t row)
{
    return TextRowStart(screen, screen->promptText, strlen(screen->promptText), row);
}

static const char *LineAbove(const LineScreen *screen, size_t *length);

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

static bool IsShownWithCaret(Unit unit)
{
    return IsControlUnit(unit) && unit.codePoint != '\t';
}

// Draws one half of a control character whose other half is off the screen, or a blank of
// a tab.
static void DrawCaretOrLetter(LineScreen *screen, size_t place, const char *half)
{
    MoveTo(screen, place);
    PutText(screen, half);
    screen->shownPlace = place + 1;
    screen->wrapPending = screen->shownPlace % screen->columns == 0;
}

// Draws the input's units that fall in rows top to top + rows - 1 of the places, the
// terminal's cursor at the screen's top row; true when every unit was drawn.
static bool DrawInputRows(LineScreen *screen, size_t top)
{
    size_t windowStart = top * screen->columns,
           windowEnd = windowStart + screen->rows * screen->columns;
    size_t place = screen->promptEnd;
    // A mark whose letter is off the screen stays off it too.
    bool drawnAny = top == screen->promptRows;
    for (size_t at = 0; at < screen->line->length;) {
        Unit unit = LineUnitAt(screen->line, at);
        size_t start = PlaceWhereInputUnitStarts(unit, place, screen->columns);
        size_t after = start + InputUnitColumns(unit, start, screen->columns);
        if (after > windowEnd) {
            if (IsShownWithCaret(unit) && start + 1 == windowEnd)
                DrawCaretOrLetter(screen, start, "^");
            return false;
        }
        if (start >= windowStart && (drawnAny || !IsZeroWidth(unit))) {
            if (place != screen->shownPlace)
                MoveTo(screen, place < windowStart ? start : place);
            DrawUnit(screen, at);
            drawnAny = true;
        } else if (after > windowStart && (IsShownWithCaret(unit) || unit.codePoint == '\t')) {
            char letter[2] = {static_cast<char>(unit.codePoint ^ 0x40), '\0'};
            DrawCaretOrLetter(screen, windowStart, unit.codePoint == '\t' ? " " : letter);
            for (size_t blank = windowStart + 1; blank < after; ++blank)
                DrawCaretOrLetter(screen, blank, " ");  // the rest of a tab
            drawnAny = true;
        }
        place = after;
        at += unit.length;
    }
    return true;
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

// Draws the input, the terminal's cursor just after the prompt.
void DrawInputAfterPrompt(LineScreen *screen)
{
    SetCursorAfterPrompt(screen);
    screen->topRow = screen->promptRows;
    screen->undrawnRow = SIZE_MAX;
    screen->laidOutLength = screen->line->length;
    for (size_t at = 0; at < screen->line->length;)
        at = DrawUnit(screen, at);
    if (screen->line->cursor < screen->line->length)
        PlaceCursor(screen);
}

// Draws the input's rows from top (the prompt's last row or one below) that fit on the
// screen, the terminal's cursor at the start of a blank row, the rows below it blank too.
void DrawInputWindow(LineScreen *screen, size_t top)
{
    screen->laidOutLength = screen->line->length;
    screen->shownPlace = top * screen->columns;
    screen->wrapPending = false;
    if (top == screen->promptRows) {
        PutText(screen, PromptRowStart(screen, screen->promptRows));
        SetCursorAfterPrompt(screen);
    }
    screen->topRow = top;
    screen->undrawnRow = SIZE_MAX;
    if (!DrawInputRows(screen, top))
        screen->undrawnRow = top + screen->rows;
    if (screen->line->cursor < screen->line->length)
        MoveTo(screen, CursorPlace(screen));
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

// Draws from what the editor knows, the cursor at the top left corner of a blank screen:
// earlier lines that fit (at most wanted of them), the prompt and the input; when prompt and
// input do not fit, the input's rows that do, and the prompt's last row only when the first
// of them is the prompt's, and no earlier line.
static void DrawScreenFromTop(LineScreen *screen, size_t earlierLinesWanted)
{
    screen->shownPlace = 0;
    screen->wrapPending = false;
    if (!FitsOnScreen(screen)) {
        DrawInputWindow(screen, FirstRowShown(screen));
        return;
    }
    DrawEarlierLines(screen, screen->rows - BottomRow(screen) - 1, earlierLinesWanted);
    PutText(screen, screen->promptText);
    DrawInputAfterPrompt(screen);
}

// Clears from the cursor, at a row's start, to the screen's end, and leaves the row above
// wrapped into this one (the input's rows above the screen's top, say). tmux takes a clear
// from a row's first column (ESC [ K or ESC [ J there, ESC [ 1 K in its last column) to end
// the line above there, and ESC [ J at the screen's top left corner for a clear of the
// whole screen, which it copies into its history: the first column is stepped over, and
// cleared last. A row of one column has no column to step to: the rows below it are
// deleted (ESC [ M blanks them), the cursor saved and put back around that, and its one
// cell written over with a blank; on a screen of one row there is none below.
void ClearFromRowStart(LineScreen *screen)
{
    if (screen->columns > 1) {
        PutText(screen, "\x1b[C\x1b[J\r\x1b[1K");
        return;
    }
    if (screen->rows == 1) {  // no row below: ESC [ M would delete the cursor's own
        PutText(screen, " \r");
        return;
    }
    PutText(screen, "\x1b"
                    "7\x1b[B");
    PutMovement(screen, screen->rows, 'M');
    PutText(screen, "\x1b"
                    "8 \r");
}

// Draws the screen again when a row the input needs is out of reach: what is drawn over
// was the input's, and goes into no terminal's history.
static void DrawWholeScreen(LineScreen *screen)
{
    PutText(screen, "\x1b[H");
    ClearFromRowStart(screen);
    DrawScreenFromTop(screen, SIZE_MAX);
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
    SetCursorAfterPrompt(screen);
    screen->topRow = screen->promptRows;
    screen->undrawnRow = SIZE_MAX;
    screen->sendScreen = sendScreen;
    SendScreenBytes(screen);  // a prompt that fills its row leaves a wrap to end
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

// The line above an empty prompt, drawn again with it; its length in *length, 0 for none.
static const char *LineShownAbovePrompt(const LineScreen *screen, size_t *length)
{
    const char *above = LineAbove(screen, length);
    if (*screen->promptText != '\0')
        *length = 0;
    return above;
}

void ShowPromptAndLineOnCursorRow(LineScreen *screen)
{
    size_t aboveLength = 0;
    const char *above = LineShownAbovePrompt(screen, &aboveLength);
    screen->unresolvedResize.reset();
    screen->inDoubtAfterContinue = false;
    screen->lineAboveLeft = false;
    PutText(screen, "\r\x1b[J");
    if (aboveLength > 0) {
        Put(screen, above, aboveLength);
        PutText(screen, "\r\n");
    }
    PutText(screen, screen->promptText);
    DrawInputAfterPrompt(screen);
    SendScreenBytes(screen);
}

void ShowPromptAndLineOnClearedScreen(LineScreen *screen)
{
    size_t aboveLength = 0;
    LineShownAbovePrompt(screen, &aboveLength);
    screen->unresolvedResize.reset();
    screen->inDoubtAfterContinue = false;
    screen->lineAboveLeft = false;
    PutText(screen, "\x1b[H\x1b[2J");
    DrawScreenFromTop(screen, aboveLength > 0 ? 1 : 0);
    SendScreenBytes(screen);
}

/* After a change of the line ----------------------------------------------------------- */

void ShowTypedAtEnd(LineScreen *screen)
{
    const EditedLine *line = screen->line;
    ForgetPlacesFrom(screen, line->length - 1);
    if (UnitStartAt(line, line->length - 1) < screen->laidOutLength)
        RedrawLine(screen);  // it finishes a character drawn as bytes of none
    else
        DrawTypedEnd(screen, false);
}

void ShowUndrawnEnd(LineScreen *screen)
{
    DrawTypedEnd(screen, true);
}

void ShowLineChangedFrom(LineScreen *screen, size_t index)
{
    ForgetPlacesFrom(screen, index);
    RedrawLine(screen);
}

void ShowCursorMoved(LineScreen *screen)
{
    PlaceCursor(screen);
}

bool CanRubOutInPlace(const LineScreen *screen, size_t start)
{
    Unit unit = LineUnitAt(screen->line, start);
    bool narrow = IsShownAsReplacement(unit) ||
                  (!IsControlUnit(unit) && ColumnsOfCharacter(unit.codePoint) == 1);
    return narrow && screen->line->cursor == screen->line->length && !screen->wrapPending &&
           screen->shownPlace % screen->columns > 0;
}

void ShowRubbedOut(LineScreen *screen, size_t start)
{
    ForgetPlacesFrom(screen, start);
    screen->laidOutLength = start;
    screen->shownPlace -= 1;
    PutText(screen, "\b \b");
}

void MoveBelowInput(LineScreen *screen)
{
    size_t lastRow = LastInputRow(screen);
    if (!CanReachRow(screen, lastRow))
        DrawWholeScreen(screen);
    if (screen->shownPlace == (lastRow + 1) * screen->columns && !screen->wrapPending) {
        // Already on the row below, where the blank that ended the last row's wrap stands:
        // erased from the row's start, which also tells a rewrapping terminal (tmux) that the
        // input's last row no longer goes on into this one.
        PutText(screen, "\x1b[K");
    } else {
        if (ShownRow(screen) != lastRow)
            MoveToRow(screen, lastRow);
        PutText(screen, "\r\n");
    }
    screen->shownPlace = (lastRow + 1) * screen->columns;
    screen->wrapPending = false;
    CountScrolledRows(screen);
    SendScreenBytes(screen);
}

void MoveToInputEnd(LineScreen *screen)
{
    if (screen->unresolvedResize || !CanReachRow(screen, LastInputRow(screen)))
        return;
    MoveTo(screen, PlaceAfter(screen, screen->laidOutLength));
    SendScreenBytes(screen);
}

void SetLineScreenSize(LineScreen *screen, size_t columns, size_t rows)
{
    SetScreenSize(screen, columns, rows);
}

bool HasLineScreenSize(const LineScreen *screen, size_t columns, size_t rows)
{
    return screen->columns == ColumnsOrUsual(columns) && screen->rows == RowsOrUsual(rows);
}

/* The record of what was shown ------------------------------------------------------------ */

void RecordLineAsDrawn(const LineScreen *screen, void (*record)(const char *bytes, size_t count))
{
    size_t place = screen->promptEnd;
    for (size_t at = 0; at < screen->line->length;) {
        Unit unit = LineUnitAt(screen->line, at);
        char shown[2];
        const char *bytes = nullptr;
        size_t count = BytesDrawingUnit(screen, at, unit, place, shown, &bytes);
        if (count > 0)
            record(bytes, count);
        place = PlaceAfterUnit(screen, unit, place);
        at += unit.length;
    }
    record("\n", 1);
}

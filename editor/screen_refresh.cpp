// The refresh of the line's screen: the picture wanted compared with the one shown, and
// the bytes of the difference. Every screen byte the editor sends is written here: the few
// others (the questions to the terminal, the clears that start a redraw, the program's own
// lines drawn again above the prompt) are routines of this file too, and the bytes
// themselves reach the screen's buffer through Put alone.
#include <cstdint>
#include <cstring>

#include "editor/screen_refresh.h"
#include "editor/cursor_report.h"
#include "editor/screen_picture.h"

/* Screen bytes ----------------------------------------------------------------------- */

static void SendBufferedBytes(LineScreen *screen)
{
    if (screen->screenUsed > 0)
        screen->sendScreen(screen->screen, screen->screenUsed);
    screen->screenUsed = 0;
}

static void Put(LineScreen *screen, const char *bytes, size_t count)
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

static void PutText(LineScreen *screen, const char *text)
{
    Put(screen, text, strlen(text));
}

// Formats ESC [ count final, a cursor movement by count, into sequence; returns its length.
static size_t FormatMovement(char *sequence, size_t count, char final)
{
    size_t length = 0;
    sequence[length++] = '\x1b';
    sequence[length++] = '[';
    char digits[24];
    size_t digitCount = 0;
    do
        digits[digitCount++] = static_cast<char>('0' + count % 10);
    while ((count /= 10) > 0);
    while (digitCount > 0)
        sequence[length++] = digits[--digitCount];
    sequence[length++] = final;
    return length;
}

static void PutMovement(LineScreen *screen, size_t count, char final)
{
    char sequence[32];
    Put(screen, sequence, FormatMovement(sequence, count, final));
}

/* The terminal's cursor ------------------------------------------------------------------ */

size_t ShownRow(const LineScreen *screen)
{
    size_t row = screen->shownPlace / screen->columns;
    return screen->wrapPending ? row - 1 : row;
}

// What went below the screen's last row scrolled the rows at its top away: nothing is known
// of what they show any more.
static void CountScrolledRows(LineScreen *screen)
{
    size_t row = ShownRow(screen);
    auto lastRow = static_cast<long>(screen->rows) - 1;
    if (screen->screenTop != NoScreenTop && static_cast<long>(row) - screen->screenTop > lastRow)
        screen->screenTop = static_cast<long>(row) - lastRow;
    if (row + 1 <= screen->topRow + screen->rows)
        return;
    size_t top = row + 1 - screen->rows, columns = screen->columns;
    for (size_t place = screen->topRow * columns; place < top * columns; ++place)
        if (place < screen->shownCount)
            screen->shownCells[place] = UnknownCell;
    screen->topRow = top;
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

// A few columns back on the cursor's row are a backspace each, as a rub-out sends them.
static void MoveTo(LineScreen *screen, size_t place)
{
    if (place == screen->shownPlace && !screen->wrapPending)
        return;
    size_t columns = screen->columns;
    if (!screen->wrapPending && place / columns == screen->shownPlace / columns &&
        place < screen->shownPlace && screen->shownPlace - place <= 3) {
        for (size_t back = screen->shownPlace - place; back > 0; --back)
            PutText(screen, "\b");
    } else {
        MoveToRow(screen, place / columns);
        if (place % columns > 0)
            PutMovement(screen, place % columns, 'C');
    }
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
    if (screen->shownPlace < screen->shownCount)
        screen->shownCells[screen->shownPlace] = 0;
}

void SendScreenBytes(LineScreen *screen)
{
    EndPendingWrap(screen);
    SendBufferedBytes(screen);
}

// Clears from the cursor, at a row's start, to the screen's end, and leaves the row above
// wrapped into this one (the input's rows above the screen's top, say). tmux takes a clear
// from a row's first column (ESC [ K or ESC [ J there, ESC [ 1 K in its last column) to end
// the line above there, and ESC [ J at the screen's top left corner for a clear of the
// whole screen, which it copies into its history: the first column is stepped over, and
// cleared last. A row of one column has no column to step to: the rows below it are
// deleted (ESC [ M blanks them), the cursor saved and put back around that, and its one
// cell written over with a blank; on a screen of one row there is none below.
static void ClearFromRowStart(LineScreen *screen)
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

size_t CursorScreenRow(const LineScreen *screen)
{
    if (screen->screenTop == NoScreenTop)
        return SIZE_MAX;
    long row = static_cast<long>(ShownRow(screen)) - screen->screenTop;
    return row >= 0 ? static_cast<size_t>(row) : SIZE_MAX;
}

void SetCursorScreenRow(LineScreen *screen, size_t row)
{
    screen->screenTop = static_cast<long>(ShownRow(screen)) - static_cast<long>(row);
}

/* Starting a redraw, and the questions -------------------------------------------------- */

void AskTerminal(LineScreen *screen, bool name)
{
    if (name)
        PutText(screen, TerminalNameQuestion);
    PutText(screen, CursorQuestion);
    SendScreenBytes(screen);
}

void ClearFromCursorRow(LineScreen *screen)
{
    PutText(screen, "\r\x1b[J");
}

void ClearWholeScreen(LineScreen *screen)
{
    PutText(screen, "\x1b[H\x1b[2J");
}

void ClearFromRowsUp(LineScreen *screen, size_t rowsUp, bool joined)
{
    PutText(screen, "\r");
    if (rowsUp > 0)
        PutMovement(screen, rowsUp, 'A');
    if (joined || screen->columns == 1)
        ClearFromRowStart(screen);
    else
        PutText(screen, "\x1b[C\x1b[J\r\x1b[K");  // the row's first column last, ending the wrap
}

/* The pictures ---------------------------------------------------------------------------- */

// The picture wanted, kept from one refresh to the next, so that a change at the line's end
// is laid out from there on: one editor draws at a time, and no signal handler draws.
static PictureCell WantedCells[LineScreenCells];
static ScreenPicture Wanted = {0, 0, 0, 0, 0, 0, 0, WantedCells, LineScreenCells, false, {}};

const ScreenPicture &LayOutInRefreshCells(const LineScreen *screen, const PictureText &text)
{
    LayOutPicture(text, screen->columns, &Wanted);
    return Wanted;
}

// The picture wanted, where the line's first unchanged bytes are as at the last layout.
static const ScreenPicture &LayOutWanted(const LineScreen *screen, size_t unchanged = 0)
{
    PictureText text = LinePictureText(screen, screen->laidOutLength, screen->line->cursor,
                                       !screen->lineAboveLeft);
    LayOutPictureAgain(text, screen->columns, unchanged, &Wanted);
    return Wanted;
}

// The rows the prompt and the input take, and whether they fit on the screen.
static size_t PromptAndInputRows(const ScreenPicture &picture)
{
    return picture.rows - picture.promptRow;
}

static bool FitsOnScreen(const LineScreen *screen, const ScreenPicture &picture)
{
    return PromptAndInputRows(picture) <= screen->rows;
}

// The first row to show when the prompt and the input need more rows than the screen has:
// the rows shown end with the picture's last one, or start with the cursor's when that is
// above them, and never above the prompt's last row.
static size_t FirstRowShown(const LineScreen *screen, const ScreenPicture &picture)
{
    size_t top = RowBeforePlace(picture, picture.inputStart);
    if (picture.rows > top + screen->rows)
        top = picture.rows - screen->rows;
    return picture.cursorRow < top ? picture.cursorRow : top;
}

// A mark of what a cell shows, to compare it with what was shown: 0 for nothing drawn, 1
// for a wide character's right half (its left half tells), else a hash of its bytes (a
// tab's blanks are drawn, as the terminal would echo them).
static uint32_t MarkOfCell(const PictureCell &cell)
{
    if (cell.rightHalf)
        return 1;
    if (cell.bytes == nullptr)
        return 0;
    uint32_t hash = 2166136261u;
    for (size_t at = 0; at < cell.length; ++at)
        hash = (hash ^ static_cast<unsigned char>(cell.bytes[at])) * 16777619u;
    for (size_t at = 0; at < cell.marksLength; ++at)
        hash = (hash ^ static_cast<unsigned char>(cell.marks[at])) * 16777619u;
    return hash < 2 ? hash + 2 : (hash == UnknownCell ? hash - 1 : hash);
}

static uint32_t WantedMark(const ScreenPicture &wanted, size_t place)
{
    return place < wanted.inputEnd && place < wanted.capacity ? MarkOfCell(wanted.cells[place]) : 0;
}

static uint32_t ShownMark(const LineScreen *screen, size_t place)
{
    return place < screen->shownCount ? screen->shownCells[place] : 0;
}

// Notes what place shows now.
static void SetShownMark(LineScreen *screen, size_t place, uint32_t mark)
{
    if (place >= LineScreenCells)
        return;
    for (; screen->shownCount <= place; ++screen->shownCount)
        screen->shownCells[screen->shownCount] = 0;
    screen->shownCells[place] = mark;
}

// The terminal shows nothing from the start of row on, where its cursor is, and the rows
// above as wanted, out of reach.
static void SetShownFromRow(LineScreen *screen, const ScreenPicture &wanted, size_t row)
{
    size_t from = row * screen->columns;
    screen->shownCount = 0;
    for (size_t place = 0; place < from && place < LineScreenCells; ++place)
        SetShownMark(screen, place, WantedMark(wanted, place));
    screen->shownPlace = from;
    screen->wrapPending = false;
    screen->topRow = row;
    screen->undrawnRow = SIZE_MAX;
    screen->screenTop = NoScreenTop;
}

// The rows from top are shown from the screen's top row, where the cursor is, and nothing is
// known of the others.
static void SetShownWindow(LineScreen *screen, const ScreenPicture &wanted, size_t top)
{
    size_t from = top * screen->columns;
    screen->shownCount = 0;
    for (size_t place = 0; place < from && place < LineScreenCells; ++place)
        SetShownMark(screen, place, UnknownCell);
    screen->shownPlace = from;
    screen->wrapPending = false;
    screen->topRow = top;
    screen->undrawnRow = wanted.rows > top + screen->rows ? top + screen->rows : SIZE_MAX;
    screen->screenTop = NoScreenTop;
}

void SetShownAfterPrompt(LineScreen *screen)
{
    const ScreenPicture &wanted = LayOutWanted(screen);
    size_t start = wanted.inputStart, columns = screen->columns;
    SetShownFromRow(screen, wanted, start / columns + 1);  // the prompt, written
    screen->shownPlace = start;
    screen->wrapPending = start > wanted.promptRow * columns && start % columns == 0;
    screen->topRow = RowBeforePlace(wanted, start);
}

/* The difference ------------------------------------------------------------------------ */

// The places that differ, from first to last, among those from start to end.
struct Difference {
    bool any;
    size_t first, last;
};

static Difference FindDifference(const LineScreen *screen, const ScreenPicture &wanted,
                                 size_t start, size_t end)
{
    Difference difference{false, 0, 0};
    for (size_t place = start; place < end; ++place) {
        if (WantedMark(wanted, place) == ShownMark(screen, place))
            continue;
        if (!difference.any)
            difference.first = place;
        difference.any = true;
        difference.last = place;
    }
    if (difference.any && difference.first < wanted.inputEnd &&
        difference.first < wanted.capacity && wanted.cells[difference.first].rightHalf)
        --difference.first;  // a wide character is written from its left half
    return difference;
}

// The places to compare: every one the shown or the wanted picture holds, within the rows
// that are drawn, from the prompt's first row (the line above is the program's own line).
static void FindComparedPlaces(const LineScreen *screen, const ScreenPicture &wanted, size_t *start,
                               size_t *end)
{
    size_t columns = screen->columns;
    size_t last = wanted.inputEnd > screen->shownCount ? wanted.inputEnd : screen->shownCount;
    size_t windowEnd = screen->undrawnRow == SIZE_MAX ? SIZE_MAX : screen->undrawnRow * columns;
    size_t firstRow = FitsOnScreen(screen, wanted) ? 0 : screen->topRow;
    *start = (firstRow > wanted.promptRow ? firstRow : wanted.promptRow) * columns;
    *end = last < windowEnd ? last : windowEnd;
}

// Whether the difference can be drawn where the terminal shows the picture now: every row
// it touches within reach, none written below the screen's foot but what is added at the
// end of what is shown (as the terminal echoes), and the cursor's row still on the screen
// after what that scrolls (an insert just before what is shown adds at its end too).
static bool CanDrawInPlace(const LineScreen *screen, const ScreenPicture &wanted,
                           const Difference &difference)
{
    size_t columns = screen->columns;
    bool fits = FitsOnScreen(screen, wanted);
    if (fits && screen->undrawnRow != SIZE_MAX)
        return false;
    if (!CanReachRow(screen, wanted.cursorRow))
        return false;
    if (!difference.any)
        return true;
    size_t firstRow = difference.first / columns, lastRow = difference.last / columns;
    if (!CanReachRow(screen, firstRow))
        return false;
    if (fits)
        return true;
    size_t lowestRow = lastRow > wanted.cursorRow ? lastRow : wanted.cursorRow;
    bool appended = difference.first >= screen->shownCount;
    if (lowestRow >= screen->topRow + screen->rows && !appended)
        return false;
    return lowestRow < wanted.cursorRow + screen->rows;  // what scrolls leaves the cursor's row
}

// Writes the wanted cell at place, the terminal's cursor there; returns the place after it.
// Where a wide character does not fit in a row's last column, the terminal puts it on the
// next row itself, and is left to.
static size_t WriteCell(LineScreen *screen, const ScreenPicture &wanted, size_t place)
{
    size_t columns = screen->columns;
    const PictureCell &cell = wanted.cells[place];
    if (cell.rightHalf)
        return place + 1;
    if (cell.bytes == nullptr) {
        bool beforeWide = columns > 1 && place % columns == columns - 1 &&
                          place + 2 < wanted.inputEnd && wanted.cells[place + 2].rightHalf;
        if (beforeWide && ShownMark(screen, place) == 0)
            return place + 1;
        PutText(screen, " ");
    } else {
        Put(screen, cell.bytes, cell.length);
        if (cell.marksLength > 0)
            Put(screen, cell.marks, cell.marksLength);
    }
    bool wide = place + 1 < wanted.inputEnd && wanted.cells[place + 1].rightHalf;
    screen->shownPlace = place + (wide ? 2 : 1);
    screen->wrapPending = screen->shownPlace % columns == 0;
    CountScrolledRows(screen);
    return place + (wide ? 2 : 1);
}

// Blanks what was shown after the wanted picture's end, up to last: a few cells on the
// cursor's row with blanks (a rub-out: "\b \b"), else by clearing to the screen's end.
static void ClearAfterEnd(LineScreen *screen, size_t last)
{
    size_t columns = screen->columns, from = screen->shownPlace;
    if (!screen->wrapPending && last / columns == from / columns && last - from < 3 &&
        last % columns < columns - 1) {
        for (size_t place = from; place <= last; ++place)
            PutText(screen, " ");
        screen->shownPlace = last + 1;
        MoveTo(screen, from);
        return;
    }
    if (screen->wrapPending || from % columns == 0) {
        EndPendingWrap(screen);
        ClearFromRowStart(screen);
    } else {
        PutText(screen, "\x1b[J");
    }
}

// Draws the difference, and puts the cursor in its cell, never past a row's end.
static void DrawDifference(LineScreen *screen, const ScreenPicture &wanted,
                           const Difference &difference, size_t start, size_t end)
{
    size_t columns = screen->columns;
    if (difference.any) {
        if (!screen->wrapPending || difference.first != screen->shownPlace)
            MoveTo(screen, difference.first);  // else the terminal wraps as it writes on
        size_t place = difference.first;
        while (place <= difference.last && place < wanted.inputEnd && place < wanted.capacity)
            place = WriteCell(screen, wanted, place);
        if (difference.last >= wanted.inputEnd)
            ClearAfterEnd(screen, difference.last);
    }
    for (size_t place = start; place < end; ++place)
        SetShownMark(screen, place, WantedMark(wanted, place));
    if (screen->shownCount > wanted.inputEnd && end >= screen->shownCount)
        screen->shownCount = wanted.inputEnd > start ? wanted.inputEnd : start;
    // A wrap pending where the cursor belongs is left for SendScreenBytes to end, so that keys
    // typed at the end are drawn as the terminal would echo them; before a cell of the
    // picture, that cell is written rather than a blank over it.
    size_t cursor = wanted.cursorRow * columns + wanted.cursorColumn;
    if (screen->wrapPending && screen->shownPlace == cursor && cursor < wanted.inputEnd)
        WriteCell(screen, wanted, cursor);
    if (!screen->wrapPending || screen->shownPlace != cursor)
        MoveTo(screen, cursor);
}

void RefreshScreen(LineScreen *screen, size_t unchanged)
{
    const ScreenPicture &wanted = LayOutWanted(screen, unchanged);
    size_t start = 0, end = 0;
    FindComparedPlaces(screen, wanted, &start, &end);
    Difference difference = FindDifference(screen, wanted, start, end);
    if (CanDrawInPlace(screen, wanted, difference)) {
        DrawDifference(screen, wanted, difference, start, end);
        return;
    }
    // What is drawn over was the input's, and goes into no terminal's history.
    PutText(screen, "\x1b[H");
    ClearFromRowStart(screen);
    RefreshClearedScreen(screen, SIZE_MAX);
}

/* From a row, and from the screen's top ------------------------------------------------- */

// Draws the rows of the line above from the cursor's row, at a row's start, as the program
// writes its own lines: every cell of a row the line goes on from, the last row's up to its
// last character, then a newline, which no rewrapping terminal joins to the prompt's row.
static void DrawRowsAbovePrompt(LineScreen *screen, const ScreenPicture &wanted)
{
    size_t columns = screen->columns, from = ShownRow(screen) * columns;
    size_t end = wanted.promptRow * columns;
    if (from >= end)
        return;
    while (end > from && WantedMark(wanted, end - 1) == 0)
        --end;
    for (size_t place = from; place < end;)
        place = WriteCell(screen, wanted, place);
    PutText(screen, "\r\n");
    screen->shownPlace = wanted.promptRow * columns;
    screen->wrapPending = false;
    CountScrolledRows(screen);
}

void RefreshFromRow(LineScreen *screen, size_t row, size_t screenRow)
{
    const ScreenPicture &wanted = LayOutWanted(screen);
    SetShownFromRow(screen, wanted, row);
    if (screenRow != SIZE_MAX)
        SetCursorScreenRow(screen, screenRow);
    DrawRowsAbovePrompt(screen, wanted);
    RefreshScreen(screen);
}

void RefreshWindow(LineScreen *screen, size_t screenRow)
{
    const ScreenPicture &wanted = LayOutWanted(screen);
    SetShownWindow(screen, wanted, FirstRowShown(screen, wanted));
    if (screenRow != SIZE_MAX)
        SetCursorScreenRow(screen, screenRow);
    RefreshScreen(screen);
}

// The rows an earlier line takes as the terminal wraps it: its picture as a line above an
// empty prompt, places only.
static size_t RowsOfEarlierLine(const LineScreen *screen, const char *start, size_t length)
{
    if (length == 0)
        return 1;
    ScreenPicture picture{};
    LayOutPicture(PictureText{start, length, "", 0, "", 0, 0}, screen->columns, &picture);
    return picture.promptRow;
}

// Draws, at the screen's top, as many of the last lines before the prompt as fit in rows
// (at most wanted of them), each wrapped as the terminal wraps it; returns the rows drawn.
static size_t DrawEarlierLines(LineScreen *screen, size_t rows, size_t wanted)
{
    const char *first = screen->promptText;
    size_t used = 0;
    for (size_t taken = 0; taken < wanted && first > screen->earlierOutput; ++taken) {
        const char *start = StartOfLineBefore(screen, first);
        size_t lineRows = RowsOfEarlierLine(screen, start, static_cast<size_t>(first - 1 - start));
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
    return used;
}

void RefreshClearedScreen(LineScreen *screen, size_t earlierLinesWanted)
{
    const ScreenPicture &wanted = LayOutWanted(screen);
    if (!FitsOnScreen(screen, wanted)) {
        SetShownWindow(screen, wanted, FirstRowShown(screen, wanted));
        screen->screenTop = static_cast<long>(screen->topRow);
    } else {
        size_t earlierRows =
            DrawEarlierLines(screen, screen->rows - PromptAndInputRows(wanted), earlierLinesWanted);
        SetShownFromRow(screen, wanted, wanted.promptRow);
        screen->screenTop = static_cast<long>(wanted.promptRow) - static_cast<long>(earlierRows);
    }
    size_t start = 0, end = 0;
    FindComparedPlaces(screen, wanted, &start, &end);
    DrawDifference(screen, wanted, FindDifference(screen, wanted, start, end), start, end);
}

/* Below the input ------------------------------------------------------------------------ */

void MoveBelowInput(LineScreen *screen)
{
    const ScreenPicture &wanted = LayOutWanted(screen);
    size_t lastRow = RowBeforePlace(wanted, wanted.inputEnd);
    if (!CanReachRow(screen, lastRow)) {
        PutText(screen, "\x1b[H");
        ClearFromRowStart(screen);
        RefreshClearedScreen(screen, SIZE_MAX);
    }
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

size_t FindRouteToInputEnd(const LineScreen *screen, char *bytes)
{
    size_t columns = screen->columns;
    size_t end = screen->shownCount < screen->shownPlace ? screen->shownPlace : screen->shownCount;
    size_t endRow = end / columns, row = ShownRow(screen);
    if (screen->unresolvedResize || !CanReachRow(screen, endRow) || endRow < row)
        return 0;
    size_t length = 0;
    bytes[length++] = '\r';
    if (endRow > row)
        length += FormatMovement(bytes + length, endRow - row, 'B');
    if (end % columns > 0)
        length += FormatMovement(bytes + length, end % columns, 'C');
    return length;
}

// The picture of the screen the editor wants: the layout rules, and the picture made from
// them.
#include "editor/screen_picture.h"

#include <cstdint>

#include "text/character_width.h"

static const char Replacement[] = "\xEF\xBF\xBD";
static const char Blank[] = " ";
static const char Caret[] = "^";
// The letter after ^ for each control byte (DEL's is ?), as the terminal echoes them.
static const char ControlLetters[] = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_?";

static bool IsShownAsReplacement(Unit unit)
{
    return !unit.valid || IsC1ControlUnit(unit);
}

static bool IsTab(Unit unit)
{
    return unit.valid && unit.codePoint == '\t';
}

static size_t InputUnitColumns(Unit unit, size_t place, size_t columns)
{
    if (IsTab(unit))
        return 8 - place % columns % 8;
    if (IsControlUnit(unit))
        return 2;
    if (IsShownAsReplacement(unit))
        return 1;
    size_t taken = ColumnsOfCharacter(unit.codePoint);
    return taken == 2 && columns == 1 ? 1 : taken;  // as terminals that show one
}

// A two-column character that does not fit in a row's last column goes to the next row,
// as terminals put it (the ^ and the letter of a control character are two characters).
static size_t PlaceWhereInputUnitStarts(Unit unit, size_t place, size_t columns)
{
    bool wide = unit.valid && unit.codePoint >= 0x80 && InputUnitColumns(unit, place, columns) == 2;
    return wide && place % columns == columns - 1 ? place + 1 : place;
}

static size_t PlaceAfterInputUnit(Unit unit, size_t place, size_t columns)
{
    size_t start = PlaceWhereInputUnitStarts(unit, place, columns);
    return start + InputUnitColumns(unit, start, columns);
}

// The place after a unit of the program's own text: a tab goes to the next tab stop within
// the row, another control character moves nothing.
static size_t PlaceAfterOwnUnit(Unit unit, size_t place, size_t columns)
{
    if (IsTab(unit)) {
        size_t stop = (place % columns / 8 + 1) * 8;
        return place + (stop < columns - 1 ? stop : columns - 1) - place % columns;
    }
    if (IsControlUnit(unit))
        return place;
    return PlaceAfterInputUnit(unit, place, columns);
}

/* Filling the cells ----------------------------------------------------------------------- */

// The picture being laid out: where the next cell goes, and the last cell drawn, which a
// mark joins.
struct Layout {
    ScreenPicture *picture;
    size_t lastDrawn;  // SIZE_MAX: none yet
    size_t blanked;    // the cells before this are blank or laid out
};

// Blanks the cells from the last blanked up to place: the cells are only as many as the
// picture takes, whatever the caller's capacity.
static void BlankCellsTo(Layout *layout, size_t place)
{
    ScreenPicture *picture = layout->picture;
    size_t end = place < picture->capacity ? place : picture->capacity;
    for (; layout->blanked < end; ++layout->blanked)
        picture->cells[layout->blanked] = PictureCell{nullptr, 0, nullptr, 0, false};
}

static PictureCell *CellAt(Layout *layout, size_t place)
{
    ScreenPicture *picture = layout->picture;
    if (place >= picture->capacity) {
        picture->whole = false;
        return nullptr;
    }
    BlankCellsTo(layout, place + 1);
    return &picture->cells[place];
}

static void SetCell(Layout *layout, size_t place, const char *bytes, size_t length,
                    bool rightHalf = false)
{
    PictureCell *cell = CellAt(layout, place);
    if (cell != nullptr)
        *cell = PictureCell{bytes, length, nullptr, 0, rightHalf};
    if (!rightHalf)
        layout->lastDrawn = place;
}

static void JoinMark(Layout *layout, const char *bytes, size_t length)
{
    if (layout->lastDrawn == SIZE_MAX)
        return;
    PictureCell *cell = CellAt(layout, layout->lastDrawn);
    if (cell == nullptr)
        return;
    if (cell->marks == nullptr)
        cell->marks = bytes;
    cell->marksLength = static_cast<size_t>(bytes + length - cell->marks);
}

// Lays out one unit at place (bytes are the unit's); returns the place after it.
static size_t LayOutInputUnit(Layout *layout, Unit unit, const char *bytes, size_t place)
{
    size_t columns = layout->picture->columns;
    if (IsZeroWidth(unit)) {
        JoinMark(layout, bytes, unit.length);
        return place;
    }
    size_t start = PlaceWhereInputUnitStarts(unit, place, columns);
    size_t after = start + InputUnitColumns(unit, start, columns);
    if (IsTab(unit)) {
        for (size_t blank = start; blank < after; ++blank)
            SetCell(layout, blank, Blank, 1);
    } else if (IsControlUnit(unit)) {
        SetCell(layout, start, Caret, 1);
        SetCell(layout, start + 1, ControlLetters + (unit.codePoint == 0x7f ? 32 : unit.codePoint),
                1);
    } else if (IsShownAsReplacement(unit)) {
        SetCell(layout, start, Replacement, sizeof Replacement - 1);
    } else {
        SetCell(layout, start, bytes, unit.length);
        if (after - start == 2)
            SetCell(layout, start + 1, nullptr, 0, true);
    }
    return after;
}

// Lays out the program's own text from place (a row's start); returns the place after it.
static size_t LayOutOwnText(Layout *layout, const char *text, size_t count, size_t place)
{
    size_t columns = layout->picture->columns;
    for (size_t at = 0; at < count;) {
        Unit unit = UnitAt(text + at, count - at);
        if (IsControlUnit(unit))
            place = PlaceAfterOwnUnit(unit, place, columns);  // cells the terminal skips
        else
            place = LayOutInputUnit(layout, unit, text + at, place);
        at += unit.length;
    }
    return place;
}

// Lays the input out from its first at bytes on, which end at place, and finishes the
// picture.
static void LayOutInputFrom(Layout *layout, const PictureText &text, size_t at, size_t place)
{
    ScreenPicture *picture = layout->picture;
    size_t columns = picture->columns, cursorPlace = picture->inputStart;
    while (at < text.inputLength) {
        Unit unit = UnitAt(text.input + at, text.inputLength - at);
        if (at == text.cursor)
            cursorPlace = PlaceWhereInputUnitStarts(unit, place, columns);
        place = LayOutInputUnit(layout, unit, text.input + at, place);
        at += unit.length;
        if (unit.valid)
            picture->checkpoint = PictureCheckpoint{true, text, at, place, layout->lastDrawn};
    }
    if (text.cursor >= text.inputLength)
        cursorPlace = place;
    picture->inputEnd = place;
    picture->cursorRow = cursorPlace / columns;
    picture->cursorColumn = cursorPlace % columns;
    size_t rows = place == 0 ? 1 : (place - 1) / columns + 1;  // to the last cell's row
    if (picture->cursorRow + 1 > rows)
        rows = picture->cursorRow + 1;
    picture->rows = rows;
    BlankCellsTo(layout, rows * columns);
    if (rows * columns > picture->capacity)
        picture->whole = false;
}

void LayOutPicture(const PictureText &text, size_t columns, ScreenPicture *picture)
{
    picture->columns = columns;
    picture->whole = true;
    Layout layout{picture, SIZE_MAX, 0};
    size_t place = 0;
    if (text.promptLength == 0 && text.aboveLength > 0) {
        place = LayOutOwnText(&layout, text.above, text.aboveLength, 0);
        place = (place == 0 ? 1 : (place - 1) / columns + 1) * columns;
    }
    picture->promptRow = place / columns;
    place = LayOutOwnText(&layout, text.prompt, text.promptLength, place);
    picture->inputStart = place;
    layout.lastDrawn = SIZE_MAX;  // a mark before any character of the input is not drawn
    picture->checkpoint.kept = false;
    LayOutInputFrom(&layout, text, 0, place);
}

void LayOutPictureAgain(const PictureText &text, size_t columns, size_t unchanged,
                        ScreenPicture *picture)
{
    const PictureCheckpoint kept = picture->checkpoint;
    bool same = kept.kept && picture->columns == columns && kept.text.above == text.above &&
                kept.text.aboveLength == text.aboveLength && kept.text.prompt == text.prompt &&
                kept.text.promptLength == text.promptLength && kept.text.input == text.input;
    if (!same || kept.index > unchanged || kept.index > text.inputLength ||
        text.cursor < kept.index) {
        LayOutPicture(text, columns, picture);
        return;
    }
    picture->whole = true;  // the cells before are within the rows, which the end checks
    Layout layout{picture, kept.lastDrawn, kept.place};  // the cells from there on are stale
    LayOutInputFrom(&layout, text, kept.index, kept.place);
}

size_t RowBeforePlace(const ScreenPicture &picture, size_t place)
{
    size_t promptStart = picture.promptRow * picture.columns;
    return place > promptStart ? (place - 1) / picture.columns : picture.promptRow;
}

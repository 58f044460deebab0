// The line editor: keys, the line they edit, and the least the screen needs for it.
// Each key and each escape sequence a terminal sends for a key maps to a named action.
#include "console/line_editor.h"

#include <cstdint>
#include <cstring>

#include "text/character_width.h"

enum KeyState { PlainKeys, AfterEscape, InSequence, InAltCharacter };

/* Screen bytes ----------------------------------------------------------------------- */

static void Put(LineEditor *editor, const char *bytes, size_t count)
{
    while (count > 0) {
        size_t room = sizeof editor->screen - editor->screenUsed;
        size_t taken = count < room ? count : room;
        memcpy(editor->screen + editor->screenUsed, bytes, taken);
        editor->screenUsed += taken;
        bytes += taken;
        count -= taken;
        if (editor->screenUsed == sizeof editor->screen)
            SendLineEditorScreen(editor);
    }
}

static void PutText(LineEditor *editor, const char *text)
{
    Put(editor, text, strlen(text));
}

// Sends ESC [ count final: a cursor movement by count.
static void PutMovement(LineEditor *editor, size_t count, char final)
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
    Put(editor, sequence, length);
}

void SendLineEditorScreen(LineEditor *editor)
{
    if (editor->screenUsed > 0)
        editor->sendScreen(editor->screen, editor->screenUsed);
    editor->screenUsed = 0;
}

/* Characters: a unit is a valid UTF-8 sequence or a byte of none; a character is a unit
   with the zero-width units after it. The cursor stands only between characters. ------ */

struct Unit {
    size_t length;
    bool valid;
    char32_t codePoint;
};

static bool IsControlByte(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7f;
}

// A control character, tab included: drawn in a way of its own, not as the bytes typed.
static bool IsControlUnit(Unit unit)
{
    return unit.valid && unit.codePoint < 0x80 &&
           IsControlByte(static_cast<unsigned char>(unit.codePoint));
}

static Unit UnitAt(const char *bytes, size_t count)
{
    Unit unit{0, true, 0};
    unit.length = DecodeUtf8Character(bytes, count, &unit.codePoint);
    if (unit.length == 0)
        unit = Unit{1, false, static_cast<unsigned char>(bytes[0])};
    return unit;
}

static Unit LineUnitAt(const LineEditor *editor, size_t index)
{
    return UnitAt(editor->line + index, editor->length - index);
}

static bool IsZeroWidth(Unit unit)
{
    return unit.valid && unit.codePoint >= 0x80 && ColumnsOfCharacter(unit.codePoint) == 0;
}

// The start of the unit the byte at index belongs to.
static size_t UnitStartAt(const LineEditor *editor, size_t index)
{
    for (size_t back = 1; back <= 3 && back <= index; ++back)
        if (LineUnitAt(editor, index - back).length > back)
            return index - back;
    return index;
}

static size_t CharacterStartAt(const LineEditor *editor, size_t index)
{
    size_t start = UnitStartAt(editor, index);
    while (start > 0 && IsZeroWidth(LineUnitAt(editor, start)))
        start = UnitStartAt(editor, start - 1);
    return start;
}

static size_t CharacterEnd(const LineEditor *editor, size_t start)
{
    size_t end = start + LineUnitAt(editor, start).length;
    while (end < editor->length && IsZeroWidth(LineUnitAt(editor, end)))
        end += LineUnitAt(editor, end).length;
    return end;
}

static size_t StartOfCharacterBefore(const LineEditor *editor, size_t index)
{
    return CharacterStartAt(editor, index - 1);
}

// An edit may join the bytes around the cursor into one character: the cursor then stands
// after it.
static size_t BetweenCharacters(const LineEditor *editor, size_t index)
{
    if (index == 0 || index >= editor->length)
        return index;
    size_t start = CharacterStartAt(editor, index);
    return start == index ? index : CharacterEnd(editor, start);
}

// Letters and digits; every character beyond ASCII counts as a letter, as readline counts
// it in a UTF-8 locale.
static bool IsWordCharacter(const LineEditor *editor, size_t start)
{
    auto byte = static_cast<unsigned char>(editor->line[start]);
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z');
}

/* Places ------------------------------------------------------------------------------ */

// The columns the unit takes when drawn at place: a tab reaches the next tab stop (drawn as
// blanks), another control character is drawn as ^ and a letter, as the terminal echoes
// it, and a byte of no valid sequence as one replacement character.
static size_t UnitColumns(const LineEditor *editor, Unit unit, size_t place)
{
    if (unit.valid && unit.codePoint == '\t')
        return 8 - place % editor->columns % 8;
    if (IsControlUnit(unit))
        return 2;
    if (!unit.valid)
        return 1;
    size_t columns = ColumnsOfCharacter(unit.codePoint);
    return columns == 2 && editor->columns == 1 ? 1 : columns;  // as terminals that show one
}

// A two-column character that does not fit in a row's last column goes to the next row,
// as terminals put it (the ^ and the letter of a control character are two characters).
static size_t PlaceWhereUnitStarts(const LineEditor *editor, Unit unit, size_t place)
{
    bool wide = unit.valid && unit.codePoint >= 0x80 && UnitColumns(editor, unit, place) == 2;
    return wide && place % editor->columns == editor->columns - 1 ? place + 1 : place;
}

static size_t PlaceAfterUnit(const LineEditor *editor, Unit unit, size_t place)
{
    size_t start = PlaceWhereUnitStarts(editor, unit, place);
    return start + UnitColumns(editor, unit, start);
}

// The place after the line's first index bytes; a place found on the way is kept, so that
// typing at the end does not count the line afresh for each key.
static size_t PlaceAfter(LineEditor *editor, size_t index)
{
    size_t at = 0, place = editor->promptColumns;
    if (editor->knownIndex <= index) {
        at = editor->knownIndex;
        place = editor->knownPlace;
    }
    while (at < index) {
        if (at + 4 <= index) {  // bytes typed later cannot join the units before it
            editor->knownIndex = at;
            editor->knownPlace = place;
        }
        Unit unit = LineUnitAt(editor, at);
        place = PlaceAfterUnit(editor, unit, place);
        at += unit.length;
    }
    return place;
}

static void NoteLineChangedAt(LineEditor *editor, size_t index)
{
    if (index < editor->knownIndex + 4) {
        editor->knownIndex = 0;
        editor->knownPlace = editor->promptColumns;
    }
}

// The place after text the program wrote, as the terminal moves its cursor over it.
static size_t PlaceAfterText(const LineEditor *editor, const char *text, size_t count)
{
    size_t place = 0, columns = editor->columns;
    for (size_t at = 0; at < count;) {
        Unit unit = UnitAt(text + at, count - at);
        at += unit.length;
        if (unit.valid && unit.codePoint == '\t') {
            size_t stop = (place % columns / 8 + 1) * 8;
            place += (stop < columns - 1 ? stop : columns - 1) - place % columns;
        } else if (!IsControlUnit(unit)) {
            place = PlaceAfterUnit(editor, unit, place);
        }
    }
    return place;
}

static size_t RowsOfText(const LineEditor *editor, const char *text, size_t count)
{
    size_t place = PlaceAfterText(editor, text, count);
    return place == 0 ? 1 : (place - 1) / editor->columns + 1;
}

// The row of places the input's last character ends on (the prompt's row when there is none).
static size_t LastInputRow(LineEditor *editor)
{
    size_t end = PlaceAfter(editor, editor->length);
    return end > editor->promptColumns ? (end - 1) / editor->columns : 0;
}

static void MeasurePrompt(LineEditor *editor)
{
    size_t place = PlaceAfterText(editor, editor->promptText, strlen(editor->promptText));
    editor->promptRows = place == 0 ? 0 : (place - 1) / editor->columns;
    editor->promptColumns = place - editor->promptRows * editor->columns;
    editor->knownIndex = 0;
    editor->knownPlace = editor->promptColumns;
}

// A size of 0 is the usual 80 by 24.
static void SetScreenSize(LineEditor *editor, size_t columns, size_t rows)
{
    editor->columns = columns > 0 ? columns : 80;
    editor->rows = rows > 0 ? rows : 24;
    MeasurePrompt(editor);
}

/* The terminal's cursor ------------------------------------------------------------------ */

// The terminal's cursor just after the prompt, which the program has written.
static void NoteCursorAfterPrompt(LineEditor *editor)
{
    editor->shownPlace = editor->promptColumns;
    editor->wrapPending = editor->promptColumns == editor->columns;
}

static size_t ShownRow(const LineEditor *editor)
{
    size_t row = editor->shownPlace / editor->columns;
    return editor->wrapPending ? row - 1 : row;
}

// What went below the screen's last row scrolled the rows at its top away.
static void NoteShownRow(LineEditor *editor)
{
    size_t row = ShownRow(editor);
    if (row + 1 > editor->topRow + editor->rows)
        editor->topRow = row + 1 - editor->rows;
}

static bool CanReachRow(const LineEditor *editor, size_t row)
{
    return row >= editor->topRow && row < editor->undrawnRow;
}

// Moves the terminal's cursor from the row it is on to row, at the row's start.
static void MoveToRow(LineEditor *editor, size_t row)
{
    size_t from = ShownRow(editor);
    PutText(editor, "\r");
    if (row < from)
        PutMovement(editor, from - row, 'A');
    for (; from < row; ++from)
        PutText(editor, "\n");  // a row below may not exist yet: a newline makes it
}

static void MoveTo(LineEditor *editor, size_t place)
{
    if (place == editor->shownPlace && !editor->wrapPending)
        return;
    MoveToRow(editor, place / editor->columns);
    if (place % editor->columns > 0)
        PutMovement(editor, place % editor->columns, 'C');
    editor->shownPlace = place;
    editor->wrapPending = false;
    NoteShownRow(editor);
}

/* Drawing ------------------------------------------------------------------------------ */

// Draws the unit at index where the terminal's cursor stands; returns the index after it.
static size_t DrawUnit(LineEditor *editor, size_t index)
{
    Unit unit = LineUnitAt(editor, index);
    size_t after = PlaceAfterUnit(editor, unit, editor->shownPlace);
    bool control = IsControlUnit(unit);
    char shown[2] = {'^', static_cast<char>(unit.codePoint ^ 0x40)};
    if (control && unit.codePoint == '\t')
        Put(editor, "        ", after - editor->shownPlace);
    else if (control)
        Put(editor, shown, 2);
    else if (!unit.valid)
        PutText(editor, "\xEF\xBF\xBD");  // what a terminal shows for the byte, made sure of
    else if (!IsZeroWidth(unit) ||
             !IsZeroWidth(LineUnitAt(editor, CharacterStartAt(editor, index))))
        Put(editor, editor->line + index, unit.length);  // marks before any letter would
                                                         // join the prompt, for good
    if (after != editor->shownPlace)
        editor->wrapPending = after % editor->columns == 0;
    editor->shownPlace = after;
    NoteShownRow(editor);
    return index + unit.length;
}

static void RedrawLine(LineEditor *editor);

// Draws what was typed at the end and is not yet drawn, keeping back the start of a UTF-8
// character whose last bytes may still come unless told to draw everything.
static void DrawTypedEnd(LineEditor *editor, bool everything)
{
    while (editor->drawnLength < editor->length) {
        const char *rest = editor->line + editor->drawnLength;
        size_t count = editor->length - editor->drawnLength;
        char32_t codePoint = 0;
        if (!everything && DecodeUtf8Character(rest, count, &codePoint) == 0 &&
            IsUnfinishedUtf8Character(rest, count))
            return;
        if (IsZeroWidth(LineUnitAt(editor, editor->drawnLength)) && !editor->wrapPending &&
            editor->shownPlace % editor->columns == 0 && editor->drawnLength > 0) {
            RedrawLine(editor);  // the terminal's cursor left the character the mark joins
            return;
        }
        editor->drawnLength = DrawUnit(editor, editor->drawnLength);
    }
}

static void DrawWholeScreen(LineEditor *editor, size_t earlierLinesWanted);

// The cursor's place: on the character after it, even when that went to the next row.
static size_t CursorPlace(LineEditor *editor)
{
    size_t place = PlaceAfter(editor, editor->cursor);
    if (editor->cursor == editor->length)
        return place;
    return PlaceWhereUnitStarts(editor, LineUnitAt(editor, editor->cursor), place);
}

// Puts the terminal's cursor at the editor's, drawing the screen afresh when that row
// is out of reach.
static void PlaceCursor(LineEditor *editor)
{
    size_t place = CursorPlace(editor);
    if (CanReachRow(editor, place / editor->columns))
        MoveTo(editor, place);
    else
        DrawWholeScreen(editor, SIZE_MAX);
}

// Draws the whole input again and puts the cursor back where it belongs.
static void RedrawLine(LineEditor *editor)
{
    editor->drawnLength = editor->length;
    if (!CanReachRow(editor, editor->promptColumns / editor->columns)) {
        DrawWholeScreen(editor, SIZE_MAX);
        return;
    }
    MoveTo(editor, editor->promptColumns);
    PutText(editor, "\x1b[J");
    for (size_t at = 0; at < editor->length;)
        at = DrawUnit(editor, at);
    editor->undrawnRow = SIZE_MAX;
    if (editor->cursor < editor->length)
        PlaceCursor(editor);
}

// The start of the line of earlier output that ends at the newline before end.
static const char *StartOfLineBefore(const LineEditor *editor, const char *end)
{
    const char *start = end - 1;
    while (start > editor->earlierOutput && start[-1] != '\n')
        --start;
    return start;
}

// Draws, at the screen's top, as many of the last lines before the prompt as fit in rows
// (at most wanted of them), each wrapped as the terminal wraps it.
static void DrawEarlierLines(LineEditor *editor, size_t rows, size_t wanted)
{
    const char *first = editor->promptText;
    size_t used = 0;
    for (size_t taken = 0; taken < wanted && first > editor->earlierOutput; ++taken) {
        const char *start = StartOfLineBefore(editor, first);
        size_t lineRows = RowsOfText(editor, start, static_cast<size_t>(first - 1 - start));
        if (used + lineRows > rows)
            break;
        used += lineRows;
        first = start;
    }
    while (first < editor->promptText) {
        const char *end = strchr(first, '\n');
        Put(editor, first, static_cast<size_t>(end - first));
        PutText(editor, "\r\n");
        first = end + 1;
    }
}

// The start of the prompt's last screen row.
static const char *PromptLastRow(const LineEditor *editor)
{
    const char *text = editor->promptText;
    size_t count = strlen(text), place = 0, rowStart = editor->promptRows * editor->columns;
    size_t at = 0;
    while (at < count) {
        Unit unit = UnitAt(text + at, count - at);
        size_t after = PlaceAfterText(editor, text, at + unit.length);
        if (after > rowStart && PlaceWhereUnitStarts(editor, unit, place) >= rowStart)
            break;
        place = after;
        at += unit.length;
    }
    return text + at;
}

static bool IsShownWithCaret(Unit unit)
{
    return IsControlUnit(unit) && unit.codePoint != '\t';
}

// Draws one half of a control character whose other half is off the screen, or a blank of
// a tab.
static void DrawCaretOrLetter(LineEditor *editor, size_t place, const char *half)
{
    MoveTo(editor, place);
    PutText(editor, half);
    editor->shownPlace = place + 1;
    editor->wrapPending = editor->shownPlace % editor->columns == 0;
}

// Draws the input's units that fall in rows top to top + rows - 1 of the places, the
// terminal's cursor at the screen's top row; true when every unit was drawn.
static bool DrawInputRows(LineEditor *editor, size_t top)
{
    size_t windowStart = top * editor->columns,
           windowEnd = windowStart + editor->rows * editor->columns;
    size_t place = editor->promptColumns;
    bool drawnAny = top == 0;  // a mark whose letter is off the screen stays off it too
    for (size_t at = 0; at < editor->length;) {
        Unit unit = LineUnitAt(editor, at);
        size_t start = PlaceWhereUnitStarts(editor, unit, place);
        size_t after = start + UnitColumns(editor, unit, start);
        if (after > windowEnd) {
            if (IsShownWithCaret(unit) && start + 1 == windowEnd)
                DrawCaretOrLetter(editor, start, "^");
            return false;
        }
        if (start >= windowStart && (drawnAny || !IsZeroWidth(unit))) {
            if (place != editor->shownPlace)
                MoveTo(editor, place < windowStart ? start : place);
            DrawUnit(editor, at);
            drawnAny = true;
        } else if (after > windowStart && (IsShownWithCaret(unit) || unit.codePoint == '\t')) {
            char letter[2] = {static_cast<char>(unit.codePoint ^ 0x40), '\0'};
            DrawCaretOrLetter(editor, windowStart, unit.codePoint == '\t' ? " " : letter);
            for (size_t blank = windowStart + 1; blank < after; ++blank)
                DrawCaretOrLetter(editor, blank, " ");  // the rest of a tab
            drawnAny = true;
        }
        place = after;
        at += unit.length;
    }
    return true;
}

// Clears the screen and draws from what the editor knows: earlier lines that fit, the
// prompt and the input. When prompt and input need more rows than the screen has, the rows
// shown end with the input's last one, or start with the cursor's when that is above them;
// the prompt is then drawn only if its last row is among them, and no earlier line.
static void DrawWholeScreen(LineEditor *editor, size_t earlierLinesWanted)
{
    size_t columns = editor->columns, lastRow = LastInputRow(editor);
    size_t cursorRow = lastRow;
    if (editor->cursor < editor->length)
        cursorRow = CursorPlace(editor) / columns;
    size_t bottomRow = cursorRow > lastRow ? cursorRow : lastRow;
    PutText(editor, "\x1b[H\x1b[2J");
    editor->drawnLength = editor->length;
    editor->shownPlace = 0;
    editor->wrapPending = false;
    size_t top = 0;
    if (editor->promptRows + bottomRow + 1 <= editor->rows) {
        DrawEarlierLines(editor, editor->rows - editor->promptRows - bottomRow - 1,
                         earlierLinesWanted);
        PutText(editor, editor->promptText);
    } else {
        top = bottomRow + 1 > editor->rows ? bottomRow + 1 - editor->rows : 0;
        if (cursorRow < top)
            top = cursorRow;
        editor->shownPlace = top * columns;
        if (top == 0)
            PutText(editor, PromptLastRow(editor));
    }
    if (top == 0)
        NoteCursorAfterPrompt(editor);
    editor->topRow = top;
    editor->undrawnRow = SIZE_MAX;
    if (!DrawInputRows(editor, top))
        editor->undrawnRow = top + editor->rows;
    if (editor->cursor < editor->length)
        MoveTo(editor, CursorPlace(editor));
}

/* Changing the line ------------------------------------------------------------------- */

static void RemoveBytes(LineEditor *editor, size_t from, size_t to)
{
    memmove(editor->line + from, editor->line + to, editor->length - to);
    editor->length -= to - from;
    if (editor->cursor >= to)
        editor->cursor -= to - from;
    else if (editor->cursor > from)
        editor->cursor = from;
    editor->cursor = BetweenCharacters(editor, editor->cursor);
    NoteLineChangedAt(editor, from);
    RedrawLine(editor);
}

static void InsertKey(LineEditor *editor, char key)
{
    if (editor->length == editor->capacity)
        return;
    if (editor->cursor < editor->length) {
        memmove(editor->line + editor->cursor + 1, editor->line + editor->cursor,
                editor->length - editor->cursor);
        NoteLineChangedAt(editor, editor->cursor);
        editor->line[editor->cursor++] = key;
        ++editor->length;
        editor->cursor = BetweenCharacters(editor, editor->cursor);
        RedrawLine(editor);
        return;
    }
    // At the end, as when the terminal echoes: each byte is drawn once.
    editor->line[editor->length++] = key;
    editor->cursor = editor->length;
    if (UnitStartAt(editor, editor->length - 1) < editor->drawnLength)
        RedrawLine(editor);  // it finishes a character drawn as bytes of none
    else
        DrawTypedEnd(editor, false);
}

static void MoveCursorTo(LineEditor *editor, size_t index)
{
    if (index == editor->cursor)
        return;
    editor->cursor = index;
    PlaceCursor(editor);
}

/* The actions keys are bound to ----------------------------------------------------------- */

using EditorAction = EditorKeyResult (*)(LineEditor *editor);

static EditorKeyResult MoveCursorLeft(LineEditor *editor)
{
    if (editor->cursor > 0)
        MoveCursorTo(editor, StartOfCharacterBefore(editor, editor->cursor));
    return EditorWantsMore;
}

static EditorKeyResult MoveCursorRight(LineEditor *editor)
{
    if (editor->cursor < editor->length)
        MoveCursorTo(editor, CharacterEnd(editor, editor->cursor));
    return EditorWantsMore;
}

static EditorKeyResult MoveToLineStart(LineEditor *editor)
{
    MoveCursorTo(editor, 0);
    return EditorWantsMore;
}

static EditorKeyResult MoveToLineEnd(LineEditor *editor)
{
    MoveCursorTo(editor, editor->length);
    return EditorWantsMore;
}

// As readline's backward-word: over what is not a word, then to the start of the word.
static EditorKeyResult MoveWordLeft(LineEditor *editor)
{
    size_t at = editor->cursor;
    while (at > 0 && !IsWordCharacter(editor, StartOfCharacterBefore(editor, at)))
        at = StartOfCharacterBefore(editor, at);
    while (at > 0 && IsWordCharacter(editor, StartOfCharacterBefore(editor, at)))
        at = StartOfCharacterBefore(editor, at);
    MoveCursorTo(editor, at);
    return EditorWantsMore;
}

// As readline's forward-word: over what is not a word, then to the end of the word.
static EditorKeyResult MoveWordRight(LineEditor *editor)
{
    size_t at = editor->cursor;
    while (at < editor->length && !IsWordCharacter(editor, at))
        at = CharacterEnd(editor, at);
    while (at < editor->length && IsWordCharacter(editor, at))
        at = CharacterEnd(editor, at);
    MoveCursorTo(editor, at);
    return EditorWantsMore;
}

// A one-column character at the end, not at a row's start, is rubbed out where it stands.
static bool CanRubOutInPlace(LineEditor *editor, size_t start)
{
    Unit unit = LineUnitAt(editor, start);
    bool narrow = !unit.valid || (!IsControlByte(static_cast<unsigned char>(editor->line[start])) &&
                                  ColumnsOfCharacter(unit.codePoint) == 1);
    return narrow && editor->cursor == editor->length && !editor->wrapPending &&
           editor->shownPlace % editor->columns > 0;
}

static EditorKeyResult DeleteCharacterBefore(LineEditor *editor)
{
    if (editor->cursor == 0)
        return EditorWantsMore;
    size_t start = StartOfCharacterBefore(editor, editor->cursor);
    if (!CanRubOutInPlace(editor, start)) {
        RemoveBytes(editor, start, editor->cursor);
        return EditorWantsMore;
    }
    NoteLineChangedAt(editor, start);
    editor->length = editor->cursor = editor->drawnLength = start;
    editor->shownPlace -= 1;
    PutText(editor, "\b \b");
    return EditorWantsMore;
}

static EditorKeyResult DeleteCharacterUnderCursor(LineEditor *editor)
{
    if (editor->cursor < editor->length)
        RemoveBytes(editor, editor->cursor, CharacterEnd(editor, editor->cursor));
    return EditorWantsMore;
}

// Ctrl-D: end of input on an empty line, else as Delete.
static EditorKeyResult EndInputOrDeleteCharacter(LineEditor *editor)
{
    return editor->length == 0 ? EditorInputEnded : DeleteCharacterUnderCursor(editor);
}

static EditorKeyResult DeleteToLineStart(LineEditor *editor)
{
    if (editor->cursor > 0)
        RemoveBytes(editor, 0, editor->cursor);
    return EditorWantsMore;
}

static EditorKeyResult DeleteToLineEnd(LineEditor *editor)
{
    if (editor->cursor < editor->length)
        RemoveBytes(editor, editor->cursor, editor->length);
    return EditorWantsMore;
}

static bool IsBlank(char byte)
{
    return byte == ' ' || byte == '\t';
}

// The word before the cursor and the blanks after it, words being what blanks part.
static EditorKeyResult DeleteWordBefore(LineEditor *editor)
{
    size_t start = editor->cursor;
    while (start > 0 && IsBlank(editor->line[start - 1]))
        --start;
    while (start > 0 && !IsBlank(editor->line[start - 1]))
        --start;
    if (start < editor->cursor)
        RemoveBytes(editor, start, editor->cursor);
    return EditorWantsMore;
}

static EditorKeyResult RedrawScreen(LineEditor *editor)
{
    ShowLineAfresh(editor, true);
    return EditorWantsMore;
}

static EditorKeyResult EndLine(LineEditor *editor)
{
    size_t lastRow = LastInputRow(editor);
    if (!CanReachRow(editor, lastRow)) {
        editor->cursor = editor->length;
        DrawWholeScreen(editor, SIZE_MAX);
    }
    if (ShownRow(editor) != lastRow)
        MoveToRow(editor, lastRow);
    PutText(editor, "\r\n");
    SendLineEditorScreen(editor);
    return EditorLineEnded;
}

static EditorKeyResult DoNothing(LineEditor *)
{
    return EditorWantsMore;
}

/* Keys and sequences ----------------------------------------------------------------- */

struct KeyBinding {
    unsigned char key;
    EditorAction action;
};

// Control keys not listed are kept in the line, as the terminal keeps them.
const KeyBinding ControlKeyBindings[] = {
    {'A' - '@', MoveToLineStart},
    {'B' - '@', MoveCursorLeft},
    {'D' - '@', EndInputOrDeleteCharacter},
    {'E' - '@', MoveToLineEnd},
    {'F' - '@', MoveCursorRight},
    {'H' - '@', DeleteCharacterBefore},
    {'J' - '@', EndLine},
    {'K' - '@', DeleteToLineEnd},
    {'L' - '@', RedrawScreen},
    {'M' - '@', EndLine},
    {'O' - '@', DoNothing},  // the terminal's own discard, reprint and quoting keys
    {'R' - '@', DoNothing},
    {'U' - '@', DeleteToLineStart},
    {'V' - '@', DoNothing},
    {'W' - '@', DeleteWordBefore},
    {0x7f, DeleteCharacterBefore},
};

// Esc and a key, as a terminal sends Alt with that key; Alt-Shift as readline takes it.
const KeyBinding AltKeyBindings[] = {
    {'b', MoveWordLeft},
    {'B', MoveWordLeft},
    {'f', MoveWordRight},
    {'F', MoveWordRight},
};

struct SequenceBinding {
    char introducer;      // ESC [ or ESC O
    char final;           // the sequence's last byte
    unsigned number;      // its first parameter: which key, for the ~ sequences
    EditorAction action;  // and with Ctrl or Alt held
    EditorAction withControl;
};

const SequenceBinding SequenceBindings[] = {
    {'[', 'C', 1, MoveCursorRight, MoveWordRight},
    {'[', 'D', 1, MoveCursorLeft, MoveWordLeft},
    {'O', 'C', 1, MoveCursorRight, MoveWordRight},
    {'O', 'D', 1, MoveCursorLeft, MoveWordLeft},
    {'O', 'c', 1, MoveWordRight, MoveWordRight},  // rxvt's Ctrl-Right and Ctrl-Left
    {'O', 'd', 1, MoveWordLeft, MoveWordLeft},
    {'[', 'H', 1, MoveToLineStart, MoveToLineStart},
    {'[', 'F', 1, MoveToLineEnd, MoveToLineEnd},
    {'O', 'H', 1, MoveToLineStart, MoveToLineStart},
    {'O', 'F', 1, MoveToLineEnd, MoveToLineEnd},
    {'[', '~', 1, MoveToLineStart, MoveToLineStart},
    {'[', '~', 7, MoveToLineStart, MoveToLineStart},
    {'[', '~', 4, MoveToLineEnd, MoveToLineEnd},
    {'[', '~', 8, MoveToLineEnd, MoveToLineEnd},
    {'[', '~', 3, DeleteCharacterUnderCursor, DeleteCharacterUnderCursor},
};

template <size_t Count>
static EditorAction FindKeyAction(const KeyBinding (&bindings)[Count], unsigned char key)
{
    for (const KeyBinding &binding : bindings)
        if (binding.key == key)
            return binding.action;
    return nullptr;
}

// Reads up to two numeric parameters below 1000; false for any other kind of parameter.
static bool ReadParameters(const LineEditor *editor, unsigned numbers[2], size_t *count)
{
    numbers[0] = numbers[1] = 0;
    *count = editor->sequenceLength > 0 ? 1 : 0;
    for (size_t i = 0; i < editor->sequenceLength; ++i) {
        char byte = editor->sequence[i];
        if (byte == ';' && *count < 2) {
            ++*count;
            continue;
        }
        unsigned *number = &numbers[*count - 1];
        if (byte < '0' || byte > '9' || *number > 99)
            return false;
        *number = *number * 10 + static_cast<unsigned>(byte - '0');
    }
    return true;
}

// Carries out a finished sequence: ESC [ or ESC O, parameters, final byte. Sequences of
// keys not bound do nothing.
static void TakeSequence(LineEditor *editor, char final)
{
    unsigned numbers[2];
    size_t count = 0;
    if (!ReadParameters(editor, numbers, &count))
        return;
    unsigned number = numbers[0], modifier = count == 2 ? numbers[1] : 1;
    if (count < 2 && (final == '^' || final == '@')) {  // rxvt's Ctrl and Ctrl-Shift
        modifier = final == '^' ? 5 : 6;
        final = '~';
    } else if (final != '~' && count == 1 && number != 1) {
        modifier = number;  // the older ESC [ 5 D of Ctrl-Left
        number = 1;
    }
    if (final != '~' && number == 0)
        number = 1;
    bool withControl = modifier >= 2 && ((modifier - 1) & 6) != 0;  // Alt 2, Ctrl 4
    for (const SequenceBinding &binding : SequenceBindings)
        if (binding.introducer == editor->introducer && binding.final == final &&
            binding.number == number)
            (withControl ? binding.withControl : binding.action)(editor);
}

// The length of the UTF-8 character a byte typed with Alt begins.
static size_t LengthAfterLead(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
}

// A key after Esc: swallowed as part of the sequence (true), or cutting the sequence short
// and then counting as itself (false), so that nothing of a cut sequence stays behind.
static bool TakeEscapedKey(LineEditor *editor, unsigned char key)
{
    int state = editor->keyState;
    editor->keyState = PlainKeys;
    if (state == AfterEscape) {
        if (IsControlByte(key))
            return false;
        if (key == '[' || key == 'O') {
            editor->keyState = InSequence;
            editor->introducer = static_cast<char>(key);
            editor->sequenceLength = 0;
            editor->sequenceTooLong = false;
        } else if (key >= 0x80) {
            editor->altBytesLeft = LengthAfterLead(key) - 1;
            editor->keyState = editor->altBytesLeft > 0 ? InAltCharacter : PlainKeys;
        } else {
            EditorAction action = FindKeyAction(AltKeyBindings, key);
            if (action != nullptr)
                action(editor);
        }
        return true;
    }
    if (state == InAltCharacter) {
        if ((key & 0xC0) != 0x80)
            return false;
        editor->keyState = --editor->altBytesLeft > 0 ? InAltCharacter : PlainKeys;
        return true;
    }
    if (key >= 0x20 && key < 0x40) {  // a parameter or intermediate byte
        editor->keyState = InSequence;
        if (editor->sequenceLength < sizeof editor->sequence)
            editor->sequence[editor->sequenceLength++] = static_cast<char>(key);
        else
            editor->sequenceTooLong = true;
        return true;
    }
    if (key < 0x20 || key > 0x7e)
        return false;
    if (!editor->sequenceTooLong)
        TakeSequence(editor, static_cast<char>(key));
    return true;
}

EditorKeyResult EditLineWithKey(LineEditor *editor, unsigned char key)
{
    bool continuesCharacter = editor->keyState == PlainKeys && (key & 0xC0) == 0x80;
    if (editor->drawnLength < editor->length && !continuesCharacter)
        DrawTypedEnd(editor, true);
    if (editor->keyState != PlainKeys && TakeEscapedKey(editor, key))
        return EditorWantsMore;
    if (key == 0x1b) {
        editor->keyState = AfterEscape;
        return EditorWantsMore;
    }
    if (IsControlByte(key)) {
        EditorAction action = FindKeyAction(ControlKeyBindings, key);
        if (action != nullptr)
            return action(editor);
    }
    InsertKey(editor, static_cast<char>(key));
    return EditorWantsMore;
}

void NoteKeysPaused(LineEditor *editor)
{
    DrawTypedEnd(editor, true);
    editor->keyState = PlainKeys;
    SendLineEditorScreen(editor);
}

bool IsEditorInEscape(const LineEditor *editor)
{
    return editor->keyState != PlainKeys;
}

/* Starting, and drawing afresh ------------------------------------------------------------ */

void StartLineEditor(LineEditor *editor, char *line, size_t capacity, const char *earlierOutput,
                     size_t columns, size_t rows,
                     void (*sendScreen)(const char *bytes, size_t count))
{
    *editor = LineEditor{};
    editor->line = line;
    editor->capacity = capacity;
    editor->earlierOutput = earlierOutput;
    const char *lastNewline = strrchr(earlierOutput, '\n');
    editor->promptText = lastNewline != nullptr ? lastNewline + 1 : earlierOutput;
    SetScreenSize(editor, columns, rows);
    NoteCursorAfterPrompt(editor);
    editor->undrawnRow = SIZE_MAX;
    editor->sendScreen = sendScreen;
}

void ResizeLineEditor(LineEditor *editor, size_t columns, size_t rows)
{
    SetScreenSize(editor, columns, rows);
    DrawWholeScreen(editor, SIZE_MAX);
    SendLineEditorScreen(editor);
}

// The line before the prompt, which stands above an empty prompt; its length in *length.
static const char *LineAbove(const LineEditor *editor, size_t *length)
{
    *length = 0;
    if (editor->promptText == editor->earlierOutput)
        return editor->promptText;
    const char *start = StartOfLineBefore(editor, editor->promptText);
    *length = static_cast<size_t>(editor->promptText - 1 - start);
    return start;
}

void ShowLineAfresh(LineEditor *editor, bool clearScreen)
{
    size_t aboveLength = 0;
    const char *above = LineAbove(editor, &aboveLength);
    bool showAbove = *editor->promptText == '\0' && aboveLength > 0;
    if (clearScreen) {
        DrawWholeScreen(editor, showAbove ? 1 : 0);
        SendLineEditorScreen(editor);
        return;
    }
    PutText(editor, "\r\x1b[J");
    if (showAbove) {
        Put(editor, above, aboveLength);
        PutText(editor, "\r\n");
    }
    PutText(editor, editor->promptText);
    NoteCursorAfterPrompt(editor);
    editor->topRow = 0;
    editor->undrawnRow = SIZE_MAX;
    RedrawLine(editor);
    SendLineEditorScreen(editor);
}

/* For the editing loop: a stop, a continue and a signal that ends the run ---------------- */

void SetLineEditorSize(LineEditor *editor, size_t columns, size_t rows)
{
    SetScreenSize(editor, columns, rows);
}

void MoveCursorToInputEnd(LineEditor *editor)
{
    size_t end = PlaceAfter(editor, editor->length);
    if (CanReachRow(editor, LastInputRow(editor)))
        MoveTo(editor, end);
}

// The line editor: keys, the line they edit, and the least the screen needs for it.
// The screen is reckoned in places, row * columns + column, from the start of the screen
// line where the prompt stands; the input begins at place promptColumns.
#include "console/line_editor.h"

#include <cstring>

enum KeyState { PlainKeys, AfterEscape, InControlSequence, AfterSingleShift };

static bool IsContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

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

static bool IsControlCharacter(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7f;
}

// The screen columns the byte at index takes when it stands at place: a tab reaches the
// next tab stop (drawn as blanks), another control character is drawn as ^ and a letter,
// as the terminal echoes it, and a UTF-8 sequence takes one column in all.
static size_t WidthAt(const LineEditor *editor, size_t index, size_t place)
{
    auto byte = static_cast<unsigned char>(editor->line[index]);
    if (IsContinuationByte(byte))
        return 0;
    if (byte == '\t')
        return 8 - place % editor->columns % 8;
    return IsControlCharacter(byte) ? 2 : 1;
}

static size_t PlaceAfter(const LineEditor *editor, size_t index)
{
    size_t place = editor->promptColumns;
    for (size_t i = 0; i < index; ++i)
        place += WidthAt(editor, i, place);
    return place;
}

static size_t ShownRow(const LineEditor *editor)
{
    size_t row = editor->shownPlace / editor->columns;
    return editor->wrapPending ? row - 1 : row;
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
}

// Draws the byte at index where the terminal's cursor stands.
static void DrawByte(LineEditor *editor, size_t index)
{
    size_t width = WidthAt(editor, index, editor->shownPlace);
    auto byte = static_cast<unsigned char>(editor->line[index]);
    char shown[2] = {'^', static_cast<char>(byte ^ 0x40)};
    if (byte == '\t')
        Put(editor, "        ", width);
    else if (IsControlCharacter(byte))
        Put(editor, shown, 2);
    else
        Put(editor, editor->line + index, 1);
    editor->shownPlace += width;
    if (width > 0)
        editor->wrapPending = editor->shownPlace % editor->columns == 0;
}

// Draws the whole input again and puts the cursor back where it belongs.
static void RedrawLine(LineEditor *editor)
{
    MoveTo(editor, editor->promptColumns);
    PutText(editor, "\x1b[J");
    for (size_t i = 0; i < editor->length; ++i)
        DrawByte(editor, i);
    editor->endPlace = editor->shownPlace;
    if (editor->cursor < editor->length)
        MoveTo(editor, PlaceAfter(editor, editor->cursor));
}

static size_t StartOfCharacterBefore(const LineEditor *editor, size_t index)
{
    do
        --index;
    while (index > 0 && IsContinuationByte(static_cast<unsigned char>(editor->line[index])));
    return index;
}

static size_t StartOfCharacterAfter(const LineEditor *editor, size_t index)
{
    do
        ++index;
    while (index < editor->length &&
           IsContinuationByte(static_cast<unsigned char>(editor->line[index])));
    return index;
}

static void RemoveBytes(LineEditor *editor, size_t from, size_t to)
{
    memmove(editor->line + from, editor->line + to, editor->length - to);
    editor->length -= to - from;
    if (editor->cursor >= to)
        editor->cursor -= to - from;
    else if (editor->cursor > from)
        editor->cursor = from;
    RedrawLine(editor);
}

static void InsertByte(LineEditor *editor, char byte)
{
    if (editor->length == editor->capacity)
        return;
    if (editor->cursor < editor->length) {
        memmove(editor->line + editor->cursor + 1, editor->line + editor->cursor,
                editor->length - editor->cursor);
        editor->line[editor->cursor++] = byte;
        ++editor->length;
        RedrawLine(editor);
        return;
    }
    // At the end, as when the terminal echoes: the byte is drawn once.
    editor->line[editor->length++] = byte;
    editor->cursor = editor->length;
    DrawByte(editor, editor->length - 1);
    editor->endPlace = editor->shownPlace;
}

static void MoveCursor(LineEditor *editor, size_t index)
{
    if (index == editor->cursor)
        return;
    editor->cursor = index;
    MoveTo(editor, index == editor->length ? editor->endPlace : PlaceAfter(editor, index));
}

static void EraseCharacterBefore(LineEditor *editor)
{
    if (editor->cursor == 0)
        return;
    size_t start = StartOfCharacterBefore(editor, editor->cursor);
    bool plainAtEnd = editor->cursor == editor->length &&
                      !IsControlCharacter(static_cast<unsigned char>(editor->line[start])) &&
                      !editor->wrapPending && editor->shownPlace % editor->columns > 0;
    if (!plainAtEnd) {
        RemoveBytes(editor, start, editor->cursor);
        return;
    }
    editor->length = editor->cursor = start;
    editor->endPlace = editor->shownPlace = editor->shownPlace - 1;
    PutText(editor, "\b \b");
}

static void EraseWordBefore(LineEditor *editor)
{
    size_t start = editor->cursor;
    while (start > 0 && (editor->line[start - 1] == ' ' || editor->line[start - 1] == '\t'))
        --start;
    while (start > 0 && editor->line[start - 1] != ' ' && editor->line[start - 1] != '\t')
        --start;
    if (start < editor->cursor)
        RemoveBytes(editor, start, editor->cursor);
}

static EditorKeyResult EndLine(LineEditor *editor)
{
    size_t last = editor->endPlace > editor->promptColumns ? (editor->endPlace - 1) : 0;
    if (ShownRow(editor) != last / editor->columns)
        MoveToRow(editor, last / editor->columns);
    PutText(editor, "\r\n");
    SendLineEditorScreen(editor);
    return EditorLineEnded;
}

static EditorKeyResult TakeControlKey(LineEditor *editor, unsigned char key)
{
    switch (key) {
    case '\r':
    case '\n':
        return EndLine(editor);
    case 'D' - '@':
        if (editor->length == 0)
            return EditorInputEnded;
        if (editor->cursor < editor->length)
            RemoveBytes(editor, editor->cursor, StartOfCharacterAfter(editor, editor->cursor));
        break;
    case 'A' - '@':
        MoveCursor(editor, 0);
        break;
    case 'E' - '@':
        MoveCursor(editor, editor->length);
        break;
    case 'B' - '@':
        if (editor->cursor > 0)
            MoveCursor(editor, StartOfCharacterBefore(editor, editor->cursor));
        break;
    case 'F' - '@':
        if (editor->cursor < editor->length)
            MoveCursor(editor, StartOfCharacterAfter(editor, editor->cursor));
        break;
    case 'H' - '@':
    case 0x7f:
        EraseCharacterBefore(editor);
        break;
    case 'K' - '@':
        if (editor->cursor < editor->length)
            RemoveBytes(editor, editor->cursor, editor->length);
        break;
    case 'U' - '@':
        if (editor->cursor > 0)
            RemoveBytes(editor, 0, editor->cursor);
        break;
    case 'W' - '@':
        EraseWordBefore(editor);
        break;
    case 'L' - '@':
        ShowLineAfresh(editor, true);
        break;
    case 'O' - '@':
    case 'R' - '@':
    case 'V' - '@':
        break;  // the terminal's own discard, reprint and quoting keys do nothing here
    default:
        InsertByte(editor, static_cast<char>(key));  // a tab, or kept as the terminal keeps it
        break;
    }
    return EditorWantsMore;
}

// Carries out a finished control sequence (ESC [ ... final) or single shift (ESC O final).
static void TakeSequence(LineEditor *editor, unsigned char final)
{
    editor->sequence[editor->sequenceLength] = '\0';
    const char *number = editor->sequence;
    if (final == '~') {
        if (strcmp(number, "1") == 0 || strcmp(number, "7") == 0)
            final = 'H';
        else if (strcmp(number, "4") == 0 || strcmp(number, "8") == 0)
            final = 'F';
        else if (strcmp(number, "3") == 0 && editor->cursor < editor->length)
            TakeControlKey(editor, 'D' - '@');
    }
    if (final == 'C')
        TakeControlKey(editor, 'F' - '@');
    else if (final == 'D')
        TakeControlKey(editor, 'B' - '@');
    else if (final == 'H')
        MoveCursor(editor, 0);
    else if (final == 'F')
        MoveCursor(editor, editor->length);
}

// An escape sequence is swallowed whole: no byte of it lands in the line.
static bool TakeEscapedKey(LineEditor *editor, unsigned char key)
{
    switch (editor->keyState) {
    case AfterEscape:
        editor->sequenceLength = 0;
        editor->keyState = key == '['   ? InControlSequence
                           : key == 'O' ? AfterSingleShift
                                        : PlainKeys;
        return key >= 0x20 && key != 0x7f;  // ESC, then a control key: the key counts alone
    case AfterSingleShift:
        editor->keyState = PlainKeys;
        if (key < 0x20 || key == 0x7f)
            return false;
        TakeSequence(editor, key);
        return true;
    default:  // InControlSequence
        if (key >= 0x20 && key < 0x40) {
            if (editor->sequenceLength + 1 < sizeof editor->sequence)
                editor->sequence[editor->sequenceLength++] = static_cast<char>(key);
            return true;
        }
        editor->keyState = PlainKeys;
        if (key < 0x20 || key == 0x7f)
            return false;
        if (key < 0x7f) {
            // Modifiers such as 1;5 before the final byte do not change the key.
            char *semicolon = strchr(editor->sequence, ';');
            if (semicolon != nullptr)
                editor->sequenceLength = static_cast<size_t>(semicolon - editor->sequence);
            TakeSequence(editor, key);
        }
        return true;
    }
}

EditorKeyResult EditLineWithKey(LineEditor *editor, unsigned char key)
{
    if (editor->keyState != PlainKeys && TakeEscapedKey(editor, key))
        return EditorWantsMore;
    if (key == 0x1b) {
        editor->keyState = AfterEscape;
        return EditorWantsMore;
    }
    if (IsControlCharacter(key))
        return TakeControlKey(editor, key);
    InsertByte(editor, static_cast<char>(key));
    return EditorWantsMore;
}

// The columns text takes on its last screen row.
static size_t ColumnsOnLastRow(const char *text, size_t columns)
{
    size_t width = 0;
    for (; *text != '\0'; ++text)
        if (!IsContinuationByte(static_cast<unsigned char>(*text)))
            ++width;
    return width % columns;
}

void StartLineEditor(LineEditor *editor, char *line, size_t capacity, const char *earlierOutput,
                     size_t columns, size_t, void (*sendScreen)(const char *bytes, size_t count))
{
    *editor = LineEditor{};
    editor->line = line;
    editor->capacity = capacity;
    const char *promptText = strrchr(earlierOutput, '\n');
    promptText = promptText != nullptr ? promptText + 1 : earlierOutput;
    const char *above = promptText > earlierOutput ? promptText - 1 : promptText;
    while (above > earlierOutput && above[-1] != '\n')
        --above;
    editor->above = above;
    editor->aboveLength = promptText > above ? static_cast<size_t>(promptText - above - 1) : 0;
    editor->promptText = promptText;
    editor->columns = columns > 0 ? columns : 80;
    editor->promptColumns = ColumnsOnLastRow(promptText, editor->columns);
    editor->endPlace = editor->shownPlace = editor->promptColumns;
    editor->sendScreen = sendScreen;
}

void NoteKeysPaused(LineEditor *editor)
{
    if (editor->keyState == AfterEscape)
        editor->keyState = PlainKeys;
}

bool IsEditorInEscape(const LineEditor *editor)
{
    return editor->keyState != PlainKeys;
}

void ResizeLineEditor(LineEditor *editor, size_t columns, size_t)
{
    // The terminal rewraps what it shows: the cursor stays after the same character.
    editor->columns = columns > 0 ? columns : 80;
    editor->promptColumns = ColumnsOnLastRow(editor->promptText, editor->columns);
    editor->shownPlace = PlaceAfter(editor, editor->cursor);
    editor->wrapPending = false;
    RedrawLine(editor);
    SendLineEditorScreen(editor);
}

void ShowLineAfresh(LineEditor *editor, bool clearScreen)
{
    PutText(editor, clearScreen ? "\x1b[H\x1b[2J" : "\r\x1b[J");
    if (*editor->promptText == '\0' && editor->aboveLength > 0) {
        Put(editor, editor->above, editor->aboveLength);
        PutText(editor, "\r\n");
    }
    PutText(editor, editor->promptText);
    editor->shownPlace = editor->promptColumns;
    editor->wrapPending = false;
    RedrawLine(editor);
    SendLineEditorScreen(editor);
}

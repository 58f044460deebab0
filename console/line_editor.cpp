// The line editor: each named key the decoder gives is bound to an action, which changes
// the line and has the screen show the change.
#include "console/line_editor.h"

using EditorAction = EditorKeyResult (*)(LineEditor *editor);

// The screen is not drawn on while it waits for the terminal's report after a resize: it
// draws the line whole when the report comes.
static bool IsScreenKnown(const LineEditor *editor)
{
    return !editor->screen.positionUnknown;
}

static void ShowLineChangedFrom(LineEditor *editor, size_t index)
{
    if (IsScreenKnown(editor))
        ShowLineChangedFrom(&editor->screen, index);
}

static EditorKeyResult MoveCursorTo(LineEditor *editor, size_t index)
{
    if (index == editor->line.cursor)
        return EditorWantsMore;
    // The line changes before the screen is told: the screen is passed no position here and works
    // from the line it was given in StartLineEditor.
    editor->line.cursor = index;
    if (IsScreenKnown(editor))
        ShowCursorMoved(&editor->screen);
    return EditorWantsMore;
}

// Removes the bytes from from up to, but not including, to. An empty range, as when deleting to
// the line's start with the cursor already there, changes and draws nothing.
static EditorKeyResult RemoveAndShow(LineEditor *editor, size_t from, size_t to)
{
    if (from < to) {
        RemoveBytes(&editor->line, from, to);
        ShowLineChangedFrom(editor, from);
    }
    return EditorWantsMore;
}

static void InsertByte(LineEditor *editor, unsigned char byte)
{
    // Both are taken before the insertion, which changes the line they describe.
    size_t at = editor->line.cursor;
    bool atEnd = at == editor->line.length;
    // The insertion must stand first in this test: a byte typed while the screen's position is
    // unknown still enters the line and is only not drawn. A byte that the line refuses draws
    // nothing either.
    if (!InsertByteAtCursor(&editor->line, static_cast<char>(byte)) || !IsScreenKnown(editor))
        return;
    if (atEnd)
        ShowTypedAtEnd(&editor->screen);  // as when the terminal echoes: each byte drawn once
    else
        ShowLineChangedFrom(&editor->screen, at);
}

/* The actions keys are bound to ----------------------------------------------------------- */

static EditorKeyResult MoveCursorLeft(LineEditor *editor)
{
    if (editor->line.cursor == 0)
        return EditorWantsMore;
    // Steps by whole characters, not bytes, so that the cursor does not stop inside a character of
    // several bytes.
    return MoveCursorTo(editor, StartOfCharacterBefore(&editor->line, editor->line.cursor));
}

static EditorKeyResult MoveCursorRight(LineEditor *editor)
{
    if (editor->line.cursor == editor->line.length)
        return EditorWantsMore;
    return MoveCursorTo(editor, CharacterEnd(&editor->line, editor->line.cursor));
}

static EditorKeyResult MoveToLineStart(LineEditor *editor)
{
    return MoveCursorTo(editor, 0);
}

static EditorKeyResult MoveToLineEnd(LineEditor *editor)
{
    return MoveCursorTo(editor, editor->line.length);
}

static EditorKeyResult MoveWordLeft(LineEditor *editor)
{
    return MoveCursorTo(editor, StartOfWordBefore(&editor->line));
}

static EditorKeyResult MoveWordRight(LineEditor *editor)
{
    return MoveCursorTo(editor, EndOfWordAfter(&editor->line));
}

static EditorKeyResult DeleteCharacterBefore(LineEditor *editor)
{
    if (editor->line.cursor == 0)
        return EditorWantsMore;
    size_t start = StartOfCharacterBefore(&editor->line, editor->line.cursor);
    // The screen is asked while the character is still in the line. If it cannot rub it out in
    // place, or is not to be drawn on, the general removal does the work.
    if (!IsScreenKnown(editor) || !CanRubOutInPlace(&editor->screen, start))
        return RemoveAndShow(editor, start, editor->line.cursor);
    RemoveBytes(&editor->line, start, editor->line.cursor);
    ShowRubbedOut(&editor->screen, start);
    return EditorWantsMore;
}

static EditorKeyResult DeleteCharacterUnderCursor(LineEditor *editor)
{
    if (editor->line.cursor == editor->line.length)
        return EditorWantsMore;
    return RemoveAndShow(editor, editor->line.cursor,
                         CharacterEnd(&editor->line, editor->line.cursor));
}

// Ctrl-D: end of input on an empty line, else as Delete.
static EditorKeyResult EndInputOrDeleteCharacter(LineEditor *editor)
{
    // Only an empty line ends the input: EditOneLine then returns 0, which FetchMoreInput takes as
    // the end for good. With text in the line and the cursor at its end, the key does nothing.
    return editor->line.length == 0 ? EditorInputEnded : DeleteCharacterUnderCursor(editor);
}

static EditorKeyResult DeleteToLineStart(LineEditor *editor)
{
    return RemoveAndShow(editor, 0, editor->line.cursor);
}

static EditorKeyResult DeleteToLineEnd(LineEditor *editor)
{
    return RemoveAndShow(editor, editor->line.cursor, editor->line.length);
}

static EditorKeyResult DeleteBlankSeparatedWordBefore(LineEditor *editor)
{
    return RemoveAndShow(editor, StartOfBlankSeparatedWordBefore(&editor->line),
                         editor->line.cursor);
}

// As readline's backward-kill-word: back to where Alt-B goes.
static EditorKeyResult DeleteWordBefore(LineEditor *editor)
{
    return RemoveAndShow(editor, StartOfWordBefore(&editor->line), editor->line.cursor);
}

static EditorKeyResult RedrawScreen(LineEditor *editor)
{
    // Asks for a cleared screen, unlike the redraw after the program was stopped and continued.
    ShowLineAfresh(editor, true);
    return EditorWantsMore;
}

static EditorKeyResult EndLine(LineEditor *editor)
{
    // An awaited report is given up first, since no more keys are decoded for this line. The
    // cursor then goes to the line's end, so that Enter pressed in mid-line still moves below all
    // of it. Keys after Enter stay pending for the next line.
    GiveUpCursorReport(&editor->screen);
    editor->line.cursor = editor->line.length;
    MoveBelowInput(&editor->screen, true);
    return EditorLineEnded;
}

static EditorKeyResult DoNothing(LineEditor *)
{
    return EditorWantsMore;
}

struct KeyAction {
    KeyName key;
    EditorAction action;
};

// Names are looked up from the top and the first match is used. A name without an entry has the
// same effect as DoNothing, so a new key needs a row here to do anything.
const KeyAction KeyActions[] = {
    {NoKey, DoNothing},
    {LeftKey, MoveCursorLeft},
    {RightKey, MoveCursorRight},
    {WordLeftKey, MoveWordLeft},
    {WordRightKey, MoveWordRight},
    {HomeKey, MoveToLineStart},
    {EndKey, MoveToLineEnd},
    {BackspaceKey, DeleteCharacterBefore},
    {DeleteKey, DeleteCharacterUnderCursor},
    {CtrlDKey, EndInputOrDeleteCharacter},
    {KillToStartKey, DeleteToLineStart},
    {KillToEndKey, DeleteToLineEnd},
    {KillBlankWordKey, DeleteBlankSeparatedWordBefore},
    {KillWordKey, DeleteWordBefore},
    {RedrawKey, RedrawScreen},
    {EnterKey, EndLine},
};

static EditorKeyResult CarryOutKey(LineEditor *editor, DecodedKey key)
{
    // Typed bytes and cursor reports are handled before the table because they carry data, and an
    // action is given only the editor.
    if (key.name == TypedByte) {
        InsertByte(editor, key.byte);
        return EditorWantsMore;
    }
    if (key.name == CursorReportKey) {  // else xterm's Shift-F3, which does nothing
        TakeCursorReport(&editor->screen, key.row, key.column);
        return EditorWantsMore;
    }
    for (const KeyAction &binding : KeyActions)
        if (binding.key == key.name)
            return binding.action(editor);
    return EditorWantsMore;
}

EditorKeyResult EditLineWithKey(LineEditor *editor, unsigned char key)
{
    // True for bytes 0x80 to 0xBF outside an escape sequence, which continue a UTF-8 character.
    // For C3 A9, C3 gives 0xC0 and starts a character, while A9 gives 0x80 and continues it, so
    // the undrawn end is not shown between the two. This must be worked out before DecodeKeyByte
    // changes the decoder's state.
    bool continuesCharacter = !IsInEscapeSequence(&editor->keys) && (key & 0xC0) == 0x80;
    if (IsScreenKnown(editor) && !continuesCharacter)
        ShowUndrawnEnd(&editor->screen);
    return CarryOutKey(editor, DecodeKeyByte(&editor->keys, key));
}

// Called when the short wait for the rest of a sequence or for a cursor report runs out. The
// report is given up before the undrawn end is shown, as EditLineWithKey shows that end only when
// the position is known.
void GiveUpAwaitedKeys(LineEditor *editor)
{
    EndUnfinishedSequence(&editor->keys);
    GiveUpCursorReport(&editor->screen);
    ShowUndrawnEnd(&editor->screen);
    SendScreenBytes(&editor->screen);
}

bool IsEditorInEscape(const LineEditor *editor)
{
    // An awaited cursor report counts as well, so that EditUntilLineEnds limits its wait for the
    // report too, and a terminal that never answers does not leave the line undrawn until the next
    // key.
    return IsInEscapeSequence(&editor->keys) || editor->screen.positionUnknown;
}

void StartLineEditor(LineEditor *editor, char *line, size_t capacity, const char *earlierOutput,
                     size_t columns, size_t rows,
                     void (*sendScreen)(const char *bytes, size_t count))
{
    editor->line = EditedLine{line, capacity, 0, 0};
    StartKeyDecoder(&editor->keys);
    // The screen is given the address of the editor's own line, so the editor must stay where it
    // is while in use: a copy's screen would still refer to the first editor's line.
    StartLineScreen(&editor->screen, &editor->line, earlierOutput, columns, rows, sendScreen);
}

void ResizeLineEditor(LineEditor *editor, size_t columns, size_t rows)
{
    ResizeLineScreen(&editor->screen, columns, rows);
}

void ShowLineAfresh(LineEditor *editor, bool clearScreen)
{
    ShowPromptAndLineAfresh(&editor->screen, clearScreen);
}

// EditUntilLineEnds calls this after a batch of keys and before it waits, so that the user sees
// their effect; EditPendingKeys also calls it before the program stops for the suspend key.
void SendLineEditorScreen(LineEditor *editor)
{
    SendScreenBytes(&editor->screen);
}

// Unlike EndLine, this leaves the line's cursor where it is and does not end the line.
void MoveCursorBelowInput(LineEditor *editor)
{
    GiveUpCursorReport(&editor->screen);
    MoveBelowInput(&editor->screen, false);
}

size_t CountRowsBelowCursorInInput(const LineEditor *editor)
{
    return CountRowsBelowCursor(&editor->screen);
}

// EditOneLine calls this only for a line that Enter ended, not after end of input or a failed
// read.
void RecordLineShown(const LineEditor *editor, void (*record)(const char *bytes, size_t count))
{
    RecordLineAsDrawn(&editor->screen, record);
}

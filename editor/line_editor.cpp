// The line editor: each named key the decoder gives is bound to an action, which changes
// the line and has the screen show the change.
#include "editor/line_editor.h"

using EditorAction = EditorKeyResult (*)(LineEditor *editor);

static EditorKeyResult MoveCursorTo(LineEditor *editor, size_t index)
{
    if (index == editor->line.cursor)
        return EditorWantsMore;
    editor->line.cursor = index;
    ShowCursorMoved(&editor->screen);
    return EditorWantsMore;
}

static EditorKeyResult RemoveAndShow(LineEditor *editor, size_t from, size_t to)
{
    if (from < to) {
        RemoveBytes(&editor->line, from, to);
        ShowLineChangedFrom(&editor->screen, from);
    }
    return EditorWantsMore;
}

static void InsertByte(LineEditor *editor, unsigned char byte)
{
    size_t at = editor->line.cursor;
    bool atEnd = at == editor->line.length;
    if (!InsertByteAtCursor(&editor->line, static_cast<char>(byte)))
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
    if (!CanRubOutInPlace(&editor->screen, start))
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
    ShowLineAfresh(editor, true);
    return EditorWantsMore;
}

static EditorKeyResult EndLine(LineEditor *editor)
{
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
    if (key.name == TypedByte) {
        InsertByte(editor, key.byte);
        return EditorWantsMore;
    }
    for (const KeyAction &binding : KeyActions)
        if (binding.key == key.name)
            return binding.action(editor);
    return EditorWantsMore;
}

/* Keys held while the screen waits for the terminal's report ------------------------------ */

// The keys held back are carried out, now that the screen is known again.
static void CarryOutHeldKeys(LineEditor *editor)
{
    for (size_t i = 0; i < editor->heldKeyCount; ++i) {
        DecodedKey key = editor->heldKeys[i];
        if (key.name != TypedByte || (key.byte & 0xC0) != 0x80)
            ShowUndrawnEnd(&editor->screen);
        CarryOutKey(editor, key);
    }
    editor->heldKeyCount = 0;
}

static void GiveUpReportAndCarryOutHeldKeys(LineEditor *editor)
{
    GiveUpCursorReport(&editor->screen);
    CarryOutHeldKeys(editor);
}

// A key that ends the line or the input, or that comes when no more can be held, does not
// wait for the report.
static bool CanWaitForReport(const LineEditor *editor, DecodedKey key)
{
    return key.name != EnterKey && key.name != CtrlDKey &&
           editor->heldKeyCount < sizeof editor->heldKeys / sizeof editor->heldKeys[0];
}

EditorKeyResult EditLineWithKey(LineEditor *editor, unsigned char byte)
{
    bool continuesCharacter = !IsInEscapeSequence(&editor->keys) && (byte & 0xC0) == 0x80;
    bool waiting = editor->screen.positionUnknown;
    if (!waiting && !continuesCharacter)
        ShowUndrawnEnd(&editor->screen);
    DecodedKey key = DecodeKeyByte(&editor->keys, byte);
    if (key.name == CursorReportKey) {  // else xterm's Shift-F3, which does nothing
        TakeCursorReport(&editor->screen, key.row, key.column);
        if (waiting && !editor->screen.positionUnknown)
            CarryOutHeldKeys(editor);
        return EditorWantsMore;
    }
    if (waiting && key.name != NoKey && CanWaitForReport(editor, key)) {
        editor->heldKeys[editor->heldKeyCount++] = key;
        return EditorWantsMore;
    }
    if (waiting && key.name != NoKey) {
        GiveUpReportAndCarryOutHeldKeys(editor);
        ShowUndrawnEnd(&editor->screen);
    }
    return CarryOutKey(editor, key);
}

void GiveUpAwaitedKeys(LineEditor *editor)
{
    EndUnfinishedSequence(&editor->keys);
    GiveUpReportAndCarryOutHeldKeys(editor);
    ShowUndrawnEnd(&editor->screen);
    SendScreenBytes(&editor->screen);
}

bool IsEditorInEscape(const LineEditor *editor)
{
    return IsInEscapeSequence(&editor->keys) || editor->screen.positionUnknown;
}

bool IsEditorAwaitingCursorReport(const LineEditor *editor)
{
    return editor->screen.positionUnknown;
}

void StartLineEditor(LineEditor *editor, char *line, size_t capacity, const char *earlierOutput,
                     size_t columns, size_t rows,
                     void (*sendScreen)(const char *bytes, size_t count))
{
    editor->line = EditedLine{line, capacity, 0, 0};
    editor->heldKeyCount = 0;
    StartKeyDecoder(&editor->keys);
    StartLineScreen(&editor->screen, &editor->line, earlierOutput, columns, rows, sendScreen);
}

void ResizeLineEditor(LineEditor *editor, size_t columns, size_t rows)
{
    ResizeLineScreen(&editor->screen, columns, rows);
}

void ShowLineAfresh(LineEditor *editor, bool clearScreen)
{
    ShowPromptAndLineAfresh(&editor->screen, clearScreen);
    CarryOutHeldKeys(editor);
    SendScreenBytes(&editor->screen);
}

void SendLineEditorScreen(LineEditor *editor)
{
    SendScreenBytes(&editor->screen);
}

void RecordLineShown(const LineEditor *editor, void (*record)(const char *bytes, size_t count))
{
    RecordLineAsDrawn(&editor->screen, record);
}

/* For the editing loop: a stop, a continue and a signal that ends the run ---------------- */

void SetLineEditorSize(LineEditor *editor, size_t columns, size_t rows)
{
    SetLineScreenSize(&editor->screen, columns, rows);
}

void MoveCursorToInputEnd(LineEditor *editor)
{
    MoveToInputEnd(&editor->screen);
}

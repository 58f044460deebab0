// The line editor: each named key the decoder gives is bound to an action, which changes
// the line and has the screen show the change.
#include "editor/line_editor.h"

using EditorAction = EditorKeyResult (*)(LineEditor *editor);

static EditorKeyResult MoveCursorTo(LineEditor *editor, size_t index)
{
    if (index == editor->line.cursor)
        return EditorWantsMore;
    editor->line.cursor = index;
    ShowLineChanged(&editor->screen, editor->line.length);
    return EditorWantsMore;
}

static EditorKeyResult RemoveAndShow(LineEditor *editor, size_t from, size_t to)
{
    if (from < to) {
        RemoveBytes(&editor->line, from, to);
        ShowLineChanged(&editor->screen, from);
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
        ShowLineChanged(&editor->screen, at);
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
    return RemoveAndShow(editor, StartOfCharacterBefore(&editor->line, editor->line.cursor),
                         editor->line.cursor);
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
    // The test is on the length, not the cursor: at the end of a line with text, the key does
    // nothing.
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
    ShowPromptAndLineOnClearedScreen(&editor->screen);
    return EditorWantsMore;
}

static EditorKeyResult EndLine(LineEditor *editor)
{
    // MoveBelowInput may have to draw the screen again, and the rows it then shows depend on the
    // cursor. Left higher up in a line taller than the screen, the cursor could keep the last row
    // out of view.
    editor->line.cursor = editor->line.length;
    MoveBelowInput(&editor->screen);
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

// Each name is looked up from the top, so the first entry for a key wins. TypedByte has no entry,
// because an action is not given the byte.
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
    // A key name with no binding is ignored and the line goes on.
    return EditorWantsMore;
}

/* Bytes from the terminal: keys, and reports of the cursor's place -------------------- */

// Draws what became of the question about the cursor: from where the report puts it, or
// without it. A report after a resize that the terminal gave at another size than the system
// told is for a size still to come (tmux lays a pane out at each step of a drag at once, and
// tells the system only later): nothing is drawn from it, and the next resize asks again.
static void DrawReportOutcome(LineEditor *editor)
{
    unsigned row = 0, column = 0;
    CursorReportOutcome outcome = TakeReportOutcome(editor->reports, &row, &column);
    const LineScreen &screen = editor->screen;
    if (outcome == ReportCame && screen.unresolvedResize &&
        !IsReportForSize(editor->reports, screen.columns, screen.rows))
        AwaitAnotherResize(editor->reports);
    else if (outcome == ReportCame && !TakeCursorReport(&editor->screen, row, column))
        AskForCursorReport(editor->reports, editor->reports->askedAt);  // by the same deadline
    else if (outcome == ReportMissed)
        GiveUpCursorReport(&editor->screen);
}

void TakeTerminalByteOfEditor(LineEditor *editor, unsigned char byte)
{
    TakeTerminalByte(editor->reports, byte);
    DrawReportOutcome(editor);
}

bool TakeTypedKey(LineEditor *editor, unsigned char *key)
{
    return TakeKeyByte(editor->reports, key);
}

EditorKeyResult EditLineWithKey(LineEditor *editor, unsigned char byte)
{
    bool continuesCharacter = !IsInEscapeSequence(&editor->keys) && (byte & 0xC0) == 0x80;
    if (!continuesCharacter)
        ShowUndrawnEnd(&editor->screen);
    return CarryOutKey(editor, DecodeKeyByte(&editor->keys, byte));
}

void GiveUpAwaitedKeys(LineEditor *editor)
{
    // The awaited report is settled and drawn first, so that bytes of a report begun, which become
    // keys next, meet a screen whose state is known.
    GiveUpAwaitedReport(editor->reports);
    DrawReportOutcome(editor);
    EndUnfinishedReport(editor->reports);
    if (!AreKeysReady(editor->reports)) {  // else they came after the escape, and go on it
        EndUnfinishedSequence(&editor->keys);
        ShowUndrawnEnd(&editor->screen);
    }
    SendScreenBytes(&editor->screen);
}

bool IsEditorAwaitingBytes(const LineEditor *editor)
{
    return IsInEscapeSequence(&editor->keys) || IsReportUnfinished(editor->reports);
}

void StartLineEditor(LineEditor *editor, char *line, size_t capacity, const char *earlierOutput,
                     size_t columns, size_t rows, CursorReportExchange *reports,
                     void (*sendScreen)(const char *bytes, size_t count))
{
    // The screen keeps a pointer to this member, so a copied editor's screen still reads the
    // original's line: the original must stay in place and outlive the copy.
    editor->line = EditedLine{line, capacity, 0, 0};
    editor->reports = reports;
    StartKeyDecoder(&editor->keys);
    StartLineScreen(&editor->screen, &editor->line, earlierOutput, columns, rows,
                    &reports->terminal, sendScreen);
}

void ResizeLineEditor(LineEditor *editor, size_t columns, size_t rows, long long now)
{
    NoteLineScreenResize(&editor->screen, columns, rows);
    if (AskAfterLineScreenResize(&editor->screen))
        AskForTerminalName(editor->reports);
    AskForCursorReport(editor->reports, now);
}

void ResizeLineEditorUnasked(LineEditor *editor, size_t columns, size_t rows)
{
    GiveUpAwaitedReport(editor->reports);
    unsigned row = 0, column = 0;
    TakeReportOutcome(editor->reports, &row, &column);  // drawn below, without it
    ResizeLineScreenUnasked(&editor->screen, columns, rows);
}

void CheckScreenAfterContinue(LineEditor *editor, long long now)
{
    if (AskWhetherScreenIsAsLeft(&editor->screen))
        AskForCursorReport(editor->reports, now);
}

void ShowLineAfresh(LineEditor *editor)
{
    // The outcome is taken and dropped: left in the exchange, it would have the next
    // DrawReportOutcome draw for a question that no longer matters.
    GiveUpAwaitedReport(editor->reports);  // what the screen showed is drawn over
    unsigned row = 0, column = 0;
    TakeReportOutcome(editor->reports, &row, &column);
    ShowPromptAndLineOnCursorRow(&editor->screen);
}

void SendLineEditorScreen(LineEditor *editor)
{
    SendScreenBytes(&editor->screen);
}

void RecordLineShown(const LineEditor *editor, void (*record)(const char *bytes, size_t count))
{
    // The record function is called once for each unit that draws something, then once for the
    // newline, so it must append.
    RecordLineAsDrawn(&editor->screen, record);
}

/* For the editing loop: a stop, a continue and a signal that ends the run ---------------- */

void SetLineEditorSize(LineEditor *editor, size_t columns, size_t rows)
{
    SetScreenSize(&editor->screen, columns, rows);
}

bool HasLineEditorSize(const LineEditor *editor, size_t columns, size_t rows)
{
    return HasLineScreenSize(&editor->screen, columns, rows);
}

size_t FindRouteBelowInput(const LineEditor *editor, char *bytes)
{
    return FindRouteToInputEnd(&editor->screen, bytes);
}

// Lines edited at a terminal: the keys the platform layer reads, fed to the line editor
// one at a time, and the finished line handed to the input stream. Keys typed beyond the
// line wait here, each shown only when the drill reads its line.
#include <cstring>

#include "console/console_stream.h"
#include "console/line_editor.h"
#include "platform/platform.h"

enum EditingState { NotYetDecided, EditingLines, ReadingPlainly };
static EditingState Editing = NotYetDecided;

static char PendingKeys[64 * 1024];
static size_t PendingNext, PendingEnd;

// How long the rest of an escape sequence may take to arrive before its Esc counts alone.
constexpr int EscapeSequenceMilliseconds = 50;

// A failure is told by the next write of the drill's own output.
static void SendToTerminal(const char *bytes, size_t count)
{
    WriteAllToFile(StandardOutput, bytes, count);
}

static void StartEditing(LineEditor *editor, char *line, size_t capacity)
{
    size_t columns, rows;
    FindTerminalSize(&columns, &rows);
    StartLineEditor(editor, line, capacity, TextShownOnTerminal(), columns, rows, SendToTerminal);
}

static void TakeTerminalEvent(LineEditor *editor, TerminalEvent event)
{
    if (event == TerminalContinued) {
        ShowLineAfresh(editor, false);
    } else if (event == TerminalResized) {
        size_t columns, rows;
        FindTerminalSize(&columns, &rows);
        ResizeLineEditor(editor, columns, rows);
    }
}

// The keys already read, up to the end of the line or of the keys.
static EditorKeyResult EditPendingKeys(LineEditor *editor)
{
    while (PendingNext < PendingEnd) {
        auto key = static_cast<unsigned char>(PendingKeys[PendingNext++]);
        if (IsSuspendKey(key)) {
            SendLineEditorScreen(editor);
            if (StopForSuspendKey())
                ShowLineAfresh(editor, false);
            continue;
        }
        EditorKeyResult result = EditLineWithKey(editor, key);
        if (result != EditorWantsMore)
            return result;
    }
    return EditorWantsMore;
}

// Reads what keys are ready; false at the end of the terminal's input or a failed read.
static bool ReadKeysReady(bool *failed)
{
    long count = ReadTerminalKeys(PendingKeys, sizeof PendingKeys);
    if (count <= 0) {
        *failed = count < 0;
        return false;  // 0: the terminal hung up
    }
    PendingNext = 0;
    PendingEnd = static_cast<size_t>(count);
    return true;
}

// Edits keys until the line or the input ends; a failed read or wait sets *failed.
static EditorKeyResult EditUntilLineEnds(LineEditor *editor, bool *failed)
{
    for (;;) {
        EditorKeyResult result = EditPendingKeys(editor);
        if (result != EditorWantsMore)
            return result;
        SendLineEditorScreen(editor);
        // An Esc that ends the keys read may be the start of a sequence still on its way.
        int limit = IsEditorInEscape(editor) ? EscapeSequenceMilliseconds : -1;
        TerminalEvent event = WaitForTerminal(limit);
        if (event == TerminalWaitEnded && limit >= 0)
            GiveUpAwaitedKeys(editor);
        else if (event == TerminalKeysReady && !ReadKeysReady(failed))
            return EditorInputEnded;
        else if (event == TerminalFailed)
            return *failed = true, EditorInputEnded;
        TakeTerminalEvent(editor, event);
    }
}

static long EditOneLine(char *buffer, size_t size)
{
    LineEditor editor;
    StartEditing(&editor, buffer, size - 1);
    bool failed = false;
    EditorKeyResult result = EditUntilLineEnds(&editor, &failed);
    SendLineEditorScreen(&editor);
    if (failed)
        return -1;
    if (result == EditorInputEnded)
        return 0;
    RecordLineShown(&editor, NoteShownText);
    buffer[editor.line.length] = '\n';
    return static_cast<long>(editor.line.length + 1);
}

long ReadEditedLine(InputStream *input, char *buffer, size_t size)
{
    if (Editing == NotYetDecided)
        Editing = TakeTerminalForEditing() ? EditingLines : ReadingPlainly;
    if (Editing == ReadingPlainly)
        return ReadPlainly(input, buffer, size);
    return EditOneLine(buffer, size);
}

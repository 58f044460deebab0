// Lines edited at a terminal of a POSIX system: the keys the platform layer reads, fed to
// the line editor one at a time, and the finished line handed to the input stream. Keys
// typed beyond the line wait with the terminal, each shown only when the drill reads its
// line; what follows the last line is left there for whoever reads the terminal next.
#include <cerrno>
#include <cstring>

#include "console/console_stream.h"
#include "editor/line_editor.h"
#include "platform/platform.h"
#include "platform/terminal.h"

enum EditingState { NotYetDecided, EditingLines, ReadingPlainly };
static EditingState Editing = NotYetDecided;
static size_t LongestLine;
// The program came to the foreground only at its first read: the shell wrote after the
// prompt, which is shown again.
static bool PromptBehindShell;

// How long the rest of an escape sequence may take to arrive before its Esc counts alone:
// readline's wait, long enough for a key's bytes split over a slow link.
constexpr int EscapeSequenceMilliseconds = 500;
// A window dragged through many sizes sends a run of resizes: the line is drawn once no
// other has come for this long.
constexpr int ResizeSettleMilliseconds = 100;

// The questions about the cursor's place and their answers, which may come after the line
// they were asked for has ended. While answers are still to come, a signal's handler reads
// them too (ReadAnswersForSignal): the loop changes the exchange only with the signals held
// back then.
static CursorReportExchange Reports;

// In the handler of a signal that gives the terminal back: the answers still to come read,
// and forgotten once their time has passed; keys typed before them are kept for after a stop.
static void ReadAnswersForSignal()
{
    if (ReadAnswersStillToCome(&Reports, WaitForTerminalByte, MillisecondsNow) == AnswersTooLate)
        ForgetOutstandingReports(&Reports);
}

// Holds the signals back where answers are still to come, for a change of the exchange; true
// when it did (LetSignalsIn after it).
static bool HoldBackSignalsForAnswers()
{
    bool hold = IsReportOutstanding(&Reports);
    if (hold)
        HoldBackSignals();
    return hold;
}

void StartLineEditing(size_t longestLine)
{
    LongestLine = longestLine;
    StartCursorReportExchange(&Reports);
    KeepAnswerReader(ReadAnswersForSignal);
    TerminalHold hold = PutTerminalInEditorMode();
    if (hold != TerminalInBackground)
        Editing = hold == TerminalInEditorMode ? EditingLines : ReadingPlainly;
}

// Started in the background, the program decides at its first read, in the foreground: the
// modes it sees there are the terminal's own, not those of the shell's line editor.
static void DecideInForeground()
{
    if (!WaitUntilInForeground())
        Editing = ReadingPlainly;  // a read there fails as it would for any program
    else
        Editing = PutTerminalInEditorMode() == TerminalInEditorMode ? EditingLines : ReadingPlainly;
    PromptBehindShell = Editing == EditingLines;
}

// A failure is told by the next write of the drill's own output.
static void SendToTerminal(const char *bytes, size_t count)
{
    WriteAllToFile(StandardOutput, bytes, count);
}

// Keeps, for the platform layer to send before it gives the terminal back for a signal, the
// bytes that take the cursor to the line's end: a few movements, whatever the line's rows.
static void KeepRouteToLineEnd(const LineEditor *editor)
{
    char route[LineScreenRouteRoom];
    KeepRouteBelowInput(route, FindRouteBelowInput(editor, route));
}

// The terminal's size as the system gives it now, the one place the loop asks for it: at a
// line's start, after a resize and after a continue; the line's screen keeps the size it
// lays out at. True when that is not this size (or there is no screen yet).
static bool AskTerminalSize(const LineEditor *editor, size_t *columns, size_t *rows)
{
    FindTerminalSize(columns, rows);
    return editor == nullptr || !HasLineEditorSize(editor, *columns, *rows);
}

static void StartEditing(LineEditor *editor, char *line, size_t capacity)
{
    size_t columns, rows;
    AskTerminalSize(nullptr, &columns, &rows);
    StartLineEditor(editor, line, capacity, TextShownOnTerminal(), columns, rows, &Reports,
                    SendToTerminal);
}

// Reads one byte the terminal sent, if one is ready, into the editor: 1, 0 when none is, -1
// with errno set. Read and taken together, so that a handler that reads the answers on
// meets the bytes in their order.
static long ReadTerminalByte(LineEditor *editor)
{
    bool held = HoldBackSignalsForAnswers();
    char byte;
    long count = ReadKeyIfReady(&byte);
    int savedError = errno;
    if (count == 1)
        TakeTerminalByteOfEditor(editor, static_cast<unsigned char>(byte));
    if (held)
        LetSignalsIn();
    errno = savedError;
    return count;
}

// Whether a key may end the line, and with it the run.
static bool MayEndLine(unsigned char key)
{
    return key == '\r' || key == '\n' || key == '\x04' || IsSuspendKey(key);
}

// Reads the keys that wait with the terminal into the exchange, up to the first that may end
// the line, or until none waits or there is no room for more.
static void ReadKeysTypedAhead(LineEditor *editor)
{
    char byte;
    while (IsRoomForTerminalByte(&Reports) && AreKeysWaiting() && ReadKeyIfReady(&byte) == 1) {
        TakeTerminalByteOfEditor(editor, static_cast<unsigned char>(byte));
        if (MayEndLine(static_cast<unsigned char>(byte)))
            return;
    }
}

// Draws the screen at the terminal's size if that is not the size the editor has; false
// when it is. The terminal's answer to where its cursor is would come after every key that
// waits with it; reading keys past the line that ends the run to reach it would take them
// from whoever reads the terminal next. So the keys typed ahead are read up to the first
// that may end the line, and the terminal is asked only if no more wait; else the prompt and
// the line are drawn as no report tells.
static bool RedrawIfResized(LineEditor *editor)
{
    size_t columns, rows;
    if (!AskTerminalSize(editor, &columns, &rows))
        return false;
    HoldBackSignals();
    ReadKeysTypedAhead(editor);
    if (AreKeysWaiting())
        ResizeLineEditorUnasked(editor, columns, rows);
    else
        ResizeLineEditor(editor, columns, rows, MillisecondsNow());
    LetSignalsIn();
    return true;
}

// After a continue: in the foreground, the line drawn once, at the terminal's size now, if
// a stop let the shell write, which the terminal's cursor tells where the modes do not (a
// shell that gives a stopped job back its modes); in the background, nothing drawn until
// the foreground comes. False where it never can.
static bool ReturnAfterContinue(LineEditor *editor)
{
    ContinuedState state;
    while ((state = ReturnToTerminalAfterContinue()) == ContinuedInBackground) {
        if (!WaitUntilInForeground()) {
            errno = EIO;  // what a read from the background gets
            return false;
        }
    }
    if (state == ContinuedUndisturbed) {
        if (!RedrawIfResized(editor)) {
            HoldBackSignals();
            CheckScreenAfterContinue(editor, MillisecondsNow());
            LetSignalsIn();
        }
        return true;
    }
    size_t columns, rows;
    AskTerminalSize(editor, &columns, &rows);
    SetLineEditorSize(editor, columns, rows);
    ShowLineAfresh(editor);
    return true;
}

// False when the program cannot go on at the terminal (errno says why).
static bool RespondToTerminalEvent(LineEditor *editor, TerminalEvent event)
{
    if (event == TerminalResized) {
        do
            event = WaitForTerminal(ResizeSettleMilliseconds);
        while (event == TerminalResized);
        if (event != TerminalContinued)
            RedrawIfResized(editor);
    }
    if (event == TerminalContinued && !ReturnAfterContinue(editor))
        return false;
    return event != TerminalFailed;
}

// Reads the answers still to come, for as long as they may be late, so that none reaches
// whoever reads the terminal next, and nothing after the last of them; keys typed before
// them are kept for the next line. A terminal that has not answered by then is taken to
// answer no more. Keys that fill the store leave the answers to the next line's reading.
static void ReadLateReports()
{
    if (!HoldBackSignalsForAnswers())
        return;
    if (ReadAnswersStillToCome(&Reports, WaitForTerminalByte, MillisecondsNow) == AnswersTooLate)
        ForgetOutstandingReports(&Reports);
    LetSignalsIn();
}

// Sends the screen's bytes and keeps the route below the input for a signal, together.
static void SendScreenAndKeepRoute(LineEditor *editor)
{
    HoldBackSignals();
    SendLineEditorScreen(editor);
    KeepRouteToLineEnd(editor);
    LetSignalsIn();
}

// Feeds one key to the editor, or stops for the suspend key.
static EditorKeyResult EditWithKey(LineEditor *editor, unsigned char key, bool *failed)
{
    if (!IsSuspendKey(key))
        return EditLineWithKey(editor, key);
    ReadLateReports();
    SendScreenAndKeepRoute(editor);
    if (StopForSuspendKey() && !ReturnAfterContinue(editor))
        *failed = true;
    return *failed ? EditorInputEnded : EditorWantsMore;
}

// How long to wait for the terminal: for the rest of an answer begun, in its own time; until
// a report awaited is due; or for the rest of an escape sequence; -1 for no limit.
static int WaitLimit(const LineEditor *editor)
{
    if (IsReportUnfinished(&Reports))
        return static_cast<int>(LateReportMilliseconds);
    long long due = MillisecondsUntilReportDue(&Reports, MillisecondsNow());
    if (due >= 0)
        return static_cast<int>(due);
    return IsEditorAwaitingBytes(editor) ? EscapeSequenceMilliseconds : -1;
}

// Edits keys until the line or the input ends; a failed read or wait sets *failed.
static EditorKeyResult EditUntilLineEnds(LineEditor *editor, bool *failed)
{
    bool keysReady = false;  // the wait said so: a read that finds none then is a hang-up
    for (;;) {
        unsigned char key;
        bool held = HoldBackSignalsForAnswers();
        bool taken = TakeTypedKey(editor, &key);
        if (held)
            LetSignalsIn();
        if (taken) {
            EditorKeyResult result = EditWithKey(editor, key, failed);
            if (result != EditorWantsMore)
                return result;
            continue;
        }
        // A report answers for the size the terminal has when it sends it: one resized again
        // after the question was asked is drawn again, before its signal has come. A key
        // read after a resize was signalled is drawn at the new size: the resize is taken
        // first. (While a report is awaited, there is room for the byte: the exchange gives
        // the report up before its store is full.) The keys typed ahead that the redraw read
        // are taken before any other is read: one of them may end the run, and what follows
        // it is the shell's.
        if ((Reports.state == ReportAwaited || IsResizeSignalled()) && AreKeysWaiting() &&
            RedrawIfResized(editor)) {
            keysReady = false;  // the keys typed ahead are read: none may be left to read
            continue;
        }
        long count = ReadTerminalByte(editor);
        if (count < 0 && errno == EINTR) {
            // A stop may have come: what the terminal holds now is looked at first.
            if (!RespondToTerminalEvent(editor, WaitForTerminal(0)))
                return *failed = true, EditorInputEnded;
            continue;
        }
        if (count < 0 || (count == 0 && keysReady)) {
            *failed = count < 0;
            return EditorInputEnded;
        }
        keysReady = false;
        if (count == 1)
            continue;
        SendScreenAndKeepRoute(editor);
        int limit = WaitLimit(editor);
        TerminalEvent event = limit == 0 ? TerminalWaitEnded : WaitForTerminal(limit);
        if (event == TerminalWaitEnded && limit >= 0) {
            held = HoldBackSignalsForAnswers();
            GiveUpAwaitedKeys(editor);
            if (held)
                LetSignalsIn();
        }
        keysReady = event == TerminalKeysReady;
        if (!RespondToTerminalEvent(editor, event))
            return *failed = true, EditorInputEnded;
    }
}

static long EditOneLine(char *buffer, size_t size)
{
    LineEditor editor;
    StartEditing(&editor, buffer, size - 1 < LongestLine ? size - 1 : LongestLine);
    if (PromptBehindShell)
        ShowLineAfresh(&editor);
    PromptBehindShell = false;
    bool failed = false;
    EditorKeyResult result = EditUntilLineEnds(&editor, &failed);
    if (!failed)
        ReadLateReports();
    SendLineEditorScreen(&editor);
    KeepRouteBelowInput(nullptr, 0);
    if (failed)
        return -1;
    if (result == EditorInputEnded)
        return 0;
    RecordLineShown(&editor, RecordShownText);
    buffer[editor.line.length] = '\n';
    return static_cast<long>(editor.line.length + 1);
}

// A terminal that is not edited hands over what it holds: in canonical mode a line a read
// (or what Ctrl-D ended), in another mode all that was pasted. There it is read a byte at a
// time up to the line's newline, so that each line pasted is one the drill reads, and none
// is fetched to be thrown away as typed ahead.
static long ReadOneLinePlainly(InputStream *input, char *buffer, size_t size)
{
    if (IsTerminalCanonical())
        return ReadPlainly(input, buffer, size);
    size_t taken = 0;
    while (taken < size) {
        long count = ReadPlainly(input, buffer + taken, 1);
        if (count <= 0)
            return taken > 0 ? static_cast<long>(taken) : count;
        if (buffer[taken++] == '\n')
            break;
    }
    return static_cast<long>(taken);
}

long ReadEditedLine(InputStream *input, char *buffer, size_t size)
{
    if (Editing == NotYetDecided)
        DecideInForeground();
    if (Editing == ReadingPlainly)
        return ReadOneLinePlainly(input, buffer, size);
    return EditOneLine(buffer, size);
}

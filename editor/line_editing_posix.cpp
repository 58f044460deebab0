// Lines edited at a terminal of a POSIX system: the keys the platform layer reads, fed to
// the line editor one at a time, and the finished line handed to the input stream. Keys
// typed beyond the line wait with the terminal, each shown only when the drill reads its
// line; what follows the last line is left there for whoever reads the terminal next.
#include "editor/line_editing_posix.h"

#include <cerrno>
#include <cstring>

#include "console/console_stream.h"
#include "platform/platform.h"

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

static const TerminalPort PlatformTerminal = {
    WaitForTerminal,
    ReadKeyIfReady,
    AreKeysWaiting,
    IsResizeSignalled,
    FindTerminalSize,
    MillisecondsNow,
    ReturnToTerminalAfterContinue,
    WaitUntilInForeground,
    IsSuspendKey,
    StopForSuspendKey,
    KeepRouteBelowInput,
    HoldBackSignals,
    LetSignalsIn,
};
// The loop of every line of the run: what came while a line's answers were read is the next's.
static EditingLoop Loop = {
    &PlatformTerminal, nullptr, LineDone, EditorWantsMore, false, false, false, false};

// In the handler of a signal that gives the terminal back: the answers still to come read,
// and forgotten once their time has passed; keys typed before them are kept for after a stop.
// It reads apart from the loop, which it has interrupted.
static void ReadAnswersForSignal()
{
    if (ReadAnswersStillToCome(&Reports, WaitForTerminalByte, MillisecondsNow) == AnswersTooLate)
        ForgetOutstandingReports(&Reports);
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

// Holds back the signals where answers are still to come, for a change of the exchange; true
// when it did (LetSignalsInIfHeld after it).
static bool HoldBackSignalsForAnswers(const EditingLoop *loop)
{
    bool hold = IsReportOutstanding(loop->editor->reports);
    if (hold)
        loop->terminal->holdBackSignals();
    return hold;
}

static void LetSignalsInIfHeld(const EditingLoop *loop, bool held)
{
    if (held)
        loop->terminal->letSignalsIn();
}

// Keeps, for the platform layer to send before it gives the terminal back for a signal, the
// bytes that take the cursor to the line's end: a few movements, whatever the line's rows.
static void KeepRouteToLineEnd(const EditingLoop *loop)
{
    char route[LineScreenRouteRoom];
    loop->terminal->keepRouteBelowInput(route, FindRouteBelowInput(loop->editor, route));
}

// The terminal's size as the system gives it now, the one place the loop asks for it: at a
// line's start, after a resize and after a continue; the line's screen keeps the size it
// lays out at. True when that is not this size (or there is no screen yet).
static bool AskTerminalSize(const TerminalPort *terminal, const LineEditor *editor, size_t *columns,
                            size_t *rows)
{
    terminal->findTerminalSize(columns, rows);
    return editor == nullptr || !HasLineEditorSize(editor, *columns, *rows);
}

static void StartEditing(LineEditor *editor, char *line, size_t capacity)
{
    size_t columns, rows;
    AskTerminalSize(Loop.terminal, nullptr, &columns, &rows);
    StartLineEditor(editor, line, capacity, TextShownOnTerminal(), columns, rows, &Reports,
                    SendToTerminal);
}

// Reads one byte the terminal sent, if one is ready, into the exchange (while the line is
// edited, through the editor, which draws what a report tells): 1, 0 when none is, -1 with
// errno set. Read and taken together, so that a handler that reads the answers on meets the
// bytes in their order.
static long ReadTerminalByte(EditingLoop *loop)
{
    bool held = HoldBackSignalsForAnswers(loop);
    char byte;
    long count = loop->terminal->readKeyIfReady(&byte);
    int savedError = errno;
    if (count == 1 && loop->state == KeysEditLine)
        TakeTerminalByteOfEditor(loop->editor, static_cast<unsigned char>(byte));
    else if (count == 1)
        TakeTerminalByte(loop->editor->reports, static_cast<unsigned char>(byte));
    LetSignalsInIfHeld(loop, held);
    errno = savedError;
    return count;
}

// Whether a key may end the line, and with it the run.
static bool MayEndLine(const EditingLoop *loop, unsigned char key)
{
    return key == '\r' || key == '\n' || key == '\x04' || loop->terminal->isSuspendKey(key);
}

// Reads the keys that wait with the terminal into the exchange, up to the first that may end
// the line, or until none waits or there is no room for more.
static void ReadKeysTypedAhead(EditingLoop *loop)
{
    char byte;
    while (IsRoomForTerminalByte(loop->editor->reports) && loop->terminal->areKeysWaiting() &&
           loop->terminal->readKeyIfReady(&byte) == 1) {
        TakeTerminalByteOfEditor(loop->editor, static_cast<unsigned char>(byte));
        if (MayEndLine(loop, static_cast<unsigned char>(byte)))
            return;
    }
}

// Draws the screen at the terminal's size if that is not the size the editor has; false
// when it is. The terminal's answer to where its cursor is would come after every key that
// waits with it; reading keys past the line that ends the run to reach it would take them
// from whoever reads the terminal next. So the keys typed ahead are read up to the first
// that may end the line, and the terminal is asked only if no more wait; else the prompt and
// the line are drawn as no report tells. Keys the last wait told of may all be read then.
static bool RedrawIfResized(EditingLoop *loop)
{
    size_t columns, rows;
    if (!AskTerminalSize(loop->terminal, loop->editor, &columns, &rows))
        return false;
    loop->terminal->holdBackSignals();
    ReadKeysTypedAhead(loop);
    if (loop->terminal->areKeysWaiting())
        ResizeLineEditorUnasked(loop->editor, columns, rows);
    else
        ResizeLineEditor(loop->editor, columns, rows, loop->terminal->millisecondsNow());
    loop->terminal->letSignalsIn();
    loop->keysReady = false;
    return true;
}

// After a continue: in the foreground, the line drawn once, at the terminal's size now, if
// a stop let the shell write, which the terminal's cursor tells where the modes do not (a
// shell that gives a stopped job back its modes); in the background, nothing drawn until
// the foreground comes. False where it never can.
static bool ReturnAfterContinue(EditingLoop *loop)
{
    const TerminalPort *terminal = loop->terminal;
    ContinuedState state;
    while ((state = terminal->returnToTerminalAfterContinue()) == ContinuedInBackground) {
        if (!terminal->waitUntilInForeground()) {
            errno = EIO;  // what a read from the background gets
            return false;
        }
    }
    if (state == ContinuedUndisturbed) {
        if (!RedrawIfResized(loop)) {
            terminal->holdBackSignals();
            CheckScreenAfterContinue(loop->editor, terminal->millisecondsNow());
            terminal->letSignalsIn();
        }
        return true;
    }
    size_t columns, rows;
    AskTerminalSize(terminal, loop->editor, &columns, &rows);
    SetLineEditorSize(loop->editor, columns, rows);
    ShowLineAfresh(loop->editor);
    return true;
}

// The line or the input ended (failed: the terminal cannot be read); the answers still to
// come are read then, unless it failed.
static void EndLine(EditingLoop *loop, EditorKeyResult result, bool failed)
{
    loop->result = result;
    loop->failed = failed;
    loop->state = failed ? LineDone : AnswersAfterLine;
}

// Takes an event while keys edit the line; false when the program cannot go on at the
// terminal (errno says why). A resize is drawn once the resizes stop; at the end of the
// time waited for, what the editor awaited (an escape sequence's rest, a report) is given up.
static bool RespondToTerminalEvent(EditingLoop *loop, TerminalEvent event)
{
    if (event == TerminalResized) {
        loop->state = ResizeSettling;
    } else if (event == TerminalWaitEnded) {
        bool held = HoldBackSignalsForAnswers(loop);
        GiveUpAwaitedKeys(loop->editor);
        LetSignalsInIfHeld(loop, held);
    } else if (event == TerminalContinued) {
        return ReturnAfterContinue(loop);
    }
    return event != TerminalFailed;
}

// Takes an event while resizes come: another waits again; whatever else comes ends them
// (the settling time too), and the line is drawn at the size they left (after a continue,
// as the continue draws it).
static bool SettleResize(EditingLoop *loop, TerminalEvent event)
{
    if (event == TerminalResized)
        return true;
    loop->state = KeysEditLine;
    if (event == TerminalContinued)
        return ReturnAfterContinue(loop);
    RedrawIfResized(loop);
    return event != TerminalFailed;
}

// Sends the screen's bytes and keeps the route below the input for a signal, together.
static void SendScreenAndKeepRoute(EditingLoop *loop)
{
    loop->terminal->holdBackSignals();
    SendLineEditorScreen(loop->editor);
    KeepRouteToLineEnd(loop);
    loop->terminal->letSignalsIn();
}

// The answers before the suspend key's stop are read: the stop, and after the continue the
// line again. A stop that was ignored or dropped leaves the editing as it was.
static void StopForKey(EditingLoop *loop)
{
    SendScreenAndKeepRoute(loop);
    loop->state = KeysEditLine;
    if (!loop->terminal->stopForSuspendKey())
        return;
    loop->continueHeld = false;  // the stop's own continue is looked at now
    if (!ReturnAfterContinue(loop))
        EndLine(loop, EditorInputEnded, true);
}

// No answer is left to read, or none can be: the stop, or the line is done.
static void LeaveAnswers(EditingLoop *loop)
{
    if (loop->state == AnswersBeforeStop)
        StopForKey(loop);
    else
        loop->state = LineDone;
}

// A terminal that has not answered in time, or can no longer be read, is taken to answer
// no more.
static void ForgetAnswers(EditingLoop *loop)
{
    bool held = HoldBackSignalsForAnswers(loop);
    ForgetOutstandingReports(loop->editor->reports);
    LetSignalsInIfHeld(loop, held);
    LeaveAnswers(loop);
}

static bool IsReadingAnswers(const EditingLoop *loop)
{
    return loop->state == AnswersBeforeStop || loop->state == AnswersAfterLine;
}

// Takes an event while answers are read: a resize or a continue is kept for the line's
// next wait; at the end of their time, or where the terminal cannot be waited for, the
// answers still to come are forgotten.
static void TakeEventWhileReadingAnswers(EditingLoop *loop, TerminalEvent event)
{
    if (event == TerminalResized)
        loop->resizeHeld = true;
    else if (event == TerminalContinued)
        loop->continueHeld = true;
    else if (event == TerminalWaitEnded || event == TerminalFailed)
        ForgetAnswers(loop);
}

// Hands an event to the routine that takes it in the loop's state. TerminalWaitEnded is the
// end of the time waited for: a wait woken with nothing new is no event.
static void TakeEvent(EditingLoop *loop, TerminalEvent event)
{
    bool goesOn = true;
    if (loop->state == KeysEditLine)
        goesOn = RespondToTerminalEvent(loop, event);
    else if (loop->state == ResizeSettling)
        goesOn = SettleResize(loop, event);
    else if (IsReadingAnswers(loop))
        TakeEventWhileReadingAnswers(loop, event);
    if (!goesOn)
        EndLine(loop, EditorInputEnded, true);
}

// The terminal said bytes wait and none came (it hung up), or a read failed: the input ends,
// or the answers still to come are forgotten.
static void TakeHangUp(EditingLoop *loop, bool failed)
{
    if (IsReadingAnswers(loop))
        ForgetAnswers(loop);
    else
        EndLine(loop, EditorInputEnded, failed);
}

// How long to wait for the terminal, in the loop's state: while keys edit the line, for the
// rest of an answer begun, in its own time; until a report awaited is due; or for the rest
// of an escape sequence; -1 for no limit. While resizes come, the time that tells they have
// stopped; while answers are read, the time left for them.
static int WaitLimit(const EditingLoop *loop)
{
    const CursorReportExchange *reports = loop->editor->reports;
    long long now = loop->terminal->millisecondsNow();
    if (loop->state == ResizeSettling)
        return ResizeSettleMilliseconds;
    long long left = 0;
    if (loop->state != KeysEditLine)
        return NextAnswerToRead(reports, now, &left) == AnswerAwaited ? static_cast<int>(left) : 0;
    if (IsReportUnfinished(reports))
        return static_cast<int>(LateReportMilliseconds);
    long long due = MillisecondsUntilReportDue(reports, now);
    if (due >= 0)
        return static_cast<int>(due);
    return IsEditorAwaitingBytes(loop->editor) ? EscapeSequenceMilliseconds : -1;
}

// The one wait for the terminal: for bytes, a resize or a continue, at most milliseconds
// (-1: no limit). Where keys edit the line, what came while answers were read comes first.
static TerminalEvent WaitForEvent(EditingLoop *loop, int milliseconds)
{
    loop->keysReady = false;
    if (loop->state == KeysEditLine && loop->continueHeld) {
        loop->continueHeld = false;
        return TerminalContinued;
    }
    if (loop->state == KeysEditLine && loop->resizeHeld) {
        loop->resizeHeld = false;
        return TerminalResized;
    }
    TerminalEvent event = loop->terminal->waitForTerminal(milliseconds);
    loop->keysReady = event == TerminalKeysReady;
    return event;
}

// Waits for the next event, with the screen sent first while keys edit the line, and takes it.
static void WaitAndTakeEvent(EditingLoop *loop)
{
    if (loop->state == KeysEditLine)
        SendScreenAndKeepRoute(loop);
    int limit = WaitLimit(loop);
    loop->keysReady = false;
    TerminalEvent event = limit == 0 ? TerminalWaitEnded : WaitForEvent(loop, limit);
    if (event != TerminalWaitEnded || limit >= 0)
        TakeEvent(loop, event);
}

// Reads a byte the terminal holds; where none waits, waits for the next event and takes it.
static void ReadOrWaitForEvent(EditingLoop *loop)
{
    long count = ReadTerminalByte(loop);
    if (count == 1) {
        loop->keysReady = false;
        return;
    }
    if (count < 0 && errno == EINTR) {
        // A stop may have come: what the terminal holds now is looked at first.
        TerminalEvent event = WaitForEvent(loop, 0);
        if (event != TerminalWaitEnded)
            TakeEvent(loop, event);
        return;
    }
    if (count < 0 || loop->keysReady)
        TakeHangUp(loop, count < 0);
    else
        WaitAndTakeEvent(loop);
}

// A report answers for the size the terminal has when it sends it: one resized again after
// the question was asked is drawn again, before its signal has come. A key read after a
// resize was signalled (or held while answers were read) is drawn at the new size: the
// resize is taken first. (While a report is awaited, there is room for the byte: the
// exchange gives the report up before its store is full.) True when it drew: the keys typed
// ahead that the redraw read are taken before any other is read, since one of them may end
// the run, and what follows it is the shell's.
static bool RedrawBeforeReading(EditingLoop *loop)
{
    bool mayHaveResized = IsReportAwaited(loop->editor->reports) ||
                          loop->terminal->isResizeSignalled() || loop->resizeHeld;
    return mayHaveResized && loop->terminal->areKeysWaiting() && RedrawIfResized(loop);
}

// While keys edit the line: a key that goes on is edited (the suspend key first has the
// answers still to come read); else the terminal is read, or waited for.
static void StepWhileEditing(EditingLoop *loop)
{
    unsigned char key;
    bool held = HoldBackSignalsForAnswers(loop);
    bool taken = TakeTypedKey(loop->editor, &key);
    LetSignalsInIfHeld(loop, held);
    if (taken && loop->terminal->isSuspendKey(key)) {
        loop->state = AnswersBeforeStop;
    } else if (taken) {
        EditorKeyResult result = EditLineWithKey(loop->editor, key);
        if (result != EditorWantsMore)
            EndLine(loop, result, false);
    } else if (!RedrawBeforeReading(loop)) {
        ReadOrWaitForEvent(loop);
    }
}

// While answers are read, as NextAnswerToRead says: each byte up to the last answer still to
// come, never one past it, which stays with the terminal for whoever reads next, and none
// without room for it (the answers are then left to the next line's reading).
static void StepWhileReadingAnswers(EditingLoop *loop)
{
    long long left = 0;
    AnswersRead next =
        NextAnswerToRead(loop->editor->reports, loop->terminal->millisecondsNow(), &left);
    if (next == AnswerAwaited)
        ReadOrWaitForEvent(loop);
    else if (next == AnswersTooLate)
        ForgetAnswers(loop);
    else
        LeaveAnswers(loop);
}

void StartEditingLoop(EditingLoop *loop, LineEditor *editor)
{
    loop->editor = editor;
    loop->state = KeysEditLine;
    loop->result = EditorWantsMore;
    loop->failed = false;
    loop->keysReady = false;
}

void StepEditingLoop(EditingLoop *loop)
{
    switch (loop->state) {
    case KeysEditLine:
        StepWhileEditing(loop);
        break;
    case ResizeSettling:
        WaitAndTakeEvent(loop);
        break;
    case AnswersBeforeStop:
    case AnswersAfterLine:
        StepWhileReadingAnswers(loop);
        break;
    case LineDone:
        break;
    }
}

static long EditOneLine(char *buffer, size_t size)
{
    LineEditor editor;
    StartEditing(&editor, buffer, size - 1 < LongestLine ? size - 1 : LongestLine);
    if (PromptBehindShell)
        ShowLineAfresh(&editor);
    PromptBehindShell = false;
    StartEditingLoop(&Loop, &editor);
    while (Loop.state != LineDone)
        StepEditingLoop(&Loop);
    SendLineEditorScreen(&editor);
    KeepRouteBelowInput(nullptr, 0);
    if (Loop.failed)
        return -1;
    if (Loop.result == EditorInputEnded)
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

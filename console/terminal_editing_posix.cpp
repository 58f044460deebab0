// The line editor at a POSIX terminal: its modes, the keys read, and the signals that
// must find the terminal in the mode it had at start.
#include "console/terminal_editing.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/select.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "console/line_editor.h"
#include "platform/platform.h"

static bool Editing;
static termios StartModes;
static volatile sig_atomic_t InEditorMode;
static volatile sig_atomic_t Continued;
static volatile sig_atomic_t Resized;

// Keys read from the terminal and not yet edited: the lines pasted after the current one
// wait here until the drill reads them, each shown only then.
static char PendingKeys[64 * 1024];
static size_t PendingNext, PendingEnd;

// The last lines the terminal showed, the prompt last: what the editor draws a screen from.
static char EarlierOutput[4096];
static size_t EarlierOutputLength;

static void RestoreStartModes()
{
    tcsetattr(StandardInput, TCSANOW, &StartModes);
}

static bool EnterEditorMode()
{
    termios modes = StartModes;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl-Z comes as a key: see StopForSuspendKey
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    if (tcsetattr(StandardInput, TCSANOW, &modes) != 0)
        return false;
    InEditorMode = 1;
    return true;
}

static void LeaveEditorMode()
{
    InEditorMode = 0;
    RestoreStartModes();
}

static void SetHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);  // no SA_RESTART: a read waiting is woken
}

// Sends signalNumber again with its default action, now unblocked.
static void ActAsTheSignalWould(int signalNumber)
{
    SetHandler(signalNumber, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, signalNumber);
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
    raise(signalNumber);
}

static void EndAsTheSignalWould(int signalNumber)
{
    if (InEditorMode)
        RestoreStartModes();
    ActAsTheSignalWould(signalNumber);
}

// SIGTSTP sent from elsewhere: the terminal in its starting mode while stopped; on fg the
// line is taken up again.
static void StopAsTheSignalWould(int signalNumber)
{
    int savedError = errno;
    if (InEditorMode)
        RestoreStartModes();
    ActAsTheSignalWould(signalNumber);
    SetHandler(signalNumber, StopAsTheSignalWould);
    Continued = 1;
    errno = savedError;
}

static void NoteResize(int)
{
    Resized = 1;
}

// Takes over a signal whose action is the default, so that it restores the terminal first.
static void TakeOverSignal(int signalNumber, void (*handler)(int))
{
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        SetHandler(signalNumber, handler);
}

static bool AreTheSameTerminal(int first, int second)
{
    struct stat one {
    }, other{};
    return isatty(first) == 1 && isatty(second) == 1 && fstat(first, &one) == 0 &&
           fstat(second, &other) == 0 && S_ISCHR(one.st_mode) && one.st_rdev == other.st_rdev;
}

void PrepareTerminalEditing()
{
    if (!AreTheSameTerminal(StandardInput, StandardOutput) ||
        tcgetattr(StandardInput, &StartModes) != 0 || (StartModes.c_lflag & ICANON) == 0 ||
        (StartModes.c_lflag & ECHO) == 0)
        return;
    Editing = true;
    const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    for (int signalNumber : endingSignals)
        TakeOverSignal(signalNumber, EndAsTheSignalWould);
    TakeOverSignal(SIGTSTP, StopAsTheSignalWould);
    SetHandler(SIGWINCH, NoteResize);
}

bool IsEditingTerminalLines()
{
    return Editing;
}

// Keeps the last bytes of what the terminal showed, dropping whole lines from the start.
static void KeepShownByte(char byte)
{
    if (EarlierOutputLength + 1 >= sizeof EarlierOutput) {
        char *newline = static_cast<char *>(memchr(EarlierOutput, '\n', EarlierOutputLength));
        size_t dropped = newline != nullptr ? static_cast<size_t>(newline - EarlierOutput) + 1
                                            : EarlierOutputLength;
        memmove(EarlierOutput, EarlierOutput + dropped, EarlierOutputLength - dropped);
        EarlierOutputLength -= dropped;
    }
    EarlierOutput[EarlierOutputLength++] = byte;
    EarlierOutput[EarlierOutputLength] = '\0';
}

void NoteTerminalOutput(const char *bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (bytes[i] != '\0' && bytes[i] != '\r')
            KeepShownByte(bytes[i]);
}

// The line handed over stays on the screen: a control character in it as the editor showed it.
static void NoteEditedLine(const char *line, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        auto byte = static_cast<unsigned char>(line[i]);
        if (byte != '\t' && (byte < 0x20 || byte == 0x7f)) {
            KeepShownByte('^');
            KeepShownByte(static_cast<char>(byte ^ 0x40));
        } else {
            KeepShownByte(line[i]);
        }
    }
    KeepShownByte('\n');
}

static void SendToTerminal(const char *bytes, size_t count)
{
    while (count > 0) {
        ssize_t written = write(StandardOutput, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;  // the next write of the drill's own output tells the failure
        bytes += written;
        count -= static_cast<size_t>(written);
    }
}

// The terminal's width and height; 0 where they cannot be had.
static void GetTerminalSize(size_t *columns, size_t *rows)
{
    winsize size{};
    bool known = ioctl(StandardOutput, TIOCGWINSZ, &size) == 0;
    *columns = known ? size.ws_col : 0;
    *rows = known ? size.ws_row : 0;
}

// After the program was stopped and continued: the editor's mode again, and the line shown.
static void TakeUpLineAgain(LineEditor *editor)
{
    if (EnterEditorMode())
        ShowLineAfresh(editor, false);
}

// What the signal handlers noted, carried out between reads.
static void TakeNotedSignals(LineEditor *editor)
{
    if (Continued) {
        Continued = 0;
        TakeUpLineAgain(editor);
    }
    if (Resized) {
        Resized = 0;
        size_t columns = 0, rows = 0;
        GetTerminalSize(&columns, &rows);
        ResizeLineEditor(editor, columns, rows);
    }
}

// Takes what the terminal already holds into the pending keys, so that the rest of a
// paste is not echoed by the terminal itself once its starting mode is back.
static void TakeKeysAlreadyTyped()
{
    memmove(PendingKeys, PendingKeys + PendingNext, PendingEnd - PendingNext);
    PendingEnd -= PendingNext;
    PendingNext = 0;
    pollfd terminal{StandardInput, POLLIN, 0};
    while (PendingEnd < sizeof PendingKeys && poll(&terminal, 1, 0) == 1) {
        ssize_t count =
            read(StandardInput, PendingKeys + PendingEnd, sizeof PendingKeys - PendingEnd);
        if (count <= 0)
            break;
        PendingEnd += static_cast<size_t>(count);
    }
}

// The terminal's suspend key (Ctrl-Z), read as a key while a line is edited, stops the
// program as the terminal would: SIGTSTP to the foreground group. Sent with the default
// action, the signal stops this process before kill returns, together with the rest of its
// group, so a shell cannot continue the group before this process has stopped.
static void StopForSuspendKey(LineEditor *editor, const sigset_t *whileWaiting)
{
    SendLineEditorScreen(editor);
    LeaveEditorMode();
    struct sigaction handler {};
    sigaction(SIGTSTP, nullptr, &handler);
    SetHandler(SIGTSTP, SIG_DFL);
    sigset_t blocked;
    sigprocmask(SIG_SETMASK, whileWaiting, &blocked);
    kill(0, SIGTSTP);
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    sigaction(SIGTSTP, &handler, nullptr);
    TakeUpLineAgain(editor);
}

static bool IsSuspendKey(unsigned char key)
{
    cc_t suspend = StartModes.c_cc[VSUSP];
    return (StartModes.c_lflag & ISIG) != 0 && suspend != _POSIX_VDISABLE && key == suspend;
}

// Waits for keys, at most *timeout if given, with the noted signals let in only while
// waiting, so that none can come between looking at what they noted and starting to wait.
// 1 when there are keys (or an error the read will tell), 0 when the time ran out, -1 when
// a signal came.
static int WaitForKeys(const sigset_t *whileWaiting, const timespec *timeout)
{
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(StandardInput, &ready);
    int result = pselect(StandardInput + 1, &ready, nullptr, nullptr, timeout, whileWaiting);
    if (result > 0 || (result < 0 && errno != EINTR))
        return 1;
    return result == 0 ? 0 : -1;
}

// Waits for the next keys. The rest of an escape sequence comes at once; when it does not
// within a moment, what came was a key of its own.
static bool WaitForNextKeys(LineEditor *editor, const sigset_t *whileWaiting)
{
    if (IsEditorInEscape(editor)) {
        const timespec moment = {0, 100000000L};  // a tenth of a second
        int waited = WaitForKeys(whileWaiting, &moment);
        if (waited != 0)
            return waited > 0;
    }
    NoteKeysPaused(editor);
    return WaitForKeys(whileWaiting, nullptr) > 0;
}

// Edits keys until the line or the input ends; a failed read sets *failed.
static EditorKeyResult EditUntilLineEnds(LineEditor *editor, const sigset_t *whileWaiting,
                                         bool *failed)
{
    for (;;) {
        while (PendingNext < PendingEnd) {
            auto key = static_cast<unsigned char>(PendingKeys[PendingNext++]);
            if (IsSuspendKey(key)) {
                StopForSuspendKey(editor, whileWaiting);
                continue;
            }
            EditorKeyResult result = EditLineWithKey(editor, key);
            if (result != EditorWantsMore)
                return result;
        }
        SendLineEditorScreen(editor);
        TakeNotedSignals(editor);
        if (!WaitForNextKeys(editor, whileWaiting))
            continue;
        ssize_t count = read(StandardInput, PendingKeys, sizeof PendingKeys);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            *failed = count < 0;
            return EditorInputEnded;  // 0: the terminal hung up
        }
        PendingNext = 0;
        PendingEnd = static_cast<size_t>(count);
    }
}

long ReadEditedLine(char *buffer, size_t size)
{
    if (!EnterEditorMode()) {
        Editing = false;  // the modes cannot be set: read as the terminal hands lines over
        return ReadFromFile(StandardInput, buffer, size);
    }
    LineEditor editor;
    size_t columns = 0, rows = 0;
    GetTerminalSize(&columns, &rows);
    StartLineEditor(&editor, buffer, size - 1, EarlierOutput, columns, rows, SendToTerminal);
    sigset_t noted, whileWaiting;
    sigemptyset(&noted);
    sigaddset(&noted, SIGTSTP);
    sigaddset(&noted, SIGWINCH);
    sigprocmask(SIG_BLOCK, &noted, &whileWaiting);
    bool failed = false;
    EditorKeyResult result = EditUntilLineEnds(&editor, &whileWaiting, &failed);
    int savedError = errno;
    sigprocmask(SIG_SETMASK, &whileWaiting, nullptr);
    SendLineEditorScreen(&editor);
    if (!failed)
        TakeKeysAlreadyTyped();
    LeaveEditorMode();
    errno = savedError;
    if (failed)
        return -1;
    if (result == EditorInputEnded)
        return 0;
    NoteEditedLine(buffer, editor.length);
    buffer[editor.length] = '\n';
    return static_cast<long>(editor.length + 1);
}

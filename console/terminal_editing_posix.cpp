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

// The last whole line the program wrote, and what it wrote since on the current line.
static char LineAbove[256];
static char LineSoFar[256];
static size_t LineSoFarLength;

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

void NoteTerminalOutput(const char *bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] == '\n') {
            memcpy(LineAbove, LineSoFar, LineSoFarLength);
            LineAbove[LineSoFarLength] = '\0';
            LineSoFarLength = 0;
        } else if (LineSoFarLength + 1 < sizeof LineSoFar) {
            LineSoFar[LineSoFarLength++] = bytes[i];
        }
    }
    LineSoFar[LineSoFarLength] = '\0';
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

static size_t TerminalColumns()
{
    winsize size{};
    return ioctl(StandardOutput, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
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
        ResizeLineEditor(editor, TerminalColumns());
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

// Waits for keys with the noted signals let in only while waiting, so that none can come
// between looking at what they noted and starting to wait. False when a signal came.
static bool WaitForKeys(const sigset_t *whileWaiting)
{
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(StandardInput, &ready);
    return pselect(StandardInput + 1, &ready, nullptr, nullptr, nullptr, whileWaiting) > 0 ||
           errno != EINTR;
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
        if (!WaitForKeys(whileWaiting))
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
    StartLineEditor(&editor, buffer, size - 1, LineAbove, LineSoFar, TerminalColumns(),
                    SendToTerminal);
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
    buffer[editor.length] = '\n';
    return static_cast<long>(editor.length + 1);
}

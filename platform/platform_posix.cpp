// The platform layer for POSIX systems: Linux, macOS and the BSDs. At an editing terminal
// it holds the terminal in the editor's mode for the whole run, and every signal that ends
// or stops the program finds the terminal's own modes put back first.
#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

static termios OwnModes;     // the terminal's modes when the program took it
static termios EditorModes;  // keys one at a time, no echo, the suspend key as a key
static bool HoldsTerminal;   // the program took the terminal for editing
static volatile sig_atomic_t InEditorMode;
static volatile sig_atomic_t Continued;
static volatile sig_atomic_t Resized;
static bool SuspendIgnoredAtStart;
static sigset_t TakenSignals;  // the signals whose handlers are the program's

// Every signal whose default action ends the program; a handler gives the terminal back
// first, then the signal acts as it would have.
static const int EndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,    SIGABRT, SIGBUS,  SIGFPE,
    SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM,
#ifdef SIGXCPU  // the X/Open ones
    SIGTRAP,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#if defined(SIGPOLL) && SIGPOLL != SIGIO
    SIGPOLL,
#endif
#ifdef SIGIO
    SIGIO,
#endif
};
static const int StoppingSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void PrepareStandardStreams()
{
}

static void PutModes(const termios *modes)
{
    while (tcsetattr(StandardInput, TCSANOW, modes) != 0 && errno == EINTR) {
    }
}

// Changes the modes and the note of them together: no signal comes between the two.
static bool SetEditorMode(bool on)
{
    sigset_t before;
    sigprocmask(SIG_BLOCK, &TakenSignals, &before);
    bool done = true;
    if (on != (InEditorMode != 0)) {
        done = tcsetattr(StandardInput, TCSANOW, on ? &EditorModes : &OwnModes) == 0;
        if (done)
            InEditorMode = on;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return done;
}

int FinishStandardStreams(int exitStatus)
{
    if (HoldsTerminal)
        SetEditorMode(false);
    return exitStatus;
}

bool IsInteractiveTerminal(int fileDescriptor)
{
    return isatty(fileDescriptor) == 1;
}

long ReadFromFile(int fileDescriptor, char *buffer, size_t size)
{
    ssize_t count;
    do
        count = read(fileDescriptor, buffer, size);
    while (count < 0 && errno == EINTR);
    return static_cast<long>(count);
}

long WriteToFile(int fileDescriptor, const char *bytes, size_t count)
{
    ssize_t written;
    do
        written = write(fileDescriptor, bytes, count);
    while (written < 0 && errno == EINTR);
    if (written == 0) {
        errno = EIO;  // a write that makes no progress would loop forever
        return -1;
    }
    return static_cast<long>(written);
}

bool AreStandardStreamsOneTerminal()
{
    struct stat in {
    }, out{};
    return isatty(StandardInput) == 1 && isatty(StandardOutput) == 1 &&
           fstat(StandardInput, &in) == 0 && fstat(StandardOutput, &out) == 0 &&
           S_ISCHR(in.st_mode) && in.st_rdev == out.st_rdev;
}

static bool IsInForeground()
{
    return tcgetpgrp(StandardInput) == getpgrp();
}

static void SetHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);  // no SA_RESTART: a wait for keys is woken
}

// Lets signalNumber act with its default action: for an ending signal the program ends
// here; for a stopping signal it is stopped, and goes on from here once continued.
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
        PutModes(&OwnModes);
    ActAsTheSignalWould(signalNumber);
}

// A stopping signal: the terminal in its own mode while stopped, the editor's mode back
// once continued in the foreground (the editing loop draws the line again then).
static void StopAsTheSignalWould(int signalNumber)
{
    int savedError = errno;
    bool wasEditing = InEditorMode != 0;
    if (wasEditing) {
        PutModes(&OwnModes);
        InEditorMode = 0;
    }
    ActAsTheSignalWould(signalNumber);
    SetHandler(signalNumber, StopAsTheSignalWould);
    if (wasEditing && IsInForeground()) {
        PutModes(&EditorModes);
        InEditorMode = 1;
    }
    errno = savedError;
}

static void NoteContinue(int)
{
    Continued = 1;
}

static void NoteResize(int)
{
    Resized = 1;
}

// Takes over a signal whose action is the default; one ignored at start stays ignored.
static void TakeOverSignal(int signalNumber, void (*handler)(int))
{
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
        return;
    SetHandler(signalNumber, handler);
    sigaddset(&TakenSignals, signalNumber);
}

static void TakeOverSignals()
{
    sigemptyset(&TakenSignals);
    for (int signalNumber : EndingSignals)
        TakeOverSignal(signalNumber, EndAsTheSignalWould);
#ifdef SIGRTMIN
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        TakeOverSignal(signalNumber, EndAsTheSignalWould);
#endif
    for (int signalNumber : StoppingSignals)
        TakeOverSignal(signalNumber, StopAsTheSignalWould);
    SuspendIgnoredAtStart = !sigismember(&TakenSignals, SIGTSTP);
    SetHandler(SIGCONT, NoteContinue);
    sigaddset(&TakenSignals, SIGCONT);
#ifdef SIGWINCH  // not in POSIX.1-2008: systems that keep to it alone tell of no resize
    SetHandler(SIGWINCH, NoteResize);
    sigaddset(&TakenSignals, SIGWINCH);
#endif
}

static bool IsSignalIgnoredOrBlocked(int signalNumber)
{
    struct sigaction current {};
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    return sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN ||
           sigismember(&blocked, signalNumber) == 1;
}

// Started in the background (verse-drill &), the program waits to be brought to the
// foreground, as a read would make it, so that the modes it sees are the terminal's own,
// not those of the shell's line editor. A stop that is dropped (no job control) ends the
// wait.
static void WaitForForeground()
{
    if (!IsInForeground() && !IsSignalIgnoredOrBlocked(SIGTTIN))
        kill(0, SIGTTIN);
}

bool TakeTerminalForEditing()
{
    WaitForForeground();
    if (tcgetattr(StandardInput, &OwnModes) != 0 || (OwnModes.c_lflag & ICANON) == 0 ||
        (OwnModes.c_lflag & ECHO) == 0)
        return false;
    EditorModes = OwnModes;
    EditorModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    EditorModes.c_cc[VSUSP] = _POSIX_VDISABLE;  // read as a key: see StopForSuspendKey
    EditorModes.c_cc[VMIN] = 1;
    EditorModes.c_cc[VTIME] = 0;
    TakeOverSignals();
    HoldsTerminal = true;
    if (SetEditorMode(true))
        return true;
    HoldsTerminal = false;
    return false;
}

// The editor's mode again after a continue, where the program is in the foreground: in the
// background it waits until it is brought back (its next read stops it until then).
static void TakeUpTerminalAgain()
{
    if (!InEditorMode && IsInForeground())
        SetEditorMode(true);
}

// What the handlers noted, taken one at a time; TerminalWaitEnded when there is nothing.
static TerminalEvent TakeNotedSignal()
{
    if (Continued) {
        Continued = 0;
        return TerminalContinued;
    }
    if (Resized) {
        Resized = 0;
        return TerminalResized;
    }
    return TerminalWaitEnded;
}

TerminalEvent WaitForTerminal(int milliseconds)
{
    sigset_t whileWaiting;
    sigprocmask(SIG_BLOCK, &TakenSignals, &whileWaiting);
    TerminalEvent event = TakeNotedSignal();
    if (event == TerminalWaitEnded) {
        // The noted signals are let in only while waiting, so that none comes between
        // looking at what they noted and starting to wait.
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(StandardInput, &ready);
        timespec limit{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
        int count = pselect(StandardInput + 1, &ready, nullptr, nullptr,
                            milliseconds < 0 ? nullptr : &limit, &whileWaiting);
        if (count > 0)
            event = TerminalKeysReady;
        else if (count < 0)
            event = errno == EINTR ? TakeNotedSignal() : TerminalFailed;
    }
    int savedError = errno;
    sigprocmask(SIG_SETMASK, &whileWaiting, nullptr);
    if (event == TerminalContinued)
        TakeUpTerminalAgain();
    errno = savedError;
    return event;
}

long ReadTerminalKeys(char *buffer, size_t size)
{
    return ReadFromFile(StandardInput, buffer, size);
}

void FindTerminalSize(size_t *columns, size_t *rows)
{
    *columns = *rows = 0;
#ifdef TIOCGWINSZ  // not in POSIX.1-2008 either; without it the editor takes 80 by 24
    winsize size{};
    if (ioctl(StandardOutput, TIOCGWINSZ, &size) == 0) {
        *columns = size.ws_col;
        *rows = size.ws_row;
    }
#endif
}

bool IsSuspendKey(unsigned char key)
{
    cc_t suspend = OwnModes.c_cc[VSUSP];
    return (OwnModes.c_lflag & ISIG) != 0 && suspend != _POSIX_VDISABLE && key == suspend;
}

// Sent with the default action, the signal stops this process before kill returns, together
// with the rest of its group, so a shell cannot continue the group before this process has
// stopped. In a session without job control the kernel drops it, and no continue follows.
bool StopForSuspendKey()
{
    if (SuspendIgnoredAtStart)
        return false;
    SetEditorMode(false);
    sigset_t blocked;
    sigprocmask(SIG_UNBLOCK, &TakenSignals, &blocked);
    SetHandler(SIGTSTP, SIG_DFL);
    Continued = 0;
    kill(0, SIGTSTP);
    SetHandler(SIGTSTP, StopAsTheSignalWould);
    bool stopped = Continued != 0;
    Continued = 0;
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    TakeUpTerminalAgain();
    return stopped;
}

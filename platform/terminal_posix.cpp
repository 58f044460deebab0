// The terminal the line editor works at, on POSIX systems. The program holds it in the
// editor's mode from before its first byte to its last, and every signal that ends or
// stops the program finds the terminal's own modes put back first. After a stop the
// terminal is asked again where the program stands, whose modes it holds and its size.
#include "platform/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include "platform/platform.h"

static termios OwnModes;     // the terminal's modes when the program took it
static termios EditorModes;  // keys one at a time, no echo, the suspend key as a key
static bool HoldsTerminal;   // the program took the terminal for editing
// The program's note of the modes: set only with the signals blocked, and cleared by the
// handlers when they give the terminal back. A stop the program never saw (SIGSTOP) leaves
// it stale, which is why a continue asks the terminal itself.
static volatile sig_atomic_t InEditorMode;
static volatile sig_atomic_t Continued;
static volatile sig_atomic_t Resized;
static volatile sig_atomic_t GaveBackForStop;         // a handler gave the terminal back to stop
static volatile sig_atomic_t ContinueRecordedByStop;  // and recorded the continue itself
static bool SuspendIgnoredAtStart;
static sigset_t HandledSignals;  // the signals whose handlers are the program's

static char RouteBelowInput[256];
static volatile sig_atomic_t RouteLength;
static void (*AnswerReader)();  // reads the terminal's answers still to come, in a handler
static volatile sig_atomic_t HoldingSignals;  // the editing loop holds the signals back
static volatile sig_atomic_t InHandler;       // a handler reads the answers: no signal let in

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

static bool IsInForeground()
{
    return tcgetpgrp(StandardInput) == getpgrp();
}

static void PutModes(const termios *modes)
{
    while (tcsetattr(StandardInput, TCSANOW, modes) != 0 && errno == EINTR) {
    }
}

// Puts modes on and notes which they are, together: no signal comes between the two. Unless
// asked to put them whatever the note says, modes already noted are not put again.
enum ModesPut { ModesIfNotNoted, ModesWhateverNoted };

static bool PutAndNoteModes(const termios *modes, ModesPut put)
{
    sigset_t before;
    sigprocmask(SIG_BLOCK, &HandledSignals, &before);
    bool editors = modes == &EditorModes, done = true;
    if (put == ModesWhateverNoted || editors != (InEditorMode != 0)) {
        done = tcsetattr(StandardInput, TCSANOW, modes) == 0;
        if (done)
            InEditorMode = editors;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return done;
}

bool IsTerminalCanonical()
{
    termios now;
    return tcgetattr(StandardInput, &now) != 0 || (now.c_lflag & ICANON) != 0;
}

void GiveTerminalBack()
{
    if (HoldsTerminal && IsInForeground())
        PutAndNoteModes(&OwnModes, ModesIfNotNoted);
    HoldsTerminal = false;
}

// Each handler runs with every other handled signal blocked, so that none comes between a
// change of the modes and its note.
static void SetHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_mask = HandledSignals;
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

// In a handler: the answers still to come read, the cursor below the line being edited, and
// the terminal's own modes, where the program holds them in the foreground (in the
// background they are the shell's).
static void GiveTerminalBackInHandler()
{
    if (!InEditorMode || !IsInForeground())
        return;
    if (AnswerReader != nullptr) {
        InHandler = 1;
        AnswerReader();
        InHandler = 0;
    }
    if (RouteLength > 0)
        (void)!write(StandardOutput, RouteBelowInput, static_cast<size_t>(RouteLength));
    PutModes(&OwnModes);
    InEditorMode = 0;
}

static void EndAsTheSignalWould(int signalNumber)
{
    GiveTerminalBackInHandler();
    ActAsTheSignalWould(signalNumber);
}

// A stopping signal: the terminal in its own mode while stopped. Once continued in the
// foreground, the editor's mode is put back here, so that no read of the interrupted
// program meets the terminal's own mode; the editing loop draws the line afresh.
static void StopAsTheSignalWould(int signalNumber)
{
    int savedError = errno;
    bool wasEditing = InEditorMode != 0 && IsInForeground();
    GiveTerminalBackInHandler();
    ActAsTheSignalWould(signalNumber);
    SetHandler(signalNumber, StopAsTheSignalWould);
    // Recorded here too: the continue's own handler, blocked while this one runs, may wait
    // until after an interrupted wait has looked for it. A stop the system dropped (a group
    // no shell can bring back) left no continue behind.
    sigset_t pending;
    bool continued = sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
    if (continued) {
        Continued = 1;
        ContinueRecordedByStop = 1;
    }
    if (wasEditing) {
        GaveBackForStop = continued;
        if (IsInForeground()) {
            PutModes(&EditorModes);
            InEditorMode = 1;
        }
    }
    errno = savedError;
}

static void RecordContinue(int)
{
    if (ContinueRecordedByStop)  // the same continue: a second would ask the terminal again
        ContinueRecordedByStop = 0;
    else
        Continued = 1;
}

static void RecordResize(int)
{
    Resized = 1;
}

static bool IsSignalDefault(int signalNumber)
{
    struct sigaction current = {};
    return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
}

// The signals the program handles: those whose action is the default (one ignored at start
// stays ignored), and the continue and the resize.
static void ChooseHandledSignals()
{
    sigemptyset(&HandledSignals);
    for (int signalNumber : EndingSignals)
        if (IsSignalDefault(signalNumber))
            sigaddset(&HandledSignals, signalNumber);
#ifdef SIGRTMIN
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        if (IsSignalDefault(signalNumber))
            sigaddset(&HandledSignals, signalNumber);
#endif
    for (int signalNumber : StoppingSignals)
        if (IsSignalDefault(signalNumber))
            sigaddset(&HandledSignals, signalNumber);
    SuspendIgnoredAtStart = !sigismember(&HandledSignals, SIGTSTP);
    sigaddset(&HandledSignals, SIGCONT);
#ifdef SIGWINCH  // not in POSIX.1-2008: systems that keep to it alone tell of no resize
    sigaddset(&HandledSignals, SIGWINCH);
#endif
}

static void InstallSignalHandlers()
{
    ChooseHandledSignals();
    for (int signalNumber : EndingSignals)
        if (sigismember(&HandledSignals, signalNumber) == 1)
            SetHandler(signalNumber, EndAsTheSignalWould);
#ifdef SIGRTMIN
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        if (sigismember(&HandledSignals, signalNumber) == 1)
            SetHandler(signalNumber, EndAsTheSignalWould);
#endif
    for (int signalNumber : StoppingSignals)
        if (sigismember(&HandledSignals, signalNumber) == 1)
            SetHandler(signalNumber, StopAsTheSignalWould);
    SetHandler(SIGCONT, RecordContinue);
#ifdef SIGWINCH
    SetHandler(SIGWINCH, RecordResize);
#endif
}

static bool IsSignalIgnoredOrBlocked(int signalNumber)
{
    struct sigaction current = {};
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    return sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN ||
           sigismember(&blocked, signalNumber) == 1;
}

bool WaitUntilInForeground()
{
    while (!IsInForeground()) {
        if (IsSignalIgnoredOrBlocked(SIGTTIN))
            return false;
        // The stop is told by the continue that ends it; a group that no shell can bring
        // back (an orphaned one) is not stopped at all. The continue stays recorded for the
        // editing loop.
        SetHandler(SIGCONT, RecordContinue);
        Continued = 0;
        kill(0, SIGTTIN);
        if (!Continued)
            return false;
    }
    return true;
}

TerminalHold PutTerminalInEditorMode()
{
    if (HoldsTerminal)
        return TerminalInEditorMode;
    if (!IsInForeground())
        return TerminalInBackground;
    if (tcgetattr(StandardInput, &OwnModes) != 0 || (OwnModes.c_lflag & ICANON) == 0 ||
        (OwnModes.c_lflag & ECHO) == 0)
        return TerminalNotEditable;
    EditorModes = OwnModes;
    EditorModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    EditorModes.c_cc[VSUSP] = _POSIX_VDISABLE;  // read as a key: see StopForSuspendKey
    // A read returns at once, with what is there: the wait is pselect's, and no read takes
    // more than one key.
    EditorModes.c_cc[VMIN] = 0;
    EditorModes.c_cc[VTIME] = 0;
    InstallSignalHandlers();
    Continued = 0;
    HoldsTerminal = true;
    if (PutAndNoteModes(&EditorModes, ModesIfNotNoted))
        return TerminalInEditorMode;
    HoldsTerminal = false;
    return TerminalNotEditable;
}

// What the handlers recorded, taken one at a time; TerminalWaitEnded when there is nothing.
static TerminalEvent CollectRecordedSignal()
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

bool IsResizeSignalled()
{
    return Resized != 0;
}

TerminalEvent WaitForTerminal(int milliseconds)
{
    sigset_t whileWaiting;
    sigprocmask(SIG_BLOCK, &HandledSignals, &whileWaiting);
    TerminalEvent event = CollectRecordedSignal();
    if (event == TerminalWaitEnded) {
        // The handled signals are let in only while waiting, so that none comes between
        // looking at what they recorded and starting to wait.
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(StandardInput, &ready);
        timespec limit{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
        int count = pselect(StandardInput + 1, &ready, nullptr, nullptr,
                            milliseconds < 0 ? nullptr : &limit, &whileWaiting);
        if (count > 0)
            event = TerminalKeysReady;
        else if (count < 0)
            event = errno == EINTR ? CollectRecordedSignal() : TerminalFailed;
    }
    int savedError = errno;
    sigprocmask(SIG_SETMASK, &whileWaiting, nullptr);
    errno = savedError;
    return event;
}

static bool HoldsEditorModes(const termios &modes)
{
    const tcflag_t flags = ICANON | ECHO | IEXTEN | ISIG;
    return (modes.c_lflag & flags) == (EditorModes.c_lflag & flags) &&
           modes.c_cc[VSUSP] == EditorModes.c_cc[VSUSP] &&
           modes.c_cc[VMIN] == EditorModes.c_cc[VMIN] &&
           modes.c_cc[VTIME] == EditorModes.c_cc[VTIME];
}

ContinuedState ReturnToTerminalAfterContinue()
{
    if (!IsInForeground())
        return ContinuedInBackground;
    bool gaveBack = GaveBackForStop != 0;
    GaveBackForStop = 0;
    // A continue alone, or a stop nobody else saw, leaves the editor's modes on the
    // terminal and the screen as it was; a shell that took the terminal in between put its
    // own modes back, and wrote below the line.
    termios now;
    if (!gaveBack && tcgetattr(StandardInput, &now) == 0 && HoldsEditorModes(now))
        return ContinuedUndisturbed;
    if (!gaveBack || !InEditorMode)
        PutAndNoteModes(&EditorModes, ModesWhateverNoted);
    return ContinuedAfterStop;
}

long ReadKeyIfReady(char *key)
{
    ssize_t count = read(StandardInput, key, 1);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;  // a descriptor left non-blocking: none is ready
    return static_cast<long>(count);
}

long long MillisecondsNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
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
    if (RouteLength > 0)
        WriteToFile(StandardOutput, RouteBelowInput, static_cast<size_t>(RouteLength));
    PutAndNoteModes(&OwnModes, ModesIfNotNoted);
    sigset_t blocked;
    sigprocmask(SIG_UNBLOCK, &HandledSignals, &blocked);
    SetHandler(SIGTSTP, SIG_DFL);
    Continued = 0;
    kill(0, SIGTSTP);
    SetHandler(SIGTSTP, StopAsTheSignalWould);
    bool stopped = Continued != 0;
    Continued = 0;
    GaveBackForStop = stopped;
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    if (!stopped && IsInForeground())  // the stop was dropped: nobody else took the terminal
        PutAndNoteModes(&EditorModes, ModesIfNotNoted);
    return stopped;
}

void KeepRouteBelowInput(const char *bytes, size_t count)
{
    sigset_t before;
    sigprocmask(SIG_BLOCK, &HandledSignals, &before);
    if (count > sizeof RouteBelowInput)
        count = 0;  // too far to go in one write: the shell writes where the cursor is
    if (count > 0)
        memcpy(RouteBelowInput, bytes, count);
    RouteLength = static_cast<sig_atomic_t>(count);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void KeepAnswerReader(void (*readAnswersStillToCome)())
{
    AnswerReader = readAnswersStillToCome;
}

static sigset_t MaskBeforeHolding;  // what was blocked: the mask a run started with stays

void HoldBackSignals()
{
    sigprocmask(SIG_BLOCK, &HandledSignals, &MaskBeforeHolding);
    HoldingSignals = 1;
}

void LetSignalsIn()
{
    HoldingSignals = 0;
    sigprocmask(SIG_SETMASK, &MaskBeforeHolding, nullptr);
}

bool AreKeysWaiting()
{
    pollfd input{StandardInput, POLLIN, 0};
    return poll(&input, 1, 0) > 0;
}

long WaitForTerminalByte(char *byte, long long milliseconds)
{
    int savedError = errno;
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(StandardInput, &ready);
    timespec limit{static_cast<time_t>(milliseconds / 1000),
                   static_cast<long>(milliseconds % 1000) * 1000000L};
    const sigset_t *whileWaiting = HoldingSignals && !InHandler ? &MaskBeforeHolding : nullptr;
    int count = pselect(StandardInput + 1, &ready, nullptr, nullptr, &limit, whileWaiting);
    long result = -1;
    if (count < 0 && errno == EINTR)
        result = 0;
    else if (count > 0 && read(StandardInput, byte, 1) == 1)
        result = 1;  // else the terminal hung up: ready, with nothing to read
    errno = savedError;
    return result;
}

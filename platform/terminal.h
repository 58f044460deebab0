// The terminal the line editor works at, where the program edits lines itself (POSIX
// systems): its modes, its size, its signals, and the program's place in its foreground.
// Every question about the terminal is asked of the system when the answer may have
// changed (after a continue, after a resize); what the program noted is never trusted then.
#pragma once

#include <cstddef>

enum TerminalHold {
    TerminalInEditorMode,  // keys one at a time, no echo, until the program ends
    TerminalNotEditable,   // another mode than its ordinary one, or modes that cannot be set
    TerminalInBackground,  // nothing was looked at or changed: decided in the foreground
};

// Where the program is in the terminal's foreground and the terminal in its ordinary mode
// (canonical input, echo on), puts it in the editor's mode (keys one at a time, no echo,
// the suspend key read as a key) and keeps it there until the program ends, giving it back
// in its own mode on every way out and while the program is stopped. In the background
// nothing is changed: a program there never touches the terminal's modes.
TerminalHold PutTerminalInEditorMode();

// Stops the program until it is in the terminal's foreground, as a read from the background
// would; false, with nothing changed, where no stop can happen (SIGTTIN ignored or blocked,
// or a group that no shell can bring back).
bool WaitUntilInForeground();

// Whether the terminal hands over whole lines (canonical input), as asked of it now.
bool IsTerminalCanonical();

// The terminal's own modes back, at the end of the run.
void GiveTerminalBack();

enum TerminalEvent {
    TerminalKeysReady,  // keys can be read without waiting
    TerminalResized,
    TerminalContinued,  // the program was continued, perhaps after a stop
    TerminalWaitEnded,  // the time given passed with no keys
    TerminalFailed,     // waiting failed; errno says why
};

// Waits for keys, a resize or a continue, at most milliseconds (-1: no limit).
TerminalEvent WaitForTerminal(int milliseconds);

// Whether a resize was signalled that WaitForTerminal has not told yet: keys read meanwhile
// came after it.
bool IsResizeSignalled();

enum ContinuedState {
    ContinuedUndisturbed,   // in the foreground, the terminal as the program left it
    ContinuedAfterStop,     // in the foreground again, the editor's mode put back: draw afresh
    ContinuedInBackground,  // nothing changed: wait for the foreground
};

// After a continue, asks the terminal where the program stands and whose modes it holds.
ContinuedState ReturnToTerminalAfterContinue();

// Reads one key if one is ready: 1, 0 when none is, -1 with errno set (EINTR: a signal came
// first, to be looked at before reading again). One key at a time, so that what follows the
// line that ends the run stays with the terminal for whoever reads next.
long ReadKeyIfReady(char *key);

// The time on a clock that only goes forward, in milliseconds: for the waits, not the date.
long long MillisecondsNow();

// The terminal's width and height, 0 where they cannot be read.
void FindTerminalSize(size_t *columns, size_t *rows);

// True for the terminal's own suspend key (Ctrl-Z) where it stops programs.
bool IsSuspendKey(unsigned char key);

// Stops the program as the suspend key would, the terminal in its own mode while stopped.
// True when the program really was stopped and has been continued; false when the stop
// was ignored (whoever started the program ignores it) or dropped (a session without job
// control), the editor's mode then kept.
bool StopForSuspendKey();

// The bytes that take the terminal's cursor below the line being edited, written before the
// terminal is given back for a signal that ends or stops the program (count 0: none).
void KeepRouteBelowInput(const char *bytes, size_t count);

// Whether bytes from the terminal wait to be read now.
bool AreKeysWaiting();

// Waits at most milliseconds for a byte from the terminal and reads it: 1; 0 when a signal
// came first (its handler has run); -1 when none came in time, the terminal hung up or
// could not be read. Safe in a signal's handler; while the signals are held back
// (HoldBackSignals), they are let in for the wait alone.
long WaitForTerminalByte(char *byte, long long milliseconds);

// The routine a signal that ends or stops the program calls before it gives the terminal
// back, in its handler: it reads the terminal's answers still to come (WaitForTerminalByte is
// its reader), so that none is left for the shell. The editing loop changes what it reads
// only with the signals held back while answers are still to come.
void KeepAnswerReader(void (*readAnswersStillToCome)());

// Holds back the signals the program handles, then lets them in again, so that the screen's
// bytes and the route kept for a signal change together.
void HoldBackSignals();
void LetSignalsIn();

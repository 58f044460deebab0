// What differs between POSIX systems, Windows and the web page: raw reads and writes, and
// at a terminal its modes, its size and its signals. Nothing here calls up into the console.
#pragma once

#include <cstddef>

constexpr int StandardInput = 0;
constexpr int StandardOutput = 1;
constexpr int StandardError = 2;

// Puts the standard streams in the modes the drill reads and writes them in.
void PrepareStandardStreams();

// Ends the program's use of the streams, the terminal given back in its own modes; returns
// the exit status for main to return.
int FinishStandardStreams(int exitStatus);

bool IsInteractiveTerminal(int fileDescriptor);

// Returns the number of bytes read, 0 at end of input, or -1 with errno set.
// An interrupted read is retried.
long ReadFromFile(int fileDescriptor, char *buffer, size_t size);

// Returns the number of bytes written (at least one), or -1 with errno set.
long WriteToFile(int fileDescriptor, const char *bytes, size_t count);

/* The terminal the line editor works at ----------------------------------------------- */

// True when standard input and standard output are one terminal at which the program
// could edit lines itself (Windows consoles and the web page edit their own).
bool AreStandardStreamsOneTerminal();

// Called at the first read: waits to be in the terminal's foreground, then, if the
// terminal is in its ordinary mode (canonical input, echo on), puts it in the editor's mode
// (keys one at a time, no echo, the suspend key read as a key) and keeps it there until the
// program ends, giving it back in its own mode on every way out and while the program is
// stopped. False, with nothing changed, when the terminal is in another mode or its modes
// cannot be read or set.
bool TakeTerminalForEditing();

enum TerminalEvent {
    TerminalKeysReady,  // keys can be read without waiting
    TerminalResized,
    TerminalContinued,  // the program was stopped and has been continued
    TerminalWaitEnded,  // the time given passed with no keys
    TerminalFailed,     // waiting failed; errno says why
};

// Waits for keys, a resize or a continue, at most milliseconds (-1: no limit); on a
// continue, the editor's mode is back on if the program is in the foreground.
TerminalEvent WaitForTerminal(int milliseconds);

// Reads the keys that are ready; as ReadFromFile.
long ReadTerminalKeys(char *buffer, size_t size);

// The terminal's width and height, 0 where they cannot be read.
void FindTerminalSize(size_t *columns, size_t *rows);

// True for the terminal's own suspend key (Ctrl-Z) where it stops programs.
bool IsSuspendKey(unsigned char key);

// Stops the program as the suspend key would, the terminal in its own mode while stopped.
// True when the program really was stopped and has been continued; false when the stop
// was ignored (whoever started the program ignores it) or dropped (a session without job
// control).
bool StopForSuspendKey();

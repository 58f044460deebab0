// What differs between POSIX systems, Windows and the web page: raw reads and writes, and
// whether the program edits lines at a terminal. Nothing here calls up into the console.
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

// Returns the number of bytes read, 0 at end of input, or -1 with errno set. An
// interrupted read is retried, and a descriptor left non-blocking is waited for.
long ReadFromFile(int fileDescriptor, char *buffer, size_t size);

// Returns the number of bytes written (at least one), or -1 with errno set; waits for room
// as ReadFromFile waits for input.
long WriteToFile(int fileDescriptor, const char *bytes, size_t count);

// True when standard input and standard output are one terminal at which the program
// could edit lines itself (Windows consoles and the web page edit their own). Where the
// program does, platform/terminal.h holds the rest of what it needs of the terminal.
bool AreStandardStreamsOneTerminal();

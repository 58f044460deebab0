// What differs between POSIX systems and Windows: terminals, raw reads and writes.
#pragma once

#include <cstddef>

constexpr int StandardInput = 0;
constexpr int StandardOutput = 1;
constexpr int StandardError = 2;

// Puts the standard streams in the modes the drill reads and writes them in.
void PrepareStandardStreams();

// Ends the program's use of the streams; returns the exit status for main to return.
int FinishStandardStreams(int exitStatus);

bool IsInteractiveTerminal(int fileDescriptor);

// Returns the number of bytes read, 0 at end of input, or -1 with errno set.
// An interrupted read is retried.
long ReadFromFile(int fileDescriptor, char *buffer, size_t size);

// Returns the number of bytes written (at least one), or -1 with errno set.
long WriteToFile(int fileDescriptor, const char *bytes, size_t count);

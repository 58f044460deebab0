// Lines typed at an interactive POSIX terminal, read through the line editor with the
// terminal in the editor's mode only while a line is being read.
#pragma once

#include <cstddef>

// Decides once, at start, whether lines are edited: standard input and standard output
// are the same terminal, in its ordinary mode (canonical input, echo on).
void PrepareTerminalEditing();

bool IsEditingTerminalLines();

// Reads one edited line from the terminal into buffer, its newline included; returns its
// length, 0 at end of input (Ctrl-D on an empty line), or -1 with errno set.
long ReadEditedLine(char *buffer, size_t size);

// Notes what the program wrote to the terminal, to know the prompt a line answers.
void NoteTerminalOutput(const char *bytes, size_t count);

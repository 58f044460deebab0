// The console routines: reading a line, throwing away type-ahead, reports
// of failures on standard error, and the string-array lookup (here, above the platform
// layer, since it reports a failed allocation on standard error).
#pragma once

#include <cstddef>

#include "text/text_utils.h"

struct InputStream;   // console/console_stream.h
struct OutputStream;  // console/console_stream.h

enum LineReadResult {
    LineRead,          // the buffer holds a line (perhaps the last, without a newline)
    LineAtEndOfInput,  // no character could be taken: the input has ended
    LineReadFailed,    // reading failed; the input stream's error says why
};

// At a terminal, throws away what the input stream has fetched and not yet handed out;
// from a file or a pipe, does nothing.
void DiscardConsoleTypeAhead(InputStream *input);

// Reads one line into buffer (size at least 2), a newline or a zero byte ending it,
// keeping at most size - 1 characters; the buffer always ends in a zero byte.
LineReadResult ReadConsoleLine(InputStream *input, char *buffer, size_t size);

// Writes "message: description of error" as one line to standard error.
void ReportFailure(const char *message, int error);

// Returns the position of the first entry equal to sought (ignoring case if foldCase is
// not zero), or null when there is none or memory for the copies ran out.
ArrayOfStrings FindStringInArrayOfStrings(ArrayOfStrings array, const char *sought, int foldCase);

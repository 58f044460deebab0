// Console and text routines that know nothing of verses, and the string-array lookup.
#pragma once

#include <cstddef>

struct InputStream;   // util/console_stream.h
struct OutputStream;  // util/console_stream.h

/* Console --------------------------------------------------------------------------- */

enum LineReadResult {
    LineRead,          // the buffer holds a line (perhaps the last, without a newline)
    LineAtEndOfInput,  // no character could be taken: the input has ended
    LineReadFailed,    // reading failed; the input stream's error says why
};

// Writes the two-line banner and the empty line after it.
void PrintTitleBanner(OutputStream *output, const char *title, double version, int year);

// At a terminal, throws away what the input stream has fetched and not yet handed out;
// from a file or a pipe, does nothing.
void DiscardConsoleTypeAhead(InputStream *input);

// Reads one line into buffer (size at least 2), a newline or a zero byte ending it,
// keeping at most size - 1 characters; the buffer always ends in a zero byte.
LineReadResult ReadConsoleLine(InputStream *input, char *buffer, size_t size);

// Writes "message: description of error" as one line to standard error.
void ReportFailure(const char *message, int error);

/* Text: white space is the six ASCII white-space characters; case is a to z alone ---- */

bool IsWhiteSpace(char character);
void TrimLeadingWhitespace(char *text);
void TrimTrailingWhitespace(char *text);
void TrimWhitespace(char *text);

// Upper-cases the letters a to z in place; every other byte stays as it is.
void ConvertToUpperCase(char *text);

// Writes value with decimals decimals (at most 20), right-aligned in at least width places,
// into text (size bytes, cut if need be): the same characters as printf's "%*.*f", for
// every double, infinities and NaN included.
void FormatFixedPoint(double value, int decimals, size_t width, char *text, size_t size);

/* Lookup ---------------------------------------------------------------------------- */

// A sequence of references to NUL-terminated strings, ended by a null entry.
// The array does not own the strings.
using ArrayOfStrings = const char *const *;

// Returns the position of the first entry equal to sought (ignoring case if foldCase is
// not zero), or null when there is none or memory for the copies ran out.
ArrayOfStrings FindStringInArrayOfStrings(ArrayOfStrings array, const char *sought, int foldCase);

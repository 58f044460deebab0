// Text routines that know nothing of verses or consoles, and the array of strings.
#pragma once

#include <cstddef>

/* Text: white space is the six ASCII white-space characters; case is a to z alone ---- */

inline bool IsWhiteSpace(char character)
{
    return character == ' ' || (character >= '\t' && character <= '\r');
}
void TrimLeadingWhitespace(char *text);
void TrimTrailingWhitespace(char *text);
void TrimWhitespace(char *text);

// Upper-cases the letters a to z in place; every other byte stays as it is.
void ConvertToUpperCase(char *text);

// Writes value with decimals decimals (at most 20), right-aligned in at least width places,
// into text (size bytes, cut if need be): the same characters as printf's "%*.*f", for
// every double, infinities and NaN included.
void FormatFixedPoint(double value, int decimals, size_t width, char *text, size_t size);

/* Arrays of strings ---------------------------------------------------------------- */

// A sequence of references to NUL-terminated strings, ended by a null entry.
// The array does not own the strings.
using ArrayOfStrings = const char *const *;

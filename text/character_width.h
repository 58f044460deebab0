// UTF-8 characters as a terminal shows them: where one ends, and how many columns it takes.
#pragma once

#include <cstddef>

// The length of the valid UTF-8 sequence that begins bytes (count bytes at hand), with its
// code point in *codePoint; 0 when the bytes begin none (overlong, a surrogate, past
// U+10FFFF, a stray continuation byte, or cut short).
size_t DecodeUtf8Character(const char *bytes, size_t count, char32_t *codePoint);

// Whether the count bytes are the start of a valid UTF-8 sequence that more bytes could
// still finish.
bool IsUnfinishedUtf8Character(const char *bytes, size_t count);

// The columns a terminal gives the character, as the C library's wcwidth gives them in its
// UTF-8 locale whatever the environment says (from the program's own tables where there is
// no such C library): 2 for East Asian Wide and Fullwidth ones and emoji, 0 for combining
// marks and other zero-width characters, 1 for the rest, those wcwidth has no width for
// included.
size_t ColumnsOfCharacter(char32_t codePoint);

// White space, the six ASCII white-space characters, and trimming it from a string's ends.
#include <cstring>

#include "text/text_utils.h"

void TrimLeadingWhitespace(char *text)
{
    size_t first = 0;
    while (IsWhiteSpace(text[first]))
        ++first;
    if (first > 0)
        memmove(text, text + first, strlen(text + first) + 1);
}

void TrimTrailingWhitespace(char *text)
{
    size_t length = strlen(text);
    while (length > 0 && IsWhiteSpace(text[length - 1]))
        --length;
    text[length] = '\0';
}

void TrimWhitespace(char *text)
{
    TrimLeadingWhitespace(text);
    TrimTrailingWhitespace(text);
}

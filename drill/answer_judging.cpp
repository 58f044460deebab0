// Judging a typed answer against a segment's text, and marking where it went wrong.
#include <cstring>

#include "drill/drill.h"

// Compares eight characters at a time while they agree, then one at a time.
void BuildMismatchMarker(const char *text, const char *answer, char *marker, size_t size)
{
    size_t shorter = strlen(text);
    size_t answerLength = strlen(answer);
    if (answerLength < shorter)
        shorter = answerLength;
    if (shorter > size - 3)
        shorter = size - 3;
    size_t matching = 0;
    while (matching + 8 <= shorter && memcmp(text + matching, answer + matching, 8) == 0)
        matching += 8;
    while (matching < shorter && text[matching] == answer[matching])
        ++matching;
    memset(marker, '-', matching);
    memcpy(marker + matching, "^\n", 3);
}

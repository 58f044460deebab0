// Judging a typed answer against a segment's text, and marking where it went wrong.
#include <cstring>

#include "drill/drill.h"

void BuildMismatchMarker(const char *text, const char *answer, char *marker, size_t size)
{
    size_t matching = 0;
    while (matching + 3 < size && text[matching] != '\0' && text[matching] == answer[matching])
        ++matching;
    memset(marker, '-', matching);
    memcpy(marker + matching, "^\n", 3);
}

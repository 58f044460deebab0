// Reports of failures of the system, on standard error: one line, written at once.
#include <cstring>

#include "console/console.h"
#include "console/console_stream.h"
#include "platform/platform.h"

void ReportFailure(const char *message, int error)
{
    // One write of the whole line, without printf: on a static Windows build, printf
    // would bring in its floating-point machinery for this alone.
    char line[512];
    const char *parts[] = {message, ": ", strerror(error), "\n"};
    size_t length = 0;
    for (const char *part : parts)
        for (; *part != '\0' && length < sizeof line; ++part)
            line[length++] = *part;
    if (line[length - 1] != '\n')
        line[length - 1] = '\n';                  // a cut line still ends as a line
    WriteAllToFile(StandardError, line, length);  // a failure here has nowhere to be told
}

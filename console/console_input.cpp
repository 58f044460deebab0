// Reading the console one line at a time into a fixed buffer.
#include <cstring>

#include "console/console_stream.h"
#include "console/console.h"

void DiscardConsoleTypeAhead(InputStream *input)
{
    if (input->isTerminal)
        input->next = input->end;
}

// The length of the run at the start of bytes that holds neither a newline nor a zero
// byte; count if the line goes on past them.
static size_t MeasureRunOfLine(const char *bytes, size_t count)
{
    const void *newline = memchr(bytes, '\n', count);
    if (newline != nullptr)
        count = static_cast<size_t>(static_cast<const char *>(newline) - bytes);
    const void *zero = memchr(bytes, '\0', count);
    return zero != nullptr ? static_cast<size_t>(static_cast<const char *>(zero) - bytes) : count;
}

// The line is taken from the stream's buffer a run at a time: all of it that lies in the
// buffer, up to its end or the room left, then the next fetch, and so on.
LineReadResult ReadConsoleLine(InputStream *input, char *buffer, size_t size)
{
    DiscardConsoleTypeAhead(input);
    const size_t room = size - 1;
    size_t kept = 0;
    LineReadResult result = LineRead;
    for (;;) {
        if (input->next == input->end && !FetchMoreInput(input)) {
            result = input->error != 0 ? LineReadFailed : kept == 0 ? LineAtEndOfInput : LineRead;
            break;
        }
        const char *run = input->buffer + input->next;
        size_t available = input->end - input->next;
        if (available > room - kept)
            available = room - kept;
        size_t length = MeasureRunOfLine(run, available);
        memcpy(buffer + kept, run, length);
        kept += length;
        if (length < available) {  // a newline or a zero byte ends the line, and is taken
            input->next += length + 1;
            break;
        }
        input->next += length;
        if (kept == room)
            break;
    }
    buffer[kept] = '\0';
    // A line that fills the buffer up to its last place but one ends there; at a terminal,
    // what the stream fetched beyond it goes too.
    if (kept + 2 >= size)
        DiscardConsoleTypeAhead(input);
    return result;
}

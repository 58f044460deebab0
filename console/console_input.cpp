// Reading the console one line at a time into a fixed buffer.
#include "console/console_stream.h"
#include "console/console.h"

void DiscardConsoleTypeAhead(InputStream *input)
{
    if (input->isTerminal)
        input->next = input->end;
}

LineReadResult ReadConsoleLine(InputStream *input, char *buffer, size_t size)
{
    DiscardConsoleTypeAhead(input);
    size_t last = size - 2;
    size_t position = 0;
    for (;; ++position) {
        int character = ReadNextCharacter(input);
        if (character == EndOfInput) {
            buffer[position] = '\0';
            if (input->error != 0)
                return LineReadFailed;
            if (position == 0)
                return LineAtEndOfInput;
        } else {
            buffer[position] = character == '\n' ? '\0' : static_cast<char>(character);
        }
        if (buffer[position] == '\0' || position == last)
            break;
    }
    if (position == last) {
        // A line that fills the buffer is cut; at a terminal its fetched rest goes too.
        DiscardConsoleTypeAhead(input);
        buffer[size - 1] = '\0';
    }
    return LineRead;
}

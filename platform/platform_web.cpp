// The platform layer for the web page: the program compiled to WebAssembly, its standard
// streams carried by the page (web/drill-page.js), which behaves as a terminal does.
#include "platform/platform.h"

#include <emscripten.h>

// The bodies of these three are JavaScript, kept in its own shape.
// clang-format off
// Waits, without blocking the page, until the page hands over one line with its newline,
// or end of input (no bytes); returns the bytes put in buffer. A line longer than size
// comes cut to size, its newline kept, as a terminal cuts one: one line is one read.
EM_ASYNC_JS(int, ReadLineFromPage, (char *buffer, int size), {
    const line = await Module["verseDrillReadLine"](size);
    HEAPU8.set(line, buffer);
    return line.length;
});

EM_JS(void, WriteToPage, (int fileDescriptor, const char *bytes, int count), {
    Module["verseDrillWrite"](fileDescriptor, HEAPU8.slice(bytes, bytes + count));
});

EM_JS(void, TellPageTheRunEnded, (int exitStatus), {
    Module["verseDrillEnded"](exitStatus);
});
// clang-format on

void PrepareStandardStreams()
{
}

// A main that has waited for the page returns to no one, so the page is told here.
int FinishStandardStreams(int exitStatus)
{
    TellPageTheRunEnded(exitStatus);
    return exitStatus;
}

// The page is a terminal: a line a read; it shows the output when the program next reads.
bool IsInteractiveTerminal(int)
{
    return true;
}

long ReadFromFile(int, char *buffer, size_t size)
{
    const size_t most = 1 << 30;
    return ReadLineFromPage(buffer, static_cast<int>(size < most ? size : most));
}

long WriteToFile(int fileDescriptor, const char *bytes, size_t count)
{
    const size_t most = 1 << 30;
    int chunk = static_cast<int>(count < most ? count : most);
    WriteToPage(fileDescriptor, bytes, chunk);
    return chunk;
}

// The page hands over whole lines: the program never edits them itself.
bool AreStandardStreamsOneTerminal()
{
    return false;
}

// Buffered console streams: one shared input buffer, and output that is either written
// at once (at a terminal) or gathered into large blocks.
#include "console/console_stream.h"

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

// A terminal gets capacity 0, so WriteBytes finds no room for even one byte and hands each
// non-empty piece to WriteBytesPastBuffer, which writes it at once.
void SetUpOutputStream(OutputStream *output, int fileDescriptor, bool isTerminal, char *buffer,
                       size_t capacity, bool keepsShown)
{
    *output = OutputStream{};
    output->fileDescriptor = fileDescriptor;
    output->buffer = buffer;
    output->capacity = isTerminal ? 0 : capacity;
    output->keepsShown = keepsShown;
}

void SetUpInputStream(InputStream *input, int fileDescriptor, bool isTerminal, char *buffer,
                      size_t capacity, OutputStream *shownBefore, InputReader read)
{
    *input = InputStream{};
    input->fileDescriptor = fileDescriptor;
    input->isTerminal = isTerminal;
    input->buffer = buffer;
    input->capacity = capacity;
    input->shownBefore = shownBefore;
    input->read = read;
}

long ReadPlainly(InputStream *input, char *buffer, size_t size)
{
    return ReadFromFile(input->fileDescriptor, buffer, size);
}

bool FetchMoreInput(InputStream *input)
{
    // End of input and a failed read are final: the file is not read again, even at a terminal
    // that could give more after its end-of-input key.
    if (input->atEnd || input->error != 0)
        return false;
    if (input->shownBefore != nullptr && !FlushOutput(input->shownBefore))
        return false;
    long count = input->read(input, input->buffer, input->capacity);
    input->next = 0;
    // After a failed read end is 0, as next is, so no reader takes bytes left from the fetch
    // before.
    input->end = count > 0 ? static_cast<size_t>(count) : 0;
    if (count == 0)
        input->atEnd = true;
    else if (count < 0)
        input->error = errno != 0 ? errno : EIO;
    return count > 0;
}

int WriteAllToFile(int fileDescriptor, const char *bytes, size_t count)
{
    while (count > 0) {
        long written = WriteToFile(fileDescriptor, bytes, count);
        if (written < 0)
            return errno != 0 ? errno : EIO;
        // A write may take only part of the bytes: if 4 of 10 go out, the next turn offers the
        // other 6.
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return 0;
}

static bool SendBytes(OutputStream *output, const char *bytes, size_t count)
{
    output->error = WriteAllToFile(output->fileDescriptor, bytes, count);
    if (output->error != 0)
        output->capacity = output->used;  // later bytes are lost with the first failure
    return output->error == 0;
}

bool FlushOutput(OutputStream *output)
{
    if (output->error != 0)
        return false;
    if (output->used > 0 && SendBytes(output, output->buffer, output->used))
        output->used = 0;
    return output->error == 0;
}

void WriteBytesPastBuffer(OutputStream *output, const char *bytes, size_t count)
{
    if (output->error != 0)
        return;  // the first failure is the one reported; later bytes are lost with it
    if (count > output->capacity) {  // at a terminal, or larger than the buffer
        // Pending bytes go first, to keep the output in order; text is recorded only once it has
        // been written.
        if (FlushOutput(output) && SendBytes(output, bytes, count) && output->keepsShown)
            RecordShownText(bytes, count);
        return;
    }
    if (FlushOutput(output)) {
        // The emptied buffer has room for count bytes: with capacity 4096 and 4000 used, 200 more
        // send the 4000 out and then wait at the start.
        memcpy(output->buffer, bytes, count);
        output->used = count;
    }
}

static char ShownText[4096];
static size_t ShownLength;

const char *TextShownOnTerminal()
{
    return ShownText;
}

void RecordShownText(const char *bytes, size_t count)
{
    const size_t room = sizeof ShownText - 1;
    if (count > room) {
        bytes += count - room;
        count = room;
    }
    if (ShownLength + count > room) {
        // Drops whole lines from the start, as few as free the bytes needed: the last byte
        // dropped is the first newline from the last byte that must go.
        size_t needed = ShownLength + count - room;
        const void *lineEnd = memchr(ShownText + needed - 1, '\n', ShownLength - needed + 1);
        size_t dropped =
            lineEnd != nullptr ? static_cast<const char *>(lineEnd) - ShownText + 1 : ShownLength;
        memmove(ShownText, ShownText + dropped, ShownLength - dropped);
        ShownLength -= dropped;
    }
    memcpy(ShownText + ShownLength, bytes, count);
    ShownLength += count;
    ShownText[ShownLength] = '\0';
}

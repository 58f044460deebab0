// Buffered console streams over file descriptors, or over memory for tests.
#pragma once

#include <cstddef>

struct OutputStream {
    int fileDescriptor;  // -1: flushed bytes are appended to memory
    bool isUnbuffered;   // true at a terminal: every write goes out at once
    char *buffer;        // pending bytes, unused when unbuffered
    size_t capacity;
    size_t used;
    char *memory;           // where flushed bytes go when fileDescriptor is -1
    size_t memoryCapacity;  // a flush beyond it fails as a full device does
    size_t memoryUsed;
    int error;  // errno of the first failed write, else 0
};

struct InputStream {
    int fileDescriptor;  // -1: the buffer already holds all the input there is
    bool isTerminal;     // decided once, when the stream is set up
    char *buffer;
    size_t capacity;
    size_t next;                    // first byte no read has taken yet
    size_t end;                     // one past the last byte fetched
    bool atEnd;                     // the file or device reported end of input
    int error;                      // errno of a failed read, else 0
    OutputStream *flushBeforeWait;  // written out before every fetch, if set
};

constexpr int EndOfInput = -1;

void SetUpOutputStream(OutputStream *output, int fileDescriptor, bool isTerminal, char *buffer,
                       size_t capacity);
void SetUpMemoryOutputStream(OutputStream *output, char *buffer, size_t capacity, char *memory,
                             size_t memoryCapacity);
void SetUpInputStream(InputStream *input, int fileDescriptor, bool isTerminal, char *buffer,
                      size_t capacity);
void SetUpMemoryInputStream(InputStream *input, char *data, size_t size);

// Returns the next byte (0 to 255), or EndOfInput at the end of input, after a failed read,
// or when the output that must go out first could not be written.
int FetchNextCharacter(InputStream *input);

inline int TakeNextCharacter(InputStream *input)
{
    if (input->next < input->end)
        return static_cast<unsigned char>(input->buffer[input->next++]);
    return FetchNextCharacter(input);
}

// True once a read failed, or output that had to go out before a read could not be written.
inline bool InputStreamFailed(const InputStream *input)
{
    return input->error != 0 ||
           (input->flushBeforeWait != nullptr && input->flushBeforeWait->error != 0);
}

void WriteBytes(OutputStream *output, const char *bytes, size_t count);
void WriteText(OutputStream *output, const char *text);

// Writes out what is pending; returns false if this or an earlier write failed.
bool FlushOutput(OutputStream *output);

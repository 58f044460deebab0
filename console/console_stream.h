// Buffered console streams over file descriptors: one shared input stream read a byte or
// a run of bytes at a time, and an output stream written at once or in large blocks.
#pragma once

#include <cstddef>
#include <cstring>

// Two rules keep the dialogue visible, and both are needed:
// - at a terminal the output stream is unbuffered, so every piece shows as it is written;
// - before the input stream waits for more input, it flushes the output stream it was set
//   up with, so a program driving the drill over pipes sees each prompt before it answers.
struct OutputStream {
    int fileDescriptor;
    char *buffer;     // pending bytes, unused at a terminal
    size_t capacity;  // 0 at a terminal, where every write goes out at once; no more room
                      // than used after a failure
    size_t used;
    int error;        // errno of the first failed write, else 0
    bool keepsShown;  // at a terminal whose lines are edited: what it shows is kept
};

struct InputStream;

// How the input stream fetches bytes: as ReadFromFile, returning the count, 0 at end of
// input or -1 with errno set. Chosen once, where the stream is set up.
using InputReader = long (*)(InputStream *input, char *buffer, size_t size);

// Plain reads of the stream's file: pipes, files, and terminals that hand over lines.
long ReadPlainly(InputStream *input, char *buffer, size_t size);

// Lines edited by the program at a terminal that standard input and output share: a
// terminal in another mode than its ordinary one is read plainly. The output stream must
// keep what the terminal shows (keepsShown).
long ReadEditedLine(InputStream *input, char *buffer, size_t size);

// Called before the first byte is written where lines are edited: takes the terminal for
// the line editor at once if the program is in its foreground (else at the first read,
// once there), so that no key is echoed by the terminal itself. An edited line keeps at
// most longestLine bytes, as the drill does; keys beyond are ignored.
void StartLineEditing(size_t longestLine);

struct InputStream {
    int fileDescriptor;
    bool isTerminal;  // decided once, when the stream is set up
    char *buffer;
    size_t capacity;
    size_t next;                // first byte no read has taken yet
    size_t end;                 // one past the last byte fetched
    bool atEnd;                 // the file or device reported end of input
    int error;                  // errno of a failed read, else 0
    OutputStream *shownBefore;  // flushed before every read, if not null
    InputReader read;
};

constexpr int EndOfInput = -1;

// keepsShown: the output goes to a terminal whose lines are edited, so what it shows is
// kept for the editor's redraws.
void SetUpOutputStream(OutputStream *output, int fileDescriptor, bool isTerminal, char *buffer,
                       size_t capacity, bool keepsShown);
// shownBefore is the output that must be seen before each read (null for none).
void SetUpInputStream(InputStream *input, int fileDescriptor, bool isTerminal, char *buffer,
                      size_t capacity, OutputStream *shownBefore, InputReader read);

// Fills the input's empty buffer with one read; returns false at the end of input, after a
// failed read, or when the output that must be seen first could not be written: nobody sees
// the drill then, so its input is over. Only a failed read sets the input's error.
bool FetchMoreInput(InputStream *input);

// Returns the next byte (0 to 255), or EndOfInput when FetchMoreInput finds no more.
inline int ReadNextCharacter(InputStream *input)
{
    if (input->next == input->end && !FetchMoreInput(input))
        return EndOfInput;
    return static_cast<unsigned char>(input->buffer[input->next++]);
}

// Hands bytes to the file, all of them or until the first failure; returns 0, or the
// failure's errno.
int WriteAllToFile(int fileDescriptor, const char *bytes, size_t count);

// What WriteBytes does with bytes that find no room in the buffer: at a terminal, where
// there is none, when they do not fit, or after a failure, which closes the buffer.
void WriteBytesPastBuffer(OutputStream *output, const char *bytes, size_t count);

inline void WriteBytes(OutputStream *output, const char *bytes, size_t count)
{
    if (count > output->capacity - output->used) {
        WriteBytesPastBuffer(output, bytes, count);
        return;
    }
    memcpy(output->buffer + output->used, bytes, count);
    output->used += count;
}

// Inline, so that the length of a literal is known where it is written.
inline void WriteText(OutputStream *output, const char *text)
{
    WriteBytes(output, text, strlen(text));
}

// Writes out what is pending; returns false if this or an earlier write failed. A failed
// flush leaves the pending bytes where they are.
bool FlushOutput(OutputStream *output);

// The program's recent output as the terminal shows it (for the one output stream that
// keeps it), its last line the one the cursor stands on: plain text, lines typed at the
// editor included, the oldest lines dropped when it is full.
const char *TextShownOnTerminal();
void RecordShownText(const char *bytes, size_t count);

// A line editor for an interactive terminal: keys in, the line being typed and the bytes
// the screen must be sent out. It touches no device; the POSIX platform layer reads the
// keys, sends the screen bytes and sets the terminal's modes.
#pragma once

#include <cstddef>

enum EditorKeyResult {
    EditorWantsMore,  // the line is not yet ended
    EditorLineEnded,  // Enter: the line is complete
    EditorInputEnded  // Ctrl-D on an empty line
};

// The screen is reckoned in places, row * columns + column, from the start of the screen
// row where the prompt's last row stands.
struct LineEditor {
    char *line;                 // the bytes typed so far, not NUL-terminated
    size_t capacity;            // the most bytes the line holds; keys beyond are ignored
    size_t length;              // bytes in line
    size_t cursor;              // the byte before which keys insert, always between characters
    const char *earlierOutput;  // the program's recent output, its last line the prompt
    const char *promptText;     // what stands before the input on its screen row
    size_t columns;             // the terminal's width
    size_t rows;                // and its height
    size_t promptRows;          // the screen rows the prompt takes above its last
    size_t promptColumns;       // its columns on its last row (columns when it fills it)
    size_t shownPlace;          // where the terminal's cursor is
    bool wrapPending;           // the terminal's cursor stands past the last column of its row
    size_t drawnLength;         // bytes drawn: the rest end in an unfinished UTF-8 character
    size_t topRow;              // rows above this may have scrolled off the screen
    size_t undrawnRow;          // rows from this on hold input not drawn, or SIZE_MAX
    size_t knownIndex;          // a place worked out already, kept to save the work again:
    size_t knownPlace;          // the place after the line's first knownIndex bytes
    int keyState;               // where in an escape sequence the keys are
    char introducer;            // '[' or 'O': the kind of sequence being read
    char sequence[40];          // the parameter and intermediate bytes of that sequence
    size_t sequenceLength;      // bytes in sequence
    bool sequenceTooLong;       // more such bytes came than sequence keeps
    size_t altBytesLeft;        // the rest of a UTF-8 character typed with Alt
    void (*sendScreen)(const char *bytes, size_t count);  // where screen bytes go
    char screen[512];                                     // screen bytes not yet sent
    size_t screenUsed;
};

// Starts a line in line (capacity bytes). earlierOutput is the program's recent output as
// plain lines (NUL-terminated, kept by the caller while the line is edited): its text after
// the last newline stands before the input, the cursor just after it. A columns or rows
// value of 0 means 80 or 24.
void StartLineEditor(LineEditor *editor, char *line, size_t capacity, const char *earlierOutput,
                     size_t columns, size_t rows,
                     void (*sendScreen)(const char *bytes, size_t count));

// Takes one byte of the keys typed.
EditorKeyResult EditLineWithKey(LineEditor *editor, unsigned char key);

// Every key read so far was handed over and the caller is about to wait for more: an
// escape sequence still unfinished was none (a lone Esc does nothing), and the key that
// comes later counts as itself.
void NoteKeysPaused(LineEditor *editor);

// Whether the keys so far end inside an escape sequence: its rest may still be on its way.
bool IsEditorInEscape(const LineEditor *editor);

// Draws the whole screen afresh for a terminal now columns by rows: the last lines of the
// earlier output that fit, the prompt and the line, whatever the terminal did with what it
// showed.
void ResizeLineEditor(LineEditor *editor, size_t columns, size_t rows);

// Shows the prompt and the line typed so far afresh, on the screen line where the cursor
// is (after the program was stopped and continued), the screen cleared first if asked.
void ShowLineAfresh(LineEditor *editor, bool clearScreen);

// Sends what the screen still needs.
void SendLineEditorScreen(LineEditor *editor);

// Takes the terminal's size now, drawing nothing (ShowLineAfresh draws at it).
void SetLineEditorSize(LineEditor *editor, size_t columns, size_t rows);

// Moves the terminal's cursor to the end of the input, on its last row, so that what a
// shell writes next (after a signal) starts below the whole input.
void MoveCursorToInputEnd(LineEditor *editor);

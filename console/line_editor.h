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

struct LineEditor {
    char *line;         // the bytes typed so far, not NUL-terminated
    size_t capacity;    // the most bytes the line holds; keys beyond are ignored
    size_t length;      // bytes in line
    size_t cursor;      // the byte before which keys insert
    const char *above;  // the last whole line written before the input, for Ctrl-L
    size_t aboveLength;
    const char *promptText;  // what stands before the input on its screen line
    size_t promptColumns;    // its width on the input's first screen row
    size_t columns;          // the terminal's width
    size_t endPlace;         // screen place after the line's last character
    size_t shownPlace;       // where the terminal's cursor is (a place: row * columns + column)
    bool wrapPending;        // the terminal's cursor stands past the last column of its row
    int keyState;            // where in an escape sequence the keys are
    char sequence[16];       // the parameters of the control sequence being read
    size_t sequenceLength;
    void (*sendScreen)(const char *bytes, size_t count);  // where screen bytes go
    char screen[512];                                     // screen bytes not yet sent
    size_t screenUsed;
};

// Starts a line in line (capacity bytes) after the text promptText on a terminal of the
// given width, the cursor standing just after promptText.
void StartLineEditor(LineEditor *editor, char *line, size_t capacity, const char *earlierOutput,
                     size_t columns, size_t rows,
                     void (*sendScreen)(const char *bytes, size_t count));

// The keys read so far are all taken: an Esc pending now is a key of its own.
void NoteKeysPaused(LineEditor *editor);

bool IsEditorInEscape(const LineEditor *editor);

// Takes one byte of the keys typed.
EditorKeyResult EditLineWithKey(LineEditor *editor, unsigned char key);

// Draws the line again for a terminal now columns wide.
void ResizeLineEditor(LineEditor *editor, size_t columns, size_t rows);

// Shows the prompt and the line typed so far afresh, on the screen line where the cursor
// is (after the program was stopped and continued), the screen cleared first if asked.
void ShowLineAfresh(LineEditor *editor, bool clearScreen);

// Sends what the screen still needs.
void SendLineEditorScreen(LineEditor *editor);

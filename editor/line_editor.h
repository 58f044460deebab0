// A line editor for an interactive terminal: keys in, the line being typed and the bytes
// the screen must be sent out. It touches no device; the POSIX platform layer reads the
// keys, sends the screen bytes and sets the terminal's modes. Its three parts: the key
// decoder (key_decoder.h), the line (edited_line.h) and its screen (line_screen.h).
#pragma once

#include <cstddef>

#include "editor/edited_line.h"
#include "editor/key_decoder.h"
#include "editor/line_screen.h"

enum EditorKeyResult {
    EditorWantsMore,  // the line is not yet ended
    EditorLineEnded,  // Enter: the line is complete
    EditorInputEnded  // Ctrl-D on an empty line
};

struct LineEditor {
    EditedLine line;
    KeyDecoder keys;
    LineScreen screen;
    DecodedKey heldKeys[64];  // keys typed while the screen waits for the terminal's report,
    size_t heldKeyCount;      // carried out once it is known: the line stays as drawn till then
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

// Whether the editor waits for more from the terminal before it can go on: the rest of an
// escape sequence, or the terminal's report of its cursor's place after a resize. The
// caller waits a while for it, then calls GiveUpAwaitedKeys.
bool IsEditorInEscape(const LineEditor *editor);

// Whether what it waits for is the report of the cursor's place, which a busy terminal may
// take longer to send than a key's bytes take to arrive: a report given up draws by a guess.
bool IsEditorAwaitingCursorReport(const LineEditor *editor);

// Every key read so far was handed over and what the editor awaited did not come in time:
// an escape sequence still unfinished was none (a lone Esc does nothing) and the key that
// comes later counts as itself; after a resize with no report of the cursor's place, the
// prompt and the line are drawn again all the same (see GiveUpCursorReport).
void GiveUpAwaitedKeys(LineEditor *editor);

// The terminal is now columns by rows. The editor asks the terminal where its cursor is
// (ESC [ 6 n) and draws nothing until the answer (ESC [ row ; column R, which comes among
// the keys and is never typed into the line) tells it what the terminal did with what it
// showed: then it draws the prompt and the line again in place, and nothing above them.
// Keys typed meanwhile are carried out then (Enter and Ctrl-D at once, after the redraw
// GiveUpAwaitedKeys would make).
void ResizeLineEditor(LineEditor *editor, size_t columns, size_t rows);

// Shows the prompt and the line typed so far afresh, on the screen line where the cursor
// is (after the program was stopped and continued), the screen cleared first if asked.
void ShowLineAfresh(LineEditor *editor, bool clearScreen);

// Sends what the screen still needs.
void SendLineEditorScreen(LineEditor *editor);

// Takes the terminal's size now, drawing nothing (ShowLineAfresh draws at it).
void SetLineEditorSize(LineEditor *editor, size_t columns, size_t rows);

// Moves the terminal's cursor to the end of the input, on its last row, so that what a
// shell writes next (after a signal that interrupts or stops the program) starts below the
// whole input, from any row of a wrapped line. Nothing moves while a resize waits for the
// cursor's report, since where the rows stand is not known then.
void MoveCursorToInputEnd(LineEditor *editor);

// Sends record the line as it was drawn (a tab as blanks, a control character as ^ and a
// letter, a byte of no character and a C1 control as U+FFFD), and a newline: the record of
// the program's output that later redraws draw from.
void RecordLineShown(const LineEditor *editor, void (*record)(const char *bytes, size_t count));

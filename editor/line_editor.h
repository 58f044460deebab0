// A line editor for an interactive terminal: keys in, the line being typed and the bytes
// the screen must be sent out. It touches no device; the POSIX platform layer reads the
// keys, sends the screen bytes and sets the terminal's modes. Its three parts: the key
// decoder (key_decoder.h), the line (edited_line.h) and its screen (line_screen.h); every
// byte from the terminal passes first through the exchange about the cursor's place
// (cursor_report.h), which outlasts the line: a report may come after its line has ended.
#pragma once

#include <cstddef>

#include "editor/cursor_report.h"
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
    CursorReportExchange *reports;  // the caller's, for every line of the run
};

// Starts a line in line (capacity bytes). earlierOutput is the program's recent output as
// plain lines (NUL-terminated, kept by the caller while the line is edited): its text after
// the last newline stands before the input, the cursor just after it. A columns or rows
// value of 0 means 80 or 24.
void StartLineEditor(LineEditor *editor, char *line, size_t capacity, const char *earlierOutput,
                     size_t columns, size_t rows, CursorReportExchange *reports,
                     void (*sendScreen)(const char *bytes, size_t count));

// Takes one byte from the terminal into the exchange, and draws what a report that came
// tells; the keys it lets go on are then taken one by one (TakeTypedKey).
void TakeTerminalByteOfEditor(LineEditor *editor, unsigned char byte);

// The next key byte that may go to the line: none while a report is awaited.
bool TakeTypedKey(LineEditor *editor, unsigned char *key);

// Takes one byte of the keys typed, as TakeTypedKey gives them.
EditorKeyResult EditLineWithKey(LineEditor *editor, unsigned char key);

// Whether the keys so far end in an unfinished escape sequence, or in bytes that may begin
// a report of the cursor: their rest may still be on its way. The caller waits a while for
// it, then calls GiveUpAwaitedKeys.
bool IsEditorAwaitingBytes(const LineEditor *editor);

// What the editor waited for did not come in time: a report awaited is given up and the
// prompt and the line drawn without it (see GiveUpCursorReport), bytes that began a report
// are keys, and an escape sequence still unfinished, with no key after it, was none (a lone
// Esc does nothing): the key that comes later counts as itself.
void GiveUpAwaitedKeys(LineEditor *editor);

// The terminal is now columns by rows (at time now, in milliseconds). The editor asks the
// terminal where its cursor is (ESC [ 6 n) and draws nothing until the answer (ESC [ row ;
// column R, which comes among the keys and is never typed into the line) tells it what the
// terminal did with what it showed: then it draws the prompt and the line again in place,
// and nothing above them. Keys typed meanwhile wait for it (see cursor_report.h).
void ResizeLineEditor(LineEditor *editor, size_t columns, size_t rows, long long now);

// As ResizeLineEditor, where keys typed ahead wait with the terminal, before any answer it
// would give: nothing is asked (what follows the line that ends the run then stays with the
// terminal), a report still awaited is given up, and the prompt and the line are drawn as
// no report tells.
void ResizeLineEditorUnasked(LineEditor *editor, size_t columns, size_t rows);

// After a continue that found the terminal as the program left it: asks the terminal where
// its cursor is, and draws the prompt and the line afresh if that is not where they left it
// (see AskWhetherScreenIsAsLeft); at time now, in milliseconds.
void CheckScreenAfterContinue(LineEditor *editor, long long now);

// Shows the prompt and the line typed so far afresh, on the screen line where the cursor
// is (after the program was stopped and continued).
void ShowLineAfresh(LineEditor *editor);

// Sends what the screen still needs.
void SendLineEditorScreen(LineEditor *editor);

// Takes the terminal's size now, drawing nothing (ShowLineAfresh draws at it).
void SetLineEditorSize(LineEditor *editor, size_t columns, size_t rows);

// Whether the editor lays the line out at that size (0 meaning 80 or 24, as everywhere).
bool HasLineEditorSize(const LineEditor *editor, size_t columns, size_t rows);

// The bytes that move the terminal's cursor to the end of the input, on its last row, so
// that what a shell writes next (after a signal that interrupts or stops the program)
// starts below the whole input, from any row of a wrapped line: into bytes (room for
// LineScreenRouteRoom), their count returned. None while a resize waits for the cursor's
// report, since where the rows stand is not known then.
size_t FindRouteBelowInput(const LineEditor *editor, char *bytes);

// Sends record the line as it was drawn (a tab as blanks, a control character as ^ and a
// letter, a byte of no character and a C1 control as U+FFFD), and a newline: the record of
// the program's output that later redraws draw from.
void RecordLineShown(const LineEditor *editor, void (*record)(const char *bytes, size_t count));

// The editing loop of a POSIX terminal as one loop of events: one place waits for the
// terminal (a byte, a resize, a continue, a hang-up, or the time of an escape sequence, of a
// report awaited or of a late answer), and each event goes to the one routine that takes it
// in the loop's state. The line's end and the wait for the answers still to come are states
// of the loop, not loops of their own. It reaches the terminal through a table of the
// platform layer's routines, so that a test can stand a scripted terminal in for them.
#pragma once

#include <cstddef>

#include "editor/line_editor.h"
#include "platform/terminal.h"

// The platform layer's routines the loop uses, as platform/terminal.h describes them.
struct TerminalPort {
    TerminalEvent (*waitForTerminal)(int milliseconds);
    long (*readKeyIfReady)(char *key);
    bool (*areKeysWaiting)();
    bool (*isResizeSignalled)();
    void (*findTerminalSize)(size_t *columns, size_t *rows);
    long long (*millisecondsNow)();
    ContinuedState (*returnToTerminalAfterContinue)();
    bool (*waitUntilInForeground)();
    bool (*isSuspendKey)(unsigned char key);
    bool (*stopForSuspendKey)();
    void (*keepRouteBelowInput)(const char *bytes, size_t count);
    void (*holdBackSignals)();
    void (*letSignalsIn)();
};

enum EditingLoopState {
    KeysEditLine,       // keys typed edit the line
    ResizeSettling,     // a window dragged through sizes: drawn once no other resize comes
    AnswersBeforeStop,  // the suspend key came: the answers still to come are read, then it stops
    AnswersAfterLine,   // the line ended: the answers still to come are read, keys kept for later
    LineDone,           // the line or the input ended, and no answer is left to read for it
};

struct EditingLoop {
    const TerminalPort *terminal;
    LineEditor *editor;
    EditingLoopState state;
    EditorKeyResult result;  // how the line ended
    bool failed;             // the terminal could not be read or waited for: errno says why
    bool keysReady;          // the last wait said bytes wait: a read that finds none is a hang-up
    // A resize or a continue that came while answers were read: the line's, taken at its next
    // wait (after a line's end, at the next line's). They outlast the line.
    bool resizeHeld, continueHeld;
};

// Starts the loop for the line editor: keys edit the line.
void StartEditingLoop(EditingLoop *loop, LineEditor *editor);

// Takes one step: a key that goes on, or a byte the terminal holds, or the next event waited
// for, each taken as the state says. The caller steps until the state is LineDone.
void StepEditingLoop(EditingLoop *loop);

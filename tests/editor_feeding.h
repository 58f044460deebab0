// The line editor fed bytes from the terminal as the editing loop feeds them, for tests and
// the fuzzer, which stop for no key (the loop stops the program for the suspend key).
#pragma once

#include "editor/line_editor.h"

// Every key the exchange lets go on, up to one that ends the line or the input (the rest
// stay in the exchange).
inline EditorKeyResult EditLineWithReadyKeys(LineEditor *editor)
{
    EditorKeyResult result = EditorWantsMore;
    unsigned char key = 0;
    while (result == EditorWantsMore && TakeTypedKey(editor, &key))
        result = EditLineWithKey(editor, key);
    return result;
}

// One byte from the terminal, then EditLineWithReadyKeys.
inline EditorKeyResult EditLineWithTerminalByte(LineEditor *editor, unsigned char byte)
{
    TakeTerminalByteOfEditor(editor, byte);
    return EditLineWithReadyKeys(editor);
}

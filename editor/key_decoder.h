// The keys a terminal sends, one byte at a time, decoded into named keys: control keys,
// Alt (Esc and a key), and the escape sequences of the common terminal families (xterm,
// the Linux console, rxvt, screen, tmux). The wait for the rest of a sequence is the
// caller's: it calls EndUnfinishedSequence when the rest did not come in time.
#pragma once

#include <cstddef>

enum KeyName {
    NoKey,         // a byte of a sequence not yet finished, or a key that does nothing
    TypedByte,     // a byte for the line, as typed
    LeftKey,       // Left, Ctrl-B
    RightKey,      // Right, Ctrl-F
    WordLeftKey,   // Ctrl-Left, Alt-Left, Alt-B
    WordRightKey,  // Ctrl-Right, Alt-Right, Alt-F
    HomeKey,       // Home, Ctrl-A
    EndKey,        // End, Ctrl-E
    BackspaceKey,  // DEL, Ctrl-H
    DeleteKey,     // Delete
    CtrlDKey,
    KillToStartKey,    // Ctrl-U
    KillToEndKey,      // Ctrl-K
    KillBlankWordKey,  // Ctrl-W: the word before the cursor, words being what blanks part
    KillWordKey,       // Alt-Backspace: the word before the cursor, as Alt-B finds it
    RedrawKey,         // Ctrl-L
    EnterKey,          // Enter (CR or LF)
};

// The terminal's answers never come here: the exchange (cursor_report.h) reads them, and the
// same bytes that come here are a key (ESC [ 1 ; 5 R, Ctrl-F3), which does nothing.
struct DecodedKey {
    KeyName name;
    unsigned char byte;  // the byte, for TypedByte
};

struct KeyDecoder {
    int state;              // where in an escape sequence the bytes are
    char introducer;        // '[' or 'O': the kind of sequence being read
    char sequence[40];      // the parameter and intermediate bytes of that sequence
    size_t sequenceLength;  // bytes in sequence
    bool sequenceTooLong;   // more such bytes came than sequence keeps
    bool sequenceOfDigits;  // and all of them, kept or not, were digits
    size_t altBytesLeft;    // the rest of a UTF-8 character typed with Alt
};

void StartKeyDecoder(KeyDecoder *decoder);

// Decodes one byte. A byte that cannot continue the sequence before it cuts that sequence
// short (it does nothing) and then counts as itself, so nothing of the cut sequence stays
// behind.
DecodedKey DecodeKeyByte(KeyDecoder *decoder, unsigned char byte);

// Whether the bytes so far end inside an escape sequence: its rest may still be on its way.
bool IsInEscapeSequence(const KeyDecoder *decoder);

// The rest of the sequence did not come in time: what came of it was none (a lone Esc does
// nothing), and the byte that comes later counts as itself.
void EndUnfinishedSequence(KeyDecoder *decoder);

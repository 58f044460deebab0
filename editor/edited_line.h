// The line being edited: its bytes, the cursor, its characters and words, and the named
// actions on them. It draws nothing; the screen (line_screen.h) shows what changed.
#pragma once

#include <cstddef>

struct EditedLine {
    char *bytes;      // the bytes typed so far, not NUL-terminated
    size_t capacity;  // the most bytes the line holds; keys beyond are ignored
    size_t length;    // bytes in the line
    size_t cursor;    // the byte before which keys insert, always between characters
};

// A unit is a valid UTF-8 sequence or a byte of none; a character is a unit with the
// zero-width units after it. The cursor stands only between characters.
struct Unit {
    size_t length;
    bool valid;
    char32_t codePoint;  // the byte itself when not valid
};

Unit UnitAt(const char *bytes, size_t count);
Unit LineUnitAt(const EditedLine *line, size_t index);

// An ASCII control byte, DEL included.
bool IsControlByte(unsigned char byte);

// A control character, tab included: drawn in a way of its own, not as the bytes typed.
bool IsControlUnit(Unit unit);

// A C1 control character (U+0080 to U+009F): drawn as a byte of no character is.
bool IsC1ControlUnit(Unit unit);

// A character beyond ASCII that takes no column: it joins the character before it.
bool IsZeroWidth(Unit unit);

// The start of the unit the byte at index belongs to.
size_t UnitStartAt(const EditedLine *line, size_t index);
size_t CharacterStartAt(const EditedLine *line, size_t index);
size_t CharacterEnd(const EditedLine *line, size_t start);
size_t StartOfCharacterBefore(const EditedLine *line, size_t index);

// Where readline's backward-word and forward-word go from the cursor: over what is not a
// word, then over the word (letters and digits; every character beyond ASCII a letter).
size_t StartOfWordBefore(const EditedLine *line);
size_t EndOfWordAfter(const EditedLine *line);

// Where the word before the cursor starts, words being what blanks part, the blanks after
// it included (Ctrl-W).
size_t StartOfBlankSeparatedWordBefore(const EditedLine *line);

// Inserts a byte at the cursor and puts the cursor after the character it ends up in;
// false when the line is full.
bool InsertByteAtCursor(EditedLine *line, char byte);

// Removes the bytes from to to; the cursor stays on the same character or goes to from.
void RemoveBytes(EditedLine *line, size_t from, size_t to);

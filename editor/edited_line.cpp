// The line being edited: characters, words and the changes the keys make to the bytes.
#include "editor/edited_line.h"

#include <cstring>

#include "text/character_width.h"

// Needs count of at least 1. A failed decode becomes a one-byte unit, so the length is never 0 and
// loops that step by it always advance.
Unit UnitAt(const char *bytes, size_t count)
{
    Unit unit{0, true, 0};
    unit.length = DecodeUtf8Character(bytes, count, &unit.codePoint);
    if (unit.length == 0)
        unit = Unit{1, false, static_cast<unsigned char>(bytes[0])};
    return unit;
}

Unit LineUnitAt(const EditedLine *line, size_t index)
{
    return UnitAt(line->bytes + index, line->length - index);
}

bool IsControlByte(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7f;
}

bool IsControlUnit(Unit unit)
{
    // The range test must come before the narrowing cast: U+010A would otherwise shrink to 0x0A
    // and pass for a line feed.
    return unit.valid && unit.codePoint < 0x80 &&
           IsControlByte(static_cast<unsigned char>(unit.codePoint));
}

bool IsC1ControlUnit(Unit unit)
{
    return unit.valid && unit.codePoint >= 0x80 && unit.codePoint <= 0x9f;
}

bool IsZeroWidth(Unit unit)
{
    return unit.valid && unit.codePoint >= 0x80 && !IsC1ControlUnit(unit) &&
           ColumnsOfCharacter(unit.codePoint) == 0;
}

size_t UnitStartAt(const EditedLine *line, size_t index)
{
    // A UTF-8 sequence has at most four bytes, so its lead is at most three back. In E2 82 AC,
    // index 2 finds the three-byte unit two back.
    for (size_t back = 1; back <= 3 && back <= index; ++back)
        if (LineUnitAt(line, index - back).length > back)
            return index - back;
    return index;
}

// Needs index below the length. Zero-width units are stepped over backwards to their base; one at
// the start of the line has none and begins a character itself.
size_t CharacterStartAt(const EditedLine *line, size_t index)
{
    size_t start = UnitStartAt(line, index);
    while (start > 0 && IsZeroWidth(LineUnitAt(line, start)))
        start = UnitStartAt(line, start - 1);
    return start;
}

size_t CharacterEnd(const EditedLine *line, size_t start)
{
    size_t end = start + LineUnitAt(line, start).length;
    while (end < line->length && IsZeroWidth(LineUnitAt(line, end)))
        end += LineUnitAt(line, end).length;
    return end;
}

// Callers make sure index is above 0, since index - 1 would wrap.
size_t StartOfCharacterBefore(const EditedLine *line, size_t index)
{
    return CharacterStartAt(line, index - 1);
}

// An edit may join the bytes around the cursor into one character: the cursor then stands
// after it.
static size_t BetweenCharacters(const EditedLine *line, size_t index)
{
    // Both ends of the line are boundaries already, and at the end there is no byte to decode.
    if (index == 0 || index >= line->length)
        return index;
    size_t start = CharacterStartAt(line, index);
    return start == index ? index : CharacterEnd(line, start);
}

// Letters and digits; every character beyond ASCII counts as a letter, as readline counts
// it in a UTF-8 locale.
static bool IsWordCharacter(const EditedLine *line, size_t start)
{
    auto byte = static_cast<unsigned char>(line->bytes[start]);
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z');
}

// With the cursor at the end of "in the, " (8), the first loop goes back to 6 and the second to 3.
size_t StartOfWordBefore(const EditedLine *line)
{
    size_t at = line->cursor;
    while (at > 0 && !IsWordCharacter(line, StartOfCharacterBefore(line, at)))
        at = StartOfCharacterBefore(line, at);
    while (at > 0 && IsWordCharacter(line, StartOfCharacterBefore(line, at)))
        at = StartOfCharacterBefore(line, at);
    return at;
}

size_t EndOfWordAfter(const EditedLine *line)
{
    size_t at = line->cursor;
    while (at < line->length && !IsWordCharacter(line, at))
        at = CharacterEnd(line, at);
    while (at < line->length && IsWordCharacter(line, at))
        at = CharacterEnd(line, at);
    return at;
}

static bool IsBlank(char byte)
{
    return byte == ' ' || byte == '\t';
}

// Stepping by bytes cannot split a UTF-8 character, whose bytes beyond ASCII never equal a blank.
// After "don't" this gives 0, where StartOfWordBefore gives 4.
size_t StartOfBlankSeparatedWordBefore(const EditedLine *line)
{
    size_t start = line->cursor;
    while (start > 0 && IsBlank(line->bytes[start - 1]))
        --start;
    while (start > 0 && !IsBlank(line->bytes[start - 1]))
        --start;
    return start;
}

bool InsertByteAtCursor(EditedLine *line, char byte)
{
    if (line->length == line->capacity)
        return false;
    memmove(line->bytes + line->cursor + 1, line->bytes + line->cursor,
            line->length - line->cursor);
    line->bytes[line->cursor++] = byte;
    ++line->length;
    // C3 inserted before a lone A9 joins it into one character, so the cursor moves from 1 to 2.
    line->cursor = BetweenCharacters(line, line->cursor);
    return true;
}

// Needs from <= to <= length, or the unsigned subtractions wrap.
void RemoveBytes(EditedLine *line, size_t from, size_t to)
{
    memmove(line->bytes + from, line->bytes + to, line->length - to);
    line->length -= to - from;
    // Removing 2 to 5 takes a cursor at 7 to 4, and one at 3 to 2.
    if (line->cursor >= to)
        line->cursor -= to - from;
    else if (line->cursor > from)
        line->cursor = from;
    // The bytes now meeting at the gap may form one character, as C3 and A9 do once a letter
    // between them goes.
    line->cursor = BetweenCharacters(line, line->cursor);
}

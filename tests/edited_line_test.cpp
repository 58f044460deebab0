// Unit tests of the line being edited: characters, words and changes, each case a line
// with its cursor marked by |, an action, and the line and cursor after it.
#include <gtest/gtest.h>

#include <string>

#include "editor/edited_line.h"
#include "tests/test_support.h"

namespace {

// The line's bytes pointer aims into the string beside it, so a Marked is filled in place through
// a pointer: a copy's line would still point at the first one's storage.
struct Marked {
    std::string bytes;
    EditedLine line;
};

// The line with | taken out as the cursor. The room beyond the line holds letters, as it
// holds what an edit left there: nothing may take them for part of the line.
void StartMarked(Marked *marked, const std::string &text, size_t capacity = 40)
{
    // The text must hold a |, and the first one counts: "ab|c" becomes the bytes "abc" with the
    // cursor at 2. Without one, find returns npos, and the text would be doubled with a cursor far
    // beyond it.
    size_t bar = text.find('|');
    marked->bytes = text.substr(0, bar) + text.substr(bar + 1);
    size_t length = marked->bytes.size();
    // Takes the length before the padding is added and never cuts the text: at capacity 4, "abcd"
    // gets no padding and the line starts out full.
    marked->bytes.resize(capacity > length ? capacity : length, 'x');
    // Takes the pointer only now, since the resize above may move the string's storage.
    marked->line = EditedLine{marked->bytes.data(), capacity, length, bar};
}

std::string ShowMarked(const EditedLine &line)
{
    // Copies by the line's own length, so a length left too long shows the padding letters and
    // fails the comparison.
    std::string text(line.bytes, line.length);
    // The cursor counts raw bytes, so the | goes in before the bytes are made visible. A cursor
    // beyond the length makes insert throw.
    return ShowInvisible(text.insert(line.cursor, "|"));
}

void MoveTo(EditedLine *line, size_t index)
{
    line->cursor = index;
}

TEST(EditedLine, ActionsChangeTheLineAndPutTheCursorBetweenCharacters)
{
    // One character each, but of two and three bytes, so a step by single bytes would put the |
    // inside a character.
    const std::string Acute = "\xcc\x81", Sun = "\xe6\x97\xa5";
    const struct {
        const char *what;
        const char *action;
        std::string before, after;
        size_t capacity = 40;
    } cases[] = {
        {"backward-word over blanks and a comma", "word left", "All scripture, |is",
         "All |scripture, is"},
        {"backward-word from inside a word", "word left", "All scrip|ture", "All |scripture"},
        {"forward-word", "word right", "|  given  ", "  given|  "},
        {"a letter beyond ASCII is a word letter", "word left", "G\xc3\xb6ttes|", "|G\xc3\xb6ttes"},
        {"a byte of no character counts as a letter", "word left", "x\xffy|", "|x\xffy"},
        {"digits and letters to the ends of their ranges are word characters", "word left",
         "x0x9xAxZxaxzx|", "|x0x9xAxZxaxzx"},
        {"so is the lowest byte above 127", "word left", "x\x80y|", "|x\x80y"},
        {"DEL parts words", "word left", "x\x7fy|", "x\x7f|y"},
        {"forward-word over blanks alone stops at the line's end", "word right", "ab|  ", "ab  |"},
        {"Ctrl-W's word: what blanks part", "blank word", "one two--three  |", "one |"},
        {"Ctrl-W with a tab", "blank word", "one\ttwo|", "one\t|"},
        {"Ctrl-W takes the line's first word whole", "blank word", "one|", "|"},
        {"Ctrl-W over blanks alone", "blank word", "  |x", "|x"},
        {"an insert in the middle", "insert x", "ab|c", "abx|c"},
        {"an insert that finishes a character puts the cursor after it", "insert \xac",
         "\xe2\x82|y", "\xe2\x82\xac|y"},
        {"an insert into a full line does nothing", "insert x", "abcd|", "abcd|", 4},
        {"a mark goes with the letter before it", "character before", "e" + Acute + "|x",
         "|e" + Acute + "x"},
        {"a wide character is one", "character before", Sun + Sun + "|", Sun + "|" + Sun},
        {"removing bytes before the cursor", "remove 0 2", "abc|d", "c|d"},
        {"removing bytes around the cursor leaves it where they were", "remove 1 3", "ab|cd",
         "a|d"},
        {"a removal that joins bytes into one character", "remove 2 3", "\xe2\x82x|\xac",
         "\xe2\x82\xac|"},
    };
    for (const auto &c : cases) {
        Marked marked;
        StartMarked(&marked, c.before, c.capacity);
        EditedLine *line = &marked.line;
        std::string action = c.action;
        // An action that matches no branch leaves the line as it was, so a new name in the table
        // needs its branch here. The removals take a start and an end that is not itself removed:
        // "remove 1 3" turns "abcd" into "ad", and the cursor at 2, inside the removed range, ends
        // at 1.
        if (action == "word left")
            MoveTo(line, StartOfWordBefore(line));
        else if (action == "word right")
            MoveTo(line, EndOfWordAfter(line));
        else if (action == "blank word")
            RemoveBytes(line, StartOfBlankSeparatedWordBefore(line), line->cursor);
        else if (action == "character before")
            MoveTo(line, StartOfCharacterBefore(line, line->cursor));
        else if (action.compare(0, 7, "insert ") == 0)
            InsertByteAtCursor(line, action[7]);
        else if (action == "remove 0 2")
            RemoveBytes(line, 0, 2);
        else if (action == "remove 1 3")
            RemoveBytes(line, 1, 3);
        else if (action == "remove 2 3")
            RemoveBytes(line, 2, 3);
        // Both sides go through ShowInvisible, so they compare in one form and a failure prints
        // readably.
        EXPECT_EQ(ShowMarked(*line), ShowInvisible(c.after)) << c.what;
    }
}

TEST(EditedLine, UnitsAreValidSequencesOrSingleBytesAndC1ControlsAreNoMarks)
{
    // The length is that of the first unit alone. A sequence that is not valid counts as one byte,
    // however many follow: e2 82 lacks its third byte, c0 af would spell the one-byte "/" in two,
    // and ed a0 80 would give U+D800. A C1 control is valid and two bytes long, yet must not pass
    // for zero width as the combining mark does.
    const struct {
        std::string bytes;
        size_t length;
        bool valid, zeroWidth, c1;
    } cases[] = {
        {"a", 1, true, false, false},
        {"\xc3\xa9", 2, true, false, false},
        {"\xcc\x81", 2, true, true, false},       // a combining mark
        {"\xc2\x85", 2, true, false, true},       // U+0085, next line
        {"\xc2\x9b", 2, true, false, true},       // U+009B, CSI
        {"\xe2\x82", 1, false, false, false},     // cut short
        {"\xc0\xaf", 1, false, false, false},     // overlong
        {"\xed\xa0\x80", 1, false, false, false}  // a surrogate
    };
    for (const auto &c : cases) {
        // The size passed is what tells UnitAt that e2 82 ends early.
        Unit unit = UnitAt(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(unit.length, c.length) << ShowInvisible(c.bytes);
        EXPECT_EQ(unit.valid, c.valid) << ShowInvisible(c.bytes);
        EXPECT_EQ(IsZeroWidth(unit), c.zeroWidth) << ShowInvisible(c.bytes);
        EXPECT_EQ(IsC1ControlUnit(unit), c.c1) << ShowInvisible(c.bytes);
    }
}

}  // namespace

// Unit tests of the UTF-8 decoding and the character widths the line editor draws by.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "text/character_width.h"
#include "text/width_table.h"

namespace {

TEST(CharacterWidth, OnlyWellFormedUtf8Decodes)
{
    const struct {
        std::string bytes;
        size_t length;  // 0: no character
        char32_t codePoint;
        bool unfinished;
    } cases[] = {
        {"a", 1, 'a', false},
        {"\x7f", 1, 0x7F, false},
        {"az", 1, 'a', false},  // the length is the character's, not the bytes at hand
        {"\xc3\xb6", 2, 0xF6, false},
        {"\xc3\xb6z", 2, 0xF6, false},
        {"\xe2\x82\xac", 3, 0x20AC, false},
        {"\xe2\x82\xac\xe2", 3, 0x20AC, false},
        {"\xf0\x9f\x98\x80", 4, 0x1F600, false},
        {"\xf0\x9f\x98\x80\x80", 4, 0x1F600, false},
        {"\xf4\x8f\xbf\xbf", 4, 0x10FFFF, false},
        {"\xc2\x80", 2, 0x80, false},  // the edges of each length's lead bytes
        {"\xdf\xbf", 2, 0x7FF, false},
        {"\xe0\xa0\x80", 3, 0x800, false},
        {"\xed\x9f\xbf", 3, 0xD7FF, false},
        {"\xee\x80\x80", 3, 0xE000, false},
        {"\xef\xbf\xbf", 3, 0xFFFF, false},
        {"\xf0\x90\x80\x80", 4, 0x10000, false},
        {"\xc3", 0, 0, true},          // cut short
        {"\xe2\x82", 0, 0, true},      // cut short
        {"\xf0\x9f", 0, 0, true},      // cut short
        {"\xf0\x9f\x98", 0, 0, true},  // cut short
        {"\xf4\x8f\xbf", 0, 0, true},  // cut short
        {"", 0, 0, false},
        {"\xc1\xbf", 0, 0, false},          // overlong
        {"\xf5\x80\x80\x80", 0, 0, false},  // leads none
        {"\xf4\x90", 0, 0, false},          // past U+10FFFF
        {"\xc0\xaf", 0, 0, false},          // overlong
        {"\xe0\x80\xaf", 0, 0, false},      // overlong
        {"\xe0\x9f\xbf", 0, 0, false},      // overlong
        {"\xf0\x8f\xbf\xbf", 0, 0, false},  // overlong
        {"\xed\xa0\x80", 0, 0, false},      // a surrogate
        {"\xf4\x90\x80\x80", 0, 0, false},  // past U+10FFFF
        {"\x80", 0, 0, false},              // a stray continuation byte
        {"\xff", 0, 0, false},
        {"\xe2x", 0, 0, false},  // a lead byte, then no continuation
    };
    for (const auto &c : cases) {
        char32_t codePoint = 0;
        EXPECT_EQ(DecodeUtf8Character(c.bytes.data(), c.bytes.size(), &codePoint), c.length)
            << ShowInvisible(c.bytes);
        if (c.length > 0) {
            EXPECT_EQ(codePoint, c.codePoint) << ShowInvisible(c.bytes);
        }
        EXPECT_EQ(IsUnfinishedUtf8Character(c.bytes.data(), c.bytes.size()), c.unfinished)
            << ShowInvisible(c.bytes);
        // Cut short by the count, whatever bytes lie beyond it.
        for (size_t count = 1; count < c.length; ++count) {
            EXPECT_EQ(DecodeUtf8Character(c.bytes.data(), count, &codePoint), 0u)
                << ShowInvisible(c.bytes) << " cut to " << count;
            EXPECT_TRUE(IsUnfinishedUtf8Character(c.bytes.data(), count))
                << ShowInvisible(c.bytes) << " cut to " << count;
        }
    }
}

// The columns of a few characters that every Unicode version since 14 and every C library
// agree on: the program's own tables, where no C library gives them, give them too.
TEST(CharacterWidth, WideCharactersTakeTwoColumnsAndMarksNone)
{
    const struct {
        char32_t codePoint;
        size_t columns;
    } cases[] = {
        {'a', 1},     {0xE9, 1},     {0x3B1, 1},   {0x5D0, 1},    // Latin, Greek, Hebrew
        {0x300, 0},   {0x36F, 0},    {0x5B4, 0},   {0x200B, 0},   // marks, a zero-width space
        {0x200D, 0},  {0xFE0F, 0},   {0xFEFF, 0},  {0x1160, 0},   // joiner, selector, Hangul
        {0x1100, 2},  {0x4E00, 2},   {0x9FFF, 2},  {0xAC00, 2},   // Hangul, CJK
        {0xFF01, 2},  {0x3000, 2},   {0x1F600, 2}, {0x20000, 2},  // fullwidth, emoji
        {0x302A, 0},  {0x303F, 1},   {0xFF61, 1},  {0x2FFFE, 1},  // the ranges' edges
        {0xE0100, 0}, {0x10FFFF, 1}, {0x2066, 0},  {0x2069, 0},   // bidirectional isolates
        {0x0C00, 0},  {0x0D81, 0},   {0x4DC0, 2},  {0x4DFF, 2},   // Indic marks, hexagrams
        {0x0085, 1},  {0x0378, 1},   {0xFFFF, 1},  {0x3FFFD, 1},  // no width in wcwidth
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ColumnsOfCharacter(c.codePoint), c.columns)
            << std::hex << static_cast<unsigned long>(c.codePoint);
        EXPECT_EQ(ColumnsOfCharacterInTable(c.codePoint), c.columns)
            << "in the table: " << std::hex << static_cast<unsigned long>(c.codePoint);
    }
}

// The program never sets a locale, and whatever locale it runs in, the columns are those
// of the C library's UTF-8 locale.
TEST(CharacterWidth, TheColumnsAreTheSameWhateverTheProgramsLocale)
{
    std::string before = setlocale(LC_CTYPE, nullptr);
    for (const char *name : {"C", "POSIX", "C.UTF-8"}) {
        if (setlocale(LC_CTYPE, name) == nullptr)
            continue;
        EXPECT_EQ(ColumnsOfCharacter(0x4E00), 2u) << "in the locale " << name;
        EXPECT_EQ(ColumnsOfCharacter(0x301), 0u) << "in the locale " << name;
        EXPECT_EQ(ColumnsOfCharacter(0xE9), 1u) << "in the locale " << name;
    }
    setlocale(LC_CTYPE, before.c_str());
}

TEST(CharacterWidth, TheTablesOwnCheckTakesOnlyRangesSortedApart)
{
    const struct {
        std::vector<CodePointRange> ranges;
        bool sortedApart;
        const char *what;
    } cases[] = {
        {{}, true, "no range"},
        {{{5, 5}}, true, "one code point"},
        {{{1, 3}, {4, 9}, {20, 20}}, true, "side by side, and apart"},
        {{{1, 3}, {3, 9}}, false, "sharing a code point"},
        {{{1, 5}, {3, 9}}, false, "overlapping"},
        {{{4, 9}, {1, 3}}, false, "out of order"},
        {{{9, 4}}, false, "running downwards"},
        {{{1, 3}, {9, 4}}, false, "running downwards, after a good one"},
        {{{1, 1}, {2, 2}, {2, 2}}, false, "the last one repeated"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AreRangesSortedApart(c.ranges.data(), c.ranges.size()), c.sortedApart) << c.what;
}

// Where the columns part from wcwidth in C.UTF-8 (which gives these -1), and why; the first
// row whose range holds a code point that wcwidth gives wcwidthColumns decides.
struct WidthDifference {
    char32_t first, last;
    int wcwidthColumns;
    size_t columns;
    const char *reason;
};

const WidthDifference WidthDifferences[] = {
    {0x01, 0x1F, -1, 1, "C0 controls: the editor draws each as ^ and a letter itself"},
    {0x7F, 0x7F, -1, 1, "DEL: the editor draws it as ^?"},
    {0x80, 0x9F, -1, 1,
     "C1 controls: tmux drops them; one column keeps each a character of its own"},
    {0x2028, 0x2029, -1, 1, "line and paragraph separators: terminals break no line at them"},
    {0xD800, 0xDFFF, -1, 1, "surrogates: never decoded from UTF-8"},
    {0, 0x10FFFF, -1, 1,
     "unassigned code points and noncharacters: tmux drops them, terminals with tables of "
     "their own give one column; one column keeps each a character of its own"},
};

// wcwidth is followed where it gives a width; returns the difference row that
// decides otherwise, or none.
const WidthDifference *DifferenceFor(char32_t codePoint, int wcwidthColumns)
{
    for (const WidthDifference &d : WidthDifferences)
        if (codePoint >= d.first && codePoint <= d.last && wcwidthColumns == d.wcwidthColumns)
            return &d;
    return nullptr;
}

std::string CodePointName(char32_t codePoint)
{
    char text[16];
    snprintf(text, sizeof text, "U+%04lX", static_cast<unsigned long>(codePoint));
    return text;
}

// The test sets the locale; the program never does.
TEST(CharacterWidth, EveryCodePointTakesTheColumnsWcwidthGivesItSaveTheListedDifferences)
{
    std::string before = setlocale(LC_CTYPE, nullptr);
    if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no C.UTF-8 locale here to compare the table with";
    struct Mismatch {
        char32_t first, last;
        size_t columns;
        int expected;
    };
    std::vector<Mismatch> mismatches;  // runs of code points alike
    bool used[std::size(WidthDifferences)] = {};
    for (char32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
        int expected = wcwidth(static_cast<wchar_t>(codePoint));
        const WidthDifference *difference = DifferenceFor(codePoint, expected);
        if (difference != nullptr) {
            used[difference - WidthDifferences] = true;
            expected = static_cast<int>(difference->columns);
        }
        size_t columns = ColumnsOfCharacter(codePoint);
        if (static_cast<int>(columns) == expected)
            continue;
        Mismatch *last = mismatches.empty() ? nullptr : &mismatches.back();
        if (last != nullptr && last->last + 1 == codePoint && last->columns == columns &&
            last->expected == expected)
            last->last = codePoint;
        else
            mismatches.push_back({codePoint, codePoint, columns, expected});
    }
    setlocale(LC_CTYPE, before.c_str());
    std::string shown;
    for (size_t i = 0; i < mismatches.size() && i < 20; ++i)
        shown += CodePointName(mismatches[i].first) + ".." + CodePointName(mismatches[i].last) +
                 ": table " + std::to_string(mismatches[i].columns) + ", expected " +
                 std::to_string(mismatches[i].expected) + "\n";
    EXPECT_EQ(mismatches.size(), 0u) << shown;
    for (size_t i = 0; i < std::size(WidthDifferences); ++i)
        EXPECT_TRUE(used[i]) << "no code point needs the difference " << WidthDifferences[i].reason;
}

}  // namespace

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
        {"\xc3\xb6", 2, 0xF6, false},
        {"\xe2\x82\xac", 3, 0x20AC, false},
        {"\xf0\x9f\x98\x80", 4, 0x1F600, false},
        {"\xf4\x8f\xbf\xbf", 4, 0x10FFFF, false},
        {"\xe2\x82", 0, 0, true},           // cut short
        {"\xf0\x9f", 0, 0, true},           // cut short
        {"\xc0\xaf", 0, 0, false},          // overlong
        {"\xe0\x80\xaf", 0, 0, false},      // overlong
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
    }
}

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
    for (const auto &c : cases)
        EXPECT_EQ(ColumnsOfCharacter(c.codePoint), c.columns)
            << std::hex << static_cast<unsigned long>(c.codePoint);
}

// Where the table parts from wcwidth in C.UTF-8 (which gives these -1), and why; the first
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

// The table is followed where wcwidth gives a width; returns the difference row that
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

// The test reads the locale; the program never does.
TEST(CharacterWidth, EveryCodePointTakesTheColumnsWcwidthGivesItSaveTheListedDifferences)
{
#ifndef __GLIBC__
    GTEST_SKIP() << "the table follows the GNU C library's wcwidth, which this system lacks";
#endif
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
    EXPECT_EQ(mismatches.size(), 0u)
        << shown << "(write the tables again with text/write_width_tables.py if the C library "
        << "is newer than they are)";
    for (size_t i = 0; i < std::size(WidthDifferences); ++i)
        EXPECT_TRUE(used[i]) << "no code point needs the difference " << WidthDifferences[i].reason;
}

}  // namespace

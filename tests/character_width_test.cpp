// Unit tests of the UTF-8 decoding and the character widths the line editor draws by.
#include <gtest/gtest.h>

#include <string>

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
        {0xE0100, 0}, {0x10FFFF, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ColumnsOfCharacter(c.codePoint), c.columns)
            << std::hex << static_cast<unsigned long>(c.codePoint);
}

}  // namespace

// The columns of a character from tables of our own, where no C library gives them.
#pragma once

#include <cstddef>

// The code points first to last.
struct CodePointRange {
    char32_t first, last;
};

// Whether each of the count ranges runs upwards and lies wholly above the one before it,
// as a binary search over them needs.
constexpr bool AreRangesSortedApart(const CodePointRange *ranges, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (ranges[i].first > ranges[i].last || (i > 0 && ranges[i - 1].last >= ranges[i].first))
            return false;
    return true;
}

// The columns the tables give the character: as ColumnsOfCharacter tells (character_width.h),
// from the C library of the newest Debian that write_width_tables.py was run on.
size_t ColumnsOfCharacterInTable(char32_t codePoint);

// The columns of a character where no C library gives them (Windows, the web page): from
// the program's own tables.
#include "text/character_width.h"
#include "text/width_table.h"

size_t ColumnsOfCharacter(char32_t codePoint)
{
    return ColumnsOfCharacterInTable(codePoint);
}

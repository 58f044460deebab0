// The columns of a character as the C library gives them, in a UTF-8 locale the program
// makes for itself, so that neither the environment nor the program's own locale has a say.
// wcwidth is X/Open's, beside POSIX.1-2008's newlocale and uselocale: the build asks for
// _XOPEN_SOURCE for this file (CMakeLists.txt).
#include "text/character_width.h"
#include "text/width_table.h"

#include <locale.h>
#include <wchar.h>

namespace {

// The C library's UTF-8 locale, made once, at the first character asked about: "C.UTF-8"
// (glibc, musl, the BSDs) or "UTF-8" (macOS). Naming it reads no variable (LANG, LC_ALL).
// Null where the C library has neither.
locale_t Utf8Locale()
{
    static bool made = false;
    static locale_t utf8 = locale_t{};
    if (!made) {
        utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
        if (utf8 == locale_t{})
            utf8 = newlocale(LC_CTYPE_MASK, "UTF-8", locale_t{});
        made = true;
    }
    return utf8;
}

}  // namespace

size_t ColumnsOfCharacter(char32_t codePoint)
{
    locale_t utf8 = Utf8Locale();
    if (utf8 == locale_t{} || WCHAR_MAX < 0x10FFFF)
        return ColumnsOfCharacterInTable(codePoint);
    locale_t before = uselocale(utf8);
    int columns = wcwidth(static_cast<wchar_t>(codePoint));
    uselocale(before);
    return columns < 0 ? 1 : static_cast<size_t>(columns);
}

// Upper-casing, for the letters a to z alone.
#include <cstring>

#include "text/text_utils.h"

void ConvertToUpperCase(char *text)
{
    size_t length = strlen(text);
    for (size_t i = 0; i < length; ++i) {
        char character = text[i];
        bool lowerCase = character >= 'a' && character <= 'z';
        text[i] = lowerCase ? static_cast<char>(character - 'a' + 'A') : character;
    }
}

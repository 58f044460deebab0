// Upper-casing, for the letters a to z alone.
#include "text/text_utils.h"

void ConvertToUpperCase(char *text)
{
    for (; *text != '\0'; ++text)
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - 'a' + 'A');
}

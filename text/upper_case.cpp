// Upper-casing, for the letters a to z alone.
#include <cstdint>
#include <cstring>

#include "text/text_utils.h"

// Upper-cases eight bytes at once. A byte is one of a to z when its top bit is clear and
// its low seven bits lie from 'a' to 'z'; adding to the low seven bits of a byte never
// carries into the next, so each byte is judged alone, in any byte order.
static uint64_t ConvertEightToUpperCase(uint64_t bytes)
{
    const uint64_t ones = 0x0101010101010101U;
    const uint64_t topBits = 0x80 * ones;
    uint64_t lowSeven = bytes & (0x7f * ones);
    uint64_t fromA = lowSeven + (0x80 - 'a') * ones;      // top bit set from 'a' up
    uint64_t pastZ = lowSeven + (0x80 - 'z' - 1) * ones;  // top bit set past 'z'
    uint64_t lowerCase = fromA & ~pastZ & ~bytes & topBits;
    return bytes ^ (lowerCase >> 2);  // the top bit moved to 0x20, which tells a from A
}

void ConvertToUpperCase(char *text)
{
    size_t length = strlen(text);
    size_t done = 0;
    for (; done + 8 <= length; done += 8) {
        uint64_t bytes;
        memcpy(&bytes, text + done, sizeof bytes);
        bytes = ConvertEightToUpperCase(bytes);
        memcpy(text + done, &bytes, sizeof bytes);
    }
    for (; done < length; ++done)
        if (static_cast<unsigned char>(text[done] - 'a') <= 'z' - 'a')
            text[done] = static_cast<char>(text[done] - 'a' + 'A');
}

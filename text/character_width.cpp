// UTF-8 decoding: where a character ends.
#include "text/character_width.h"

namespace {

// The length a lead byte announces, and the range its second byte must fall in (Unicode's
// table of well-formed sequences); 0 for a byte that leads none.
size_t AnnouncedLength(unsigned char lead, unsigned char *low, unsigned char *high)
{
    *low = 0x80;
    *high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0)
            *low = 0xA0;
        else if (lead == 0xED)
            *high = 0x9F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0)
            *low = 0x90;
        else if (lead == 0xF4)
            *high = 0x8F;
        return 4;
    }
    return 0;
}

// How many of the count bytes fit the sequence their first byte announces, and its length.
size_t MatchingBytes(const char *bytes, size_t count, size_t *length)
{
    unsigned char low = 0, high = 0;
    *length = AnnouncedLength(static_cast<unsigned char>(bytes[0]), &low, &high);
    if (*length == 0)
        return 0;
    size_t matched = 1;
    for (; matched < *length && matched < count; ++matched) {
        auto byte = static_cast<unsigned char>(bytes[matched]);
        if (byte < low || byte > high)
            break;
        low = 0x80;
        high = 0xBF;
    }
    return matched;
}

}  // namespace

size_t DecodeUtf8Character(const char *bytes, size_t count, char32_t *codePoint)
{
    size_t length = 0;
    if (count == 0 || MatchingBytes(bytes, count, &length) < length || length == 0)
        return 0;
    static const unsigned char leadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = static_cast<unsigned char>(bytes[0]) & leadBits[length];
    for (size_t i = 1; i < length; ++i)
        value = (value << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    *codePoint = value;
    return length;
}

bool IsUnfinishedUtf8Character(const char *bytes, size_t count)
{
    size_t length = 0;
    return count > 0 && MatchingBytes(bytes, count, &length) == count && count < length;
}

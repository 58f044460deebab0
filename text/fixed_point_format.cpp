// Formatting a double with a fixed number of decimals, exactly as printf's "%*.*f" does:
// the exact binary value, rounded half to even. Done by hand because printf's
// floating-point machinery alone would add a third to the program's resident memory.
#include <cstdint>
#include <cstring>

#include "text/text_utils.h"

// A whole number of up to 40 * 32 bits, the least significant 32 first: enough for the
// largest double times 10 to the 20th, the most decimals taken.
struct WholeNumber {
    uint32_t limbs[40];
    size_t count;  // limbs in use; 0 for zero
};

static void MultiplyBySmall(WholeNumber *number, uint32_t factor)
{
    uint64_t carry = 0;
    for (size_t i = 0; i < number->count; ++i) {
        uint64_t product = uint64_t{number->limbs[i]} * factor + carry;
        number->limbs[i] = static_cast<uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0)
        number->limbs[number->count++] = static_cast<uint32_t>(carry);
}

static void ShiftLeft(WholeNumber *number, size_t bits)
{
    if (number->count == 0)
        return;
    size_t limbs = bits / 32, rest = bits % 32;
    WholeNumber shifted{};
    for (size_t i = 0; i < number->count; ++i) {
        uint64_t part = uint64_t{number->limbs[i]} << rest;
        shifted.limbs[i + limbs] |= static_cast<uint32_t>(part);
        shifted.limbs[i + limbs + 1] |= static_cast<uint32_t>(part >> 32);
    }
    shifted.count = number->count + limbs + 1;
    while (shifted.count > 0 && shifted.limbs[shifted.count - 1] == 0)
        --shifted.count;
    *number = shifted;
}

static bool BitIsSet(const WholeNumber *number, size_t bit)
{
    return bit / 32 < number->count && (number->limbs[bit / 32] >> (bit % 32) & 1) != 0;
}

static bool AnyBitBelow(const WholeNumber *number, size_t bit)
{
    for (size_t i = 0; i < bit; ++i)
        if (BitIsSet(number, i))
            return true;
    return false;
}

static void AddOne(WholeNumber *number)
{
    for (size_t i = 0; i < number->count; ++i)
        if (++number->limbs[i] != 0)
            return;
    number->limbs[number->count++] = 1;
}

// Divides number by 2 to the bits, rounding half to even.
static void ShiftRightRounding(WholeNumber *number, size_t bits)
{
    bool half = bits > 0 && BitIsSet(number, bits - 1);
    bool beyondHalf = bits > 1 && AnyBitBelow(number, bits - 1);
    WholeNumber shifted{};
    for (size_t bit = bits; bit < number->count * 32; ++bit)
        if (BitIsSet(number, bit))
            shifted.limbs[(bit - bits) / 32] |= uint32_t{1} << ((bit - bits) % 32);
    shifted.count = number->count > bits / 32 ? number->count - bits / 32 : 0;
    while (shifted.count > 0 && shifted.limbs[shifted.count - 1] == 0)
        --shifted.count;
    if (half && (beyondHalf || BitIsSet(&shifted, 0)))
        AddOne(&shifted);
    *number = shifted;
}

static uint32_t DivideBySmall(WholeNumber *number, uint32_t divisor)
{
    uint64_t remainder = 0;
    for (size_t i = number->count; i-- > 0;) {
        uint64_t part = remainder << 32 | number->limbs[i];
        number->limbs[i] = static_cast<uint32_t>(part / divisor);
        remainder = part % divisor;
    }
    while (number->count > 0 && number->limbs[number->count - 1] == 0)
        --number->count;
    return static_cast<uint32_t>(remainder);
}

// Writes the digits of value times 10 to the decimals, rounded, least significant first.
static size_t WriteScaledDigits(uint64_t mantissa, int exponent, int decimals, char *digits)
{
    WholeNumber number{{static_cast<uint32_t>(mantissa), static_cast<uint32_t>(mantissa >> 32)}, 2};
    while (number.count > 0 && number.limbs[number.count - 1] == 0)
        --number.count;
    for (int i = 0; i < decimals; ++i)
        MultiplyBySmall(&number, 10);
    if (exponent >= 0)
        ShiftLeft(&number, static_cast<size_t>(exponent));
    else
        ShiftRightRounding(&number, static_cast<size_t>(-exponent));
    size_t count = 0;
    do
        digits[count++] = static_cast<char>('0' + DivideBySmall(&number, 10));
    while (number.count > 0);
    return count;
}

void FormatFixedPoint(double value, int decimals, size_t width, char *text, size_t size)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 20)
        decimals = 20;
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    bool negative = (bits >> 63) != 0;
    int biasedExponent = static_cast<int>(bits >> 52 & 0x7ff);
    uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);

    char reversed[400];  // the digits, the point and the sign, last character first
    size_t count = 0;
    if (biasedExponent == 0x7ff) {
        const char *word = fraction != 0 ? "nan" : "inf";
        for (size_t i = 3; i-- > 0;)
            reversed[count++] = word[i];
    } else {
        uint64_t mantissa = biasedExponent == 0 ? fraction : fraction | uint64_t{1} << 52;
        int exponent = (biasedExponent == 0 ? 1 : biasedExponent) - 1075;
        char digits[360];
        size_t digitCount = WriteScaledDigits(mantissa, exponent, decimals, digits);
        while (digitCount <= static_cast<size_t>(decimals))
            digits[digitCount++] = '0';  // at least one digit before the point
        for (size_t i = 0; i < digitCount; ++i) {
            if (decimals > 0 && i == static_cast<size_t>(decimals))
                reversed[count++] = '.';
            reversed[count++] = digits[i];
        }
    }
    if (negative)
        reversed[count++] = '-';
    while (count < width && count < sizeof reversed)
        reversed[count++] = ' ';
    size_t length = count < size - 1 ? count : size - 1;
    for (size_t i = 0; i < length; ++i)
        text[i] = reversed[count - 1 - i];
    text[length] = '\0';
}

// The two-line title banner.
#include "util/build_settings.h"
#include "util/console_stream.h"
#include "util/text_utils.h"

// Writes value with the given decimals, right-aligned in at least width places, as
// printf's "%*.*f" does for the banner's numbers. Done by hand because printf's
// floating-point machinery alone would add a third to the program's resident memory.
static void FormatNumber(double value, int decimals, size_t width, char *text, size_t size)
{
    unsigned long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    bool negative = value < 0;
    double magnitude = negative ? -value : value;
    double shifted = magnitude * static_cast<double>(scale);
    auto scaled = static_cast<unsigned long long>(shifted);
    if (shifted - static_cast<double>(scaled) >= 0.5)
        ++scaled;
    char digits[48];
    size_t count = 0;
    for (int place = 0; place <= decimals || scaled > 0; ++place) {
        if (place == decimals && decimals > 0)
            digits[count++] = '.';
        digits[count++] = static_cast<char>('0' + scaled % 10);
        scaled /= 10;
    }
    if (negative)
        digits[count++] = '-';
    while (count < width && count < sizeof digits)
        digits[count++] = ' ';
    size_t length = count < size - 1 ? count : size - 1;
    for (size_t i = 0; i < length; ++i)
        text[i] = digits[count - 1 - i];
    text[length] = '\0';
}

void PrintTitleBanner(OutputStream *output, const char *title, double version, int year)
{
    char versionText[48];
    char yearText[48];
    FormatNumber(version, 2, 4, versionText, sizeof versionText);
    FormatNumber(year, 0, 4, yearText, sizeof yearText);
    WriteText(output, "To HIS Glory \"");
    WriteText(output, title);
    WriteText(output, "\". Version ");
    WriteText(output, versionText);
    WriteText(output, "\n");
    WriteText(output, RightsNoticeLeadIn);
    WriteText(output, yearText);
    WriteText(output, RightsNoticeClose);
    WriteText(output, "\n\n");
}

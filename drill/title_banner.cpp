// The two-line title banner.
#include "drill/drill.h"
#include "drill/build_settings.h"
#include "console/console_stream.h"
#include "text/text_utils.h"

// Both numbers are turned into text before anything is written, so the writes below only join
// ready strings in order.
void PrintTitleBanner(OutputStream *output, const char *title, double version, int year)
{
    // The largest double has 309 digits before the point; with sign, point, two decimals and NUL
    // that is 314 bytes.
    char versionText[400];
    char yearText[48];
    FormatFixedPoint(version, 2, 4, versionText, sizeof versionText);  // "%4.2lf"
    FormatFixedPoint(year, 0, 4, yearText, sizeof yearText);           // "%4d"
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

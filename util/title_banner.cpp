// The two-line title banner.
#include <cstdio>

#include "util/build_settings.h"
#include "util/text_utils.h"

void PrintTitleBanner(OutputStream *output, const char *title, double version, int year)
{
    // The numbers are formatted as "%4.2lf" and "%4d"; the texts go out as they are.
    char versionText[32];
    char yearText[16];
    snprintf(versionText, sizeof versionText, "%4.2f", version);
    snprintf(yearText, sizeof yearText, "%4d", year);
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

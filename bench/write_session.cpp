// Writes the benchmark's piped session to standard output, from the drill's own table.
// Each pass answers every row rightly, but row 7 first wrongly (its last three characters
// "xyz"), then asks for help and goes to row 7's own verse; "y" is joined to the next
// pass's first answer, and "n" follows the last pass.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drill/verse_table.h"

int main(int argc, char **argv)
{
    long passes = argc > 1 ? strtol(argv[1], nullptr, 10) : 4000;
    for (long pass = 0; pass < passes; ++pass)
        for (size_t row = 0; SegmentTexts[row] != nullptr; ++row) {
            const char *text = SegmentTexts[row];
            if (row == 7)
                printf("%.*sxyz\nhelp\ngoto lecture 1, verse 3\n",
                       static_cast<int>(strlen(text) - 3), text);
            printf("%s%s\n", row == 0 && pass > 0 ? "y" : "", text);
        }
    printf("n\n");
    return fflush(stdout) == 0 ? 0 : 1;
}

// The commands a user may type instead of an answer: HELP or ?, QUIT, AGAIN and GOTO.
#include <cstring>

#include "drill/drill.h"
#include "drill/build_settings.h"
#include "console/console_stream.h"
#include "console/console.h"
#include "text/text_utils.h"

static const char VerseNotFoundText[] = "ERROR:  Could not find the lecture and verse numbers";

void ShowHelpHint(OutputStream *output)
{
    WriteText(output, "Type \"HELP\" to display help info.\n\n");
}

void ShowHelp(OutputStream *output)
{
    WriteText(output,
              "The following commands are available:\n"
              "   Type \"HELP\" or \"?\" to display this help info.\n"
              "   Type \"QUIT\" to exit this program.\n"
              "   Type \"AGAIN\" to goto current Lecture, verse again.\n"
              "   Type \"GOTO Lecture <lecture number>, verse <verse number>\" (i.e. \"GOTO\n"
              "      Lecture 1, verse 1\") to start with a particular lecture and verse.\n"
              "Please send bug reports to <");
    WriteText(output, MaintainerContact);
    WriteText(output, ">\n\n");
}

DrillCommand RecogniseDrillCommand(char *folded, char **gotoArgument)
{
    size_t length = strlen(folded);
    if (length == 4 && memcmp(folded, "QUIT", 4) == 0)
        return QuitCommand;
    if ((length == 4 && memcmp(folded, "HELP", 4) == 0) || (length == 1 && folded[0] == '?'))
        return HelpCommand;
    if (length == 5 && memcmp(folded, "AGAIN", 5) == 0)
        return AgainCommand;
    // GOTO, white space, then at least one more character (the line is trimmed).
    if (length >= 6 && memcmp(folded, "GOTO", 4) == 0 && IsWhiteSpace(folded[4])) {
        *gotoArgument = folded + 5;
        TrimWhitespace(*gotoArgument);
        return GotoCommand;
    }
    return NoDrillCommand;
}

// Moves the cursor to the first row labelled label, or tells the user it is not there.
static void MoveToFirstRowOfVerse(const char *label, DrillCursor *cursor, OutputStream *output)
{
    WriteText(output, "\n");
    ArrayOfStrings found = FindStringInArrayOfStrings(SegmentLabels, label, 1);
    if (found != nullptr) {
        *cursor = static_cast<DrillCursor>(found - SegmentLabels);
        return;
    }
    // Piece by piece from one list, as a failure report is built: four copies written out
    // in line would have the i386 compiler build the message from immediates, whose piece
    // "Coul" lintian takes for a misspelt word.
    const char *pieces[] = {VerseNotFoundText, " ", label, ".\n\n"};
    for (const char *piece : pieces)
        WriteText(output, piece);
}

CommandOutcome CheckForDrillCommand(const char *answer, char *folded, DrillCursor *cursor,
                                    OutputStream *output)
{
    memcpy(folded, answer, strlen(answer) + 1);
    ConvertToUpperCase(folded);
    char *gotoArgument = nullptr;
    switch (RecogniseDrillCommand(folded, &gotoArgument)) {
    case QuitCommand:
        return QuitDrill;
    case HelpCommand:
        ShowHelp(output);
        return CommandHandled;
    case AgainCommand:
        MoveToFirstRowOfVerse(SegmentLabels[*cursor], cursor, output);
        return CommandHandled;
    case GotoCommand:
        MoveToFirstRowOfVerse(gotoArgument, cursor, output);
        return CommandHandled;
    case NoDrillCommand:
        break;
    }
    return NotACommand;
}

// The drill: its loop over the verse table, judging answers, and the typed commands.
#pragma once

#include <cstddef>
#include <cstring>

#include "drill/verse_table.h"

struct InputStream;   // console/console_stream.h
struct OutputStream;  // console/console_stream.h

/* The loop ------------------------------------------------------------------------- */

// Writes the two-line banner and the empty line after it; its rights notice is fixed when
// the program is built.
void PrintTitleBanner(OutputStream *output, const char *title, double version, int year);

// Bytes in each of the drill loop's two line buffers; a line keeps at most one less.
constexpr size_t LineBufferSize = 1024;

enum DrillOutcome {
    DrillEndedByUser,  // QUIT, or a reply other than Y or y to the end-of-pass question
    DrillEndedAtEndOfInput,
    DrillInputFailed,   // the input stream holds the error
    DrillOutputFailed,  // the output stream holds the error
};

// Runs the whole dialogue on the given streams and says how it ended.
DrillOutcome RunDrill(InputStream *input, OutputStream *output);

/* Judging answers ------------------------------------------------------------------ */

inline bool IsAnswerCorrect(const char *text, const char *answer)
{
    return strcmp(text, answer) == 0;
}

// Fills marker with a hyphen for each leading character that text and answer share,
// then "^\n"; size must be at least the shorter string's length plus 3.
void BuildMismatchMarker(const char *text, const char *answer, char *marker, size_t size);

/* Commands ------------------------------------------------------------------------- */

enum DrillCommand {
    NoDrillCommand,  // an answer
    QuitCommand,
    HelpCommand,  // HELP or ?
    AgainCommand,
    GotoCommand,
};

// Says which command the upper-cased, trimmed line folded holds. For GOTO the argument
// (from the sixth character on) is trimmed in place and *gotoArgument points at it.
DrillCommand RecogniseDrillCommand(char *folded, char **gotoArgument);

enum CommandOutcome {
    NotACommand,     // judge the line as an answer
    CommandHandled,  // prompt again at the cursor, which the command may have moved
    QuitDrill,
};

// Recognises and carries out a command in the trimmed answer; folded must hold
// LineBufferSize zero bytes, and receives the upper-cased copy.
CommandOutcome CheckForDrillCommand(const char *answer, char *folded, DrillCursor *cursor,
                                    OutputStream *output);

void ShowHelp(OutputStream *output);
void ShowHelpHint(OutputStream *output);  // the one line about HELP, written at start-up

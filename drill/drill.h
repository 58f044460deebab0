// The drill: its loop over the verse table, judging answers, and the typed commands.
#pragma once

#include <cstddef>

#include "drill/verse_table.h"
#include "util/console_stream.h"

enum DrillOutcome {
    DrillGoesOn,       // only between steps; RunDrill never returns it
    DrillEndedByUser,  // QUIT, or a reply other than Y or y to the end-of-pass question
    DrillEndedAtEndOfInput,
    DrillInputFailed,   // the input stream holds the error
    DrillOutputFailed,  // the output stream holds the error
};

enum CommandOutcome {
    NotACommand,     // judge the line as an answer
    CommandHandled,  // prompt again at the cursor, which the command may have moved
    QuitDrill,
};

// Runs the whole dialogue on the given streams and says how it ended.
DrillOutcome RunDrill(InputStream *input, OutputStream *output);

// Recognises and carries out a command in the trimmed answer; folded must hold
// LineBufferSize zero bytes, and receives the upper-cased copy.
CommandOutcome CheckForDrillCommand(const char *answer, char *folded, DrillCursor *cursor,
                                    OutputStream *output);

void ShowHelp(OutputStream *output);
void ShowHelpHint(OutputStream *output);

bool IsAnswerCorrect(const char *text, const char *answer);

// Fills marker with a hyphen for each leading character that text and answer share,
// then "^\n"; size must be at least the shorter string's length plus 3.
void BuildMismatchMarker(const char *text, const char *answer, char *marker, size_t size);

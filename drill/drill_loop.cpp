// The drill loop: banner and notices, then passes over the verse table, each ended by
// the question whether to go through it again.
#include <cstring>

#include "drill/drill.h"
#include "console/console_stream.h"
#include "console/console.h"
#include "text/text_utils.h"

static const char DrillTitle[] = "Ostrevine, for Quenmark's QZ-318";
static const double DrillVersion = 1.07;
static const int DrillYear = 2003;

struct DrillSession {
    InputStream *input;
    OutputStream *output;
    DrillCursor cursor;
    char answer[LineBufferSize];
    char folded[LineBufferSize];
};

// Why no more input came: the one place that tells which stream failed, if either did.
// A failed output comes first, since the input stops when what it must show is lost.
static DrillOutcome ExplainMissingInput(const DrillSession *session)
{
    if (session->output->error != 0)
        return DrillOutputFailed;
    if (session->input->error != 0)
        return DrillInputFailed;
    return DrillEndedAtEndOfInput;
}

// "Type %s %s.\n" filled with the row's label and description.
static void WritePrompt(DrillSession *session)
{
    OutputStream *output = session->output;
    WriteText(output, "Type ");
    WriteText(output, SegmentLabels[session->cursor]);
    WriteText(output, " ");
    WriteText(output, SegmentDescriptions[session->cursor]);
    WriteText(output, ".\n");
}

static void JudgeAnswer(DrillSession *session)
{
    OutputStream *output = session->output;
    const char *text = SegmentTexts[session->cursor];
    if (IsAnswerCorrect(text, session->answer)) {
        WriteText(output, "Correct!\n\n");
        ++session->cursor;
        return;
    }
    char marker[LineBufferSize + 2];
    BuildMismatchMarker(text, session->answer, marker, sizeof marker);
    WriteText(output, marker);
    WriteText(output, "Incorrect!\n");
    WriteText(output, SegmentLabels[session->cursor]);
    WriteText(output, " ");
    WriteText(output, SegmentDescriptions[session->cursor]);
    WriteText(output, " reads;\n\"");
    WriteText(output, text);
    WriteText(output, "\"\nTry again!\n\n");
}

// Each step returns true while the drill goes on, and otherwise sets how it ended.
static bool RunOnePrompt(DrillSession *session, DrillOutcome *ending)
{
    memset(session->answer, 0, sizeof session->answer);
    memset(session->folded, 0, sizeof session->folded);
    WritePrompt(session);
    if (session->output->error != 0) {
        *ending = DrillOutputFailed;  // nobody sees the drill any more
        return false;
    }
    if (ReadConsoleLine(session->input, session->answer, sizeof session->answer) != LineRead) {
        *ending = ExplainMissingInput(session);
        return false;
    }
    TrimWhitespace(session->answer);
    switch (
        CheckForDrillCommand(session->answer, session->folded, &session->cursor, session->output)) {
    case QuitDrill:
        *ending = DrillEndedByUser;
        return false;
    case CommandHandled:
        return true;
    case NotACommand:
        break;
    }
    JudgeAnswer(session);
    return true;
}

// Only the reply's first character counts; the rest of its line is left in the stream.
static bool AskToGoAgain(DrillSession *session, DrillOutcome *ending)
{
    WriteText(session->output, "\nWant to try again(Y/N)? ");
    DiscardConsoleTypeAhead(session->input);
    int reply = ReadNextCharacter(session->input);
    if (reply == EndOfInput) {
        WriteText(session->output, "\n");  // leave the terminal on a fresh line
        *ending = ExplainMissingInput(session);
        return false;
    }
    if (reply == 'Y' || reply == 'y')
        return true;
    *ending = DrillEndedByUser;
    return false;
}

static bool RunOnePass(DrillSession *session, DrillOutcome *ending)
{
    session->cursor = 0;
    while (SegmentLabels[session->cursor] != nullptr)
        if (!RunOnePrompt(session, ending))
            return false;
    return AskToGoAgain(session, ending);
}

DrillOutcome RunDrill(InputStream *input, OutputStream *output)
{
    DrillSession session{};
    session.input = input;
    session.output = output;
    PrintTitleBanner(output, DrillTitle, DrillVersion, DrillYear);
    WriteText(output, "All scripture must be typed in its proper cases!\n\n");
    ShowHelpHint(output);
    DrillOutcome ending = DrillEndedByUser;
    while (RunOnePass(&session, &ending)) {
        // another pass, after a reply of Y or y
    }
    return ending;
}

// The drill loop: banner and notices, then passes over the verse table, each ended by
// the question whether to go through it again.
#include <cstring>

#include "drill/drill.h"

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

// Why a read yielded no line: a failure of either stream, or the plain end of input.
static DrillOutcome ExplainMissingInput(const DrillSession *session)
{
    if (session->output->error != 0)
        return DrillOutputFailed;
    if (session->input->error != 0)
        return DrillInputFailed;
    return DrillEndedAtEndOfInput;
}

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

static DrillOutcome RunOnePrompt(DrillSession *session)
{
    memset(session->answer, 0, sizeof session->answer);
    memset(session->folded, 0, sizeof session->folded);
    WritePrompt(session);
    if (session->output->error != 0)
        return DrillOutputFailed;  // nobody sees the drill any more
    if (ReadConsoleLine(session->input, session->answer, sizeof session->answer) != LineRead)
        return ExplainMissingInput(session);
    TrimWhitespace(session->answer);
    switch (
        CheckForDrillCommand(session->answer, session->folded, &session->cursor, session->output)) {
    case QuitDrill:
        return DrillEndedByUser;
    case CommandHandled:
        return DrillGoesOn;
    case NotACommand:
        break;
    }
    JudgeAnswer(session);
    return DrillGoesOn;
}

// Only the reply's first character counts; the rest of its line is left in the stream.
static DrillOutcome AskToGoAgain(DrillSession *session)
{
    WriteText(session->output, "\nWant to try again(Y/N)? ");
    DiscardConsoleTypeAhead(session->input);
    int reply = TakeNextCharacter(session->input);
    if (reply == EndOfInput) {
        WriteText(session->output, "\n");  // leave the terminal on a fresh line
        return ExplainMissingInput(session);
    }
    return reply == 'Y' || reply == 'y' ? DrillGoesOn : DrillEndedByUser;
}

static DrillOutcome RunOnePass(DrillSession *session)
{
    session->cursor = 0;
    while (SegmentLabels[session->cursor] != nullptr) {
        DrillOutcome outcome = RunOnePrompt(session);
        if (outcome != DrillGoesOn)
            return outcome;
    }
    return AskToGoAgain(session);
}

DrillOutcome RunDrill(InputStream *input, OutputStream *output)
{
    DrillSession session{};
    session.input = input;
    session.output = output;
    PrintTitleBanner(output, DrillTitle, DrillVersion, DrillYear);
    WriteText(output, "All scripture must be typed in its proper cases!\n\n");
    ShowHelpHint(output);
    DrillOutcome outcome;
    do
        outcome = RunOnePass(&session);
    while (outcome == DrillGoesOn);
    return outcome;
}

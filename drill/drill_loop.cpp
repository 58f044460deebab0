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

// Room for the prompts of all the rows, composed once (ComposePrompts).
constexpr size_t PromptTextSize = 4096;

struct DrillSession {
    InputStream *input;
    OutputStream *output;
    DrillCursor cursor;
    char answer[LineBufferSize];
    char folded[LineBufferSize];
    // Each row's prompt, composed once, since one is written for every answer; the
    // length of a prompt that found no room is 0, and that prompt is written in pieces.
    char promptText[PromptTextSize];
    size_t promptStart[SegmentCount];
    size_t promptLength[SegmentCount];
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

// The pieces of "Type %s %s.\n" filled with the row's label and description.
static void ListPromptPieces(DrillCursor row, const char *pieces[5])
{
    pieces[0] = "Type ";
    pieces[1] = SegmentLabels[row];
    pieces[2] = " ";
    pieces[3] = SegmentDescriptions[row];
    pieces[4] = ".\n";
}

static void ComposePrompts(DrillSession *session)
{
    size_t used = 0;
    for (DrillCursor row = 0; row < SegmentCount; ++row) {
        const char *pieces[5];
        ListPromptPieces(row, pieces);
        size_t length = 0;
        for (const char *piece : pieces)
            length += strlen(piece);
        session->promptStart[row] = used;
        session->promptLength[row] = 0;
        if (length > sizeof session->promptText - used)
            continue;
        for (const char *piece : pieces) {
            memcpy(session->promptText + used, piece, strlen(piece));
            used += strlen(piece);
        }
        session->promptLength[row] = length;
    }
}

static void WritePrompt(DrillSession *session)
{
    DrillCursor row = session->cursor;
    if (session->promptLength[row] > 0) {
        WriteBytes(session->output, session->promptText + session->promptStart[row],
                   session->promptLength[row]);
        return;
    }
    const char *pieces[5];
    ListPromptPieces(row, pieces);
    for (const char *piece : pieces)
        WriteText(session->output, piece);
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
    ComposePrompts(&session);
    PrintTitleBanner(output, DrillTitle, DrillVersion, DrillYear);
    WriteText(output, "All scripture must be typed in its proper cases!\n\n");
    ShowHelpHint(output);
    DrillOutcome ending = DrillEndedByUser;
    while (RunOnePass(&session, &ending)) {
        // another pass, after a reply of Y or y
    }
    return ending;
}

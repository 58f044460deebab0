// verse-drill: drills a student in typing scripture verses from memory.
#include "drill/drill.h"
#include "console/console_stream.h"
#include "platform/platform.h"
#include "console/console.h"

static char InputBuffer[64 * 1024];
static char OutputBuffer[64 * 1024];

// Writes out what is left and turns the outcome into the exit status.
static int FinishDrill(DrillOutcome outcome, const InputStream *input, OutputStream *output)
{
    bool written = FlushOutput(output);
    if (outcome == DrillInputFailed) {
        ReportFailure("Unable to read standard input", input->error);
        return 1;
    }
    if (!written) {
        ReportFailure("Unable to write standard output", output->error);
        return 1;
    }
    return 0;
}

int main()
{
    PrepareStandardStreams();
    InputStream input;
    OutputStream output;
    // Where standard input and output are one terminal, the program edits the lines itself.
    bool editing = AreStandardStreamsOneTerminal();
    SetUpOutputStream(&output, StandardOutput, IsInteractiveTerminal(StandardOutput), OutputBuffer,
                      sizeof OutputBuffer, editing);
    SetUpInputStream(&input, StandardInput, IsInteractiveTerminal(StandardInput), InputBuffer,
                     sizeof InputBuffer, &output, editing ? ReadEditedLine : ReadPlainly);
    if (editing)
        StartLineEditing(LineBufferSize - 1);
    return FinishStandardStreams(FinishDrill(RunDrill(&input, &output), &input, &output));
}

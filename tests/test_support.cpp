// Helpers shared by the tests.
#include "tests/test_support.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

#include "tests/child_process.h"
#include "tests/memory_streams.h"

std::string ShowInvisible(const std::string &bytes)
{
    std::string shown;
    // Taken as unsigned, a byte of 128 or above stays positive, so 0xff is spelled \xff and not
    // sign-extended.
    for (unsigned char c : bytes) {
        // A newline is spelled out and also kept, so the shown text still breaks where the
        // original did.
        if (c == '\n')
            shown += "\\n\n";
        else if (c == '\t')
            shown += "\\t";
        else if (c == '\r')
            shown += "\\r";
        else if (c < 32 || c >= 127) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        } else
            shown += static_cast<char>(c);
    }
    return shown;
}

std::string DescribeEnd(const ChildProcess &child)
{
    // The first condition that holds names the end, so a child with both timedOut and a signal set
    // is described by its deadline.
    if (!child.startFailure.empty())
        return "never started: " + child.startFailure;
    if (child.timedOut)
        return "was still running at its deadline, and was killed";
    if (child.signal != 0)
        return "was ended by signal " + std::to_string(child.signal) + " (" +
               strsignal(child.signal) + ")";
    // A negative status means that no exit has been recorded.
    if (child.exitStatus >= 0)
        return "exited with status " + std::to_string(child.exitStatus);
    return "not yet finished";
}

std::string DescribeChild(const ChildProcess &child)
{
    const size_t tail = 1500;  // enough for the last prompts and verdicts
    // With 2000 bytes shown, from is 500. The comparison comes first because the subtraction is
    // unsigned and would wrap for a shorter output.
    size_t from = child.shown.size() > tail ? child.shown.size() - tail : 0;
    std::string described = child.waitFailure.empty() ? "" : child.waitFailure + "\n";
    described += "--- the program " + DescribeEnd(child);
    if (!child.atTerminal)  // at a terminal, its standard error is on the screen
        described += "\n--- its standard error (" + std::to_string(child.errorText.size()) +
                     " bytes):\n" + ShowInvisible(child.errorText);
    return described + "\n--- the last " + std::to_string(child.shown.size() - from) + " of the " +
           std::to_string(child.shown.size()) + " bytes it showed:\n" +
           ShowInvisible(child.shown.substr(from));
}

static std::string TemporaryPathPattern(const char *prefix)
{
    const char *folder = getenv("TMPDIR");
    // An empty TMPDIR counts as unset. The six X's must come last, since mkdtemp and mkstemp
    // replace them in place.
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/" + prefix +
           ".XXXXXX";
}

std::string MakeTemporaryFolder(const char *prefix)
{
    std::string path = TemporaryPathPattern(prefix);
    return mkdtemp(path.data()) != nullptr ? path : "";
}

// A file with no name, as tmpfile() gives, but in the temporary folder the environment names.
static FILE *OpenTemporaryFile()
{
    std::string path = TemporaryPathPattern("verse-drill-capture");
    int fd = mkstemp(path.data());
    if (fd < 0)
        return nullptr;
    // The open descriptor keeps the file alive without its name, so closing it is all the cleanup
    // needed.
    unlink(path.c_str());
    return fdopen(fd, "w+");
}

// There is one slot for each, so captures cannot nest: every begin needs its end before the next.
static FILE *CaptureFile;
static int SavedStandardError = -1;

void BeginCapturingStandardError()
{
    // Text buffered earlier must leave for the old standard error, or it would land in the
    // capture.
    fflush(stderr);
    CaptureFile = OpenTemporaryFile();
    SavedStandardError = dup(2);
    dup2(fileno(CaptureFile), 2);
}

std::string EndCapturingStandardError()
{
    // Flushed while descriptor 2 is still the file, so the last buffered text is captured too.
    fflush(stderr);
    dup2(SavedStandardError, 2);
    close(SavedStandardError);
    std::string captured;
    // Descriptor 2 shared this file's offset, which the writes left at their end, so reading must
    // first go back to the start.
    if (fseek(CaptureFile, 0, SEEK_SET) != 0)
        captured = "(cannot read back what was written: " + std::string(strerror(errno)) + ")";
    else
        for (int c; (c = fgetc(CaptureFile)) != EOF;)
            captured += static_cast<char>(c);
    fclose(CaptureFile);
    return captured;
}

InProcessRun RunDrillInProcess(const std::string &input, size_t outputRoom)
{
    // No line of input brings more than a help text and a prompt, nor a byte more than
    // a wrong answer's verdict and a prompt.
    if (outputRoom == 0)
        outputRoom = size_t{64} * 1024 + 512 * input.size();
    std::vector<char> inputBytes(input.begin(), input.end());
    std::unique_ptr<char[]> output(new char[outputRoom]);  // left unset, as the program finds it
    InputStream in;
    OutputStream out;
    SetUpMemoryInputStream(&in, inputBytes.data(), inputBytes.size());
    SetUpMemoryOutputStream(&out, output.get(), outputRoom);
    DrillOutcome outcome = RunDrill(&in, &out);
    // The output is copied by its count, since nothing here ends it with a zero byte and its
    // buffer is freed on return.
    return {outcome, std::string(output.get(), out.used), in.next};
}

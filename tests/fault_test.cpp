// Faults and bad input: the program never hangs, never loses output silently, and tells
// every failure on standard error with status 1.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "tests/expected_dialogue.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"
#include "tests/transcript_check.h"

namespace {

std::string Repeated(const std::string &piece, size_t times)
{
    std::string all;
    for (size_t i = 0; i < times; ++i)
        all += piece;
    return all;
}

// One line in the failure format: the message, then the system's description.
void ExpectFailureLine(const std::string &errors, const std::string &message, int error)
{
    EXPECT_EQ(errors, message + ": " + strerror(error) + "\n");
}

TEST(Faults, AProgramDrivingItOverPipesSeesEachPromptBeforeItMustAnswer)
{
    Coprocess drill;
    ASSERT_TRUE(StartCoprocess(&drill));
    ASSERT_TRUE(ReadUntil(&drill, Prompt(0))) << ShowInvisible(drill.output);
    ASSERT_TRUE(WriteToCoprocess(&drill, Answer(0)));
    ASSERT_TRUE(ReadUntil(&drill, Prompt(1))) << ShowInvisible(drill.output);
    ASSERT_TRUE(WriteToCoprocess(&drill, "wrong\n"));
    ASSERT_TRUE(ReadUntil(&drill, Wrong(1, 0) + Prompt(1))) << ShowInvisible(drill.output);
    ASSERT_TRUE(WriteToCoprocess(&drill, "quit\n"));
    EXPECT_EQ(FinishCoprocess(&drill), 0);
    EXPECT_EQ(drill.output, Opening() + Prompt(0) + Correct + Prompt(1) + Wrong(1, 0) + Prompt(1));
}

TEST(Faults, AFullDiskIsAFailureNotASuccess)
{
    for (const std::string &input : {std::string(""), Answer(0) + "quit\n", Answer(0)}) {
        RunOptions options;
        options.outputPath = "/dev/full";
        ProgramRun run = RunProgram(input, options);
        EXPECT_EQ(run.exitStatus, 1) << ShowInvisible(input);
        ExpectFailureLine(run.errors, "Unable to write standard output", ENOSPC);
    }
}

TEST(Faults, ADirectoryAsStandardInputIsAReadFailure)
{
    RunOptions options;
    options.inputPath = "/";
    ProgramRun run = RunProgram("", options);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1);
    if (ProgramIsForWindows())  // its C runtime calls this an invalid argument
        ExpectFailureLine(run.errors, "Unable to read standard input", EINVAL);
    else
        ExpectFailureLine(run.errors, "Unable to read standard input", EISDIR);
    EXPECT_EQ(run.output, Opening() + Prompt(0));
}

TEST(Faults, ABrokenPipeKillsAsUsualAndIsAFailureWhereSigpipeIsIgnored)
{
    // Far more output than a pipe holds, read no further than its first block.
    std::string input = Repeated("wrong\n", 100000);
    RunOptions options;
    options.stopReadingEarly = true;
    if (!ProgramIsForWindows()) {  // Windows has no SIGPIPE: a broken pipe is a failed write
        ProgramRun killed = RunProgram(input, options);
        EXPECT_EQ(killed.signal, SIGPIPE);
        EXPECT_EQ(killed.errors, "");
    }

    options.ignoreBrokenPipe = true;
    ProgramRun failed = RunProgram(input, options);
    EXPECT_FALSE(failed.timedOut);
    EXPECT_EQ(failed.exitStatus, 1);
    ExpectFailureLine(failed.errors, "Unable to write standard output", EPIPE);
}

TEST(Faults, BadInputGetsTheOrdinaryDialogueAndNothingIsLost)
{
    const size_t tenMiB = size_t{10} * 1024 * 1024;  // 10250 pieces of 1023, then 10 characters
    const std::string wrongAgain = Wrong(0, 0) + Prompt(0);
    const std::string fullPass = AnswersFor(0, 24);
    const std::string fullPassDialogue = Prompt(0) + DialogueFor(0, 24);
    ExpectTranscripts({
        {"one line of 10 MiB", std::string(tenMiB, 'x') + "\n",
         Prompt(0) + Repeated(wrongAgain, 10251)},
        {"zero bytes alone", std::string("\0\0\0\n", 4), Prompt(0) + Repeated(wrongAgain, 4)},
        {"carriage returns alone", "\r\r\r", Prompt(0) + wrongAgain},
        {"a carriage return before the answer", std::string("\r") + Answer(0),
         Prompt(0) + Correct + Prompt(1)},
        {"carriage returns between lines", Answer(0) + "\r\r\n",
         Prompt(0) + Correct + Prompt(1) + Wrong(1, 0) + Prompt(1)},
        {"bytes of 128 and above", "\xc3\x89\xff\x80\n", Prompt(0) + wrongAgain},
        {"control characters", "\x1b[A\x07\x08\x7f\n", Prompt(0) + wrongAgain},
        {"a letter with an accent in the answer",
         "All scripture is given by inspiration of G\xc3\xb3"
         "d,\n",
         Prompt(0) + Wrong(0, 42) + Prompt(0)},
        {"input ending in the middle of a line", Answer(0) + "and is",
         Prompt(0) + Correct + Prompt(1) + Wrong(1, 6) + Prompt(1)},
        {"input ending in the middle of the reply", fullPass + "ye",
         fullPassDialogue + Prompt(0) + wrongAgain},
        {"input ending right after the question", fullPass, fullPassDialogue + "\n"},
        {"input ending after a command", "help", Prompt(0) + Help() + Prompt(0)},
    });
}

TEST(Faults, EndOfInputAtAnyByteEndsCleanlyWithTheStartOfTheWholeDialogue)
{
    const std::string session = Answer(0) + "  help\n?\n" + "All scripture\n" + Answer(1) +
                                "again\n" + "GOTO lecture 4, verse 1\n" + AnswersFor(17, 21) +
                                "goto lecture 9, verse 9\n" + "goto lecture 1, verse 1\n" +
                                AnswersFor(0, 24) + "y" + Answer(0) + "QUIT\n";
    ProgramRun whole = RunProgram(session);
    ASSERT_EQ(whole.exitStatus, 0);
    ASSERT_EQ(whole.output.find(Help()) == std::string::npos, false);
    // Cut at a line's end, the dialogue is the start of the whole one (but for the fresh
    // line written at the question); cut inside a line, it goes on from the dialogue of
    // the cut at that line's start with the verdict on the part typed.
    std::string atLineStart;
    size_t step = ProgramIsForWindows() ? 61 : 1;  // a Windows start is slow under wine
    for (size_t length = 0; length <= session.size(); length += step) {
        ProgramRun run = RunProgram(session.substr(0, length));
        ASSERT_FALSE(run.timedOut) << "after " << length << " bytes";
        ASSERT_EQ(run.exitStatus, 0) << "after " << length << " bytes";
        ASSERT_EQ(run.errors, "") << "after " << length << " bytes";
        std::string shown = run.output;
        if (shown.size() >= Question.size() + 1 &&
            shown.compare(shown.size() - Question.size() - 1, Question.size(), Question) == 0)
            shown.pop_back();
        if (length == 0 || session[length - 1] == '\n') {
            ASSERT_EQ(whole.output.compare(0, shown.size(), shown), 0)
                << "after " << length << " bytes:\n"
                << ShowInvisible(run.output);
            atLineStart = shown;
        } else {
            ASSERT_EQ(shown.compare(0, atLineStart.size(), atLineStart), 0)
                << "after " << length << " bytes:\n"
                << ShowInvisible(run.output);
        }
    }
}

}  // namespace

// Faults and bad input: the program never hangs, never loses output silently, and tells
// every failure on standard error with status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <fstream>
#include <cstdlib>
#include <unistd.h>

#include "tests/expected_dialogue.h"
#include "tests/call_counter.h"
#include "tests/child_process.h"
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
    ChildProcess drill;
    ASSERT_TRUE(StartChild(&drill)) << drill.startFailure;
    ASSERT_TRUE(WaitForShown(&drill, Prompt(0))) << ShowInvisible(drill.shown);
    ASSERT_TRUE(SendToChild(&drill, Answer(0)));
    ASSERT_TRUE(WaitForShown(&drill, Prompt(1))) << ShowInvisible(drill.shown);
    ASSERT_TRUE(SendToChild(&drill, "wrong\n"));
    ASSERT_TRUE(WaitForShown(&drill, Wrong(1, 0) + Prompt(1))) << ShowInvisible(drill.shown);
    FinishChild(&drill, "quit\n");
    EXPECT_EQ(drill.exitStatus, 0) << DescribeChild(drill);
    EXPECT_EQ(drill.shown, Opening() + Prompt(0) + Correct + Prompt(1) + Wrong(1, 0) + Prompt(1));
}

TEST(Faults, AFullDiskIsAFailureNotASuccess)
{
    for (const std::string &input : {std::string(""), Answer(0) + "quit\n", Answer(0)}) {
        ChildOptions options;
        options.outputPath = "/dev/full";
        ChildProcess run = RunProgram(input, options);
        EXPECT_EQ(run.exitStatus, 1) << ShowInvisible(input) << "\n" << DescribeChild(run);
        ExpectFailureLine(run.errorText, "Unable to write standard output", ENOSPC);
    }
}

TEST(Faults, ADirectoryAsStandardInputIsAReadFailure)
{
    ChildOptions options;
    options.inputPath = "/";
    ChildProcess run = RunProgram("", options);
    EXPECT_FALSE(run.timedOut) << DescribeChild(run);
    EXPECT_EQ(run.exitStatus, 1) << DescribeChild(run);
    if (ProgramIsForWindows())  // its C runtime calls this an invalid argument
        ExpectFailureLine(run.errorText, "Unable to read standard input", EINVAL);
    else
        ExpectFailureLine(run.errorText, "Unable to read standard input", EISDIR);
    EXPECT_EQ(run.shown, Opening() + Prompt(0));
}

TEST(Faults, ABrokenPipeKillsAsUsualAndIsAFailureWhereSigpipeIsIgnored)
{
    // Far more output than a pipe holds, read no further than its first block.
    std::string input = Repeated("wrong\n", 100000);
    ChildOptions options;
    options.stopReadingEarly = true;
    if (!ProgramIsForWindows()) {  // Windows has no SIGPIPE: a broken pipe is a failed write
        ChildProcess killed = RunProgram(input, options);
        EXPECT_EQ(killed.signal, SIGPIPE) << DescribeChild(killed);
        EXPECT_EQ(killed.errorText, "");
    }

    options.ignoreBrokenPipe = true;
    ChildProcess failed = RunProgram(input, options);
    EXPECT_FALSE(failed.timedOut) << DescribeChild(failed);
    EXPECT_EQ(failed.exitStatus, 1) << DescribeChild(failed);
    ExpectFailureLine(failed.errorText, "Unable to write standard output", EPIPE);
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

// Runs the program with the write counter preloaded and returns its writes to standard
// output (-1 where this build has no counter).
long CountWritesOfProgram(const std::string &input, ChildProcess *run)
{
    CallCounting counting;
    if (!StartCountingCalls(&counting))
        return -1;
    std::string session = counting.folder + "/session";
    std::ofstream(session, std::ios::binary) << input;
    ChildOptions options;
    options.inputPath = session.c_str();
    *run = RunProgram("", options);
    remove(session.c_str());
    return StopCountingCalls(&counting).writes;
}

TEST(Faults, OutputToAPipeGoesOutInLargeBlocks)
{
    if (ProgramIsForWindows() || RunDeadlineSeconds() > 20)
        GTEST_SKIP() << "the write counter works on the program itself, not under a launcher";
    // Passes with a wrong answer and help in each, the reply joined to the next answer.
    std::string session;
    for (int pass = 0; pass < 200; ++pass)
        session += (pass > 0 ? "y" : "") + AnswersFor(0, 6) + "wrong\nhelp\n" + AnswersFor(7, 24);
    session += "n\n";
    ChildProcess run;
    long writes = CountWritesOfProgram(session, &run);
    if (writes < 0)
        GTEST_SKIP() << "no write counter in this build";
    ASSERT_EQ(run.exitStatus, 0) << DescribeChild(run);
    ASSERT_TRUE(run.shown == RunDrillInProcess(session).output);  // too long to print
    ASSERT_GT(run.shown.size(), size_t{370000});
    // Written when a 64 KiB block is full, and before each 64 KiB read of the input.
    const size_t block = size_t{64} * 1024;
    long most = static_cast<long>(run.shown.size() / block + session.size() / block + 3);
    EXPECT_GE(writes, 1);
    EXPECT_LE(writes, most) << run.shown.size() << " bytes out, " << session.size() << " in";
}

TEST(Faults, TheProgramCutAtASpreadOfBytesWritesWhatTheDrillWritesInProcess)
{
    const std::string session = EveryCommandSession();
    const size_t step = ProgramIsForWindows() ? 61 : 17;  // a Windows start is slow under wine
    for (size_t length = 0; length <= session.size(); length += step) {
        std::string cut = session.substr(0, length);
        ChildProcess run = RunProgram(cut);
        ASSERT_EQ(run.startFailure, "");
        ASSERT_FALSE(run.timedOut) << "after " << length << " bytes\n" << DescribeChild(run);
        ASSERT_EQ(run.exitStatus, 0) << "after " << length << " bytes\n" << DescribeChild(run);
        ASSERT_EQ(run.errorText, "") << "after " << length << " bytes\n" << DescribeChild(run);
        ASSERT_EQ(run.shown, RunDrillInProcess(cut).output) << "after " << length << " bytes";
    }
}

// A session drawn from a seeded generator: GOTO a verse and a run of right answers from
// there, some with blanks or other bytes at their ends, which may reach the question and
// pass it; answers bent or cut short; the commands and their lookalikes in any case; GOTO
// anywhere and nowhere; long lines, zero bytes, carriage returns and bytes of 128 and above;
// the replies. Ended by QUIT or by the input's end.
std::string RandomSession(unsigned seed)
{
    std::mt19937 random(seed);
    auto below = [&random](size_t count) { return static_cast<size_t>(random() % count); };
    const std::string pieces[] = {"help\n",
                                  "?\n",
                                  " Again \n",
                                  "HeLp\n",
                                  "helpme\n",
                                  "quitter\n",
                                  "? ?\n",
                                  "y",
                                  "n",
                                  "Yes\n",
                                  "x",
                                  "\r",
                                  std::string("\0\n", 2),
                                  "\xc3\x89\xff\x80\n",
                                  "\t\x1b[A\x7f\n",
                                  "goto\n"};
    // Blanks, and bytes that a signed char holds as below zero, at an answer's ends.
    const char *const edges[] = {" ", "\t", "\v", "\xa0", "\x85", "\xff"};
    std::string session;
    for (size_t count = 10 + below(30); count-- > 0;) {
        int row = static_cast<int>(below(25));
        std::string answer = Answer(row);
        int first = row;  // the verse's first row, where GOTO goes
        while (first > 0 && strcmp(ExpectedRows[first - 1].label, ExpectedRows[row].label) == 0)
            --first;
        switch (below(6)) {
        case 0: {
            int last = std::min(24, first + static_cast<int>(below(30)));
            session += "goto " + std::string(ExpectedRows[row].label) + "\n";
            for (int answered = first; answered <= last; ++answered) {
                std::string typed = Answer(answered);
                std::string edge = edges[below(sizeof edges / sizeof edges[0])];
                typed.insert(below(2) != 0 ? 0 : typed.size() - 1, below(4) == 0 ? edge : "");
                session += typed;
            }
            session += last == 24 && below(4) != 0 ? "y" : "";
            break;
        }
        case 1: {
            // A letter's case, or another character for one that is none (not one bit
            // flipped, which turns ':' into Ctrl-Z, the Windows program's end of input).
            char &bent = answer[below(answer.size() - 1)];
            bent = isalpha(static_cast<unsigned char>(bent)) != 0 ? static_cast<char>(bent ^ 0x20)
                                                                  : '#';
            session += answer;
            break;
        }
        case 2:
            session += answer.substr(0, below(answer.size()));
            break;
        case 3:
            session += (below(2) != 0 ? "GOTO " : "goto ") + std::string(ExpectedRows[row].label) +
                       (below(4) != 0 ? "\n" : "9\n");
            break;
        case 4:
            session += std::string(below(3000), static_cast<char>('a' + below(26))) + "\n";
            break;
        default:
            session += pieces[below(sizeof pieces / sizeof pieces[0])];
        }
    }
    return below(2) != 0 ? session + "quit\n" : session;
}

// What two outputs hold where they first differ, or nothing where they are the same.
std::string ShowFirstDifference(const std::string &shown, const std::string &expected)
{
    size_t at =
        std::mismatch(shown.begin(), shown.begin() + std::min(shown.size(), expected.size()),
                      expected.begin())
            .first -
        shown.begin();
    if (at == shown.size() && at == expected.size())
        return "";
    size_t from = at > 80 ? at - 80 : 0;
    return "at byte " + std::to_string(at) + ", shown:\n" + ShowInvisible(shown.substr(from, 240)) +
           "\nexpected:\n" + ShowInvisible(expected.substr(from, 240));
}

// The same sessions on every machine: its program writes, over pipes, what the drill
// writes in this process, however its words and its char are made.
TEST(Faults, RandomSessionsWriteWhatTheDrillWritesInProcess)
{
    for (unsigned seed = 1; seed <= 16; ++seed) {
        std::string session = RandomSession(seed);
        ChildProcess run = RunProgram(session);
        ASSERT_EQ(run.startFailure, "");
        ASSERT_FALSE(run.timedOut) << "seed " << seed << "\n" << DescribeChild(run);
        ASSERT_EQ(run.exitStatus, 0) << "seed " << seed << "\n" << DescribeChild(run);
        ASSERT_EQ(run.errorText, "") << "seed " << seed << "\n" << DescribeChild(run);
        EXPECT_EQ(ShowFirstDifference(run.shown, RunDrillInProcess(session).output), "")
            << "seed " << seed << ", the session:\n"
            << ShowInvisible(session);
    }
}

}  // namespace

// The whole dialogue in-process: where the heap fails, and where the output does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/counting_allocation.h"
#include "tests/expected_dialogue.h"
#include "tests/test_support.h"

namespace {

const std::string AllocationReport =
    "Unable to allocate space within function:  FindStringInArrayOfStrings()!: " +
    std::string(strerror(ENOMEM)) + "\n";

struct FailingLookupCase {
    const char *what;
    std::string typed;     // ends with the command whose lookup fails
    size_t allocations;    // that the lookup makes when nothing fails
    std::string before;    // the dialogue up to the command
    std::string argument;  // as the error line shows it
    int row;               // prompted again after the error
};

TEST(DrillDialogue, AFailedAllocationInALookupIsReportedAndTheCursorStays)
{
    const FailingLookupCase cases[] = {
        {"AGAIN at row 2", AnswersFor(0, 1) + "again\n", 2, Prompt(0) + DialogueFor(0, 1),
         "Lecture 1, verse 1", 2},
        {"AGAIN at row 5", AnswersFor(0, 4) + "AGAIN\n", 6, Prompt(0) + DialogueFor(0, 4),
         "Lecture 1, verse 2", 5},
        {"GOTO lecture 3", Answer(0) + "goto lecture 3, verse 1\n", 15,
         Prompt(0) + DialogueFor(0, 0), "LECTURE 3, VERSE 1", 1},
    };
    for (const FailingLookupCase &c : cases) {
        ResetAllocationCounts();
        InProcessRun unfailing = RunDrillInProcess(c.typed);
        ASSERT_EQ(Allocations.made, c.allocations) << c.what;
        for (size_t failing = 1; failing <= c.allocations; ++failing) {
            ResetAllocationCounts(failing);
            BeginCapturingStandardError();
            InProcessRun run = RunDrillInProcess(c.typed);
            std::string errors = EndCapturingStandardError();
            std::string expected = Opening() + c.before + NotFound(c.argument) + Prompt(c.row);
            EXPECT_EQ(run.output, expected) << c.what << ", allocation " << failing;
            EXPECT_EQ(errors, AllocationReport) << c.what << ", allocation " << failing;
            EXPECT_EQ(Allocations.outstanding, 0u) << c.what << ", allocation " << failing;
            EXPECT_EQ(run.outcome, DrillEndedAtEndOfInput);
        }
    }
}

TEST(DrillDialogue, EndsAtEndOfInputOrByTheUser)
{
    const struct {
        std::string typed;
        DrillOutcome outcome;
    } cases[] = {
        {"", DrillEndedAtEndOfInput},
        {"quit\n", DrillEndedByUser},
        {AnswersFor(0, 24) + "n", DrillEndedByUser},
        {AnswersFor(0, 24), DrillEndedAtEndOfInput},
        {AnswersFor(0, 24) + "y", DrillEndedAtEndOfInput},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RunDrillInProcess(c.typed).outcome, c.outcome) << ShowInvisible(c.typed);
}

TEST(DrillDialogue, StopsAtTheFirstFailedWriteInsteadOfDrillingOnUnseen)
{
    // Endless wrong answers into an output with room for 1000 bytes, and for each size
    // up to a verdict and a prompt more, so that the write that fails is each piece in turn.
    std::string typed;
    for (int i = 0; i < 20000; ++i)
        typed += "wrong\n";
    std::string dialogue = RunDrillInProcess(typed.substr(0, 60)).output;
    const size_t least = 1000;
    for (size_t room = least; room < least + Wrong(0, 0).size() + Prompt(0).size(); ++room) {
        InProcessRun run = RunDrillInProcess(typed, room);
        EXPECT_EQ(run.outcome, DrillOutputFailed) << room;
        // What fitted is kept whole: the dialogue up to the piece that did not fit, and
        // nothing written after it.
        EXPECT_LE(run.output.size(), room);
        EXPECT_GT(run.output.size(), room - Wrong(0, 0).size());
        EXPECT_EQ(dialogue.compare(0, run.output.size(), run.output), 0)
            << room << ": " << ShowInvisible(run.output);
        EXPECT_LT(run.inputTaken, 100 * 6u);
    }
}

TEST(DrillDialogue, EndOfInputAtAnyByteEndsCleanlyWithTheStartOfTheWholeDialogue)
{
    const std::string session = EveryCommandSession();
    InProcessRun whole = RunDrillInProcess(session);
    ASSERT_EQ(whole.outcome, DrillEndedByUser);
    ASSERT_NE(whole.output.find(Help()), std::string::npos);
    // Cut at a line's end, the dialogue is the start of the whole one (but for the fresh
    // line written at the question); cut inside a line, it goes on from the dialogue of
    // the cut at that line's start with the verdict on the part typed.
    std::string atLineStart;
    for (size_t length = 0; length <= session.size(); ++length) {
        InProcessRun run = RunDrillInProcess(session.substr(0, length));
        ASSERT_TRUE(run.outcome == DrillEndedAtEndOfInput || run.outcome == DrillEndedByUser)
            << "after " << length << " bytes";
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

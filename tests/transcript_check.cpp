// Checking whole-program transcripts.
#include "tests/transcript_check.h"

#include <gtest/gtest.h>

#include "tests/child_process.h"
#include "tests/expected_dialogue.h"
#include "tests/test_support.h"

// A window of the bytes from offset on, short enough to read even for megabytes of output.
static std::string ShowFrom(const std::string &bytes, size_t offset)
{
    // The window counts bytes as they were before ShowInvisible. An offset past the end is pulled
    // back to the end, because substr throws beyond it; at the end it gives an empty string.
    const size_t window = 2000;
    return ShowInvisible(bytes.substr(offset < bytes.size() ? offset : bytes.size(), window));
}

void ExpectTranscripts(const std::vector<Transcript> &transcripts)
{
    for (const Transcript &t : transcripts) {
        ChildProcess run = RunProgram(t.input);
        // ASSERT_EQ returns from this function, so a program that cannot be started ends the whole
        // list. The EXPECT checks below let the later transcripts run.
        ASSERT_EQ(run.startFailure, "") << t.what;
        EXPECT_FALSE(run.timedOut) << t.what << "\n" << DescribeChild(run);
        EXPECT_EQ(run.exitStatus, t.exitStatus) << t.what << "\n" << DescribeChild(run);
        EXPECT_EQ(run.errorText, "") << t.what << "\n" << DescribeChild(run);
        std::string expected = Opening() + t.output;
        // When one output is a prefix of the other, this stops at the shorter size: 40 bytes
        // expected and only the first 38 shown give 38, and the actual part prints empty.
        size_t differs = 0;
        while (differs < expected.size() && differs < run.shown.size() &&
               expected[differs] == run.shown[differs])
            ++differs;
        // Comparing inside EXPECT_TRUE keeps a failure from printing both strings whole, as
        // EXPECT_EQ would.
        EXPECT_TRUE(run.shown == expected)
            << t.what << "\n--- input (" << t.input.size() << " bytes):\n"
            << ShowFrom(t.input, 0) << "\n--- expected " << expected.size() << " bytes, from byte "
            << differs << ":\n"
            << ShowFrom(expected, differs) << "\n--- actual " << run.shown.size()
            << " bytes, from byte " << differs << ":\n"
            << ShowFrom(run.shown, differs);
    }
}

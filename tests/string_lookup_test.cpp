// Unit tests of the string-array lookup, its case folding and its handling of the heap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drill/verse_table.h"
#include "tests/counting_allocation.h"
#include "tests/test_support.h"
#include "console/console.h"

namespace {

// Four spellings set so that case folding changes the answer: "BETA" folded stops at index 1,
// while compared exactly it is first met at index 3. The empty string at index 4 is an ordinary
// entry; only the null pointer ends the array.
const char *const Doubled[] = {"alpha", "Beta", "beta", "BETA", "", nullptr};
// Holds nothing but the terminator, so a lookup must stop before it reads any entry.
const char *const Empty[] = {nullptr};

struct LookupCase {
    const char *what;
    ArrayOfStrings array;
    const char *sought;
    int foldCase;
    long expected;  // index of the entry found, or -1
};

const LookupCase LookupCases[] = {
    {"a label typed in mixed case", SegmentLabels, "lEcTuRe 1, VERSE 3", 1, 7},
    {"the first row of a verse, not a later one", SegmentLabels, "Lecture 4, verse 1", 1, 17},
    {"folding off: capitals are not found", SegmentLabels, "LECTURE 1, VERSE 3", 0, -1},
    {"folding off: the exact label is found", SegmentLabels, "Lecture 5, verse 1", 0, 22},
    {"an empty string is no label", SegmentLabels, "", 1, -1},
    {"a lecture above 5", SegmentLabels, "LECTURE 6, VERSE 1", 1, -1},
    {"a second verse of lecture 2", SegmentLabels, "LECTURE 2, VERSE 2", 1, -1},
    {"a prefix of a label", SegmentLabels, "LECTURE 1, VERSE", 1, -1},
    {"a label with more after it", SegmentLabels, "LECTURE 1, VERSE 11", 1, -1},
    {"folding finds the first of several", Doubled, "BETA", 1, 1},
    {"without folding the exact one", Doubled, "BETA", 0, 3},
    {"an empty entry matches an empty string", Doubled, "", 0, 4},
    {"an empty array", Empty, "alpha", 1, -1},
};

TEST(FindStringInArrayOfStrings, ReturnsTheFirstMatchAndFreesEveryCopy)
{
    for (const LookupCase &c : LookupCases) {
        ResetAllocationCounts();
        // A fresh copy for each row, so that folding done in the caller's buffer would show when
        // it is compared with c.sought below.
        std::string sought = c.sought;
        ArrayOfStrings found = FindStringInArrayOfStrings(c.array, sought.c_str(), c.foldCase);
        // The lookup returns a pointer into the array it was given, so subtracting the array's
        // start gives the index; null is mapped to -1.
        EXPECT_EQ(found == nullptr ? -1 : found - c.array, c.expected) << c.what;
        EXPECT_EQ(sought, c.sought) << c.what << ": the sought string was changed";
        EXPECT_EQ(Allocations.outstanding, 0u) << c.what;
    }
    // The folded search for "BETA" matched this entry, whose capital must survive: folding may
    // touch only copies.
    EXPECT_STREQ(Doubled[1], "Beta");
}

TEST(FindStringInArrayOfStrings, CopiesExactlyLengthPlusOneBytesOnlyUpToTheMatch)
{
    ResetAllocationCounts();
    FindStringInArrayOfStrings(SegmentLabels, "lecture 1, verse 2", 1);
    EXPECT_EQ(Allocations.made, 1u + 5u);  // the sought string, then rows 0 to 4
    // The last copy is the matching row's: 18 characters and the terminating null, 19 bytes.
    EXPECT_EQ(Allocations.lastSize, strlen("Lecture 1, verse 2") + 1);

    ResetAllocationCounts();
    FindStringInArrayOfStrings(Empty, "abc", 1);
    EXPECT_EQ(Allocations.made, 1u);  // no entry copied
    EXPECT_EQ(Allocations.lastSize, 4u);
}

TEST(FindStringInArrayOfStrings, ReportsEachFailedAllocationAndLeaksNothing)
{
    // The system's own text for ENOMEM is used because its wording differs between platforms.
    const std::string report =
        "Unable to allocate space within function:  FindStringInArrayOfStrings()!: " +
        std::string(strerror(ENOMEM)) + "\n";
    // Finding row 17 makes 19 allocations: the sought string, then rows 0 to 17.
    for (size_t failing = 1; failing <= 19; ++failing) {
        ResetAllocationCounts(failing);
        BeginCapturingStandardError();
        ArrayOfStrings found = FindStringInArrayOfStrings(SegmentLabels, "LECTURE 4, VERSE 1", 1);
        std::string written = EndCapturingStandardError();
        // Null also means "not found", so only the message on standard error tells the two apart.
        EXPECT_EQ(found, nullptr) << "allocation " << failing;
        EXPECT_EQ(written, report) << "allocation " << failing;
        EXPECT_EQ(Allocations.outstanding, 0u) << "allocation " << failing;
        // Only allocations that succeeded are counted, and none may follow the failure: when the
        // 5th fails, exactly 4 were made.
        EXPECT_EQ(Allocations.made, failing - 1) << "allocation " << failing;
    }
}

}  // namespace

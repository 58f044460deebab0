// Unit tests of judging an answer and of the mismatch marker.
#include <gtest/gtest.h>

#include <string>

#include "drill/drill.h"
#include "tests/test_support.h"

namespace {

const char Row0[] = "All scripture is given by inspiration of God,";
// Two blanks stand before Amen here, so a case can show that one blank in their place makes the
// answer wrong.
const char Row23[] = "and the communion of the Holy Ghost, be with you all.  Amen.";

struct JudgeCase {
    const char *what;
    const char *text, *answer;
    bool correct;
    size_t hyphens;  // in the marker of a wrong answer
};

// The hyphens equal the index of the first byte that differs: "God" starts at index 41, so "god"
// gets 41 hyphens before the caret. Where the answer is a prefix, the caret stands just past its
// end (13 for "All scripture"); where it runs on past the text, at the text's length (45).
const JudgeCase JudgeCases[] = {
    {"exact", Row0, Row0, true, 0},
    {"god for God", Row0, "All scripture is given by inspiration of god,", false, 41},
    {"a prefix of the text", Row0, "All scripture", false, 13},
    {"one comma too many", Row0, "All scripture is given by inspiration of God,,", false, 45},
    {"empty", Row0, "", false, 0},
    {"first character wrong", Row0, "all scripture is given by inspiration of God,", false, 0},
    {"one blank before Amen", Row23, "and the communion of the Holy Ghost, be with you all. Amen.",
     false, 54},
    {"two blanks before Amen", Row23, Row23, true, 0},
    {"a byte above 127 where the text has a letter", "ab", "a\xe9", false, 1},
};

TEST(AnswerJudging, IsExactAndMarksTheFirstWrongCharacter)
{
    for (const JudgeCase &c : JudgeCases) {
        EXPECT_EQ(IsAnswerCorrect(c.text, c.answer), c.correct) << c.what;
        if (c.correct)
            continue;
        char marker[LineBufferSize + 2];
        BuildMismatchMarker(c.text, c.answer, marker, sizeof marker);
        EXPECT_EQ(std::string(marker), std::string(c.hyphens, '-') + "^\n") << c.what;
    }
}

TEST(AnswerJudging, TheMarkerNeverOverrunsItsBuffer)
{
    std::string text(40, 'x');
    char marker[8];
    // A text judged against itself has no mismatch, so only the buffer limits the hyphens: 8 bytes
    // hold 5 of them, the caret, the newline and the closing null.
    BuildMismatchMarker(text.c_str(), text.c_str(), marker, sizeof marker);
    EXPECT_STREQ(marker, "-----^\n");
}

}  // namespace

// Unit tests of recognising a command in a trimmed, upper-cased line.
#include <gtest/gtest.h>

#include <string>

#include "drill/drill.h"
#include "tests/test_support.h"

namespace {

struct RecognitionCase {
    const char *folded;  // the line as the command check sees it: trimmed and upper-cased
    DrillCommand command;
    const char *argument;  // GOTO's, trimmed
};

const RecognitionCase RecognitionCases[] = {
    {"QUIT", QuitCommand, nullptr},
    {"HELP", HelpCommand, nullptr},
    {"?", HelpCommand, nullptr},
    {"AGAIN", AgainCommand, nullptr},
    {"GOTO LECTURE 4, VERSE 1", GotoCommand, "LECTURE 4, VERSE 1"},
    {"GOTO\tLECTURE 4, VERSE 1", GotoCommand, "LECTURE 4, VERSE 1"},      // a tab after GOTO
    {"GOTO   \t LECTURE 4, VERSE 1", GotoCommand, "LECTURE 4, VERSE 1"},  // more white space
    {"GOTO\vX", GotoCommand, "X"},  // any of the six white-space characters
    {"GOTO LECTURE 4,VERSE 1", GotoCommand, "LECTURE 4,VERSE 1"},  // found or not: the lookup's
    {"GOTO  LECTURE  4", GotoCommand, "LECTURE  4"},               // inner blanks stay
    // Near misses are answers.
    {"QUIT!", NoDrillCommand, nullptr},
    {"QUI", NoDrillCommand, nullptr},
    {"QUITQUIT", NoDrillCommand, nullptr},
    {"??", NoDrillCommand, nullptr},
    {"HELPME", NoDrillCommand, nullptr},
    {"HELP ME", NoDrillCommand, nullptr},
    {"AGAIN!", NoDrillCommand, nullptr},
    {"AGAINST", NoDrillCommand, nullptr},
    {"GOTO", NoDrillCommand, nullptr},                        // GOTO alone
    {"GOTOLECTURE 4, VERSE 1", NoDrillCommand, nullptr},      // no white space after GOTO
    {"GOTX LECTURE 1, VERSE 1", NoDrillCommand, nullptr},     // fourth letter changed
    {"GOTT IST GUT", NoDrillCommand, nullptr},                // fourth letter changed
    {"GOT LECTURE 1, VERSE 1", NoDrillCommand, nullptr},      // a letter short
    {"XGOTO LECTURE 1, VERSE 1", NoDrillCommand, nullptr},    // not at the start
    {"GOTO\xa0LECTURE 1, VERSE 1", NoDrillCommand, nullptr},  // 160 is no white space
    {"quit", NoDrillCommand, nullptr},                        // the line must be folded first
    {"", NoDrillCommand, nullptr},
};

TEST(CommandRecognition, KnowsEachCommandAndTakesNearMissesForAnswers)
{
    for (const RecognitionCase &c : RecognitionCases) {
        std::string folded = c.folded;
        char *argument = nullptr;
        EXPECT_EQ(RecogniseDrillCommand(folded.data(), &argument), c.command)
            << ShowInvisible(c.folded);
        if (c.argument == nullptr)
            EXPECT_EQ(argument, nullptr) << ShowInvisible(c.folded);
        else
            EXPECT_STREQ(argument, c.argument) << ShowInvisible(c.folded);
    }
}

}  // namespace

// Whole-program transcripts: the real program, standard input from a pipe, and its whole
// output and exit status compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/expected_dialogue.h"
#include "tests/transcript_check.h"

namespace {

// Each case pairs the bytes piped to the program with the whole output they must give, both built
// from the same rows, numbered 0 to 24. A case that leaves the program at a row ends in that row's
// prompt, because the input runs out there. Row 0 is 45 characters long, and the counts in the
// cases below rest on that length.
const std::string Row0 = ExpectedRows[0].text;
const std::string FullPass = AnswersFor(0, 24);
// Starts with the first prompt and ends with the end-of-pass question, so a case that answers n
// adds nothing after it.
const std::string FullPassDialogue = Prompt(0) + DialogueFor(0, 24);

// A right answer moves on to the next row; a wrong one brings the same prompt back.
TEST(Transcript, AnswersAreJudgedExactlyAfterTrimming)
{
    // The second number given to Wrong is how many characters match the row before the first
    // difference. With god for God the first 41 agree; one comma too many gives 45, the whole row.
    // In row 23 the typed line agrees through the first blank after "all.", 54 characters, and
    // then has A where the row has its second blank.
    ExpectTranscripts({
        {"empty input ends at the first prompt", "", Prompt(0)},
        {"a right answer", Answer(0), Prompt(0) + Correct + Prompt(1)},
        {"blanks and tabs around the answer are trimmed", " \t " + Row0 + "  \t\n",
         Prompt(0) + Correct + Prompt(1)},
        {"god for God", "All scripture is given by inspiration of god,\n",
         Prompt(0) + Wrong(0, 41) + Prompt(0)},
        {"only the start", "All scripture\n", Prompt(0) + Wrong(0, 13) + Prompt(0)},
        {"one comma more", Row0 + ",\n", Prompt(0) + Wrong(0, 45) + Prompt(0)},
        {"an empty line", "\n", Prompt(0) + Wrong(0, 0) + Prompt(0)},
        {"a wrong answer, then the right one", "x\n" + Answer(0),
         Prompt(0) + Wrong(0, 0) + Prompt(0) + Correct + Prompt(1)},
        {"inner blanks count one for one", "All  scripture is given by inspiration of God,\n",
         Prompt(0) + Wrong(0, 4) + Prompt(0)},
        {"row 23 needs both blanks before Amen",
         AnswersFor(0, 22) + "and the communion of the Holy Ghost, be with you all. Amen.\n" +
             AnswersFor(23, 23),
         Prompt(0) + DialogueFor(0, 22) + Wrong(23, 54) + Prompt(23) + Correct + Prompt(24)},
    });
}

// Only y or Y starts another pass; any other character, a blank or newline included, ends the run.
TEST(Transcript, TheEndOfPassQuestionTakesOneCharacter)
{
    // The question reads one character and leaves the rest of its line in the input, where row 0
    // takes it as an answer. After "y\n" that is an empty line, judged wrong with 0 matching;
    // after "yes\n" it is "es". So "Y" directly followed by row 0's text is judged right.
    ExpectTranscripts({
        {"a full pass, then n", FullPass + "n\n", FullPassDialogue},
        {"N ends too", FullPass + "N\n", FullPassDialogue},
        {"an empty reply ends", FullPass + "\n", FullPassDialogue},
        {"a leading blank ends", FullPass + " y\n", FullPassDialogue},
        {"y: the empty rest of the line is row 0's first answer", FullPass + "y\n",
         FullPassDialogue + Prompt(0) + Wrong(0, 0) + Prompt(0)},
        {"Y joined to the next answer", FullPass + "Y" + Answer(0),
         FullPassDialogue + Prompt(0) + Correct + Prompt(1)},
        {"yes: the rest is judged as an answer", FullPass + "yes\n",
         FullPassDialogue + Prompt(0) + Wrong(0, 0) + Prompt(0)},
        {"two passes", FullPass + "y" + FullPass + "n",
         FullPassDialogue + Prompt(0) + DialogueFor(0, 24)},
        {"end of input at the question leaves a fresh line", FullPass, FullPassDialogue + "\n"},
        {"y and then end of input", FullPass + "y", FullPassDialogue + Prompt(0)},
    });
}

// One read takes at most 1023 characters, the newline counted among them, and what is left over
// becomes the next answer.
TEST(Transcript, LongLinesZeroBytesAndCarriageReturns)
{
    // 45 + 978 = 1023 fills a read, so the newline alone is judged next as an empty line; 45 + 977
    // leaves room for it and gives one verdict. With blanks for padding the first read is right,
    // so the empty line counts against row 1. The zero byte needs the string constructor that
    // takes a length, as a plain literal would stop before it.
    ExpectTranscripts({
        {"2000 characters: 1023 judged, then the rest", Row0 + std::string(1955, 'x') + "\n",
         Prompt(0) + Wrong(0, 45) + Prompt(0) + Wrong(0, 0) + Prompt(0)},
        {"exactly 1023: its newline is the next, empty line", Row0 + std::string(978, 'x') + "\n",
         Prompt(0) + Wrong(0, 45) + Prompt(0) + Wrong(0, 0) + Prompt(0)},
        {"1022 and a newline: one verdict", Row0 + std::string(977, 'x') + "\n" + Answer(0),
         Prompt(0) + Wrong(0, 45) + Prompt(0) + Correct + Prompt(1)},
        {"the answer padded with blanks to 1023 is right once trimmed",
         Row0 + std::string(978, ' ') + "\n" + Answer(1),
         Prompt(0) + Correct + Prompt(1) + Wrong(1, 0) + Prompt(1) + Correct + Prompt(2)},
        {"a zero byte ends the line; the rest is the next answer",
         Row0 + std::string("\0", 1) + "and\n",
         Prompt(0) + Correct + Prompt(1) + Wrong(1, 3) + Prompt(1)},
        {"a carriage return before the newline is trimmed", Row0 + "\r\n",
         Prompt(0) + Correct + Prompt(1)},
        {"a carriage return inside the answer is a character", "All\rscripture\n",
         Prompt(0) + Wrong(0, 3) + Prompt(0)},
        {"a last line without a newline is judged", Row0, Prompt(0) + Correct + Prompt(1)},
    });
}

// A command must be the whole trimmed line, or GOTO, blanks or tabs and a label; anything else is
// judged as an answer.
TEST(Transcript, CommandsInAnyCaseAndTheirLookalikes)
{
    // The answer after "quit" would draw a verdict if the program read on. AGAIN and GOTO print an
    // empty line before the new prompt: from row 6 AGAIN returns to row 4, where the second verse
    // starts. A label that is not found is shown in capitals with its inner blanks kept, and the
    // row stays the same.
    ExpectTranscripts({
        {"QUIT ends at once, with no question", "quit\n" + Answer(0), Prompt(0)},
        {"QUIT in mixed case with blanks around it", "  QuIt \t\n", Prompt(0)},
        {"QUIT after a right answer", Answer(0) + "QUIT\n", Prompt(0) + Correct + Prompt(1)},
        {"QUIT! is an answer", "QUIT!\n", Prompt(0) + Wrong(0, 0) + Prompt(0)},
        {"HELP shows the help, then the same row", Answer(0) + "Help\n",
         Prompt(0) + Correct + Prompt(1) + Help() + Prompt(1)},
        {"? shows the help", "?\n", Prompt(0) + Help() + Prompt(0)},
        {"?? is an answer", "??\n", Prompt(0) + Wrong(0, 0) + Prompt(0)},
        {"HELPME is an answer", "helpme\n", Prompt(0) + Wrong(0, 0) + Prompt(0)},
        {"AGAIN at row 0 stays there", "again\n", Prompt(0) + "\n" + Prompt(0)},
        {"AGAIN at row 2 goes back to row 0", AnswersFor(0, 1) + "AGAIN\n",
         Prompt(0) + DialogueFor(0, 1) + "\n" + Prompt(0)},
        {"AGAIN in the second verse goes to its first row", AnswersFor(0, 5) + " Again\n",
         Prompt(0) + DialogueFor(0, 5) + "\n" + Prompt(4)},
        {"GOTO with one blank", "goto lecture 4, verse 1\n", Prompt(0) + "\n" + Prompt(17)},
        {"GOTO with a tab", "GOTO\tLecture 4, verse 1\n", Prompt(0) + "\n" + Prompt(17)},
        {"GOTO with several blanks, and some at the end", "Goto   \t LECTURE 4, VERSE 1  \n",
         Prompt(0) + "\n" + Prompt(17)},
        {"GOTO a label without the blank after its comma", "goto Lecture 4,verse 1\n",
         Prompt(0) + NotFound("LECTURE 4,VERSE 1") + Prompt(0)},
        {"GOTO a verse that does not exist", Answer(0) + "GOTO lecture 6, verse 1\n",
         Prompt(0) + Correct + Prompt(1) + NotFound("LECTURE 6, VERSE 1") + Prompt(1)},
        {"GOTO a second verse of lecture 2", "goto lecture 2, verse 2\n",
         Prompt(0) + NotFound("LECTURE 2, VERSE 2") + Prompt(0)},
        {"GOTO with two blanks inside the label", "goto lecture  4, verse 1\n",
         Prompt(0) + NotFound("LECTURE  4, VERSE 1") + Prompt(0)},
        {"GOTO alone is an answer", "goto\n", Prompt(0) + Wrong(0, 0) + Prompt(0)},
        {"GOTO glued to the label is an answer", "GOTOLecture 4, verse 1\n",
         Prompt(0) + Wrong(0, 0) + Prompt(0)},
        {"GOTO back to lecture 1 from lecture 4, then on to the end of the pass",
         "goto lecture 4, verse 1\n" + AnswersFor(17, 18) + "goto Lecture 1, verse 1\n" + FullPass +
             "n\n",
         Prompt(0) + "\n" + Prompt(17) + DialogueFor(17, 18) + "\n" + FullPassDialogue},
        {"GOTO the current verse is AGAIN", AnswersFor(0, 2) + "goto lecture 1, verse 1\n",
         Prompt(0) + DialogueFor(0, 2) + "\n" + Prompt(0)},
    });
}

// State carries over from one command to the next: the pass entered at row 13 still reaches the
// question after row 24, and the newline after y is judged as row 0's answer before Quit is read.
TEST(Transcript, EveryCommandInOneSession)
{
    ExpectTranscripts({
        {"help, again, goto, a wrong answer, a second pass and quit",
         Answer(0) + "HELP\n?\n" + "for correction\n" + "again\n" + "goto lecture 3, verse 1\n" +
             "goto lecture 3 verse 1\n" + AnswersFor(13, 24) + "y\n" + "Quit\n",
         Prompt(0) + Correct + Prompt(1) + Help() + Prompt(1) + Help() + Prompt(1) + Wrong(1, 0) +
             Prompt(1) + "\n" + Prompt(0) + "\n" + Prompt(13) + NotFound("LECTURE 3 VERSE 1") +
             Prompt(13) + DialogueFor(13, 24) + Prompt(0) + Wrong(0, 0) + Prompt(0)},
    });
}

// The first letter alone decides here, and none of these starts with y, so the output is the same
// as after n.
TEST(Transcript, NoCommandIsRecognisedAtTheEndOfPassQuestion)
{
    ExpectTranscripts({
        {"HELP ends the run", FullPass + "help\n", FullPassDialogue},
        {"QUIT ends the run", FullPass + "QUIT\n", FullPassDialogue},
        {"GOTO ends the run", FullPass + "goto lecture 1, verse 1\n", FullPassDialogue},
        {"AGAIN ends the run", FullPass + "again\n", FullPassDialogue},
        {"?  ends the run", FullPass + "?\n", FullPassDialogue},
    });
}

}  // namespace

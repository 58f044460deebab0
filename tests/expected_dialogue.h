// The dialogue the tests expect, written out apart from the program's own tables so that
// a wrong byte in either shows.
#pragma once

#include <string>

#include "drill/build_settings.h"

struct ExpectedRow {
    const char *label, *description, *text;
};

inline const ExpectedRow ExpectedRows[25] = {
    {"Lecture 1, verse 1", "to its first punctuation mark",
     "All scripture is given by inspiration of God,"},
    {"Lecture 1, verse 1", "after its first to its third punctuation mark",
     "and is profitable for doctrine, for reproof,"},
    {"Lecture 1, verse 1", "after its third punctuation mark to its end",
     "for correction, for instruction in righteousness:"},
    {"Lecture 1, verse 1", "reference", "Second Timothy 3:16"},
    {"Lecture 1, verse 2", "to its first punctuation mark", "That the man of God may be perfect,"},
    {"Lecture 1, verse 2", "after its first punctuation mark to its end",
     "throughly furnished unto all good works."},
    {"Lecture 1, verse 2", "reference", "Second Timothy 3:17"},
    {"Lecture 1, verse 3", "to its first punctuation mark",
     "For the prophecy came not in old time by the will of man:"},
    {"Lecture 1, verse 3", "after its first punctuation mark to its end",
     "but holy men of God spake as they were moved by the Holy Ghost."},
    {"Lecture 1, verse 3", "reference", "Second Peter 1:21"},
    {"Lecture 2, verse 1", "to its third punctuation mark",
     "Being born again, not of corruptible seed, but of incorruptible,"},
    {"Lecture 2, verse 1", "after its third punctuation mark to its end",
     "by the word of God, which liveth and abideth for ever."},
    {"Lecture 2, verse 1", "reference", "First Peter 1:23"},
    {"Lecture 3, verse 1", "to its first punctuation mark",
     "But without faith it is impossible to please him:"},
    {"Lecture 3, verse 1", "after its first to its second punctuation mark",
     "for he that cometh to God must believe that he is,"},
    {"Lecture 3, verse 1", "after its second punctuation mark to its end",
     "and that he is a rewarder of them that diligently seek him."},
    {"Lecture 3, verse 1", "reference", "Hebrews 11:6"},
    {"Lecture 4, verse 1", "to its first punctuation mark",
     "And without controversy great is the mystery of godliness:"},
    {"Lecture 4, verse 1", "after its first to its third punctuation mark",
     "God was manifest in the flesh, justified in the Spirit,"},
    {"Lecture 4, verse 1", "after its third to its fifth punctuation mark",
     "seen of angels, preached unto the Gentiles,"},
    {"Lecture 4, verse 1", "after its fifth punctuation mark to its end",
     "believed on in the world, received up into glory."},
    {"Lecture 4, verse 1", "reference", "First Timothy 3:16"},
    {"Lecture 5, verse 1", "to its second punctuation mark",
     "The grace of the Lord Jesus Christ, and the love of God,"},
    {"Lecture 5, verse 1", "after its second punctuation mark to its end",
     "and the communion of the Holy Ghost, be with you all.  Amen."},
    {"Lecture 5, verse 1", "reference", "Second Corinthians 13:14"},
};

inline std::string Opening()
{
    return std::string("To HIS Glory \"Ostrevine, for Quenmark's QZ-318\". Version 1.07\n") +
           RightsNoticeLeadIn + "2003" + RightsNoticeClose +
           "\n\n"
           "All scripture must be typed in its proper cases!\n\n"
           "Type \"HELP\" to display help info.\n\n";
}

inline std::string Prompt(int row)
{
    return std::string("Type ") + ExpectedRows[row].label + " " + ExpectedRows[row].description +
           ".\n";
}

// The typed line that answers a row rightly.
inline std::string Answer(int row)
{
    return std::string(ExpectedRows[row].text) + "\n";
}

inline const std::string Correct = "Correct!\n\n";

inline std::string Wrong(int row, size_t hyphens)
{
    return std::string(hyphens, '-') + "^\nIncorrect!\n" + ExpectedRows[row].label + " " +
           ExpectedRows[row].description + " reads;\n\"" + ExpectedRows[row].text +
           "\"\nTry again!\n\n";
}

inline const std::string Question = "\nWant to try again(Y/N)? ";

inline std::string Help()
{
    return std::string("The following commands are available:\n"
                       "   Type \"HELP\" or \"?\" to display this help info.\n"
                       "   Type \"QUIT\" to exit this program.\n"
                       "   Type \"AGAIN\" to goto current Lecture, verse again.\n"
                       "   Type \"GOTO Lecture <lecture number>, verse <verse number>\" (i.e. "
                       "\"GOTO\n"
                       "      Lecture 1, verse 1\") to start with a particular lecture and "
                       "verse.\n"
                       "Please send bug reports to <") +
           MaintainerContact + ">\n\n";
}

inline std::string NotFound(const std::string &argument)
{
    return "\nERROR:  Could not find the lecture and verse numbers " + argument + ".\n\n";
}

// Rows first to last answered rightly: the typed lines, and what the drill writes for them
// after the prompt for row first (which the caller has already counted).
inline std::string AnswersFor(int first, int last)
{
    std::string typed;
    for (int row = first; row <= last; ++row)
        typed += Answer(row);
    return typed;
}

inline std::string DialogueFor(int first, int last)
{
    std::string written;
    for (int row = first; row <= last; ++row)
        written += Correct + (row < 24 ? Prompt(row + 1) : Question);
    return written;
}

// A session with every command, wrong answers and a second pass, ended by QUIT.
inline std::string EveryCommandSession()
{
    return Answer(0) + "  help\n?\n" + "All scripture\n" + Answer(1) + "again\n" +
           "GOTO lecture 4, verse 1\n" + AnswersFor(17, 21) + "goto lecture 9, verse 9\n" +
           "goto lecture 1, verse 1\n" + AnswersFor(0, 24) + "y" + Answer(0) + "QUIT\n";
}

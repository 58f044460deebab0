// The dialogue the tests expect, read from tests/expected_dialogue.txt, the one file where
// the tests hold it (the pyte screen test and the browser test read the same file), written
// out apart from the program's own tables so that a wrong byte in either shows.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "drill/build_settings.h"

struct ExpectedRow {
    const char *label, *description, *text;
};

struct ExpectedDialogueFile {
    std::map<std::string, std::string> entries;
    std::vector<std::string> rowFields;  // label, description and text, row after row
    std::vector<ExpectedRow> rows;
};

[[noreturn]] inline void StopForDialogueFile(const char *what, const std::string &line)
{
    std::fprintf(stderr, "%s: %s: %s\n", VERSE_DRILL_EXPECTED_DIALOGUE, what, line.c_str());
    std::abort();
}

// The double-quoted texts of a line, their escapes undone.
inline std::vector<std::string> QuotedTextsOf(const std::string &line)
{
    std::vector<std::string> texts;
    size_t at = line.find('"');
    while (at != std::string::npos) {
        std::string text;
        for (++at; at < line.size() && line[at] != '"'; ++at) {
            if (line[at] == '\\' && at + 1 < line.size())
                text += line[++at] == 'n' ? '\n' : line[at];
            else
                text += line[at];
        }
        if (at >= line.size())
            StopForDialogueFile("a text without its closing quote", line);
        texts.push_back(text);
        at = line.find('"', at + 1);
    }
    return texts;
}

inline ExpectedDialogueFile ReadExpectedDialogueFile()
{
    ExpectedDialogueFile dialogue;
    FILE *file = std::fopen(VERSE_DRILL_EXPECTED_DIALOGUE, "r");
    if (file == nullptr)
        StopForDialogueFile("cannot be read", "");
    std::string line;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        if (!line.empty() && line[0] != '#') {
            std::string name = line.substr(0, line.find(' '));
            std::vector<std::string> texts = QuotedTextsOf(line);
            if (name == "row" && texts.size() == 3)
                dialogue.rowFields.insert(dialogue.rowFields.end(), texts.begin(), texts.end());
            else if (name != "row" && texts.size() == 1)
                dialogue.entries[name] = texts[0];
            else
                StopForDialogueFile("a line of neither form", line);
        }
        line.clear();
    }
    std::fclose(file);
    for (size_t field = 0; field + 2 < dialogue.rowFields.size(); field += 3)
        dialogue.rows.push_back({dialogue.rowFields[field].c_str(),
                                 dialogue.rowFields[field + 1].c_str(),
                                 dialogue.rowFields[field + 2].c_str()});
    if (dialogue.rows.size() != 25)
        StopForDialogueFile("does not hold the 25 rows", "");
    return dialogue;
}

inline const ExpectedDialogueFile &ExpectedDialogue()
{
    static const ExpectedDialogueFile dialogue = ReadExpectedDialogueFile();
    return dialogue;
}

// The text of an entry, each {name} in it replaced by the value given for that name, or by
// the build setting, or by the entry of that name.
inline std::string DialogueText(const std::string &name,
                                const std::map<std::string, std::string> &values = {})
{
    auto entry = ExpectedDialogue().entries.find(name);
    if (entry == ExpectedDialogue().entries.end())
        StopForDialogueFile("has no entry", name);
    const std::map<std::string, std::string> settings = {{"rights-lead-in", RightsNoticeLeadIn},
                                                         {"rights-close", RightsNoticeClose},
                                                         {"contact", MaintainerContact}};
    std::string text;
    for (size_t at = 0; at < entry->second.size(); ++at) {
        size_t close = entry->second.find('}', at);
        if (entry->second[at] != '{' || close == std::string::npos) {
            text += entry->second[at];
            continue;
        }
        std::string inner = entry->second.substr(at + 1, close - at - 1);
        if (values.count(inner) != 0)
            text += values.at(inner);
        else if (settings.count(inner) != 0)
            text += settings.at(inner);
        else
            text += DialogueText(inner, values);
        at = close;
    }
    return text;
}

inline const ExpectedRow *const ExpectedRows = ExpectedDialogue().rows.data();

inline std::map<std::string, std::string> RowValues(int row)
{
    return {{"label", ExpectedRows[row].label},
            {"description", ExpectedRows[row].description},
            {"text", ExpectedRows[row].text}};
}

inline std::string Opening()
{
    return DialogueText("opening");
}

inline std::string Prompt(int row)
{
    return DialogueText("prompt", RowValues(row));
}

// The typed line that answers a row rightly.
inline std::string Answer(int row)
{
    return std::string(ExpectedRows[row].text) + "\n";
}

inline const std::string Correct = DialogueText("correct");

// The verdict's own line, without its newline.
inline const std::string Incorrect = DialogueText("incorrect");

inline std::string Wrong(int row, size_t hyphens)
{
    std::map<std::string, std::string> values = RowValues(row);
    values["marker"] = std::string(hyphens, '-') + "^";
    return DialogueText("wrong", values);
}

inline const std::string Question = DialogueText("question");

// The question as a screen shows it: on a row of its own, the blank after it dropped.
inline const std::string QuestionRow = Question.substr(1, Question.find_last_not_of(' '));

inline std::string Help()
{
    return DialogueText("help");
}

inline std::string NotFound(const std::string &argument)
{
    return DialogueText("not-found", {{"label", argument}});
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

// The sample dialogues of README, doc/ and the manual page, held against the dialogue the
// tests expect (tests/expected_dialogue.txt): a changed message that the documents still
// show in its old words fails here, naming the document, the line and the text expected.
#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>

#include "tests/expected_dialogue.h"

namespace {

struct Block {
    int firstLine;  // the line of the document where the block's first line stands
    std::vector<std::string> lines;
};

std::string ReadSourceFile(const std::string &path)
{
    std::string text;
    FILE *file = std::fopen((std::string(VERSE_DRILL_SOURCE_DIR) + "/" + path).c_str(), "r");
    if (file == nullptr)
        return text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

std::vector<std::string> LinesOf(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

void ReplaceAll(std::string *text, const std::string &from, const std::string &to)
{
    for (size_t at = text->find(from); at != std::string::npos;
         at = text->find(from, at + to.size()))
        text->replace(at, from.size(), to);
}

// A line of the manual page's source as it reads: its escapes for the characters the
// dialogue holds undone.
std::string UnescapedManualLine(std::string line)
{
    ReplaceAll(&line, "\\-", "-");
    ReplaceAll(&line, "\\(dq", "\"");
    ReplaceAll(&line, "\\(aq", "'");
    ReplaceAll(&line, "\\ ", " ");
    ReplaceAll(&line, "\\&", "");
    ReplaceAll(&line, "\\e", "\\");
    return line;
}

// The blocks that may show the dialogue: a Markdown document's ```text blocks, the manual
// page's .EX blocks.
std::vector<Block> BlocksOf(const std::string &path)
{
    bool manual = path.find(".1.in") != std::string::npos;
    std::vector<std::string> lines = LinesOf(ReadSourceFile(path));
    std::vector<Block> blocks;
    bool inside = false;
    size_t fenceIndent = 0;  // a block in a list is indented as its fence is
    for (size_t at = 0; at < lines.size(); ++at) {
        const std::string &line = lines[at];
        size_t indent = std::min(line.find_first_not_of(' '), line.size());
        std::string bare = line.substr(indent);
        if (!inside && (manual ? bare == ".EX" : bare == "```text")) {
            inside = true;
            fenceIndent = indent;
            blocks.push_back({static_cast<int>(at) + 2, {}});
        } else if (inside && (manual ? bare == ".EE" : bare == "```")) {
            inside = false;
        } else if (inside) {
            blocks.back().lines.push_back(manual ? UnescapedManualLine(line)
                                                 : line.substr(std::min(indent, fenceIndent)));
        }
    }
    return blocks;
}

std::string Trimmed(const std::string &text)
{
    size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

bool IsMarker(const std::string &line)
{
    return !line.empty() && line.back() == '^' && line.find_first_not_of('-') == line.size() - 1;
}

bool LooksLikeCommand(const std::string &answer)
{
    std::string upper;
    for (char c : answer)
        upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return upper == "HELP" || upper == "?" || upper == "QUIT" || upper == "AGAIN" ||
           upper.rfind("GOTO ", 0) == 0 || upper.rfind("GOTO\t", 0) == 0;
}

// One line the dialogue writes: the whole line, or where a part of it is the student's
// (the reply after the question) or a label they typed, what stands before and after it.
struct DialogueLine {
    std::string before, after;
    bool open;  // whether anything may stand between before and after
    std::string what;
};

const char Typed = '\x01';  // stands in a text for what the student typed

void AddLinesOf(std::vector<DialogueLine> *known, const std::string &text, const std::string &what)
{
    for (const std::string &line : LinesOf(text)) {
        size_t typed = line.find(Typed);
        if (typed == std::string::npos)
            known->push_back({line, "", false, what});
        else
            known->push_back({line.substr(0, typed), line.substr(typed + 1), true, what});
    }
}

// Every line the expected dialogue can write, each with what it is.
std::vector<DialogueLine> DialogueLines()
{
    std::vector<DialogueLine> known;
    AddLinesOf(&known, Opening(), "the opening");
    AddLinesOf(&known, Help(), "the help text");
    AddLinesOf(&known, Correct, "the verdict on a right answer");
    AddLinesOf(&known, NotFound(std::string(1, Typed)), "the error of GOTO");
    AddLinesOf(&known, Question + Typed, "the closing question");
    for (int row = 0; row < 25; ++row) {
        AddLinesOf(&known, Prompt(row), "a prompt");
        AddLinesOf(&known, Wrong(row, 0), "the verdict on a wrong answer");
    }
    return known;
}

const DialogueLine *FindDialogueLine(const std::vector<DialogueLine> &known,
                                     const std::string &line)
{
    for (const DialogueLine &candidate : known) {
        if (!candidate.open ? line == candidate.before
                            : line.size() >= candidate.before.size() + candidate.after.size() &&
                                  line.compare(0, candidate.before.size(), candidate.before) == 0 &&
                                  line.compare(line.size() - candidate.after.size(),
                                               candidate.after.size(), candidate.after) == 0)
            return &candidate;
    }
    return nullptr;
}

int PromptedRow(const std::string &line)
{
    for (int row = 0; row < 25; ++row) {
        if (line + "\n" == Prompt(row))
            return row;
    }
    return -1;
}

// What the drill writes after the answer to a row, where the sample shows an answer
// that is no command: its verdict, with the marker under the first wrong character.
std::vector<std::string> VerdictOn(int row, const std::string &answer)
{
    std::string text = ExpectedRows[row].text;
    if (answer == text)
        return LinesOf(Correct);
    size_t wrong = 0;
    while (wrong < answer.size() && wrong < text.size() && answer[wrong] == text[wrong])
        ++wrong;
    return LinesOf(Wrong(row, wrong));
}

// Begins a fault's line with where it is.
void AddFault(std::string *faults, const std::string &path, size_t line)
{
    faults->append(path).append(", line ").append(std::to_string(line)) += ": ";
}

// The faults of one block, a line each; "" for a block that shows no dialogue.
std::string FaultsOfBlock(const std::string &path, const Block &block, bool *isDialogue)
{
    static const std::vector<DialogueLine> known = DialogueLines();
    std::string faults;
    *isDialogue = false;
    for (const std::string &line : block.lines)
        *isDialogue = *isDialogue || (!line.empty() && FindDialogueLine(known, line) != nullptr);
    if (!*isDialogue)
        return faults;
    const std::vector<std::string> &lines = block.lines;
    for (size_t at = 0; at < lines.size(); ++at) {
        int row = PromptedRow(lines[at]);
        if (row >= 0 && at + 1 < lines.size()) {
            std::string answer = Trimmed(lines[++at]);
            if (LooksLikeCommand(answer))
                continue;
            std::vector<std::string> verdict = VerdictOn(row, answer);
            for (size_t line = 0; line < verdict.size() && at + 1 < lines.size(); ++line) {
                if (lines[++at] != verdict[line]) {
                    AddFault(&faults, path, block.firstLine + at);
                    faults.append("after the answer \"").append(answer).append("\" expected \"");
                    faults.append(verdict[line]).append("\", found \"").append(lines[at]) += "\"\n";
                    break;
                }
            }
        } else if (!lines[at].empty() && !IsMarker(lines[at]) &&
                   FindDialogueLine(known, lines[at]) == nullptr) {
            AddFault(&faults, path, block.firstLine + at);
            faults.append("\"").append(lines[at]) += "\" is no line of the dialogue\n";
        }
    }
    return faults;
}

std::vector<std::string> Documents()
{
    std::vector<std::string> documents = {"README.md", "CONTRIBUTING.md", "drill/verse-drill.1.in"};
    DIR *folder = opendir(VERSE_DRILL_SOURCE_DIR "/doc");
    for (dirent *entry; folder != nullptr && (entry = readdir(folder)) != nullptr;) {
        std::string name = entry->d_name;
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".md") == 0)
            documents.push_back("doc/" + name);
    }
    if (folder != nullptr)
        closedir(folder);
    return documents;
}

// Each document's sample dialogues against the expected one; and the documents that
// show the dialogue show at least these many blocks of it, so that a sample whose every
// line has changed cannot pass for no sample at all.
TEST(DocumentDialogues, EachSampleIsTheDialogueTheTestsExpect)
{
    struct Shown {
        const char *document;
        int blocks;
    } shown[] = {
        {"README.md", 1},               // a session
        {"doc/using.md", 1},            // the help text
        {"drill/verse-drill.1.in", 2},  // a prompt, and EXAMPLES' session
    };
    for (const std::string &document : Documents()) {
        int dialogues = 0;
        std::string faults;
        for (const Block &block : BlocksOf(document)) {
            bool isDialogue = false;
            faults += FaultsOfBlock(document, block, &isDialogue);
            dialogues += isDialogue ? 1 : 0;
        }
        EXPECT_EQ(faults, "") << "the dialogue the tests expect is " VERSE_DRILL_EXPECTED_DIALOGUE;
        for (const Shown &expected : shown) {
            if (document == expected.document) {
                EXPECT_GE(dialogues, expected.blocks)
                    << document << ": expected at least " << expected.blocks
                    << " blocks showing the dialogue of " VERSE_DRILL_EXPECTED_DIALOGUE;
            }
        }
    }
}

// The last line of an entry that has text, without the blanks around it.
std::string LastLineOf(const std::string &text)
{
    std::vector<std::string> lines = LinesOf(text);
    while (!lines.empty() && Trimmed(lines.back()).empty())
        lines.pop_back();
    return lines.empty() ? "" : Trimmed(lines.back());
}

// The texts of the dialogue that the documents' prose quotes, each as the expected
// dialogue has it now.
TEST(DocumentDialogues, TheProseQuotesTheDialogueAsItIs)
{
    std::string notFound = NotFound(std::string(1, Typed));
    notFound = Trimmed(notFound.substr(0, notFound.find(Typed)));
    struct Quote {
        const char *document;
        std::string text, what;
    } quotes[] = {
        {"drill/verse-drill.1.in", LastLineOf(Correct), "the verdict on a right answer"},
        {"drill/verse-drill.1.in", Incorrect, "the verdict on a wrong answer"},
        {"drill/verse-drill.1.in", LastLineOf(Wrong(0, 0)), "the last line after a wrong answer"},
        {"drill/verse-drill.1.in", Trimmed(Question), "the closing question"},
        {"drill/verse-drill.1.in", notFound, "the error of GOTO"},
        {"doc/using.md", LastLineOf(Prompt(0)), "the first prompt"},
        {"doc/using.md", Trimmed(Question), "the closing question"},
        {"doc/using.md", notFound, "the error of GOTO"},
    };
    for (const Quote &quote : quotes) {
        std::string text;
        for (const std::string &line : LinesOf(ReadSourceFile(quote.document)))
            text += UnescapedManualLine(line) + "\n";
        EXPECT_NE(text.find(quote.text), std::string::npos)
            << quote.document << ": expected it to quote " << quote.what << " as "
            << VERSE_DRILL_EXPECTED_DIALOGUE << " has it: \"" << quote.text << "\"";
    }
}

}  // namespace

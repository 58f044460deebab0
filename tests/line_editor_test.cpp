// Unit tests of the line editor: keys in, the line handed over and the screen bytes out.
#include <gtest/gtest.h>

#include <string>

#include "tests/test_support.h"
#include "console/line_editor.h"

namespace {

std::string Screen;

void AddToScreen(const char *bytes, size_t count)
{
    Screen.append(bytes, count);
}

struct Edited {
    EditorKeyResult result;
    std::string line;
    std::string screen;
    size_t keysTaken;  // up to the key that ended the line or the input
};

Edited EditKeys(const std::string &keys, size_t capacity = 100, size_t columns = 80,
                const char *promptText = "")
{
    std::string line(capacity, '\0');
    std::string earlierOutput = std::string("Type it.\n") + promptText;
    LineEditor editor;
    Screen.clear();
    StartLineEditor(&editor, line.data(), capacity, earlierOutput.c_str(), columns, 24,
                    AddToScreen);
    EditorKeyResult result = EditorWantsMore;
    size_t taken = 0;
    while (result == EditorWantsMore && taken < keys.size())
        result = EditLineWithKey(&editor, static_cast<unsigned char>(keys[taken++]));
    SendLineEditorScreen(&editor);
    return {result, line.substr(0, editor.length), Screen, taken};
}

struct KeyCase {
    const char *what;
    std::string keys;
    std::string line;  // handed over at Enter
};

const KeyCase KeyCases[] = {
    {"plain keys and carriage return", "abc\r", "abc"},
    {"a newline ends the line too", "abc\nrest", "abc"},
    {"Backspace as DEL",
     "abx\x7f"
     "c\r",
     "abc"},
    {"Backspace as Ctrl-H", "abx\bc\r", "abc"},
    {"Backspace at the start does nothing",
     "\x7f"
     "a\r",
     "a"},
    {"Left twice, then insert", "abd\x1b[D\x1b[Dc\x1b[C\x1b[C\x1b[C\r", "acbd"},
    {"Ctrl-B and Ctrl-F",
     "ac\x02"
     "b\x06"
     "d\r",
     "abcd"},
    {"Right at the end does nothing",
     "ab\x1b[C\x06"
     "c\r",
     "abc"},
    {"Home and End as CSI H and F", "bc\x1b[Ha\x1b[Fd\r", "abcd"},
    {"Home and End as SS3 H and F", "bc\x1bOHa\x1bOFd\r", "abcd"},
    {"Home and End as CSI 1~, 7~, 4~, 8~", "c\x1b[1~b\x1b[7~a\x1b[4~d\x1b[8~e\r", "abcde"},
    {"Ctrl-A and Ctrl-E",
     "bc\x01"
     "a\x05"
     "d\r",
     "abcd"},
    {"Delete under the cursor", "xabc\x01\x1b[3~\r", "abc"},
    {"Delete at the end does nothing", "abc\x1b[3~\r", "abc"},
    {"Ctrl-D in a line deletes under the cursor", "xabc\x01\x04\r", "abc"},
    {"Ctrl-D at the end of a line does nothing", "abc\x04\x04\r", "abc"},
    {"Ctrl-U deletes to the start", "junk abc\x02\x02\x02\x15\r", "abc"},
    {"Ctrl-K deletes to the end", "abcjunk\x02\x02\x02\x02\x0b\r", "abc"},
    {"Ctrl-W deletes the word before the cursor and the blanks after it", "one two  \x17\r",
     "one "},
    {"Ctrl-W twice", "one two\x17\x17\r", ""},
    {"Ctrl-W in the middle", "one two three\x02\x02\x02\x02\x02\x02\x17\r", "one  three"},
    {"Ctrl-L is never part of the answer",
     "ab\x0c"
     "c\r",
     "abc"},
    {"a tab is kept", "a\tb\r", "a\tb"},
    {"Up and Down are swallowed", "a\x1b[A\x1b[Bb\r", "ab"},
    {"function keys are swallowed", "a\x1bOP\x1b[15~\x1b[24~b\r", "ab"},
    {"Alt combinations are swallowed",
     "a\x1bx\x1b"
     "1b\r",
     "ab"},
    {"unknown control sequences are swallowed whole", "a\x1b[?25h\x1b[200~\x1b[1;2;3zb\r", "ab"},
    {"a Shift-modified arrow moves as the arrow does", "ac\x1b[1;2Db\r", "abc"},
    {"Escape and then Enter ends the line", "ab\x1b\r", "ab"},
    {"Escape, Escape and then a key", "a\x1b\x1b[Db\r", "ba"},
    {"a control key inside a sequence ends it and counts", "ab\x1b[1\x7f\r", "a"},
    {"other control characters are kept, as the terminal keeps them",
     std::string("a\x07\x00\x1fz\r", 6), std::string("a\x07\x00\x1fz", 5)},
    {"the terminal's discard, reprint and quoting keys do nothing", "a\x0f\x12\x16z\r", "az"},
    {"bytes of 128 and above are characters", "\x80\xff\r", "\x80\xff"},
    {"a UTF-8 sequence is one character for Backspace",
     "G\xc3\xb6\x7f"
     "od\r",
     "God"},
    {"a UTF-8 sequence is one character for Left and Right",
     "\xc3\xb6\xe2\x82\xac\x1b[D\x1b[Dx\x1b[Cy\r", "x\xc3\xb6y\xe2\x82\xac"},
    {"a UTF-8 sequence is one character for Delete", "\xc3\xb6x\x01\x04\r", "x"},
};

TEST(LineEditor, KeysEditTheLineHandedOverAtEnter)
{
    for (const KeyCase &c : KeyCases) {
        Edited edited = EditKeys(c.keys);
        EXPECT_EQ(edited.result, EditorLineEnded) << c.what;
        EXPECT_EQ(edited.line, c.line) << c.what << ": " << ShowInvisible(edited.line);
    }
}

TEST(LineEditor, CtrlDOnAnEmptyLineEndsTheInputAndNeverHandsAHalfLine)
{
    EXPECT_EQ(EditKeys("\x04").result, EditorInputEnded);
    EXPECT_EQ(EditKeys("ab\x7f\x7f\x04").result, EditorInputEnded);  // emptied first
    Edited half = EditKeys("half\x04\x04");
    EXPECT_EQ(half.result, EditorWantsMore);
    EXPECT_EQ(half.line, "half");
}

TEST(LineEditor, KeysBeyondTheCapacityAreIgnored)
{
    Edited edited = EditKeys("abcdef\x1b[D\x7fZ\r", 4);
    EXPECT_EQ(edited.line, "abZd");  // e and f ignored; room again once c is erased
    EXPECT_EQ(EditKeys("abcdef\r", 4).line, "abcd");
}

TEST(LineEditor, KeysTypedAtTheEndAreShownOnceEachAsTheTerminalWouldEchoThem)
{
    EXPECT_EQ(EditKeys("All scripture\r").screen, "All scripture\r\n");
    // Longer than the terminal is wide: the terminal wraps it; nothing is drawn twice.
    std::string pasted(10000, 'x');
    Edited edited = EditKeys(pasted + "\r", 20000);
    EXPECT_EQ(edited.line, pasted);
    EXPECT_EQ(edited.screen, pasted + "\r\n");
    // A tab is drawn as blanks to the next tab stop, after the prompt's columns.
    EXPECT_EQ(EditKeys("a\tb\r", 100, 80, "? ").screen, "a     b\r\n");
    // Another control character as ^ and its letter, as the terminal echoes it.
    EXPECT_EQ(EditKeys(std::string("a\x00\x07\r", 4)).screen, "a^@^G\r\n");
}

TEST(LineEditor, ScreenBytesForEditsMoveTheCursorAndRedrawOnlyWhatTheyMust)
{
    const struct {
        const char *what;
        std::string keys;
        size_t columns;
        std::string screen;
    } cases[] = {
        {"Backspace at the end", "ab\x7f\r", 80, "ab\b \b\r\n"},
        {"Left, then an insert redraws from the start of the input", "ac\x1b[Db\r", 80,
         "ac\r\x1b[1C\r\x1b[J"
         "abc\r\x1b[2C\r\n"},
        {"Home on the third row of a wrapped line", "abcdefghij\x01\r", 4,
         "abcdefghij\r\x1b[2A\r\n\n\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShowInvisible(EditKeys(c.keys, 100, c.columns).screen), ShowInvisible(c.screen))
            << c.what;
}

}  // namespace

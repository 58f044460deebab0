// Unit tests of the line editor: keys in, the line handed over and the screen bytes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/line_editor.h"
#include "tests/editor_feeding.h"
#include "tests/screen_model.h"
#include "tests/test_support.h"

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
                    StartedReports(), AddToScreen);
    EditorKeyResult result = EditorWantsMore;
    size_t taken = 0;
    while (result == EditorWantsMore && taken < keys.size())
        result = EditLineWithKey(&editor, static_cast<unsigned char>(keys[taken++]));
    SendLineEditorScreen(&editor);
    return {result, line.substr(0, editor.line.length), Screen, taken};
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
    {"Alt-Enter (Esc and Enter at once) does nothing", "ab\x1b\rc\r", "abc"},
    {"Alt with other control keys does nothing", "ab\x1b\x01\x1b\x15\x1b\x0b\x1b\tc\r", "abc"},
    {"Alt-Backspace (Esc DEL) deletes the word before the cursor as Alt-B finds it",
     "All scripture, is\x1b\x7f\x1b\x7f\r", "All "},
    {"Alt-Backspace as Esc Ctrl-H, in the middle of a word", "one two\x02\x1b\b\r", "one o"},
    {"Alt-Backspace at the start does nothing", "ab\x01\x1b\x7f\r", "ab"},
    {"the Linux console's F1 to F5 do nothing", "a\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[Eb\r", "ab"},
    {"rxvt's Shift-modified keys end with $", "ab\x1b[23$\x1b[7$c\x1b[3$\r", "cb"},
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
    {"Delete on an empty line does nothing and never ends the input", "\x1b[3~\x1b[3~a\r", "a"},
    {"Ctrl-Delete and Shift-Delete delete as Delete does", "abc\x01\x1b[3;5~\x1b[3;2~\r", "c"},
    {"Home, End and Delete in rxvt's modified forms", "bc\x1b[7^a\x1b[8@d\x01\x1b[3^\r", "bcd"},
    {"a control sequence longer than the editor keeps is swallowed whole",
     "ab\x1b[" + std::string(50, '1') + ";5Dc\r", "abc"},
    {"a control sequence of as many bytes as the editor keeps still counts",
     "ab\x1b[" + std::string(37, '0') + "1;5Dc\r", "cab"},
    {"a sequence cut short by a control key leaves nothing behind: End then works",
     "ab\x1b[1;\x02x\x1b[Fy\r", "axby"},
    {"Esc O cut short by a control key", "ab\x1bO\x02x\r", "axb"},
    {"Alt with a UTF-8 character does nothing, and leaves no byte of it", "a\x1b\xc3\xa9z\r", "az"},
    {"Alt with a character cut short", "a\x1b\xe2\x82z\r", "az"},
    {"other Alt keys do nothing",
     "ab\x1b"
     "d\x1bx\x1b.c\r",
     "abc"},
    {"Up and Down with modifiers do nothing", "ab\x1b[1;5A\x1b[1;3Bc\r", "abc"},
    {"a byte of 128 or above cuts a sequence short and is kept", "a\x1b[1\xffz\r", "a\xffz"},
    {"a wide character is one for Left and Backspace",
     "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\x1b[D\x1b[D\x7f\r", "\xe6\x9c\xac\xe8\xaa\x9e"},
    {"a combining mark goes with the character before it", "e\xcc\x81x\x1b[D\x1b[D\x1b[3~\r", "x"},
    {"a letter's zero-width marks all go with it", "ae\xcc\x81\xe2\x80\x8d\xef\xb8\x8f\x7f\r", "a"},
    {"a byte of no UTF-8 character is one of its own",
     "a\xff\xfe"
     "b\x1b[D\x1b[D\x7f\r",
     "a\xfe"
     "b"},
    {"a UTF-8 sequence cut short is a character for each byte", "\xe2\x82x\x1b[D\x1b[D\x7f\r",
     "\x82x"},
    {"bytes that join into one character put the cursor after it", "\xac\x01\xe2\x82y\r",
     "\xe2\x82\xacy"},
};

TEST(LineEditor, KeysEditTheLineHandedOverAtEnter)
{
    for (const KeyCase &c : KeyCases) {
        Edited edited = EditKeys(c.keys);
        EXPECT_EQ(edited.result, EditorLineEnded) << c.what;
        EXPECT_EQ(edited.line, c.line) << c.what << ": " << ShowInvisible(edited.line);
    }
}

// Word moves as readline's backward-word and forward-word make them, by each key that
// sends them; | marks where the cursor ends.
TEST(LineEditor, WordMovesGoWhereReadlinesGo)
{
    const char *backwardKeys[] = {"\033b", "\x1b[1;5D", "\x1b[5D", "\x1bOd", "\x1b[1;3D"};
    const char *forwardKeys[] = {"\033f", "\x1b[1;5C", "\x1b[5C", "\x1bOc", "\x1b[1;3C"};
    const struct {
        const char *line;
        bool fromStart;  // else from the end
        int moves;       // backward from the end, forward from the start
        const char *marked;
    } cases[] = {
        {"All scripture, is", false, 1, "All scripture, |is"},
        {"All scripture, is", false, 2, "All |scripture, is"},
        {"All scripture, is", false, 3, "|All scripture, is"},
        {"All scripture, is", false, 4, "|All scripture, is"},
        {"All scripture, is", true, 1, "All| scripture, is"},
        {"All scripture, is", true, 2, "All scripture|, is"},
        {"All scripture, is", true, 3, "All scripture, is|"},
        {"  given  ", true, 1, "  given|  "},
        {"  given  ", false, 1, "  |given  "},
        {"word--word", false, 1, "word--|word"},
        {"snake_case", false, 1, "snake_|case"},
        {"John 3:16", false, 1, "John 3:|16"},
        {"John 3:16", false, 2, "John |3:16"},
        {"G\xc3\xb6ttes W\xc3\xb6rt", false, 1, "G\xc3\xb6ttes |W\xc3\xb6rt"},
        {"G\xc3\xb6ttes W\xc3\xb6rt", true, 1, "G\xc3\xb6ttes| W\xc3\xb6rt"},
        {"\xe6\x97\xa5\xe6\x9c\xac \xe8\xaa\x9e", false, 1,
         "\xe6\x97\xa5\xe6\x9c\xac |\xe8\xaa\x9e"},
        {"a \xcc\x81"
         "b",
         false, 1, "a \xcc\x81|b"},  // the mark goes with the blank
        {"x\xffy z", false, 2, "|x\xffy z"},
    };
    for (const auto &c : cases)
        for (int variant = 0; variant < 5; ++variant) {
            std::string keys = c.line;
            if (c.fromStart)
                keys += "\x01";
            for (int i = 0; i < c.moves; ++i)
                keys += c.fromStart ? forwardKeys[variant] : backwardKeys[variant];
            Edited edited = EditKeys(keys + "|\r");
            EXPECT_EQ(edited.line, c.marked)
                << c.line << " by "
                << ShowInvisible(c.fromStart ? forwardKeys[variant] : backwardKeys[variant]);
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
        {"Left, then an insert redraws from the insert on", "ac\x1b[Db\r", 80, "ac\bbc\b\r\n"},
        {"Home on the only row: back at its start, not a backspace a column", "abcdefgh\x01\r", 80,
         "abcdefgh\r\r\n"},
        {"Home on the third row of a wrapped line", "abcdefghij\x01\r", 4,
         "abcdefghij\r\x1b[2A\r\n\n\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShowInvisible(EditKeys(c.keys, 100, c.columns).screen), ShowInvisible(c.screen))
            << c.what;
}

// Steps of a session on a screen model: keys, a pause after the keys so far, a resize
// (the model cuts its rows and reports where its cursor is; for a resize "unreported" the
// report is held back and comes just before the next resize's, if any).
struct ScreenStep {
    std::string keys;
    bool pause;
    size_t columns, rows;  // a resize, when not 0
    bool reported = true;
    bool reportsHeld = false;  // the reports held back come, after the keys
};

ScreenStep Keys(const std::string &keys)
{
    return {keys, false, 0, 0};
}

const ScreenStep Pause = {"", true, 0, 0};

ScreenStep Resize(size_t columns, size_t rows)
{
    return {"", false, columns, rows};
}

ScreenStep ResizeUnreported(size_t columns, size_t rows)
{
    return {"", false, columns, rows, false};
}

// Keys typed before the reports held back come.
ScreenStep KeysThenReports(const std::string &keys)
{
    return {keys, false, 0, 0, true, true};
}

// The answers to ESC [ c ESC [ 6 n: ESC [ ? 6 c, then ESC [ row ; column R for the model's
// cursor.
std::string CursorReport(const ScreenModel &model)
{
    return "\x1b[?6c\x1b[" + std::to_string(model.row + 1) + ";" +
           std::to_string(model.column + 1) + "R";
}

struct Shown {
    std::string line;
    std::string screen;  // the screen model's rows
    size_t row, column;  // its cursor
    bool inEscape;
    ResizeKind learned;  // what the resizes showed the terminal to do
};

// The earlier output is on the screen first, as the program wrote it. The model does what
// kind says, and the editor knows it unless told otherwise. Asked what it is, the terminal
// answers name (nothing, as the Linux console, when it is empty).
Shown EditOnScreen(const std::vector<ScreenStep> &steps, size_t columns, size_t rows,
                   const std::string &earlierOutput = "Type it.\n",
                   ResizeKind kind = TerminalCutsRows, bool kindKnown = true,
                   const std::string &name = "")
{
    std::string heldReports;
    std::string line(100, '\0');
    ScreenModel model;
    StartScreenModel(&model, columns, rows);
    for (char byte : earlierOutput)
        FeedScreenModel(&model, byte == '\n' ? "\r\n" : std::string(1, byte));
    LineEditor editor;
    Screen.clear();
    CursorReportExchange *reports = StartedReports();
    reports->terminal.shown = kindKnown ? kind : ResizeKindUnknown;
    StartLineEditor(&editor, line.data(), line.size(), earlierOutput.c_str(), columns, rows,
                    reports, AddToScreen);
    for (const ScreenStep &step : steps) {
        for (char key : step.keys)
            EditLineWithTerminalByte(&editor, static_cast<unsigned char>(key));
        if (step.pause) {
            GiveUpAwaitedKeys(&editor);
            EditLineWithReadyKeys(&editor);
        }
        SendLineEditorScreen(&editor);
        if (step.columns > 0) {
            if (kind == TerminalRewraps)
                RewrapScreenModel(&model, step.columns, step.rows);
            else if (kind == TerminalRewrapsAbove)
                RewrapAboveCursorScreenModel(&model, step.columns, step.rows);
            else
                ResizeScreenModel(&model, step.columns, step.rows);
            ResizeLineEditor(&editor, step.columns, step.rows, 0);
        }
        if (Screen.find("\x1b[>c") != std::string::npos)
            heldReports += name;
        FeedScreenModel(&model, Screen);
        Screen.clear();
        if (step.columns > 0)
            heldReports += CursorReport(model);
        if ((step.columns > 0 && step.reported) || step.reportsHeld) {
            for (char key : heldReports)
                EditLineWithTerminalByte(&editor, static_cast<unsigned char>(key));
            heldReports.clear();
            SendLineEditorScreen(&editor);
            FeedScreenModel(&model, Screen);
            Screen.clear();
        }
    }
    return {line.substr(0, editor.line.length), ScreenModelText(model), model.row, model.column,
            IsEditorAwaitingBytes(&editor),     reports->terminal.shown};
}

// A report of a place beyond the screen answers for the size before: the terminal is asked
// once more, and a second such answer (tmux in a pane of one column) is taken, not asked
// about again and again.
TEST(LineEditor, AReportBeyondTheScreenIsAskedAgainOnce)
{
    std::string line(20, '\0');
    LineEditor editor;
    CursorReportExchange *reports = StartedReports();
    reports->terminal.shown = TerminalCutsRows;
    StartLineEditor(&editor, line.data(), line.size(), "Type it.\n", 20, 6, reports, AddToScreen);
    for (char key : std::string("abc"))
        EditLineWithTerminalByte(&editor, static_cast<unsigned char>(key));
    SendLineEditorScreen(&editor);
    ResizeLineEditor(&editor, 10, 6, 0);
    const std::string Beyond = "\x1b[?6c\x1b[2;15R";  // column 15 of 10
    const char *answers[] = {"asked again", "taken"};
    for (const char *what : answers) {
        Screen.clear();
        for (char byte : Beyond)
            EditLineWithTerminalByte(&editor, static_cast<unsigned char>(byte));
        SendLineEditorScreen(&editor);
        bool askedAgain = Screen == CursorQuestion;
        EXPECT_EQ(askedAgain, what == answers[0]) << what << ": " << ShowInvisible(Screen);
    }
    EXPECT_EQ(reports->state, NoReportAwaited);
}

// The terminal gives its size before the report (ESC [ 18 t): a report given at another size
// than the one the system told answers for a size the system is still to tell (tmux lays a
// pane out at each step of a drag at once, and tells the system only later). Nothing is
// drawn from it and the keys wait, until the next resize, whose report is taken, or until
// the report's time has passed, when the line is drawn as without a report.
TEST(LineEditor, AReportGivenAtAnotherSizeIsNotDrawnFrom)
{
    const struct {
        const char *what;
        std::string size;    // the terminal's answer to ESC [ 18 t
        bool drawn;          // the report is drawn from
        size_t nextColumns;  // then the system tells this size (0: the report's time passes)
        size_t nextRows;
    } cases[] = {
        {"no size given", "", true, 0, 0},
        {"the size given, rows first", "\x1b[8;6;10t", true, 0, 0},
        {"the size given, columns first (tmux 3.3)", "\x1b[8;10;6t", true, 0, 0},
        {"another width, then told", "\x1b[8;6;14t", false, 14, 6},
        {"another height, then told", "\x1b[8;5;10t", false, 10, 5},
        {"another width, never told", "\x1b[8;6;14t", false, 0, 0},
    };
    const std::string Report = "\x1b[?6c\x1b[2;4R";
    for (const auto &c : cases) {
        std::string line(20, '\0');
        LineEditor editor;
        CursorReportExchange *reports = StartedReports();
        reports->terminal.shown = TerminalRewraps;
        StartLineEditor(&editor, line.data(), line.size(), "Type it.\n", 20, 6, reports,
                        AddToScreen);
        for (char key : std::string("abc"))
            EditLineWithTerminalByte(&editor, static_cast<unsigned char>(key));
        SendLineEditorScreen(&editor);
        ResizeLineEditor(&editor, 10, 6, 0);
        Screen.clear();
        for (char byte : c.size + Report + "x")
            EditLineWithTerminalByte(&editor, static_cast<unsigned char>(byte));
        SendLineEditorScreen(&editor);
        EXPECT_EQ(Screen.find("abcx") != std::string::npos, c.drawn)
            << c.what << ": " << ShowInvisible(Screen);
        if (c.drawn)
            continue;
        EXPECT_EQ(Screen, "") << c.what;
        EXPECT_EQ(reports->state, ReportAwaited) << c.what << ": the keys wait";
        if (c.nextColumns > 0) {
            ResizeLineEditor(&editor, c.nextColumns, c.nextRows, 0);
            SendLineEditorScreen(&editor);
            EXPECT_EQ(Screen, CursorQuestion) << c.what << ": asked again";
            Screen.clear();
            for (char byte : c.size + Report)
                EditLineWithTerminalByte(&editor, static_cast<unsigned char>(byte));
        } else {
            GiveUpAwaitedKeys(&editor);
        }
        EditLineWithReadyKeys(&editor);
        SendLineEditorScreen(&editor);
        EXPECT_NE(Screen.find("abcx"), std::string::npos)
            << c.what << ": " << ShowInvisible(Screen);
        EXPECT_EQ(reports->state, c.nextColumns > 0 ? NoReportAwaited : ReportOverdue) << c.what;
    }
}

TEST(LineEditor, ALoneEscThenAPauseIsNoEscape)
{
    const struct {
        const char *what;
        std::vector<ScreenStep> steps;
        std::string line;
        bool inEscape;
    } cases[] = {
        {"Esc, a pause, then [D: the keys are typed",
         {Keys("ab\x1b"), Pause, Keys("[Dc")},
         "ab[Dc",
         false},
        {"without the pause, the same keys are Left", {Keys("ab\x1b[Dc")}, "acb", false},
        {"Esc, a pause, then b: no word move", {Keys("ab\x1b"), Pause, Keys("b")}, "abb", false},
        {"Esc [, a pause, then D", {Keys("ab\x1b["), Pause, Keys("D")}, "abD", false},
        {"Esc pending", {Keys("ab\x1b")}, "ab", true},
        {"a sequence pending", {Keys("ab\x1b[1;")}, "ab", true},
        {"a pause between keys outside a sequence",
         {Keys("ab"), Pause, Keys("\x1b[Dc")},
         "acb",
         false},
    };
    for (const auto &c : cases) {
        Shown shown = EditOnScreen(c.steps, 80, 24);
        EXPECT_EQ(shown.line, c.line) << c.what;
        EXPECT_EQ(shown.inEscape, c.inEscape) << c.what;
    }
    // Esc, a pause, then Enter: the Enter is no Alt-Enter, and ends the line.
    std::string line(10, '\0');
    LineEditor editor;
    StartLineEditor(&editor, line.data(), line.size(), "", 80, 24, StartedReports(), AddToScreen);
    EditLineWithKey(&editor, 'a');
    EditLineWithKey(&editor, 0x1b);
    GiveUpAwaitedKeys(&editor);
    EXPECT_EQ(EditLineWithKey(&editor, '\r'), EditorLineEnded);
}

// Wide characters take two columns, combining marks none, a byte of no UTF-8 character one
// (shown as U+FFFD): the screen and the cursor after each edit.
TEST(LineEditor, WideCombiningAndInvalidCharactersAreDrawnAndEditedWhole)
{
    const std::string Sun = "\xe6\x97\xa5", Book = "\xe6\x9c\xac", Word = "\xe8\xaa\x9e";
    const std::string Acute = "\xcc\x81", Replacement = "\xef\xbf\xbd";
    const struct {
        const char *what;
        std::string keys;
        size_t columns;
        std::string line;
        std::string screen;  // the rows below "Type it."
        size_t row, column;
    } cases[] = {
        {"wide characters typed", Sun + Book + Word, 80, Sun + Book + Word, Sun + Book + Word, 1,
         6},
        {"Left over a wide character", Sun + Book + "\x1b[D", 80, Sun + Book, Sun + Book, 1, 2},
        {"Backspace of a wide character between others", Sun + Book + Word + "\x1b[D\x1b[D\x7f", 80,
         Book + Word, Book + Word, 1, 0},
        {"Backspace of a wide character at the end", Sun + Book + "\x7f", 80, Sun, Sun, 1, 2},
        {"Delete of a wide character", Sun + Book + "\x01\x1b[3~", 80, Book, Book, 1, 0},
        {"a combining mark typed", "e" + Acute + "x", 80, "e" + Acute + "x", "e" + Acute + "x", 1,
         2},
        {"Left over a letter and its mark", "e" + Acute + "x\x1b[D\x1b[D", 80, "e" + Acute + "x",
         "e" + Acute + "x", 1, 0},
        {"Backspace of a letter and its mark", "ae" + Acute + "\x7f", 80, "a", "a", 1, 1},
        {"Delete of a letter and its mark", "e" + Acute + "x\x01\x04", 80, "x", "x", 1, 0},
        {"bytes of no character, one column each",
         "a\xff\xfe"
         "b\x1b[D\x1b[D",
         80,
         "a\xff\xfe"
         "b",
         "a" + Replacement + Replacement + "b", 1, 2},
        {"Backspace of a byte of no character",
         "a\xff\xfe"
         "b\x1b[D\x1b[D\x7f",
         80,
         "a\xfe"
         "b",
         "a" + Replacement + "b", 1, 1},
        {"Delete of a byte of no character",
         "a\xff\xfe"
         "b\x01\x06\x04",
         80,
         "a\xfe"
         "b",
         "a" + Replacement + "b", 1, 1},
        {"a lone lead byte, then a letter",
         "\xe2"
         "a",
         80,
         "\xe2"
         "a",
         Replacement + "a", 1, 2},
        {"a wide character that does not fit in the last column wraps", "abcdefghi" + Sun, 10,
         "abcdefghi" + Sun, "abcdefghi\n" + Sun, 2, 2},
        {"the cursor before a wrapped wide character stands on it", "abcdefghi" + Sun + "\x1b[D",
         10, "abcdefghi" + Sun, "abcdefghi\n" + Sun, 2, 0},
        {"Backspace before it lets it back on the row", "abcdefghi" + Sun + "\x1b[D\x7f", 10,
         "abcdefgh" + Sun, "abcdefgh" + Sun, 1, 8},
        {"an insert in front pushes it to the next row", "abcdefgh" + Sun + "\x1b[Dx", 10,
         "abcdefghx" + Sun, "abcdefghx\n" + Sun, 2, 0},
    };
    for (const auto &c : cases) {
        Shown shown = EditOnScreen({Keys(c.keys)}, c.columns, 6);
        EXPECT_EQ(ShowInvisible(shown.line), ShowInvisible(c.line)) << c.what;
        EXPECT_EQ(shown.screen, "Type it.\n" + c.screen + "\n") << c.what;
        EXPECT_EQ(shown.row, c.row) << c.what;
        EXPECT_EQ(shown.column, c.column) << c.what;
    }
}

// At a terminal that cuts its rows on a resize (the model), the prompt and the input are
// drawn again at the new width from the row the prompt starts on, found from the cursor's
// report; the earlier lines stay as the terminal left them.
TEST(LineEditor, AResizeDrawsThePromptAndTheLineAgainAndNothingAboveThem)
{
    const std::string Earlier = "first\nline one\nline two is longer\n? ";
    const std::string Typed = "abcdefghijklmnopqrstuvwxyz\x1b[D\x1b[D\x1b[D";
    const struct {
        const char *what;
        std::vector<ScreenStep> steps;
        std::string screen;
        size_t row, column;
    } cases[] = {
        {"narrower: the earlier lines cut, the input drawn again",
         {Keys(Typed), Resize(10, 6)},
         "first\nline one\nline two i\n? abcdefgh\nijklmnopqr\nstuvwxyz\n",
         5,
         5},
        {"wider: the rows the input took are drawn on one",
         {Keys(Typed), Resize(40, 6)},
         "first\nline one\nline two is longer\n? abcdefghijklmnopqrstuvwxyz\n",
         3,
         25},
        {"narrower, then wider again",
         {Keys(Typed), Resize(10, 6), Resize(40, 6)},
         "first\nline one\nline two i\n? abcdefghijklmnopqrstuvwxyz\n",
         3,
         25},
        {"two resizes before either is reported: the second report is the one taken",
         {Keys(Typed), ResizeUnreported(30, 6), Resize(10, 6)},
         "first\nline one\nline two i\n? abcdefgh\nijklmnopqr\nstuvwxyz\n",
         5,
         5},
        {"no report: after the wait, drawn by the kind of terminal learned",
         {Keys(Typed), ResizeUnreported(10, 6), Pause},
         "first\nline one\nline two i\n? abcdefgh\nijklmnopqr\nstuvwxyz\n",
         5,
         5},
        {"keys typed before the report are drawn with the line",
         {Keys(Typed), ResizeUnreported(10, 6), Keys("12\x02"), Pause},
         "first\nline one\nline two i\n? abcdefgh\nijklmnopqr\nstuvw12xyz\n",
         5,
         6},
        {"keys typed before the report wait for it: Home does not move what it is taken for",
         {Keys(Typed), ResizeUnreported(10, 6), KeysThenReports("\x01Q")},
         "first\nline one\nline two i\n? Qabcdefg\nhijklmnopq\nrstuvwxyz\n",
         3,
         3},
        {"Enter before the report waits for it: ended below the line drawn again",
         {Keys(Typed), ResizeUnreported(10, 6), KeysThenReports("\r")},
         "line one\nline two i\n? abcdefgh\nijklmnopqr\nstuvwxyz\n",
         5,
         0},
        {"Enter and no report: the line drawn as without one after the wait, then ended",
         {Keys(Typed), ResizeUnreported(10, 6), Keys("\r"), Pause},
         "line one\nline two i\n? abcdefgh\nijklmnopqr\nstuvwxyz\n",
         5,
         0},
        {"typing after a resize",
         {Keys(Typed), Resize(10, 6), Keys("12")},
         "first\nline one\nline two i\n? abcdefgh\nijklmnopqr\nstuvw12xyz\n",
         5,
         7},
        {"fewer rows than the prompt and the input need: the rows at the end",
         {Keys(Typed), Resize(10, 2)},
         "ijklmnopqr\nstuvwxyz\n",
         1,
         5},
        {"then Home: the rows at the start",
         {Keys(Typed), Resize(10, 2), Keys("\x01")},
         "? abcdefgh\nijklmnopqr\n",
         0,
         2},
        {"then End again",
         {Keys(Typed), Resize(10, 2), Keys("\x01\x05")},
         "ijklmnopqr\nstuvwxyz\n",
         1,
         8},
        {"Ctrl-L after a prompt: no line above it", {Keys("ab\x0c")}, "? ab\n", 0, 4},
    };
    for (const auto &c : cases) {
        Shown shown = EditOnScreen(c.steps, 20, 6, Earlier);
        EXPECT_EQ(shown.screen, c.screen) << c.what;
        EXPECT_EQ(shown.row, c.row) << c.what;
        EXPECT_EQ(shown.column, c.column) << c.what;
    }
    Shown cleared = EditOnScreen({Keys("ab\x0c")}, 20, 6);
    EXPECT_EQ(cleared.screen, "Type it.\nab\n") << "Ctrl-L after an empty prompt";
    Shown exact = EditOnScreen({Keys("ab\x0c")}, 10, 2, "0123456789\n");
    EXPECT_EQ(exact.screen, "0123456789\nab\n") << "Ctrl-L, the line above filling its row";
    // U+0100 is a letter, though its low byte is that of a control character: twelve of
    // them take two rows of ten, more than the one row left above the prompt.
    std::string letters;
    for (int i = 0; i < 12; ++i)
        letters += "\xc4\x80";
    Shown tight = EditOnScreen({Keys("ab"), Resize(10, 2), Keys("\x0c")}, 20, 6, letters + "\n? ");
    EXPECT_EQ(tight.screen, "? ab\n") << "an earlier line of letters beyond ASCII";
    // At a terminal that rewraps (the model as tmux), the earlier lines are the terminal's
    // own, rewrapped, and the line is drawn again where it stands.
    const struct {
        const char *what;
        std::vector<ScreenStep> steps;
        std::string screen;
    } rewrapped[] = {
        {"narrower",
         {Keys(Typed), Resize(10, 6)},
         "line two i\ns longer\n? abcdefgh\nijklmnopqr\nstuvwxyz\n"},
        {"wider",
         {Keys(Typed), Resize(40, 6)},
         "first\nline one\nline two is longer\n? abcdefghijklmnopqrstuvwxyz\n"},
        {"narrower, then typing",
         {Keys(Typed), Resize(10, 6), Keys("12")},
         "line two i\ns longer\n? abcdefgh\nijklmnopqr\nstuvw12xyz\n"},
        {"narrower with the cursor on the prompt's row",
         {Keys(Typed + "\x01"), Resize(10, 6), Keys("Q")},
         "line one\nline two i\ns longer\n? Qabcdefg\nhijklmnopq\nrstuvwxyz\n"},
        {"no report: drawn as the terminal was learned to do",
         {Keys(Typed), ResizeUnreported(10, 6), Pause},
         "line two i\ns longer\n? abcdefgh\nijklmnopqr\nstuvwxyz\n"},
    };
    for (const auto &c : rewrapped) {
        Shown shown = EditOnScreen(c.steps, 20, 6, Earlier, TerminalRewraps);
        EXPECT_EQ(shown.screen, c.screen) << "rewrapped, " << c.what;
    }
    // Where the cursor's column tells the two kinds apart, the kind is learned for the run;
    // where it does not (at half the width, the cursor in column 5 either way) and no kind
    // was learned, the terminal's answer to what it is tells.
    Shown learned = EditOnScreen({Keys(Typed), Resize(13, 6)}, 20, 6, Earlier, ResizeKindUnknown);
    EXPECT_EQ(learned.screen, "first\nline one\nline two is l\n? abcdefghijk\nlmnopqrstuvwx\nyz\n");
    EXPECT_EQ(learned.learned, TerminalCutsRows);
    // A key typed after the resize shows where the cursor was, and nothing of the answers.
    // Where the report fits both kinds, the answer decides only where terminals of one kind
    // alone give it; else the program moves up the fewer rows, so that a wrong guess leaves a
    // copy of a row and erases none.
    const std::string CutAt10 = "first\nline one\nline two i\n? abcdefgh\nijklmnopqr\nstuvw!xyz\n";
    const std::string RewrappedAt10 = "line two i\ns longer\n? abcdefgh\nijklmnopqr\nstuvw!xyz\n";
    const struct {
        const char *what;
        ResizeKind kind;
        std::string name;
        std::string screen;
    } named[] = {
        {"cuts, and does not answer (the Linux console)", TerminalCutsRows, "", CutAt10},
        {"cuts, and answers as xterm", TerminalCutsRows, "\x1b[>41;390;0c", CutAt10},
        {"cuts, and answers with its short name (st)", TerminalCutsRows, "\x1b[?6c", CutAt10},
        {"rewraps, and answers as tmux", TerminalRewraps, "\x1b[>84;0;0c", RewrappedAt10},
        // Answers that terminals of both kinds give: the guess that erases nothing if wrong.
        {"cuts, and answers as xterm -ti vt340", TerminalCutsRows, "\x1b[>19;390;0c", CutAt10},
        {"cuts, and answers as xterm -ti vt220", TerminalCutsRows, "\x1b[>1;390;0c", CutAt10},
        {"cuts, and answers as xterm -ti vt100", TerminalCutsRows, "\x1b[>0;390;0c", CutAt10},
        {"cuts, and answers as PuTTY", TerminalCutsRows, "\x1b[>0;136;0c", CutAt10},
        {"cuts, and answers as urxvt", TerminalCutsRows, "\x1b[>85;95;0c", CutAt10},
        {"cuts, and answers as mlterm", TerminalCutsRows, "\x1b[>24;279;0c", CutAt10},
        {"rewraps, and answers as VTE (and xterm -ti vt525): a copy of the prompt's first row",
         TerminalRewraps, "\x1b[>65;6800;1c",
         "line two i\ns longer\n? abcdefgh\n? abcdefgh\nijklmnopqr\nstuvw!xyz\n"},
    };
    for (const auto &c : named) {
        Shown taken = EditOnScreen({Keys(Typed), Resize(10, 6), Keys("!")}, 20, 6, Earlier, c.kind,
                                   false, c.name);
        EXPECT_EQ(taken.screen, c.screen) << "the terminal " << c.what;
        EXPECT_EQ(taken.learned, ResizeKindUnknown) << "the terminal " << c.what;
    }
    // The copy a wrong guess leaves stays a row of its own: the redraw under it ends its
    // wrap, so that a rewrapping terminal never runs it into the prompt at the next resize
    // (which then draws over a line of old and new rows mixed, as chance has it).
    Shown copied = EditOnScreen({Keys(Typed), Resize(10, 6), Keys("!"), Resize(20, 6)}, 20, 6,
                                Earlier, TerminalRewraps, false, "\x1b[>65;6800;1c");
    EXPECT_EQ(copied.screen, "line two is longer\n? abcdefgh\n? abcdefghijklmnopqr\nstuvw!xyz\n")
        << "a copy left, then a rewrap";
    // At a terminal that rewraps the rows above the cursor's and cuts the cursor's row (the
    // model as konsole, answering what it is as konsole does), the first resize's report
    // cannot tell it from a cut: the rows it laid out again above the cursor's are left, a
    // copy, and none erased. A report off the row a cut keeps shows it (a widening takes the
    // cursor up with the rows above it): from then on each resize draws the prompt and the
    // line once, where that terminal left them.
    const std::string Konsole = "\x1b[>1;115;0c";
    const std::string Typed40 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    const struct {
        const char *what;
        std::vector<ScreenStep> steps;
        std::string screen;
        ResizeKind learned;
    } rewrappedAbove[] = {
        {"narrower: taken for a cut, a copy of the input's first row left",
         {Keys(Typed40), Resize(13, 12), Keys("!")},
         "first\nline one\nline two is l\nonger\n? abcdefghijk\nlmnopqrstuvwx\n"
         "? abcdefghijk\nlmnopqrstuvwx\nyzABCDEFGHIJK\nLMN!\n",
         TerminalCutsRows},
        {"then wider: shown, and drawn once below that copy",
         {Keys(Typed40), Resize(13, 12), Keys("!"), Resize(20, 12), Keys("?")},
         "first\nline one\nline two is longer\n? abcdefghijklmnopqr\nstuvwx\n"
         "? abcdefghijklmnopqr\nstuvwxyzABCDEFGHIJKL\nMN!?\n",
         TerminalRewrapsAbove},
        {"then narrower again: drawn once, where it laid out the rows above",
         {Keys(Typed40), Resize(13, 12), Keys("!"), Resize(20, 12), Keys("?"), Resize(13, 12),
          Keys("=")},
         "first\nline one\nline two is l\nonger\n? abcdefghijk\nlmnopqrstuvwx\n"
         "? abcdefghijk\nlmnopqrstuvwx\nyzABCDEFGHIJK\nLMN!?=\n",
         TerminalRewrapsAbove},
    };
    for (const auto &c : rewrappedAbove) {
        Shown shown = EditOnScreen(c.steps, 20, 12, Earlier, TerminalRewrapsAbove, false, Konsole);
        EXPECT_EQ(shown.screen, c.screen) << "rewrapped above the cursor's row, " << c.what;
        EXPECT_EQ(shown.learned, c.learned) << "rewrapped above the cursor's row, " << c.what;
    }
    // Under a line above an empty prompt, with the input on one row, both kinds leave the
    // prompt's first row on the cursor's row: the line above stays as the terminal laid it
    // out, and no row above it is erased, whichever the terminal did.
    const std::string Above = "line one\nline two\n\nThe line above the empty one.\n";
    const struct {
        ResizeKind kind;
        std::string screen;
    } unknown[] = {
        {TerminalCutsRows, "line one\nline two\n\nThe line above the e\nabcd\n"},
        {TerminalRewraps, "line two\n\nThe line above the e\nmpty one.\nabcd\n"},
    };
    for (const auto &c : unknown) {
        Shown shown =
            EditOnScreen({Keys("abc"), Resize(20, 6), Keys("d")}, 40, 6, Above, c.kind, false);
        EXPECT_EQ(shown.screen, c.screen) << "the kind not known, the terminal " << c.kind;
    }
    // Where the screen's top cuts into the line above an empty prompt (the rewrapping
    // terminal kept the cursor's row, and that line's first rows went into its history), it
    // is drawn again from the row at the top, and none of it twice.
    Shown cutAbove = EditOnScreen({Keys("abc"), Resize(10, 6), Keys("d")}, 40, 6,
                                  "The line above the empty one.\n", TerminalRewraps);
    EXPECT_EQ(cutAbove.screen, "mpty one.\nabcd\n") << "the line above drawn from its third row";
}

}  // namespace

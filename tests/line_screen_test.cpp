// Unit tests of the line's screen: what it draws for what is typed (on a screen model),
// the record of a line as drawn, what later redraws draw from that record, and moving the
// cursor to the input's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/line_editor.h"
#include "tests/screen_model.h"
#include "tests/test_support.h"

namespace {

const std::string Replacement = "\xef\xbf\xbd";

std::string Sent;

void KeepSent(const char *bytes, size_t count)
{
    Sent.append(bytes, count);
}

// A session on a screen model: the earlier output first, as the program wrote it, then
// the keys; the model's text and cursor after them.
struct Session {
    std::string line;
    std::string earlierOutput;  // kept while the line is edited, as the program keeps it
    LineEditor editor;
    ScreenModel model;
};

void StartSession(Session *session, const std::string &earlierOutput, size_t columns, size_t rows,
                  size_t capacity = 200)
{
    session->line.assign(capacity, '\0');
    session->earlierOutput = earlierOutput;
    StartScreenModel(&session->model, columns, rows);
    for (char byte : earlierOutput)
        FeedScreenModel(&session->model, byte == '\n' ? "\r\n" : std::string(1, byte));
    Sent.clear();
    StartLineEditor(&session->editor, session->line.data(), session->line.size(),
                    session->earlierOutput.c_str(), columns, rows, StartedReports(), KeepSent);
}

void TypeInSession(Session *session, const std::string &keys)
{
    for (char key : keys)
        EditLineWithKey(&session->editor, static_cast<unsigned char>(key));
    SendLineEditorScreen(&session->editor);
    FeedScreenModel(&session->model, Sent);
    Sent.clear();
}

// C1 controls are drawn as U+FFFD, as bytes of no character are (a terminal would act on
// U+009B as on ESC [), and are kept in the line as typed.
TEST(LineScreen, ControlCharactersAreDrawnSoThatTheTerminalNeverActsOnThem)
{
    const struct {
        const char *what;
        std::string keys;
        std::string shown;  // the row after "Type it."
    } cases[] = {
        {"U+009B, CSI",
         "All\xc2\x9b"
         "2Jscripture",
         "All" + Replacement + "2Jscripture"},
        {"U+0085, next line, from text that went through Windows-1252", "a\xc2\x85z",
         "a" + Replacement + "z"},
        {"U+0080 and U+009F, the first and the last", "\xc2\x80\xc2\x9f",
         Replacement + Replacement},
        {"C1 controls edited: Left over one, then an insert",
         "a\xc2\x9b"
         "b\x1b[D\x1b[Dx",
         "ax" + Replacement + "b"},
        {"a C0 control as ^ and a letter, DEL never typed", std::string("a\x00\x1b", 3) + "b",
         "a^@"},
        {"a byte of no character",
         "a\xff"
         "b",
         "a" + Replacement + "b"},
    };
    for (const auto &c : cases) {
        Session session;
        StartSession(&session, "Type it.\n", 40, 6);
        TypeInSession(&session, c.keys);
        EXPECT_EQ(ScreenModelRow(session.model, 1), c.shown) << c.what;
    }
    Session session;
    StartSession(&session, "Type it.\n", 40, 6);
    TypeInSession(&session, "All\xc2\x9b"
                            "2J");
    EXPECT_EQ(std::string(session.editor.line.bytes, session.editor.line.length), "All\xc2\x9b"
                                                                                  "2J")
        << "kept as typed";
}

std::string RecordedText;

void KeepRecorded(const char *bytes, size_t count)
{
    RecordedText.append(bytes, count);
}

std::string RecordOf(const std::string &keys, const std::string &prompt)
{
    Session session;
    StartSession(&session, "Type it.\n" + prompt, 80, 24);
    TypeInSession(&session, keys);
    RecordedText.clear();
    RecordLineShown(&session.editor, KeepRecorded);
    return RecordedText;
}

// The record of a line holds what was drawn, not the bytes typed.
TEST(LineScreen, TheRecordOfALineIsWhatWasDrawn)
{
    const struct {
        const char *what;
        std::string keys, prompt;
        std::string recorded;
    } cases[] = {
        {"plain text", "All scripture", "", "All scripture\n"},
        {"a control character as ^ and its letter",
         "a\x07"
         "b",
         "", "a^Gb\n"},
        {"a tab as blanks to the next tab stop, after the prompt", "a\tb", "? ", "a     b\n"},
        {"a C1 control and a byte of no character as U+FFFD",
         "a\xc2\x9b"
         "b\xff",
         "", "a" + Replacement + "b" + Replacement + "\n"},
        {"a mark before any letter is not drawn",
         "\xcc\x81"
         "e\xcc\x81",
         "", "e\xcc\x81\n"},
        {"an empty line", "", "? ", "\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShowInvisible(RecordOf(c.keys, c.prompt)), ShowInvisible(c.recorded)) << c.what;
}

// A redraw that draws the earlier lines draws a line typed earlier from its record, as it
// was drawn: here the input grows past the screen's rows, then is cut back, and the screen
// is drawn afresh with the lines above.
TEST(LineScreen, ARedrawShowsTheLinesTypedEarlierAsTheyWereDrawn)
{
    std::string earlier = "Type it.\n" +
                          RecordOf("All\xc2\x9b"
                                   "2J\x07\t.",
                                   "") +
                          "? ";
    Session session;
    StartSession(&session, earlier, 20, 5);
    TypeInSession(&session, std::string(110, 'x'));
    TypeInSession(&session, "\x15"
                            "ok");
    EXPECT_EQ(ScreenModelText(session.model),
              "Type it.\nAll" + Replacement + "2J^G        .\n? ok\n");
}

// Before a signal that interrupts or stops the program: the cursor goes to the end of the
// input's last row, from anywhere in a wrapped line, so that the shell writes below it; the
// route is a few movements, however tall the line.
TEST(LineScreen, TheCursorMovesToTheInputEndFromAnyRowOfIt)
{
    const struct {
        const char *what;
        std::string keys;
        size_t row, column;  // the model's cursor after the move
    } cases[] = {
        {"on the input's only row", "abc\x01", 1, 3},
        {"at the end of a wrapped line", std::string(25, 'x'), 3, 5},
        {"on its first row", std::string(25, 'x') + "\x01", 3, 5},
        {"on its middle row",
         std::string(25, 'x') + "\x01\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C"
                                "\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C",
         3, 5},
        {"a line that fills its last row exactly", std::string(30, 'x') + "\x01", 4, 0},
    };
    for (const auto &c : cases) {
        Session session;
        StartSession(&session, "Type it.\n", 10, 8);
        TypeInSession(&session, c.keys);
        char route[LineScreenRouteRoom];
        size_t length = FindRouteBelowInput(&session.editor, route);
        FeedScreenModel(&session.model, std::string(route, length));
        EXPECT_EQ(session.model.row, c.row) << c.what;
        EXPECT_EQ(session.model.column, c.column) << c.what;
    }
    // A line of 300 rows on a screen that holds it, from its first row.
    Session tall;
    StartSession(&tall, "Type it.\n", 10, 400, 4000);
    TypeInSession(&tall, std::string(2995, 'x') + "\x01");
    char route[LineScreenRouteRoom];
    size_t length = FindRouteBelowInput(&tall.editor, route);
    FeedScreenModel(&tall.model, std::string(route, length));
    EXPECT_EQ(tall.model.row, 300u) << ShowInvisible(std::string(route, length));
    EXPECT_EQ(tall.model.column, 5u);
}

}  // namespace

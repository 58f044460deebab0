// verse-drill at a real pseudo-terminal, for what only a terminal shows. Every wait has
// a deadline; nothing sleeps and hopes.
#include <gtest/gtest.h>

#include <cstdlib>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif
#include <string>
#include <unistd.h>

#include "tests/expected_dialogue.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"

namespace {

const int DeadlineSeconds = 20;

struct TerminalSession {
    pid_t child = -1;
    int master = -1;
    std::string screen;  // all it showed so far, CR LF folded to LF
};

void StartAtTerminal(TerminalSession *session)
{
    winsize size{24, 80, 0, 0};
    session->child = forkpty(&session->master, nullptr, nullptr, &size);
    if (session->child == 0) {
        const char *program = getenv("VERSE_DRILL_COMMAND");
        if (program == nullptr)
            program = "verse-drill";
        execlp(program, program, static_cast<char *>(nullptr));
        _exit(127);
    }
}

// Adds what the terminal showed to the screen, its CR LF pairs as newlines.
void AddToScreen(TerminalSession *session, const std::string &shown)
{
    for (char c : shown)
        if (c != '\r')
            session->screen += c;
}

// Reads what the terminal shows for up to the time left; false at end or on timeout.
bool ReadScreen(TerminalSession *session, double deadline)
{
    std::string shown;
    if (!ReadSomeBefore(session->master, deadline, &shown))
        return false;  // EIO too, once the program has closed the terminal
    AddToScreen(session, shown);
    return true;
}

size_t CountOccurrences(const std::string &screen, const std::string &text)
{
    size_t count = 0;
    for (size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1))
        ++count;
    return count;
}

// Waits until the screen shows text at least times times. The echo of lines typed ahead
// may fall between the pieces of the program's output, so a wait that follows typing
// ahead looks only at what came after it (from).
bool WaitForText(TerminalSession *session, const std::string &text, size_t times = 1,
                 size_t from = 0)
{
    double deadline = SecondsNow() + DeadlineSeconds;
    while (CountOccurrences(session->screen.substr(from), text) < times)
        if (!ReadScreen(session, deadline))
            return false;
    return true;
}

// Starts the program at a new terminal; false if its first prompt did not show in time.
bool StartAtFirstPrompt(TerminalSession *session)
{
    StartAtTerminal(session);
    return WaitForText(session, Prompt(0));
}

void Type(TerminalSession *session, const std::string &keys)
{
    ASSERT_EQ(write(session->master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// Drains the terminal until the program has gone, then returns its exit status (-1 if it
// did not exit in time or by itself).
int WaitForExit(TerminalSession *session)
{
    std::string shown;
    int status = AwaitExit(session->child, session->master, &shown, SecondsNow() + DeadlineSeconds);
    close(session->master);
    AddToScreen(session, shown);
    return status;
}

TEST(Terminal, TheFirstPromptIsOnTheScreenBeforeAnythingIsTyped)
{
    TerminalSession session;
    ASSERT_TRUE(StartAtFirstPrompt(&session)) << ShowInvisible(session.screen);
    EXPECT_EQ(session.screen, Opening() + Prompt(0));
    Type(&session, "\x04");  // Ctrl-D: end of input at a prompt
    EXPECT_EQ(WaitForExit(&session), 0);
    EXPECT_EQ(session.screen, Opening() + Prompt(0));
}

TEST(Terminal, PastedAnswerLinesAreReadOnePerPrompt)
{
    TerminalSession session;
    ASSERT_TRUE(StartAtFirstPrompt(&session)) << ShowInvisible(session.screen);
    Type(&session, AnswersFor(0, 2));
    ASSERT_TRUE(WaitForText(&session, Prompt(3))) << ShowInvisible(session.screen);
    EXPECT_EQ(CountOccurrences(session.screen, Correct), 3u);
    EXPECT_EQ(CountOccurrences(session.screen, "Incorrect!"), 0u);
    Type(&session, "quit\n");
    EXPECT_EQ(WaitForExit(&session), 0);
}

TEST(Terminal, AfterTheReplyYesTheNextPassStartsAndTheRestOfTheReplyIsThrownAway)
{
    TerminalSession session;
    ASSERT_TRUE(StartAtFirstPrompt(&session)) << ShowInvisible(session.screen);
    Type(&session, AnswersFor(0, 24));
    ASSERT_TRUE(WaitForText(&session, Question)) << ShowInvisible(session.screen);
    size_t afterPass = session.screen.size();
    Type(&session, "yes\n");
    ASSERT_TRUE(WaitForText(&session, "yes\n" + Prompt(0), 1, afterPass))
        << ShowInvisible(session.screen);
    Type(&session, Answer(0));
    ASSERT_TRUE(WaitForText(&session, Answer(0) + Correct + Prompt(1), 1, afterPass))
        << ShowInvisible(session.screen);
    EXPECT_EQ(CountOccurrences(session.screen, "Incorrect!"), 0u);
    EXPECT_EQ(CountOccurrences(session.screen, Opening()), 1u);
    Type(&session, "n\n");  // an answer, not a reply
    ASSERT_TRUE(WaitForText(&session, "Incorrect!"));
    Type(&session, "\x04");
    EXPECT_EQ(WaitForExit(&session), 0);
}

TEST(Terminal, ATypedLineOf2000CharactersGetsOneVerdict)
{
    TerminalSession session;
    ASSERT_TRUE(StartAtFirstPrompt(&session)) << ShowInvisible(session.screen);
    Type(&session, std::string(ExpectedRows[0].text) + std::string(1955, 'x') + "\n");
    ASSERT_TRUE(WaitForText(&session, Prompt(0), 2)) << ShowInvisible(session.screen);
    Type(&session, Answer(0));
    ASSERT_TRUE(WaitForText(&session, Prompt(1))) << ShowInvisible(session.screen);
    EXPECT_EQ(CountOccurrences(session.screen, Wrong(0, 45)), 1u);
    EXPECT_EQ(CountOccurrences(session.screen, "Incorrect!"), 1u);
    Type(&session, "\x04");
    EXPECT_EQ(WaitForExit(&session), 0);
}

TEST(Terminal, HelpAndQuitTypedAtATerminal)
{
    TerminalSession session;
    ASSERT_TRUE(StartAtFirstPrompt(&session)) << ShowInvisible(session.screen);
    Type(&session, "Help\n");
    ASSERT_TRUE(WaitForText(&session, Help() + Prompt(0))) << ShowInvisible(session.screen);
    Type(&session, "QUIT\n");
    EXPECT_EQ(WaitForExit(&session), 0);
    // The echo of the last line may be lost when the program closes the terminal first.
    std::string shown = Opening() + Prompt(0) + "Help\n" + Help() + Prompt(0);
    EXPECT_TRUE(session.screen == shown || session.screen == shown + "QUIT\n")
        << ShowInvisible(session.screen);
}

}  // namespace

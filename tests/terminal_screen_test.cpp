// The screen a real terminal emulator (tmux) draws while a student types: each case is a
// table row of steps (text typed, keys pressed, text awaited, a resize), then the screen.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/child_process.h"
#include "tests/expected_dialogue.h"
#include "tests/test_support.h"
#include "tests/tmux_screen.h"

namespace {

struct ScreenStep {
    enum { Type, Press, Await, Resize } kind;
    std::string text;               // typed, or awaited
    std::vector<std::string> keys;  // pressed, by tmux's names
    size_t number;                  // the times text is awaited, or the width of a resize
};

ScreenStep Type(const std::string &text)
{
    return {ScreenStep::Type, text, {}, 0};
}

ScreenStep Press(const std::vector<std::string> &keys)
{
    return {ScreenStep::Press, "", keys, 0};
}

ScreenStep Await(const std::string &text, size_t times = 1)
{
    return {ScreenStep::Await, text, {}, times};
}

ScreenStep Resize(size_t width)
{
    return {ScreenStep::Resize, "", {}, width};
}

// A row as tmux captures it, without the blanks at its end.
std::string WithoutEndBlanks(std::string row)
{
    while (!row.empty() && row.back() == ' ')
        row.pop_back();
    return row;
}

// Text as a terminal of the given width shows it: each line cut into rows of that width.
std::string Wrapped(const std::string &text, size_t width)
{
    std::string rows, line;
    for (char c : text) {
        if (c != '\n') {
            line += c;
            continue;
        }
        do {
            rows += WithoutEndBlanks(line.substr(0, width)) + "\n";
            line = line.size() > width ? line.substr(width) : "";
        } while (!line.empty());
    }
    return rows + line;
}

std::string WithoutBlankEnd(std::string screen)
{
    while (!screen.empty() && screen.back() == '\n')
        screen.pop_back();
    return screen;
}

// Rows first to last answered rightly at a terminal: each typed line, then the drill's reply.
std::string EchoedFor(int first, int last)
{
    std::string shown;
    for (int row = first; row <= last; ++row)
        shown += Answer(row) + DialogueFor(row, row);
    return shown;
}

struct ScreenCase {
    const char *what;
    std::vector<ScreenStep> steps;
    std::string screen;  // all the window showed, as text and a width to wrap it at
    size_t width;
    int exitStatus;
    int startWidth = 80;
    bool modesCompared = true;  // false where the shell's own modes stood before the run
};

const std::string Row0 = ExpectedRows[0].text;
const std::string Xs60(60, 'x'), Xs100(100, 'x');

const ScreenCase ScreenCases[] = {
    {"a fix made with Left, Home and End is judged right",
     {Await(Prompt(0)), Type("ll scripture is given by inspiration of Gd,"),
      Press({"Left", "Left"}), Type("o"), Press({"Home"}), Type("A"), Press({"End"}),
      Press({"Enter"}), Await(Prompt(1)), Type("quit\n")},
     Opening() + Prompt(0) + Answer(0) + Correct + Prompt(1) + "quit\n",
     80,
     0},
    {"Ctrl-A, Ctrl-E, Ctrl-B, Ctrl-F, Ctrl-W, Ctrl-U, Ctrl-K, Delete and Backspace edit",
     {Await(Prompt(0)), Type("junk words"), Press({"C-w", "C-w"}), Type("All scripture is gx"),
      Press({"BSpace", "C-b", "C-b"}), Type("zz"), Press({"C-a", "C-f", "C-k"}), Press({"C-u"}),
      Type("All scripture is given by inspiration of God,"), Press({"C-a", "DC", "C-e"}), Type(","),
      Press({"C-a"}), Type("A"), Press({"Enter"}), Await(Wrong(0, 45) + Prompt(0)), Type("quit\n")},
     Opening() + Prompt(0) + "All scripture is given by inspiration of God,,\n" + Wrong(0, 45) +
         Prompt(0) + "quit\n",
     80,
     0},
    {"arrows up and down, function keys and Alt combinations never land in the answer",
     {Await(Prompt(0)), Type("All scripture"), Press({"Up", "Down", "F1", "F5", "M-x", "PPage"}),
      Type(" is given by inspiration of God,\n"), Await(Prompt(1)), Type("quit\n")},
     Opening() + Prompt(0) + Answer(0) + Correct + Prompt(1) + "quit\n",
     80,
     0},
    {"pasted answers each stand above their own verdict",
     {Await(Prompt(0)), Type(Answer(0) + Answer(1) + "wrong\n"), Await(Wrong(2, 0) + Prompt(2)),
      Type("quit\n")},
     Opening() + Prompt(0) + Answer(0) + Correct + Prompt(1) + Answer(1) + Correct + Prompt(2) +
         "wrong\n" + Wrong(2, 0) + Prompt(2) + "quit\n",
     80,
     0},
    // As text copied from a web page brings it: a bidirectional isolate, which takes no column.
    {"Home and End over a character of no width leave the line as typed",
     {Await(Prompt(0)), Type("x\u2066yyyyyEND"), Press({"Home", "End"}), Type("Z"),
      Press({"Enter"}), Await(Wrong(0, 0) + Prompt(0)), Type("quit\n")},
     Opening() + Prompt(0) + "x\u2066yyyyyENDZ\n" + Wrong(0, 0) + Prompt(0) + "quit\n",
     80,
     0},
    {"a long answer wraps and, edited on its first row, stands whole above its marker",
     {Await(Prompt(0)), Type("XX" + Row0 + Xs100), Press({"Home", "DC", "DC", "End", "Enter"}),
      Await(Wrong(0, 45) + Prompt(0)), Type("quit\n")},
     Opening() + Prompt(0) + Row0 + Xs100 + "\n" + Wrong(0, 45) + Prompt(0) + "quit\n",
     80,
     0},
    // tmux rewraps what it shows; the editor draws the prompt and the line again in place,
    // so that the history holds no copy of the screen.
    {"a resize while typing: the answer is whole at the new width",
     {Await(Prompt(0)), Type(Row0 + Xs60), Resize(50), Type(Xs60), Press({"C-b"}), Type("y"),
      Press({"Enter"}), Await(Wrapped(Wrong(0, 45) + Prompt(0), 50)), Type("quit\n")},
     Opening() + Prompt(0) + Row0 + Xs60 + std::string(59, 'x') + "yx\n" + Wrong(0, 45) +
         Prompt(0) + "quit\n",
     50,
     0},
    {"the end-of-pass reply is edited like any line",
     {Await(Prompt(0)), Type("goto lecture 5, verse 1\n"), Await(Prompt(22)),
      Type(AnswersFor(22, 24)), Await(QuestionRow), Type("no"), Press({"Home"}), Type("y"),
      Press({"Enter"}), Await(Question + "yno\n" + Prompt(0)), Type("quit\n")},
     Opening() + Prompt(0) + "goto lecture 5, verse 1\n\n" + Prompt(22) + EchoedFor(22, 24) +
         "yno\n" + Prompt(0) + "quit\n",
     80,
     0},
    {"a long answer at a 60-column terminal is edited across its rows",
     {Await(Prompt(0)), Type("XX" + Row0 + Xs100), Press({"Home", "DC", "DC", "End", "Enter"}),
      Await(Wrapped(Wrong(0, 45) + Prompt(0), 60)), Type("quit\n")},
     Opening() + Prompt(0) + Row0 + Xs100 + "\n" + Wrong(0, 45) + Prompt(0) + "quit\n",
     60,
     0,
     60},
    // The terminal holds the editor's mode while the drill writes: keys typed then are never
    // echoed inside the verdict, and are shown once, on the next input line.
    {"keys typed with the Enter, or while the verdict is written, wait for the next line",
     {Await(Prompt(0)), Type("wrong\nQQQ"), Await(Wrong(0, 0) + Prompt(0) + "QQQ"), Press({"C-u"}),
      Type("wrong\n"), Type("QQQ"), Await(Wrong(0, 0) + Prompt(0) + "QQQ"), Press({"C-u"}),
      Type("quit\n")},
     Opening() + Prompt(0) + "wrong\n" + Wrong(0, 0) + Prompt(0) + "wrong\n" + Wrong(0, 0) +
         Prompt(0) + "quit\n",
     80,
     0},
    // tmux keeps what a cleared screen showed in its history.
    {"Ctrl-L on the first prompt of a second pass shows that prompt",
     {Await(Prompt(0)), Type("goto lecture 5, verse 1\n"), Await(Prompt(22)),
      Type(AnswersFor(22, 24)), Await(QuestionRow), Type("y\n"),
      Await(Question + "y\n" + Prompt(0)), Type("All scr"), Press({"C-l"}), Await("All scr", 2),
      Type("ipture is given by inspiration of God,\n"), Await(Prompt(1)), Type("quit\n")},
     Opening() + Prompt(0) + "goto lecture 5, verse 1\n\n" + Prompt(22) + EchoedFor(22, 24) +
         "y\n" + Prompt(0) + "All scr\n" + Prompt(0) + Answer(0) + Correct + Prompt(1) + "quit\n",
     80,
     0},
    {"Ctrl-L clears the screen and shows the prompt and the line again",
     {Await(Prompt(0)), Type("All scr"), Press({"C-l"}), Await("All scr", 2),
      Type("ipture is given by inspiration of God,\n"), Await(Prompt(1)), Type("quit\n")},
     Opening() + Prompt(0) + "All scr\n" + Prompt(0) + Answer(0) + Correct + Prompt(1) + "quit\n",
     80,
     0},
    {"Ctrl-D in a half line deletes the character under the cursor and never ends the line",
     {Await(Prompt(0)), Type("All scripturex"), Press({"C-d", "Left", "C-d", "C-d"}),
      Type(" is given by inspiration of God,"), Press({"C-d", "Enter"}), Await(Prompt(1)),
      Press({"C-d"})},
     Opening() + Prompt(0) + Answer(0) + Correct + Prompt(1),
     80,
     0},
    {"Ctrl-C ends the run as SIGINT does",
     {Await(Prompt(0)), Type("All scr"), Await(Prompt(0) + "All scr"), Press({"C-c"})},
     Opening() + Prompt(0) + "All scr",
     80,
     128 + 2},
};

// After each text awaited, the keys typed next wait for the line editor to read them, when
// the program reads through it (not when its output goes through a pipe).
void RunScreenCase(const ScreenCase &c, TmuxScreen *screen, bool throughEditor = true)
{
    for (const ScreenStep &step : c.steps) {
        bool done = step.kind == ScreenStep::Type    ? TypeInTmux(screen, step.text)
                    : step.kind == ScreenStep::Press ? PressInTmux(screen, step.keys)
                    : step.kind == ScreenStep::Await ? WaitForTmux(screen, step.text, step.number)
                                                     : ResizeTmux(screen, step.number, 24);
        if (done && step.kind == ScreenStep::Await && throughEditor)
            done = WaitForEditorInTmux(screen);
        ASSERT_TRUE(done) << c.what << ": " << ShowInvisible(step.text) << "\n--- screen:\n"
                          << CaptureTmux(screen);
    }
    EXPECT_EQ(ExitStatusInTmux(screen), c.exitStatus) << c.what;
    if (c.modesCompared) {
        EXPECT_EQ(ModesInTmux(*screen, "after"), ModesInTmux(*screen, "before")) << c.what;
    }
    if (c.screen.empty())
        return;
    EXPECT_EQ(WithoutBlankEnd(CaptureTmux(screen)), WithoutBlankEnd(Wrapped(c.screen, c.width)))
        << c.what;
}

TEST(TerminalScreen, KeysEditTheLineAndEachAnswerStandsAboveItsVerdict)
{
    for (const ScreenCase &c : ScreenCases) {
        TmuxScreen screen;
        ASSERT_TRUE(StartInTmux(&screen, c.startWidth)) << c.what;
        RunScreenCase(c, &screen);
        StopTmux(&screen);
    }
}

// A line taller than the screen (a 20 x 3 pane): an edit at its start, and at its end
// after End, redraws the rows that fit and scrolls none of them into tmux's history, which
// holds the line's first row only once, from when it was typed: three rows of bars in all.
TEST(TerminalScreen, ALineTallerThanTheScreenIsEditedWithoutFillingTheHistory)
{
    const std::string bars(20, '='), line = std::string(60, '=') + "end!";
    TmuxScreen screen;
    ASSERT_TRUE(StartInTmux(&screen, 20, 3));
    ASSERT_TRUE(WaitForEditorInTmux(&screen));
    ASSERT_TRUE(TypeInTmux(&screen, line));
    ASSERT_TRUE(WaitForTmux(&screen, "end!"));
    ASSERT_TRUE(PressInTmux(&screen, {"Home"}));
    ASSERT_TRUE(TypeInTmux(&screen, "abc"));
    ASSERT_TRUE(WaitForTmux(&screen, "abc="));
    ASSERT_TRUE(PressInTmux(&screen, {"End", "BSpace", "Left", "BSpace"}));
    ASSERT_TRUE(TypeInTmux(&screen, "."));
    ASSERT_TRUE(WaitForTmux(&screen, "===e.d")) << CaptureTmux(&screen);
    std::string all = CaptureTmux(&screen);
    EXPECT_EQ(CountOccurrences(all, "\n" + bars + "\n"), 3u) << all;
    EXPECT_EQ(CountOccurrences(all, "abc"), 0u) << all;  // the first row, shown and gone
    StopTmux(&screen);
}

// A pass typed plainly, each line once its prompt shows: with the program's output sent
// through cat, the terminal's own line discipline echoes the keys instead of the editor.
TEST(TerminalScreen, APassTypedPlainlyLooksAsTheTerminalsOwnEchoShowsIt)
{
    std::vector<ScreenStep> steps = {Await(Prompt(0)), Type("help\n"), Await(Prompt(0), 2)};
    for (int row = 0; row <= 24; ++row)
        steps.insert(steps.end(), {Type(Answer(row)), Await(row < 24 ? Prompt(row + 1) : "N)?")});
    steps.push_back(Type("n\n"));
    std::string screens[2];
    for (const char *pipeTo : {"", "cat"}) {
        TmuxScreen screen;
        ASSERT_TRUE(StartInTmux(&screen, 80, 24, pipeTo));
        RunScreenCase({pipeTo, steps, "", 80, 0}, &screen, *pipeTo == '\0');
        screens[*pipeTo != '\0'] = CaptureTmux(&screen);
        StopTmux(&screen);
    }
    EXPECT_EQ(screens[0], screens[1]);
    EXPECT_NE(screens[0].find(Answer(24) + Correct + Question + "n\n"), std::string::npos)
        << screens[0];
}

// Under bash, with job control: Ctrl-Z stops the drill, fg brings it back with the line
// typed so far drawn again, on the first prompt of the first pass and of a second.
TEST(TerminalScreen, AfterCtrlZAndFgTheLineTypedSoFarIsShownAgain)
{
    const std::vector<ScreenStep> secondPass = {Type("goto lecture 5, verse 1\n"),
                                                Await(Prompt(22)),
                                                Type(AnswersFor(22, 24)),
                                                Await(QuestionRow),
                                                Type("y\n"),
                                                Await(Question + "y\n" + Prompt(0))};
    for (bool inSecondPass : {false, true}) {
        TmuxScreen screen;
        ASSERT_TRUE(StartInTmux(&screen, 80, 24, "", true));
        ScreenCase c = {inSecondPass ? "Ctrl-Z, then fg, in a second pass" : "Ctrl-Z, then fg",
                        {Await("$"), Type(DrillCommandLine(screen) + "\n"), Await(Prompt(0))},
                        "",
                        80,
                        0};
        if (inSecondPass)
            c.steps.insert(c.steps.end(), secondPass.begin(), secondPass.end());
        c.steps.insert(c.steps.end(), {Type("All scr"), Press({"C-z"}), Await("Stopped"),
                                       Type("fg\n"), Await(Prompt(0) + "All scr", 2),
                                       Type("ipture is given by inspiration of God,\n"),
                                       Await(Prompt(1)), Type("quit\n")});
        RunScreenCase(c, &screen);
        std::string shown = CaptureTmux(&screen);
        size_t resumed = shown.find("fg\n");
        ASSERT_NE(resumed, std::string::npos) << shown;
        EXPECT_NE(shown.find(Prompt(0) + Answer(0) + Correct + Prompt(1) + "quit\n", resumed),
                  std::string::npos)
            << c.what << ":\n"
            << shown;
    }
}

// Started in the background, the drill waits (bash's set -b tells of the stop at once) to be
// brought to the foreground before it looks at the terminal's modes, so that it edits there (Home
// works).
TEST(TerminalScreen, StartedInTheBackgroundItEditsOnceBroughtToTheForeground)
{
    TmuxScreen screen;
    ASSERT_TRUE(StartInTmux(&screen, 80, 24, "", true));
    const ScreenCase c = {"verse-drill &, then fg",
                          {Await("$"), Type("set -b; " + DrillCommandLine(screen) + " &\n"),
                           Await("Stopped"), Type("fg\n"), Await(Prompt(0)),
                           Type("ll scripture is given by inspiration of God,"), Press({"Home"}),
                           Type("A"), Press({"Enter"}), Await(Prompt(1)), Type("quit\n")},
                          "",
                          80,
                          0,
                          80,
                          false};  // started in the background, the run saw bash's modes before it
    RunScreenCase(c, &screen);
    std::string shown = CaptureTmux(&screen);
    EXPECT_NE(shown.find(Answer(0) + Correct + Prompt(1) + "quit\n"), std::string::npos) << shown;
}

struct ResizeCase {
    int startWidth;
    bool cursorAtStart;       // Home pressed before the resizes, End after them
    std::vector<int> widths;  // the terminal resized to each in turn while a line is typed
};

// Rows the visible screen ends with, and whether the typed line shows on it once only.
bool EndsWithPromptAndLineOnce(const std::string &visible, const std::string &line, int width)
{
    std::string expected = WithoutBlankEnd(Wrapped(Prompt(0) + line + "\n", width));
    return visible.size() >= expected.size() &&
           visible.compare(visible.size() - expected.size(), expected.size(), expected) == 0 &&
           CountOccurrences(visible, line.substr(0, 20)) == 1;
}

// A terminal that rewraps what it shows (tmux): after each resize the prompt stands whole
// and the line typed so far is drawn once, at the new width; the answer is judged whole.
// At half the width, a line of two rows ending in the left half puts the cursor where a
// terminal that cuts its rows would too: tmux's answer to what it is tells them apart.
TEST(TerminalScreen, AfterAResizeThePromptIsWholeAndTheLineDrawnOnce)
{
    const ResizeCase cases[] = {{80, false, {50}},     {80, false, {40}},     {50, false, {100}},
                                {80, false, {30, 70}}, {80, true, {50, 100}}, {60, true, {35}}};
    for (const ResizeCase &c : cases) {
        TmuxScreen screen;
        ASSERT_TRUE(StartInTmux(&screen, c.startWidth));
        ASSERT_TRUE(WaitForTmux(&screen, Wrapped(Prompt(0), c.startWidth)));
        ASSERT_TRUE(WaitForEditorInTmux(&screen));
        std::string line = Row0 + Xs60;
        ASSERT_TRUE(TypeInTmux(&screen, line));
        ASSERT_TRUE(WaitInTmux(&screen, "the prompt and the line once: " + line, [&] {
            return EndsWithPromptAndLineOnce(CaptureVisibleTmux(&screen), line, c.startWidth);
        })) << CaptureVisibleTmux(&screen);
        if (c.cursorAtStart) {
            ASSERT_TRUE(PressInTmux(&screen, {"Home"}));
        }
        for (int width : c.widths) {
            ASSERT_TRUE(ResizeTmux(&screen, width, 24));
            EXPECT_TRUE(WaitInTmux(&screen, "the prompt and the line once: " + line,
                                   [&] {
                                       return EndsWithPromptAndLineOnce(CaptureVisibleTmux(&screen),
                                                                        line, width);
                                   }))
                << c.startWidth << " to " << width << ":\n"
                << CaptureVisibleTmux(&screen);
        }
        int width = c.widths.back();
        if (c.cursorAtStart) {
            ASSERT_TRUE(PressInTmux(&screen, {"End"}));
        }
        // tmux's own rewrap shows the prompt and the line once before the program draws
        // them again; a key typed shows only once it has. The prompt is on the screen once
        // (its first 20 characters fit on a row at every width here).
        ASSERT_TRUE(TypeInTmux(&screen, "y"));
        EXPECT_TRUE(WaitInTmux(&screen, "the prompt and the line once: " + line + "y",
                               [&] {
                                   std::string visible = CaptureVisibleTmux(&screen);
                                   return EndsWithPromptAndLineOnce(visible, line + "y", width) &&
                                          CountOccurrences(visible, Prompt(0).substr(0, 20)) == 1;
                               }))
            << c.startWidth << " to " << width << ", a key typed:\n"
            << CaptureVisibleTmux(&screen);
        ASSERT_TRUE(TypeInTmux(&screen, "\n"));
        EXPECT_TRUE(WaitForTmux(&screen, Wrapped(Wrong(0, 45) + Prompt(0), width)))
            << CaptureVisibleTmux(&screen);
        ASSERT_TRUE(TypeInTmux(&screen, "quit\n"));
        EXPECT_EQ(ExitStatusInTmux(&screen), 0);
        EXPECT_EQ(ModesInTmux(screen, "after"), ModesInTmux(screen, "before"));
    }
}

// The shells a student runs the drill from, with job control, and the words each tells a
// stop with.
struct Shell {
    const char *name;
    const char *notify;   // typed first, so that a stop is told at once
    const char *stopped;  // as the shell tells of a stop
};

// mksh, as fish does, gives a stopped job back its own modes when it continues it.
const Shell Shells[] = {
    {"bash", "set -b; ", "Stopped"}, {"zsh", "", "suspended"}, {"mksh", "set -b; ", "Stopped"}};

// A shell that is not installed is left out, and said so: the others are tested all the same.
bool IsShellInstalled(const Shell &shell)
{
    std::string command = std::string("command -v ") + shell.name + " > /dev/null 2>&1";
    if (system(command.c_str()) == 0)
        return true;
    fprintf(stderr, "%s is not installed: its cases are left out\n", shell.name);
    return false;
}

// The program's process under test in the window, found by its name and the terminal it
// runs at.
pid_t ProgramPidInTmux(TmuxScreen *screen)
{
    std::string tty = PaneTerminalInTmux(screen);
    // The system's name for the program: its file's name, cut at 15 bytes.
    const char *path = getenv("VERSE_DRILL_PROGRAM");
    std::string command = path != nullptr ? path : "verse-drill";
    command = command.substr(command.rfind('/') + 1).substr(0, 15);
    struct stat terminal {};
    if (stat(tty.c_str(), &terminal) != 0)
        return -1;
    pid_t found = -1;
    DIR *processes = opendir("/proc");
    for (dirent *entry; processes != nullptr && (entry = readdir(processes)) != nullptr;) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::string text = ReadProcessState(atoi(entry->d_name));
        size_t name = text.find(" (" + command + ") ");
        unsigned long ttyNumber = 0;
        if (name != std::string::npos &&
            sscanf(text.c_str() + name + command.size() + 4, "%*c %*d %*d %*d %lu", &ttyNumber) ==
                1 &&
            ttyNumber == terminal.st_rdev)
            found = atoi(entry->d_name);
    }
    if (processes != nullptr)
        closedir(processes);
    return found;
}

// A step that sends a signal to the program's job from elsewhere, as kill in another window.
ScreenStep SignalFromElsewhere(int signalNumber)
{
    return {ScreenStep::Type, "", {}, static_cast<size_t>(signalNumber)};
}

void RunShellCase(const Shell &shell, const char *what, const std::vector<ScreenStep> &steps,
                  const std::vector<std::string> &shownInOrder, int width = 80)
{
    TmuxScreen screen;
    ASSERT_TRUE(StartInTmux(&screen, width, 24, "", true, shell.name));
    ASSERT_TRUE(WaitForTmux(&screen, "$"));
    ASSERT_TRUE(TypeInTmux(&screen, std::string(shell.notify) + DrillCommandLine(screen) + "\n"));
    ASSERT_TRUE(WaitForTmux(&screen, Prompt(0).substr(0, 20)));
    for (const ScreenStep &step : steps) {
        bool done;
        if (step.kind == ScreenStep::Type && step.text.empty() && step.number > 0) {
            pid_t program = ProgramPidInTmux(&screen);
            done = program > 0 && kill(-getpgid(program), static_cast<int>(step.number)) == 0;
        } else if (step.kind == ScreenStep::Await) {
            done = WaitForTmux(&screen, step.text, step.number);
        } else {
            done = step.kind == ScreenStep::Type    ? TypeInTmux(&screen, step.text)
                   : step.kind == ScreenStep::Press ? PressInTmux(&screen, step.keys)
                                                    : ResizeTmux(&screen, step.number, 24);
        }
        ASSERT_TRUE(done) << shell.name << ", " << what << ": " << ShowInvisible(step.text)
                          << "\n--- screen:\n"
                          << CaptureTmux(&screen);
    }
    std::string shown = CaptureTmux(&screen);
    size_t at = 0;
    for (const std::string &piece : shownInOrder) {
        at = shown.find(piece, at);
        ASSERT_NE(at, std::string::npos) << shell.name << ", " << what << ": no\n"
                                         << ShowInvisible(piece) << "\n--- in order on:\n"
                                         << shown;
        at += piece.size();
    }
}

// Under bash, zsh and mksh, with job control: a stop by Ctrl-Z or by SIGSTOP from elsewhere, the
// run sent to the background and brought back, and a continue with no stop. In the
// foreground again, the line is drawn once and edited (a fix made with Left and Backspace is
// judged right); in the background, nothing is drawn.
TEST(TerminalScreen, StoppedAndContinuedUnderAShellTheLineIsEditedAgain)
{
    const std::string fixedRow0 = Answer(0) + Correct + Prompt(1);
    const std::vector<ScreenStep> mend = {Type("ipture is given by inspiration of Gxd,"),
                                          Press({"Left", "Left", "BSpace"}), Type("o"),
                                          Press({"Enter"})};
    for (const Shell &shell : Shells) {
        if (!IsShellInstalled(shell))
            continue;
        std::vector<ScreenStep> steps = {
            Type("All scr"), Await(Prompt(0) + "All scr"), Press({"C-z"}), Await(shell.stopped),
            Type("bg\n"),    Await(shell.stopped, 2),      Type("fg\n"),   Await("All scr", 3)};
        steps.insert(steps.end(), mend.begin(), mend.end());
        steps.insert(steps.end(), {Await(Prompt(1)), Type("quit\n"), Await(Prompt(1) + "quit\n")});
        RunShellCase(shell, "Ctrl-Z, bg, fg", steps, {"fg\n", Prompt(0) + fixedRow0 + "quit\n"});

        steps = {Type("All scr"),
                 Await(Prompt(0) + "All scr"),
                 SignalFromElsewhere(SIGSTOP),
                 Await(shell.stopped),
                 Type("fg\n"),
                 Await("All scr", 3)};
        steps.insert(steps.end(), mend.begin(), mend.end());
        steps.insert(steps.end(), {Await(Prompt(1)), Type("quit\n"), Await(Prompt(1) + "quit\n")});
        RunShellCase(shell, "SIGSTOP from elsewhere, fg", steps,
                     {"fg\n", Prompt(0) + fixedRow0 + "quit\n"});
    }
}

TEST(TerminalScreen, StartedInTheBackgroundItWaitsThereAndEditsInTheForeground)
{
    for (const Shell &shell : Shells) {
        if (!IsShellInstalled(shell))
            continue;
        TmuxScreen screen;
        ASSERT_TRUE(StartInTmux(&screen, 80, 24, "", true, shell.name));
        ASSERT_TRUE(WaitForTmux(&screen, "$"));
        const std::vector<ScreenStep> steps = {
            Type(std::string(shell.notify) + DrillCommandLine(screen) + " &\n"),
            Await(shell.stopped),
            // The shell has the terminal: what is typed is the shell's.
            Type("echo typed-to-the-shell\n"), Await("\ntyped-to-the-shell\n"), Type("bg\n"),
            Await(shell.stopped, 2), Resize(60), Type("fg\n"), Await(Prompt(0), 2),
            Type("ll scripture is given by inspiration of God,"), Press({"Home"}), Type("A"),
            Press({"Enter"}), Await(Correct), Type("quit\n")};
        const ScreenCase c = {shell.name, steps, "", 60, 0, 80, false};
        RunScreenCase(c, &screen, false);
        std::string shown = CaptureTmux(&screen);
        EXPECT_NE(shown.find(Wrapped(Prompt(0) + Answer(0) + Correct + Prompt(1), 60)),
                  std::string::npos)
            << shell.name << ":\n"
            << shown;
    }
}

// A resize while the program is stopped is taken when it comes back; a continue with no
// stop draws nothing. The typed line wraps, and the keys that follow go where the line is.
TEST(TerminalScreen, AResizeWhileStoppedAndAContinueAloneKeepTheLineWhole)
{
    const std::string line = Row0 + Xs60;
    for (const Shell &shell : Shells) {
        if (!IsShellInstalled(shell))
            continue;
        TmuxScreen screen;
        ASSERT_TRUE(StartInTmux(&screen, 80, 24, "", true, shell.name));
        ASSERT_TRUE(WaitForTmux(&screen, "$"));
        ASSERT_TRUE(
            TypeInTmux(&screen, std::string(shell.notify) + DrillCommandLine(screen) + "\n"));
        ASSERT_TRUE(WaitForTmux(&screen, Prompt(0).substr(0, 20)));
        ASSERT_TRUE(WaitForEditorInTmux(&screen));
        ASSERT_TRUE(TypeInTmux(&screen, line));
        ASSERT_TRUE(WaitForTmux(&screen, WithoutBlankEnd(Wrapped(Prompt(0) + line + "\n", 80))));
        ASSERT_TRUE(PressInTmux(&screen, {"Home"}));
        pid_t program = ProgramPidInTmux(&screen);
        ASSERT_GT(program, 0);
        ASSERT_EQ(kill(program, SIGCONT), 0);
        ASSERT_TRUE(TypeInTmux(&screen, "Q"));
        ASSERT_TRUE(WaitInTmux(
            &screen, "the prompt and the line once: Q" + line,
            [&] { return EndsWithPromptAndLineOnce(CaptureVisibleTmux(&screen), "Q" + line, 80); }))
            << shell.name << ": a continue alone\n"
            << CaptureVisibleTmux(&screen);
        EXPECT_EQ(CountOccurrences(CaptureTmux(&screen), Prompt(0)), 1u) << shell.name;
        ASSERT_TRUE(PressInTmux(&screen, {"C-z"}));
        ASSERT_TRUE(WaitForTmux(&screen, shell.stopped));
        ASSERT_TRUE(ResizeTmux(&screen, 50, 24));
        ASSERT_TRUE(TypeInTmux(&screen, "fg\n"));
        ASSERT_TRUE(WaitForTmux(&screen, Wrapped(Prompt(0), 50), 2));
        ASSERT_TRUE(WaitForEditorInTmux(&screen));
        ASSERT_TRUE(PressInTmux(&screen, {"Home"}));
        ASSERT_TRUE(TypeInTmux(&screen, "Q"));
        ASSERT_TRUE(PressInTmux(&screen, {"End"}));
        ASSERT_TRUE(TypeInTmux(&screen, "Z"));
        EXPECT_TRUE(WaitInTmux(&screen, "the prompt and the line once: QQ" + line + "Z",
                               [&] {
                                   return EndsWithPromptAndLineOnce(CaptureVisibleTmux(&screen),
                                                                    "QQ" + line + "Z", 50);
                               }))
            << shell.name << ": a resize while stopped\n"
            << CaptureVisibleTmux(&screen);
        ASSERT_TRUE(TypeInTmux(&screen, "\x15quit\n"));
        EXPECT_EQ(ExitStatusInTmux(&screen), 0) << shell.name;
    }
}

// Ctrl-C and Ctrl-Z with the cursor on the first row of a line that wraps: the cursor goes
// to the line's end first, as readline's does, so what the shell writes next (its own
// prompt, after the shell script that runs the drill ends) comes after the whole line.
// Keys typed for the shell with the line that ends the run are the shell's. One test for
// each shell, so that they run side by side.
class UnderEachShell : public testing::TestWithParam<Shell> {};

TEST_P(UnderEachShell, WhatTheShellWritesAndReadsNextIsItsOwn)
{
    const Shell &shell = GetParam();
    if (!IsShellInstalled(shell))
        GTEST_SKIP() << shell.name << " is not installed";
    const std::string line = Row0 + Xs60;
    const std::string drawn = WithoutBlankEnd(Wrapped(Prompt(0) + line + "\n", 80));
    for (const char *key : {"C-c", "C-z"}) {
        RunShellCase(shell, key,
                     {Type(line), Await(drawn), Press({"Home"}), Press({key}), Await("$", 2)},
                     {drawn, "$"});
    }
    RunShellCase(shell, "quit, then a command for the shell",
                 {Type("quit\necho for-the-shell\n"), Await("\nfor-the-shell\n")}, {});
    RunShellCase(shell, "n at the closing question, then a command for the shell",
                 {Type("goto lecture 5, verse 1\n"), Await(Prompt(22)), Type(AnswersFor(22, 24)),
                  Await("N)?"), Type("n\necho for-the-shell\n"), Await("\nfor-the-shell\n")},
                 {});
}

INSTANTIATE_TEST_SUITE_P(TerminalScreen, UnderEachShell, testing::ValuesIn(Shells),
                         [](const testing::TestParamInfo<Shell> &info) {
                             return std::string(info.param.name);
                         });

// Whether the window's terminal has the size the program is told of: tmux may lay out its
// screen at a new size a while before it tells the program so.
bool PaneTerminalHasSize(TmuxScreen *screen, int width, int height)
{
    int terminal = open(PaneTerminalInTmux(screen).c_str(), O_RDONLY | O_NOCTTY);
    winsize size{};
    bool read = terminal >= 0 && ioctl(terminal, TIOCGWINSZ, &size) == 0;
    if (terminal >= 0)
        close(terminal);
    return read && size.ws_col == width && size.ws_row == height;
}

// Resizes in a row, a change of height and a SIGWINCH that leaves the size as it was among
// them, under bash: tmux's history and screen hold the shell's lines above the drill, one
// copy of the banner and the prompt, and the line typed once. Each resize is told to the
// program before the next comes, and a key typed after it shows that the program has drawn
// the screen again: held while the program waits for the cursor's report, it is shown after
// the redraw.
TEST(TerminalScreen, ResizesLeaveOneCopyOfTheScreenAndTheShellsLinesAbove)
{
    TmuxScreen screen;
    ASSERT_TRUE(StartInTmux(&screen, 80, 24, "", true));
    ASSERT_TRUE(WaitForTmux(&screen, "$"));
    ASSERT_TRUE(TypeInTmux(&screen, "echo shell line above\n"));
    ASSERT_TRUE(WaitForTmux(&screen, "\nshell line above"));
    ASSERT_TRUE(TypeInTmux(&screen, DrillCommandLine(screen) + "\n"));
    ASSERT_TRUE(WaitForTmux(&screen, Prompt(0)));
    ASSERT_TRUE(WaitForEditorInTmux(&screen));
    std::string line = Row0 + Xs60;
    ASSERT_TRUE(TypeInTmux(&screen, line));
    ASSERT_TRUE(WaitInTmux(&screen, "the prompt and the line once: " + line, [&] {
        return EndsWithPromptAndLineOnce(CaptureVisibleTmux(&screen), line, 80);
    })) << CaptureVisibleTmux(&screen);
    const struct {
        int width, height;
    } sizes[] = {{50, 24}, {50, 24}, {100, 24}, {30, 24}, {30, 12}, {70, 30}, {44, 24}, {80, 24}};
    for (const auto &size : sizes) {
        ASSERT_TRUE(ResizeTmux(&screen, size.width, size.height));
        ASSERT_TRUE(WaitInTmux(&screen, "the terminal at its new size", [&] {
            return PaneTerminalHasSize(&screen, size.width, size.height);
        }));
        line += "y";
        ASSERT_TRUE(TypeInTmux(&screen, "y"));
        EXPECT_TRUE(WaitInTmux(&screen, "the prompt and the line once: " + line,
                               [&] {
                                   return EndsWithPromptAndLineOnce(CaptureVisibleTmux(&screen),
                                                                    line, size.width);
                               }))
            << size.width << "x" << size.height << ":\n"
            << CaptureVisibleTmux(&screen);
    }
    ASSERT_TRUE(TypeInTmux(&screen, "\nquit\n"));
    EXPECT_EQ(ExitStatusInTmux(&screen), 0);
    std::string all = CaptureTmux(&screen);
    EXPECT_EQ(CountOccurrences(all, Opening().substr(0, Opening().find('\n'))), 1u) << all;
    EXPECT_EQ(CountOccurrences(all, "\nshell line above"), 1u) << all;
    EXPECT_EQ(CountOccurrences(all, "God,xxxxx"), 1u) << all;
    EXPECT_EQ(CountOccurrences(all, "xyyyyyyyy"), 1u) << all;
}

// A window narrowed to one or two columns, where the line above the prompt takes more rows
// than the screen has, and widened again: that line is left as the terminal rewrapped it,
// and the prompt and the line are drawn again below it, each once. At one column every
// character ends its row; after a narrowing to five columns, tmux's rewrap at two or one
// puts the input's first rows in its history, and the redraw must leave them joined to the
// rest.
TEST(TerminalScreen, OneOrTwoColumnsAndBackLeaveOneCopyOfThePrompt)
{
    const struct {
        std::vector<std::pair<int, std::string>> steps;  // a width, then what is typed at it
    } cases[] = {
        {{{2, "i"}, {80, "p"}}},
        {{{1, "i"}, {80, "p"}}},
        {{{5, "ipture_is_given_by_inspira"}, {2, "t"}, {80, "i"}}},
        {{{5, "ipture"}, {1, "x"}, {80, "p"}}},
    };
    for (const auto &c : cases) {
        TmuxScreen screen;
        ASSERT_TRUE(StartInTmux(&screen, 80, 24));
        ASSERT_TRUE(WaitForTmux(&screen, Prompt(0)));
        ASSERT_TRUE(WaitForEditorInTmux(&screen));
        std::string line = "All scr";
        ASSERT_TRUE(TypeInTmux(&screen, line));
        ASSERT_TRUE(WaitForTmux(&screen, Prompt(0) + line));
        std::string widths;
        for (const auto &step : c.steps) {
            int width = step.first;
            const std::string &typed = step.second;
            widths += " " + std::to_string(width);
            ASSERT_TRUE(ResizeTmux(&screen, width, 24));
            ASSERT_TRUE(WaitInTmux(&screen, "the terminal at its new size",
                                   [&] { return PaneTerminalHasSize(&screen, width, 24); }));
            line += typed;
            ASSERT_TRUE(TypeInTmux(&screen, typed));
            std::string rows = WithoutBlankEnd(Wrapped(line + "\n", static_cast<size_t>(width)));
            rows = rows.substr(rows.rfind('\n', rows.rfind('\n') - 1) + 1);  // the last two
            ASSERT_TRUE(WaitForTmux(&screen, rows)) << widths << ":\n"
                                                    << CaptureVisibleTmux(&screen);
        }
        std::string all = CaptureTmux(&screen);
        EXPECT_EQ(CountOccurrences(all, Prompt(0).substr(0, 20)), 1u) << widths << ":\n" << all;
        EXPECT_EQ(CountOccurrences(all, "All scr") - CountOccurrences(all, "All scripture must"),
                  1u)
            << widths << ":\n"
            << all;  // the banner's notice starts as the line does
    }
}

// A line whose length the new width divides ends in the row's last column, where a
// rewrapping terminal keeps the cursor with the wrap pending: narrowed to such a width and
// widened again, the prompt and the line stand once (at 11 columns the prompt's first row is
// in tmux's history: they take more rows than stand above the cursor). A key typed and
// rubbed out after each resize shows that the program has drawn the screen again.
TEST(TerminalScreen, AWidthThatDividesTheLineLeavesOneCopyOfThePrompt)
{
    const std::string line = "For the prophecy came not in old time by the";  // 44
    TmuxScreen screen;
    ASSERT_TRUE(StartInTmux(&screen, 80, 24));
    ASSERT_TRUE(WaitForTmux(&screen, Prompt(0)));
    ASSERT_TRUE(WaitForEditorInTmux(&screen));
    ASSERT_TRUE(TypeInTmux(&screen, line));
    ASSERT_TRUE(WaitForTmux(&screen, Prompt(0) + line));
    for (int width : {44, 80, 22, 80, 11, 80}) {
        ASSERT_TRUE(ResizeTmux(&screen, width, 24));
        ASSERT_TRUE(WaitInTmux(&screen, "the terminal at its new size",
                               [&] { return PaneTerminalHasSize(&screen, width, 24); }));
        for (const std::string &key : {std::string("y"), std::string("\x7f")}) {
            std::string shown = key == "y" ? line + "y" : line;
            ASSERT_TRUE(TypeInTmux(&screen, key));
            EXPECT_TRUE(WaitInTmux(
                &screen, "the prompt and the line once, their last rows: " + shown,
                [&] {
                    std::string visible = CaptureVisibleTmux(&screen);
                    if (width >= 22)
                        return EndsWithPromptAndLineOnce(visible, shown, width);
                    std::string rows = WithoutBlankEnd(Wrapped(shown + "\n", width));
                    return visible.size() >= rows.size() &&
                           visible.compare(visible.size() - rows.size(), rows.size(), rows) == 0;
                }))
                << width << " columns:\n"
                << CaptureVisibleTmux(&screen);
        }
    }
    std::string all = CaptureTmux(&screen);
    EXPECT_EQ(CountOccurrences(all, Prompt(0).substr(0, 20)), 1u) << all;
}

}  // namespace

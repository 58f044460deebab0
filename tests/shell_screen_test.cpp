// The screen a real terminal emulator (tmux) draws when the drill is stopped, continued,
// and run in the background and the foreground under a shell with job control (bash, zsh
// and mksh).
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
#include "tests/screen_steps.h"
#include "tests/test_support.h"
#include "tests/tmux_screen.h"

namespace {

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

// The shell in a tmux window of the given width, at its prompt.
bool StartShellInTmux(TmuxScreen *screen, const Shell &shell, int width)
{
    return StartInTmux(screen, width, 24, "", true, shell.name) && WaitForTmux(screen, "$");
}

// The program's process under test in the window, found by its name and the terminal it
// runs at.
pid_t ProgramPidInTmux(TmuxScreen *screen)
{
    std::string tty = PaneTerminalInTmux(screen);
    // The system's name for the program: its file's name, cut at 15 bytes.
    std::string command = ProgramPath();
    command = command.substr(command.rfind('/') + 1).substr(0, 15);
    struct stat terminal = {};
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
    ASSERT_TRUE(StartShellInTmux(&screen, shell, width));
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
        ASSERT_TRUE(StartShellInTmux(&screen, shell, 80));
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

// A stop the program never sees (SIGSTOP from elsewhere) at an empty line, then fg: the
// prompt is shown again below the shell's lines, under mksh too, which gives the job back
// the modes it had, so that only the terminal's cursor tells the program the shell wrote.
TEST(TerminalScreen, AStopAtAnEmptyLineShowsThePromptAgainAfterFg)
{
    for (const Shell &shell : Shells) {
        if (!IsShellInstalled(shell))
            continue;
        TmuxScreen screen;
        ASSERT_TRUE(StartShellInTmux(&screen, shell, 80));
        ASSERT_TRUE(
            TypeInTmux(&screen, std::string(shell.notify) + DrillCommandLine(screen) + "\n"));
        ASSERT_TRUE(WaitForTmux(&screen, Prompt(0)));
        ASSERT_TRUE(WaitForEditorInTmux(&screen));
        pid_t program = ProgramPidInTmux(&screen);
        ASSERT_GT(program, 0);
        ASSERT_EQ(kill(-getpgid(program), SIGSTOP), 0);
        ASSERT_TRUE(WaitForTmux(&screen, shell.stopped));
        ASSERT_TRUE(TypeInTmux(&screen, "fg\n"));
        EXPECT_TRUE(WaitInTmux(&screen, "the prompt again after fg",
                               [&] {
                                   std::string shown = CaptureTmux(&screen);
                                   size_t fg = shown.rfind("fg\n");
                                   return fg != std::string::npos &&
                                          shown.find(Prompt(0), fg) != std::string::npos;
                               }))
            << shell.name << ":\n"
            << CaptureTmux(&screen);
        ASSERT_TRUE(WaitForEditorInTmux(&screen));
        ASSERT_TRUE(TypeInTmux(&screen, Answer(0)));
        EXPECT_TRUE(WaitForTmux(&screen, Correct + Prompt(1))) << shell.name << ":\n"
                                                               << CaptureTmux(&screen);
        ASSERT_TRUE(TypeInTmux(&screen, "quit\n"));
        EXPECT_EQ(ExitStatusInTmux(&screen), 0) << shell.name;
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
        ASSERT_TRUE(StartShellInTmux(&screen, shell, 80));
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
    RunShellCase(shell, "a resize, then quit and a command for the shell",
                 {Resize(60), Type("quit\necho for-the-shell\n"), Await("\nfor-the-shell\n")}, {});
    RunShellCase(shell, "n at the closing question, then a command for the shell",
                 {Type("goto lecture 5, verse 1\n"), Await(Prompt(22)), Type(AnswersFor(22, 24)),
                  Await("N)?"), Type("n\necho for-the-shell\n"), Await("\nfor-the-shell\n")},
                 {});
}

// A shell is shown by its name where a test's parameter is listed, not by its pointers' bytes.
void PrintTo(const Shell &shell, std::ostream *out)
{
    *out << shell.name;
}

INSTANTIATE_TEST_SUITE_P(TerminalScreen, UnderEachShell, testing::ValuesIn(Shells),
                         [](const testing::TestParamInfo<Shell> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace

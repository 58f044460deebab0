// The POSIX platform layer at a real pseudo-terminal: whether standard input and output are
// one terminal, and the terminal's handlers of stops and continues under a small job-control
// shell of the test's own, one row a state of the terminal against an event.
#include <gtest/gtest.h>

#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/terminal.h"

namespace {

/* One terminal or two streams ---------------------------------------------------------- */

// AreStandardStreamsOneTerminal with the given descriptors as standard input and output.
bool AreOneTerminal(int input, int output)
{
    int savedInput = dup(StandardInput), savedOutput = dup(StandardOutput);
    dup2(input, StandardInput);
    dup2(output, StandardOutput);
    bool one = AreStandardStreamsOneTerminal();
    dup2(savedInput, StandardInput);
    dup2(savedOutput, StandardOutput);
    close(savedInput);
    close(savedOutput);
    return one;
}

TEST(PlatformPosix, StandardInputAndOutputAreOneTerminalOnlyWhenBothAreTheSameTerminal)
{
    int master, slave, otherMaster, otherSlave, pipeEnds[2];
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(openpty(&otherMaster, &otherSlave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(pipe(pipeEnds), 0);
    int null = open("/dev/null", O_RDWR);
    ASSERT_GE(null, 0);
    int sameTerminal = open(ttyname(slave), O_RDWR | O_NOCTTY);  // another open of it
    ASSERT_GE(sameTerminal, 0);
    const struct {
        const char *what;
        int input, output;
        bool one;
    } cases[] = {
        {"one terminal", slave, slave, true},
        {"the same terminal opened twice", slave, sameTerminal, true},
        {"a terminal in, a pipe out", slave, pipeEnds[1], false},
        {"a pipe in, a terminal out", pipeEnds[0], slave, false},
        {"two terminals", slave, otherSlave, false},
        {"a pipe in and out", pipeEnds[0], pipeEnds[1], false},
        {"one device that is no terminal", null, null, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AreOneTerminal(c.input, c.output), c.one) << c.what;
    for (int descriptor :
         {master, slave, otherMaster, otherSlave, pipeEnds[0], pipeEnds[1], null, sameTerminal})
        close(descriptor);
}

/* Stops and continues under a shell ----------------------------------------------------- */

// The test forks "the shell": a session of its own at a new pseudo-terminal, whose
// controlling terminal that is. The shell forks "the program" into a process group of its
// own, in the foreground, where the program works the terminal through platform/terminal.h
// as the line editor does. Whenever the program says "sync", the shell carries out its next
// group of actions, as a job-control shell would: a stop, a continue, the foreground moved.
// Each side writes what it saw as words; the shell hands both to the test.

const char *ModesWord(int terminal)
{
    termios modes{};
    if (tcgetattr(terminal, &modes) != 0)
        return "modes:unknown";
    bool own = (modes.c_lflag & ICANON) != 0 && (modes.c_lflag & ECHO) != 0;
    return own ? "modes:own" : "modes:editor";
}

const char *ContinuedWord(ContinuedState state)
{
    switch (state) {
    case ContinuedUndisturbed:
        return "continued:undisturbed";
    case ContinuedAfterStop:
        return "continued:after-stop";
    case ContinuedInBackground:
        return "continued:in-background";
    }
    return "continued:?";
}

std::vector<std::string> Words(const std::string &text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

void WriteWord(int descriptor, const std::string &word)
{
    std::string text = word + " ";
    (void)!write(descriptor, text.data(), text.size());
}

// The program's side: its steps, each reported as a word to report.
[[noreturn]] void RunProgramSide(const std::string &steps, int sync, int report)
{
    for (const std::string &step : Words(steps)) {
        if (step == "take") {
            TerminalHold hold = PutTerminalInEditorMode();
            WriteWord(report, hold == TerminalInEditorMode ? "taken" : "not-taken");
        } else if (step == "sync") {
            (void)!write(sync, "s", 1);
        } else if (step == "wait" || step == "wait-briefly") {
            TerminalEvent event = WaitForTerminal(step == "wait" ? 10000 : 300);
            if (event == TerminalContinued)
                WriteWord(report, ContinuedWord(ReturnToTerminalAfterContinue()));
            else
                WriteWord(report, event == TerminalWaitEnded ? "nothing" : "other-event");
        } else if (step == "suspend") {
            bool stopped = StopForSuspendKey();
            WriteWord(report, stopped ? "suspended" : "not-suspended");
            if (stopped)
                WriteWord(report, ContinuedWord(ReturnToTerminalAfterContinue()));
        }
    }
    _exit(0);
}

// Waits for the program to stop or end; the word for how it did.
std::string WaitForProgram(pid_t program)
{
    int status;
    if (waitpid(program, &status, WUNTRACED) != program)
        return "lost";
    if (WIFSTOPPED(status))
        return "stopped";
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGTERM ? "ended-by:SIGTERM" : "ended-by:another-signal";
    return "exited";
}

// What another program that ran meanwhile may have left: modes that look like the editor's.
void PutModesLikeTheEditors(int terminal)
{
    termios modes{};
    tcgetattr(terminal, &modes);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    tcsetattr(terminal, TCSANOW, &modes);
}

// How the program stopped or ended, then the terminal's modes at that moment.
std::string WaitForProgramAndLookAtModes(pid_t program, int terminal)
{
    std::string seen = WaitForProgram(program);
    return seen + " " + ModesWord(terminal) + " ";
}

// The shell's side, in a session of its own at the terminal named; writes "program words |
// shell words" to out.
[[noreturn]] void RunShellSide(const char *terminalName, const std::string &steps,
                               const std::vector<std::string> &actions, int out)
{
    alarm(30);  // nothing outlives a test that went wrong
    setsid();
    int terminal = open(terminalName, O_RDWR);  // the session's controlling terminal
    if (terminal < 0)
        _exit(2);
    signal(SIGTTOU, SIG_IGN);  // so that the shell may move the foreground from behind it
    int syncEnds[2], reportEnds[2], goEnds[2];
    if (pipe(syncEnds) != 0 || pipe(reportEnds) != 0 || pipe(goEnds) != 0)
        _exit(2);
    pid_t program = fork();
    if (program == 0) {
        setpgid(0, 0);
        signal(SIGTTOU, SIG_DFL);
        dup2(terminal, StandardInput);
        dup2(terminal, StandardOutput);
        char go;
        if (read(goEnds[0], &go, 1) != 1)  // in the foreground from here
            _exit(2);
        alarm(30);
        RunProgramSide(steps, syncEnds[1], reportEnds[1]);
    }
    setpgid(program, program);
    tcsetpgrp(terminal, program);
    (void)!write(goEnds[1], "g", 1);
    close(syncEnds[1]);
    close(reportEnds[1]);
    std::string seen;
    bool ended = false;
    for (const std::string &group : actions) {
        char sync;
        if (read(syncEnds[0], &sync, 1) != 1)
            break;
        for (const std::string &action : Words(group)) {
            if (action == "stop") {
                kill(-program, SIGTSTP);
                seen += WaitForProgramAndLookAtModes(program, terminal);
            } else if (action == "await-stop") {
                seen += WaitForProgramAndLookAtModes(program, terminal);
            } else if (action == "continue") {
                kill(-program, SIGCONT);
            } else if (action == "terminate") {
                kill(-program, SIGTERM);
                seen += WaitForProgramAndLookAtModes(program, terminal);
                ended = true;
            } else if (action == "to-background") {
                tcsetpgrp(terminal, getpgrp());
            } else if (action == "to-foreground") {
                tcsetpgrp(terminal, program);
            } else if (action == "modes-like-the-editors") {
                PutModesLikeTheEditors(terminal);
            } else if (action == "modes") {
                seen += std::string(ModesWord(terminal)) + " ";
            }
        }
    }
    if (!ended && WaitForProgram(program) != "exited")
        seen += "the-program-did-not-finish ";
    std::string said;
    char buffer[256];
    for (ssize_t count; (count = read(reportEnds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(count));
    kill(-program, SIGKILL);
    std::string all = said + "| " + seen;
    (void)!write(out, all.data(), all.size());
    _exit(0);
}

// Runs the program's steps under the shell's action groups; returns "program words | shell
// words", or what came before the deadline.
std::string RunUnderShell(const std::string &steps, const std::vector<std::string> &actions)
{
    int master, slave, outEnds[2];
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || pipe(outEnds) != 0)
        return "no terminal";
    std::string terminalName = ttyname(slave);
    fflush(stdout);
    pid_t shell = fork();
    if (shell == 0) {
        close(master);
        close(slave);
        close(outEnds[0]);
        RunShellSide(terminalName.c_str(), steps, actions, outEnds[1]);
    }
    close(slave);
    close(outEnds[1]);
    std::string out;
    pollfd readable{outEnds[0], POLLIN, 0};
    char buffer[256];
    while (poll(&readable, 1, 40000) > 0) {
        ssize_t count = read(outEnds[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        out.append(buffer, static_cast<size_t>(count));
    }
    kill(shell, SIGKILL);  // if the deadline passed; the program goes with its terminal
    waitpid(shell, nullptr, 0);
    close(outEnds[0]);
    close(master);
    return out;
}

TEST(TerminalPosix, EachStateOfTheTerminalAgainstAStopOrAContinue)
{
    const struct {
        const char *what;
        const char *steps;                 // the program's
        std::vector<std::string> actions;  // the shell's, a group for each sync
        const char *seen;                  // the program's words | the shell's
    } cases[] = {
        {"taken, against a continue alone: told once, the screen as it was",
         "take sync wait sync wait-briefly",
         {"continue", ""},
         "taken continued:undisturbed nothing | "},
        {"taken, against a stop and its continue: the terminal's own modes while stopped, "
         "the line drawn afresh after it, and a continue alone after that is a continue alone",
         "take sync wait sync wait",
         {"stop continue", "modes continue"},
         "taken continued:after-stop continued:undisturbed | stopped modes:own modes:editor "},
        {"taken, against a stop and its continue: told once",
         "take sync wait wait-briefly",
         {"stop continue"},
         "taken continued:after-stop nothing | stopped modes:own "},
        {"taken, against a stop, and modes like the editor's left by whatever ran meanwhile: "
         "drawn afresh all the same",
         "take sync wait",
         {"stop modes-like-the-editors continue"},
         "taken continued:after-stop | stopped modes:own "},
        {"taken, against the suspend key and a continue: the same",
         "take sync suspend sync wait",
         {"await-stop continue", "modes continue"},
         "taken suspended continued:after-stop continued:undisturbed | stopped modes:own "
         "modes:editor "},
        {"taken, against the suspend key, and modes like the editor's left meanwhile: drawn "
         "afresh",
         "take sync suspend",
         {"await-stop modes-like-the-editors continue"},
         "taken suspended continued:after-stop | stopped modes:own "},
        {"in the background, against a stop: the modes left as they are, and continued in "
         "the foreground the terminal is as the program left it",
         "take sync wait",
         {"to-background stop to-foreground continue"},
         "taken continued:undisturbed | stopped modes:editor "},
        {"in the background, against a signal that ends the run: the modes left as they are",
         "take sync wait",
         {"to-background terminate"},
         "taken | ended-by:SIGTERM modes:editor "},
        {"stopped, against a continue in the background: the modes left as they are, and "
         "nothing done until the foreground comes",
         "take sync wait sync",
         {"stop to-background continue", "modes"},
         "taken continued:in-background | stopped modes:own modes:own "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RunUnderShell(c.steps, c.actions), c.seen) << c.what;
}

}  // namespace

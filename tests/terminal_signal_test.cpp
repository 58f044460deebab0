// verse-drill at a real pseudo-terminal when signals come: the ones that end the run, stops
// and continues, resizes and the terminal's late report of its cursor, and its waits. Each
// state of the terminal against each event is a table row; every wait has a deadline, and
// nothing sleeps and hopes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/call_counter.h"
#include "tests/child_process.h"
#include "tests/expected_dialogue.h"
#include "tests/test_support.h"

namespace {

// The program at its first line, the editor holding the terminal, a half line typed.
void StartWithHalfLine(ChildProcess *drill, const ChildOptions &options)
{
    ASSERT_TRUE(StartChild(drill, options)) << drill->startFailure;
    ASSERT_TRUE(WaitForShown(drill, Prompt(0)));
    ASSERT_TRUE(WaitForLineEditor(drill));
    size_t before = drill->shown.size();
    ASSERT_TRUE(SendToChild(drill, "All scr"));
    ASSERT_TRUE(WaitForShown(drill, "All scr", before));
}

// Whether a signal sent to the program reaches it as that signal. qemu-user takes a SIGILL or
// SIGFPE from anywhere for a fault of the code it runs, and ends at once with SIGSEGV; its
// own fault handling shares SIGSEGV and SIGBUS, and a SIGSEGV sent from elsewhere was seen,
// once in a loaded run, to end it without the program's handler having put the terminal's
// modes back; qemu 10 (Debian 13) ends at a SIGABRT from elsewhere without running the
// program's handler; it keeps the host's real-time signals at SIGRTMIN for itself, giving
// the program others. The native program's test keeps every row.
bool ReachesTheProgram(int signalNumber)
{
    if (!ProgramRunsUnderQemu())
        return true;
#ifdef SIGRTMIN
    if (signalNumber == SIGRTMIN)
        return false;
#endif
    return signalNumber != SIGILL && signalNumber != SIGFPE && signalNumber != SIGSEGV &&
           signalNumber != SIGBUS && signalNumber != SIGABRT;
}

// Every signal whose default action ends the program, sent from elsewhere: the terminal's
// modes are its own again, and the program ends as the signal would have ended it.
TEST(Terminal, EverySignalThatEndsTheRunGivesTheTerminalBackFirst)
{
    std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,
                                SIGUSR1, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU,
                                SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
#ifdef SIGRTMIN
    signals.insert(signals.end(), {SIGRTMIN, SIGRTMAX});
#endif
#ifndef VERSE_DRILL_SANITIZED  // the sanitizers take these over themselves
    signals.insert(signals.end(), {SIGSEGV, SIGBUS, SIGFPE});
#endif
    for (int signalNumber : signals) {
        if (!ReachesTheProgram(signalNumber))
            continue;
        ChildOptions options;
        options.atTerminal = true;
        ChildProcess drill;
        ASSERT_NO_FATAL_FAILURE(StartWithHalfLine(&drill, options));
        ASSERT_EQ(kill(drill.programPid, signalNumber), 0);
        FinishChild(&drill);
        EXPECT_EQ(drill.signal, signalNumber) << strsignal(signalNumber) << "\n"
                                              << DescribeChild(drill);
        EXPECT_TRUE(AreSameModes(drill.modesAtEnd, drill.modesAtStart)) << strsignal(signalNumber);
    }
}

// Whoever starts the program decides which signals are ignored: those stay ignored.
TEST(Terminal, SignalsIgnoredAtStartStayIgnored)
{
    ChildOptions options;
    options.atTerminal = true;
    options.ignoredSignals = {SIGUSR1, SIGTERM, SIGHUP};
    ChildProcess drill;
    ASSERT_NO_FATAL_FAILURE(StartWithHalfLine(&drill, options));
    for (int signalNumber : options.ignoredSignals)
        ASSERT_EQ(kill(drill.programPid, signalNumber), 0);
    size_t before = drill.shown.size();
    ASSERT_TRUE(SendToChild(&drill, "ipture is given by inspiration of God,\n"));
    EXPECT_TRUE(WaitForShown(&drill, Correct + Prompt(1), before));
    FinishChild(&drill, "\x04");
    EXPECT_EQ(drill.exitStatus, 0);
    EXPECT_TRUE(AreSameModes(drill.modesAtEnd, drill.modesAtStart));
}

struct StopCase {
    const char *what;
    int signalNumber;  // sent from another process; 0: Ctrl-Z typed
};

// While stopped, the terminal is in its own modes (for the shell); once continued, the
// line typed so far is drawn again and editing goes on.
TEST(Terminal, WhileStoppedTheTerminalHasItsOwnModes)
{
    const StopCase stops[] = {{"Ctrl-Z", 0},
                              {"SIGTSTP from another process", SIGTSTP},
                              {"SIGTTIN", SIGTTIN},
                              {"SIGTTOU", SIGTTOU}};
    for (const StopCase &stop : stops) {
        ChildOptions options;
        options.atTerminal = options.inOwnJob = true;
        ChildProcess drill;
        CallCounting counting;
        bool counted = StartCountingCalls(&counting);
        ASSERT_NO_FATAL_FAILURE(StartWithHalfLine(&drill, options));
        ASSERT_TRUE(stop.signalNumber == 0 ? SendToChild(&drill, "\x1a")
                                           : kill(drill.programPid, stop.signalNumber) == 0);
        ASSERT_TRUE(WaitForJobEvent(&drill, 'S')) << stop.what;
        EXPECT_TRUE(AreSameModes(TerminalModes(&drill), drill.modesAtStart)) << stop.what;
        size_t before = drill.shown.size();
        ASSERT_EQ(kill(drill.programPid, SIGCONT), 0);
        ASSERT_TRUE(WaitForShown(&drill, "All scr", before))
            << stop.what << ":\n"
            << ShowInvisible(drill.shown.substr(before));
        EXPECT_EQ(CountOccurrences(drill.shown, Prompt(0)), 2u) << stop.what;
        ASSERT_TRUE(WaitForLineEditor(&drill));
        ASSERT_TRUE(SendToChild(&drill, "ipture is given by inspiration of God,\n"));
        ASSERT_TRUE(WaitForShown(&drill, Correct + Prompt(1), before)) << stop.what;
        FinishChild(&drill, "\x04");
        EXPECT_EQ(drill.exitStatus, 0) << stop.what;
        EXPECT_TRUE(AreSameModes(drill.modesAtEnd, drill.modesAtStart)) << stop.what;
        // Its modes set on the way in and out of the run and of the stop, never per line.
        long modeChanges = StopCountingCalls(&counting).modeChanges;
        if (counted) {
            EXPECT_EQ(modeChanges, 4) << stop.what;
        }
    }
}

// Where no stop can happen, Ctrl-Z does nothing visible: the line is not drawn again.
TEST(Terminal, CtrlZDoesNothingWhereNoStopCanHappen)
{
    struct {
        const char *what;
        bool inOwnJob;
        std::vector<int> ignored;
        long modeChanges;  // in at the first read and out at the end, and for a stop tried
    } const cases[] = {{"SIGTSTP ignored by whoever started it", true, {SIGTSTP}, 2},
                       // Only the kernel knows to drop the stop, once the modes are out.
                       {"a session without job control", false, {}, 4}};
    for (const auto &c : cases) {
        ChildOptions options;
        options.atTerminal = true;
        options.inOwnJob = c.inOwnJob;
        options.ignoredSignals = c.ignored;
        ChildProcess drill;
        CallCounting counting;
        bool counted = StartCountingCalls(&counting);
        ASSERT_NO_FATAL_FAILURE(StartWithHalfLine(&drill, options));
        size_t before = drill.shown.size();
        ASSERT_TRUE(SendToChild(&drill, "\x1aipture is given by inspiration of God,\n"));
        ASSERT_TRUE(WaitForShown(&drill, Correct + Prompt(1), before)) << c.what;
        FinishChild(&drill, "\x04");
        EXPECT_EQ(drill.exitStatus, 0) << c.what;
        EXPECT_EQ(CountOccurrences(drill.shown, Prompt(0)), 1u) << c.what;
        EXPECT_TRUE(AreSameModes(drill.modesAtEnd, drill.modesAtStart)) << c.what;
        long modeChanges = StopCountingCalls(&counting).modeChanges;
        if (counted) {
            EXPECT_EQ(modeChanges, c.modeChanges) << c.what;
        }
    }
}

// The terminal's states (taken by the program, stopped) against the events that reach it
// (a key, a stop, a continue, a resize, a signal that ends the run), each cell once, the
// terminal itself asked for its modes and its foreground. Taken against a stop and a signal
// that ends the run, and stopped against a continue, are the tests above; the run in the
// background, and the terminal given back to a shell, are the screen tests, where a shell
// moves the foreground.
struct CellStep {
    enum { Type, Signal, Resize, Await, AwaitJob, AwaitEditor, ModesAre } kind;
    std::string text;  // typed, or awaited in what is shown from the half line on
    int number = 0;    // the signal, the columns, the job event, or 1 for the editor's modes
};

CellStep TypeKeys(const std::string &text)
{
    return {CellStep::Type, text};
}
CellStep SendSignal(int signalNumber)
{
    return {CellStep::Signal, "", signalNumber};
}
CellStep ResizeTo(int columns)
{
    return {CellStep::Resize, "", columns};
}
CellStep AwaitText(const std::string &text)
{
    return {CellStep::Await, text};
}
CellStep AwaitJob(char event)
{
    return {CellStep::AwaitJob, "", event};
}
// After a continue: the program has put the editor's modes on again (the continue is
// reported before the program runs).
CellStep AwaitEditor()
{
    return {CellStep::AwaitEditor, ""};
}
CellStep ModesAre(bool editors)
{
    return {CellStep::ModesAre, "", editors ? 1 : 0};
}

struct CellCase {
    const char *state;
    const char *event;
    std::vector<CellStep> steps;  // from the half line "All scr", the editor holding it
    size_t lineDrawn;             // the times "All scr" is drawn again during the steps
    std::string finish;           // typed to end the run
    int signal;                   // the signal that ends it, or 0 for exit status 0
};

const std::string RestOfRow0 = "ipture is given by inspiration of God,\n";
const std::vector<CellStep> Stopped = {SendSignal(SIGTSTP), AwaitJob('S'), ModesAre(false)};

std::vector<CellStep> Joined(std::vector<CellStep> first, const std::vector<CellStep> &then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// Keys typed after the event show that the program has gone on editing: each is awaited
// before the next, so that the event has been taken by then (the keys are found nowhere in
// a screen drawn again; after a continue, the question where the cursor is may stand
// between them).
const std::vector<CellStep> EditingGoesOn = {TypeKeys("{"), AwaitText("{"), TypeKeys("}"),
                                             AwaitText("}"), ModesAre(true)};

const CellCase CellCases[] = {
    {"taken", "a continue with no stop: nothing drawn",
     Joined({SendSignal(SIGCONT)}, EditingGoesOn), 0, "\x15\x04", 0},
    {"taken", "a resize to the same size: nothing drawn",
     Joined({SendSignal(SIGWINCH)}, EditingGoesOn), 0, "\x15\x04", 0},
    {"taken", "ten resizes in a row: the line drawn once",
     Joined({ResizeTo(61), ResizeTo(62), ResizeTo(63), ResizeTo(64), ResizeTo(65), ResizeTo(66),
             ResizeTo(67), ResizeTo(68), ResizeTo(69), ResizeTo(50)},
            EditingGoesOn),
     1, "\x15\x04", 0},
    {"stopped", "a key: left to the terminal's own mode, then taken into the line",
     Joined(Stopped, {TypeKeys("ipture"), SendSignal(SIGCONT), AwaitJob('C'), AwaitEditor(),
                      TypeKeys(RestOfRow0.substr(6)), AwaitText(Correct + Prompt(1))}),
     1, "\x04", 0},
    {"stopped", "a second stop: the continue drops it, and editing goes on",
     Joined(Stopped,
            Joined({SendSignal(SIGTSTP), SendSignal(SIGCONT), AwaitJob('C'), AwaitEditor()},
                   EditingGoesOn)),
     1, "\x15\x04", 0},
    {"stopped", "a resize: the line drawn once, after the continue",
     Joined(Stopped,
            Joined({ResizeTo(50), ResizeTo(40), SendSignal(SIGCONT), AwaitJob('C'), AwaitEditor()},
                   EditingGoesOn)),
     1, "\x15\x04", 0},
    {"stopped", "a signal that ends the run: it ends once continued, the modes its own",
     Joined(Stopped, {SendSignal(SIGTERM), ModesAre(false), SendSignal(SIGCONT)}), 0, "", SIGTERM},
};

// The times the half line is drawn in shown (the banner's notice starts as it does).
size_t TimesHalfLineDrawn(const std::string &shown)
{
    return CountOccurrences(shown, "All scr") - CountOccurrences(shown, "All scripture must");
}

bool RunCellStep(ChildProcess *drill, const CellStep &step, size_t from)
{
    switch (step.kind) {
    case CellStep::Type:
        return SendToChild(drill, step.text);
    case CellStep::Signal:
        return kill(drill->programPid, step.number) == 0;
    case CellStep::Resize: {
        winsize size{24, static_cast<unsigned short>(step.number), 0, 0};
        return ioctl(drill->terminal, TIOCSWINSZ, &size) == 0;
    }
    case CellStep::Await:
        return WaitForShown(drill, step.text, from);
    case CellStep::AwaitJob:
        return WaitForJobEvent(drill, static_cast<char>(step.number));
    case CellStep::AwaitEditor:
        return WaitForLineEditor(drill);
    case CellStep::ModesAre:
        return IsEchoOff(drill->terminal) == (step.number == 1) &&
               (step.number == 1 || AreSameModes(TerminalModes(drill), drill->modesAtStart));
    }
    return false;
}

TEST(Terminal, EachStateOfTheTerminalAgainstEachEvent)
{
    for (const CellCase &c : CellCases) {
        ChildOptions options;
        options.atTerminal = options.inOwnJob = true;
        ChildProcess drill;
        ASSERT_NO_FATAL_FAILURE(StartWithHalfLine(&drill, options));
        size_t from = drill.shown.size();
        for (const CellStep &step : c.steps) {
            // The foreground stays the program's (until a signal ends it): it is the one the
            // terminal stops and continues.
            ASSERT_EQ(tcgetpgrp(drill.terminal), drill.programPid) << c.state << ", " << c.event;
            ASSERT_TRUE(RunCellStep(&drill, step, from))
                << c.state << ", " << c.event << ": step " << &step - c.steps.data()
                << ShowInvisible(step.text) << "\n--- shown:\n"
                << ShowInvisible(drill.shown.substr(from));
        }
        EXPECT_EQ(TimesHalfLineDrawn(drill.shown.substr(from)), c.lineDrawn)
            << c.state << ", " << c.event << ":\n"
            << ShowInvisible(drill.shown.substr(from));
        FinishChild(&drill, c.finish);
        EXPECT_EQ(drill.signal, c.signal) << c.state << ", " << c.event;
        EXPECT_EQ(drill.exitStatus, c.signal == 0 ? 0 : -1) << c.state << ", " << c.event;
        EXPECT_TRUE(AreSameModes(drill.modesAtEnd, drill.modesAtStart))
            << c.state << ", " << c.event;
    }
}

// The processor time the program has used, in clock ticks, from the system's own count.
long ProcessorTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t afterName = text.rfind(')');
    if (afterName == std::string::npos)
        return -1;
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = afterName + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ')
            fields.push_back(field), field.clear();
        else
            field += text[i];
    }
    // After the name: state is field 3 of the whole line, utime 14 and stime 15.
    return fields.size() > 12 ? std::stol(fields[11]) + std::stol(fields[12]) : -1;
}

// Waiting at a prompt, with or without an Esc whose sequence may still come, the program
// sleeps: over a second it uses less processor time than a loop that spins would in a tenth
// of it, however loaded the machine. The two wait side by side.
TEST(Terminal, WaitingAtAPromptUsesNoProcessorTime)
{
    if (access("/proc/self/stat", R_OK) != 0)
        GTEST_SKIP() << "no /proc to read the processor time from";
    const char *const typed[] = {"", "\x1b"};
    ChildProcess drills[2];
    long before[2];
    for (size_t i = 0; i < 2; ++i) {
        ChildOptions options;
        options.atTerminal = true;
        ASSERT_NO_FATAL_FAILURE(StartWithHalfLine(&drills[i], options));
        ASSERT_TRUE(SendToChild(&drills[i], typed[i]));
        before[i] = ProcessorTicks(drills[i].programPid);
    }
    timespec second{1, 0};
    nanosleep(&second, nullptr);  // the time measured, not a wait for output
    for (size_t i = 0; i < 2; ++i) {
        long used = ProcessorTicks(drills[i].programPid) - before[i];
        EXPECT_GE(before[i], 0);
        EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 10) << ShowInvisible(typed[i]);
        FinishChild(&drills[i], "\x15\x04");
        EXPECT_EQ(drills[i].exitStatus, 0);
    }
}

// What waits in the terminal for whoever reads it next, read from a side of the terminal
// the test holds open (so that nothing is thrown away when the program closes its own): as
// a shell reads it, in the terminal's modes of the moment, which are then put back.
std::string ReadWhatIsLeft(int slave)
{
    termios before{};
    tcgetattr(slave, &before);
    termios now = before;
    now.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    now.c_cc[VMIN] = 0;
    now.c_cc[VTIME] = 0;
    tcsetattr(slave, TCSANOW, &now);
    std::string left;
    char bytes[256];
    ssize_t count;
    while ((count = read(slave, bytes, sizeof bytes)) > 0)
        left.append(bytes, static_cast<size_t>(count));
    tcsetattr(slave, TCSANOW, &before);
    return left;
}

// What a terminal answers first to the question after a resize or a continue (ESC [ c ESC [
// 6 n), before it reports its cursor.
const std::string FirstAnswer = "\x1b[?6c";

bool HasEnded(pid_t pid)
{
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// A key that ends the line, the run or stops the program, typed between a resize and the
// terminal's report of its cursor, waits for the report: no byte of it is left for the
// shell, which reads exactly what was typed after it.
TEST(Terminal, AKeyTypedBeforeTheCursorReportLeavesNoneOfItToTheShell)
{
    const struct {
        const char *what;
        std::string line;  // typed before the resize, and shown: the editor has the line
        std::string key;
        bool stops;
        int signal;  // the signal that ends the run, or 0
    } cases[] = {
        {"Enter ending the last line", "quit", "\r", false, 0},
        {"Ctrl-D on the line emptied by Ctrl-U", "x", "\x15\x04", false, 0},
        {"Ctrl-Z", "All scr", "\x1a", true, 0},
        {"Ctrl-C", "All scr", "\x03", false, SIGINT},
    };
    const std::string TypedAfter = "ls\n";
    for (const auto &c : cases) {
        ChildOptions options;
        options.atTerminal = options.inOwnJob = true;
        ChildProcess drill;
        ASSERT_TRUE(StartChild(&drill, options)) << drill.startFailure;
        ASSERT_TRUE(WaitForShown(&drill, Prompt(0))) << c.what;
        ASSERT_TRUE(WaitForLineEditor(&drill)) << c.what;
        int slave = open(ptsname(drill.terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(slave, 0) << c.what;
        size_t before = drill.shown.size();
        ASSERT_TRUE(SendToChild(&drill, c.line));
        ASSERT_TRUE(WaitForShown(&drill, c.line, before)) << c.what;
        winsize size{24, 50, 0, 0};
        ASSERT_EQ(ioctl(drill.terminal, TIOCSWINSZ, &size), 0);
        ASSERT_TRUE(WaitForShown(&drill, "\x1b[6n", before)) << c.what;
        ASSERT_TRUE(SendToChild(&drill, c.key));
        ASSERT_TRUE(SendToChild(&drill, (FirstAnswer + "\x1b[3;9R").append(TypedAfter)));
        if (c.stops) {
            ASSERT_TRUE(WaitForJobEvent(&drill, 'S')) << c.what;
        } else {
            ASSERT_TRUE(WaitUntil([&drill] { return HasEnded(drill.pid); })) << c.what;
        }
        EXPECT_EQ(ShowInvisible(ReadWhatIsLeft(slave)), ShowInvisible(TypedAfter)) << c.what;
        close(slave);
        if (c.stops) {
            ASSERT_EQ(kill(drill.programPid, SIGCONT), 0);
            ASSERT_TRUE(WaitForJobEvent(&drill, 'C')) << c.what;
            ASSERT_TRUE(WaitForLineEditor(&drill)) << c.what;
        }
        FinishChild(&drill, c.stops ? "\x15\x04" : "");
        EXPECT_EQ(drill.signal, c.signal) << c.what << DescribeChild(drill);
        EXPECT_TRUE(AreSameModes(drill.modesAtEnd, drill.modesAtStart)) << c.what;
    }
}

// Keys typed ahead after a resize, the line that ends the run and a command for the shell
// after it, all waiting with the terminal when the program takes the resize (it was stopped
// while they were typed): the terminal is asked nothing that would answer after them, and
// the command is left for the shell, which reads it next.
TEST(Terminal, KeysTypedAheadAfterAResizeLeaveTheShellsCommandToTheShell)
{
    const struct {
        const char *what;
        std::string key;  // ends the run or stops it
        bool stops;
    } cases[] = {
        {"quit, Enter", "quit\r", false},
        {"Ctrl-D", "\x04", false},
        {"Ctrl-Z", "\x1a", true},
    };
    const std::string ForTheShell = "echo ok\n";
    for (const auto &c : cases) {
        ChildOptions options;
        options.atTerminal = options.inOwnJob = true;
        ChildProcess drill;
        ASSERT_TRUE(StartChild(&drill, options)) << drill.startFailure;
        ASSERT_TRUE(WaitForShown(&drill, Prompt(0))) << c.what;
        ASSERT_TRUE(WaitForLineEditor(&drill)) << c.what;
        int slave = open(ptsname(drill.terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(slave, 0) << c.what;
        ASSERT_EQ(kill(drill.programPid, SIGSTOP), 0);
        ASSERT_TRUE(WaitForJobEvent(&drill, 'S')) << c.what;
        winsize size{24, 50, 0, 0};
        ASSERT_EQ(ioctl(drill.terminal, TIOCSWINSZ, &size), 0);
        ASSERT_TRUE(SendToChild(&drill, c.key + ForTheShell));
        ASSERT_EQ(kill(drill.programPid, SIGCONT), 0);
        if (c.stops) {  // the continue may be reported or not: the stop after it is
            ASSERT_TRUE(WaitForJobEvent(&drill, 'S')) << c.what;
        } else {
            ASSERT_TRUE(WaitUntil([&drill] { return HasEnded(drill.pid); })) << c.what;
        }
        EXPECT_EQ(ShowInvisible(ReadWhatIsLeft(slave)), ShowInvisible(ForTheShell)) << c.what;
        close(slave);
        if (c.stops) {
            ASSERT_EQ(kill(drill.programPid, SIGCONT), 0);
            ASSERT_TRUE(WaitForLineEditor(&drill)) << c.what;
        }
        FinishChild(&drill, c.stops ? "\x15\x04" : "");
        EXPECT_EQ(drill.exitStatus, 0) << c.what << DescribeChild(drill);
        EXPECT_TRUE(AreSameModes(drill.modesAtEnd, drill.modesAtStart)) << c.what;
    }
}

// The terminal's answers after a resize, stalled mid-way over a lossy link (two bytes at a
// time, 0.6 s apart: longer than an escape sequence's wait, the order of the bytes kept): no
// byte of them reaches the line, which is judged as typed.
TEST(Terminal, AnswersStalledMidWayAreNeverTypedIntoTheLine)
{
    ChildOptions options;
    options.atTerminal = true;
    ChildProcess drill;
    ASSERT_NO_FATAL_FAILURE(StartWithHalfLine(&drill, options));
    size_t before = drill.shown.size();
    winsize size{24, 50, 0, 0};
    ASSERT_EQ(ioctl(drill.terminal, TIOCSWINSZ, &size), 0);
    ASSERT_TRUE(WaitForShown(&drill, "\x1b[6n", before));
    const std::string answers = FirstAnswer + "\x1b[3;8R";
    for (size_t at = 0; at < answers.size(); at += 2) {
        timespec stall{0, 600000000};  // the stall itself: nothing is awaited here
        nanosleep(&stall, nullptr);
        ASSERT_TRUE(SendToChild(&drill, answers.substr(at, 2)));
    }
    before = drill.shown.size();
    ASSERT_TRUE(SendToChild(&drill, RestOfRow0));
    EXPECT_TRUE(WaitForShown(&drill, Correct + Prompt(1), before))
        << ShowInvisible(drill.shown.substr(before));
    FinishChild(&drill, "\x04");
    EXPECT_EQ(drill.exitStatus, 0) << DescribeChild(drill);
}

// A paste that comes while the terminal's late answer is awaited, longer than the keys'
// store, the line that ends first among it: no key of it is lost, every line is judged. The
// first key is typed, and shown, before the resize: the editor has then taken the terminal's
// size, which a resize before it would already give (the terminal's modes are the editor's
// from the run's start, before the prompt).
TEST(Terminal, KeysPastedWhileALateAnswerIsAwaitedAreNeverDropped)
{
    ChildOptions options;
    options.atTerminal = true;
    ChildProcess drill;
    ASSERT_TRUE(StartChild(&drill, options)) << drill.startFailure;
    ASSERT_TRUE(WaitForShown(&drill, Prompt(0)));
    ASSERT_TRUE(WaitForLineEditor(&drill));
    size_t before = drill.shown.size();
    ASSERT_TRUE(SendToChild(&drill, "x"));
    ASSERT_TRUE(WaitForShown(&drill, "x", before));
    before = drill.shown.size();
    winsize size{24, 50, 0, 0};
    ASSERT_EQ(ioctl(drill.terminal, TIOCSWINSZ, &size), 0);
    ASSERT_TRUE(WaitForShown(&drill, "\x1b[6n", before));
    const std::string pasted = "\n" + std::string(5000, 'y') + "\n" + AnswersFor(0, 24) + "n\n";
    ASSERT_TRUE(SendToChild(&drill, pasted + FirstAnswer + "\x1b[12;1R"));
    FinishChild(&drill);
    EXPECT_EQ(drill.exitStatus, 0) << DescribeChild(drill);
    EXPECT_EQ(CountOccurrences(drill.shown, Incorrect), 2u) << DescribeChild(drill);
    EXPECT_EQ(CountOccurrences(drill.shown, Correct), 25u) << DescribeChild(drill);
}

// A stop the program never sees (SIGSTOP from elsewhere), under a shell that gives a stopped
// job back the modes it had (fish, mksh): the modes look untouched after the continue, so
// the program asks the terminal where its cursor is, and draws the prompt and the line
// again when that is not where it left it. A continue alone, the cursor where it was left
// after a half line, draws nothing. At an empty line the cursor is in the first column
// either way, where the shell's lines leave it too: the prompt is drawn again, a copy at
// worst.
TEST(Terminal, AfterAStopUnderAShellThatRestoresTheJobsModesTheCursorTellsWhetherToRedraw)
{
    const std::string Reading = Prompt(0).substr(0, Prompt(0).size() - 1);
    const struct {
        const char *what;
        std::string typed;   // before the stop
        bool stopped;        // stopped, and the shell wrote below the line
        std::string report;  // where the terminal's cursor is after the continue
        size_t lineDrawn;    // the times the typed line (or the prompt) is drawn after it
    } cases[] = {
        {"the shell wrote: the cursor at a row's start", "All scr", true, "\x1b[5;1R", 1},
        {"a continue alone: the cursor after the half line", "All scr", false, "\x1b[3;8R", 0},
        {"at an empty line, the shell wrote", "", true, "\x1b[5;1R", 1},
        {"at an empty line, a continue alone: drawn again", "", false, "\x1b[3;1R", 1},
    };
    for (const auto &c : cases) {
        ChildOptions options;
        options.atTerminal = options.inOwnJob = true;
        ChildProcess drill;
        ASSERT_TRUE(StartChild(&drill, options)) << drill.startFailure;
        ASSERT_TRUE(WaitForShown(&drill, Prompt(0)));
        ASSERT_TRUE(WaitForLineEditor(&drill));
        if (!c.typed.empty()) {
            size_t before = drill.shown.size();
            ASSERT_TRUE(SendToChild(&drill, c.typed));
            ASSERT_TRUE(WaitForShown(&drill, c.typed, before));
        }
        int slave = open(ptsname(drill.terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(slave, 0) << c.what;
        if (c.stopped) {
            ASSERT_EQ(kill(drill.programPid, SIGSTOP), 0);
            ASSERT_TRUE(WaitForJobEvent(&drill, 'S')) << c.what;
            // As fish: the job's modes kept, the shell's own put on, a line written, and the
            // job's modes put back for the continue.
            termios jobs = TerminalModes(&drill);
            tcsetattr(slave, TCSANOW, &drill.modesAtStart);
            const std::string shellLine = "\r\nJob 1, 'verse-drill' has stopped\r\n$ fg\r\n";
            ASSERT_EQ(write(slave, shellLine.data(), shellLine.size()),
                      static_cast<ssize_t>(shellLine.size()));
            tcsetattr(slave, TCSANOW, &jobs);
        }
        size_t from = drill.shown.size();
        ASSERT_EQ(kill(drill.programPid, SIGCONT), 0);
        ASSERT_TRUE(WaitForShown(&drill, "\x1b[6n", from)) << c.what;
        ASSERT_TRUE(SendToChild(&drill, FirstAnswer + c.report + "{"));
        ASSERT_TRUE(WaitForShown(&drill, "{", from)) << c.what;
        std::string shown = drill.shown.substr(from);
        EXPECT_EQ(c.typed.empty() ? CountOccurrences(shown, Reading) : TimesHalfLineDrawn(shown),
                  c.lineDrawn)
            << c.what << ":\n"
            << ShowInvisible(shown);
        close(slave);
        FinishChild(&drill, "\x15\x04");
        EXPECT_EQ(drill.exitStatus, 0) << c.what << DescribeChild(drill);
        EXPECT_TRUE(AreSameModes(drill.modesAtEnd, drill.modesAtStart)) << c.what;
    }
}

// A read of the terminal that a signal interrupts before it reads anything is tried again:
// here every other read is (the call counter, preloaded, interrupts them), and the line is
// read whole and judged.
TEST(Terminal, AnInterruptedReadIsTriedAgain)
{
    ChildOptions options;
    options.atTerminal = true;
    ChildProcess drill;
    CallCounting counting;
    if (!StartCountingCalls(&counting))
        GTEST_SKIP() << "this build preloads no call counter";
    setenv("VERSE_DRILL_INTERRUPT_READS", "1", 1);
    bool started = StartChild(&drill, options);
    unsetenv("VERSE_DRILL_INTERRUPT_READS");
    ASSERT_TRUE(started) << drill.startFailure;
    ASSERT_TRUE(WaitForShown(&drill, Prompt(0)));
    ASSERT_TRUE(WaitForLineEditor(&drill));
    size_t before = drill.shown.size();
    ASSERT_TRUE(SendToChild(&drill, Answer(0)));
    EXPECT_TRUE(WaitForShown(&drill, Correct + Prompt(1), before)) << DescribeChild(drill);
    FinishChild(&drill, "\x04");
    StopCountingCalls(&counting);
    EXPECT_EQ(drill.exitStatus, 0) << DescribeChild(drill);
    EXPECT_TRUE(AreSameModes(drill.modesAtEnd, drill.modesAtStart));
}

}  // namespace

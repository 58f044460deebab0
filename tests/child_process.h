// The built verse-drill as a child process, over pipes or at a pseudo-terminal: started,
// sent input, waited on for its output and finished, every wait with a deadline.
#pragma once

#include <functional>
#include <string>
#include <vector>
#include <sys/types.h>
#include <termios.h>

// The program under test is VERSE_DRILL_PROGRAM, one path that is never split, or where
// that is not set the program this build made, by its path: never one found on the PATH.
// If VERSE_DRILL_LAUNCHER is set, its words (split at blanks) run the program, as valgrind or
// wine do. A program whose name ends in .exe is a Windows program: its CR LF pairs are
// compared as newlines.
std::string ProgramPath();
bool ProgramIsForWindows();

// Whether the program runs under a launcher: qemu, valgrind or wine; and whether under
// qemu-user, the emulator of another machine.
bool ProgramRunsUnderLauncher();
bool ProgramRunsUnderQemu();

// The seconds one run may take before it counts as hanging: more under a launcher.
int RunDeadlineSeconds();

struct ChildOptions {
    std::vector<std::string> command;  // run this instead of the program under test
    bool atTerminal = false;           // all three streams on a new 80x24 pseudo-terminal
    bool terminalEcho = true;          // at a terminal: whether its line discipline echoes
    bool terminalCanonical = true;     // at a terminal: whether it hands over whole lines
    // At a terminal: the program in a process group of its own, the terminal's foreground,
    // under a stand-in for a job-control shell that stays in the session and reports its
    // stops, so that a stop stops it (a session leader's own group has no job control).
    bool inOwnJob = false;
    bool inBackground = false;         // in its own job, the foreground left to the stand-in
    std::vector<int> ignoredSignals;   // started with these ignored
    const char *inputPath = nullptr;   // standard input from this file instead of a pipe
    const char *outputPath = nullptr;  // standard output to this file instead of a pipe
    bool ignoreBrokenPipe = false;     // start it with SIGPIPE ignored
    bool nonBlocking = false;          // its standard input and output left O_NONBLOCK
    bool stopReadingEarly = false;     // close our end of its output after the first bytes
};

struct ChildProcess {
    pid_t pid = -1;          // the child: the program, or the stand-in for a shell
    pid_t programPid = -1;   // the program itself
    int input = -1;          // its standard input: a pipe, or the terminal's master side
    int output = -1;         // its standard output: a pipe, or the terminal's master side
    int errors = -1;         // its standard error, over pipes
    int terminal = -1;       // the terminal's master side, kept to read its modes
    int jobEvents = -1;      // in its own job: 'S' for each stop and 'C' for each continue
    termios modesAtStart{};  // at a terminal: its modes before the program started
    termios modesAtEnd{};    // and once the program had closed it
    bool atTerminal = false;
    bool isWindows = false;
    std::string shown;         // all it wrote to standard output (at a terminal, with echo)
    std::string errorText;     // all it wrote to standard error
    std::string startFailure;  // why it could not be started, naming the program
    int exitStatus = -1;       // -1 if it did not exit normally
    int signal = 0;            // the signal that ended it, or 0
    bool timedOut = false;     // killed at the deadline
    std::string waitFailure;   // why the last wait for its output gave up, and what came
};

// Starts the program; false, with startFailure set, if it could not be started.
bool StartChild(ChildProcess *child, const ChildOptions &options = ChildOptions());

// Writes bytes to its standard input, all of them, waiting for room before the deadline.
bool SendToChild(ChildProcess *child, const std::string &bytes);

// Reads its output until what it showed from offset from on holds text times times. False,
// with waitFailure set and written to standard error, once its output has ended without
// it, or once it has waited for input for QuietSeconds with the text still missing (it would
// write nothing more before it is sent more), or at the deadline.
bool WaitForShown(ChildProcess *child, const std::string &text, size_t from = 0, size_t times = 1);

// Whether the process sleeps where only input wakes it: in a read, or in a wait with no
// time limit for input or for a child. Such a process writes nothing more until it is sent
// input. False where /proc cannot tell (another system, a program under wine).
bool IsWaitingForInput(pid_t process);

// Seconds on a clock that only goes forward.
double SecondsNow();

// The seconds a program that waits for input and shows nothing more is given before a
// wait for its output gives up: ample for what is on its way to arrive, even under load.
constexpr double QuietSeconds = 2.0;

// Looks again and again, a few milliseconds apart, until looking says yes (true) or the
// deadline of one run passes (false).
bool WaitUntil(const std::function<bool()> &look);

// Waits until the program in its own job reports event ('S' stopped, 'C' continued).
bool WaitForJobEvent(ChildProcess *child, char event);

// The terminal's modes now (at a terminal).
termios TerminalModes(const ChildProcess *child);
bool AreSameModes(const termios &one, const termios &other);

// True when the terminal's echo is off (for a pseudo-terminal, asked on either side).
bool IsEchoOff(int terminal);

// At a terminal: waits until the program reads a line through its line editor (the terminal's
// echo is off then), so that keys typed next reach the editor, not the terminal's own line
// discipline; false at the deadline.
bool WaitForLineEditor(ChildProcess *child);

// Sends input (over pipes, then closes its standard input), reads all it writes until it
// ends, and waits for its exit; a child still running at the deadline is killed.
void FinishChild(ChildProcess *child, const std::string &input = "",
                 const ChildOptions &options = ChildOptions());

// A whole run over pipes: the program started, fed input, and finished.
ChildProcess RunProgram(const std::string &input, const ChildOptions &options = ChildOptions());

size_t CountOccurrences(const std::string &text, const std::string &piece);

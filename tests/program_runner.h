// Runs the built verse-drill as a separate process, with input from a pipe or a file.
#pragma once

#include <string>

struct ProgramRun {
    int exitStatus;  // -1 if it did not exit normally
    int signal;      // the signal that ended it, or 0
    bool timedOut;   // killed at the deadline
    std::string output;
    std::string errors;
};

struct RunOptions {
    const char *inputPath = nullptr;   // standard input from this file instead of a pipe
    const char *outputPath = nullptr;  // standard output to this file instead of a pipe
    bool ignoreBrokenPipe = false;     // start it with SIGPIPE ignored
    bool stopReadingEarly = false;     // close our end of its output after the first byte
};

// The command under test is VERSE_DRILL_COMMAND, its words separated by blanks: the
// program's path, perhaps after a launcher such as wine or valgrind. A program whose name
// ends in .exe is a Windows program: its CR LF pairs are folded to newlines.
bool ProgramIsForWindows();

ProgramRun RunProgram(const std::string &input, const RunOptions &options = RunOptions());

// A program driven as a coprocess: written to and read from in turns.
struct Coprocess {
    int child = -1;
    int toChild = -1;
    int fromChild = -1;
    std::string output;  // all it wrote so far
};

bool StartCoprocess(Coprocess *coprocess);
// Reads until the output holds text, or the deadline passes (false).
bool ReadUntil(Coprocess *coprocess, const std::string &text);
bool WriteToCoprocess(Coprocess *coprocess, const std::string &bytes);
// Closes its input and returns its exit status, or -1 if it did not exit in time.
int FinishCoprocess(Coprocess *coprocess);

// The seconds a single run may take before it counts as hanging.
int RunDeadlineSeconds();

double SecondsNow();

// Appends what one read of fd brings, waiting for it until deadline (SecondsNow's clock);
// false on timeout, at end of file or on an error.
bool ReadSomeBefore(int fd, double deadline, std::string *into);

// Drains fd into output until child exits, and returns its exit status; -1 if it was
// killed by a signal, or did not exit by the deadline (it is killed then).
int AwaitExit(int child, int fd, std::string *output, double deadline);

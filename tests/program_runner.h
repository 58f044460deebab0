// Runs the built verse-drill as a separate process, with input from a pipe or a file.
#pragma once

#include <string>

struct ProgramRun {
    int exitStatus;     // -1 if it did not exit normally
    int signal;         // the signal that ended it, or 0
    bool timedOut;      // killed at the deadline
    std::string output;
    std::string errors;
};

struct RunOptions {
    const char *inputPath = nullptr;   // standard input from this file instead of a pipe
    const char *outputPath = nullptr;  // standard output to this file instead of a pipe
    bool ignoreBrokenPipe = false;     // start it with SIGPIPE ignored
    bool stopReadingEarly = false;      // close our end of its output after the first byte
};

// The program under test: VERSE_DRILL_PROGRAM, run through VERSE_DRILL_LAUNCHER if set.
bool ProgramRunsUnderLauncher();

ProgramRun RunProgram(const std::string &input, const RunOptions &options = RunOptions());

// The seconds a single run may take before it counts as hanging.
int RunDeadlineSeconds();

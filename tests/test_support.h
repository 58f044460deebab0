// Helpers shared by the tests: visible bytes, captured standard error, in-process drills,
// and a finished child process described for a failed assertion.
#pragma once

#include <string>

#include "drill/drill.h"

// The bytes with newlines, tabs, carriage returns and other controls spelled out.
std::string ShowInvisible(const std::string &bytes);

// A new folder in the temporary folder the environment names (TMPDIR, or else /tmp), its
// name starting with the prefix; "" when it cannot be made.
std::string MakeTemporaryFolder(const char *prefix);

struct ChildProcess;

// How a child ended: its exit status, the signal that ended it, killed at the deadline,
// why it never started, or not yet.
std::string DescribeEnd(const ChildProcess &child);

// How a finished child ended (its exit status, the signal that ended it, killed at the
// deadline, or why it never started), all it wrote to standard error, and the end of its
// output, with invisible bytes spelled out: for the message of a failed assertion.
std::string DescribeChild(const ChildProcess &child);

void BeginCapturingStandardError();
std::string EndCapturingStandardError();

struct InProcessRun {
    DrillOutcome outcome;
    std::string output;
    size_t inputTaken;  // bytes of the input the drill read
};

// Runs the whole dialogue on input held in memory. outputRoom caps what may be written; by
// default it is ample for the input (0).
InProcessRun RunDrillInProcess(const std::string &input, size_t outputRoom = 0);

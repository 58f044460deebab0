// The call counter (tests/write_counter.cpp) preloaded into the programs the tests start:
// their writes to standard output and their changes of the terminal's modes, counted.
#pragma once

#include <string>

struct CallCounting {
    std::string folder;  // where the counter and its count are; empty once stopped
    std::string savedLibraryPath;
    bool hadLibraryPath = false;
    ~CallCounting();  // stops the counting a failed test left on
};

struct CountedCalls {
    long writes = -1;       // to standard output
    long modeChanges = -1;  // tcsetattr calls
};

// Preloads the counter into every program started until StopCountingCalls; false where
// this build has no counter.
bool StartCountingCalls(CallCounting *counting);

// Ends the preloading; returns what the last program to end counted (-1 each, once
// stopped already).
CountedCalls StopCountingCalls(CallCounting *counting);

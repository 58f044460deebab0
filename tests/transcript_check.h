// Checking whole-program transcripts: input through a pipe, output compared byte for byte.
#pragma once

#include <string>
#include <vector>

struct Transcript {
    const char *what;
    std::string input;
    std::string output;  // everything after the opening banner and notices
    int exitStatus = 0;
};

// Runs each transcript and checks its exit status, an empty standard error and the whole
// output; a failure shows the input and both outputs from the first byte that differs.
void ExpectTranscripts(const std::vector<Transcript> &transcripts);

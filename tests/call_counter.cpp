// The call counter preloaded through the environment. LD_PRELOAD splits at blanks, which
// TMPDIR may hold, so the counter is named there alone and found through LD_LIBRARY_PATH,
// which does not.
#include "tests/call_counter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "tests/child_process.h"
#include "tests/test_support.h"

static const char CounterName[] = "verse-drill-write-counter.so";

bool StartCountingCalls(CallCounting *counting)
{
#ifndef VERSE_DRILL_WRITE_COUNTER
    (void)counting;
    return false;
#else
    // Preloaded into a launcher, it would count the launcher's calls; qemu makes the
    // program's own calls without the C library.
    if (ProgramRunsUnderLauncher())
        return false;
    counting->folder = MakeTemporaryFolder("verse-drill-calls");
    if (counting->folder.empty())
        return false;
    std::ifstream from(VERSE_DRILL_WRITE_COUNTER, std::ios::binary);
    std::ofstream(counting->folder + "/" + CounterName, std::ios::binary) << from.rdbuf();
    const char *libraryPath = getenv("LD_LIBRARY_PATH");
    counting->hadLibraryPath = libraryPath != nullptr;
    counting->savedLibraryPath = libraryPath != nullptr ? libraryPath : "";
    std::string searched = counting->folder;
    if (!counting->savedLibraryPath.empty())
        searched += ":" + counting->savedLibraryPath;
    setenv("LD_LIBRARY_PATH", searched.c_str(), 1);
    setenv("LD_PRELOAD", CounterName, 1);
    setenv("VERSE_DRILL_WRITE_COUNT", (counting->folder + "/count").c_str(), 1);
    return true;
#endif
}

CountedCalls StopCountingCalls(CallCounting *counting)
{
    CountedCalls counted;
    if (counting->folder.empty())
        return counted;
    unsetenv("LD_PRELOAD");
    unsetenv("VERSE_DRILL_WRITE_COUNT");
    if (counting->hadLibraryPath)
        setenv("LD_LIBRARY_PATH", counting->savedLibraryPath.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
    std::ifstream(counting->folder + "/count") >> counted.writes >> counted.modeChanges;
    for (const std::string &file : {std::string("/") + CounterName, std::string("/count")})
        remove((counting->folder + file).c_str());
    rmdir(counting->folder.c_str());
    counting->folder.clear();
    return counted;
}

CallCounting::~CallCounting()
{
    StopCountingCalls(this);
}

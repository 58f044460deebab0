// The tmux harness itself: stopping a window ends what runs in it, whatever that does with
// the hangup, so that no test leaves a program running behind it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/types.h>

#include "tests/child_process.h"
#include "tests/tmux_screen.h"

namespace {

// Whether the process runs: one that has ended but is not yet waited for (a zombie) does not.
bool IsRunning(pid_t pid)
{
    if (kill(pid, 0) != 0)
        return false;
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    char fields[1024] = "";
    FILE *stat = fopen(path.c_str(), "r");
    if (stat == nullptr)
        return true;  // a system without /proc
    if (fgets(fields, sizeof fields, stat) == nullptr)
        fields[0] = '\0';
    fclose(stat);
    const char *afterName = strrchr(fields, ')');
    return afterName != nullptr && strncmp(afterName, ") Z", 3) != 0;
}

TEST(TmuxScreen, StoppingItEndsWhatItsWindowRunsThoughItIgnoresTheHangup)
{
    TmuxScreen screen;
    ASSERT_TRUE(StartInTmux(&screen, 80, 24, "", true));
    ASSERT_TRUE(WaitForTmux(&screen, "$"));
    // A job of bash's own, as a program whose hangup handling is broken would be. Its line
    // as typed never shows the text awaited, which only its output does.
    ASSERT_TRUE(TypeInTmux(
        &screen, "sh -c 'trap \"\" HUP; echo \"left after\"\" the test: $$\"; exec sleep 600'\n"));
    ASSERT_TRUE(WaitForTmux(&screen, "left after the test: ")) << CaptureTmux(&screen);
    std::string shown = CaptureTmux(&screen);
    size_t at = shown.find("left after the test: ");
    pid_t ignoring = atoi(shown.c_str() + at + sizeof "left after the test: " - 1);
    ASSERT_GT(ignoring, 1) << shown;
    ASSERT_TRUE(IsRunning(ignoring));
    StopTmux(&screen);
    bool ended = WaitUntil([&] { return !IsRunning(ignoring); });
    if (!ended)
        kill(ignoring, SIGKILL);
    EXPECT_TRUE(ended) << "process " << ignoring << " outlived its window";
}

}  // namespace

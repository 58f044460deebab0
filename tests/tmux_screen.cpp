// tmux driven through its own commands, each run as a child process.
#include "tests/tmux_screen.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "tests/child_process.h"
#include "tests/test_support.h"

static ChildProcess RunTmux(const TmuxScreen &screen, std::vector<std::string> words)
{
    words.insert(words.begin(), {"tmux", "-S", screen.server, "-f", screen.folder + "/tmux.conf"});
    ChildOptions options;
    options.command = words;
    return RunProgram("", options);
}

static bool RunTmuxCommand(const TmuxScreen &screen, const std::vector<std::string> &words)
{
    ChildProcess run = RunTmux(screen, words);
    if (run.startFailure.empty() && run.exitStatus == 0)
        return true;
    fprintf(stderr, "tmux %s failed: %s%s\n", words.front().c_str(), run.startFailure.c_str(),
            run.errorText.c_str());
    return false;
}

std::string DrillCommandLine(const TmuxScreen &screen)
{
    return "sh '" + screen.folder + "/run-drill'";  // TMPDIR's path may hold blanks
}

// The program's path comes from the environment, which the tmux server passes on whole.
static void WriteDrillScript(const TmuxScreen &screen, const char *pipeTo)
{
    std::ofstream(screen.folder + "/run-drill") << "trap : INT TERM HUP QUIT\n"
                                                   "stty -g > \"$0.before\"\n"
                                                   "\"$VERSE_DRILL_PROGRAM\""
                                                << (*pipeTo != '\0' ? " | " : "") << pipeTo
                                                << "\n"
                                                   "echo $? > \"$0.status.new\"\n"
                                                   "stty -g > \"$0.after\"\n"
                                                   "mv \"$0.status.new\" \"$0.status\"\n";
}

bool StartInTmux(TmuxScreen *screen, int width, int height, const char *pipeTo,
                 bool interactiveShell, const char *shell)
{
    screen->folder = MakeTemporaryFolder("verse-drill-tmux");
    if (screen->folder.empty())
        return false;
    // A server of its own for each window: one being stopped may still hold its socket.
    screen->server = screen->folder + "/socket";
#ifdef VERSE_DRILL_TMUX_SERVERS
    std::ofstream(VERSE_DRILL_TMUX_SERVERS, std::ios::app) << screen->server << "\n";
#endif
    std::ofstream(screen->folder + "/tmux.conf") << "set -g remain-on-exit on\n"
                                                    "set -g remain-on-exit-format \"\"\n"
                                                    "set -g history-limit 5000\n"
                                                    "set -g status off\n";
    WriteDrillScript(*screen, pipeTo);
    std::vector<std::string> words = {
        "new-session",         "-d", "-s", "drill", "-x", std::to_string(width), "-y",
        std::to_string(height)};
    if (interactiveShell && std::string(shell) == "zsh")
        words.insert(words.end(), {"env", "PS1=$ ", "zsh", "-f", "-i"});
    else if (interactiveShell)
        words.insert(words.end(), {"env", "PS1=$ ", "bash", "--norc", "--noprofile", "-i"});
    else
        words.insert(words.end(), {"sh", screen->folder + "/run-drill"});
    return RunTmuxCommand(*screen, words);
}

bool TypeInTmux(TmuxScreen *screen, const std::string &text)
{
    return RunTmuxCommand(*screen, {"send-keys", "-t", "drill", "-l", text});
}

bool PressInTmux(TmuxScreen *screen, const std::vector<std::string> &keys)
{
    std::vector<std::string> words = {"send-keys", "-t", "drill"};
    words.insert(words.end(), keys.begin(), keys.end());
    return RunTmuxCommand(*screen, words);
}

bool ResizeTmux(TmuxScreen *screen, int width, int height)
{
    return RunTmuxCommand(*screen, {"resize-window", "-t", "drill", "-x", std::to_string(width),
                                    "-y", std::to_string(height)});
}

std::string CaptureVisibleTmux(TmuxScreen *screen)
{
    std::string shown = RunTmux(*screen, {"capture-pane", "-p", "-t", "drill"}).shown;
    while (!shown.empty() && shown.back() == '\n')
        shown.pop_back();
    return shown;
}

std::string CaptureTmux(TmuxScreen *screen)
{
    std::string shown = RunTmux(*screen, {"capture-pane", "-p", "-S", "-", "-t", "drill"}).shown;
    while (shown.size() >= 2 && shown.compare(shown.size() - 2, 2, "\n\n") == 0)
        shown.pop_back();
    return shown;
}

bool WaitForTmux(TmuxScreen *screen, const std::string &text, size_t times)
{
    return WaitUntil([&] { return CountOccurrences(CaptureTmux(screen), text) >= times; });
}

std::string PaneTerminalInTmux(TmuxScreen *screen)
{
    std::string terminal =
        RunTmux(*screen, {"display-message", "-p", "-t", "drill", "#{pane_tty}"}).shown;
    if (!terminal.empty() && terminal.back() == '\n')
        terminal.pop_back();
    return terminal;
}

bool WaitForEditorInTmux(TmuxScreen *screen)
{
    std::string terminal = PaneTerminalInTmux(screen);
    int fd = open(terminal.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool reading = WaitUntil([&] { return IsEchoOff(fd); });
    close(fd);
    return reading;
}

static std::string ReadWholeFile(const std::string &path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

int ExitStatusInTmux(TmuxScreen *screen)
{
    std::string path = screen->folder + "/run-drill.status";
    if (!WaitUntil([&] { return access(path.c_str(), F_OK) == 0; }))
        return -1;
    return atoi(ReadWholeFile(path).c_str());
}

std::string ModesInTmux(const TmuxScreen &screen, const char *when)
{
    return ReadWholeFile(screen.folder + "/run-drill." + when);
}

TmuxScreen::~TmuxScreen()
{
    StopTmux(this);
}

void StopTmux(TmuxScreen *screen)
{
    if (screen->server.empty())
        return;
    RunTmuxCommand(*screen, {"kill-server"});
    screen->server.clear();
    for (const char *name : {"tmux.conf", "run-drill", "run-drill.before", "run-drill.after",
                             "run-drill.status", "run-drill.status.new", "socket"})
        remove((screen->folder + "/" + name).c_str());
    rmdir(screen->folder.c_str());
}

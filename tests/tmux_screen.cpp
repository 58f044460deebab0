// tmux driven through its own commands, each run as a child process.
#include "tests/tmux_screen.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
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

// A word the shell reads back as the text given, whatever it holds.
static std::string ShellQuoted(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

static void WriteDrillScript(const TmuxScreen &screen, const char *pipeTo)
{
    std::ofstream(screen.folder + "/run-drill")
        << "trap : INT TERM HUP QUIT\n"
           "stty -g > \"$0.before\"\n"
        << ShellQuoted(ProgramPath()) << (*pipeTo != '\0' ? " | " : "") << pipeTo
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
    if (interactiveShell && std::string(shell) == "zsh") {
        words.insert(words.end(), {"env", "PS1=$ ", "zsh", "-f", "-i"});
    } else if (interactiveShell && std::string(shell) == "mksh") {
        // mksh run by root takes no prompt from its environment: its start-up file sets it.
        std::ofstream(screen->folder + "/mkshrc") << "PS1='$ '\n";
        words.insert(words.end(), {"env", "ENV=" + screen->folder + "/mkshrc", "mksh", "-i"});
    } else if (interactiveShell)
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

static std::string ReadWholeFile(const std::string &path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The fields of a process's state after its name: its state, parent, process group,
// session, terminal and the terminal's foreground group; false once it has ended.
static bool ReadProcessFields(pid_t process, char *state, long fields[5])
{
    std::string stat = ReadProcessState(process);
    size_t afterName = stat.rfind(')');
    if (afterName == std::string::npos)
        return false;
    std::istringstream read(stat.substr(afterName + 1));
    read >> *state >> fields[0] >> fields[1] >> fields[2] >> fields[3] >> fields[4];
    return static_cast<bool>(read);
}

// Whether every process of the window's session waits for input (the program at a prompt, a
// shell at its own, a pipe's reader) or, outside the terminal's foreground group, is stopped,
// so that nothing more is drawn until keys are typed. A job in the background that still runs
// (continued by bg, on its way to its stop) may yet draw. Elsewhere than Linux, never: a wait
// goes on to its deadline.
static bool WindowWaitsForInput(pid_t paneProcess)
{
    char state = 0;
    long fields[5] = {};
    if (paneProcess <= 0 || !ReadProcessFields(paneProcess, &state, fields))
        return false;
    long session = fields[2], foreground = fields[4];
    bool found = false;
    DIR *processes = opendir("/proc");
    for (dirent *entry; processes != nullptr && (entry = readdir(processes)) != nullptr;) {
        pid_t process = atoi(entry->d_name);
        if (process <= 0 || !ReadProcessFields(process, &state, fields) || fields[2] != session ||
            state == 'Z')
            continue;
        bool inForeground = fields[1] == foreground;
        found = found || inForeground;
        bool stopped = state == 'T' || state == 't';
        if ((inForeground || !stopped) && !IsWaitingForInput(process)) {
            found = false;
            break;
        }
    }
    if (processes != nullptr)
        closedir(processes);
    return found;
}

static std::string HowWindowEnded(TmuxScreen *screen)
{
    std::string status = ReadWholeFile(screen->folder + "/run-drill.status");
    if (!status.empty() && status.back() == '\n')
        status.pop_back();
    return status.empty() ? "the program is still running"
                          : "the program ended with status " + status;
}

bool WaitInTmux(TmuxScreen *screen, const std::string &what, const std::function<bool()> &look)
{
    pid_t paneProcess = atoi(
        RunTmux(*screen, {"display-message", "-p", "-t", "drill", "#{pane_pid}"}).shown.c_str());
    double deadline = SecondsNow() + RunDeadlineSeconds();
    double quietSince = SecondsNow();
    std::string shown, quietShown;
    std::string why;
    for (;;) {
        if (look())
            return true;
        shown = CaptureTmux(screen);
        if (SecondsNow() > deadline) {
            why = "the deadline of " + std::to_string(RunDeadlineSeconds()) + " s passed";
            break;
        }
        // Once the program has ended, or all in the window waits for input, nothing more
        // comes: what tmux had still to draw has come once the window stays the same.
        bool ended = access((screen->folder + "/run-drill.status").c_str(), F_OK) == 0;
        if (shown != quietShown || !(ended || WindowWaitsForInput(paneProcess))) {
            quietShown = shown;
            quietSince = SecondsNow();
        } else if (SecondsNow() - quietSince >= QuietSeconds) {
            why = std::string(ended ? "the window, the program having ended, stayed"
                                    : "the window waited for input,") +
                  " unchanged for " + std::to_string(static_cast<int>(QuietSeconds)) + " s";
            break;
        }
        poll(nullptr, 0, 5);
    }
    fprintf(
        stderr,
        "--- awaited in the window:\n%s\n--- the window shows instead:\n%s\n--- and then %s; %s\n",
        what.c_str(), shown.c_str(), why.c_str(), HowWindowEnded(screen).c_str());
    return false;
}

bool WaitForTmux(TmuxScreen *screen, const std::string &text, size_t times)
{
    std::string what = ShowInvisible(text);
    if (times > 1)
        what += "\n(" + std::to_string(times) + " times)";
    return WaitInTmux(screen, what,
                      [&] { return CountOccurrences(CaptureTmux(screen), text) >= times; });
}

std::string PaneTerminalInTmux(TmuxScreen *screen)
{
    std::string terminal =
        RunTmux(*screen, {"display-message", "-p", "-t", "drill", "#{pane_tty}"}).shown;
    if (!terminal.empty() && terminal.back() == '\n')
        terminal.pop_back();
    return terminal;
}

int CursorColumnInTmux(TmuxScreen *screen)
{
    std::string column =
        RunTmux(*screen, {"display-message", "-p", "-t", "drill", "#{cursor_x}"}).shown;
    return column.empty() ? -1 : atoi(column.c_str());
}

bool WaitForEditorInTmux(TmuxScreen *screen)
{
    std::string terminal = PaneTerminalInTmux(screen);
    int fd = open(terminal.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool reading =
        WaitInTmux(screen, "the line editor (the echo off)", [&] { return IsEchoOff(fd); });
    close(fd);
    return reading;
}

int ExitStatusInTmux(TmuxScreen *screen)
{
    std::string path = screen->folder + "/run-drill.status";
    if (!WaitInTmux(screen, "the program's end", [&] { return access(path.c_str(), F_OK) == 0; }))
        return -1;
    return atoi(ReadWholeFile(path).c_str());
}

std::string ModesInTmux(const TmuxScreen &screen, const char *when)
{
    return ReadWholeFile(screen.folder + "/run-drill." + when);
}

std::string ReadProcessState(pid_t process)
{
    std::string path = "/proc/" + std::to_string(process) + "/stat";
    char line[1024] = "";
    FILE *file = fopen(path.c_str(), "r");
    if (file == nullptr)
        return "";
    if (fgets(line, sizeof line, file) == nullptr)
        line[0] = '\0';
    fclose(file);
    return line;
}

// Sends the signal (0: none) to each live process of the session that leader leads, the
// leader itself only if withLeader; false if there was none. Elsewhere than Linux, the
// leader's own process group stands for the session.
static bool SignalSession(pid_t leader, int signalNumber, bool withLeader)
{
#if defined(__linux__)
    bool alive = false;
    DIR *processes = opendir("/proc");
    for (dirent *entry; processes != nullptr && (entry = readdir(processes)) != nullptr;) {
        pid_t process = atoi(entry->d_name);
        if (process <= 0 || (process == leader && !withLeader))
            continue;  // not a process's folder, or the leader left for last
        std::string stat = ReadProcessState(process);
        size_t afterName = stat.rfind(')');
        if (afterName == std::string::npos)
            continue;  // it has ended meanwhile
        // After the name: its state, then its parent, process group and session.
        std::istringstream fields(stat.substr(afterName + 1));
        char state = 0;
        long parent = 0, group = 0, session = 0;
        fields >> state >> parent >> group >> session;
        if (session != leader || state == 'Z')
            continue;
        alive = true;
        if (signalNumber != 0)
            kill(process, signalNumber);
    }
    if (processes != nullptr)
        closedir(processes);
    return alive;
#else
    return (withLeader || signalNumber == 0) && killpg(leader, signalNumber) == 0;
#endif
}

// Ends what a live pane runs, the program under test included, whatever it does with a
// hangup: SIGHUP first, as a closed terminal sends, then SIGKILL after a short while. The
// pane's own command goes last, so that while anything else of it lives the pane does too,
// and the cleanup after a test killed at its timeout finds it (tests/stop_tmux_servers.sh).
static void EndPaneSessions(const TmuxScreen &screen)
{
    std::istringstream panes(
        RunTmux(screen, {"list-panes", "-a", "-F", "#{pane_dead} #{pane_pid}"}).shown);
    int dead = 1;
    pid_t leader = 0;
    while (panes >> dead >> leader) {
        if (dead != 0 || leader <= 1)
            continue;  // its number may be another process's by now
        for (bool withLeader : {false, true})
            for (int signalNumber : {SIGHUP, SIGKILL}) {
                SignalSession(leader, signalNumber, withLeader);
                for (int waited = 0; waited < 200 && SignalSession(leader, 0, withLeader); ++waited)
                    poll(nullptr, 0, 5);
            }
    }
}

TmuxScreen::~TmuxScreen()
{
    StopTmux(this);
}

void StopTmux(TmuxScreen *screen)
{
    if (screen->server.empty())
        return;
    EndPaneSessions(*screen);
    RunTmuxCommand(*screen, {"kill-server"});
    screen->server.clear();
    for (const char *name : {"tmux.conf", "run-drill", "run-drill.before", "run-drill.after",
                             "run-drill.status", "run-drill.status.new", "socket"})
        remove((screen->folder + "/" + name).c_str());
    rmdir(screen->folder.c_str());
}

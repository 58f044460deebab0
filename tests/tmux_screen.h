// A real terminal emulator for the tests: tmux, on a server of the test's own, typed at
// with send-keys and read with capture-pane. Every wait has a deadline.
#pragma once

#include <functional>
#include <string>
#include <vector>
#include <sys/types.h>

struct TmuxScreen {
    std::string server;  // the socket of this test's tmux server (-S), in folder
    std::string folder;  // a scratch folder: the terminal modes and the exit status land here
    ~TmuxScreen();       // stops the server, if the test has not
};

// Each server's socket is also written, a line each, to the file that the build names in
// VERSE_DRILL_TMUX_SERVERS, so that a cleanup run after the tests ends any server a test killed at
// its timeout left behind (tests/stop_tmux_servers.sh).
//
// Starts a tmux server of the test's own with a window of the size given, which stays when
// its command ends. The command is the program under test (ProgramPath), run by a
// shell script that notes the terminal's modes before and after it (stty -g) and its exit
// status, for ModesInTmux and ExitStatusInTmux; with pipeTo, the program's output goes
// through that command. With an interactive shell, the window runs that shell ("bash", "zsh"
// or "mksh", without their start-up files), and the script is typed in it as the command in
// DrillCommandLine.
bool StartInTmux(TmuxScreen *screen, int width = 80, int height = 24, const char *pipeTo = "",
                 bool interactiveShell = false, const char *shell = "bash");

// The line that runs the program under test from a shell.
std::string DrillCommandLine(const TmuxScreen &screen);

bool TypeInTmux(TmuxScreen *screen, const std::string &text);  // the characters as they are
bool PressInTmux(TmuxScreen *screen, const std::vector<std::string> &keys);  // tmux key names
bool ResizeTmux(TmuxScreen *screen, int width, int height);

// All the window shows and has scrolled away, one screen row a line, without the blank
// rows at its end.
std::string CaptureTmux(TmuxScreen *screen);

// What the window shows now, without what has scrolled away or the blank rows at its end.
std::string CaptureVisibleTmux(TmuxScreen *screen);

// Waits until the window holds text at least times times. It gives up (false) at the
// deadline, and as soon as nothing more can come: the program has ended, or all in the
// window waits for input, and the window has stayed the same for a while. Then it says
// what it waited for, what the window shows and how the program stands.
bool WaitForTmux(TmuxScreen *screen, const std::string &text, size_t times = 1);

// The same for any condition (what says what it is).
bool WaitInTmux(TmuxScreen *screen, const std::string &what, const std::function<bool()> &look);

// The path of the window's terminal (empty at a failure).
std::string PaneTerminalInTmux(TmuxScreen *screen);
int CursorColumnInTmux(TmuxScreen *screen);  // from 0; -1 when tmux does not say

// The line /proc gives of a process's state; "" once it has ended. (A file stream would
// throw when the process ends while it reads.)
std::string ReadProcessState(pid_t process);

// Waits until the program reads a line through its line editor (the window's terminal has
// its echo off then), so that keys typed next reach the editor; false when WaitInTmux gives
// up.
bool WaitForEditorInTmux(TmuxScreen *screen);

// The exit status of the program under test once it has ended (-1 when WaitInTmux gives up).
int ExitStatusInTmux(TmuxScreen *screen);

// The terminal's modes as stty -g gave them before ("before") or after ("after") the run.
std::string ModesInTmux(const TmuxScreen &screen, const char *when);

void StopTmux(TmuxScreen *screen);

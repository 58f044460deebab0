// The program under test as a child process: fork and exec, its streams on pipes or on a
// pseudo-terminal, and one poll loop that feeds it and drains it with a deadline.
#include "tests/child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

#include "tests/test_support.h"

// An empty VERSE_DRILL_PROGRAM counts as unset, so both cases fall back to the path built in.
std::string ProgramPath()
{
    const char *program = getenv("VERSE_DRILL_PROGRAM");
    return program != nullptr && *program != '\0' ? program : VERSE_DRILL_BUILT_PROGRAM;
}

// The launcher's words, split at blanks, then the program's path whole.
static std::vector<std::string> CommandWords()
{
    // The list ends with the program's path and so is never empty, which lets callers take front()
    // and back() unchecked. Runs of blanks add no empty words: the launcher "run  -q" with the
    // program "/a b/p" gives "run", "-q", "/a b/p". There is no quoting, so a launcher's own path
    // cannot hold a blank.
    std::vector<std::string> words;
    const char *launcher = getenv("VERSE_DRILL_LAUNCHER");
    std::string word;
    for (const char *c = launcher != nullptr ? launcher : ""; *c != '\0'; ++c) {
        if (*c != ' ')
            word += *c;
        else if (!word.empty())
            words.push_back(word), word.clear();
    }
    if (!word.empty())
        words.push_back(word);
    words.push_back(ProgramPath());
    return words;
}

bool ProgramIsForWindows()
{
    std::string program = ProgramPath();
    return program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
}

bool ProgramRunsUnderLauncher()
{
    return CommandWords().size() > 1;
}

bool ProgramRunsUnderQemu()
{
    std::string launcher = CommandWords().front();
    // Where rfind finds no slash it returns npos, which wraps round to 0 when 1 is added. For
    // "/usr/bin/qemu-arm" the last slash is at 8 and the comparison starts at 9.
    size_t name = launcher.rfind('/') + 1;  // 0 for a name without a folder
    // Without a launcher the front word is the program itself, whose own name must not decide
    // this.
    return ProgramRunsUnderLauncher() && launcher.compare(name, 5, "qemu-") == 0;
}

int RunDeadlineSeconds()
{
    return ProgramRunsUnderLauncher() ? 120 : 20;
}

double SecondsNow()
{
    timespec now;
    // The monotonic clock does not jump when the system's time is set, so deadlines hold. Its zero
    // point is arbitrary: only differences between two calls mean anything.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

static int MillisecondsBefore(double deadline)
{
    double left = deadline - SecondsNow();
    // Rounds up, so that poll does not wake just before the deadline and spin: 0.0004 s left gives
    // 1, not 0. A passed deadline gives 0, a look without waiting, since poll takes a negative
    // timeout as forever.
    return left <= 0 ? 0 : static_cast<int>(left * 1000) + 1;
}

static bool OpenPipe(int ends[2])
{
    // Both ends close on exec, so the program keeps just the copies that dup2 makes as 0, 1 and 2.
    // If it inherited the writing end of its own input, it would never see that input end.
    return pipe(ends) == 0 && fcntl(ends[0], F_SETFD, FD_CLOEXEC) == 0 &&
           fcntl(ends[1], F_SETFD, FD_CLOEXEC) == 0;
}

static void CloseIfOpen(int *fd)
{
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}

// The stand-in for a job-control shell: waits for the program and reports its stops and
// continues, then ends as it ended. In the child, so only calls that are safe there.
[[noreturn]] static void StandInForShell(pid_t program, int events)
{
    for (int fd = 0; fd <= 2; ++fd)
        close(fd);  // so that the terminal hangs up when the program closes it
    int status = 0;
    // Returns for every stop and continue as well as for the end. Each of the first two sends one
    // byte, 'S' or 'C', which WaitForJobEvent reads; the end leaves the loop with its status kept
    // for the lines below.
    while (waitpid(program, &status, WUNTRACED | WCONTINUED) == program) {
        char event = WIFSTOPPED(status) ? 'S' : WIFCONTINUED(status) ? 'C' : '\0';
        if (event == '\0')
            break;
        (void)!write(events, &event, 1);
    }
    if (WIFSIGNALED(status)) {
        // Dies of the program's own signal, so that the test, which can wait only for this
        // process, sees the same end: a program ended by SIGABRT shows as SIGABRT. Should the
        // signal not end this process, it exits with 127.
        signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

// The program's own process group, made the terminal's foreground group.
static void TakeOwnJob()
{
    setpgid(0, 0);
    sigset_t quiet, before;
    sigemptyset(&quiet);
    sigaddset(&quiet, SIGTTOU);  // a group not yet in the foreground may then set it
    sigprocmask(SIG_BLOCK, &quiet, &before);
    tcsetpgrp(0, getpgrp());
    // The signal mask survives exec, so without this the program would start with SIGTTOU blocked.
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Has the child die with the process that forked it (Linux), even where that died first.
static void DieWithParent(pid_t parent)
{
#if defined(__linux__)
    // The request comes before the check: a parent that dies after it sends the signal, and one
    // that died earlier is no longer what getppid returns. In the other order a death between the
    // two would go unnoticed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
#else
    (void)parent;
#endif
}

// In the child: the failed call's error to the test, which reports it as the start's.
[[noreturn]] static void ReportFailureInChild(int report)
{
    // Saved first, since write may set errno itself.
    int error = errno;
    (void)!write(report, &error, sizeof error);
    _exit(127);
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] static void ExecuteInChild(char **arguments, const ChildOptions &options, int in,
                                        int out, int err, int report, int events, pid_t test)
{
    DieWithParent(test);  // so the program dies with its test, even one killed at its timeout
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // the tests send crash signals
    if (options.atTerminal) {
        // Only a session leader without a controlling terminal can take one, so setsid must come
        // before TIOCSCTTY. From then on the terminal sends its signals, such as the one for
        // Ctrl-C, to the foreground group of this session.
        setsid();
        ioctl(in, TIOCSCTTY, 0);
    }
    if (options.inputPath != nullptr)
        in = open(options.inputPath, O_RDONLY);
    if (options.outputPath != nullptr)
        out = open(options.outputPath, O_WRONLY);
    if (in < 0 || out < 0)
        ReportFailureInChild(report);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (options.inOwnJob) {
        pid_t standIn = getpid();
        pid_t program = fork();
        if (program > 0) {
            close(report);
            (void)!write(events, &program, sizeof program);
            StandInForShell(program, events);
        }
        DieWithParent(standIn);
        close(events);
        // In a group of its own but not in the foreground, the program meets the terminal's rules
        // for background jobs, such as being stopped by SIGTTIN when it reads.
        if (options.inBackground)
            setpgid(0, 0);
        else
            TakeOwnJob();
    }
    // The flag belongs to the open stream, not to the descriptor, so at a terminal, where 0, 1 and
    // 2 are one stream, standard error becomes non-blocking too.
    for (int fd = 0; options.nonBlocking && fd <= 1; ++fd)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // StartChild ignores SIGPIPE in the test, and an ignored signal stays ignored through fork and
    // exec, so the default has to be put back explicitly.
    signal(SIGPIPE, options.ignoreBrokenPipe ? SIG_IGN : SIG_DFL);
    for (int signalNumber : options.ignoredSignals)
        signal(signalNumber, SIG_IGN);
    execvp(arguments[0], arguments);
    ReportFailureInChild(report);
}

// Opens the child's streams: our ends go into child, its ends into theirs (0, 1, 2).
static bool OpenStreams(ChildProcess *child, const ChildOptions &options, int theirs[3])
{
    if (options.atTerminal) {
        int master, slave;
        winsize size{24, 80, 0, 0};
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0)
            return false;
        termios modes;
        tcgetattr(slave, &modes);
        if (!options.terminalEcho)
            modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        if (!options.terminalCanonical)
            modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        tcsetattr(slave, TCSANOW, &modes);
        // Read back rather than copied from modes, because tcsetattr reports success even when it
        // could make only some of the changes.
        tcgetattr(slave, &child->modesAtStart);
        fcntl(master, F_SETFD, FD_CLOEXEC);
        fcntl(slave, F_SETFD, FD_CLOEXEC);
        // Three descriptors for one master, so that input and output can be closed separately
        // while terminal still lets FinishChild read the modes at the end. Standard error arrives
        // mixed into output here, so errors is not set.
        child->input = master;
        child->output = dup(master);
        child->terminal = dup(master);
        fcntl(child->output, F_SETFD, FD_CLOEXEC);
        fcntl(child->terminal, F_SETFD, FD_CLOEXEC);
        theirs[0] = theirs[1] = theirs[2] = slave;
        return true;
    }
    int in[2], out[2], err[2];
    if (!OpenPipe(in) || !OpenPipe(out) || !OpenPipe(err))
        return false;
    child->input = in[1];
    child->output = out[0];
    child->errors = err[0];
    theirs[0] = in[0];
    theirs[1] = out[1];
    theirs[2] = err[1];
    return true;
}

bool StartChild(ChildProcess *child, const ChildOptions &options)
{
    signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not end the test
    std::vector<std::string> words = options.command.empty() ? CommandWords() : options.command;
    std::vector<char *> arguments;
    arguments.reserve(words.size() + 1);
    // These pointers lead into words, which must stay unchanged until the child has called exec.
    for (std::string &word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    child->isWindows = options.command.empty() && ProgramIsForWindows();

    int theirs[3] = {-1, -1, -1}, report[2], events[2] = {-1, -1};
    if (!OpenPipe(report) || !OpenStreams(child, options, theirs) ||
        (options.inOwnJob && !OpenPipe(events))) {
        child->startFailure =
            "cannot set up the streams for " + words.back() + ": " + strerror(errno);
        return false;
    }
    child->atTerminal = options.atTerminal;
    pid_t test = getpid();
    child->pid = fork();
    if (child->pid == 0)
        ExecuteInChild(arguments.data(), options, theirs[0], theirs[1], theirs[2], report[1],
                       events[1], test);
    // The test must give up its own writing end, or the read of the report below would never see
    // the pipe end.
    close(report[1]);
    child->programPid = child->pid;
    if (options.inOwnJob) {
        close(events[1]);
        child->jobEvents = events[0];
        if (child->pid > 0 && read(events[0], &child->programPid, sizeof child->programPid) <= 0)
            child->programPid = -1;
    }
    close(theirs[0]);
    if (!options.atTerminal) {
        close(theirs[1]);
        close(theirs[2]);
    }
    int error = 0;
    // Waits for the exec: success closes the child's writing end and the read gives 0, while
    // failure delivers the errno that ReportFailureInChild wrote. So when StartChild returns true,
    // the exec has already happened.
    ssize_t reported = child->pid < 0 ? 0 : read(report[0], &error, sizeof error);
    close(report[0]);
    if (child->pid < 0 || reported > 0) {
        child->startFailure =
            "cannot start " + words.front() + ": " + strerror(child->pid < 0 ? errno : error);
        FinishChild(child);
        return false;
    }
    // A write larger than the pipe has room for must return with a part done, or the test would
    // block on a child that is itself blocked writing its output. At a terminal the flag reaches
    // output and terminal too, as they share the master, so ReadStream has to accept EAGAIN.
    fcntl(child->input, F_SETFL, O_NONBLOCK);
    return true;
}

// Adds what the child wrote to text: at a terminal without its carriage returns, from a
// Windows program with each CR LF pair as a newline.
static void AddShown(const ChildProcess *child, const char *bytes, size_t count, std::string *text)
{
    for (size_t i = 0; i < count; ++i) {
        // A carriage return that ends the chunk counts as a line end, since its newline may come
        // with the next read: "a\r" and then "\nb" give "a\nb". From a Windows program on pipes,
        // the one inside "a\rb" is kept.
        bool lineEnd = bytes[i] == '\r' && (i + 1 == count || bytes[i + 1] == '\n');
        if (bytes[i] == '\r' && (child->atTerminal || (child->isWindows && lineEnd)))
            continue;
        *text += bytes[i];
    }
}

// Reads what one of the child's streams has; closes it at its end (false).
static bool ReadStream(ChildProcess *child, int *fd, std::string *text)
{
    char chunk[65536];
    ssize_t count = read(*fd, chunk, sizeof chunk);
    if (count <= 0) {
        // Nothing to read just now is not the end: true says that the stream is still open, not
        // that bytes came.
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            return true;
        CloseIfOpen(fd);  // at a terminal, EIO once the child has closed it
        return false;
    }
    AddShown(child, chunk, static_cast<size_t>(count), text);
    return true;
}

bool SendToChild(ChildProcess *child, const std::string &bytes)
{
    double deadline = SecondsNow() + RunDeadlineSeconds();
    size_t sent = 0;
    while (sent < bytes.size()) {
        pollfd watched{child->input, POLLOUT, 0};
        if (child->input < 0 || poll(&watched, 1, MillisecondsBefore(deadline)) <= 0)
            return false;
        ssize_t count = write(child->input, bytes.data() + sent, bytes.size() - sent);
        if (count < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (count > 0)
            sent += static_cast<size_t>(count);
    }
    return true;
}

bool IsWaitingForInput(pid_t process)
{
    // For a blocked process this file holds the system call's number, its six arguments and two
    // addresses; for a running one, just a word. Where it cannot be opened the answer is false,
    // and WaitForShown is then left with its deadline alone.
    std::string path = "/proc/" + std::to_string(process) + "/syscall";
    FILE *file = fopen(path.c_str(), "r");
    if (file == nullptr)
        return false;
    long number = -1;
    unsigned long arguments[6] = {};
    int read = fscanf(file, "%ld %lx %lx %lx %lx %lx %lx", &number, &arguments[0], &arguments[1],
                      &arguments[2], &arguments[3], &arguments[4], &arguments[5]);
    fclose(file);
    if (read != 7)
        return false;  // running, or not in a system call
    bool waitsForever = false;
#if defined(SYS_read)
    waitsForever = waitsForever || number == SYS_read;
#endif
#if defined(SYS_wait4)
    waitsForever = waitsForever || number == SYS_wait4;
#endif
#if defined(SYS_poll)
    // The timeout is the third argument, an int, so only its low 32 bits are compared: all ones
    // there is -1, which waits forever. The calls below wait forever when their timeout pointer is
    // null.
    waitsForever =
        waitsForever || (number == SYS_poll && (arguments[2] & 0xffffffffUL) == 0xffffffffUL);
#endif
#if defined(SYS_ppoll)
    waitsForever = waitsForever || (number == SYS_ppoll && arguments[2] == 0);
#endif
#if defined(SYS_pselect6)
    waitsForever = waitsForever || (number == SYS_pselect6 && arguments[4] == 0);
#endif
#if defined(SYS_select)
    waitsForever = waitsForever || (number == SYS_select && arguments[4] == 0);
#endif
    return waitsForever;
}

static bool HoldsText(const ChildProcess *child, const std::string &text, size_t from, size_t times)
{
    // substr throws when its start lies past the end, so from is cut to the length of what has
    // been shown.
    return CountOccurrences(
               child->shown.substr(from < child->shown.size() ? from : child->shown.size()),
               text) >= times;
}

static void GiveUpWaiting(ChildProcess *child, const std::string &text, size_t from,
                          const std::string &why)
{
    const size_t tail = 1500;  // enough for the last prompts and verdicts
    // With 5000 bytes shown and from at 1000, 4000 came, so the text printed starts at 3500; had
    // only 600 come, all of them would be printed.
    size_t start = from < child->shown.size() ? from : child->shown.size();
    size_t came = child->shown.size() - start;
    child->waitFailure =
        "--- awaited:\n" + ShowInvisible(text) + "\n--- what came instead (" +
        (came > tail ? "the last " + std::to_string(tail) + " of " : "") + std::to_string(came) +
        " bytes):\n" +
        ShowInvisible(child->shown.substr(came > tail ? child->shown.size() - tail : start)) +
        "\n--- and then " + why;
    fprintf(stderr, "%s\n", child->waitFailure.c_str());
}

bool WaitForShown(ChildProcess *child, const std::string &text, size_t from, size_t times)
{
    double deadline = SecondsNow() + RunDeadlineSeconds();
    double quietSince = SecondsNow();
    pid_t program = child->programPid > 0 ? child->programPid : child->pid;
    // The text is looked for before the end of the output is, so a text that came with the very
    // last bytes still counts.
    while (!HoldsText(child, text, from, times)) {
        if (child->output < 0) {
            // Collects the exit status first, so that DescribeEnd can tell how the program ended.
            FinishChild(child);
            GiveUpWaiting(child, text, from,
                          "its output ended; the program " + DescribeEnd(*child));
            return false;
        }
        if (SecondsNow() > deadline) {
            GiveUpWaiting(child, text, from,
                          "the deadline of " + std::to_string(RunDeadlineSeconds()) +
                              " s passed; the program is still running");
            return false;
        }
        pollfd watched{child->output, POLLIN, 0};
        // Waits in slices of at most 100 ms, so that a silent program is looked at again and
        // again. The quiet time starts anew whenever output comes or the program is found not
        // waiting, so a long computation does not count as quiet.
        int ready = poll(&watched, 1, std::min(MillisecondsBefore(deadline), 100));
        if (ready > 0) {
            ReadStream(child, &child->output, &child->shown);
            quietSince = SecondsNow();
        } else if (!IsWaitingForInput(program)) {
            quietSince = SecondsNow();
        } else if (SecondsNow() - quietSince >= QuietSeconds) {
            GiveUpWaiting(child, text, from,
                          "it waited for input, having shown nothing more for " +
                              std::to_string(static_cast<int>(QuietSeconds)) + " s");
            return false;
        }
    }
    return true;
}

bool WaitForJobEvent(ChildProcess *child, char event)
{
    double deadline = SecondsNow() + RunDeadlineSeconds();
    for (;;) {
        pollfd watched[2] = {{child->jobEvents, POLLIN, 0}, {child->output, POLLIN, 0}};
        if (child->jobEvents < 0 || poll(watched, 2, MillisecondsBefore(deadline)) <= 0)
            return false;
        if (watched[1].revents != 0)
            ReadStream(child, &child->output, &child->shown);  // it must never block writing
        // One byte at a time leaves later events in the pipe for the next call. Events other than
        // the awaited one are dropped: waiting for 'C' with 'S' and 'C' pending takes both.
        char reported;
        if (watched[0].revents != 0 && read(child->jobEvents, &reported, 1) == 1 &&
            reported == event)
            return true;
    }
}

termios TerminalModes(const ChildProcess *child)
{
    termios modes{};
    tcgetattr(child->terminal, &modes);
    return modes;
}

bool AreSameModes(const termios &one, const termios &other)
{
    // Compared member by member, as the structure may hold padding whose bytes mean nothing.
    return one.c_iflag == other.c_iflag && one.c_oflag == other.c_oflag &&
           one.c_cflag == other.c_cflag && one.c_lflag == other.c_lflag &&
           memcmp(one.c_cc, other.c_cc, sizeof one.c_cc) == 0;
}

bool IsEchoOff(int terminal)
{
    termios modes;
    return tcgetattr(terminal, &modes) == 0 && (modes.c_lflag & ECHO) == 0;
}

bool WaitUntil(const std::function<bool()> &look)
{
    double deadline = SecondsNow() + RunDeadlineSeconds();
    while (!look()) {
        if (SecondsNow() > deadline)
            return false;
        // With no descriptors poll is just a sleep, here of 2 ms between looks.
        poll(nullptr, 0, 2);
    }
    return true;
}

bool WaitForLineEditor(ChildProcess *child)
{
    // Echo going off is the sign awaited, so the child must start with terminalEcho set; otherwise
    // echo is off from the start and this returns at once.
    return WaitUntil([child] { return IsEchoOff(child->input); });
}

// Waits for the child's exit before the deadline, killing it there.
static void AwaitExit(ChildProcess *child, double deadline)
{
    int status = 0;
    pid_t done;
    while ((done = waitpid(child->pid, &status, WNOHANG)) == 0) {
        if (SecondsNow() > deadline) {
            child->timedOut = true;
            kill(child->pid, SIGKILL);
            waitpid(child->pid, &status, 0);
            break;
        }
        poll(nullptr, 0, 5);  // its streams are closed: it is on its way out
    }
    // The child was collected by an earlier call, as when WaitForShown has already finished it;
    // the status recorded then must stay.
    if (done < 0)
        return;
    if (WIFEXITED(status))
        child->exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        child->signal = WTERMSIG(status);
}

void FinishChild(ChildProcess *child, const std::string &input, const ChildOptions &options)
{
    bool atTerminal = child->atTerminal;
    size_t sent = 0;
    if (atTerminal && !input.empty())
        SendToChild(child, input);  // closing a terminal would hang it up, so it stays open
    else if (input.empty() || options.inputPath != nullptr)
        CloseIfOpen(&child->input);
    double deadline = SecondsNow() + RunDeadlineSeconds();
    while (child->output >= 0 || child->errors >= 0) {
        // poll skips negative descriptors, so closed streams, and an input with nothing to send,
        // can stay in the array as -1.
        bool sending = !atTerminal && child->input >= 0;
        pollfd watched[3] = {{child->output, POLLIN, 0},
                             {child->errors, POLLIN, 0},
                             {sending ? child->input : -1, POLLOUT, 0}};
        if (SecondsNow() > deadline) {
            child->timedOut = true;
            kill(child->pid, SIGKILL);
            break;
        }
        if (poll(watched, 3, MillisecondsBefore(deadline)) < 0 && errno != EINTR)
            break;
        // With stopReadingEarly the output is closed after its first read, so the child's later
        // writes to a pipe meet a broken one.
        if (watched[0].revents != 0 && ReadStream(child, &child->output, &child->shown) &&
            options.stopReadingEarly)
            CloseIfOpen(&child->output);
        if (watched[1].revents != 0)
            ReadStream(child, &child->errors, &child->errorText);
        if (watched[2].revents != 0) {
            // If the pipe takes 65536 of 100000 bytes, the next round offers the remaining 34464.
            // Closing the input after the last byte is what tells the child that its input has
            // ended; a failed write closes it too, while the output is still drained.
            ssize_t count = write(child->input, input.data() + sent, input.size() - sent);
            if (count > 0)
                sent += static_cast<size_t>(count);
            if ((count < 0 && errno != EAGAIN) || sent == input.size())
                CloseIfOpen(&child->input);
        }
    }
    // Must come before the descriptors are closed, as the modes are read through terminal.
    if (atTerminal)
        child->modesAtEnd = TerminalModes(child);
    for (int *fd :
         {&child->input, &child->output, &child->errors, &child->terminal, &child->jobEvents})
        CloseIfOpen(fd);
    // A failed fork leaves pid at -1, which waitpid would take as any child and kill as every
    // process it may signal. A child whose streams have ended gets up to 5 s past the deadline to
    // exit.
    if (child->pid > 0)
        AwaitExit(child, deadline + 5);
}

ChildProcess RunProgram(const std::string &input, const ChildOptions &options)
{
    ChildProcess child;
    if (StartChild(&child, options))
        FinishChild(&child, input, options);
    return child;
}

size_t CountOccurrences(const std::string &text, const std::string &piece)
{
    size_t count = 0;
    // Moves on by one character, so overlapping pieces count: "aa" is in "aaaa" 3 times. An empty
    // piece is found at every position and at the end, 3 times in "ab".
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

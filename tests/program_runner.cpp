// Runs verse-drill with posix_spawn, feeding and draining its pipes with poll.
#include "tests/program_runner.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The words of VERSE_DRILL_COMMAND, split at blanks.
static std::vector<std::string> CommandWords()
{
    // With the variable unset, the command is the bare name verse-drill, which posix_spawnp later
    // looks for along PATH.
    const char *command = getenv("VERSE_DRILL_COMMAND");
    std::vector<std::string> words;
    std::string word;
    // The loop has no condition of its own: the closing NUL counts as one more blank, so the last
    // word is stored too, and the return there ends the loop.
    for (const char *c = command != nullptr ? command : "verse-drill";; ++c) {
        if (*c == ' ' || *c == '\0') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (*c == '\0')
                return words;
        } else {
            word += *c;
        }
    }
}

bool ProgramIsForWindows()
{
    std::string program = CommandWords().back();
    // The last word is the program, whatever launcher stands before it. The size check comes first
    // because size() - 4 would wrap round for a shorter name.
    return program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
}

int RunDeadlineSeconds()
{
    return CommandWords().size() > 1 ? 120 : 20;  // under wine or valgrind
}

double SecondsNow()
{
    timespec now;
    // The monotonic clock does not jump when the system's time is set, so a deadline made by
    // adding seconds to it holds. Its values mean something only against each other.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool ReadSomeBefore(int fd, double deadline, std::string *into)
{
    double left = deadline - SecondsNow();
    pollfd watched{fd, POLLIN, 0};
    // The cast drops a part of a millisecond and the added 1 makes up for it: with 0.0004 seconds
    // left, poll waits 1 ms instead of returning at once.
    if (left <= 0 || poll(&watched, 1, static_cast<int>(left * 1000) + 1) <= 0)
        return false;
    char chunk[4096];
    // This read does not block, since poll has found the descriptor ready. A pipe closed at the
    // other end counts as ready too, and gives 0.
    ssize_t count = read(fd, chunk, sizeof chunk);
    if (count <= 0)
        return false;
    into->append(chunk, static_cast<size_t>(count));
    return true;
}

// A Windows program writes CR LF for every newline; compare in the POSIX form.
static std::string FoldLineEnds(const std::string &text)
{
    std::string folded;
    // Only a CR right before an LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR, or one
    // that ends the text, stays.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            folded += text[i];
    return folded;
}

// A pipe whose ends the spawned program does not inherit (pipe2 is not everywhere).
static bool OpenPipe(int ends[2])
{
    // If the program inherited the writing end of its own input pipe, it would never see the end
    // of its input. The copies that dup2 makes as descriptors 0 to 2 do not carry the flag, so
    // those stay open in it.
    return pipe(ends) == 0 && fcntl(ends[0], F_SETFD, FD_CLOEXEC) == 0 &&
           fcntl(ends[1], F_SETFD, FD_CLOEXEC) == 0;
}

static pid_t SpawnProgram(const RunOptions &options, int toChild, int fromChild, int errChild)
{
    std::vector<std::string> words = CommandWords();
    std::vector<char *> arguments;
    // The pointers lead into the strings of words, which must stay unchanged until the spawn is
    // done. The extra place is for the null that ends the list.
    arguments.reserve(words.size() + 1);
    for (std::string &word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.inputPath != nullptr)
        posix_spawn_file_actions_addopen(&actions, 0, options.inputPath, O_RDONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, toChild, 0);
    // The file must exist already: without O_CREAT it is not made, and without O_TRUNC its old
    // content is not cleared.
    if (options.outputPath != nullptr)
        posix_spawn_file_actions_addopen(&actions, 1, options.outputPath, O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, fromChild, 1);
    posix_spawn_file_actions_adddup2(&actions, errChild, 2);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored in a spawned program, and the callers here ignore SIGPIPE.
    // Setting it back to the default lets a broken pipe end the program as it would under a shell.
    if (!options.ignoreBrokenPipe)
        sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t child = -1;
    const char *path = arguments[0];
    // posix_spawnp returns an error number rather than -1, and child may then hold anything, so it
    // is set to the -1 that callers test for.
    if (posix_spawnp(&child, path, &actions, &attributes, arguments.data(), environ) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return child;
}

ProgramRun RunProgram(const std::string &input, const RunOptions &options)
{
    signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not kill the test
    ProgramRun run{-1, 0, false, "", ""};
    int in[2], out[2], err[2];
    if (!OpenPipe(in) || !OpenPipe(out) || !OpenPipe(err))
        return run;
    pid_t child = SpawnProgram(options, in[0], out[1], err[1]);
    // The test must give up its copies of the child's ends: while it held a writing end, reading
    // the child's output would never come to an end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (child < 0)
        return run;
    // A blocking write of a long input could wait for a child that itself waits for its output to
    // be read. Without blocking, each write takes what fits and the loop goes on draining.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    size_t sent = 0;
    int toChild = in[1];
    // With nothing to send, closing at once gives the child its end of input. With an input file,
    // the pipe is not the child's input at all.
    if (input.empty() || options.inputPath != nullptr) {
        close(toChild);
        toChild = -1;
    }
    int fromChild = out[0], errorsFromChild = err[0];
    double deadline = SecondsNow() + RunDeadlineSeconds();
    // A descriptor of -1 marks a closed pipe, and poll skips it. Unsent input does not keep the
    // loop going; only the two outputs do.
    while (fromChild >= 0 || errorsFromChild >= 0) {
        pollfd watched[3] = {
            {fromChild, POLLIN, 0}, {errorsFromChild, POLLIN, 0}, {toChild, POLLOUT, 0}};
        double left = deadline - SecondsNow();
        if (left <= 0) {
            run.timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        // An interrupted poll leaves revents at zero, so the pass reads nothing and the next one
        // works out the time left afresh.
        if (poll(watched, 3, static_cast<int>(left * 1000) + 1) < 0 && errno != EINTR)
            break;
        char chunk[65536];
        if (watched[0].revents != 0) {
            ssize_t count = read(fromChild, chunk, sizeof chunk);
            if (count > 0)
                run.output.append(chunk, static_cast<size_t>(count));
            // Reading early stops after the first chunk, up to 65536 bytes; the errors are still
            // read to their end.
            if (count <= 0 || options.stopReadingEarly) {
                close(fromChild);
                fromChild = -1;
            }
        }
        if (watched[1].revents != 0) {
            ssize_t count = read(errorsFromChild, chunk, sizeof chunk);
            if (count > 0)
                run.errors.append(chunk, static_cast<size_t>(count));
            else {
                close(errorsFromChild);
                errorsFromChild = -1;
            }
        }
        if (watched[2].revents != 0) {
            ssize_t count = write(toChild, input.data() + sent, input.size() - sent);
            if (count > 0)
                sent += static_cast<size_t>(count);
            // A failed write, as to a child that no longer reads, ends the feeding just as the
            // last byte does. Closing the pipe is what tells the child that its input is over.
            if (count < 0 || sent == input.size()) {
                close(toChild);
                toChild = -1;
            }
        }
    }
    // This comes before waitpid, so that a child still reading its input after closing its outputs
    // sees the end of it.
    for (int fd : {toChild, fromChild, errorsFromChild})
        if (fd >= 0)
            close(fd);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    if (ProgramIsForWindows()) {
        // Folding waits until all the output is gathered, so a CR LF pair split between two chunks
        // is still found.
        run.output = FoldLineEnds(run.output);
        run.errors = FoldLineEnds(run.errors);
    }
    return run;
}

bool StartCoprocess(Coprocess *coprocess)
{
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (!OpenPipe(in) || !OpenPipe(out))
        return false;
    // The program shares the test's own standard error, so only its standard output is collected.
    coprocess->child = SpawnProgram(RunOptions(), in[0], out[1], 2);
    close(in[0]);
    close(out[1]);
    coprocess->toChild = in[1];
    coprocess->fromChild = out[0];
    return coprocess->child > 0;
}

bool ReadUntil(Coprocess *coprocess, const std::string &text)
{
    // One deadline covers the whole call, however many reads it takes. Output is never taken out,
    // so a text that came earlier is found at once.
    double deadline = SecondsNow() + RunDeadlineSeconds();
    while (coprocess->output.find(text) == std::string::npos) {
        if (!ReadSomeBefore(coprocess->fromChild, deadline, &coprocess->output))
            return false;
        // The whole output is folded after each read: a CR that ended the last chunk meets its LF
        // only now.
        if (ProgramIsForWindows())
            coprocess->output = FoldLineEnds(coprocess->output);
    }
    return true;
}

bool WriteToCoprocess(Coprocess *coprocess, const std::string &bytes)
{
    return write(coprocess->toChild, bytes.data(), bytes.size()) ==
           static_cast<ssize_t>(bytes.size());
}

int AwaitExit(int child, int fd, std::string *output, double deadline)
{
    int status = 0;
    // The output is drained while waiting, since a child blocked on a full pipe would never exit.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (SecondsNow() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        // Short waits of 0.05 seconds let the loop notice an exit or the deadline soon, even when
        // the child writes nothing.
        if (!ReadSomeBefore(fd, SecondsNow() + 0.05, output)) {
            pollfd none{-1, 0, 0};
            // Watching no descriptors makes this a plain sleep of 10 ms, without which the loop
            // would spin at end of file.
            poll(&none, 0, 10);  // at end of file: the child is about to be reaped
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int FinishCoprocess(Coprocess *coprocess)
{
    // The end of its input is the program's cue to finish, so this comes first; its output stays
    // open until it has exited.
    close(coprocess->toChild);
    int status = AwaitExit(coprocess->child, coprocess->fromChild, &coprocess->output,
                           SecondsNow() + RunDeadlineSeconds());
    close(coprocess->fromChild);
    return status;
}

// The platform layer for POSIX systems: Linux, macOS and the BSDs. The terminal the line
// editor works at is platform/terminal_posix.cpp.
#include "platform/platform.h"

#include <cerrno>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/terminal.h"

void PrepareStandardStreams()
{
}

int FinishStandardStreams(int exitStatus)
{
    GiveTerminalBack();
    return exitStatus;
}

bool IsInteractiveTerminal(int fileDescriptor)
{
    return isatty(fileDescriptor) == 1;
}

// A descriptor that an earlier program left non-blocking (O_NONBLOCK) reports EAGAIN where
// it would wait: the program waits for it instead of failing.
static bool WaitForDescriptor(int fileDescriptor, short events)
{
    pollfd watched{fileDescriptor, events, 0};
    int count;
    do
        count = poll(&watched, 1, -1);
    while (count < 0 && errno == EINTR);
    return count > 0;
}

static bool IsWouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

long ReadFromFile(int fileDescriptor, char *buffer, size_t size)
{
    for (;;) {
        ssize_t count = read(fileDescriptor, buffer, size);
        if (count >= 0 || (errno != EINTR && !IsWouldBlock(errno)))
            return static_cast<long>(count);
        if (errno != EINTR && !WaitForDescriptor(fileDescriptor, POLLIN))
            return -1;
    }
}

long WriteToFile(int fileDescriptor, const char *bytes, size_t count)
{
    for (;;) {
        ssize_t written = write(fileDescriptor, bytes, count);
        if (written == 0) {
            errno = EIO;  // a write that makes no progress would loop forever
            return -1;
        }
        if (written > 0 || (errno != EINTR && !IsWouldBlock(errno)))
            return static_cast<long>(written);
        if (errno != EINTR && !WaitForDescriptor(fileDescriptor, POLLOUT))
            return -1;
    }
}

bool AreStandardStreamsOneTerminal()
{
    struct stat in = {}, out = {};
    return isatty(StandardInput) == 1 && isatty(StandardOutput) == 1 &&
           fstat(StandardInput, &in) == 0 && fstat(StandardOutput, &out) == 0 &&
           S_ISCHR(in.st_mode) && in.st_rdev == out.st_rdev;
}

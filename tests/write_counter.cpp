// Preloaded into the program under test, counts its writes to standard output and its
// changes of the terminal's modes and, as it exits, puts the two counts in the file that
// VERSE_DRILL_WRITE_COUNT names. With VERSE_DRILL_INTERRUPT_READS set, every other read of
// standard input fails with EINTR before it reads, as when a signal interrupts it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using WriteFunction = ssize_t (*)(int, const void *, size_t);
using ReadFunction = ssize_t (*)(int, void *, size_t);
using SetModesFunction = int (*)(int, int, const termios *);

static unsigned long WritesToStandardOutput;
static unsigned long ModeChanges;

static WriteFunction RealWrite()
{
    static auto real = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
    return real;
}

extern "C" ssize_t read(int fd, void *bytes, size_t count)
{
    static auto real = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    static const bool interrupting = getenv("VERSE_DRILL_INTERRUPT_READS") != nullptr;
    static bool interruptNext = true;
    if (fd == 0 && interrupting) {
        interruptNext = !interruptNext;
        if (!interruptNext) {
            errno = EINTR;
            return -1;
        }
    }
    return real(fd, bytes, count);
}

extern "C" ssize_t write(int fd, const void *bytes, size_t count)
{
    if (fd == 1)
        ++WritesToStandardOutput;
    return RealWrite()(fd, bytes, count);
}

extern "C" int tcsetattr(int fd, int when, const termios *modes)
{
    static auto real = reinterpret_cast<SetModesFunction>(dlsym(RTLD_NEXT, "tcsetattr"));
    ++ModeChanges;
    return real(fd, when, modes);
}

[[gnu::destructor]] static void ReportWrites()
{
    const char *path = getenv("VERSE_DRILL_WRITE_COUNT");
    int fd = path != nullptr ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
    if (fd < 0)
        return;
    char text[64];
    int length = snprintf(text, sizeof text, "%lu %lu\n", WritesToStandardOutput, ModeChanges);
    RealWrite()(fd, text, static_cast<size_t>(length));
    close(fd);
}

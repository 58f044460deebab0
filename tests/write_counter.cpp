// Preloaded into the program under test, counts its writes to standard output and, as it
// exits, puts the count in the file that VERSE_DRILL_WRITE_COUNT names.
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

using WriteFunction = ssize_t (*)(int, const void *, size_t);

static unsigned long WritesToStandardOutput;

static WriteFunction RealWrite()
{
    static auto real = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
    return real;
}

extern "C" ssize_t write(int fd, const void *bytes, size_t count)
{
    if (fd == 1)
        ++WritesToStandardOutput;
    return RealWrite()(fd, bytes, count);
}

[[gnu::destructor]] static void ReportWrites()
{
    const char *path = getenv("VERSE_DRILL_WRITE_COUNT");
    int fd = path != nullptr ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
    if (fd < 0)
        return;
    char text[32];
    int length = snprintf(text, sizeof text, "%lu\n", WritesToStandardOutput);
    RealWrite()(fd, text, static_cast<size_t>(length));
    close(fd);
}

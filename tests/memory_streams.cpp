// Memory streams made of the program's own: behind them stand devices that end at once
// (/dev/null for reading) and that are always full (/dev/full for writing).
#include "tests/memory_streams.h"

#include <cstdlib>
#include <fcntl.h>

static int OpenDevice(const char *path, int flags)
{
    int fd = open(path, flags | O_CLOEXEC);
    if (fd < 0)
        abort();  // no such device here: the tests cannot run
    return fd;
}

void SetUpMemoryInputStream(InputStream *input, char *data, size_t size)
{
    static const int endsAtOnce = OpenDevice("/dev/null", O_RDONLY);
    SetUpInputStream(input, endsAtOnce, false, data, size, nullptr, ReadPlainly);
    input->end = size;
}

void SetUpMemoryOutputStream(OutputStream *output, char *buffer, size_t capacity)
{
    static const int alwaysFull = OpenDevice("/dev/full", O_WRONLY);
    SetUpOutputStream(output, alwaysFull, false, buffer, capacity, false);
}

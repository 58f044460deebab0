// The platform layer for Windows: the C runtime's low-level I/O in text mode.
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

void PrepareStandardStreams()
{
    // Text mode turns a CR LF pair into one newline on input and back on output.
    _setmode(StandardInput, _O_TEXT);
    _setmode(StandardOutput, _O_TEXT);
}

int FinishStandardStreams(int exitStatus)
{
    return exitStatus;
}

bool IsInteractiveTerminal(int fileDescriptor)
{
    // _isatty is true for any character device, the NUL device included.
    DWORD mode;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the C runtime gives handles as integers.
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fileDescriptor));
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

long ReadFromFile(int fileDescriptor, char *buffer, size_t size)
{
    // Older consoles refuse reads much larger than this; a typed line is far shorter.
    const size_t consoleChunk = size_t{16} * 1024;
    if (size > consoleChunk && IsInteractiveTerminal(fileDescriptor))
        size = consoleChunk;
    unsigned int chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
    int count = _read(fileDescriptor, buffer, chunk);
    if (count < 0 && errno == EPIPE)
        return 0;  // the writer of a pipe has closed it: end of input
    return count;
}

long WriteToFile(int fileDescriptor, const char *bytes, size_t count)
{
    unsigned int chunk = count > INT_MAX ? INT_MAX : static_cast<unsigned int>(count);
    int written = _write(fileDescriptor, bytes, chunk);
    DWORD lastError = GetLastError();
    if (written < 0 && (lastError == ERROR_NO_DATA || lastError == ERROR_BROKEN_PIPE ||
                        lastError == ERROR_PIPE_NOT_CONNECTED))
        errno = EPIPE;  // the C runtime calls a pipe whose reader has gone an invalid argument
    if (written == 0) {
        errno = EIO;
        return -1;
    }
    return written;
}

// A Windows console edits its own lines: the program never edits them itself.
bool AreStandardStreamsOneTerminal()
{
    return false;
}

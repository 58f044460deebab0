// The platform layer for POSIX systems: Linux, macOS and the BSDs.
#include "platform/platform.h"

#include <cerrno>
#include <unistd.h>

#include "console/terminal_editing.h"

void PrepareStandardStreams()
{
    PrepareTerminalEditing();
}

int FinishStandardStreams(int exitStatus)
{
    return exitStatus;
}

bool IsInteractiveTerminal(int fileDescriptor)
{
    return isatty(fileDescriptor) == 1;
}

long ReadFromFile(int fileDescriptor, char *buffer, size_t size)
{
    if (fileDescriptor == StandardInput && IsEditingTerminalLines())
        return ReadEditedLine(buffer, size);
    ssize_t count;
    do
        count = read(fileDescriptor, buffer, size);
    while (count < 0 && errno == EINTR);
    return static_cast<long>(count);
}

long WriteToFile(int fileDescriptor, const char *bytes, size_t count)
{
    ssize_t written;
    do
        written = write(fileDescriptor, bytes, count);
    while (written < 0 && errno == EINTR);
    if (written == 0) {
        errno = EIO;  // a write that makes no progress would loop forever
        return -1;
    }
    if (written > 0 && fileDescriptor == StandardOutput && IsEditingTerminalLines())
        NoteTerminalOutput(bytes, static_cast<size_t>(written));
    return static_cast<long>(written);
}

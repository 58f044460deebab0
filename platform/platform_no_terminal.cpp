// The terminal part of the platform layer where the program never edits lines itself: a
// Windows console edits its own, and the web page hands over whole lines.
#include "platform/platform.h"

bool AreStandardStreamsOneTerminal()
{
    return false;
}

bool TakeTerminalForEditing()
{
    return false;
}

TerminalEvent WaitForTerminal(int)
{
    return TerminalFailed;
}

long ReadTerminalKeys(char *, size_t)
{
    return 0;
}

void FindTerminalSize(size_t *columns, size_t *rows)
{
    *columns = *rows = 0;
}

bool IsSuspendKey(unsigned char)
{
    return false;
}

bool StopForSuspendKey()
{
    return false;
}

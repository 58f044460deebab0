// Where the program never edits lines itself (a Windows console edits its own, the web
// page hands over whole lines), an edited line is a plain read: the line editor is not
// part of the program there.
#include "console/console_stream.h"

void StartLineEditing(size_t)
{
}

long ReadEditedLine(InputStream *input, char *buffer, size_t size)
{
    return ReadPlainly(input, buffer, size);
}

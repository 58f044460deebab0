// The heap for the program itself: the C library's.
#include "console/allocation.h"

#include <cstdlib>

void *AllocateBytes(size_t size)
{
    return malloc(size);
}

void ReleaseBytes(void *block)
{
    free(block);
}

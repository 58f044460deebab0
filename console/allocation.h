// The heap as the string-array lookup sees it; tests link their own to count and fail.
#pragma once

#include <cstddef>

void *AllocateBytes(size_t size);
void ReleaseBytes(void *block);

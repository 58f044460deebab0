// Console streams over memory, for running the drill in-process in tests and the fuzzer.
#pragma once

#include <cstddef>

#include "console/console_stream.h"

// Input that is all in data already: once it is taken, the next read finds end of input.
void SetUpMemoryInputStream(InputStream *input, char *data, size_t size);

// Output whose buffer is where the bytes end up: the stream flushes only when the buffer
// is full, and that flush fails as a full device does.
void SetUpMemoryOutputStream(OutputStream *output, char *buffer, size_t capacity);

// A fuzz target: the whole dialogue in-process on arbitrary input bytes. It checks what
// must hold for any input: the drill ends, says why, leaks nothing and loses no output.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drill/drill.h"
#include "tests/counting_allocation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static char outputBuffer[4096];
    static std::vector<char> memory(size_t{16} * 1024 * 1024);
    std::vector<char> input(data, data + size);
    InputStream in;
    OutputStream out;
    SetUpMemoryInputStream(&in, input.data(), input.size());
    SetUpMemoryOutputStream(&out, outputBuffer, sizeof outputBuffer, memory.data(), memory.size());
    ResetAllocationCounts();
    DrillOutcome outcome = RunDrill(&in, &out);
    bool written = FlushOutput(&out);
    if (outcome != DrillEndedByUser && outcome != DrillEndedAtEndOfInput)
        abort();  // memory input can neither fail nor fill 16 MiB from a fuzzer's input
    if (!written || Allocations.outstanding != 0)
        abort();
    if (out.memoryUsed < 13 || memcmp(memory.data(), "To HIS Glory ", 13) != 0)
        abort();
    return 0;
}

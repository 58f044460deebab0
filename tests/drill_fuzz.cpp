// A fuzz target: the whole dialogue in-process on arbitrary input bytes. It checks what
// must hold for any input: the drill ends, says why, leaks nothing and loses no output.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drill/drill.h"
#include "tests/counting_allocation.h"
#include "tests/memory_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::vector<char> output(size_t{16} * 1024 * 1024);
    std::vector<char> input(data, data + size);
    InputStream in;
    OutputStream out;
    SetUpMemoryInputStream(&in, input.data(), input.size());
    SetUpMemoryOutputStream(&out, output.data(), output.size());
    ResetAllocationCounts();
    DrillOutcome outcome = RunDrill(&in, &out);
    if (outcome != DrillEndedByUser && outcome != DrillEndedAtEndOfInput)
        abort();  // memory input can neither fail nor fill 16 MiB from a fuzzer's input
    if (out.error != 0 || Allocations.outstanding != 0)
        abort();
    if (out.used < 13 || memcmp(output.data(), "To HIS Glory ", 13) != 0)
        abort();
    return 0;
}

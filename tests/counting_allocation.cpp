// The test heap behind AllocateBytes and ReleaseBytes.
#include "tests/counting_allocation.h"

#include <cerrno>
#include <cstdlib>

#include "console/allocation.h"

// Backs the allocation calls with malloc and free while keeping shared counts, so that a test can
// reset them, run code and read what is still held.
AllocationCounts Allocations;
static size_t CallsSinceReset;

void ResetAllocationCounts(size_t failOn)
{
    Allocations = AllocationCounts{};
    Allocations.failOn = failOn;
    CallsSinceReset = 0;
}

void *AllocateBytes(size_t size)
{
    Allocations.lastSize = size;
    // Failed calls count too; numbering starts at 1, so failOn 0 matches none.
    if (++CallsSinceReset == Allocations.failOn) {
        errno = ENOMEM;
        return nullptr;
    }
    void *block = malloc(size);
    if (block != nullptr) {
        ++Allocations.made;
        ++Allocations.outstanding;
    }
    return block;
}

void ReleaseBytes(void *block)
{
    if (block != nullptr)
        --Allocations.outstanding;
    free(block);
}

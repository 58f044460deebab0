// A heap for tests that counts what the code under test allocates and can fail on cue.
#pragma once

#include <cstddef>

struct AllocationCounts {
    size_t made;         // successful allocations since the last reset
    size_t outstanding;  // allocated and not yet released
    size_t failOn;       // the number (from 1) of the next allocation to fail; 0: none
    size_t lastSize;     // the size asked for by the last call
};

extern AllocationCounts Allocations;

void ResetAllocationCounts(size_t failOn = 0);

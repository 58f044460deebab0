// The verses of the drill: three parallel columns, one row a segment, ended by null.
#pragma once

#include <cstddef>

// The index of the current row, the same in all three columns; the null row ends a pass.
using DrillCursor = size_t;

constexpr size_t SegmentCount = 25;

extern const char *const SegmentLabels[SegmentCount + 1];        // the verse a row belongs to
extern const char *const SegmentDescriptions[SegmentCount + 1];  // which piece of the verse
extern const char *const SegmentTexts[SegmentCount + 1];         // what must be typed, exactly

// The verses of the drill: three parallel columns, one row a segment, ended by null.
#pragma once

#include <cstddef>

// The index of the current row, the same in all three columns; the null row ends a pass.
using DrillCursor = size_t;

extern const char *const SegmentLabels[];        // the verse a row belongs to
extern const char *const SegmentDescriptions[];  // which piece of the verse
extern const char *const SegmentTexts[];         // what must be typed, exactly

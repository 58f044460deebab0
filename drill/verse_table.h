// The verses of the drill: three parallel columns, one row a segment, ended by null.
#pragma once

#include <cstddef>

#include "util/text_utils.h"

// The index of the current row, the same in all three columns; the null row ends a pass.
using DrillCursor = size_t;

// Bytes in each of the drill's two line buffers; a line keeps at most one less.
constexpr size_t LineBufferSize = 1024;

constexpr size_t SegmentCount = 25;

extern const char *const SegmentLabels[SegmentCount + 1];        // the verse a row belongs to
extern const char *const SegmentDescriptions[SegmentCount + 1];  // which piece of the verse
extern const char *const SegmentTexts[SegmentCount + 1];         // what must be typed, exactly

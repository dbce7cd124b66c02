#pragma once

#include "segments/vectors.h"

// The start-from-line record every path segment carries: whether access moves lead to the
// segment, how (0 direct, 1 via the safe Z height), the safe Z height and the start point.
struct SegmentExtraInfo
{
    bool makeAccessMoves = false;
    int accessMode = 0;
    double safeZPos = 0.0;
    Vector6 startPoint;
};

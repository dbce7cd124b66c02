#pragma once

class PathSegment;

// Tightens a segment's path limits after PathSegment::init so that the sum of the effects on each
// axis stays within that axis's limits, not only each effect alone.
//
// Along a curved path an axis accelerates by P'(s)·a + P''(s)·v² and jerks by
// P'(s)·j + 3·P''(s)·v·a + P'''(s)·v³. The segment's own limits bound every term by the axis
// limit separately, so on an arc or a blend the sum can reach twice the acceleration and three
// times the jerk the axis has. Here the velocity limit keeps half of each axis's acceleration and
// jerk for the centripetal terms at most, and the path acceleration and jerk limits take what the
// other terms leave, using the segment's derivative extremes. Straight moves are unchanged.
void applyCombinedAxisLimits(PathSegment &segment);

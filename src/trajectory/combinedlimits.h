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

// PathSegment::init for the planner: the segment's limits for the override, then the combined
// axis limits above. A segment whose limits cannot be computed (its geometry does not evaluate to
// finite numbers) gets the velocity limit 0, so that no plan can run through it, and the result
// -1. Otherwise the result of init.
double initPlanningLimits(PathSegment &segment, double override, bool froForG0, double cut);

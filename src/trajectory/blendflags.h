#pragma once

class PathSegment;

// Whether a corner blend lies beyond the run in which the machine can still stop, so that the
// blend-length worker may replace it by a shorter one. The flag travels with every copy of the
// segment. Until the segment's planner record has a field of its own for it, it is kept in the
// record's go-to-start value, which nothing reads on a blend.
bool isBlendFreeToReplace(const PathSegment &blend);
void setBlendFreeToReplace(PathSegment &blend, bool free);

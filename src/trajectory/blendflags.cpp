/*
 * Stores the free mark of a corner blend as -2 in its go-to-start value and clears it to -1; other
 * segment types are left alone and read as not free.
 */
#include "trajectory/blendflags.h"

#include "segments/pathsegment.h"

namespace {

constexpr double kFreeMark = -2.0;

} // namespace

bool isBlendFreeToReplace(const PathSegment &blend)
{
    return blend.getType() == TP_POLY_BLEND && blend.getGtsValue() == kFreeMark;
}

void setBlendFreeToReplace(PathSegment &blend, bool free)
{
    if (blend.getType() != TP_POLY_BLEND)
        return;
    blend.setGtsValue(free ? kFreeMark : -1.0);
}

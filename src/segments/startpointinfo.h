#pragma once

#include "base/vectors.h"

#include <QMetaType>

// How a run from a chosen program line begins.
enum class StartTrajMode : int {
    Exact = 0,  // the program runs unchanged from the chosen line
    Access = 1, // access moves lead to the program's position at that line
};

// The kind of access moves.
enum class AccessMode : int {
    Straight = 0, // one straight rapid move
    SafeZ = 1,    // up to the safe Z height, across, and down
};

// The spindle command before a start from a chosen line. NotSet and None behave alike.
enum class SpindleReact : int {
    NotSet = 0,
    CW = 1,
    CCW = 2,
    None = 3,
};

Q_DECLARE_METATYPE(StartTrajMode)
Q_DECLARE_METATYPE(AccessMode)
Q_DECLARE_METATYPE(SpindleReact)

// The start-from-line record every path segment carries: whether access moves are to be built
// in front of the segment, of which kind, the safe Z height for them and the position at which
// the program resumes (meaningless while makeAccessMoves is false). The interpreter attaches a
// filled record to the first segment at the chosen line; the segment feeder turns it into moves.
struct StartPointInfo
{
    StartPointInfo() = default;
    StartPointInfo(bool makeAccess, int mode, double safeZ, const Vector6 &startPos)
        : makeAccessMoves(makeAccess), accessMode(mode), safeZPos(safeZ), startPoint(startPos)
    { }

    bool getMakeAccess() const { return makeAccessMoves; }
    AccessMode getAccessMode() const { return accessMode == 0 ? AccessMode::Straight : AccessMode::SafeZ; }
    double getSafeZPos() const { return safeZPos; }
    Vector6 getStartPos() const { return startPoint; }

    bool makeAccessMoves = false;
    int accessMode = 0;
    double safeZPos = 0.0;
    Vector6 startPoint;
};

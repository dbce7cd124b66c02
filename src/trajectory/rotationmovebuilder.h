#pragma once

#include "base/vectors.h"
#include "segments/plannerrecords.h"

#include <QList>

class Params;
class PathSegment;

// Builds the moves that turn a tangentially following rotary axis (A) while the path stands
// still: one rotation the shorter way round, or, for a turn larger than the configured angle, a
// traverse up to a lift height, the rotation there and a traverse back down, separated by empty
// segments (exact stops). Owned and used by one path section on its thread.
class RotationMoveBuilder
{
public:
    RotationMoveBuilder() = default;
    ~RotationMoveBuilder();
    RotationMoveBuilder(const RotationMoveBuilder &) = delete;
    RotationMoveBuilder &operator=(const RotationMoveBuilder &) = delete;

    // The moves that turn from currentAngle to targetAngle (radians) at the start position S:
    // empty when no turn is needed, the rotation alone, or traverse up, separator, rotation,
    // separator, traverse down. The list stays owned by the builder until the next call.
    const QList<PathSegment *> &build(const Vector6 &S, double currentAngle, double targetAngle,
                                      const MaxMotionValues &limits, double minUpRotSegAngle, double rotZPoint,
                                      Params *params);
    // A straight traverse from p to q, owned by the builder until the next call.
    PathSegment *makeTraverse(const Vector6 &p, const Vector6 &q, const MaxMotionValues &limits);
    static Vector6 makeVector6(double x, double y, double z, double a, double b, double c);

private:
    void clearMoves();

    QList<PathSegment *> m_moves;
    PathSegment *m_traverse = nullptr;
};

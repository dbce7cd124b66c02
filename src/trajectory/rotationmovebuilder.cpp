/*
 * Computes the signed shorter turn first, then decides whether to wrap it in a lift and a descent.
 * The finished list owns its segments, while makeTraverse keeps a single separate segment that its
 * next call deletes.
 */
#include "trajectory/rotationmovebuilder.h"
#include "base/mathconstants.h"

#include "params/params.h"
#include "segments/pathsegment.h"
#include "segments/trajangles.h"

#include <cmath>

namespace { } // namespace

RotationMoveBuilder::~RotationMoveBuilder()
{
    clearMoves();
    delete m_traverse;
}

void RotationMoveBuilder::clearMoves()
{
    qDeleteAll(m_moves);
    m_moves.clear();
}

Vector6 RotationMoveBuilder::makeVector6(double x, double y, double z, double a, double b, double c)
{
    return Vector6(x, y, z, a, b, c);
}

const QList<PathSegment *> &RotationMoveBuilder::build(const Vector6 &S, double currentAngle, double targetAngle,
                                                       const MaxMotionValues &limits, double minUpRotSegAngle,
                                                       double rotZPoint, Params *params)
{
    clearMoves();
    auto *rotate = new PathSegment(TP_ROTATE);
    rotate->setMaxMotionValues(limits);
    rotate->setRotateTarget(S);
    rotate->setAngle(currentAngle);

    const double h = wrapAngle(rotate->getAngle());
    const double t = wrapAngle(targetAngle);
    // From h = 3.0 to t = -3.0 the difference is -6.0, which becomes about +0.283. The 1e-10
    // margin leaves a half turn with rounding error in its original direction.
    double delta = t - h;
    if (delta - 1e-10 > kPi)
        delta -= 2.0 * kPi;
    else if (delta + 1e-10 < -kPi)
        delta += 2.0 * kPi;
    // The sign lives in the direction alone; the executor adds or subtracts the travelled distance
    // by it, so the lengths are magnitudes.
    rotate->setAngleDir(delta);
    rotate->setSMax(std::fabs(delta));
    rotate->setLen(rotate->getSMax());
    rotate->setOrigLen(rotate->getSMax());
    rotate->setRotFollow(true);

    // A non-finite angle is no turn that could be made: an infinite one would otherwise pass the
    // size check below as an endless rotation.
    if (!std::isfinite(delta) || !(std::fabs(delta) > 1e-10)) {
        // The rotation is not in the list yet, so nothing else would free it.
        delete rotate;
        return m_moves;
    }

    const double zLift = rotZPoint + (params ? params->getAxisOffset(2) : 0.0);
    const bool zEnabled = params ? params->isAxisEnabled(2) : false;
    // Without params zEnabled is false, so the turn is made in place.
    if (zLift - S.value(2) > 1e-7 && minUpRotSegAngle < std::fabs(delta) && zEnabled) {
        rotate->setRotateTargetAt(2, zLift);
        Vector6 U = S;
        U.at(2) = zLift;
        // Copied because the second makeTraverse call deletes the segment returned by the first.
        auto *up = new PathSegment(*makeTraverse(S, U, limits));
        up->setRotFollow(false);
        auto *down = new PathSegment(*makeTraverse(U, S, limits));
        down->setRotFollow(false);
        m_moves << up << new PathSegment(TP_EMPTY) << rotate << new PathSegment(TP_EMPTY) << down;
    } else {
        m_moves << rotate;
    }
    for (PathSegment *seg : qAsConst(m_moves)) {
        // The executor reports lines for command numbers from 0 up, so these inserted moves
        // announce none.
        seg->setCommNr(-1);
        seg->setLine(0);
        seg->setOrigLine(0);
    }
    return m_moves;
}

PathSegment *RotationMoveBuilder::makeTraverse(const Vector6 &p, const Vector6 &q, const MaxMotionValues &limits)
{
    delete m_traverse;
    m_traverse = new PathSegment(TP_STRAIGHT_TRAVERSE);
    PathSegment *seg = m_traverse;
    seg->setMaxMotionValues(limits);
    seg->setLine(0);
    seg->setExecValue(0.0);
    seg->setStartPos(p);
    seg->setEndPos(q);
    seg->setFeed(0.0);
    const double len = q.minus(p).norm();
    seg->setLen(len);
    seg->setOrigLen(len);
    // Column 0 is the unit direction and column 1 the start. A move from the origin to X3 Y4 has
    // length 5 and direction 0.6, 0.8; a zero length gets a zero direction.
    GeomBlock g = GeomBlock::Zero();
    for (int i = 0; i < 6; ++i) {
        g(i, 0) = len > 0.0 ? (q.value(i) - p.value(i)) / len : 0.0;
        g(i, 1) = p.value(i);
    }
    seg->setGeomBlock(g);
    seg->setStartCut(0.0);
    seg->setEndCut(0.0);
    seg->setSMax(len);
    const double dx = q.value(0) - p.value(0);
    const double dy = q.value(1) - p.value(1);
    // A tangent angle needs a direction in XY, so a vertical or nearly zero move must not steer
    // the rotary axis.
    seg->setRotFollow(std::fabs(q.value(2) - p.value(2)) < 1e-7 && std::sqrt(dx * dx + dy * dy) > 1e-5);
    return seg;
}

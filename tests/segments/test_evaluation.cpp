/*
 * Checks how a path segment is evaluated along its length: positions, the first three derivatives
 * by path length, and the direction and turning rate of its tangent. A seeded generator makes
 * moves, arcs, fitted free arcs and blends, and the broad tests compare the evaluation routes with
 * each other, with finite differences or with the programmed end points. The remaining tests use
 * small segments whose values can be worked out by hand. The order of calls matters throughout: a
 * segment is built or given its data first, then its cuts are set, then its usable length is
 * updated, and only then is it evaluated.
 */
#include "base/mathconstants.h"
#include "segments/pathoptymalizator.h"
#include "segments/trajangles.h"
#include "segmenttestutil.h"

#include <QRandomGenerator>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace segtest;

namespace {

// A segment with the text that names it in failure messages. For moves and arcs the text is the
// very block the segment was built from, though the random start point is not in it.
struct Generated
{
    QString what;
    PathSegment segment;
};

// Random built moves, arcs (all planes, helix, rotary axes, cuts), free arcs and blends.
QList<Generated> generateSegments(Params &params, int count, quint32 seed)
{
    // A fixed seed gives the same sequence on each run, so a failing segment comes back when the
    // test is repeated. Adding or reordering draws below changes every segment that follows.
    QRandomGenerator rng(seed);
    auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * rng.generateDouble();
    };
    QList<Generated> out;
    PathOptymalizator optimiser(&params);
    // The kind follows from the number already stored, so the four kinds take equal shares: 200
    // segments are 50 of each. An attempt that stores nothing is repeated as the same kind with
    // fresh numbers.
    while (out.size() < count) {
        const Vector6 start(uniform(-50, 50), uniform(-50, 50), uniform(-50, 50), uniform(-3, 3), 0, uniform(-1, 1));
        const int kind = out.size() % 4;
        if (kind == 0) {
            const QString text = QStringLiteral("G1 X%1 Y%2 Z%3 A%4")
                                         .arg(uniform(-50, 50))
                                         .arg(uniform(-50, 50))
                                         .arg(uniform(-50, 50))
                                         .arg(uniform(-90, 90));
            PathSegment s = segment(text);
            s.build(start, &params);
            // Cuts are fractions of the segment's length, so two cuts below 0.3 leave more than
            // 0.4 of the move. The usable length has to be updated after them, or it would still
            // describe the uncut move.
            s.setStartCut(uniform(0, 0.3));
            s.setEndCut(uniform(0, 0.3));
            s.updateSMax();
            out.append({text, s});
        } else if (kind == 1) {
            params.setPlane(static_cast<Plane>(rng.bounded(3)));
            const double r = uniform(1, 30);
            const double a0 = uniform(-kPi, kPi);
            const double a1 = uniform(-kPi, kPi);
            // Centre relative to the start, end on the same circle; helix on the third axis.
            double p[3] = {start.value(0), start.value(1), start.value(2)};
            // f and g are the plane's first and second axis and t is the helix axis. The pairs run
            // in cyclic order, X-Y, Y-Z and Z-X, so the XZ plane has Z first; swapping f and g
            // there would reverse the sense of G2 and G3.
            int f = 0, g = 1, t = 2;
            if (params.getPlane() == PLANE_XZ) {
                f = 2;
                g = 0;
                t = 1;
            } else if (params.getPlane() == PLANE_YZ) {
                f = 1;
                g = 2;
                t = 0;
            }
            // The centre is placed so that the start lies on the circle at angle a0. A start at
            // (10, 0) with r = 5 and a0 = 0 gives the centre (5, 0), hence an offset of -5.
            const double cf = p[f] - r * std::cos(a0);
            const double cg = p[g] - r * std::sin(a0);
            double e[3];
            e[f] = cf + r * std::cos(a1);
            e[g] = cg + r * std::sin(a1);
            e[t] = p[t] + uniform(-20, 20);
            const char letters[3] = {'I', 'J', 'K'};
            // Seventeen significant digits bring a double back unchanged from text. With the
            // default six, the end would lie on a slightly different radius from the start, which
            // never passes through text. An exponent such as 1e-05 does no harm, as words() takes
            // only the first character of a part as its letter.
            const QString text = QStringLiteral("G%1 X%2 Y%3 Z%4 C%5 %6%7 %8%9")
                                         .arg(rng.bounded(2) ? 2 : 3)
                                         .arg(e[0], 0, 'g', 17)
                                         .arg(e[1], 0, 'g', 17)
                                         .arg(e[2], 0, 'g', 17)
                                         .arg(uniform(-45, 45))
                                         .arg(QLatin1Char(letters[f]))
                                         .arg(cf - p[f], 0, 'g', 17)
                                         .arg(QLatin1Char(letters[g]))
                                         .arg(cg - p[g], 0, 'g', 17);
            PathSegment s = segment(text);
            s.build(start, &params);
            s.setStartCut(uniform(0, 0.2));
            s.setEndCut(uniform(0, 0.2));
            s.updateSMax();
            // The store is shared by all the segments, so the plane is put back before the next
            // one is built.
            params.setPlane(PLANE_XY);
            out.append({text, s});
        } else if (kind == 2) {
            // A polyline on a tilted circle, fitted into one free arc.
            const double r = uniform(5, 40);
            // The third component is at least 0.2, so the normal cannot have zero length when it
            // is normalised.
            Eigen::Vector3d n(uniform(-1, 1), uniform(-1, 1), uniform(0.2, 1));
            n.normalize();
            // u and v are unit vectors at right angles in the circle's plane, so c + r (cos u +
            // sin v) stays at distance r from c. The start point serves as the centre here, not as
            // a point of the path.
            const Eigen::Vector3d u = n.unitOrthogonal();
            const Eigen::Vector3d v = n.cross(u);
            const Eigen::Vector3d c(start.value(0), start.value(1), start.value(2));
            QList<QSharedPointer<PathSegment>> moves;
            const int pieces = 12;
            // In radians over the whole polyline: at most 4.0 / 12, about 0.33, for each chord,
            // and arcs of more than half a turn occur too.
            const double sweep = uniform(0.5, 4.0);
            for (int i = 0; i < pieces; ++i) {
                auto at = [&](double k) {
                    const Eigen::Vector3d q = c + r * (std::cos(sweep * k) * u + std::sin(sweep * k) * v);
                    return Vector6(q.x(), q.y(), q.z(), 0.1 * k, 0, 0);
                };
                auto m = QSharedPointer<PathSegment>::create(TP_STRAIGHT_FEED);
                m->setStartPos(at(double(i) / pieces));
                m->setEndPos(at(double(i + 1) / pieces));
                // These moves are filled in by hand instead of by build(), so the length has to be
                // set as well.
                m->setLen(m->getEndPos().minus(m->getStartPos()).norm());
                m->setCommNr(i);
                moves.append(m);
            }
            QMap<int, QSharedPointer<PathSegment>> map;
            // The result is the index of the last move taken into the arc. Anything but 11 means
            // that not all twelve moves were fitted, and the draw is dropped.
            if (optimiser.buildFreeArc(moves, map, 0, pieces - 1) != pieces - 1)
                continue;
            PathSegment s = *map.value(0);
            s.setStartCut(uniform(0, 0.2));
            s.setEndCut(uniform(0, 0.2));
            s.updateSMax();
            out.append({QStringLiteral("free arc r=%1 sweep=%2").arg(r).arg(sweep), s});
        } else {
            PathSegment s(TP_POLY_BLEND);
            PolyCoefs c;
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 6; ++j)
                    c(i, j) = uniform(-2, 2);
            s.setPolyCoefs(c);
            s.setLen(uniform(0.5, 2));
            // A blend gets its range directly, as it has no cuts. Its length is drawn
            // independently of the coefficients, and it has no programmed end points.
            s.setSMax(s.getLen());
            out.append({QStringLiteral("blend"), s});
        }
    }
    return out;
}

} // namespace

// The derivative of order k + 1 agrees with the central difference of order k along every type.
TEST(PathEvaluation, DerivativesAgreeWithFiniteDifferences)
{
    Machine m;
    const QList<Generated> list = generateSegments(m.params, 200, 77);
    for (const Generated &g : list) {
        const PathSegment &s = g.segment;
        const double smax = s.getSMax();
        // At the fractions 0 and 1 one of the two difference points lies outside the segment, so
        // the evaluation must continue smoothly past both ends.
        for (double f : {0.0, 0.13, 0.5, 0.87, 1.0}) {
            const double at = f * smax;
            // The step grows with the segment: 0.004 for a length of 40, and never below 1e-4. Too
            // small a step would lose the difference in rounding.
            const double h = 1e-4 * std::max(1.0, smax);
            for (int order = 0; order < 3; ++order) {
                const Vector6 lo = s.Path6(at - h, order);
                const Vector6 hi = s.Path6(at + h, order);
                const Vector6 d = s.Path6(at, order + 1);
                for (int i = 0; i < 6; ++i) {
                    const double fd = (hi.value(i) - lo.value(i)) / (2 * h);
                    // The tolerance is absolute for small values and relative for large ones: 1e-5
                    // up to a derivative of 1, but 2e-3 for one of 200.
                    const double scale = std::max({1.0, std::fabs(d.value(i)), std::fabs(fd)});
                    EXPECT_NEAR(fd, d.value(i), 1e-5 * scale)
                            << g.what.toStdString() << " order " << order << " axis " << i << " s " << at;
                }
            }
        }
    }
}

// The three derivative blocks the corner linker reads are Path6's values, bit for bit, for every
// kind of segment.
TEST(PathEvaluation, PathDerivativesAreThePathValues)
{
    Machine m;
    for (const Generated &g : generateSegments(m.params, 80, 13)) {
        const PathSegment &s = g.segment;
        for (double f : {0.0, 0.4, 1.0}) {
            const double at = f * s.getSMax();
            // The 18 values are three blocks of six axes, one block per order: order 2 of axis 1
            // is at index 13.
            const std::array<double, 18> d = s.pathDerivatives(at);
            for (int order = 0; order < 3; ++order) {
                const Vector6 p = s.Path6(at, order);
                for (int i = 0; i < 6; ++i)
                    EXPECT_EQ(d[static_cast<size_t>(order * 6 + i)], p.value(i))
                            << g.what.toStdString() << " order " << order << " axis " << i;
            }
        }
    }
}

// The interpolator's one evaluation of position and three derivatives gives Path6 of each order
// bit for bit (signs of zero included), inside the segment and where it extrapolates, for every
// kind of segment; where Path6 throws, it throws the same text.
TEST(PathEvaluation, PositionAndThreeDerivativesAreThePathValues)
{
    Machine m;
    // Comparing doubles with == takes 0.0 and -0.0 as equal, so the bit patterns are compared as
    // integers. The copy through memcpy is the well-defined way to read them.
    const auto bits = [](double v) {
        quint64 b = 0;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    QList<Generated> list = generateSegments(m.params, 160, 29);
    // Rotate and dwell segments are added by hand, since the generator makes neither.
    PathSegment rotate(TP_ROTATE);
    rotate.setRotateTarget(Vector6(1, 2, 3, 4, 5, 6));
    list.append({QStringLiteral("rotate"), rotate});
    list.append({QStringLiteral("dwell"), PathSegment(TP_DWELL)});
    for (const Generated &g : list) {
        const PathSegment &s = g.segment;
        const double smax = s.getSMax();
        // For a length of 10 these are 0, -0, 3.7, 10, -3.5 and 17, and then a value whose square
        // already overflows a double.
        for (double at : {0.0, -0.0, 0.37 * smax, smax, -0.25 * smax - 1.0, 1.5 * smax + 2.0, 1e300}) {
            Vector6 d[4];
            const QString error = errorOf([&] { s.Path6UpTo3(at, d); });
            QString expectedError = QStringLiteral("(no error)");
            // The orders are tried upwards and the loop stops at the first that throws, so that
            // order's text is the one the combined call has to give.
            for (int order = 0; order < 4 && expectedError == QStringLiteral("(no error)"); ++order)
                expectedError = errorOf([&] { s.Path6(at, order); });
            ASSERT_EQ(error, expectedError) << g.what.toStdString() << " s " << at;
            if (error != QStringLiteral("(no error)"))
                continue;
            for (int order = 0; order < 4; ++order) {
                const Vector6 p = s.Path6(at, order);
                for (int i = 0; i < 6; ++i)
                    EXPECT_EQ(bits(d[order].value(i)), bits(p.value(i)))
                            << g.what.toStdString() << " s " << at << " order " << order << " axis " << i;
            }
        }
        // Only the outcome is compared here: both ways must throw the same text, or neither may
        // throw. The second lambda ends by itself at the first order that throws.
        for (double at : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
            Vector6 d[4];
            EXPECT_EQ(errorOf([&] { s.Path6UpTo3(at, d); }), errorOf([&] {
                          for (int order = 0; order < 4; ++order)
                              s.Path6(at, order);
                      }))
                    << g.what.toStdString();
        }
    }
}

// Ends: the uncut start and end of every built move and arc are its programmed points (an arc
// centre from I, J, K is settled in single precision, so arcs agree to about 1e-6), and the
// first derivative of a move along its path has unit XYZ length (or unit ABC length when it is
// rotary-only).
TEST(PathEvaluation, EndsAndUnitSpeed)
{
    Machine m;
    for (const Generated &g : generateSegments(m.params, 120, 5)) {
        PathSegment s = g.segment;
        // A generated blend has only coefficients and a length, so there are no end points to
        // compare it with.
        if (s.getType() == TP_POLY_BLEND)
            continue;
        s.setStartCut(0);
        s.setEndCut(0);
        s.updateSMax();
        const Vector6 a = s.Path6(0, 0);
        const Vector6 b = s.Path6(s.getSMax(), 0);
        const double tol = s.getType() == TP_ARC_FEED ? 1e-5 : 1e-9;
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(a.value(i), s.getStartPos().value(i), tol) << g.what.toStdString() << " axis " << i;
            EXPECT_NEAR(b.value(i), s.getEndPos().value(i), tol) << g.what.toStdString() << " axis " << i;
        }
        // The generated moves and arcs all travel in XYZ, so the XYZ length is the one checked. On
        // a helix the third axis counts towards it.
        const Vector6 d = s.Path6(s.getSMax() * 0.3, 1);
        EXPECT_NEAR(std::sqrt(d.value(0) * d.value(0) + d.value(1) * d.value(1) + d.value(2) * d.value(2)), 1.0, 1e-9)
                << g.what.toStdString();
    }
}

// Cases with values known by hand: a cut, a closed circle, the axis order of the XZ plane,
// segments that stand still, and an arc without words.
TEST(PathEvaluation, EdgeCases)
{
    Machine m;
    // A straight move with a start cut starts at the cut point.
    PathSegment line = segment(QStringLiteral("G1 X10"));
    line.build(Vector6(), &m.params);
    // A cut of 0.2 on a move of 10 takes away 2, so s = 0 is at X2 and 8 remain.
    line.setStartCut(0.2);
    line.updateSMax();
    EXPECT_NEAR(line.Path6(0, 0).value(0), 2.0, 1e-12);
    EXPECT_NEAR(line.getSMax(), 8.0, 1e-12);
    // A straight move has no second or third derivative, and orders outside 0 to 3 give zero too
    // instead of an error.
    for (int order : {2, 3, 4, -1})
        EXPECT_EQ(line.Path6(0.5, order).norm(), 0.0) << order;

    // A full G2 circle in XY: closed, and its tangent at the start is perpendicular to the radius
    // and clockwise.
    PathSegment circle = segment(QStringLiteral("G2 X10 Y0 I-5 J0"));
    // The end equals the start, but the centre offset makes this a whole turn of radius 5 about
    // (5, 0), not an arc of no length.
    circle.build(Vector6(10, 0, 0, 0, 0, 0), &m.params);
    circle.updateSMax();
    const Vector6 p0 = circle.Path6(0, 0);
    const Vector6 p1 = circle.Path6(circle.getSMax(), 0);
    EXPECT_NEAR(p0.minus(p1).norm(), 0.0, 1e-9);
    const Vector6 t = circle.Path6(0, 1);
    EXPECT_NEAR(t.value(0), 0.0, 1e-12);
    EXPECT_NEAR(t.value(1), -1.0, 1e-12); // at (10, 0) about (5, 0), clockwise runs towards -Y
    EXPECT_EQ(circle.Path6(1, 4).norm(), 0.0);

    // XZ: the circle's first coordinate is Z.
    m.params.setPlane(PLANE_XZ);
    // From Z1 to X1 about the origin is a quarter turn with Z as the first axis, so the middle is
    // at 45 degrees. With X first, G3 would take the other three quarters and the middle would
    // have both coordinates negative.
    PathSegment xz = segment(QStringLiteral("G3 X1 Z0 I0 K-1"));
    xz.build(Vector6(0, 0, 1, 0, 0, 0), &m.params);
    xz.updateSMax();
    const Vector6 mid = xz.Path6(xz.getSMax() / 2, 0);
    EXPECT_NEAR(mid.value(2), std::cos(kPi / 4), 1e-7);
    EXPECT_NEAR(mid.value(0), std::sin(kPi / 4), 1e-7);

    // A rotate segment stands at its target; unknown types give zero.
    PathSegment rotate(TP_ROTATE);
    rotate.setRotateTarget(Vector6(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(rotate.Path6(0.7, 0).value(3), 4.0);
    EXPECT_EQ(rotate.Path6(0.7, 1).norm(), 0.0);
    EXPECT_EQ(PathSegment(TP_DWELL).Path6(0, 0).norm(), 0.0);

    // A zero arc stands at its start, whatever s.
    PathSegment zero = segment(QStringLiteral("G2"));
    zero.build(Vector6(1, 2, 3, 4, 5, 6), &m.params);
    EXPECT_NEAR(zero.Path6(0, 0).minus(Vector6(1, 2, 3, 4, 5, 6)).norm(), 0.0, 1e-12);
}

TEST(PathEvaluation, NonFiniteResultsAreErrorsNotPositions)
{
    Machine m;
    PathSegment line = segment(QStringLiteral("G1 X10"));
    line.build(Vector6(), &m.params);
    for (double s : {std::nan(""), double(INFINITY)}) {
        EXPECT_NE(errorOf([&] { line.Path6(s, 0); }), QStringLiteral("(no error)")) << s;
        // The block of derivatives has to fail with the same text as the position, so a caller
        // sees one error whichever way it asks.
        EXPECT_EQ(errorOf([&] { line.pathDerivatives(s); }), errorOf([&] { line.Path6(s, 0); })) << s;
    }
    PathSegment blend(TP_POLY_BLEND);
    PolyCoefs c = PolyCoefs::Zero();
    c(0, 4) = 1.0;
    blend.setPolyCoefs(c);
    // A derivative and a tangent angle must refuse a NaN as well, not just a position.
    EXPECT_NE(errorOf([&] { blend.Path6(std::nan(""), 1); }), QStringLiteral("(no error)"));
    EXPECT_NE(errorOf([&] { blend.tangentAngle(std::nan(""), 1, 0); }), QStringLiteral("(no error)"));
}

TEST(PathEvaluation, TangentAngleAndRotationAngle)
{
    Machine m;
    PathSegment line = segment(QStringLiteral("G1 X10"));
    line.build(Vector6(), &m.params);
    line.updateSMax();
    // Without rotation following, both angles hold -1000 as the mark for no angle, and the line's
    // tangent angle is then the third argument, here 0.25. Once following is on, the real
    // direction 0 is returned instead.
    line.updateRotAngle(0.0);
    EXPECT_EQ(line.getAngle(), -1000.0);
    EXPECT_EQ(line.getAngleDir(), -1000.0);
    EXPECT_EQ(line.tangentAngle(1, 0, 0.25), 0.25);
    line.setRotFollow(true);
    line.updateRotAngle(0.0);
    EXPECT_EQ(line.getAngle(), 0.0);
    EXPECT_EQ(line.getAngleDir(), 0.0);
    EXPECT_EQ(line.tangentAngle(1, 0, 0.25), 0.0);
    line.updateRotAngle(3.0); // 0 + 3 stays, the direction change is still 0
    EXPECT_DOUBLE_EQ(line.getAngle(), 3.0);
    EXPECT_NEAR(line.getAngleDir(), 0.0, 1e-12);

    // A quarter circle G3 from +X about the origin: tangent from +Y (π/2) to -X (π).
    PathSegment arc = segment(QStringLiteral("G3 X0 Y5 I-5 J0"));
    arc.build(Vector6(5, 0, 0, 0, 0, 0), &m.params);
    arc.updateSMax();
    arc.setRotFollow(true);
    arc.updateRotAngle(0.0);
    EXPECT_NEAR(arc.getAngle(), kPi / 2, 1e-12);
    EXPECT_NEAR(arc.getAngleDir(), kPi / 2, 1e-12);
    EXPECT_NEAR(arc.tangentAngle(arc.getSMax(), 0, 0), kPi, 1e-12);
    // The second argument selects the kind: 0 is the direction, 1 its rate of change along the
    // path, and higher ones the further derivatives. An arc turns at a constant rate, so kind 2 is
    // zero.
    EXPECT_NEAR(arc.tangentAngle(0, 1, 0), 1.0 / 5.0, 1e-12); // 1 / R
    EXPECT_EQ(arc.tangentAngle(0, 2, 0), 0.0);

    // The free arc of a polyline on the same circle turns at 1 / R too.
    QList<QSharedPointer<PathSegment>> moves;
    // Sixteen chords of π/32 each, with their ends on the circle. The first chord points π/64 past
    // +Y, so the π/2 expected below shows that the tangent comes from the fitted circle and not
    // from the chord.
    for (int i = 0; i < 16; ++i) {
        auto mv = QSharedPointer<PathSegment>::create(TP_STRAIGHT_FEED);
        const double a0 = kPi / 2 * i / 16;
        const double a1 = kPi / 2 * (i + 1) / 16;
        mv->setStartPos(Vector6(5 * std::cos(a0), 5 * std::sin(a0), 0, 0, 0, 0));
        mv->setEndPos(Vector6(5 * std::cos(a1), 5 * std::sin(a1), 0, 0, 0, 0));
        mv->setLen(mv->getEndPos().minus(mv->getStartPos()).norm());
        moves.append(mv);
    }
    PathOptymalizator optimiser(&m.params);
    QMap<int, QSharedPointer<PathSegment>> map;
    // This has to stop the test on failure, because first() must not be called on an empty map.
    ASSERT_EQ(optimiser.buildFreeArc(moves, map, 0, 15), 15);
    PathSegment free = *map.first();
    free.updateSMax();
    EXPECT_NEAR(free.tangentAngle(1.0, 1, 0), 0.2, 1e-12);
    EXPECT_NEAR(free.tangentAngle(0.0, 0, 0), kPi / 2, 1e-12);
    free.setRotFollow(true);
    free.updateRotAngle(0.0);
    // The direction change covers the whole arc: a quarter turn, as for the G3 arc above.
    EXPECT_NEAR(free.getAngleDir(), kPi / 2, 1e-12);
}

// The turning-rate kinds of a blend agree with the finite differences of its tangent direction.
TEST(PathEvaluation, BlendTurningRateMatchesTangentDirection)
{
    QRandomGenerator rng(3);
    for (int k = 0; k < 50; ++k) {
        PathSegment blend(TP_POLY_BLEND);
        PolyCoefs c;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                c(i, j) = rng.generateDouble() * 2 - 1;
        c(0, 4) += 3.0; // keep the tangent away from zero
        blend.setPolyCoefs(c);
        blend.setAngle(rng.generateDouble() * 6 - 3);
        // Between 0.2 and 0.8, so s - h and s + h both stay within 0 to 1.
        const double s = 0.2 + 0.6 * rng.generateDouble();
        const double h = 1e-4;
        // Directions jump by a full turn at ±π. Between 3.1415 and -3.1415 the plain difference is
        // -6.283, which would give a rate near -31000; wrapped it is about 0.00019, a rate near
        // 0.9.
        auto unwrapped = [&](double a, double b) {
            return wrapAngle(b - a);
        };
        const double rate = unwrapped(blend.tangentAngle(s - h, 0, 0), blend.tangentAngle(s + h, 0, 0)) / (2 * h);
        EXPECT_NEAR(blend.tangentAngle(s, 1, 0), rate, 1e-6 * std::max(1.0, std::fabs(rate))) << k;
        // Kinds 2 and 3 are each checked against differences of the kind below. Those are rates,
        // not directions, so they need no wrapping.
        for (int kind = 1; kind < 3; ++kind) {
            const double fd = (blend.tangentAngle(s + h, kind, 0) - blend.tangentAngle(s - h, kind, 0)) / (2 * h);
            const double d = blend.tangentAngle(s, kind + 1, 0);
            EXPECT_NEAR(d, fd, 1e-5 * std::max(1.0, std::fabs(d))) << k << " kind " << kind;
        }
    }
}

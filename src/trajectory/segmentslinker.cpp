#include "trajectory/segmentslinker.h"
#include "base/mathconstants.h"

#include "config/configlist.h"
#include "config/confignumber.h"
#include "segments/pathsegment.h"
#include "trajectory/lagrangequintic.h"
#include "trajectory/trajectorylog.h"

#include <Eigen/Core>
#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unsupported/Eigen/Polynomials>
#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace {

bool isLinkable(int type)
{
    return type == TP_STRAIGHT_TRAVERSE || type == TP_STRAIGHT_FEED || type == TP_ARC_FEED || type == TP_ARC_FREE_FEED
           || type == TP_G32_THREAD;
}

bool isBlendable(int type)
{
    return type == TP_STRAIGHT_FEED || type == TP_ARC_FEED || type == TP_ARC_FREE_FEED;
}

bool bothRotaryOnly(const PathSegment *a, const PathSegment *b)
{
    return a->isRotaryOnly() && b->isRotaryOnly();
}

// Path parameter of the programmed end of a segment (its end before any cut).
double programmedEnd(const PathSegment *seg)
{
    return seg->getLen() - seg->getStartCutLen();
}

Vector3 part(const Vector6 &v, bool rotary)
{
    const int o = rotary ? 3 : 0;
    return Vector3(v.value(o), v.value(o + 1), v.value(o + 2));
}

double distance3(const Vector3 &a, const Vector3 &b)
{
    return a.minus(b).norm();
}

double distance6(const Vector6 &a, const Vector6 &b)
{
    return a.minus(b).norm();
}

// Path derivatives of seg at path parameter s.
SegmentsLinker::EndValues endValues(const PathSegment *seg, double s)
{
    return seg->pathDerivatives(s);
}

// The first guess of a blend's parameter length per unit of cut, from the corner angle.
double lengthFactor(double theta)
{
    const double t2 = theta * theta;
    const double t3 = t2 * theta;
    const double t4 = t3 * theta;
    const double t5 = t4 * theta;
    return 1.6631138291815488 * theta - 0.0000697948917834125 - 0.42725413383120503 * t2 - 0.008027513392412089 * t3
           + 0.023504781809389856 * t4 - 0.0034274308797286636 * t5;
}

bool isCurved(int type)
{
    return type == TP_ARC_FEED || type == TP_ARC_FREE_FEED;
}

using Point = std::array<double, 3>;

double pointSegmentDistance(const Point &p, const Point &a, const Point &b)
{
    double ab2 = 0.0;
    double dot = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double ab = b[i] - a[i];
        ab2 += ab * ab;
        dot += ab * (p[i] - a[i]);
    }
    const double t = ab2 > 0.0 ? std::min(1.0, std::max(0.0, dot / ab2)) : 0.0;
    double d2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d = p[i] - a[i] - t * (b[i] - a[i]);
        d2 += d * d;
    }
    return std::sqrt(d2);
}

Point xyz(const Vector6 &v)
{
    return {v.value(0), v.value(1), v.value(2)};
}

// A blend's parameter length must be a finite number above zero for the curve to be run.
bool hasUsableLength(const PathSegment &blend)
{
    const double L = blend.getLen();
    return L > 0.0 && std::isfinite(L);
}

} // namespace

// The programmed path next to a corner that has an arc on one side, as a polyline over the
// longest cut the search may try: the distance of a blend from it is the blend's deviation. Next
// to an arc the blend's middle point is not where it strays farthest, so the distance from the
// corner alone can hide a larger deviation.
struct SegmentsLinker::DeviationProbe
{
    static constexpr int kPathPoints = 24; // per side
    static constexpr int kBlendPoints = 12;
    static constexpr int kRefineSteps = 10;

    DeviationProbe(const PathSegment *seg1, const PathSegment *seg2, double cut)
    {
        const double end1 = programmedEnd(seg1);
        for (int i = 0; i <= kPathPoints; ++i)
            path.append(xyz(seg1->Path6(end1 - cut + cut * i / kPathPoints, 0)));
        const double start2 = -seg2->getStartCutLen();
        for (int i = 1; i <= kPathPoints; ++i)
            path.append(xyz(seg2->Path6(start2 + cut * i / kPathPoints, 0)));
        // How far the chords fall inside the arcs: added to every distance, so that the
        // polyline never makes a blend look closer to the path than it is.
        const double step = cut / kPathPoints;
        for (int i = 0; i < kPathPoints; ++i) {
            chordError = std::max(chordError, midDistance(seg1->Path6(end1 - cut + step * (i + 0.5), 0), i));
            chordError = std::max(chordError, midDistance(seg2->Path6(start2 + step * (i + 0.5), 0), kPathPoints + i));
        }
    }

    double midDistance(const Vector6 &onPath, int i) const
    {
        const Point p = xyz(onPath);
        double d2 = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double d = p[k] - 0.5 * (path[i][k] + path[i + 1][k]);
            d2 += d * d;
        }
        return std::sqrt(d2);
    }

    double distanceAt(const PathSegment *blend, double s) const
    {
        const Point p = xyz(blend->Path6(s, 0));
        double best = std::numeric_limits<double>::max();
        for (int i = 0; i + 1 < path.size(); ++i)
            best = std::min(best, pointSegmentDistance(p, path[i], path[i + 1]));
        return best;
    }

    double deviation(const PathSegment *blend) const
    {
        const double L = blend->getLen();
        double d[kBlendPoints + 1];
        d[0] = distanceAt(blend, 0.0);
        d[kBlendPoints] = distanceAt(blend, L);
        double worst = std::max(d[0], d[kBlendPoints]);
        for (int k = 1; k < kBlendPoints; ++k) {
            d[k] = distanceAt(blend, L * k / kBlendPoints);
            worst = std::max(worst, d[k]);
        }
        // Each farthest point lies between the samples next to a sample farther than both its
        // neighbours (a blend that crosses the path strays on both sides): a golden section
        // search there finds it, so that an accepted blend does not stray past its tolerance by
        // what falls between two samples (a few per cent next to an arc).
        for (int k = 1; k < kBlendPoints; ++k) {
            if (d[k] >= d[k - 1] && d[k] >= d[k + 1])
                worst = std::max(worst, refine(blend, L * (k - 1) / kBlendPoints, L * (k + 1) / kBlendPoints));
        }
        return worst + chordError;
    }

    // The largest distance from the path in [lo, hi], around one hump.
    double refine(const PathSegment *blend, double lo, double hi) const
    {
        constexpr double kInvPhi = 0.6180339887498949;
        double x1 = hi - kInvPhi * (hi - lo);
        double x2 = lo + kInvPhi * (hi - lo);
        double f1 = distanceAt(blend, x1);
        double f2 = distanceAt(blend, x2);
        for (int i = 0; i < kRefineSteps; ++i) {
            if (f1 > f2) {
                hi = x2;
                x2 = x1;
                f2 = f1;
                x1 = hi - kInvPhi * (hi - lo);
                f1 = distanceAt(blend, x1);
            } else {
                lo = x1;
                x1 = x2;
                f1 = f2;
                x2 = lo + kInvPhi * (hi - lo);
                f2 = distanceAt(blend, x2);
            }
        }
        return std::max(f1, f2);
    }

    QVarLengthArray<Point, 2 * kPathPoints + 2> path;
    double chordError = 0.0;
};

namespace { } // namespace

SegmentsLinker::SegmentsLinker(QObject *parent)
    : QObject(parent), m_minPolyAngle(kMinPolyAngleFloor), m_configName(QStringLiteral("segmentsLinker"))
{ }

SegmentsLinker::~SegmentsLinker()
{
    clearJoint();
}

void SegmentsLinker::clearJoint()
{
    delete m_joint;
    m_joint = nullptr;
}

PathSegment *SegmentsLinker::linkSegments(PathSegment *seg1, PathSegment *seg2, const MaxMotionValues &limits,
                                          bool fixedCut, double override)
{
    clearJoint();
    if (!seg1 || !seg2)
        return nullptr;
    if (!(override >= 1e-10))
        override = 1e-10;
    if (isLinkable(seg1->getType()) && isLinkable(seg2->getType())) {
        try {
            makeJoint(seg1, seg2, limits, fixedCut, override);
        } catch (const QString &e) {
            // A geometry that cannot be evaluated gets no blend: the corner becomes an exact stop.
            qCWarning(lcTrajectory) << "SegmentsLinker::linkSegments:" << e;
            clearJoint();
            seg1->setEndCut(0.0);
            seg1->updateSMax();
            seg2->setStartCut(0.0);
            seg2->updateSMax();
            m_joint = new PathSegment(TP_EMPTY);
            m_joint->setSegStartPos(seg1->getSegStartPos());
            m_joint->setSegEndPos(seg1->getSegEndPos());
        }
    }
    return m_joint;
}

void SegmentsLinker::makeJoint(PathSegment *seg1, PathSegment *seg2, const MaxMotionValues &limits, bool fixedCut,
                               double override)
{
    const bool rotary = bothRotaryOnly(seg1, seg2);
    // A tangent joint where the curvature changes (an arc meeting a line or an arc of another
    // radius or turn) is blended too: run as it is, the path acceleration v²/R would switch on or
    // off within one sample, whatever the jerk limit.
    bool blend = isBlendable(seg1->getType()) && isBlendable(seg2->getType())
                 && (tangentsDiffer(seg1, seg2) || curvaturesDiffer(seg1, seg2));
    if (blend)
        blend = distance6(seg1->Path6(seg1->getSMax(), 0), seg2->Path6(0.0, 0)) > 1e-10;
    if (blend) {
        const double threshold = rotary ? kMinPolyAngleFloor : m_minPolyAngle + kAngleMargin;
        blend = cornerAngle(seg1, seg2, 0.0) > threshold;
    }
    if (blend)
        blend = seg1->isRotFollow() == seg2->isRotFollow();

    if (blend) {
        addPolySegment(seg1, seg2, limits, fixedCut, override);
    } else {
        seg1->setEndCut(0.0);
        seg1->updateSMax();
        seg2->setStartCut(0.0);
        seg2->updateSMax();
        const bool hardType = seg1->getType() == TP_STRAIGHT_TRAVERSE || seg1->getType() == TP_G32_THREAD
                              || seg2->getType() == TP_STRAIGHT_TRAVERSE || seg2->getType() == TP_G32_THREAD;
        // A curvature step that is not blended (no cut left to blend in) is run through at rest:
        // at speed the path acceleration would step within one sample.
        if (hardType || tangentsDiffer(seg1, seg2) || curvaturesDiffer(seg1, seg2))
            m_joint = new PathSegment(TP_EMPTY);
    }
    if (m_joint) {
        m_joint->setSegStartPos(seg1->getSegStartPos());
        m_joint->setSegEndPos(seg1->getSegEndPos());
    }
}

double SegmentsLinker::cornerAngle(const PathSegment *seg1, const PathSegment *seg2, double x) const
{
    // The tangents of the uncut segments, measured from their programmed ends.
    const Vector6 d1 = seg1->Path6(programmedEnd(seg1) - x, 1);
    const Vector6 d2 = seg2->Path6(x - seg2->getStartCutLen(), 1);
    const bool rotary = bothRotaryOnly(seg1, seg2);
    const Vector3 t1 = part(d1, rotary);
    const Vector3 t2 = part(d2, rotary);
    double dot = 0.0;
    for (int i = 0; i < 3; ++i)
        dot += t1.value(i) * t2.value(i);
    double cosine = -dot / (t1.norm() * t2.norm());
    // Rounding takes the cosine of nearly parallel tangents a hair past 1 or -1: the turn is then
    // the reversal or the straight run it nearly is. Taken as undefined, a reversal whose tangents
    // differ by more than rounding (arcs settled from a start 0.1 µm off, say) would count as a
    // straight run and be blended: the path would turn back a cut short of its point.
    if (std::isfinite(cosine))
        cosine = std::clamp(cosine, -1.0, 1.0);
    const double theta = std::acos(cosine);
    if (std::isnan(theta)) {
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(t1.value(i) + t2.value(i)) > 1e-10)
                return kPi;
        }
        return 0.0;
    }
    return theta;
}

bool SegmentsLinker::tangentsDiffer(const PathSegment *seg1, const PathSegment *seg2) const
{
    // seg1 at its programmed end: a start cut must not move the point past the end of an arc.
    const Vector6 d1 = seg1->Path6(programmedEnd(seg1), 1);
    const Vector6 d2 = seg2->Path6(0.0, 1);
    for (int i = 0; i < 6; ++i) {
        if (std::fabs(d1.value(i) - d2.value(i)) > 1e-10)
            return true;
    }
    return false;
}

bool SegmentsLinker::curvaturesDiffer(const PathSegment *seg1, const PathSegment *seg2) const
{
    // Both at the programmed joint: the second derivative of a path by its length is its
    // curvature vector. 1e-6 per mm is a radius of a kilometre.
    const Vector6 k1 = seg1->Path6(programmedEnd(seg1), 2);
    const Vector6 k2 = seg2->Path6(-seg2->getStartCutLen(), 2);
    for (int i = 0; i < 6; ++i) {
        if (!(std::fabs(k1.value(i) - k2.value(i)) <= 1e-6))
            return true;
    }
    return false;
}

void SegmentsLinker::addPolySegment(PathSegment *seg1, PathSegment *seg2, const MaxMotionValues &limits, bool fixedCut,
                                    double override)
{
    const double b = seg1->getEndCutLen();
    const double u = seg1->getMaxEndCutLen();
    const bool rotary = bothRotaryOnly(seg1, seg2);
    const Vector3 K = part(seg1->Path6(seg1->getSMax() + b, 0), rotary);
    // Next to an arc, the deviation is measured over the whole blend; the largest cut tried is
    // u + (u - b) / 3.
    std::unique_ptr<DeviationProbe> probe;
    if (!rotary && (isCurved(seg1->getType()) || isCurved(seg2->getType())))
        probe.reset(new DeviationProbe(seg1, seg2, std::max(b, u + std::max(0.0, u - b) / 3.0)));

    bool accepted = false;
    double d = b;
    if (!fixedCut && u - b > 1e-10) {
        const double w = u - b;
        const double a[6] = {-b / 2.0, 0.0, w / 3.0, 2.0 * w / 3.0, w, 4.0 * w / 3.0};
        double D[6];
        trialDeviations(seg1, seg2, limits, a, override, K, probe.get(), D);
        int hit = -1;
        for (int i = 1; i <= 4 && hit < 0; ++i) {
            if (std::fabs(D[i] - b) < 1e-10)
                hit = i;
        }
        if (hit >= 0) {
            d = b + a[hit];
        } else if (b >= D[4]) {
            d = u;
        } else if (D[1] >= b) {
            d = b;
        } else {
            double lo = 0.0;
            double hi = 0.0;
            for (int k = 1; k <= 3; ++k) {
                if (D[k] < b && b < D[k + 1]) {
                    lo = b + a[k];
                    hi = b + a[k + 1];
                    break;
                }
            }
            QList<double> xs;
            QList<double> ys;
            for (int j = 0; j < 6; ++j) {
                xs.append(b + a[j]);
                ys.append(D[j]);
            }
            QList<double> q = lagrangeQuinticCoefs(xs, ys);
            bool found = false;
            if (q.size() == 6) {
                q[0] -= b;
                while (!q.isEmpty() && std::fabs(q.last()) <= 1e-16)
                    q.removeLast();
                QList<double> roots;
                QList<bool> realRoot;
                if (q.size() >= 3) {
                    Eigen::VectorXd coefs(q.size());
                    for (int i = 0; i < q.size(); ++i)
                        coefs(i) = q[i];
                    Eigen::PolynomialSolver<double, Eigen::Dynamic> solver;
                    solver.compute(coefs);
                    const auto &r = solver.roots();
                    for (int i = 0; i < r.size(); ++i) {
                        roots.append(r(i).real());
                        realRoot.append(std::fabs(r(i).imag()) <= 1e-16);
                    }
                } else if (q.size() == 2) {
                    roots.append(-q[0] / q[1]);
                    realRoot.append(true);
                }
                for (int i = 0; i < roots.size(); ++i) {
                    if (realRoot[i] && roots[i] >= lo && roots[i] <= hi) {
                        d = roots[i];
                        found = true;
                    }
                }
            }
            if (!found) {
                qCDebug(lcTrajectory) << "interpolation ERROR 2 !!";
                d = b;
            }
        }
        buildBlend(seg1, seg2, limits, d, true, override, K, probe.get());
        if (hasUsableLength(*m_joint) && m_joint->getBlendDeviation() <= b) {
            accepted = true;
        } else {
            d = d - 0.1 * (d - b);
            buildBlend(seg1, seg2, limits, d, true, override, K, probe.get());
            accepted = hasUsableLength(*m_joint) && m_joint->getBlendDeviation() <= b;
        }
    }
    if (!accepted) {
        d = b;
        buildBlend(seg1, seg2, limits, 0.0, false, override, K, probe.get());
    }
    // No length above zero was found for the curve (the first guess falls to zero or below where
    // the tangents at the cut points turn back on each other, or the cut itself is not above
    // zero, and the length search cannot leave that region): such a blend would run backwards
    // along its parameter, so the corner gets no blend and becomes an exact stop.
    if (!hasUsableLength(*m_joint))
        throw QStringLiteral("Blend length %1 at line %2 is not above zero")
                .arg(m_joint->getLen())
                .arg(seg1->getLine());
    const double len1 = seg1->getLen();
    const double len2 = seg2->getLen();
    seg1->setEndCut(len1 > 0.0 ? d / len1 : 0.0);
    seg1->updateSMax();
    seg2->setStartCut(len2 > 0.0 ? d / len2 : 0.0);
    seg2->updateSMax();
    copySubsegments(seg1, seg2);
    m_joint->setRotFollow(seg1->isRotFollow() && seg2->isRotFollow());
}

// The deviations of the six trial blends (times 1.05), blends built at the cuts a (added to the
// cut already set). Between two straight moves whose cuts are equal, every trial blend is one
// curve scaled about the corner by its cut: its ends lie on the lines at the cut, with the lines'
// directions and no curvature, and its first-guess length is proportional to the cut. So its
// deviation grows in proportion to the cut, and one blend gives all six. That holds only while
// each trial keeps its first-guess length: the length error grows with the square of the cut and
// its tolerance in proportion, so that blend is built at the largest trial cut and must keep its
// first guess there with room to spare. Otherwise every trial is built.
void SegmentsLinker::trialDeviations(const PathSegment *seg1, const PathSegment *seg2, const MaxMotionValues &limits,
                                     const double (&a)[6], double override, const Vector3 &K,
                                     const DeviationProbe *probe, double (&D)[6])
{
    int largest = 0;
    for (int i = 1; i < 6; ++i) {
        if (a[i] > a[largest])
            largest = i;
    }
    const double b = seg1->getEndCutLen();
    const bool similar = !probe && seg1->getType() == TP_STRAIGHT_FEED && seg2->getType() == TP_STRAIGHT_FEED && b > 0.0
                         && std::fabs(seg2->getStartCutLen() - b) <= 1e-12 * b;
    if (similar) {
        const LengthGuess guess = buildBlend(seg1, seg2, limits, a[largest], false, override, K, nullptr);
        const double deviation = m_joint->getBlendDeviation();
        if (guess.error <= 0.5 * guess.tolerance && std::isfinite(deviation)) {
            const double dRef = b + a[largest];
            for (int i = 0; i < 6; ++i)
                D[i] = 1.05 * deviation * ((b + a[i]) / dRef);
            return;
        }
        D[largest] = 1.05 * deviation;
    }
    for (int i = 0; i < 6; ++i) {
        if (!similar || i != largest) {
            buildBlend(seg1, seg2, limits, a[i], false, override, K, probe);
            D[i] = 1.05 * m_joint->getBlendDeviation();
        }
    }
}

void SegmentsLinker::buildPolyBlend(const PathSegment *seg1, const PathSegment *seg2, const MaxMotionValues &limits,
                                    double a, bool absolute, double override, const Vector3 &K)
{
    const bool rotary = bothRotaryOnly(seg1, seg2);
    std::unique_ptr<DeviationProbe> probe;
    if (!rotary && (isCurved(seg1->getType()) || isCurved(seg2->getType()))) {
        const double cut = absolute ? a : seg1->getEndCutLen() + a;
        probe.reset(new DeviationProbe(seg1, seg2, std::max(0.0, cut)));
    }
    buildBlend(seg1, seg2, limits, a, absolute, override, K, probe.get());
}

SegmentsLinker::LengthGuess SegmentsLinker::buildBlend(const PathSegment *seg1, const PathSegment *seg2,
                                                       const MaxMotionValues &limits, double a, bool absolute,
                                                       double override, const Vector3 &K, const DeviationProbe *probe)
{
    clearJoint();
    const double d = absolute ? a : seg1->getEndCutLen() + a;
    const double theta = cornerAngle(seg1, seg2, d);
    const double L0 = lengthFactor(theta) * d;

    // The neighbours cut for this blend (r: seg1 with end cut d, q: seg2 with the matching start
    // cut), evaluated on the segments themselves.
    const double cutQ = absolute ? d : seg2->getStartCutLen() + a;
    const EndValues E1 = endValues(seg1, programmedEnd(seg1) - d);
    const EndValues E2 = endValues(seg2, cutQ - seg2->getStartCutLen());
    const bool rotary = bothRotaryOnly(seg1, seg2);

    const double e0 = lengthError(L0, E1, E2, rotary);
    const double tau = 0.001 * distance6(seg1->Path6(seg1->getSMax() - a, 0), seg2->Path6(a, 0));
    double L = L0;
    if (e0 > tau) {
        const Vertex best = simplexWith(Vertex{L0}, tau, {}, 100000,
                                        [&](const Vertex &v) { return lengthError(v[0], E1, E2, rotary); });
        L = best[0];
    }

    auto *blend = new PathSegment(TP_POLY_BLEND);
    blend->setMaxMotionValues(limits);
    blend->setLen(L);
    blend->setOrigLen(L);
    blend->setStartCut(0.0);
    blend->setEndCut(0.0);
    blend->updateSMax();
    blend->setFeed((seg2->getFeed() + seg1->getFeed()) * 0.5);
    blend->setPolyCoefs(quinticCoefs(E1, E2, L));
    blend->setLine(seg1->getLine());
    blend->setInType(seg1->getType());
    blend->setOutType(seg2->getType());
    blend->setCommNr(seg1->getCommNr());
    blend->setOverrideFactor(override);
    m_joint = blend;
    const Vector3 M = part(blend->Path6(L / 2.0, 0), rotary);
    double deviation = distance3(K, M);
    if (probe)
        deviation = std::max(deviation, probe->deviation(blend));
    blend->setBlendDeviation(deviation);
    return {e0, tau};
}

void SegmentsLinker::copySubsegments(const PathSegment *seg1, const PathSegment *seg2)
{
    if (!m_joint)
        return;
    const double half = m_joint->getLen() * 0.5;
    const int n1 = seg1->getSubsegmentsCount();
    if (n1 > 0) {
        const double len1 = seg1->getLen();
        const double from = len1 * (1.0 - seg1->getEndCut());
        int i0 = -1;
        for (int i = 0; i < n1; ++i) {
            if (seg1->getSubsegmentEnd(i) >= from) {
                i0 = i;
                break;
            }
        }
        if (i0 >= 0) {
            const double end0 = seg1->getSubsegmentEnd(i0);
            const double sum = len1 - end0;
            for (int k = i0; k < n1; ++k) {
                m_joint->appendSubsegmentLine(seg1->getSubsegmentLine(k));
                // A marker at the very end of the segment has no length to scale over.
                m_joint->appendSubsegmentEnd(sum > 0.0 ? (seg1->getSubsegmentEnd(k) - end0) * half / sum : 0.0);
                m_joint->appendSubsegmentSource(seg1->getCommNr());
            }
        }
    }
    const int n2 = seg2->getSubsegmentsCount();
    if (n2 > 0) {
        const double cut = seg2->getLen() * seg2->getStartCut();
        int f = -1;
        for (int i = 0; i < n2; ++i) {
            if (seg2->getSubsegmentEnd(i) > cut) {
                f = i;
                break;
            }
        }
        if (f >= 2) {
            const int m = f - 2;
            const double sum = seg2->getSubsegmentEnd(m + 1) - seg2->getSubsegmentEnd(0);
            for (int k = 0; k <= m; ++k) {
                m_joint->appendSubsegmentLine(seg2->getSubsegmentLine(k));
                m_joint->appendSubsegmentEnd(sum > 0.0 ? seg2->getSubsegmentEnd(k) * half / sum + half : half);
                m_joint->appendSubsegmentSource(seg2->getCommNr());
            }
        }
    }
}

namespace {

// The coefficients of one row of the blend quintic, highest power first (as the matrix holds
// them): the same arithmetic as SegmentsLinker::quinticCoefs, so both give the same numbers.
inline void quinticRow(const SegmentsLinker::EndValues &E1, const SegmentsLinker::EndValues &E2, int r, double L,
                       double L2, double L3, double L4, double L5, double out[6])
{
    const double P0 = E1[r];
    const double V0 = E1[6 + r];
    const double A0 = E1[12 + r];
    const double P1 = E2[r];
    const double V1 = E2[6 + r];
    const double A1 = E2[12 + r];
    out[5] = P0;
    out[4] = V0;
    out[3] = A0 / 2.0;
    out[2] = (20.0 * (P1 - P0) - (12.0 * V0 + 8.0 * V1) * L - (3.0 * A0 - A1) * L2) / (2.0 * L3);
    out[1] = (30.0 * (P0 - P1) + (16.0 * V0 + 14.0 * V1) * L + (3.0 * A0 - 2.0 * A1) * L2) / (2.0 * L4);
    out[0] = (12.0 * (P1 - P0) - 6.0 * (V0 + V1) * L - (A0 - A1) * L2) / (2.0 * L5);
}

// Two lanes evaluated by the same operations at once (each lane rounds as scalar code would).
typedef double Pair __attribute__((vector_size(16)));

// The correctly rounded square root of each lane, as std::sqrt gives it.
inline Pair sqrtPair(Pair x)
{
#ifdef __SSE2__
    return reinterpret_cast<Pair>(_mm_sqrt_pd(reinterpret_cast<__m128d>(x)));
#else
    return Pair{std::sqrt(x[0]), std::sqrt(x[1])};
#endif
}

// x := a row (highest power first) at t by Horner's scheme, written out, in every lane of a vector
// of parameters; x starts at zero.
template<typename V>
inline void hornerRow(V &x, const V &t, const V *ck)
{
    x = x * t + ck[0];
    x = x * t + ck[1];
    x = x * t + ck[2];
    x = x * t + ck[3];
    x = x * t + ck[4];
    x = x * t + ck[5];
}

#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KESTRIN_AVX_CHORDS 1

// The chord sum of a blend's three rows while every parameter is at most 1, four chord ends at a
// time where the processor has AVX: each lane takes the operations of the two-lane code below in
// the same order (no fused multiply-add), so the sum is the same number.
__attribute__((target("avx"))) double chordSumAvx(const double c[3][6], const double p[3], double L)
{
    typedef double Quad __attribute__((vector_size(32)));
    double v[3][101];
    for (int k = 0; k < 3; ++k)
        v[k][0] = p[k];
    Quad cq[3][6];
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 6; ++j)
            cq[k][j] = Quad{c[k][j], c[k][j], c[k][j], c[k][j]};
    }
    for (int i = 1; i <= 100; i += 4) {
        const Quad t = {i * L * 0.01, (i + 1) * L * 0.01, (i + 2) * L * 0.01, (i + 3) * L * 0.01};
        for (int k = 0; k < 3; ++k) {
            const Quad *ck = cq[k];
            Quad x = {0.0, 0.0, 0.0, 0.0};
            hornerRow(x, t, ck);
            std::memcpy(&v[k][i], &x, sizeof x);
        }
    }
    double sum = 0.0;
    for (int i = 1; i <= 100; i += 4) {
        Quad d[3];
        for (int k = 0; k < 3; ++k) {
            Quad to;
            Quad from;
            std::memcpy(&to, &v[k][i], sizeof to);
            std::memcpy(&from, &v[k][i - 1], sizeof from);
            d[k] = to - from;
        }
        const Quad squares = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const Quad chord = reinterpret_cast<Quad>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(squares)));
        sum += chord[0];
        sum += chord[1];
        sum += chord[2];
        sum += chord[3];
    }
    return sum;
}

bool hasAvx()
{
    static const bool avx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return avx;
}
#endif

// One axis quintic (a row, highest power first) at t: Horner when t² <= 1, else t^5 times
// Horner in 1/t with the coefficients reversed, which keeps large parameters from overflowing.
inline double evalCoefs(const double c[6], double t)
{
    if (t * t <= 1.0) {
        double v = 0.0;
        for (int j = 0; j < 6; ++j)
            v = v * t + c[j];
        return v;
    }
    const double u = 1.0 / t;
    double v = 0.0;
    for (int j = 5; j >= 0; --j)
        v = v * u + c[j];
    const double t2 = t * t;
    return v * t2 * t2 * t;
}

} // namespace

PolyCoefs SegmentsLinker::quinticCoefs(const EndValues &E1, const EndValues &E2, double L)
{
    PolyCoefs c = PolyCoefs::Zero();
    const double L2 = L * L;
    const double L3 = L2 * L;
    const double L4 = L3 * L;
    const double L5 = L4 * L;
    for (int r = 0; r < 6; ++r) {
        double row[6];
        quinticRow(E1, E2, r, L, L2, L3, L4, L5, row);
        for (int j = 0; j < 6; ++j)
            c(r, j) = row[j];
    }
    return c;
}

double SegmentsLinker::lengthError(double L, const EndValues &E1, const EndValues &E2, bool rotary)
{
    if (!(L > 0.0))
        return kHugeError;
    // The search calls this many times for every corner: only the three rows it measures are
    // made.
    const double L2 = L * L;
    const double L3 = L2 * L;
    const double L4 = L3 * L;
    const double L5 = L4 * L;
    const int o = rotary ? 3 : 0;
    double c[3][6];
    double p[3];
    for (int k = 0; k < 3; ++k) {
        quinticRow(E1, E2, o + k, L, L2, L3, L4, L5, c[k]);
        p[k] = evalCoefs(c[k], 0.0);
    }
    // The 100 chord ends of each row first, then the chords. While every parameter is at most 1
    // (a blend is nearly always that short) each row is plain Horner at every end, evaluated two
    // ends at a time: the same operations, so the same numbers.
    const double tLast = 100 * L * 0.01;
#ifdef KESTRIN_AVX_CHORDS
    if (tLast * tLast <= 1.0 && hasAvx()) {
        const double e = chordSumAvx(c, p, L) - L;
        return e * e;
    }
#endif
    double v[3][101];
    if (tLast * tLast <= 1.0) {
        // The three rows share each pair of parameters; Horner is written out, with every
        // coefficient held in both lanes.
        Pair cp[3][6];
        for (int k = 0; k < 3; ++k) {
            for (int j = 0; j < 6; ++j)
                cp[k][j] = Pair{c[k][j], c[k][j]};
        }
        for (int i = 1; i <= 100; i += 2) {
            const Pair t = {i * L * 0.01, (i + 1) * L * 0.01};
            for (int k = 0; k < 3; ++k) {
                const Pair *ck = cp[k];
                Pair x = {0.0, 0.0};
                hornerRow(x, t, ck);
                v[k][i] = x[0];
                v[k][i + 1] = x[1];
            }
        }
    } else {
        for (int i = 1; i <= 100; ++i) {
            const double t = i * L * 0.01;
            for (int k = 0; k < 3; ++k)
                v[k][i] = evalCoefs(c[k], t);
        }
    }
    for (int k = 0; k < 3; ++k)
        v[k][0] = p[k];
    // The chords two at a time, summed one by one in their order.
    double sum = 0.0;
    for (int i = 1; i <= 100; i += 2) {
        const Pair d0 = Pair{v[0][i], v[0][i + 1]} - Pair{v[0][i - 1], v[0][i]};
        const Pair d1 = Pair{v[1][i], v[1][i + 1]} - Pair{v[1][i - 1], v[1][i]};
        const Pair d2 = Pair{v[2][i], v[2][i + 1]} - Pair{v[2][i - 1], v[2][i]};
        const Pair chord = sqrtPair(d0 * d0 + d1 * d1 + d2 * d2);
        sum += chord[0];
        sum += chord[1];
    }
    const double e = sum - L;
    return e * e;
}

double SegmentsLinker::blendLengthError(const Vertex &v, const PathSegment *r, const PathSegment *q)
{
    if (v.empty() || !(v[0] > 0.0))
        return kHugeError;
    return lengthError(v[0], endValues(r, r->getSMax()), endValues(q, 0.0), false);
}

SegmentsLinker::Vertex SegmentsLinker::Simplex(const Vertex &init, const PathSegment *r, const PathSegment *q,
                                               double tol, const std::vector<Vertex> &x, int iterations)
{
    const EndValues E1 = endValues(r, r->getSMax());
    const EndValues E2 = endValues(q, 0.0);
    return simplexWith(init, tol, x, iterations,
                       [&](const Vertex &v) { return v.empty() ? kHugeError : lengthError(v[0], E1, E2, false); });
}

template<typename ErrorFn>
SegmentsLinker::Vertex SegmentsLinker::simplexWith(const Vertex &init, double tol, const std::vector<Vertex> &x,
                                                   int iterations, ErrorFn error)
{
    const size_t N = init.size();
    if (N == 0)
        return init;
    Vertex oldSum(N, 0.0);
    Vertex newSum(N, 0.0);
    Vertex centre(N, 0.0);
    std::vector<double> values(N + 1, 0.0);
    std::vector<Vertex> v;
    if (x.empty()) {
        v.assign(N + 1, init);
        for (size_t i = 0; i < N; ++i)
            v[i][i] += init[i] / 20.0;
        for (size_t j = 0; j < N; ++j)
            oldSum[j] = static_cast<double>(N + 1) * init[j];
    } else {
        v = x;
        v.resize(N + 1, init);
        for (auto &vertex : v)
            vertex.resize(N, 0.0);
    }

    size_t x1 = 0;
    int count = 0;
    for (; count < iterations; ++count) {
        for (size_t i = 0; i <= N; ++i)
            values[i] = error(v[i]);
        x1 = 0;
        size_t xnp1 = 0;
        for (size_t i = 0; i <= N; ++i) {
            if (values[i] < values[x1])
                x1 = i;
            if (values[i] > values[xnp1])
                xnp1 = i;
        }
        size_t xn = x1;
        for (size_t i = 0; i <= N; ++i) {
            if (values[i] < values[xnp1] && values[i] > values[xn])
                xn = i;
        }
        std::fill(centre.begin(), centre.end(), 0.0);
        for (size_t i = 0; i <= N; ++i) {
            if (i == xnp1)
                continue;
            for (size_t j = 0; j < N; ++j)
                centre[j] += v[i][j];
        }
        double diff = 0.0;
        for (size_t j = 0; j < N; ++j) {
            newSum[j] = centre[j] + v[xnp1][j];
            centre[j] /= static_cast<double>(N);
            diff += std::fabs(oldSum[j] - newSum[j]);
        }
        if (tol > diff / static_cast<double>(N))
            break;
        std::swap(oldSum, newSum);

        Vertex xr(N);
        for (size_t j = 0; j < N; ++j)
            xr[j] = centre[j] + (centre[j] - v[xnp1][j]);
        const double fxr = error(xr);
        if (values[x1] <= fxr && fxr <= values[xn]) {
            v[xnp1] = xr;
        } else if (fxr < values[x1]) {
            Vertex xe(N);
            for (size_t j = 0; j < N; ++j)
                xe[j] = xr[j] + (xr[j] - centre[j]);
            v[xnp1] = error(xe) < fxr ? xe : xr;
        } else if (fxr > values[xn]) {
            Vertex xc(N);
            for (size_t j = 0; j < N; ++j)
                xc[j] = centre[j] + 0.5 * (v[xnp1][j] - centre[j]);
            if (error(xc) < values[xnp1]) {
                v[xnp1] = xc;
            } else {
                for (size_t i = 0; i <= N; ++i) {
                    if (i == x1)
                        continue;
                    for (size_t j = 0; j < N; ++j)
                        v[i][j] = v[x1][j] + 0.5 * (v[i][j] - v[x1][j]);
                }
            }
        }
    }
    if (count >= iterations)
        qCDebug(lcTrajectory) << "Iteration limit achieves, result may not be optimal";
    return v[x1];
}

ConfigList *SegmentsLinker::getConfig() const
{
    auto *node = new ConfigList(m_configName, QString());
    node->addChild(new ConfigList(QStringLiteral("minPolyAngle"), configNumberText(m_minPolyAngle)));
    return node;
}

void SegmentsLinker::setConfig(ConfigList *config)
{
    if (!config)
        return;
    ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    ConfigList *angle = node->findChild(QStringLiteral("minPolyAngle"));
    if (!angle || angle == node)
        return;
    double value = 0.0;
    if (parseConfigDouble(angle->getValue(), &value))
        setMinPolyAngle(value);
}

void SegmentsLinker::setMinPolyAngle(double angle)
{
    if (!std::isfinite(angle)) {
        qCWarning(lcTrajectory) << "SegmentsLinker::setMinPolyAngle: refused" << angle;
        return;
    }
    m_minPolyAngle = angle < kMinPolyAngleFloor ? kMinPolyAngleFloor : angle;
    Q_EMIT minPolyAngleChanged_SIG(m_minPolyAngle);
}

void SegmentsLinker::emitAllValues()
{
    Q_EMIT minPolyAngleChanged_SIG(m_minPolyAngle);
}

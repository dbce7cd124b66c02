#pragma once

#include <atomic>

#include "segments/pathsegmentdata.h"
#include "segments/plannerrecords.h"

#include <QObject>
#include <QString>
#include <array>
#include <vector>

class ConfigList;
class PathSegment;
class Vector3;

// The corner linker: decides what lies between two consecutive motion segments of a look-ahead
// section (nothing, an empty joint that stops exactly, or a corner blend of type TP_POLY_BLEND)
// and builds the blend. A blend replaces the same length d at the end of the first segment and
// at the start of the second by one quintic per axis, continuous in position, first and second
// derivative. d is searched so that the blend's distance from the programmed corner, with a 5 %
// margin, meets the cut that the section set at the joint from the path precision; the blend's
// own parameter length is then tuned until the length of the curve matches it.
//
// Used only by the section that owns it, on that section's thread.
class SegmentsLinker : public QObject
{
    Q_OBJECT
public:
    // Floor of minPolyAngle, and the corner-angle threshold of joints between rotary-only moves.
    static constexpr double kMinPolyAngleFloor = 0.17453292519943295; // 10°
    // Margin added to minPolyAngle.
    static constexpr double kAngleMargin = 0.00017453292519943294; // 0.01°
    // Largest finite double: the error of a trial length that is not above zero.
    static constexpr double kHugeError = 1.7976931348623157e308;

    using EndValues = std::array<double, 18>; // position, first and second derivative
    using Vertex = std::vector<double>;

    explicit SegmentsLinker(QObject *parent = nullptr);
    ~SegmentsLinker() override;

    // Decides and builds the joint between seg1 (before) and seg2 (after), changes seg1's end cut
    // and seg2's start cut in place and returns the joint: a blend, an empty joint or null. The
    // joint stays owned by the linker until the next call. fixedCut builds the blend with exactly
    // the cut set at the joint; override is the feed override the blend is built for.
    PathSegment *linkSegments(PathSegment *seg1, PathSegment *seg2, const MaxMotionValues &limits, bool fixedCut,
                              double override);
    // The joint decision of linkSegments.
    void makeJoint(PathSegment *seg1, PathSegment *seg2, const MaxMotionValues &limits, bool fixedCut, double override);
    // The cut search and the final blend. Throws a QString when the geometry does not evaluate
    // to finite numbers or no blend length above zero is found; linkSegments turns either into an
    // exact stop.
    void addPolySegment(PathSegment *seg1, PathSegment *seg2, const MaxMotionValues &limits, bool fixedCut,
                        double override);
    // Builds one blend into the joint for the cut a (absolute) or the cut already set plus a. The
    // corner point K is the programmed corner (XYZ, or ABC for rotary-only joints). Leaves seg1 and
    // seg2 unchanged.
    void buildPolyBlend(const PathSegment *seg1, const PathSegment *seg2, const MaxMotionValues &limits, double a,
                        bool absolute, double override, const Vector3 &K);
    // The angle in [0, π] between the reversed tangent of seg1 at x before its programmed end and
    // the tangent of seg2 at x after its programmed start: π goes straight on, 0 turns back.
    double cornerAngle(const PathSegment *seg1, const PathSegment *seg2, double x) const;
    // The tangents at the programmed end of seg1 and the start of seg2 differ by more than 1e-10 in
    // a component.
    bool tangentsDiffer(const PathSegment *seg1, const PathSegment *seg2) const;
    // The curvature vectors (second derivatives by length) at the programmed end of seg1 and the
    // programmed start of seg2 differ by more than 1e-6 per mm in a component.
    bool curvaturesDiffer(const PathSegment *seg1, const PathSegment *seg2) const;
    // Hands the subsegment markers of the neighbours that fall into the cut parts to the joint.
    void copySubsegments(const PathSegment *seg1, const PathSegment *seg2);
    PathSegment *getJoint() const { return m_joint; }

    // The quintic per axis with the positions and derivatives E1 at t = 0 and E2 at t = L,
    // stored column by column: rows X..C, columns t^5 .. constant.
    static PolyCoefs quinticCoefs(const EndValues &E1, const EndValues &E2, double L);
    // (length of the quintic built for L = v[0], as a 100-chord polyline) - L, squared; r and q
    // are the neighbours already cut as the blend requires. kHugeError for L not above zero.
    static double blendLengthError(const Vertex &v, const PathSegment *r, const PathSegment *q);
    // The same from the end values; rotary measures the length on A, B, C instead of X, Y, Z.
    static double lengthError(double L, const EndValues &E1, const EndValues &E2, bool rotary);
    // Nelder-Mead downhill simplex minimising blendLengthError over the vertex, starting from
    // init (or the start simplex x when not empty). Returns the best vertex.
    static Vertex Simplex(const Vertex &init, const PathSegment *r, const PathSegment *q, double tol,
                          const std::vector<Vertex> &x, int iterations);

    // Configuration node "segmentsLinker" with the child "minPolyAngle" (caller owns it).
    ConfigList *getConfig() const;
    void setConfig(ConfigList *config);
    // Stores the value, at least kMinPolyAngleFloor, and signals it; a non-finite value is refused.
    void setMinPolyAngle(double angle);
    double getMinPolyAngle() const { return m_minPolyAngle; }
    void emitAllValues();

Q_SIGNALS:
    void minPolyAngleChanged_SIG(double angle);

private:
    struct DeviationProbe;
    // The length error of a blend's first-guess length, and the tolerance within which that
    // guess is kept as its length.
    struct LengthGuess
    {
        double error = 0.0;
        double tolerance = 0.0;
    };
    LengthGuess buildBlend(const PathSegment *seg1, const PathSegment *seg2, const MaxMotionValues &limits, double a,
                           bool absolute, double override, const Vector3 &K, const DeviationProbe *probe);
    void trialDeviations(const PathSegment *seg1, const PathSegment *seg2, const MaxMotionValues &limits,
                         const double (&a)[6], double override, const Vector3 &K, const DeviationProbe *probe,
                         double (&D)[6]);
    template<typename ErrorFn>
    static Vertex simplexWith(const Vertex &init, double tol, const std::vector<Vertex> &x, int iterations,
                              ErrorFn error);
    void clearJoint();

    PathSegment *m_joint = nullptr;
    // Set in the engine thread while the planner links; read by the settings pages.
    std::atomic<double> m_minPolyAngle{kMinPolyAngleFloor};
    QString m_configName;
};

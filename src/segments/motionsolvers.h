#pragma once

#include <array>

// The numerical kernel of per-segment velocity planning: a jerk-limited change of velocity in at
// most four phases, a relative comparison, a real-root cubic solver and the searches for the
// velocity or acceleration at which a planned motion covers exactly a given distance. All pure:
// any thread. A > 0 is an acceleration limit and J > 0 a jerk limit throughout.

namespace MotionSolvers {
// Relative tolerance of velocity planning: values within 0.1 % of the reference are equal.
constexpr double kRelTolerance = 0.001;
// How far a planned motion may cover more than its segment: rounding only (relative, and an
// absolute floor in length units for segments of almost no length).
constexpr double kOvershootTolerance = 1e-9;
constexpr double kOvershootSlack = 1e-12;
// Absolute velocity slack.
constexpr double kVelocitySlack = 0.0001;
// "No solution" of every search that returns a velocity.
constexpr double kNoResult = -1000.0;
// A result within 1e-7 of -1000 counts as no solution.
bool isNoResult(double r);
// The velocity reached from (vS, aS) when the acceleration is brought to zero at jerk J.
double settledVelocity(double aS, double vS, double J);
} // namespace MotionSolvers

// A jerk-limited change of velocity in four phases: 1 settle (bring a start acceleration that
// points away from the change to zero), 2 ramp towards the peak acceleration, 3 hold it, 4 release
// to zero acceleration at the target velocity. Phase 1 starts at the inputs themselves.
struct VelocityChange
{
    double time1 = 0.0, time2 = 0.0, time3 = 0.0, time4 = 0.0;
    double dist1 = 0.0, dist2 = 0.0, dist3 = 0.0, dist4 = 0.0;
    double acc2 = 0.0; // acceleration at the start of phase 2
    double acc3 = 0.0; // the held peak
    double acc4 = 0.0; // equal to acc3
    double vel2 = 0.0, vel3 = 0.0, vel4 = 0.0;
    double jerk1 = 0.0, jerk2 = 0.0, jerk4 = 0.0;

    double totalDist() const { return dist1 + dist2 + dist3 + dist4; }
    double totalTime() const { return time1 + time2 + time3 + time4; }
    // A change that stands at velocity v: every time, distance, acceleration and jerk 0.
    static VelocityChange emptyAt(double v);
};

// From velocity vS with acceleration aS to velocity vT with zero acceleration. Inputs are not
// validated: a start acceleration beyond A gives negative times, which callers check.
VelocityChange velocityChangeProfile(double aS, double vS, double vT, double A, double J);
// Kind 0: x at least ref, 1: equal, 2: at most, each within 0.1 % of ref; any other kind false.
bool relCompare(double x, double ref, int kind);
// Real roots of k[0]·t³ + k[1]·t² + k[2]·t + k[3] (unsorted); +infinity for each missing root. A
// successful method returns all three of its values: callers filter them.
std::array<double, 3> solveCubic(const std::array<double, 4> &k);
std::array<double, 3> solveCubic(double a, double b, double c, double d);
// Mode 1: the highest end velocity reachable from (vS, aS) within L; any other mode the lowest.
// -1000 when there is none.
double solveJerkProfile(double aS, double vS, int mode, double A, double J, double L);
// The peak velocity u at which a change from (vS, aS) up to u and one from (u, 0) down to vT cover
// exactly L; -1000 when there is none.
double solvePeakVelocity(double aS, double vS, double vT, double A, double J, double L);
// One change from (vS, aS) to vT that covers exactly L by using less than the available
// acceleration; clears `ok` (which the caller sets) when there is none.
VelocityChange fitVelocityChange(double aS, double vS, double vT, double A, double J, double L, bool &ok);
// A change from (vS, aS < 0), already braking, down to vT that covers exactly L (to rounding) by
// holding a peak deceleration between |aS| and the one the limits allow: the braking that comes
// a little short of L at full strength stretched to the whole length. Clears `ok` (which the
// caller sets) when no such peak covers L.
VelocityChange stretchedSlowDown(double aS, double vS, double vT, double A, double J, double L, bool &ok);

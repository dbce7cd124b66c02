#include "segments/motionsolvers.h"
#include "segments/polyroots.h"

#include <Eigen/Core>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

using namespace MotionSolvers;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool isFiniteValue(double v)
{
    return std::isfinite(v);
}

// t³ by multiplication: the library's general power costs far more in the planner's inner loops.
double cube(double t)
{
    return t * t * t;
}

double eightDistances(const VelocityChange &a, const VelocityChange &b)
{
    return a.totalDist() + b.totalDist();
}

// Polynomials in u, coefficients by power (lowest first). The peak search builds a few small
// ones for every segment it plans, so they live on the stack; the sums run in the same order as
// with any other container, so the numbers do not depend on it.
class Poly
{
public:
    static constexpr int kCap = 8;
    Poly() = default;
    Poly(std::initializer_list<double> c)
    {
        for (double v : c)
            m_c[m_n++] = v;
    }
    Poly(int n, double fill) : m_n(std::min(n, kCap))
    {
        for (int i = 0; i < m_n; ++i)
            m_c[i] = fill;
    }
    int size() const { return m_n; }
    double &operator[](int i) { return m_c[i]; }
    double operator[](int i) const { return m_c[i]; }
    // Pads with zeros or drops the highest coefficients.
    void resize(int n, double fill)
    {
        n = std::min(n, kCap);
        for (int i = m_n; i < n; ++i)
            m_c[i] = fill;
        m_n = n;
    }

private:
    double m_c[kCap] = {};
    int m_n = 0;
};

Poly operator*(const Poly &a, const Poly &b)
{
    Poly r(a.size() + b.size() - 1, 0.0);
    for (int i = 0; i < a.size(); ++i)
        for (int j = 0; j < b.size() && i + j < r.size(); ++j)
            r[i + j] += a[i] * b[j];
    return r;
}

Poly operator+(const Poly &a, const Poly &b)
{
    Poly r(std::max(a.size(), b.size()), 0.0);
    for (int i = 0; i < r.size(); ++i)
        r[i] = (i < a.size() ? a[i] : 0.0) + (i < b.size() ? b[i] : 0.0);
    return r;
}

Poly operator*(double s, const Poly &a)
{
    Poly r = a;
    for (int i = 0; i < r.size(); ++i)
        r[i] *= s;
    return r;
}

Poly operator-(const Poly &a, const Poly &b)
{
    return a + (-1.0) * b;
}

// Real roots of a polynomial of degree at most 4 as the peak search takes them.
class Roots
{
public:
    void push_back(double v) { m_r[m_n++] = v; }
    const double *begin() const { return m_r; }
    const double *end() const { return m_r + m_n; }

private:
    double m_r[4] = {};
    int m_n = 0;
};

Roots quarticRoots(Poly c)
{
    c.resize(5, 0.0);
    Roots out;
    for (int i = 0; i < c.size(); ++i) {
        if (!std::isfinite(c[i]))
            return out;
    }
    if (std::fabs(c[4]) > 1e-16 && std::fabs(c[3] / c[4]) < 1e10) {
        // A true quartic. Every root lies within Fujiwara's bound of zero, 2 max(|c3/c4|,
        // |c2/c4|^(1/2), |c1/c4|^(1/3), |c0/(2 c4)|^(1/4)); widened a little, the real ones lie
        // strictly inside it.
        const double q[5] = {c[0], c[1], c[2], c[3], c[4]};
        const double largest
                = std::max({std::fabs(q[3] / q[4]), std::sqrt(std::fabs(q[2] / q[4])),
                            std::cbrt(std::fabs(q[1] / q[4])), std::sqrt(std::sqrt(std::fabs(q[0] / (2.0 * q[4]))))});
        const double bound = 2.0 * largest * (1.0 + 1e-9) + DBL_MIN;
        if (!std::isfinite(bound))
            return out;
        // The peak search takes no velocity below -kVelocitySlack, so no root is looked for there.
        const double lowest = std::nextafter(-kVelocitySlack, -DBL_MAX);
        double roots[4];
        const int n = PolyRoots::realRootsBetween(q, 4, std::max(-bound, lowest), bound, roots);
        for (int i = 0; i < n; ++i)
            out.push_back(roots[i]);
        return out;
    }
    for (double r : solveCubic(c[3], c[2], c[1], c[0])) {
        if (isFiniteValue(r))
            out.push_back(r);
    }
    return out;
}

} // namespace

bool MotionSolvers::isNoResult(double r)
{
    return std::fabs(r - kNoResult) < 1e-7;
}

double MotionSolvers::settledVelocity(double aS, double vS, double J)
{
    return aS >= 0.0 ? vS + aS * aS / (2.0 * J) : vS - aS * aS / (2.0 * J);
}

VelocityChange VelocityChange::emptyAt(double v)
{
    VelocityChange c;
    c.vel2 = c.vel3 = c.vel4 = v;
    return c;
}

VelocityChange velocityChangeProfile(double aS, double vS, double vT, double A, double J)
{
    VelocityChange c;
    const double g = settledVelocity(aS, vS, J);
    if (aS >= 0.0 && vT <= g) {
        // Settle, then slow down.
        const double p = std::min(A, std::sqrt((g - vT) * J));
        c.time1 = aS / J;
        c.dist1 = vS * c.time1 + aS * c.time1 * c.time1 / 2.0 - J * cube(c.time1) / 6.0;
        c.jerk1 = c.jerk2 = -J;
        c.jerk4 = J;
        c.acc2 = 0.0;
        c.acc3 = c.acc4 = -p;
        c.vel2 = g;
        c.vel3 = g - p * p / (2.0 * J);
        c.vel4 = vT + p * p / (2.0 * J);
        if (!(p < 1e-16)) {
            c.time2 = c.time4 = p / J;
            c.time3 = (c.vel4 - c.vel3) / -p;
            c.dist2 = g * c.time2 - J * cube(c.time2) / 6.0;
            c.dist3 = c.vel3 * c.time3 - p * c.time3 * c.time3 / 2.0;
            c.dist4 = c.vel4 * c.time4 - p * c.time4 * c.time4 / 2.0 + J * cube(c.time4) / 6.0;
        }
    } else if (aS >= 0.0) {
        // Speed up.
        const double p = std::min(A, std::sqrt((vT - vS) * J + aS * aS / 2.0));
        c.time2 = (p - aS) / J;
        c.jerk2 = J;
        c.acc2 = aS;
        c.acc3 = c.acc4 = p;
        c.vel2 = vS;
        c.vel3 = vS + aS * c.time2 + J * c.time2 * c.time2 / 2.0;
        c.vel4 = vT - p * p / (2.0 * J);
        c.time3 = (c.vel4 - c.vel3) / p;
        c.time4 = p / J;
        c.jerk4 = -J;
        c.dist2 = vS * c.time2 + aS * c.time2 * c.time2 / 2.0 + J * cube(c.time2) / 6.0;
        c.dist3 = c.vel3 * c.time3 + p * c.time3 * c.time3 / 2.0;
        c.dist4 = c.vel4 * c.time4 + p * c.time4 * c.time4 / 2.0 - J * cube(c.time4) / 6.0;
    } else if (vT >= g) {
        // Settle, then speed up.
        const double p = std::min(A, std::sqrt((vT - g) * J));
        c.time1 = -aS / J;
        c.dist1 = vS * c.time1 + aS * c.time1 * c.time1 / 2.0 + J * cube(c.time1) / 6.0;
        c.jerk1 = c.jerk2 = J;
        c.jerk4 = -J;
        c.acc2 = 0.0;
        c.acc3 = c.acc4 = p;
        c.vel2 = g;
        c.vel3 = g + p * p / (2.0 * J);
        c.vel4 = vT - p * p / (2.0 * J);
        if (!(p < 1e-16)) {
            c.time2 = c.time4 = p / J;
            c.time3 = (c.vel4 - c.vel3) / p;
            c.dist2 = g * c.time2 + J * cube(c.time2) / 6.0;
            c.dist3 = c.vel3 * c.time3 + p * c.time3 * c.time3 / 2.0;
            c.dist4 = c.vel4 * c.time4 + p * c.time4 * c.time4 / 2.0 - J * cube(c.time4) / 6.0;
        }
    } else {
        // Slow down further.
        const double p = std::min(A, std::sqrt((vS - vT) * J + aS * aS / 2.0));
        c.time2 = (aS + p) / J;
        c.jerk2 = -J;
        c.acc2 = aS;
        c.acc3 = c.acc4 = -p;
        c.vel2 = vS;
        c.vel3 = vS + (aS * aS - p * p) / (2.0 * J);
        c.vel4 = vT + p * p / (2.0 * J);
        c.time3 = (c.vel4 - c.vel3) / -p;
        c.time4 = p / J;
        c.jerk4 = J;
        c.dist2 = vS * c.time2 + aS * c.time2 * c.time2 / 2.0 - J * cube(c.time2) / 6.0;
        c.dist3 = c.vel3 * c.time3 - p * c.time3 * c.time3 / 2.0;
        c.dist4 = c.vel4 * c.time4 - p * c.time4 * c.time4 / 2.0 + J * cube(c.time4) / 6.0;
    }
    return c;
}

bool relCompare(double x, double ref, int kind)
{
    const double lower = ref >= 0.0 ? (1.0 - kRelTolerance) * ref : (1.0 + kRelTolerance) * ref;
    const double upper = ref >= 0.0 ? (1.0 + kRelTolerance) * ref : (1.0 - kRelTolerance) * ref;
    switch (kind) {
    case 0:
        return x >= lower;
    case 1:
        return lower <= x && x <= upper;
    case 2:
        return x <= upper;
    default:
        return false;
    }
}

std::array<double, 3> solveCubic(double a, double b, double c, double d)
{
    return solveCubic(std::array<double, 4>{a, b, c, d});
}

std::array<double, 3> solveCubic(const std::array<double, 4> &k)
{
    std::array<double, 3> out{kInf, kInf, kInf};
    if (k[0] == 0.0) {
        if (k[1] == 0.0) {
            if (k[2] != 0.0)
                out[0] = -k[3] / k[2];
            return out;
        }
        const double disc = k[2] * k[2] - 4.0 * k[1] * k[3];
        if (disc < 0.0)
            return out;
        out[0] = (-k[2] - std::sqrt(disc)) / (2.0 * k[1]);
        out[1] = (std::sqrt(disc) - k[2]) / (2.0 * k[1]);
        return out;
    }
    const double beta = k[1] / k[0];
    const double gamma = k[2] / k[0];
    const double delta = k[3] / k[0];
    auto residual = [&](double t) {
        return std::fabs(t * t * t + beta * t * t + gamma * t + delta);
    };
    const double tolerance = std::max(1e-10, std::fabs(delta) / 100.0);
    const double p = gamma - beta * beta / 3.0;
    const double q = 2.0 * beta * beta * beta / 27.0 - beta * gamma / 3.0 + delta;
    const double disc = p * p * p / 27.0 + q * q / 4.0;

    auto method = [&](int m) -> std::array<double, 3> {
        switch (m) {
        case 0:
            return {-std::cbrt(delta), kInf, kInf};
        case 1: {
            const double s = std::sqrt(disc); // NaN for a negative discriminant
            return {std::cbrt(s - q / 2.0) + std::cbrt(-q / 2.0 - s) - beta / 3.0, kInf, kInf};
        }
        default: {
            const double rho = std::sqrt(q * q / 4.0 - disc);
            double mm = 0.0;
            double phi = 0.0;
            if (rho != 0.0) {
                mm = std::cbrt(rho);
                phi = std::acos(-q / (2.0 * rho));
            }
            const double cphi = std::cos(phi / 3.0);
            const double sphi = std::sin(phi / 3.0);
            return {2.0 * mm * cphi - beta / 3.0, -beta / 3.0 - mm * (cphi + std::sqrt(3.0) * sphi),
                    -beta / 3.0 - mm * (cphi - std::sqrt(3.0) * sphi)};
        }
        }
    };
    int order[3] = {2, 0, 1};
    if (std::fabs(p) < 1e-10 && std::fabs(q) < 1e-10) {
        order[0] = 0;
        order[1] = 1;
        order[2] = 2;
    } else if (disc >= 0.0) {
        order[0] = 1;
        order[1] = 0;
        order[2] = 2;
    }
    std::array<double, 3> triples[3];
    for (int i = 0; i < 3; ++i) {
        const std::array<double, 3> r = method(order[i]);
        triples[order[i]] = r;
        for (double v : r) {
            if (isFiniteValue(v) && residual(v) <= tolerance)
                return r;
        }
    }
    // No method passed: the triple of the candidate with the smallest residual, positions first.
    double best = std::fabs(delta);
    for (int pos = 0; pos < 3; ++pos) {
        for (int m = 0; m < 3; ++m) {
            const double v = triples[m][pos];
            if (isFiniteValue(v) && residual(v) <= best) {
                best = residual(v);
                out = triples[m];
            }
        }
    }
    return out;
}

namespace {

// The end velocity v near r at which the change from (vS, aS) covers exactly L, to rounding. The
// closed forms above lose digits to cancellation when the change is small against the velocity
// (a few micrometres at a few mm/s); a root off by 1e-4 of the velocity still passes the
// search's 0.1 % test, but a plan that covers more than its segment cannot be run within the jerk
// limit. The distance is monotone in v on each side of the settled velocity g, so a bracket around
// r is searched and narrowed; of the two ends the one that covers at most L is kept.
double polishedEndVelocity(double r, double aS, double vS, double A, double J, double L, int mode)
{
    if (!std::isfinite(r) || !(L > 0.0))
        return r;
    const double g = settledVelocity(aS, vS, J);
    const auto excess = [&](double v) {
        return velocityChangeProfile(aS, vS, v, A, J).totalDist() - L;
    };
    const double tolerance = L * 1e-13;
    const double fr = excess(r);
    if (!std::isfinite(fr) || std::fabs(fr) <= tolerance)
        return r;
    // Speeding up (mode 1) covers more the higher v goes; slowing down more the lower it goes.
    const double towardsMore = mode == 1 ? 1.0 : -1.0;
    const double direction = fr > 0.0 ? -towardsMore : towardsMore;
    double step = std::max(std::fabs(r) * 1e-9, 1e-12);
    double inside = r; // f(inside) has the sign of fr
    double outside = r;
    double fo = fr;
    bool bracketed = false;
    for (int k = 0; k < 80 && !bracketed; ++k) {
        double v = r + direction * step;
        // The distance is monotone only on one side of g.
        if (mode == 1 ? v < g : v > g)
            v = g;
        if (mode != 1 && v < -kVelocitySlack)
            v = -kVelocitySlack;
        outside = v;
        fo = excess(v);
        if (!std::isfinite(fo))
            return r;
        bracketed = (fo > 0.0) != (fr > 0.0) || fo == 0.0;
        if (!bracketed) {
            inside = v;
            if (v == g || v == -kVelocitySlack)
                break;
            step *= 4.0;
        }
    }
    if (!bracketed)
        return r;
    double fi = excess(inside);
    // Regula falsi with the Illinois weighting, down to rounding.
    for (int k = 0; k < 100; ++k) {
        if (std::fabs(fo) <= tolerance)
            break;
        double v = (inside * fo - outside * fi) / (fo - fi);
        if (!(v > std::min(inside, outside) && v < std::max(inside, outside)))
            v = 0.5 * (inside + outside);
        const double fv = excess(v);
        if (!std::isfinite(fv))
            break;
        if ((fv > 0.0) == (fo > 0.0)) {
            outside = v;
            fo = fv;
            fi *= 0.5;
        } else {
            inside = outside;
            fi = fo;
            outside = v;
            fo = fv;
        }
        if (inside == outside)
            break;
    }
    // Never a velocity whose change overshoots the segment.
    const double fInside = excess(inside);
    const double fOutside = excess(outside);
    if (fOutside <= tolerance)
        return outside;
    return fInside <= tolerance ? inside : r;
}

// The root of the closed forms, unpolished.
double solveJerkProfileRoot(double aS, double vS, int mode, double A, double J, double L);

} // namespace

double solveJerkProfile(double aS, double vS, int mode, double A, double J, double L)
{
    const double r = solveJerkProfileRoot(aS, vS, mode, A, J, L);
    if (isNoResult(r))
        return r;
    const double polished = polishedEndVelocity(r, aS, vS, A, J, L, mode);
    // The polished root is still one the search accepts.
    return relCompare(velocityChangeProfile(aS, vS, polished, A, J).totalDist(), L, 1) ? polished : r;
}

namespace {

double solveJerkProfileRoot(double aS, double vS, int mode, double A, double J, double L)
{
    const double g = settledVelocity(aS, vS, J);
    const double aS2 = aS * aS;
    const double aS3 = aS2 * aS;
    const double aS4 = aS2 * aS2;
    const double aS6 = aS3 * aS3;
    const double J2 = J * J;
    const double J3 = J2 * J;
    const double J4 = J2 * J2;
    auto accepted = [&](double v) {
        return relCompare(velocityChangeProfile(aS, vS, v, A, J).totalDist(), L, 1);
    };
    if (mode == 1) {
        const std::array<double, 4> k{
                -1.0 / J, aS2 / (2.0 * J2) - vS / J, aS4 / (4.0 * J3) - aS2 * vS / J2 + vS * vS / J,
                L * L + 2.0 * L * aS * vS / J - 2.0 * L * aS3 / (3.0 * J2) + vS * vS * vS / J
                        - aS2 * vS * vS / (2.0 * J2) + aS4 * vS / (12.0 * J3) - aS6 / (72.0 * J4)};
        double result = kNoResult;
        double best = DBL_MIN;
        bool any = false;
        for (double v : solveCubic(k)) {
            if (isFiniteValue(v) && v >= -kVelocitySlack && accepted(v)) {
                best = std::max(best, v);
                any = true;
            }
        }
        if (any)
            result = best;
        if (!isNoResult(result) && std::sqrt((result - vS) * J + aS2 / 2.0) <= A)
            return result;
        const double bracket = vS * A / (2.0 * J) - aS * vS / J - aS2 * A / (4.0 * J2) + aS2 * vS / (2.0 * A * J)
                               + aS3 / (3.0 * J2) - aS4 / (8.0 * A * J2) - vS * vS / (2.0 * A);
        double limited = DBL_MIN;
        bool anyLimited = false;
        for (double v : solveCubic(0.0, 1.0 / (2.0 * A), A / (2.0 * J), bracket - L)) {
            if (isFiniteValue(v) && v >= g - kVelocitySlack && accepted(v)) {
                limited = std::max(limited, v);
                anyLimited = true;
            }
        }
        return anyLimited ? limited : result;
    }
    const std::array<double, 4> k{-1.0 / J, -vS / J - aS2 / (2.0 * J2), aS2 * vS / J2 + aS4 / (4.0 * J3) + vS * vS / J,
                                  vS * vS * vS / J + vS * vS * aS2 / (2.0 * J2) + vS * aS4 / (12.0 * J3)
                                          + aS6 / (72.0 * J4) - L * L + 2.0 * L * aS * vS / J
                                          + 2.0 * L * aS3 / (3.0 * J2)};
    double result = kNoResult;
    double best = DBL_MAX;
    bool any = false;
    for (double v : solveCubic(k)) {
        if (isFiniteValue(v) && v >= -kVelocitySlack && v <= g + kVelocitySlack && accepted(v)) {
            best = std::min(best, v);
            any = true;
        }
    }
    if (any)
        result = best;
    if (!isNoResult(result) && std::sqrt((vS - result) * J + aS2 / 2.0) <= A)
        return result;
    const double absA = std::fabs(A);
    const double bracket = aS * vS / J + A * vS / (2.0 * J) + aS2 * A / (4.0 * J2) + aS2 * vS / (2.0 * A * J)
                           + aS3 / (3.0 * J2) + aS4 / (8.0 * A * J2) + vS * vS / (2.0 * A);
    double limited = DBL_MAX;
    bool anyLimited = false;
    for (double v : solveCubic(0.0, -1.0 / (2.0 * A), A / (2.0 * J), bracket - L)) {
        if (isFiniteValue(v) && v >= -kVelocitySlack && v <= g + kVelocitySlack
            && relCompare(velocityChangeProfile(aS, vS, v, absA, J).totalDist(), L, 1)) {
            limited = std::min(limited, v);
            anyLimited = true;
        }
    }
    return anyLimited ? limited : result;
}

} // namespace

double solvePeakVelocity(double aS, double vS, double vT, double A, double J, double L)
{
    const double aS2 = aS * aS;
    const double aS3 = aS2 * aS;
    const double aS4 = aS2 * aS2;
    const double J2 = J * J;
    // D↑ from (vS, aS) to u = p1·Q1 - aS·vS/J + aS³/(3J²) with p1² = P1; D↓ from (u, 0) to vT = p2·Q2.
    const Poly P1{-vS * J + aS2 / 2.0, J};
    const Poly Q1{vS / J - aS2 / (2.0 * J2), 1.0 / J};
    const Poly P2{-vT * J, J};
    const Poly Q2{vT / J, 1.0 / J};
    const double upOffset = -aS * vS / J + aS3 / (3.0 * J2);
    // DA↑ and DA↓ as quadratics in u.
    const double bracketUp = vS * A / (2.0 * J) - aS * vS / J - aS2 * A / (4.0 * J2) + aS2 * vS / (2.0 * A * J)
                             + aS3 / (3.0 * J2) - aS4 / (8.0 * A * J2) - vS * vS / (2.0 * A);
    const Poly DAup{bracketUp, A / (2.0 * J), 1.0 / (2.0 * A)};
    const Poly DAdown{-vT * vT / (2.0 * A) + vT * A / (2.0 * J), A / (2.0 * J), 1.0 / (2.0 * A)};

    auto accepted = [&](double u) {
        return relCompare(
                eightDistances(velocityChangeProfile(aS, vS, u, A, J), velocityChangeProfile(0.0, u, vT, A, J)), L, 1);
    };
    auto best = [&](const Roots &candidates) {
        double r = kNoResult;
        for (double u : candidates) {
            if (u >= -kVelocitySlack && accepted(u) && u > r)
                r = u;
        }
        return r;
    };
    auto p1 = [&](double u) {
        return std::sqrt((u - vS) * J + aS2 / 2.0);
    };
    auto p2 = [&](double u) {
        return std::sqrt((u - vT) * J);
    };

    // N: p1·Q1 + p2·Q2 = R; squaring twice: 4R²·P2·Q2² = (R² + P2·Q2² - P1·Q1²)².
    const double R = L - upOffset;
    const Poly Z = Poly{R * R} + P2 * Q2 * Q2 - P1 * Q1 * Q1;
    const double n = best(quarticRoots(Z * Z - (4.0 * R * R) * (P2 * Q2 * Q2)));
    int next = 1; // 1 F1, 2 F2
    if (!isNoResult(n)) {
        if (p1(n) <= A && p2(n) <= A)
            return n;
        next = p1(n) >= p2(n) ? 1 : 2;
    }
    if (next == 1) {
        // F1: p2·Q2 = L - DA↑(u); P2·Q2² = (L - DA↑)².
        const Poly Zf = Poly{L} - DAup;
        const double f1 = best(quarticRoots(Zf * Zf - P2 * Q2 * Q2));
        if (!isNoResult(f1) && p2(f1) <= A)
            return f1;
    }
    // F2: p1·Q1 = L - upOffset - DA↓(u); P1·Q1² = (...)².
    const Poly Zs = Poly{L - upOffset} - DAdown;
    const double f2 = best(quarticRoots(J2 * (Zs * Zs - P1 * Q1 * Q1)));
    if (!isNoResult(f2) && p1(f2) <= A)
        return f2;
    // B: both reach A.
    Roots candidates;
    for (double u : solveCubic(0.0, 1.0 / A, A / J, bracketUp - vT * vT / (2.0 * A) + vT * A / (2.0 * J) - L)) {
        if (isFiniteValue(u))
            candidates.push_back(u);
    }
    return best(candidates);
}

namespace {

VelocityChange reducedStartProfile(double aS, double vS, double vT, double aR, double J)
{
    VelocityChange c;
    c.acc2 = aS;
    c.vel2 = vS;
    c.acc3 = c.acc4 = aR;
    if (aS >= 0.0) {
        c.time2 = (aS - aR) / J;
        c.jerk2 = -J;
        c.vel4 = vT - aR * aR / (2.0 * J);
        c.time4 = aR / J;
        c.jerk4 = -J;
        c.dist2 = vS * c.time2 + aS * c.time2 * c.time2 / 2.0 - J * cube(c.time2) / 6.0;
        c.dist4 = c.vel4 * c.time4 + aR * c.time4 * c.time4 / 2.0 - J * cube(c.time4) / 6.0;
    } else {
        c.time2 = (aR - aS) / J;
        c.jerk2 = J;
        c.vel4 = vT + aR * aR / (2.0 * J);
        c.time4 = -aR / J;
        c.jerk4 = J;
        c.dist2 = vS * c.time2 + aS * c.time2 * c.time2 / 2.0 + J * cube(c.time2) / 6.0;
        c.dist4 = c.vel4 * c.time4 + aR * c.time4 * c.time4 / 2.0 + J * cube(c.time4) / 6.0;
    }
    c.vel3 = vS + (aS + aR) * c.time2 / 2.0;
    c.time3 = (c.vel4 - c.vel3) / aR;
    c.dist3 = c.vel3 * c.time3 + aR * c.time3 * c.time3 / 2.0;
    return c;
}

} // namespace

VelocityChange fitVelocityChange(double aS, double vS, double vT, double A, double J, double L, bool &ok)
{
    const double g = settledVelocity(aS, vS, J);
    const double aS2 = aS * aS;
    const double aS3 = aS2 * aS;
    const double aS4 = aS2 * aS2;
    const double J2 = J * J;
    bool haveFallback = false;
    VelocityChange fallback;

    // 1. A smaller peak acceleration w with a hold.
    const bool slowing = vT - g < -1e-10;
    std::array<double, 3> roots;
    if (slowing)
        roots = solveCubic(0.0, -vS / (2.0 * J) - aS2 / (4.0 * J2) - vT / (2.0 * J), aS3 / (3.0 * J2) + aS * vS / J - L,
                           (vT * vT - vS * vS) / 2.0 - aS2 * vS / (2.0 * J) - aS4 / (8.0 * J2));
    else
        roots = solveCubic(0.0, vS / (2.0 * J) - aS2 / (4.0 * J2) + vT / (2.0 * J), aS3 / (3.0 * J2) - aS * vS / J - L,
                           (vT * vT - vS * vS) / 2.0 + aS2 * vS / (2.0 * J) - aS4 / (8.0 * J2));
    for (double w : roots) {
        if (!isFiniteValue(w))
            continue;
        VelocityChange c;
        if (slowing) {
            if (!(w < 0.0 && std::fabs(w) <= A))
                continue;
            c = velocityChangeProfile(aS, vS, vT, std::fabs(w), J);
            if (!relCompare(c.totalDist(), L, 1))
                continue;
        } else {
            if (!(w > 0.0 && w <= A))
                continue;
            c = velocityChangeProfile(aS, vS, vT, w, J);
            if (c.dist1 < 0.0 || c.dist2 < 0.0 || c.dist3 < 0.0 || c.dist4 < 0.0 || !relCompare(c.totalDist(), L, 1))
                continue;
        }
        if ((aS > 0.0 && w > 0.0 && aS > w) || (aS < 0.0 && w < 0.0 && aS < w)) {
            fallback = c;
            haveFallback = true;
            break;
        }
        return c;
    }

    // 2. Bring the start acceleration to a smaller one of the same sign, hold it and release.
    std::array<double, 3> reduced;
    if (aS >= 0.0)
        reduced = solveCubic(0.0, -aS2 / (4.0 * J2) - vS / (2.0 * J) + vT / (2.0 * J),
                             aS3 / (3.0 * J2) + aS * vS / J - L,
                             (vT * vT - vS * vS) / 2.0 - aS2 * vS / (2.0 * J) - aS4 / (8.0 * J2));
    else
        reduced = solveCubic(0.0, vS / (2.0 * J) - aS2 / (4.0 * J2) - vT / (2.0 * J),
                             aS3 / (3.0 * J2) - aS * vS / J - L,
                             (vT * vT - vS * vS) / 2.0 + aS2 * vS / (2.0 * J) - aS4 / (8.0 * J2));
    for (double aR : reduced) {
        if (!isFiniteValue(aR))
            continue;
        const bool inRange
                = aS >= 0.0 ? (aR > 0.0 && aR <= aS + kVelocitySlack) : (aR >= aS - kVelocitySlack && aR < 0.0);
        if (!inRange)
            continue;
        const VelocityChange c = reducedStartProfile(aS, vS, vT, aR, J);
        if (relCompare(c.dist2 + c.dist3 + c.dist4, L, 1))
            return c;
    }

    // 3. Fallbacks.
    if (haveFallback)
        return fallback;
    if (std::fabs(vT - vS) < 1e-5 && std::fabs(aS) < 0.001)
        return VelocityChange::emptyAt(vT);
    ok = false;
    return VelocityChange();
}

VelocityChange stretchedSlowDown(double aS, double vS, double vT, double A, double J, double L, bool &ok)
{
    // Slowing further from a braking start, the distance covered grows as the braking gets
    // gentler: first the peak deceleration p comes down from the full one to |aS| (the start's own
    // deceleration held), then the start's deceleration is eased to a smaller one r that is held
    // (r from aS towards 0). Both are monotone, so the one that covers L is bracketed and found by
    // bisection down to rounding; the closed forms of the fit lose digits to cancellation where
    // the stretch is a few nanometres of a short segment.
    const double g = settledVelocity(aS, vS, J);
    const bool usable = aS < 0.0 && vT < g && vT >= -kVelocitySlack && A > 0.0 && J > 0.0 && L > 0.0
                        && std::isfinite(aS) && std::isfinite(vS) && std::isfinite(vT) && std::isfinite(L) && -aS <= A;
    ok = false;
    if (!usable)
        return VelocityChange();
    const double tolerance = L * kOvershootTolerance + kOvershootSlack;
    // The change for a gentleness x in [0, 2]: x up to 1 lowers the peak from the full one to |aS|,
    // beyond 1 eases the held deceleration from aS to 0.
    const double full = std::min(A, std::sqrt((vS - vT) * J + aS * aS / 2.0));
    const auto change = [&](double x) {
        if (x <= 1.0)
            return velocityChangeProfile(aS, vS, vT, full + x * (-aS - full), J);
        return reducedStartProfile(aS, vS, vT, aS * (2.0 - x), J);
    };
    double harder = 0.0;  // covers at most L
    double gentler = 2.0; // covers at least L (or is the limit of none)
    if (!(change(harder).totalDist() <= L))
        return VelocityChange();
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (harder + gentler);
        if (mid <= harder || mid >= gentler)
            break;
        const double d = change(mid).totalDist();
        if (std::isfinite(d) && d <= L)
            harder = mid;
        else
            gentler = mid;
    }
    // The harder end covers at most L; the gentler one may cover more, and only rounding more.
    VelocityChange c = change(harder);
    if (!(L - c.totalDist() <= tolerance)) {
        c = change(gentler);
        if (!(std::fabs(c.totalDist() - L) <= tolerance))
            return VelocityChange();
    }
    const double values[] = {c.time1, c.time2, c.time3, c.time4};
    for (double t : values) {
        if (!(t >= 0.0) || !std::isfinite(t))
            return VelocityChange();
    }
    ok = true;
    return c;
}

#include "segments/polyroots.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The value, and the bound of the rounding error that Horner's scheme may have made in it.
inline double polyValue(const double *c, int n, double x, double &noise)
{
    double v = c[n];
    double m = std::fabs(c[n]);
    const double ax = std::fabs(x);
    for (int k = n - 1; k >= 0; --k) {
        v = v * x + c[k];
        m = m * ax + std::fabs(c[k]);
    }
    noise = 2.0 * n * DBL_EPSILON * m;
    return v;
}

inline double polyValue(const double *c, int n, double x)
{
    double unused = 0.0;
    return polyValue(c, n, x, unused);
}

double polySlope(const double *c, int n, double x)
{
    double v = n * c[n];
    for (int k = n - 1; k >= 1; --k)
        v = v * x + k * c[k];
    return v;
}

// Doubles in the order of their values as integers, and back: halving the integer distance of two
// doubles of one sign halves the number of doubles between them, a split at about their geometric
// mean.
std::int64_t orderKey(double x)
{
    std::int64_t k;
    std::memcpy(&k, &x, sizeof k);
    return k < 0 ? -(k & std::numeric_limits<std::int64_t>::max()) : k;
}

double fromOrderKey(std::int64_t k)
{
    const std::int64_t bits = k < 0 ? ((-k) | std::numeric_limits<std::int64_t>::min()) : k;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// How many doubles lie from a up to b (a <= b), without overflow across zero.
std::uint64_t doublesBetween(double a, double b)
{
    return static_cast<std::uint64_t>(orderKey(b)) - static_cast<std::uint64_t>(orderKey(a));
}

// Where to split the bracket (a, b) when a Newton step is of no use. Halving it would take one
// step per factor of two between the root and the bracket's size, and the outer brackets of a
// root bound can be many orders of magnitude wider than their root. So a bracket across zero
// is split at zero, and one whose ends differ in size by more than a factor of 64 near the
// geometric mean of its ends; an end at zero counts as 2^-40 of the other end.
double splitBracket(double a, double b)
{
    if (a < 0.0 && b > 0.0)
        return 0.0;
    const double small = std::min(std::fabs(a), std::fabs(b));
    const double large = std::max(std::fabs(a), std::fabs(b));
    if (large <= 64.0 * small)
        return 0.5 * (a + b);
    const double floor = std::ldexp(large, -40);
    if (small < floor) {
        if (std::fabs(a) < std::fabs(b))
            a = std::copysign(floor, b);
        else
            b = std::copysign(floor, a);
    }
    return fromOrderKey(orderKey(a) + static_cast<std::int64_t>(doublesBetween(a, b) / 2));
}

// The root of the polynomial between a and b, where its values fa and fb have opposite signs and
// it is monotone: Newton steps while they stay inside the bracket and converge (each step less
// than half the one before), otherwise the bracket is split. The search ends with a last Newton
// step where that step is within a few units in the last place, or where the polynomial's value
// is within the rounding error of its evaluation: there its sign no longer tells on which side
// the root lies (a nearly double root is only defined that far).
double rootInBracket(const double *c, int n, double a, double b, double fa)
{
    // A bracket from zero is a parameter range of the caller, with its root at the range's scale;
    // any other may be a root bound's outer bracket.
    double x = a == 0.0 || b == 0.0 ? 0.5 * (a + b) : splitBracket(a, b);
    double lastStep = b - a;
    for (int it = 0; it < 200; ++it) {
        double noise = 0.0;
        const double fx = polyValue(c, n, x, noise);
        if (fx == 0.0)
            return x;
        if ((fx < 0.0) == (fa < 0.0))
            a = x;
        else
            b = x;
        const double slope = polySlope(c, n, x);
        double next = slope != 0.0 ? x - fx / slope : a;
        const double step = std::fabs(next - x);
        if (step <= 2.0 * DBL_EPSILON * std::fabs(x) || (std::fabs(fx) <= noise && noise < DBL_MAX))
            return next > a && next < b ? next : x;
        if (!(next > a && next < b) || !(step <= 0.5 * lastStep))
            next = splitBracket(a, b);
        if (next == x || doublesBetween(a, b) <= 2)
            return next;
        lastStep = std::fabs(next - x);
        x = next;
    }
    return x;
}

} // namespace

int PolyRoots::realRootsBetween(const double *c, int n, double lo, double hi, double *out)
{
    // An infinite end stands for the largest double: no root lies beyond it, and the splits of
    // the bracket stay finite.
    if (std::isnan(lo) || std::isnan(hi))
        return 0;
    lo = std::max(lo, -DBL_MAX);
    hi = std::min(hi, DBL_MAX);
    if (n == 1) {
        const double r = -c[0] / c[1];
        if (r > lo && r < hi) {
            out[0] = r;
            return 1;
        }
        return 0;
    }
    if (n == 2) {
        // Two distinct real roots by the quadratic formula in the form that does not cancel.
        const double disc = c[1] * c[1] - 4.0 * c[2] * c[0];
        if (disc > 0.0 && std::isfinite(disc)) {
            const double q = -0.5 * (c[1] + std::copysign(std::sqrt(disc), c[1]));
            double r1 = q / c[2];
            double r2 = c[0] / q;
            if (r2 < r1)
                std::swap(r1, r2);
            int count = 0;
            for (double r : {r1, r2}) {
                if (r > lo && r < hi)
                    out[count++] = r;
            }
            return count;
        }
    }
    double d[kMaxDegree] = {};
    for (int k = 1; k <= n; ++k)
        d[k - 1] = k * c[k];
    double turns[kMaxDegree] = {};
    const int m = realRootsBetween(d, n - 1, lo, hi, turns);
    int count = 0;
    double a = lo;
    double fa = polyValue(c, n, a);
    for (int i = 0; i <= m; ++i) {
        const double b = i < m ? turns[i] : hi;
        const double fb = polyValue(c, n, b);
        if ((fa < 0.0 && fb > 0.0) || (fa > 0.0 && fb < 0.0))
            out[count++] = rootInBracket(c, n, a, b, fa);
        if (fb == 0.0 && i < m)
            out[count++] = b;
        a = b;
        fa = fb;
    }
    return count;
}

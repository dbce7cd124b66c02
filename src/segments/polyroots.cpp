#include "segments/polyroots.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

double polyValue(const double *c, int n, double x)
{
    double v = c[n];
    for (int k = n - 1; k >= 0; --k)
        v = v * x + c[k];
    return v;
}

double polySlope(const double *c, int n, double x)
{
    double v = n * c[n];
    for (int k = n - 1; k >= 1; --k)
        v = v * x + k * c[k];
    return v;
}

// The root of the polynomial between a and b, where its values fa and fb have opposite signs and
// it is monotone: Newton steps kept inside the bracket, bisection where a step would leave it.
double rootInBracket(const double *c, int n, double a, double b, double fa)
{
    double x = 0.5 * (a + b);
    for (int it = 0; it < 200; ++it) {
        const double fx = polyValue(c, n, x);
        if (fx == 0.0)
            return x;
        if ((fx < 0.0) == (fa < 0.0))
            a = x;
        else
            b = x;
        const double slope = polySlope(c, n, x);
        double next = slope != 0.0 ? x - fx / slope : a;
        if (!(next > a && next < b))
            next = 0.5 * (a + b);
        if (next == x || b - a <= 4.0 * DBL_EPSILON * std::max(std::fabs(a), std::fabs(b)))
            return next;
        x = next;
    }
    return x;
}

} // namespace

int PolyRoots::realRootsBetween(const double *c, int n, double lo, double hi, double *out)
{
    if (n == 1) {
        const double r = -c[0] / c[1];
        if (r > lo && r < hi) {
            out[0] = r;
            return 1;
        }
        return 0;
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

/*
 * Computes the turning rate of a blend's XY tangent and its first two derivatives as ratios of
 * polynomials in t. tangentCoefs differentiates the segment's X and Y polynomials and rotates them
 * into the blend's own frame, and polynomials multiplies out the numerators and denominators by
 * the quotient rule. The public functions then pick one coefficient, evaluate a ratio or search a
 * numerator for roots. Nothing is cached: a call that passes its argument checks rebuilds all
 * three kinds.
 */
#include "segments/turningrate.h"

#include "segments/pathsegment.h"

#include <Eigen/Core>
#include <cmath>
#include <unsupported/Eigen/Polynomials>
#include <vector>

namespace {

using Poly = std::vector<double>; // coefficients by power, lowest first

Poly derivative(const Poly &a)
{
    // A constant gives the one-entry zero polynomial, not an empty list, because product needs
    // non-empty operands for its size.
    if (a.size() < 2)
        return Poly(1, 0.0);
    Poly d(a.size() - 1);
    for (size_t i = 1; i < a.size(); ++i)
        d[i - 1] = static_cast<double>(i) * a[i];
    return d;
}

Poly product(const Poly &a, const Poly &b)
{
    Poly r(a.size() + b.size() - 1, 0.0);
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = 0; j < b.size(); ++j)
            r[i + j] += a[i] * b[j];
    }
    return r;
}

Poly difference(const Poly &a, const Poly &b, size_t size)
{
    // The caller fixes the length: missing coefficients count as 0 and powers from size upwards
    // are dropped.
    Poly r(size, 0.0);
    for (size_t i = 0; i < size; ++i)
        r[i] = (i < a.size() ? a[i] : 0.0) - (i < b.size() ? b[i] : 0.0);
    return r;
}

Poly sum(const Poly &a, const Poly &b)
{
    Poly r(std::max(a.size(), b.size()), 0.0);
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = (i < a.size() ? a[i] : 0.0) + (i < b.size() ? b[i] : 0.0);
    return r;
}

struct Polynomials
{
    Poly n[4]; // index = kind
    Poly d[4];
};

// The numerators and denominators of the three kinds, by plain coefficient arithmetic.
Polynomials polynomials(const BlendTangentCoefs &coefs)
{
    Poly u(5);
    Poly w(5);
    for (int i = 0; i < 5; ++i) {
        // The input runs from t^4 down, Poly from the constant up, so u[4] is c[0] and w[0] is
        // c[9].
        u[i] = coefs.c[4 - i];
        w[i] = coefs.c[9 - i];
    }
    Polynomials p;
    p.d[1] = sum(product(u, u), product(w, w));
    // Both products have 8 entries, but their t^7 terms, 4 u4 w4 each, cancel, so 7 are kept.
    p.n[1] = difference(product(u, derivative(w)), product(w, derivative(u)), 7);
    p.d[2] = product(p.d[1], p.d[1]);
    p.n[2] = difference(product(derivative(p.n[1]), p.d[1]), product(p.n[1], derivative(p.d[1])), 14);
    p.d[3] = product(p.d[2], p.d[2]);
    p.n[3] = difference(product(derivative(p.n[2]), p.d[2]), product(p.n[2], derivative(p.d[2])), 29);
    return p;
}

// Highest valid index per kind; these must match the sizes built in polynomials.
constexpr int kNumeratorDegree[4] = {0, 6, 13, 28};
constexpr int kDenominatorDegree[4] = {0, 8, 16, 32};

bool validPower(int kind, int power, const int *degrees)
{
    // The cast turns a negative power into a huge one, so one comparison rejects both ends.
    return kind >= 1 && kind <= 3 && static_cast<unsigned>(power) <= static_cast<unsigned>(degrees[kind]);
}

BlendTangentCoefs tangentCoefs(const PathSegment &segment)
{
    const PolyCoefs m = segment.getPolyCoefs();
    const double a = segment.getAngle();
    const double s = std::sin(a);
    const double k = std::cos(a);
    BlendTangentCoefs coefs;
    for (int j = 0; j < 5; ++j) {
        // Column j is taken as the coefficient of t^(5-j), so column 0 contributes 5 t^4.
        const double dx = (5 - j) * m(0, j);
        const double dy = (5 - j) * m(1, j);
        // Turns the tangent by minus the angle: a direction at angle a becomes u = 1, w = 0. The
        // turning rate is unchanged by this.
        coefs.c[j] = dx * k + dy * s;
        coefs.c[5 + j] = dy * k - dx * s;
    }
    return coefs;
}

} // namespace

double turningRateNumeratorCoef(int kind, int power, const BlendTangentCoefs &coefs)
{
    if (!validPower(kind, power, kNumeratorDegree))
        return 0.0;
    return polynomials(coefs).n[kind][power];
}

double turningRateDenominatorCoef(int kind, int power, const BlendTangentCoefs &coefs)
{
    if (!validPower(kind, power, kDenominatorDegree))
        return 0.0;
    return polynomials(coefs).d[kind][power];
}

double blendTurningRate(const PathSegment &segment, double t, int kind)
{
    if (kind < 1 || kind > 3)
        return 0.0;
    const Polynomials p = polynomials(tangentCoefs(segment));
    double n = 0.0;
    for (int i = 0; i <= kNumeratorDegree[kind]; ++i)
        n += p.n[kind][i] * std::pow(t, i);
    double d = 0.0;
    for (int i = 0; i <= kDenominatorDegree[kind]; ++i)
        d += p.d[kind][i] * std::pow(t, i);
    if (n == 0.0 || d == 0.0)
        return 0.0;
    return n / d;
}

QList<double> blendTurningRateRoots(const PathSegment &segment, int selector)
{
    QList<double> roots;
    if (selector != 0 && selector != 1)
        return roots;
    const int kind = selector == 0 ? 2 : 3;
    const Poly n = polynomials(tangentCoefs(segment)).n[kind];
    for (double c : n) {
        if (!std::isfinite(c))
            return roots;
    }
    int top = kNumeratorDegree[kind];
    // The solver divides by the leading coefficient, so zero top terms must go first.
    while (top >= 0 && n[top] == 0.0)
        --top;
    if (top <= 0) // all zero, or a non-zero constant
        return roots;
    const double sMax = segment.getSMax();
    Eigen::VectorXd poly(top + 1);
    for (int i = 0; i <= top; ++i)
        poly(i) = n[i];
    Eigen::PolynomialSolver<double, Eigen::Dynamic> solver;
    solver.compute(poly);
    const auto &found = solver.roots();
    for (Eigen::Index i = 0; i < found.size(); ++i) {
        const double r = found(i).real();
        // Only roots with an imaginary part of exactly 0 count, and both interval ends are
        // excluded.
        if (found(i).imag() == 0.0 && r > 0.0 && r < sMax)
            roots.append(r);
    }
    return roots;
}

#pragma once

// Real roots of small polynomials by bracketing, for the planner's inner loops: the speed-factor
// search of a blend and the peak-velocity search of a phase plan.
namespace PolyRoots {

// The highest degree taken: d/ds |P'(s)|² of a blend quintic.
constexpr int kMaxDegree = 7;

// The real roots of c (lowest power first, degree n with 1 ≤ n ≤ kMaxDegree and c[n] != 0)
// strictly inside (lo, hi), in ascending order; their count is returned and they are written to
// out (room for n). Between two neighbouring roots of the derivative the polynomial is monotone,
// so each such piece holds at most one root and a sign change brackets it; safeguarded Newton
// steps refine it to full precision, or as far as rounding lets the polynomial's sign tell. A
// quadratic's two distinct roots come from the formula. A root where the polynomial only touches
// zero is found when it falls on a root of the derivative.
int realRootsBetween(const double *c, int n, double lo, double hi, double *out);

} // namespace PolyRoots

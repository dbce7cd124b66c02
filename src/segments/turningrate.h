#pragma once

#include <QList>

class PathSegment;

// The ten coefficients of a corner blend's tangent (u(t), w(t)) in its XY plane, each from t^4
// down to the constant term, u first: u4, u3, u2, u1, u0, w4, w3, w2, w1, w0.
struct BlendTangentCoefs
{
    double c[10] = {};
};

// Coefficient of t^power of the numerator of the turning rate (kind 1: N1 = u w' - w u', powers
// 0..6), of its first derivative (kind 2: N2 = N1' D1 - N1 D1', 0..13) or of its second derivative
// (kind 3: N3 = N2' D2 - N2 D2', 0..28). 0 for any other kind or power. Pure, any thread.
double turningRateNumeratorCoef(int kind, int power, const BlendTangentCoefs &coefs);
// Coefficient of t^power of the matching denominator: D1 = u² + w² (kind 1, powers 0..8),
// D2 = D1² (kind 2, 0..16), D3 = D1⁴ (kind 3, 0..32). 0 for any other kind or power.
double turningRateDenominatorCoef(int kind, int power, const BlendTangentCoefs &coefs);

// The turning rate of a polynomial blend's XY tangent at t (kind 1) or its first (kind 2) or
// second (kind 3) derivative by t: N(t) / D(t), 0 where either is exactly 0 and for any other
// kind. t is used as given (no clamping). Only reads the segment.
double blendTurningRate(const PathSegment &segment, double t, int kind);
// The real roots 0 < t < smax of N2 (selector 0) or N3 (selector 1), in the root finder's order;
// empty for any other selector.
QList<double> blendTurningRateRoots(const PathSegment &segment, int selector);

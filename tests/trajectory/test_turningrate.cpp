/*
 * Checks the polynomial coefficients behind the turning rate of a blend's tangent and its first
 * two derivatives, then their use on real segments. The tables are compared first with values
 * worked out by hand, next with algebraic rules over random inputs, and last through
 * blendTurningRate and blendTurningRateRoots. One curve, the parabola (t, t²/2), links the parts:
 * its tangent (1, t) gives the hand-made numerators, and the same fractions give the expected
 * rates of the blend.
 */
#include "segments/pathsegment.h"
#include "segments/turningrate.h"

#include <QRandomGenerator>
#include <QVector>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Entries 0 to 4 are the first tangent component and 5 to 9 the second, each from t⁴ down to the
// constant. The list may hold at most ten values.
BlendTangentCoefs coefs(std::initializer_list<double> values)
{
    BlendTangentCoefs c;
    int i = 0;
    for (double v : values)
        c.c[i++] = v;
    return c;
}

// Collects the coefficients by rising power, the reverse of the order inside the inputs, so
// element p belongs to t^p.
QVector<double> numerator(int kind, const BlendTangentCoefs &c, int top)
{
    QVector<double> out;
    for (int p = 0; p <= top; ++p)
        out.append(turningRateNumeratorCoef(kind, p, c));
    return out;
}

QVector<double> denominator(int kind, const BlendTangentCoefs &c, int top)
{
    QVector<double> out;
    for (int p = 0; p <= top; ++p)
        out.append(turningRateDenominatorCoef(kind, p, c));
    return out;
}

// The blend X = t, Y = t² / 2 with the given angle and end.
PathSegment parabolaBlend(double angle, double sMax)
{
    PathSegment blend(TP_POLY_BLEND);
    PolyCoefs m = PolyCoefs::Zero();
    // Column 4 holds the factor of t and column 3 that of t², so the rows give X = t and Y = t²/2.
    m(0, 4) = 1.0;
    m(1, 3) = 0.5;
    blend.setPolyCoefs(m);
    blend.setAngle(angle);
    blend.setSMax(sMax);
    return blend;
}

} // namespace

TEST(TurningRate, DenominatorTables)
{
    const BlendTangentCoefs ones = coefs({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    // Kind 1 is the squared length of the tangent. With ones, each component squares to 1, 2, 3,
    // 4, 5, 4, 3, 2, 1, and the two add up to the doubled row. Kind 2 is the square of kind 1, and
    // kind 3 its fourth power.
    EXPECT_EQ(denominator(1, ones, 8), (QVector<double>{2, 4, 6, 8, 10, 8, 6, 4, 2}));
    EXPECT_EQ(denominator(2, ones, 16),
              (QVector<double>{4, 16, 40, 80, 140, 208, 272, 320, 340, 320, 272, 208, 140, 80, 40, 16, 4}));
    const BlendTangentCoefs counting = coefs({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // The constant term is 5² + 10² = 125 and the t⁸ term 1² + 6² = 37, which shows that the last
    // entry of each group is the constant.
    EXPECT_EQ(denominator(1, counting, 8), (QVector<double>{125, 220, 287, 328, 345, 240, 155, 88, 37}));

    // u = t, v = 1.
    const BlendTangentCoefs tAndOne = coefs({0, 0, 0, 1, 0, 0, 0, 0, 0, 1});
    QVector<double> d1(9, 0.0), d2(17, 0.0), d3(33, 0.0);
    // Kind 1 is 1 + t² here, so the other two rows are the binomials 1, 2, 1 and 1, 4, 6, 4, 1 on
    // the even powers.
    d1[0] = d1[2] = 1;
    d2[0] = 1, d2[2] = 2, d2[4] = 1;
    d3[0] = 1, d3[2] = 4, d3[4] = 6, d3[6] = 4, d3[8] = 1;
    EXPECT_EQ(denominator(1, tAndOne, 8), d1);
    EXPECT_EQ(denominator(2, tAndOne, 16), d2);
    EXPECT_EQ(denominator(3, tAndOne, 32), d3);

    // Outside the kinds and powers.
    for (int kind : {0, 4, -1})
        for (int power : {0, 1, 8})
            EXPECT_EQ(turningRateDenominatorCoef(kind, power, ones), 0.0);
    // One past the highest power of each kind: 8, 16 and 32.
    EXPECT_EQ(turningRateDenominatorCoef(1, 9, ones), 0.0);
    EXPECT_EQ(turningRateDenominatorCoef(2, 17, ones), 0.0);
    EXPECT_EQ(turningRateDenominatorCoef(3, 33, ones), 0.0);
    for (int kind = 1; kind <= 3; ++kind)
        EXPECT_EQ(turningRateDenominatorCoef(kind, -1, ones), 0.0);
}

TEST(TurningRate, NumeratorTables)
{
    // u = 1, w = t: the plane curve (t, t²/2).
    const BlendTangentCoefs c = coefs({0, 0, 0, 0, 1, 0, 0, 0, 1, 0});
    QVector<double> n1(7, 0.0), n2(14, 0.0), n3(29, 0.0);
    // The rate is 1/(1 + t²) and its derivative -2t/(1 + t²)². The second derivative is (6t² -
    // 2)/(1 + t²)³; over the fourth power used for kind 3, its numerator becomes (6t² - 2)(1 + t²)
    // = -2 + 4t² + 6t⁴.
    n1[0] = 1;
    n2[1] = -2;
    n3[0] = -2, n3[2] = 4, n3[4] = 6;
    EXPECT_EQ(numerator(1, c, 6), n1);
    EXPECT_EQ(numerator(2, c, 13), n2);
    EXPECT_EQ(numerator(3, c, 28), n3);
    QVector<double> d1(9, 0.0);
    d1[0] = d1[2] = 1;
    EXPECT_EQ(denominator(1, c, 8), d1);

    // A straight tangent (w = 0, or parallel to one fixed vector) turns nowhere.
    const BlendTangentCoefs straight = coefs({1, -2, 3, 0.5, 4, 2, -4, 6, 1, 8});
    const BlendTangentCoefs zeros;
    for (int kind = 1; kind <= 3; ++kind) {
        for (int p = 0; p <= 28; ++p) {
            EXPECT_NEAR(turningRateNumeratorCoef(kind, p, straight), 0.0, 1e-9) << kind << " " << p;
            EXPECT_EQ(turningRateNumeratorCoef(kind, p, zeros), 0.0);
        }
    }
    for (int kind : {0, 4})
        EXPECT_EQ(turningRateNumeratorCoef(kind, 0, c), 0.0);
    EXPECT_EQ(turningRateNumeratorCoef(1, -1, c), 0.0);
    EXPECT_EQ(turningRateNumeratorCoef(1, 7, c), 0.0);
    EXPECT_EQ(turningRateNumeratorCoef(2, 14, c), 0.0);
    EXPECT_EQ(turningRateNumeratorCoef(3, 29, c), 0.0);
}

// Invariants over random inputs: turning the frame changes nothing, scaling multiplies kind k by
// f^2, f^4, f^8, the coefficients sum to the value at t = 1, and reversing the groups mirrors the
// denominator.
TEST(TurningRate, InvariantsOverRandomInputs)
{
    // A fixed seed repeats the same inputs on every run, so a failure can be reproduced.
    QRandomGenerator rng(11);
    // Highest numerator and denominator powers by kind; row 0 is a filler that lets the kind be
    // the index.
    const int degrees[4][2] = {{0, 0}, {6, 8}, {13, 16}, {28, 32}};
    for (int k = 0; k < 40; ++k) {
        BlendTangentCoefs c;
        for (double &v : c.c)
            v = rng.bounded(21) - 10; // small integers: exact products
        const double b = rng.generateDouble() * 6.0;
        BlendTangentCoefs turned;
        BlendTangentCoefs scaled;
        BlendTangentCoefs reversed;
        for (int i = 0; i < 5; ++i) {
            turned.c[i] = c.c[i] * std::cos(b) - c.c[i + 5] * std::sin(b);
            turned.c[i + 5] = c.c[i] * std::sin(b) + c.c[i + 5] * std::cos(b);
            scaled.c[i] = 2.0 * c.c[i];
            scaled.c[i + 5] = 2.0 * c.c[i + 5];
            reversed.c[i] = c.c[4 - i];
            reversed.c[i + 5] = c.c[9 - i];
        }
        double u1 = 0.0, w1 = 0.0;
        for (int i = 0; i < 5; ++i) {
            u1 += c.c[i];
            w1 += c.c[i + 5];
        }
        const double d1AtOne = u1 * u1 + w1 * w1;
        for (int kind = 1; kind <= 3; ++kind) {
            // Gives 4, 16 and 256 for kinds 1 to 3. Doubling is exact in binary floating point, so
            // the scaled results can be compared with EXPECT_EQ, while the rotation goes through
            // cos and sin and needs a tolerance.
            const double factor = std::pow(2.0, 1 << kind);
            double sum = 0.0;
            for (int p = 0; p <= degrees[kind][1]; ++p) {
                const double d = turningRateDenominatorCoef(kind, p, c);
                sum += d;
                EXPECT_NEAR(turningRateDenominatorCoef(kind, p, turned), d, 1e-9 * std::max(1.0, std::fabs(d)));
                EXPECT_EQ(turningRateDenominatorCoef(kind, p, scaled), factor * d);
                // Reversing each group swaps the factors of t^i and t^(4-i), so the coefficient of
                // power p moves to the top power minus p.
                EXPECT_EQ(turningRateDenominatorCoef(kind, degrees[kind][1] - p, reversed), d);
                BlendTangentCoefs positive;
                for (int i = 0; i < 10; ++i)
                    positive.c[i] = std::fabs(c.c[i]);
                EXPECT_GE(turningRateDenominatorCoef(kind, p, positive), 0.0) << "non-negative inputs";
            }
            // Exact despite the fourth power: each component is at most 50 at t = 1, so kind 1 is
            // at most 5000 and kind 3 at most 6.25e14, below the 2^53 up to which a double holds
            // every integer.
            EXPECT_EQ(sum, std::pow(d1AtOne, 1 << (kind - 1)));
            // Numerator terms cancel: the error follows the size of the products, as the
            // denominator shows it.
            double magnitude = 1.0;
            for (int p = 0; p <= degrees[kind][1]; ++p)
                magnitude = std::max(magnitude, std::fabs(turningRateDenominatorCoef(kind, p, c)));
            for (int p = 0; p <= degrees[kind][0]; ++p) {
                const double n = turningRateNumeratorCoef(kind, p, c);
                const double scale = 1e3 * magnitude;
                EXPECT_NEAR(turningRateNumeratorCoef(kind, p, turned), n, 1e-9 * scale) << kind << " " << p;
                EXPECT_EQ(turningRateNumeratorCoef(kind, p, scaled), factor * n);
            }
        }
    }
}

TEST(TurningRate, BlendEvaluationAndRoots)
{
    for (double angle : {0.0, 0.7, -2.5}) {
        const PathSegment blend = parabolaBlend(angle, 1.0);
        // At t = 1 the fractions are 1/2, -2/4 and (-2 + 4 + 6)/16. The angle only turns the
        // frame, so each pass expects the same numbers.
        EXPECT_NEAR(blendTurningRate(blend, 1.0, 1), 0.5, 1e-12) << angle;
        EXPECT_NEAR(blendTurningRate(blend, 1.0, 2), -0.5, 1e-12) << angle;
        EXPECT_NEAR(blendTurningRate(blend, 1.0, 3), 0.5, 1e-12) << angle;
        EXPECT_NEAR(blendTurningRate(blend, 0.0, 1), 1.0, 1e-12) << angle;
        EXPECT_NEAR(blendTurningRate(blend, 0.0, 2), 0.0, 1e-12) << angle;
        EXPECT_NEAR(blendTurningRate(blend, 0.0, 3), -2.0, 1e-12) << angle;
        EXPECT_TRUE(blendTurningRateRoots(blend, 0).isEmpty()) << angle;
        const QList<double> roots = blendTurningRateRoots(blend, 1);
        ASSERT_EQ(roots.size(), 1) << angle;
        // This is 1/√3, where the kind 3 numerator vanishes: with t² = 1/3, -2 + 4/3 + 6/9 = 0.
        EXPECT_NEAR(roots.first(), 0.5773502691896258, 1e-12);
    }
    const PathSegment blend = parabolaBlend(0.0, 1.0);
    EXPECT_EQ(blendTurningRate(blend, 0.0, 2), 0.0) << "the kind-2 numerator is 0 there";
    for (int kind : {0, 4, -1})
        EXPECT_EQ(blendTurningRate(blend, 0.3, kind), 0.0);
    EXPECT_NEAR(blendTurningRate(blend, 3.0, 1), 1.0 / 10.0, 1e-12) << "outside 0..smax is evaluated too";
    for (int selector : {2, -1})
        EXPECT_TRUE(blendTurningRateRoots(blend, selector).isEmpty());
    // The end at 0.5 lies before the root at about 0.577, so nothing is reported.
    EXPECT_TRUE(blendTurningRateRoots(parabolaBlend(0.0, 0.5), 1).isEmpty());
    // Uses the computed root itself as the next blend's end, so that the two are the same double
    // and the limit is hit exactly.
    const double root = blendTurningRateRoots(parabolaBlend(0.0, 1.0), 1).first();
    EXPECT_TRUE(blendTurningRateRoots(parabolaBlend(0.0, root), 1).isEmpty()) << "a root equal to smax";

    // Not a blend: an all-zero matrix.
    PathSegment line(TP_STRAIGHT_FEED);
    line.setSMax(1.0);
    // With zero coefficients numerator and denominator are both 0; the result has to be 0.0, as a
    // plain division would give NaN and fail the comparison.
    EXPECT_EQ(blendTurningRate(line, 0.5, 1), 0.0);
    EXPECT_TRUE(blendTurningRateRoots(line, 0).isEmpty());
    EXPECT_TRUE(blendTurningRateRoots(line, 1).isEmpty());
}

/*
 * Builds the polynomial as a sum of six basis products, each scaled to be y[i] at x[i] and zero at
 * the other five points.
 */
#include "trajectory/lagrangequintic.h"

// The x values must all differ: two equal ones make a denominator 0 and the coefficients not
// finite.
QList<double> lagrangeQuinticCoefs(const QList<double> &x, const QList<double> &y)
{
    if (x.size() != 6 || y.size() != 6)
        return {};
    double result[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        // The product of (t - x_j) over j != i, coefficients ascending, and its value at x_i.
        double basis[6] = {1, 0, 0, 0, 0, 0};
        int degree = 0;
        double denominator = 1.0;
        for (int j = 0; j < 6; ++j) {
            if (j == i)
                continue;
            // Multiplies by (t - x[j]) in place; running k downwards keeps basis[k - 1] at its old
            // value until it has been used.
            for (int k = degree + 1; k > 0; --k)
                basis[k] = basis[k - 1] - x[j] * basis[k];
            basis[0] = -x[j] * basis[0];
            ++degree;
            denominator *= x[i] - x[j];
        }
        const double scale = y[i] / denominator;
        for (int k = 0; k < 6; ++k)
            result[k] += basis[k] * scale;
    }
    QList<double> out;
    out.reserve(6);
    for (double c : result)
        out.append(c);
    return out;
}

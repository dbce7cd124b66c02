#pragma once

#include <QList>

// The six coefficients, in ascending powers (constant first), of the polynomial of degree 5
// through the points (x[i], y[i]), built in Lagrange form; an empty list unless both lists hold
// exactly six values. Pure, any thread. (The planner tester plots with it too; it lives here
// because the corner linker of the core library needs it.)
QList<double> lagrangeQuinticCoefs(const QList<double> &x, const QList<double> &y);

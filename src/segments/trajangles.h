#pragma once

// Direction angle of the vector (x, y) in (-π, π]: 0 for the positive x axis and for the zero
// vector, π for the negative x axis, ±π/2 on the y axis.
double angleOfVector(double x, double y);
// Brings an angle into (-π, π] by whole turns.
double wrapAngle(double a);

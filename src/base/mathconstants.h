#pragma once

// The one value of pi every area uses (angles, arcs, rotations), so no file carries a copy of
// its own.
constexpr double kPi = 3.141592653589793;

#pragma once

#include "base/paramstypes.h"

// The plane's axis pair (first, second) and its third axis: XY (X, Y, Z), XZ (Z, X, Y),
// YZ (Y, Z, X). Arcs and helices of every segment kind read their axes through this one table.
inline void planeAxes(int plane, int *first, int *second, int *third)
{
    switch (plane) {
    case PLANE_XZ:
        *first = 2;
        *second = 0;
        *third = 1;
        break;
    case PLANE_YZ:
        *first = 1;
        *second = 2;
        *third = 0;
        break;
    default:
        *first = 0;
        *second = 1;
        *third = 2;
        break;
    }
}

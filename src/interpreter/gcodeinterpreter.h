#pragma once

#include "interpreter/gcode.h"

#include <QString>

// The G-code program loader. For now it holds the G-kind numbering that everything else shares.
class GCodeInterpreter
{
public:
    // G kind (GCode, 0..47) of a G number: the number times ten rounded half away from zero,
    // looked up among the known G numbers. An unknown number throws the QString
    // "Unknown code G[<rounded number with one decimal>]".
    static int gCodeKind(double g);
    // The G number times ten of a kind (kind 2 gives 10.0). A kind outside 0..47 throws the
    // QString "Unknown code G".
    static double gCodeFromKind(int kind);
};

#pragma once

#include <QString>

// Conversions of G numbers used by the block rules, the segments and the canned cycles.
namespace GCodeConv {
// 17 -> 0 (XY), 18 -> 1 (XZ), 19 -> 2 (YZ); a value matches within 1e-4. Anything else throws
// std::invalid_argument "Cannot convert double value to a plane".
int planeFromDouble(double g);
// 98 -> 1 (return to the initial level), 99 -> 0 (return to the R plane); same rule and error.
int returnModeFromDouble(double g);
} // namespace GCodeConv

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

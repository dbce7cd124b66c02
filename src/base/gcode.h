#pragma once

#include <QMetaType>

// G-code kinds: the position of each G number the interpreter knows in the ascending list of
// those numbers. Kind 0 stands for "no G code" (G-1). The names spell the G number with "_"
// for the decimal point (G_59_1 is G59.1).
enum GCode {
    G_NONE = 0,
    G_0 = 1,
    G_1 = 2,
    G_2 = 3,
    G_3 = 4,
    G_4 = 5,
    G_10 = 6,
    G_17 = 7,
    G_18 = 8,
    G_19 = 9,
    G_20 = 10,
    G_21 = 11,
    G_28 = 12,
    G_30 = 13,
    G_31 = 14,
    G_31_1 = 15,
    G_31_2 = 16,
    G_31_3 = 17,
    G_32 = 18,
    G_40 = 19,
    G_43 = 20,
    G_49 = 21,
    G_50 = 22,
    G_54 = 23,
    G_55 = 24,
    G_56 = 25,
    G_57 = 26,
    G_58 = 27,
    G_59 = 28,
    G_59_1 = 29,
    G_59_2 = 30,
    G_59_3 = 31,
    G_64 = 32,
    G_68 = 33,
    G_69 = 34,
    G_80 = 35,
    G_81 = 36,
    G_82 = 37,
    G_83 = 38,
    G_90 = 39,
    G_91 = 40,
    G_92 = 41,
    G_92_1 = 42,
    G_92_2 = 43,
    G_92_3 = 44,
    G_94 = 45,
    G_98 = 46,
    G_99 = 47
};

Q_DECLARE_METATYPE(GCode)

// The G kind of a G number and back, and converters from G numbers to the plane and the canned-cycle return mode. A value matches a code
// when it lies within 1e-4 of it; no match throws std::invalid_argument.
namespace GCodeConv {
// G kind (GCode, 0..47) of a G number: the number times ten rounded half away from zero,
// looked up among the known G numbers. An unknown number throws the QString
// "Unknown code G[<rounded number with one decimal>]".
int gCodeKind(double g);
// The G number times ten of a kind (kind 2 gives 10.0). A kind outside 0..47 throws the
// QString "Unknown code G".
double gCodeFromKind(int kind);
// 17 gives 0 (XY), 18 gives 1 (XZ), 19 gives 2 (YZ).
int planeFromDouble(double g);
// 98 gives 1 (return to the initial level), 99 gives 0 (return to the R plane).
int returnModeFromDouble(double g);
} // namespace GCodeConv

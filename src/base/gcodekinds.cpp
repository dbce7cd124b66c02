// The G-kind numbering and the plane and return-mode conversions.
#include "base/gcode.h"

#include <QString>

#include <cmath>
#include <iterator>
#include <stdexcept>

namespace {

// The known G numbers times ten, in ascending order: the position is the G kind.
constexpr int kTenfoldG[] = {-10, 0,   10,  20,  30,  40,  100, 170, 180, 190, 200, 210, 280, 300, 310, 311,
                             312, 313, 320, 400, 430, 490, 500, 540, 550, 560, 570, 580, 590, 591, 592, 593,
                             640, 680, 690, 800, 810, 820, 830, 900, 910, 920, 921, 922, 923, 940, 980, 990};
constexpr int kKindCount = int(std::size(kTenfoldG));
static_assert(kKindCount == 48, "48 G kinds");

// The G kind of every tenfold G number from -10 to 990 (at index number + 10), -1 where none is
// known: a block carries a G word, so the lookup runs for nearly every program line.
constexpr int kTableFirst = -10;
constexpr int kTableLast = 990;

struct KindTable
{
    signed char kind[kTableLast - kTableFirst + 1] = {};

    constexpr KindTable()
    {
        for (signed char &k : kind)
            k = -1;
        for (int i = 0; i < kKindCount; ++i)
            kind[kTenfoldG[i] - kTableFirst] = static_cast<signed char>(i);
    }
};

constexpr KindTable kKindTable;
static_assert(kTenfoldG[0] == kTableFirst && kTenfoldG[kKindCount - 1] == kTableLast, "table covers every kind");

int convert(double g, double first, double second, double third, int a, int b, int c)
{
    if (std::fabs(g - first) < 1e-4)
        return a;
    if (std::fabs(g - second) < 1e-4)
        return b;
    if (std::fabs(g - third) < 1e-4)
        return c;
    throw std::invalid_argument("Cannot convert double value to a plane");
}

} // namespace

int GCodeConv::gCodeKind(double g)
{
    const double tenfold = std::round(g * 10.0);
    if (tenfold >= double(kTableFirst) && tenfold <= double(kTableLast)) {
        const int kind = kKindTable.kind[int(tenfold) - kTableFirst];
        if (kind >= 0)
            return kind;
    }
    throw QStringLiteral("Unknown code G[%1]").arg(QString::number(tenfold / 10.0, 'f', 1));
}

double GCodeConv::gCodeFromKind(int kind)
{
    if (kind < 0 || kind >= kKindCount)
        throw QStringLiteral("Unknown code G");
    return double(kTenfoldG[kind]);
}

int GCodeConv::planeFromDouble(double g)
{
    return convert(g, 17.0, 18.0, 19.0, 0, 1, 2);
}

int GCodeConv::returnModeFromDouble(double g)
{
    return convert(g, 98.0, 99.0, 99.0, 1, 0, 0);
}

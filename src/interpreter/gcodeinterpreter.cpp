#include "interpreter/gcodeinterpreter.h"

#include <QString>
#include <cmath>

namespace {

// The known G numbers times ten, in kind order.
constexpr int kTenfold[48] = {-10, 0,   10,  20,  30,  40,  100, 170, 180, 190, 200, 210, 280, 300, 310, 311,
                              312, 313, 320, 400, 430, 490, 500, 540, 550, 560, 570, 580, 590, 591, 592, 593,
                              640, 680, 690, 800, 810, 820, 830, 900, 910, 920, 921, 922, 923, 940, 980, 990};

} // namespace

int GCodeInterpreter::gCodeKind(double g)
{
    const double tenfold = std::round(g * 10.0);
    if (tenfold >= -2147483648.0 && tenfold <= 2147483647.0) {
        const int t = static_cast<int>(tenfold);
        for (int kind = 0; kind < 48; ++kind) {
            if (kTenfold[kind] == t)
                return kind;
        }
    }
    throw QStringLiteral("Unknown code G[%1]").arg(QString::number(tenfold / 10.0, 'f', 1));
}

double GCodeInterpreter::gCodeFromKind(int kind)
{
    if (kind < 0 || kind > 47)
        throw QStringLiteral("Unknown code G");
    return kTenfold[kind];
}

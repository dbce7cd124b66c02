#include "trajectory/startlinegcode.h"

#include <cmath>

namespace {

struct Row
{
    const char *prefix; // null: "#<n>="
    const char *suffix;
    bool integer;
};

Row rowOf(int nr)
{
    switch (nr) {
    case 4001:
    case 4002:
    case 4003:
    case 4006:
    case 4007:
        return {"G", "", true};
    case 4008:
        return {nullptr, " ;cycle r-plane", false};
    case 4009:
        return {nullptr, " ;cycle poisition", false};
    case 4010:
        return {nullptr, " ;cycle wait time", false};
    case 4011:
        return {nullptr, " ;cycle peck", false};
    case 6000:
        return {"T", "", true};
    case 6003:
        return {"G43H", "", true};
    case 7001:
        return {"G64 P", "", false};
    case 7002:
        return {"F", "", false};
    case 7003:
        return {"S", "", false};
    default:
        return {nullptr, "", false};
    }
}

} // namespace

bool startLineParamIsInteger(int paramNr)
{
    return rowOf(paramNr).integer;
}

QString startLineGCode(int paramNr, double value)
{
    const Row row = rowOf(paramNr);
    const QString prefix = row.prefix ? QString::fromLatin1(row.prefix) : QStringLiteral("#%1=").arg(paramNr);
    // A whole-number code written as the integer toward zero; -0 is written as 0.
    const QString number
            = row.integer ? QString::number(std::trunc(value) + 0.0, 'f', 0) : QString::number(value, 'f', 4);
    return prefix + number + QString::fromLatin1(row.suffix);
}

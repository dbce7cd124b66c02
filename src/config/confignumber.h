#pragma once

#include <QString>

// Numbers in configuration text: the shortest text that reads back to the same double, so a
// saved and reloaded profile keeps every setting exactly. Readers accept any decimal form.
QString configNumberText(double value);
// The same for a single-precision setting: the shortest text that reads back to the same float.
QString configFloatText(float value);
bool parseConfigDouble(const QString &text, double *value);
bool parseConfigInt(const QString &text, int *value);
inline QString configBoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

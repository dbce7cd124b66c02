#pragma once

#include "machine/iopinval.h"
#include "params/param.h"

#include <QString>

// The text a text-showing widget shows for a bound value under its display format. Until the
// display formats print, every value shows its plain form: decimal for an int, six significant
// digits for the real kinds, a digital pin's state as 0 or 1, the text itself.
inline QString shownValueText(const QString &, const QString &v)
{
    return v;
}
inline QString shownValueText(const QString &, int v)
{
    return QString::number(v);
}
inline QString shownValueText(const QString &, float v)
{
    return QString::number(static_cast<double>(v), 'g', 6);
}
inline QString shownValueText(const QString &, double v)
{
    return QString::number(v, 'g', 6);
}
inline QString shownValueText(const QString &format, const IOPinDescVal &v)
{
    if (v.pin.port.portType == AnalogPort)
        return shownValueText(format, v.value.toFloat());
    return shownValueText(format, static_cast<int>(v.value.toInt()));
}
inline QString shownValueText(const QString &format, const IOSigDescVal &v)
{
    return shownValueText(format, v.value.toFloat());
}
inline QString shownValueText(const QString &format, const Param &v)
{
    return shownValueText(format, v.getValue());
}

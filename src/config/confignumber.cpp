/*
 * Converts numbers to and from configuration text in the C locale, so the decimal separator is a
 * point whatever the system locale.
 */
#include "config/confignumber.h"

#include <QLocale>
#include <charconv>

QString configNumberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString configFloatText(float value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
}

bool parseConfigDouble(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    // On failure *value keeps what the caller put there.
    if (ok)
        *value = v;
    return ok;
}

bool parseConfigInt(const QString &text, int *value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

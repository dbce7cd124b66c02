#include "config/confignumber.h"

#include <QLocale>

QString configNumberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

bool parseConfigDouble(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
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

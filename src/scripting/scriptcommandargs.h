#pragma once

// Argument readers shared by the script command families: every number a script sends is read
// strictly (base-10 integers, locale-independent finite reals), so a NaN, an infinity or a
// stray character never reaches the machine.

#include <QList>
#include <QString>

#include <cmath>

namespace scriptargs {

inline bool readInt(const QString &text, int *value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

inline bool readReal(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// Six reals separated by ';' (further elements ignored); false unless all six read.
inline bool readSix(const QString &text, QList<double> *values)
{
    QString rest = text;
    QList<double> read;
    for (int i = 0; i < 6; ++i) {
        const int semicolon = rest.indexOf(QLatin1Char(';'));
        const QString element = semicolon < 0 ? rest : rest.left(semicolon);
        double v = 0.0;
        if (!readReal(element, &v))
            return false;
        read << v;
        rest = semicolon < 0 ? QString() : rest.mid(semicolon + 1);
    }
    *values = read;
    return true;
}

// Axis names "X" to "C" as indexes 0 to 5; -1 for any other text.
inline int axisIndex(const QString &name)
{
    static const char *const names[] = {"X", "Y", "Z", "A", "B", "C"};
    for (int i = 0; i < 6; ++i) {
        if (name == QLatin1String(names[i]))
            return i;
    }
    return -1;
}

} // namespace scriptargs

#pragma once

#include "device/devicedelegat.h"
#include "machine/angleconversion.h"
#include "params/params.h"
#include "segments/codeword.h"
#include "segments/pathsegment.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace segtest {

// Axis facts for the parameter store and the angle conversion: six enabled axes, the given ones
// angular with a display mode and a shortest-way flag.
class FakeAxes : public DeviceDelegat
{
public:
    int getAxesCount() const override { return 6; }
    bool getAxisEnable(int axis) const override { return !disabled.contains(axis); }
    AxisType getAxisType(int axis) const override { return angular.contains(axis) ? axAngular : axLinear; }
    DispRotAxisType getAxisDispRotAxis(int axis) const override
    {
        return angular.contains(axis) ? dispMode : dispRotNormal;
    }
    bool getAxisShortestWay(int axis) const override { return shortestWay && angular.contains(axis); }

    QList<int> angular;
    QList<int> disabled;
    DispRotAxisType dispMode = dispRotNormal;
    bool shortestWay = false;
};

// A parameter store on the fake axes, also registered for the angle conversion while it lives.
class Machine
{
public:
    Machine()
    {
        params.setDeviceDelegat(&axes);
        setAngleConversionDevice(&axes);
    }
    ~Machine() { setAngleConversionDevice(nullptr); }

    FakeAxes axes;
    Params params;
};

// An expression that reads parameter n (#n), made the way the tokeniser makes one.
class HashRead : public Expression
{
public:
    explicit HashRead(int n)
    {
        m_complex = true;
        m_level = 0;
        m_text = QStringLiteral("#%1").arg(n);
        m_subExpressions.append(QSharedPointer<Expression>(new HashExpression()));
        m_subExpressions.append(QSharedPointer<Expression>(new NumberExpression(n)));
    }
};

inline CodeAndExpression word(const QString &letter, double value)
{
    return CodeAndExpression(CodeWord(letter), Expression(value));
}

inline CodeAndExpression hashWord(const QString &letter, int parameter)
{
    return CodeAndExpression(CodeWord(letter), HashRead(parameter));
}

// Words from a text such as "G1 X10 Y-2.5" (blank separated, a letter then a number; "#5"
// after a letter reads parameter 5).
inline QList<CodeAndExpression> words(const QString &text)
{
    QList<CodeAndExpression> list;
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString letter = part.left(1);
        const QString rest = part.mid(1);
        if (rest.startsWith(QLatin1Char('#')))
            list.append(hashWord(letter, rest.mid(1).toInt()));
        else
            list.append(word(letter, rest.isEmpty() ? 0.0 : rest.toDouble()));
    }
    return list;
}

inline PathSegment segment(const QString &text)
{
    return PathSegment(words(text), false, 0);
}

// The QString a call throws, or "(no error)".
template<typename F>
QString errorOf(F f)
{
    try {
        f();
    } catch (const QString &e) {
        return e;
    }
    return QStringLiteral("(no error)");
}

} // namespace segtest

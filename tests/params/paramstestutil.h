#pragma once

#include "device/devicedelegat.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace paramstest {

// Collects the text of every message logged while it lives (and keeps them off the console).
class MessageCatcher
{
public:
    MessageCatcher();
    ~MessageCatcher();
    QStringList messages() const;
    bool contains(const QString &part) const;
    void clear();

private:
    QtMessageHandler m_previous;
};

// A device facade with fixed axis facts: six linear axes unless told otherwise.
class FakeDevice : public DeviceDelegat
{
public:
    int axes = 6;
    QVector<int> types = QVector<int>(12, 0);
    QVector<bool> enabled = QVector<bool>(12, true);
    QVector<bool> shortestWay = QVector<bool>(12, false);
    QVector<int> dispRot = QVector<int>(12, 0);

    bool isConnected() const override { return true; }
    int getAxesCount() const override { return axes; }
    bool getAxisEnable(int axis) const override { return enabled.value(axis); }
    int getAxisType(int axis) const override { return types.value(axis); }
    int getAxisDispRotAxis(int axis) const override { return dispRot.value(axis); }
    bool getAxisShortestWay(int axis) const override { return shortestWay.value(axis); }
};

} // namespace paramstest

#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace interpretertest {

// Collects the text of every message logged while it lives (and keeps them off the console).
// Messages from every thread are kept.
class LogCatcher
{
public:
    LogCatcher();
    ~LogCatcher();
    LogCatcher(const LogCatcher &) = delete;
    LogCatcher &operator=(const LogCatcher &) = delete;

    QStringList messages() const;
    bool contains(const QString &part) const;

private:
    QtMessageHandler m_previous;
};

} // namespace interpretertest

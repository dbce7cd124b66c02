/*
 * Swaps Qt's process-wide message handler for one that appends to a single mutex-guarded list,
 * which every LogCatcher shares: constructing a second one empties what the first collected.
 */
#include "interpretertestutil.h"

#include <QMutex>
#include <QMutexLocker>

namespace interpretertest {

namespace {
QMutex g_mutex;
QStringList g_messages;

void catchMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&g_mutex);
    g_messages.append(message);
}
} // namespace

LogCatcher::LogCatcher()
{
    {
        QMutexLocker lock(&g_mutex);
        g_messages.clear();
    }
    m_previous = qInstallMessageHandler(catchMessage);
}

LogCatcher::~LogCatcher()
{
    qInstallMessageHandler(m_previous);
}

QStringList LogCatcher::messages() const
{
    QMutexLocker lock(&g_mutex);
    return g_messages;
}

bool LogCatcher::contains(const QString &part) const
{
    // Searches a copy, so the lock is not held while comparing.
    for (const QString &m : messages()) {
        if (m.contains(part))
            return true;
    }
    return false;
}

} // namespace interpretertest

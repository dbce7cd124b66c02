/*
 * Gathers the process's Qt log messages in one mutex-guarded list while a MessageCatcher lives,
 * without passing them on to the earlier handler.
 */
#include "paramstestutil.h"

#include <QMutex>
#include <QMutexLocker>

namespace paramstest {

namespace {
QMutex g_mutex;
QStringList g_messages;

void catchMessage(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    // Qt calls the handler in whichever thread logs, perhaps while another reads the list.
    QMutexLocker lock(&g_mutex);
    g_messages << msg;
}
} // namespace

MessageCatcher::MessageCatcher()
{
    clear();
    m_previous = qInstallMessageHandler(catchMessage);
}

MessageCatcher::~MessageCatcher()
{
    qInstallMessageHandler(m_previous);
}

QStringList MessageCatcher::messages() const
{
    QMutexLocker lock(&g_mutex);
    return g_messages;
}

bool MessageCatcher::contains(const QString &part) const
{
    // Searches a copy, so the mutex is not held during the comparisons.
    for (const QString &m : messages()) {
        if (m.contains(part))
            return true;
    }
    return false;
}

void MessageCatcher::clear()
{
    QMutexLocker lock(&g_mutex);
    g_messages.clear();
}

} // namespace paramstest

#include "engine/mdihistory.h"

MdiHistoryStrList::MdiHistoryStrList(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MdiHistoryStrList"));
}

MdiHistoryStrList::~MdiHistoryStrList() = default;

void MdiHistoryStrList::addLine(const QString &line)
{
    QStringList copy;
    {
        QMutexLocker lock(&m_mutex);
        m_lines.removeAll(line);
        m_lines.append(line);
        while (m_lines.size() > m_size)
            m_lines.removeFirst();
        copy = m_lines;
    }
    Q_EMIT historyChanged_SIG(copy);
}

QStringList MdiHistoryStrList::getLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

int MdiHistoryStrList::getSize() const
{
    QMutexLocker lock(&m_mutex);
    return m_size;
}

void MdiHistoryStrList::setSize(int size)
{
    QMutexLocker lock(&m_mutex);
    m_size = qMax(1, size);
    while (m_lines.size() > m_size)
        m_lines.removeFirst();
}

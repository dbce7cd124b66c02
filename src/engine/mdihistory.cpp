/*
 * Keeps a bounded list of MDI lines and converts it to and from a config node. addLine and
 * setConfig change the list under the mutex, take a copy, and emit that copy after unlocking. A
 * directly connected slot can therefore call getLines without deadlocking on the non-recursive
 * mutex.
 */
#include "engine/mdihistory.h"
#include "engine/enginelog.h"

#include "config/configlist.h"

#include <QMap>

namespace {
const QString kMdiHistoryConfigName = QStringLiteral("MdiHistoryStrList");
const QString kSizeKey = QStringLiteral("ListSize");
const QString kElementPrefix = QStringLiteral("ListElem_");
} // namespace

MdiHistoryStrList::MdiHistoryStrList(QObject *parent) : QObjectConf(parent)
{
    MdiHistoryStrList::setDefaultConfigName();
    setObjectName(kMdiHistoryConfigName);
}

void MdiHistoryStrList::setDefaultConfigName()
{
    m_configName = kMdiHistoryConfigName;
}

ConfigList *MdiHistoryStrList::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    QMutexLocker lock(&m_mutex);
    node->addChild(new ConfigList(kSizeKey, QString::number(m_lines.size())));
    for (int i = 0; i < m_lines.size(); ++i)
        node->addChild(new ConfigList(kElementPrefix + QString::number(i), m_lines.at(i)));
    return node;
}

void MdiHistoryStrList::setConfig(ConfigList *config)
{
    if (!config)
        return;
    const ConfigList *node = config->getName() == m_configName ? config : config->findChild(m_configName);
    if (!node)
        return;
    const ConfigList *sizeNode = nullptr;
    for (int i = 0; i < node->childCount() && !sizeNode; ++i) {
        if (node->getChild(i)->getName() == kSizeKey)
            sizeNode = node->getChild(i);
    }
    if (!sizeNode) {
        qCWarning(lcEngine) << "MDI history without" << kSizeKey << "; the lines stay as they are";
        return;
    }
    bool ok = false;
    // The whole text must be a decimal integer: " 20 " passes after trimming, "20 lines" does not.
    const int count = sizeNode->getValue().trimmed().toInt(&ok, 10);
    if (!ok) {
        qCWarning(lcEngine) << "MDI history size" << sizeNode->getValue() << "is no number; the lines stay as they are";
        return;
    }
    // One pass over the elements rather than a lookup per index: the stored size comes from a
    // file and may be anything up to the largest integer.
    QMap<int, QString> byIndex;
    for (int i = 0; i < node->childCount(); ++i) {
        const ConfigList *child = node->getChild(i);
        const QString name = child->getName();
        if (!name.startsWith(kElementPrefix))
            continue;
        const QString digits = name.mid(kElementPrefix.size());
        bool indexOk = false;
        const int index = digits.toInt(&indexOk, 10);
        // Written without leading zeros or signs: "ListElem_01" is not element 1.
        if (!indexOk || index < 0 || index >= count || QString::number(index) != digits || byIndex.contains(index))
            continue;
        byIndex.insert(index, child->getValue());
    }
    QStringList copy;
    {
        QMutexLocker lock(&m_mutex);
        // QMap returns its values in ascending key order, so the lines come out oldest first even
        // if the file lists them otherwise, and element 10 follows element 2.
        m_lines = byIndex.values();
        copy = m_lines;
    }
    Q_EMIT historyChanged_SIG(copy);
}

MdiHistoryStrList::~MdiHistoryStrList() = default;

void MdiHistoryStrList::addLine(const QString &line)
{
    QStringList copy;
    {
        QMutexLocker lock(&m_mutex);
        // Removing equal lines first means that a repeated line moves to the newest place and does
        // not push another line out.
        m_lines.removeAll(line);
        m_lines.append(line);
        // One line out per line in: a longer history restored from the profile stays as long.
        if (m_lines.size() > m_size)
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
    // At least 1, because with a size of 0 addLine would drop the very line it had just appended
    // to an empty list.
    m_size = qMax(1, size);
    while (m_lines.size() > m_size)
        m_lines.removeFirst();
}

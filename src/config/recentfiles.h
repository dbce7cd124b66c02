#pragma once

#include "config/configlist.h"
#include "config/qobjectconf.h"

#include <QFileInfo>
#include <QList>
#include <QString>

// The most recently used G-code files, most recent first, saved under "gCodeFileManager" as
// "values" (the count) and "value_0", "value_1", ... Paths that no longer exist are dropped
// when the list is loaded and never recorded.
template<typename Tree>
class AbstractGCodeFileManager : public QObjectConf
{
public:
    static constexpr quint8 maxCount = 10;

    explicit AbstractGCodeFileManager(QObject *parent) : QObjectConf(parent)
    {
        m_configName = QStringLiteral("gCodeFileManager");
    }

    void setDefaultConfigName() override { m_configName = QStringLiteral("gCodeFileManager"); }

    QList<QString> getFiles() const { return m_files; }

    Tree *getConfig() override
    {
        auto *node = new Tree(m_configName, QString());
        const quint8 count = static_cast<quint8>(m_files.size());
        node->addChild(new Tree(QStringLiteral("values"), QString::number(count)));
        for (int i = 0; i < count; ++i)
            node->addChild(new Tree(QStringLiteral("value_") + QString::number(i), m_files.at(i)));
        return node;
    }

protected:
    // Records a used file; true when the list changed.
    bool recordFile(const QString &path)
    {
        if (!QFileInfo::exists(path))
            return false;
        if (m_files.isEmpty()) {
            m_files.append(path);
            return true;
        }
        if (m_files.first() == path)
            return false;
        m_files.removeOne(path);
        m_files.prepend(path);
        while (m_files.size() > maxCount)
            m_files.removeLast();
        return true;
    }

    void applyTree(ConfigList *config)
    {
        if (!config)
            return;
        const ConfigList *node = config->findChild(m_configName);
        if (!node)
            return;
        quint8 count = 0;
        if (const ConfigList *values = node->findChild(QStringLiteral("values"))) {
            bool ok = false;
            const int n = values->getValue().toInt(&ok, 10);
            if (!ok)
                return;
            count = static_cast<quint8>(n);
        }
        m_files.clear();
        for (int i = 0; i < qMin<int>(maxCount, count); ++i) {
            const ConfigList *entry = node->findChild(QStringLiteral("value_") + QString::number(i));
            if (!entry)
                continue;
            if (QFileInfo::exists(entry->getValue()))
                m_files.append(entry->getValue());
        }
    }

    QList<QString> m_files;
};

class GCodeFileManager : public AbstractGCodeFileManager<ConfigList>
{
    Q_OBJECT
public:
    explicit GCodeFileManager(QObject *parent = nullptr);
    ~GCodeFileManager() override;

public Q_SLOTS:
    // Applies a tree, then announces the list in every case.
    void setConfig(ConfigList *config) override;
    // Announces the list only when it changed.
    void addNewLastUsedGCodeFile_SLOT(QString path);
    void emitLastUsedGCodeList_SLOT();

Q_SIGNALS:
    void lastUsedGCodeList_SIG(QList<QString> files);
};

#pragma once

#include "config/configlist.h"
#include "config/qobjectconf.h"

#include <QDebug>
#include <QString>

// One remembered text value saved under a node name of its own (the node's value is the
// stored text). A value taken from a loaded configuration only fills an empty store, so a
// value set during the run is not replaced by an older file.
template<typename Tree>
class AbstractSimpleConfigManager : public QObjectConf
{
public:
    AbstractSimpleConfigManager(const QString &nodeName, QObject *parent)
        : QObjectConf(parent), m_nodeName(nodeName) { }

    QString getNodeName() const { return m_nodeName; }

    Tree *getConfig() override { return new Tree(m_nodeName, m_value); }

    void setConfig(ConfigList *config) override
    {
        if (!config || !m_value.isEmpty())
            return;
        if (const ConfigList *node = config->findChild(m_nodeName))
            m_value = node->getValue();
    }

protected:
    QString m_value;
    QString m_nodeName;
};

// The engine keeps two of these: "defaultDeviceMacString" and "lastGCodePathString".
class SimpleConfigManager : public AbstractSimpleConfigManager<ConfigList>
{
    Q_OBJECT
public:
    explicit SimpleConfigManager(const QString &nodeName, QObject *parent = nullptr);
    ~SimpleConfigManager() override;

    QString getSimpleConfig() const;

public Q_SLOTS:
    // Stores the text and announces it, also when it did not change.
    void setSimpleConfig_SLOT(QString value);
    void requestSimpleConfig_SLOT();

Q_SIGNALS:
    void emitSimpleConfig_SIG(QString value);
    void valueChangd_SIG(QString value);
};

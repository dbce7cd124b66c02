#pragma once

#include <QObject>
#include <QString>

class ConfigList;

// Base of every object that keeps settings in the configuration tree. Subclasses with a fixed
// node name override setDefaultConfigName() and call it from their own constructor.
class QObjectConf : public QObject
{
    Q_OBJECT
public:
    explicit QObjectConf(QObject *parent = nullptr);
    ~QObjectConf() override;

    QString getConfigName() const { return m_configName; }

public:
    // Re-emits every current setting through the object's change signals.
    virtual void emitAllValues();
    // Builds a new detached subtree (owned by the caller) named by the configuration name.
    virtual ConfigList *getConfig();
    // Applies a tree: either the whole configuration root or the object's own node.
    virtual void setConfig(ConfigList *config);
    // Renames objects created in numbers from numbered nodes; the base ignores it.
    virtual void setConfigName(const QString &name);
    virtual void setDefaultConfigName();

protected:
    QString m_configName;
};

#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <functional>

// The identity of a key function: its group ("Jog"), its name ("X +"), whether the operator may
// reassign it, and its place in its group's list. Two ids are equal when group and name are;
// as map keys they sort by place, then group, then name.
class KeyFunctionId
{
public:
    KeyFunctionId() = default;
    KeyFunctionId(const QString &group, const QString &name, bool configurable = true)
        : m_group(group), m_name(name), m_configurable(configurable)
    { }

    bool operator==(const KeyFunctionId &other) const { return m_group == other.m_group && m_name == other.m_name; }
    bool operator!=(const KeyFunctionId &other) const { return !(*this == other); }
    bool operator<(const KeyFunctionId &other) const;

    bool isEmpty() const { return m_group.isEmpty() || m_name.isEmpty(); }
    // What the key control page shows: the group, one blank, the name.
    QString toString() const { return m_group + QLatin1Char(' ') + m_name; }
    QString getGroup() const { return m_group; }
    QString getName() const { return m_name; }
    bool isConfigurable() const { return m_configurable; }
    void setConfigurable(bool configurable) { m_configurable = configurable; }
    int getOrder() const { return m_order; }
    void setOrder(int order) { m_order = order; }

private:
    QString m_group;
    QString m_name;
    bool m_configurable = true;
    int m_order = 0;
};

// One key function: what runs when it becomes pressed and when it becomes released (either may
// be empty), and the sequence it is registered with.
struct KeyFunction
{
    KeyFunctionId id;
    std::function<void()> pressed;
    std::function<void()> released;
    QKeySequence defaultSequence;
};
using KeyFunctionPtr = QSharedPointer<KeyFunction>;

// The functions of one key group. A derived class appends its table in createKeyFunctions and
// calls initKeyFunctions as the last step of its constructor; the list never changes after.
class KeyFunctionsManager : public QObject
{
    Q_OBJECT
public:
    explicit KeyFunctionsManager(const QString &groupName, QObject *parent = nullptr);

    QString getGroupName() const { return m_groupName; }
    const QList<KeyFunctionPtr> &getKeyFunctions() const { return m_keyFunctions; }

protected:
    virtual void createKeyFunctions() = 0;
    void initKeyFunctions();
    // Appends one function of this group.
    void addKeyFunction(const QString &name, const QKeySequence &sequence, bool configurable,
                        std::function<void()> pressed, std::function<void()> released);

private:
    QString m_groupName;
    QList<KeyFunctionPtr> m_keyFunctions;
};

// Does the work of a key group: a derived class owns its functions manager, connects its
// signals to its own slots and then sets the pointer, through which the window's key handler
// reaches the functions.
class KeyControllManager : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void setKeyFunctionsManager(KeyFunctionsManager *manager) { m_keyFunctionsManager = manager; }
    KeyFunctionsManager *getKeyFunctionsManager() const { return m_keyFunctionsManager; }

private:
    KeyFunctionsManager *m_keyFunctionsManager = nullptr;
};

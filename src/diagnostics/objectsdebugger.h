#pragma once

#include <QList>
#include <QMap>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>

class QThread;

// Kind of an object that records its life in the object-lifetime debugger.
enum ObjectDebugType : int {
    ObjectDebugEngine = 0,
    ObjectDebugPython = 1,
    ObjectDebugPyAction = 2,
    ObjectDebugPythonActions = 3,
    ObjectDebugActManager = 4,
    ObjectDebugTcpServer = 5,
    ObjectDebugTcpSocket = 6,
    ObjectDebugExtMsgController = 7,
    ObjectDebugCommandExecutor = 8,
    ObjectDebugOutsideManager = 9,
    ObjectDebugOutsideExecutor = 10,
    ObjectDebugTrajectoryManager = 11,
};

struct ObjectDebugLog
{
    qint64 time = 0;
    qint64 timestamp = 0;
    QString indicator;
    QString info;
    QString method;
    QThread *thread = nullptr;
    quint64 logNumber = 0;
};

// One tracked object's record: its name, parent and a bounded log of events. The registry owns
// it; the tracked object keeps the plain pointer and deactivates the record when it goes.
class ObjectDebugData
{
public:
    ObjectDebugData(qint64 id, ObjectDebugType type, const QString &name);

    // Adds an entry while the record is active (callers log only while debugging is on).
    void log(const QString &method, const QString &indicator = QString(), const QString &info = QString());
    void deactivate();
    void setParent(const QString &parentName, qint64 parentId, const QString &createdInMethod);
    QString getName() const { return m_name; }
    qint64 getId() const { return m_id; }
    ObjectDebugType getType() const { return m_type; }
    bool isActive() const { return m_active.load(); }
    QString getParentName() const;
    qint64 getParentId() const;
    QList<ObjectDebugLog> getLogs() const;

private:
    mutable QRecursiveMutex m_mutex;
    const qint64 m_id;
    const ObjectDebugType m_type;
    const QString m_name;
    qint64 m_parentId = -1;
    QString m_parentName = QStringLiteral("not set");
    QThread *m_createdInThread = nullptr;
    QString m_createdInMethod;
    std::atomic<bool> m_active{true};
    qint64 m_createTime = 0;
    qint64 m_deactivateTime = -1;
    qint64 m_createTimestamp = 0;
    qint64 m_deactivateTimestamp = -1;
    QList<ObjectDebugLog> m_logs;
    QMap<QString, int> m_logsCounter;
};

// The program-wide registry of tracked objects. Static operations only, callable from any
// thread. (The periodic cleanup, the stored switches and the debug file come with the
// diagnostics tools.)
class ObjectsDebugger
{
public:
    static ObjectDebugData *createDebugData(const QString &name, ObjectDebugType type);
    static bool isOn();
    static void setOn(bool on);
    static bool isDebugScripts();
    static void setDebugScripts(bool on);
    static quint64 nextLogNumber();
    static int debugsCount();
};

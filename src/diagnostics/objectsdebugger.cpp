#include "diagnostics/objectsdebugger.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QSharedPointer>
#include <QThread>

namespace {

constexpr int kMaxLogs = 1000;

struct Registry
{
    QRecursiveMutex mutex;
    QList<QSharedPointer<ObjectDebugData>> records;
    qint64 lastId = 0;
    quint64 logNumber = 0;
    bool on = false;
    bool debugScripts = false;
    QElapsedTimer clock;
    Registry() { clock.start(); }
};

// Never destroyed: objects living in threads that are not joined at exit may still report.
Registry &registry()
{
    static auto *r = new Registry;
    return *r;
}

qint64 nowMs()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.clock.elapsed();
}

} // namespace

ObjectDebugData::ObjectDebugData(qint64 id, ObjectDebugType type, const QString &name)
    : m_id(id), m_type(type), m_name(name), m_createdInThread(QThread::currentThread()), m_createTime(nowMs()),
      m_createTimestamp(QDateTime::currentSecsSinceEpoch())
{ }

void ObjectDebugData::log(const QString &method, const QString &indicator, const QString &info)
{
    if (!isActive())
        return;
    ObjectDebugLog entry;
    entry.time = nowMs();
    entry.timestamp = QDateTime::currentSecsSinceEpoch();
    entry.indicator = indicator;
    entry.info = info;
    entry.method = method;
    entry.thread = QThread::currentThread();
    entry.logNumber = ObjectsDebugger::nextLogNumber();
    QMutexLocker lock(&m_mutex);
    m_logs.append(entry);
    while (m_logs.size() > kMaxLogs)
        m_logs.removeFirst();
    ++m_logsCounter[method + QStringLiteral(" : ") + indicator];
}

void ObjectDebugData::deactivate()
{
    QMutexLocker lock(&m_mutex);
    m_active = false;
    m_deactivateTime = nowMs();
    m_deactivateTimestamp = QDateTime::currentSecsSinceEpoch();
}

void ObjectDebugData::setParent(const QString &parentName, qint64 parentId, const QString &createdInMethod)
{
    QMutexLocker lock(&m_mutex);
    m_parentName = parentName;
    m_parentId = parentId;
    m_createdInMethod = createdInMethod;
}

QString ObjectDebugData::getParentName() const
{
    QMutexLocker lock(&m_mutex);
    return m_parentName;
}

qint64 ObjectDebugData::getParentId() const
{
    QMutexLocker lock(&m_mutex);
    return m_parentId;
}

QList<ObjectDebugLog> ObjectDebugData::getLogs() const
{
    QMutexLocker lock(&m_mutex);
    return m_logs;
}

ObjectDebugData *ObjectsDebugger::createDebugData(const QString &name, ObjectDebugType type)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    auto record = QSharedPointer<ObjectDebugData>::create(++r.lastId, type, name);
    r.records.append(record);
    return record.data();
}

bool ObjectsDebugger::isOn()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.on;
}

void ObjectsDebugger::setOn(bool on)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.on = on;
    if (!on)
        r.debugScripts = false;
}

bool ObjectsDebugger::isDebugScripts()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.debugScripts;
}

void ObjectsDebugger::setDebugScripts(bool on)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.debugScripts = on;
}

quint64 ObjectsDebugger::nextLogNumber()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return ++r.logNumber;
}

int ObjectsDebugger::debugsCount()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.records.size();
}

/*
 * Records a signal's arguments by posing as a slot that no meta-object declares. The constructor
 * connects the signal to a method index just past QObject's own; Qt's direct call then enters
 * qt_metacall in the emitting thread, and record copies the arguments under the mutex that the
 * readers also take.
 */
#include "support/threadsafespy.h"

#include "support/testutil.h"

#include <QMutexLocker>

namespace testutil {

ThreadSafeSpy::ThreadSafeSpy(const QObject *sender, const QMetaMethod &signal)
{
    if (!sender || signal.methodType() != QMetaMethod::Signal)
        return;
    // Qt's own lock orders the connection before the first emission, invisibly to the thread
    // checker; this one orders the types recorded here before their first use.
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < signal.parameterCount(); ++i) {
        const int type = signal.parameterType(i);
        if (type == QMetaType::UnknownType) {
            qWarning("ThreadSafeSpy: argument %d of %s has no registered type", i,
                     signal.methodSignature().constData());
            // Leaves the spy unconnected, with isValid() false.
            return;
        }
        m_types.append(type);
    }
    // Slot index 0 past QObject's own methods: qt_metacall below takes it as the recorder.
    m_connection = QMetaObject::connect(sender, signal.methodIndex(), this, QObject::staticMetaObject.methodCount(),
                                        Qt::DirectConnection);
    m_valid = bool(m_connection);
}

ThreadSafeSpy::~ThreadSafeSpy()
{
    // Disconnected before locking, so that no new emission starts a recording behind the one
    // waited for.
    QObject::disconnect(m_connection);
    QMutexLocker lock(&m_mutex);
}

int ThreadSafeSpy::qt_metacall(QMetaObject::Call call, int id, void **argv)
{
    // QObject takes its own methods off the index: methodCount() comes back as 0, and a negative
    // result means the call was QObject's.
    id = QObject::qt_metacall(call, id, argv);
    if (id < 0)
        return id;
    if (call == QMetaObject::InvokeMetaMethod) {
        if (id == 0)
            record(argv);
        --id;
    }
    return id;
}

void ThreadSafeSpy::record(void **argv)
{
    QMutexLocker lock(&m_mutex);
    QList<QVariant> args;
    // argv[0] is the return value's place, so argument i is at argv[i + 1]. A QVariant argument is
    // copied as it is, not wrapped in another.
    for (int i = 0; i < m_types.size(); ++i)
        args.append(m_types.at(i) == QMetaType::QVariant ? *static_cast<const QVariant *>(argv[i + 1])
                                                         : QVariant(m_types.at(i), argv[i + 1]));
    m_calls.append(args);
}

int ThreadSafeSpy::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls.size();
}

QList<QVariant> ThreadSafeSpy::at(int i) const
{
    QMutexLocker lock(&m_mutex);
    // The index must exist; likewise last() and takeFirst() need a recorded call.
    return m_calls.at(i);
}

QList<QVariant> ThreadSafeSpy::last() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls.last();
}

QList<QVariant> ThreadSafeSpy::takeFirst()
{
    QMutexLocker lock(&m_mutex);
    return m_calls.takeFirst();
}

QList<QList<QVariant>> ThreadSafeSpy::all() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

void ThreadSafeSpy::clear()
{
    QMutexLocker lock(&m_mutex);
    m_calls.clear();
}

bool ThreadSafeSpy::wait(int timeoutMs)
{
    // Emissions recorded before this line do not end the wait.
    const int before = count();
    return waitUntil([this, before] { return count() > before; }, timeoutMs);
}

} // namespace testutil

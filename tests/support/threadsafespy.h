#pragma once

#include "support/testutil.h"

#include <QList>
#include <QMetaMethod>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QVariant>
#include <QVector>

namespace testutil {

// QSignalSpy's recording for signals emitted in any thread. QSignalSpy appends to its list in the
// emitting thread while the test reads it in its own; this one records the arguments under a lock
// in the emitting thread and hands out copies. The same reading calls as QSignalSpy, all of them
// safe from any thread; wait() processes this thread's events meanwhile.
class ThreadSafeSpy : public QObject
{
public:
    template<typename Func>
    ThreadSafeSpy(const typename QtPrivate::FunctionPointer<Func>::Object *sender, Func signal)
        : ThreadSafeSpy(sender, QMetaMethod::fromSignal(signal))
    { }
    ThreadSafeSpy(const QObject *sender, const QMetaMethod &signal);
    // Stops recording and waits for a recording under way. A spy on a thread that may still emit
    // is best destroyed after that thread has ended: Qt does not wait for a call in flight.
    ~ThreadSafeSpy() override;

    bool isValid() const { return m_valid; }
    int count() const;
    int size() const { return count(); }
    bool isEmpty() const { return count() == 0; }
    QList<QVariant> at(int i) const;
    QList<QVariant> first() const { return at(0); }
    QList<QVariant> last() const;
    QList<QVariant> takeFirst();
    // Every emission so far, oldest first.
    QList<QList<QVariant>> all() const;
    void clear();
    // Waits until a further emission has been recorded; false when none came in time.
    bool wait(int timeoutMs = 5000);

    int qt_metacall(QMetaObject::Call call, int id, void **argv) override;

private:
    void record(void **argv);

    bool m_valid = false;
    QMetaObject::Connection m_connection;
    QVector<int> m_types;
    mutable QMutex m_mutex;
    QList<QList<QVariant>> m_calls;
};

// Values collected in the test's thread from signals emitted in any thread.
template<typename T>
class Collected
{
public:
    void add(const T &value)
    {
        QMutexLocker lock(&m_mutex);
        m_values.append(value);
    }
    QList<T> values() const
    {
        QMutexLocker lock(&m_mutex);
        return m_values;
    }
    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return m_values.size();
    }
    bool waitCount(int n, int timeoutMs = 5000) const
    {
        return waitUntil([this, n] { return count() >= n; }, timeoutMs);
    }

private:
    mutable QMutex m_mutex;
    QList<T> m_values;
};

} // namespace testutil

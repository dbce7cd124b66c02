#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QTimer>

// A repeating timer that can be held while the work it triggers runs and then resumed with
// what was left of its period. The period is counted from one timeout to the next: the timer
// re-arms before it announces a timeout, so a hold made by the receiver keeps nearly the whole
// next period, and after a hold longer than that the next timeout comes at once (a missed
// period is not made up). Lives in the thread that created it; the lock only serialises a
// receiver that calls back in from its timeout.
class BlockedTimer : public QObject
{
    Q_OBJECT
public:
    enum State : int {
        Inactive = 0,
        Active = 1,
        Blocked = 2,
    };

    BlockedTimer();
    ~BlockedTimer() override;

    void start(int ms);
    void stop();
    void block();
    void unblock();
    bool isActive() const;
    // The period of the last start.
    int interval() const;
    State getState() const;
    QString getStateText() const;
    static QString stateText(int state);

Q_SIGNALS:
    void timeout();

private Q_SLOTS:
    void timeout_SLOT();

private:
    mutable QRecursiveMutex m_mutex;
    QTimer m_timer;
    int m_interval = 0;
    int m_remaining = 0;
    QElapsedTimer m_blockedTime;
    State m_state = Inactive;
};

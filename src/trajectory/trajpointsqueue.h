#pragma once

#include "base/holdpoint.h"
#include "base/vectors.h"
#include "diagnostics/diagregistry.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>
#include <atomic>
#include <cstdint>

// One trajectory point as the segment executor computes it, one per 0.5 ms of motion.
struct QueuedTrajPoint
{
    Vector6 pos;               // machine positions X, Y, Z, A, B, C
    Vector6 vel;               // axis velocities, units per second
    double velLimit = 0.0;     // path velocity limit in force here
    double resultantVel = 0.0; // path velocity here
    double maxDeviation = 0.0; // deviation value of the point (a blend's)
    Vector6 acc;               // axis accelerations
    Vector6 jerk;              // axis jerks
    int32_t line = 0;          // G-code line
    uint8_t syncOutput = 0;    // output switched by a point of type 19 or 20
    int32_t laserPower = -1;   // 0..250, -1 for none
    int32_t segType = 0;       // segment type, or 15/16 thread synchronisation, 19/20 output on/off
};

// The bounded ring of points between exactly one producer (the segment executor, on the planner
// thread) and one consumer (the points maker, on the controller link's thread). The count of
// used slots is the only synchronisation of the ring itself: the producer writes a slot and then
// raises the count (release), the consumer reads the count (acquire), copies the slots and then
// lowers it (release), and the producer writes a slot again only once it has read the lowered
// count (acquire). Neither side makes a system call while the ring has room and points; a put
// that finds the ring full waits on a condition, at most 300 ms, for the consumer to make room.
// A take never waits. The planner tester derives from it and overrides put.
class TrajPointsQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCapacity = 70;
    static constexpr int kPutWaitMs = 300;

    explicit TrajPointsQueue(QObject *parent = nullptr);
    ~TrajPointsQueue() override;

    // Appends a copy; false when no slot came free within 300 ms (then nothing changes).
    // Producer only.
    virtual bool put(const QueuedTrajPoint &point);
    // The oldest point and true; the last point taken and false when the ring is empty. Never
    // waits. Consumer only.
    bool take(QueuedTrajPoint &out);
    // Up to max of the oldest points into out[0..], in order; returns how many. The slots come
    // free together, so a producer waiting for room is woken once for the lot rather than once
    // per point. Never waits. Consumer only.
    int take(QueuedTrajPoint *out, int max);
    // The most recently put point (any thread).
    QueuedTrajPoint getLastPut() const;
    // Milliseconds since the last successful put, or since construction before the first one.
    qint64 msSinceLastPut() const;
    // Number of queued points (any thread).
    int count() const;
    // Passed by the producer at every put, before the point goes in (tests hold the producer
    // there).
    HoldPoint &putHoldPoint() { return m_putHold; }

private:
    static QueuedTrajPoint restingPoint();
    // The fill level into the diagnostic counters, through the producer's or the consumer's own
    // pair of them.
    static void reportLevel(int level, DiagExtremeCounter &min, DiagExtremeCounter &max);
    // Waits up to kPutWaitMs for the consumer to make room; false when none came.
    bool waitForRoom();

    const int m_capacity = kCapacity;
    QueuedTrajPoint *m_slots = nullptr;
    int m_writeIndex = 0; // producer only
    int m_readIndex = 0;  // consumer only
    std::atomic<int> m_used{0};
    // A put waiting for room; the consumer wakes it under m_roomMutex after making room.
    std::atomic<bool> m_putWaiting{false};
    QMutex m_roomMutex;
    QWaitCondition m_room;
    QueuedTrajPoint m_lastTaken;
    // lastPut and putTimer are written by the producer and read by the engine thread.
    mutable QMutex m_lastPutMutex;
    QueuedTrajPoint m_lastPut;
    QElapsedTimer m_putTimer;
    DiagExtremeCounter m_putLevelMin{QStringLiteral("TPQ:ptsInQuMin"), true};
    DiagExtremeCounter m_putLevelMax{QStringLiteral("TPQ:ptsInQuMax"), false};
    DiagExtremeCounter m_takeLevelMin{QStringLiteral("TPQ:ptsInQuMin"), true};
    DiagExtremeCounter m_takeLevelMax{QStringLiteral("TPQ:ptsInQuMax"), false};
    HoldPoint m_putHold;
};

#pragma once

#include "trajectory/axestrajpoint.h"
#include "trajectory/pointsparamsdebugger.h"
#include "trajectory/trajpointsqueue.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QThread>
#include <array>
#include <atomic>

class Params;
class TrajectoryDevice;
class TrajectoryEngine;

// Moves trajectory points from the point queue to the controller as fast as the controller's
// trajectory buffer frees, and no faster. The link reports the free places of the buffer on its
// own thread (a direct connection through the device model); the maker answers every report
// with exactly one list for the link to send, possibly empty. On the way it holds back the first
// points of a motion until a useful batch has gathered, checks every point against the soft
// limits, puts the laser power into each point, sends a single laser volt point when the power
// must change while no motion flows, and keeps statistics and a short history of what it sent.
//
// A point outside the soft limits, or with a coordinate that is not a number, stops the motion:
// from then on the maker discards what the queue and its own lists hold and answers with empty
// lists, until the engine has stopped the motion and called resetSoftLimitStop.
//
// Its own thread "TrajectoryPoinsMakerThread" runs only its queued slots.
class TrajectoryPointsMaker : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultBufferSize = 199;

    explicit TrajectoryPointsMaker(QObject *parent = nullptr);
    ~TrajectoryPointsMaker() override;

    TrajPointsQueue &getQueue() { return m_queue; }
    // The engine that owns the points maker: setEngine_SLOT takes it rather than the engine
    // published last (a process may hold more than one engine).
    void setOwnerEngine(TrajectoryEngine *engine) { m_ownerEngine.store(engine); }
    // Everything has been handed on and the controller buffer was wholly free at the last report.
    bool isBufferIdle() const { return m_bufferIdle.load(); }
    // The last point put into the queue belongs to a thread move (types 14, 15, 16).
    bool isLastPointThreading() const;
    // No axis of the last point put moves; or, when no run puts points any more (runGoesOn
    // false), nothing was put for 50 ms: a run that ended short of rest puts no rest point. While
    // a run goes on, a pause in its points is never rest: its thread may only be late, with the
    // axes at speed.
    bool isMotionAtRest(bool runGoesOn) const;
    // A soft-limit stop is latched.
    bool isSoftLimitStopped() const { return m_softLimitStop.load(); }
    // Ends a latched soft-limit stop (the engine calls it once the motion has stopped).
    void resetSoftLimitStop();
    // The connection to the controller has ended (any thread): the next report drops what the
    // queue and the maker's lists still hold, so that no point of a run the disconnection cut
    // reaches the controller of the next connection.
    void connectionEnded();
    int getBufferSize() const { return m_bufferSize.load(); }
    PointsParamsDebugger &debugger() { return m_debugger; }
    // Points taken and not yet handed to the link, and points handed over still in the list
    // the link reads (link thread only).
    int pendingCount() const { return m_pending.size(); }
    const QList<AxesTrajPoint> &outgoing() const { return m_outgoing; }
    // The text of the point dump file (the file holds exactly this); empty without an engine.
    QString ptDbgText(const QString &comment) const;

Q_SIGNALS:
    void sendLaserVoltPoint_SIG();
    void setEngine_SIG();

public Q_SLOTS:
    // The link's free-places report; runs on the link's thread (direct connection).
    void deviceTrajectoryBufferAvailable_SLOT(int freePlaces);
    void cleanup_SLOT();
    void sendLaserVoltPoint_SLOT();
    void makePtDbgFile_SLOT(QString comment);
    void setEngine_SLOT();
    void zerbinBufferSizeChanged_SLOT(int size);

private:
    void addPoints(int n);
    void sendPoints();
    void laserVoltPointStep(Params *params, const TrajectoryDevice *device);
    void recordSent(Params *params);
    void makePtDbgFile(const QString &comment) const;
    void discardAll();

    std::atomic<int> m_bufferSize{kDefaultBufferSize};
    PointsParamsDebugger m_debugger;
    std::atomic<TrajectoryEngine *> m_engine{nullptr};
    std::atomic<TrajectoryEngine *> m_ownerEngine{nullptr};
    QThread m_thread;
    TrajPointsQueue m_queue;
    // The points of one take from the queue (maker's thread only).
    std::array<QueuedTrajPoint, TrajPointsQueue::kCapacity> m_taken;
    QList<AxesTrajPoint> m_pending;
    QList<AxesTrajPoint> m_outgoing;
    int m_freePlaces = 0;
    int m_prefillRounds = 0;
    std::atomic<bool> m_bufferIdle{true};
    std::atomic<int> m_laserVoltCountdown{-1};
    double m_imageLaserVolts = 0.0;
    int m_lastLaserPower = -1;
    std::atomic<bool> m_softLimitStop{false};
    std::atomic<bool> m_softLimitResetRequested{false};
    std::atomic<bool> m_connectionEnded{false};
    // Debug files being written on the pool (they read this object); touched only on the
    // points thread, and waited for once it has ended.
    QList<QFuture<void>> m_dbgFiles;
};

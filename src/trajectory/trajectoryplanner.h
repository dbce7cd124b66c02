#pragma once

#include "base/vectors.h"
#include "segments/plannerrecords.h"
#include "trajectory/segmentsexecutor.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <atomic>

class ConfigList;
class Params;
class PathSection;
class PathSegment;
class PolyLenManager;
class TrajPointsQueue;

// Executes one motion run: pathExecute pulls segments from the feeder into the look-ahead
// section, keeps the corner blends up to date for the feed override, has the section plan
// velocities and hands its first segment, one at a time, to the segment executor. The call
// blocks its thread for the whole run and returns the position where the run ended: at the end
// of the list, on a stop request, after one segment in single-segment mode, or on an error (a
// segment that cannot be built, planned or sampled), which is reported through segBuildErr_SIG.
//
// requestStop and setSpeedRegulator_SLOT come from other threads while a run is in progress; the
// stop flag, the running flag and the regulator are atomic.
class TrajectoryPlanner : public QObject
{
    Q_OBJECT
public:
    // Points queued since the last reload after which the section is reloaded.
    static constexpr int kReloadPoints = 30;
    // The longest time the end-of-run output point waits for room in the point queue.
    static constexpr int kOutputPointWaitMs = 5000;

    TrajectoryPlanner(Params *params, bool tester, TrajPointsQueue &queue, QList<Vector3> *preview,
                      QObject *parent = nullptr);
    ~TrajectoryPlanner() override;

    Vector6 pathExecute(int segNr, Vector6 startPos, bool singleSegment, bool noLineSignal, bool jog, TestType testType,
                        Params *params);
    void requestStop();
    bool isRunning() const { return m_running.load(); }
    bool isStopRequested() const { return m_stopRequest.load(); }
    void setSegmentSource(const QList<QSharedPointer<PathSegment>> *source);
    // The command number after which the last run reported its last finished segment (segNr - 1
    // at the start of a run, then each number reported finished).
    int getLastFinishedNr() const { return m_lastFinishedNr; }

    // ---- settings, forwarded to the section
    void setRotAxis(bool on);
    bool isRotAxis() const { return m_rotAxis; }
    void emitConfig();
    void setMaxAcceleration(int axis, double value);
    void setMaxJerk(int axis, double value);
    void setMaxVelocity(int axis, double value);
    MaxMotionValues getMaxMotionValues() const;
    void setMinPolyAngle(double value);
    double getMinPolyAngle() const;
    void setMinUpRotSegAngle(double value);
    double getMinUpRotSegAngle() const;
    void setRotZPoint(double value);
    double getRotZPoint() const;
    void setSafeZPoint(double value);
    void setFroForG0(bool on);
    bool isFroForG0() const;
    void setParsFill(double value);
    // Node "trajectoryPlanner": the section's node and "rotAxis" (owned by the caller).
    ConfigList *getConfig() const;
    void setConfig(ConfigList *node);

    PathSection *section() const { return m_section; }
    SegmentsExecutor *executor() const { return m_executor; }

Q_SIGNALS:
    void rotAxisChanged_SIG(bool on);
    void rotZPointChanged_SIG(double value);
    void minUpRotSegAngleChanged_SIG(double value);
    void minPolyAngleChanged_SIG(double value);
    void mtspChanged_SIG(int value);
    void safeZPointChanged_SIG(double value);
    void froForG0Changed_SIG(bool on);
    void segmentStarted_SIG(int commNr);
    void segmentFinished_SIG(int commNr, bool noLineSignal);
    void trajpointsPut_SIG(const TrajPointReports &points);
    void testTimeChanged_SIG(double seconds);
    void parsFillChanged_SIG(double value);
    void segBuildErr_SIG(QString message);
    void cleanup_SIG();

public Q_SLOTS:
    void setSpeedRegulator_SLOT(double factor);

protected:
    // A point is put 2,000 times a second: the executor's point signal is relayed only while
    // the planner's own has a receiver, so that a run nobody watches pays nothing for it. A new
    // receiver is served at once; the relay is dropped at the start of a run after the last
    // receiver has left.
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    void applyPendingEvents(const Vector6 &position, Params *params, bool noLineSignal);
    void reportFinished(int commNr, bool noLineSignal);
    Vector6 endRun(const Vector6 &pos, Params *params, bool noLineSignal, int segNr, bool reportSegNr);

    PolyLenManager *m_polyLenManager = nullptr;
    PathSection *m_section = nullptr;
    SegmentsExecutor *m_executor = nullptr;
    TrajectoryPlannerState m_state;
    void checkPointRelay();
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_pointRelayCheck{false};
    std::atomic<bool> m_stopRequest{false};
    // Set only by requestStop: the planner's own end-of-path stop does not end its last waits.
    std::atomic<bool> m_stopAsked{false};
    TestType m_testType = TestNone;
    // Set in the engine thread, read by the planner and the settings pages.
    std::atomic<bool> m_rotAxis{false};
    QList<IOSynch> m_pending;
    int m_execPoints = 0;
    bool m_lineReported = false;
    int m_lastFinishedNr = -1;
    QString m_configName;
};

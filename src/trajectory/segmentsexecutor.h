#pragma once

#include "base/vectors.h"
#include "segments/plannerrecords.h"
#include "trajectory/testtype.h"
#include "trajectory/trajpointreport.h"
#include "trajectory/trajpointsqueue.h"

#include <QList>
#include <QObject>
#include <atomic>
#include <memory>

class DerivCounter;
class Params;
class PathSegment;

// The interpolator of the trajectory planner: samples one velocity-planned segment on the
// 0.5 ms grid of the run, turns each sample into a six-axis point through the segment's path
// function and puts it into the point queue. On the way it applies the synchronised events that
// fall due (one per point), brackets a thread with its synchronisation points, follows the path
// direction with the rotation axis, watches the feed override (leaving the segment early when it
// changed, so that the planner re-plans the rest) and reports the command now being executed.
//
// A sample whose position or velocity is not finite is never handed on: it stops the run and
// is reported through executionError_SIG.
//
// Runs on the planner loop's thread; the stop flag and the speed regulator are written from
// other threads and are atomic.
class SegmentsExecutor : public QObject
{
    Q_OBJECT
public:
    static constexpr double kTimeStep = 0.0005;
    // The planner tester stops a run after this many steps (20 minutes of motion).
    static constexpr int kTesterStepLimit = 2400000;

    SegmentsExecutor(TrajPointsQueue *queue, QList<Vector3> *preview, QObject *parent = nullptr);
    ~SegmentsExecutor() override;

    // Executes the segment from where the state's time grid stands; returns the points counted
    // (motion and dwell hold points). See the class comment.
    int executeSegment(PathSegment *seg, TrajectoryPlannerState &state, std::atomic<bool> &stop, bool endExactly,
                       bool rotAxis, QList<IOSynch> &pending, Vector6 &lastPos, bool noLineSignal, Params *params,
                       TestType testType);
    // Counts, completes and puts one point; a refused put is offered again until it is accepted
    // or stop is set (then the point is dropped). With maxWaitMs of 0 or more the offers also end
    // after that time (reported); false when the point was dropped.
    bool putPoint(std::atomic<bool> &stop, QueuedTrajPoint &point, Vector6 &lastPos, Params *params, TestType testType,
                  int maxWaitMs = -1);
    // The feed-override factor (1.0 = 100 %), at least 1e-12.
    void setSpeedRegulator(double factor);
    double getSpeedRegulator() const { return m_speedRegulator.load(); }
    // angle = 2π × turns + wrapped angle in (-π, π].
    void setRotAngle(double angle);
    int getRotTurns() const { return m_rotTurns; }
    double getRotAngle() const { return m_rotAngle; }
    // Writes the segment debug dump (on a pool thread; the segment is the call's own copy).
    void makeDbgFile(const PathSegment &seg, double t, double T, int stage, double s) const;
    // The dump's text (the file holds exactly this).
    static QString dbgText(const PathSegment &seg, double t, double T, int stage, double s);
    // How long the closing thread point is offered to a full queue after a stop.
    void setThreadEndPointWaitMs(int ms) { m_threadEndWaitMs = ms; }
    // Sends the points put since the last batch (the planner calls it at the end of a run).
    void flushPointReports();

    // The most points one trajpointsPut_SIG carries: 20 ms of motion, about a frame of the path
    // view, so that a planner running just ahead of the link never shows the tool late.
    static constexpr int kReportBatch = 40;

Q_SIGNALS:
    void segmentStarted_SIG(int commNr);
    // The points put, in order, in batches: a batch goes out when it is full, when the point
    // queue is full (the planner is about to wait, so the listeners see everything made by then)
    // and at the end of the run.
    void trajpointsPut_SIG(const TrajPointReports &points);
    void testTimeChanged_SIG(double seconds);
    // A sample that cannot be executed (a position or velocity that is not a number).
    void executionError_SIG(QString message);

protected:
    // trajpointsPut_SIG is sent only while it has a receiver (most runs have none): set when one
    // connects, counted again at the next segment after one has left.
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    int errorExit(std::atomic<bool> &stop, TestType testType);
    void addThreadSynchPoints(const PathSegment &seg, std::atomic<bool> &stop);
    void addThreadSynchEndPoint(int line, const Vector6 &position, std::atomic<bool> &stop);
    void takeDueIOSynchs(PathSegment &seg, QList<IOSynch> &pending, double limit);
    void applyIOSynch(QueuedTrajPoint &point, QList<IOSynch> &pending, Params *params);
    void publishExtremes(Params *params);
    void finish(Params *params, bool minimum);

    TrajPointsQueue *m_queue;
    const double m_timeStep = kTimeStep;
    std::atomic<double> m_speedRegulator{1.0};
    int m_rotTurns = 0;
    double m_rotAngle = 0.0;
    std::unique_ptr<DerivCounter> m_derivCounters[6];
    QList<Vector3> *m_previewList;
    int m_pointsAdded = 0;
    Vector6 m_extremes[4];
    bool m_extremeChanged[4][6] = {};
    int m_extremeKind[4][6] = {};
    int m_extremeLine[4][6] = {};
    int m_threadEndWaitMs = 1000;
    std::atomic<bool> m_pointSignalConnected{false};
    std::atomic<bool> m_pointSignalCheck{false};
    TrajPointReports m_reports; // put since the last batch; planner thread only
};

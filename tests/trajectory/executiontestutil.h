#pragma once

// Fixtures of the execution tests: a fake engine behind the trajectory side's engine interface,
// a device facade with soft limits, a stand-in for the controller link that answers the points
// maker's lists and keeps every point it receives, and a consumer that drains a point queue.

#include "device/devicedelegat.h"
#include "plannertestutil.h"
#include "trajectory/axestrajpoint.h"
#include "trajectory/trajectoryengine.h"
#include "trajectory/trajectorypointsmaker.h"
#include "trajectory/trajpointsqueue.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QVector>
#include <atomic>
#include <functional>
#include <vector>

namespace exectest {

// Six axes with soft limits and axis limits the points maker and the dump read.
class LimitsDevice : public plannertest::FakeAxes
{
public:
    bool getDisableAllSoftLimits() const override { return disableAll; }
    bool getAxisPosLimitEnable(int axis) const override { return limitEnabled[axis]; }
    double getAxisPosLimitMinus(int axis) const override { return minus[axis]; }
    double getAxisPosLimitPlus(int axis) const override { return plus[axis]; }
    double getAxisVelocityLimit(int) const override { return 100.0; }
    double getAxisAccelLimit(int) const override { return 1000.0; }
    double getAxisJerkLimit(int) const override { return 5000.0; }
    // A connected controller that has reported its axes standing at `at`.
    bool areAxesRefPositionsReported() const override { return reported.load(); }
    double getAxisRefPosition(int axis) const override
    {
        QMutexLocker lock(&m_atMutex);
        return axis >= 0 && axis < 6 ? at.value(axis) : 0.0;
    }
    void standAt(const Vector6 &p)
    {
        QMutexLocker lock(&m_atMutex);
        at = p;
    }

    std::atomic<bool> reported{true};
    bool disableAll = false;
    bool limitEnabled[12] = {true, true, true, true, true, true, true, true, true, true, true, true};
    double minus[12] = {-1000, -1000, -1000, -1000, -1000, -1000, -1000, -1000, -1000, -1000, -1000, -1000};
    double plus[12] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};

private:
    mutable QMutex m_atMutex;
    Vector6 at;
};

// The engine as the trajectory side sees it, with every request recorded (any thread).
class FakeEngine : public QObject, public TrajectoryEngine
{
    Q_OBJECT
public:
    explicit FakeEngine(Params *params = nullptr, DeviceDelegat *device = nullptr) : m_params(params), m_device(device)
    {
        registerTrajectoryMetaTypes();
        installTrajectoryEngine(this);
    }
    ~FakeEngine() override { removeTrajectoryEngine(this); }

    QObject *signalSource() override { return this; }
    UpdateEngineData getUpdateEngineData() const override
    {
        QMutexLocker lock(&m_mutex);
        UpdateEngineData d = data;
        d.engineState = state.load();
        return d;
    }
    EngineState getState() const override { return state.load(); }
    Params *getParams() const override { return m_params; }
    DeviceDelegat *getDeviceDelegat() const override { return m_device; }
    int getAxesCount() const override { return 6; }
    bool isAxisHomeRequested(int axis) const override
    {
        QMutexLocker lock(&m_mutex);
        return homeRequested.value(axis);
    }
    bool isAxisBusy(int axis) const override
    {
        QMutexLocker lock(&m_mutex);
        return busy.value(axis);
    }
    int getAxisHomeOrder(int axis) const override
    {
        QMutexLocker lock(&m_mutex);
        return homeOrder.value(axis);
    }
    bool isMotionHeld() const override { return held.load(); }
    double getLaserImageVoltage(double x, double) const override { return x > 0 ? 4.0 : 0.0; }
    QString gCodeFilePath() const override { return QStringLiteral("/tmp/program.nc"); }
    int getGCodeLineNr() const override { return 7; }
    double getCurrentXYZVelocity() const override { return 1.5; }
    int getFro() const override { return 100; }
    // The engine's rule over the data given: held, the jog speed in JOG, else the override.
    double currentSpeedRegulator() const override
    {
        const UpdateEngineData d = getUpdateEngineData();
        if (d.feedHold)
            return 1e-12;
        return (d.engineState == JOG ? d.jogSpeed : d.fro) / 100.0;
    }

    void requestState(EngineState s) override
    {
        record(QStringLiteral("state %1").arg(s));
        state.store(s);
    }
    void pathSegmentsFinished(const ActSource &) override
    {
        ++pathFinished;
        record(QStringLiteral("pathSegmentsFinished"));
    }
    void mdiSegmentsFinished(EngineError::Code) override
    {
        ++mdiFinished;
        record(QStringLiteral("mdiSegmentsFinished"));
    }
    void executeMacro(int macro, const ActSource &) override
    {
        QMutexLocker lock(&m_mutex);
        macros.append(macro);
        requests.append(QStringLiteral("macro %1").arg(macro));
    }
    void setProbingParams(const Vector6 &target, int kind) override
    {
        QMutexLocker lock(&m_mutex);
        probeTarget = target;
        requests.append(QStringLiteral("probe params %1").arg(kind));
    }
    void startAct(const ActId &act, const ActSource &) override
    {
        record(QStringLiteral("startAct %1").arg(static_cast<int>(act.type)));
    }
    void stopAct(const StopActSource &src) override
    {
        QMutexLocker lock(&m_mutex);
        stopReasons.append(src.reason);
        requests.append(QStringLiteral("stopAct %1").arg(static_cast<int>(src.reason)));
    }
    void stopProbing() override { record(QStringLiteral("stopProbing")); }
    void rewindTrajectory() override { record(QStringLiteral("rewind")); }
    void warning(const QString &text) override
    {
        QMutexLocker lock(&m_mutex);
        warnings.append(text);
    }

    void setData(const UpdateEngineData &d)
    {
        QMutexLocker lock(&m_mutex);
        data = d;
    }
    void setMacroExecution(bool on)
    {
        QMutexLocker lock(&m_mutex);
        data.macroExecution = on;
    }
    void setProbingActive(bool on)
    {
        QMutexLocker lock(&m_mutex);
        data.probingActive = on;
    }
    QStringList requestList() const
    {
        QMutexLocker lock(&m_mutex);
        return requests;
    }
    int count(const QString &request) const
    {
        QMutexLocker lock(&m_mutex);
        return requests.count(request);
    }
    QList<ActStopReason> stops() const
    {
        QMutexLocker lock(&m_mutex);
        return stopReasons;
    }
    QStringList warningList() const
    {
        QMutexLocker lock(&m_mutex);
        return warnings;
    }
    QList<int> macroList() const
    {
        QMutexLocker lock(&m_mutex);
        return macros;
    }
    void setHome(int axis, bool requested, int order)
    {
        QMutexLocker lock(&m_mutex);
        homeRequested[axis] = requested;
        homeOrder[axis] = order;
    }

    std::atomic<EngineState> state{Idle};
    std::atomic<bool> held{false};
    std::atomic<int> pathFinished{0};
    std::atomic<int> mdiFinished{0};
    QMap<int, bool> busy;

Q_SIGNALS:
    void stateChanged_SIG(EngineState state);
    void mdiFinished_SIG(int number, EngineError::Code code);

private:
    void record(const QString &r)
    {
        QMutexLocker lock(&m_mutex);
        requests.append(r);
    }
    mutable QMutex m_mutex;
    Params *m_params;
    DeviceDelegat *m_device;
    UpdateEngineData data{Idle, false, false, 100.0, false, 100.0};
    QStringList requests;
    QList<ActStopReason> stopReasons;
    QStringList warnings;
    QList<int> macros;
    QMap<int, bool> homeRequested;
    QMap<int, int> homeOrder;
    Vector6 probeTarget;
};

// Stands in for the controller link: on its own thread it reports free places to the points
// maker (directly, as the link does), keeps every point of each answered list and empties the
// list as the link would. The controller executes at once what it is sent, stands at the last
// point (or where moveTo put it) and reports that position to the device once per cycle while
// `reporting` is on.
class CapturingLink : public QObject
{
    Q_OBJECT
public:
    CapturingLink(TrajectoryPointsMaker &maker, plannertest::FakeAxes &device, int capacity = 199)
        : m_maker(maker), m_device(device), m_capacity(capacity)
    {
        connect(
                &device, &DeviceDelegat::executePoints_SIG, this,
                [this](QList<AxesTrajPoint> *list) {
                    ++answers;
                    QMutexLocker lock(&m_mutex);
                    for (const AxesTrajPoint &p : qAsConst(*list))
                        points.push_back(p);
                    if (!list->isEmpty()) {
                        const AxesTrajPoint &last = list->constLast();
                        m_at = Vector6(last.pos[0], last.pos[1], last.pos[2], last.pos[3], last.pos[4], last.pos[5]);
                    }
                    m_inBuffer += list->size();
                    list->clear();
                },
                Qt::DirectConnection);
    }
    ~CapturingLink() override { stop(); }

    void start()
    {
        m_running.store(true);
        m_thread = QThread::create([this] {
            while (m_running.load()) {
                const int free = m_capacity - m_inBuffer;
                m_maker.deviceTrajectoryBufferAvailable_SLOT(free);
                // Read here, on the thread that owns them, together: a point the maker has just
                // taken from the queue and holds back (it fills an empty buffer in a few rounds)
                // is in one of the two, never in neither.
                makerPending.store(m_maker.pendingCount() + m_maker.getQueue().count());
                if (reporting.load()) {
                    Vector6 p = at();
                    // A controller whose axes never quite stand: every other report differs.
                    if (drifting.load() && (++m_drift & 1))
                        p.at(0) += 1e-7;
                    m_device.report(p);
                }
                ++reports;
                QThread::usleep(500);
                // The controller executes what it holds.
                m_inBuffer = 0;
            }
        });
        m_thread->setObjectName(QStringLiteral("FakeLinkThread"));
        m_thread->start();
    }
    void stop()
    {
        if (!m_thread)
            return;
        m_running.store(false);
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    std::vector<AxesTrajPoint> received()
    {
        QMutexLocker lock(&m_mutex);
        return points;
    }
    size_t receivedCount()
    {
        QMutexLocker lock(&m_mutex);
        return points.size();
    }
    // Where the controller stands.
    Vector6 at()
    {
        QMutexLocker lock(&m_mutex);
        return m_at;
    }
    // Something else has moved the controller's axes to p.
    void moveTo(const Vector6 &p)
    {
        QMutexLocker lock(&m_mutex);
        m_at = p;
    }

    std::atomic<int> answers{0};
    std::atomic<int> reports{0};
    // The points maker's points still to reach the link (held back or in its queue), as the link's thread
    // read them in its last cycle.
    std::atomic<int> makerPending{0};
    // Off: the controller's reports stop coming (the position the device holds stands still).
    std::atomic<bool> reporting{true};
    // On: no two reports in a row show the same position.
    std::atomic<bool> drifting{false};

private:
    TrajectoryPointsMaker &m_maker;
    plannertest::FakeAxes &m_device;
    Vector6 m_at;
    unsigned m_drift = 0;
    int m_capacity;
    int m_inBuffer = 0;
    std::atomic<bool> m_running{false};
    QThread *m_thread = nullptr;
    QMutex m_mutex;
    std::vector<AxesTrajPoint> points;
};

// A point queue that keeps every point put and never blocks (the planner tester's collector).
class CollectingQueue : public TrajPointsQueue
{
public:
    bool put(const QueuedTrajPoint &point) override
    {
        QMutexLocker lock(&mutex);
        points.append(point);
        return true;
    }
    QVector<QueuedTrajPoint> taken()
    {
        QMutexLocker lock(&mutex);
        return points;
    }
    int size()
    {
        QMutexLocker lock(&mutex);
        return points.size();
    }
    QMutex mutex;
    QVector<QueuedTrajPoint> points;
};

// Drains a real point queue on its own thread, keeping what it takes.
class QueueDrain
{
public:
    explicit QueueDrain(TrajPointsQueue &queue) : m_queue(queue)
    {
        m_thread = QThread::create([this] {
            while (m_running.load()) {
                QueuedTrajPoint p;
                bool any = false;
                while (m_queue.take(p)) {
                    any = true;
                    QMutexLocker lock(&m_mutex);
                    m_points.append(p);
                }
                if (!any)
                    QThread::usleep(200);
            }
        });
        m_thread->start();
    }
    ~QueueDrain()
    {
        m_running.store(false);
        m_thread->wait();
        delete m_thread;
    }
    QVector<QueuedTrajPoint> points()
    {
        QMutexLocker lock(&m_mutex);
        return m_points;
    }
    int size()
    {
        QMutexLocker lock(&m_mutex);
        return m_points.size();
    }

private:
    TrajPointsQueue &m_queue;
    std::atomic<bool> m_running{true};
    QThread *m_thread = nullptr;
    QMutex m_mutex;
    QVector<QueuedTrajPoint> m_points;
};

} // namespace exectest

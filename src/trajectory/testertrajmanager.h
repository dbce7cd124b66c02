#pragma once

#include "trajectory/trajectorymanager.h"
#include "trajectory/trajpointsqueue.h"

#include <QMutex>
#include <QString>
#include <functional>
#include <vector>

// The trajectory manager of the planner tester: it runs a loaded program through its own planner
// without a controller and without the engine's machine state, one step per call of tpUpdate
// from the tester's loop. Motion goes to the planner with the test type; non-motion segments
// write the test's parameter store and, instead of dwelling, probing or running macros, count as
// standstill (100 ms each, a dwell its own time on top), which the planner tester turns into
// standstill points. A segment it cannot handle ends the test with an error.
//
// The planner settings another thread gives (the engine's relays of the machine's planner
// settings, axis limits and override) are handed over, never written into the planner from there:
// the manager's own thread applies them, in the order they came, only between tests. A test plans
// from its first step to its last with the settings in force when it began.
class TesterTrajManager : public TrajectoryManager
{
    Q_OBJECT
public:
    TesterTrajManager(Params *params, SegmentList *pathSegments, TrajPointsQueue &queue, QList<Vector3> *preview,
                      QObject *parent = nullptr);
    ~TesterTrajManager() override;

    void setCurPathSn(int sn) { m_curPathSn.store(sn); }
    void setParams(Params *params) { m_testParams = params; }
    void setTestType(TestType type) { m_testType = type; }
    // Asks a running planner to stop; true when one was running.
    bool requestStop();

    // A planner setting, applied to this manager by its own thread.
    using Setting = std::function<void(TrajectoryManager &)>;
    // Any thread: the setting is applied by the manager's thread, at once when that thread is
    // free and no test runs, else as the test ends; a test that begins after this call plans with
    // it.
    void handOverSetting(Setting setting);
    // The manager's thread, around each test: the settings handed over so far are applied as the
    // test begins and as it ends, and none in between.
    void beginTest();
    void endTest();

    Params *getParams() override { return m_testParams; }
    EngineState getEngineState() override { return Trajectory; }

Q_SIGNALS:
    void testTimeChanged_SIG(double seconds);

public Q_SLOTS:
    void tpUpdate() override;
    void segmentStarted_SLOT(int, bool) override { }
    void segmentFinished_SLOT(int, bool) override { }

private:
    void stepOver(int type);
    void addStandstill(double ms, int type, int line);
    void endWithError(const QString &text);
    void applyHandedOver();

    Params *m_testParams = nullptr;
    TestType m_testType = TestNone;
    QueuedTrajPoint m_standstillPoint;
    QMutex m_handedMutex;
    std::vector<Setting> m_handed; // under m_handedMutex, in the order handed over
    bool m_inTest = false;         // the manager's thread
};

// A duration as the program-time display writes it: "1 d 01 h 01 m 01 s " and shorter forms,
// "> 1 year" from 366 days on.
QString testTimeToText(double seconds);

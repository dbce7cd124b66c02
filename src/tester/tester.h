#pragma once

#include "base/vectors.h"
#include "trajectory/testtype.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QThread>

#include <atomic>

class Params;
class PathSegment;

void registerTesterMetaTypes();

// The planner tester as the engine drives it: it lives in its own thread "TesterThread", takes
// test requests and reports their start, their time and their end, and follows the engine's
// stop requests through its generation state (0 idle, 1 stopping, 2 generating).
//
// This is the least the engine needs: a run reports a test time of 0 and ends at once. Running
// the planner over the program and charting the result come with the path-view work.
class Tester : public QObject
{
    Q_OBJECT
public:
    enum State : int {
        NotGenerating = 0,
        StoppingGeneration = 1,
        Generating = 2,
    };

    Tester(Params *params, QList<QSharedPointer<PathSegment>> *programSegments, QList<Vector6> *realTrajectory,
           double timeStep, QObject *parent = nullptr);
    ~Tester() override;

    // Read by the engine without waiting for the tester's thread.
    int getState() const { return m_state.load(); }
    // The engine's reset of a running generation: 2 becomes 1, any other state stays.
    void requestStopGenerating();
    TestType getTestType() const { return TestType(m_testType.load()); }
    bool isCalcTime() const { return m_calcTime.load(); }
    void setCalcTime(bool on);
    double getTimeStep() const { return m_timeStep; }
    QList<QSharedPointer<PathSegment>> *getProgramSegments() const { return m_programSegments; }
    QList<Vector6> *getRealTrajectory() const { return m_realTrajectory; }
    // The chart data of the last test (none yet).
    void *getChartData() const { return nullptr; }

public Q_SLOTS:
    void makeTest_SLOT(int fromSegNr, TestType type, Params *params);
    // Leaves the tester's thread and moves the tester back to the application thread.
    void cleanup_SLOT();

Q_SIGNALS:
    void created_SIG();
    void makeTest_SIG(int fromSegNr, TestType type, Params *params);
    void generatingTestPointsStarted_SIG(TestType type);
    void generatingTestPointsFinished_SIG(TestType type, bool stopped);
    void trajpointPut_SIG(int segType, double velocity);
    void testTimeChanged_SIG(double value, TestType type, bool end);
    void gCodeError_SIG(QString text);
    void calcTimeChanged_SIG(bool on);

private Q_SLOTS:
    void started_SLOT();

private:
    QThread m_thread;
    QList<QSharedPointer<PathSegment>> *m_programSegments;
    QList<Vector6> *m_realTrajectory;
    const double m_timeStep;
    std::atomic<int> m_state{NotGenerating};
    std::atomic<int> m_testType{TestNone};
    std::atomic<bool> m_calcTime{true};
    bool m_cleanedUp = false;
};

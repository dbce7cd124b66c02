#pragma once

#include "base/holdpoint.h"
#include "base/vectors.h"
#include "tester/programlistguard.h"
#include "trajectory/testtype.h"
#include "trajectory/trajpointreport.h"

#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QThread>

#include <atomic>
#include <memory>

class ExecutedPoints;
class GraphData;
class GraphSeries;
class Params;
class PathSegment;
class QTimer;
class TesterTrajManager;

void registerTesterMetaTypes();

// The planner tester: it runs the loaded program through a planner of its own, without a
// machine, in its own thread "TesterThread": for the program's run time (type 1), for the path
// the tool-path views draw (type 2) or for the time series of every trajectory point that the
// charts show (type 3). A request starts its test 50 ms later; a request during a test stops that
// test and starts again 50 ms after it has wound up.
//
// The state (0 idle, 1 stopping, 2 running) flips by compare-and-swap: only an idle tester starts
// a test, only a running one is asked to stop, so a finished test is never marked busy again.
// The results leave the thread as finished copies: the chart series of the last chart test
// (chartData) and the path of the last path test (published into the engine's ExecutedPoints).
class Tester : public QObject
{
    Q_OBJECT
public:
    using SegmentList = QList<QSharedPointer<PathSegment>>;

    enum State : int {
        NotGenerating = 0,
        StoppingGeneration = 1,
        Generating = 2,
    };

    static constexpr double kTimeLimitSeconds = 3.16224e7; // 366 days
    static constexpr int kPointsLimit = 2400000;
    static constexpr int kStartDelayMs = 50;
    // The longest the tester's end waits for a test under way to end.
    static constexpr int kTestEndWaitMs = 60000;

    // Returns once the tester's objects exist in its thread.
    // programGuard: the guard of the program's segment list, owned by whoever owns the list (the
    // engine); without one the tester uses a guard of its own.
    Tester(Params *params, SegmentList *programSegments, ExecutedPoints *executedPoints, double timeStep,
           QObject *parent = nullptr, ProgramListGuard *programGuard = nullptr);
    ~Tester() override;

    // Read by the engine without waiting for the tester's thread.
    int getState() const { return m_state.load(); }
    // The engine's stop of a running test: 2 becomes 1, any other state stays.
    void requestStopGenerating();
    TestType getTestType() const { return TestType(m_testType.load()); }
    bool isCalcTime() const { return m_calcTime.load(); }
    void setCalcTime(bool on);
    double getTimeStep() const { return m_timeStep; }
    SegmentList *getProgramSegments() const { return m_programSegments; }
    ExecutedPoints *getExecutedPoints() const { return m_executedPoints; }
    // The tester's own trajectory manager: the engine passes the planner's settings to it.
    TesterTrajManager *getTrajManager() const { return m_trajManager.load(); }
    // The series of the last finished chart test (null before one); they never change.
    std::shared_ptr<const GraphSeries> getChartData() const;
    // Held while a test reads the program's segment list. Whoever rewrites the list (a load, a
    // rebuild for the view, a start marking its segments) takes it first: a test in progress is
    // asked to stop and ends, and a test whose start falls into the rewrite waits for its end.
    QMutex &programLock() { return m_programGuard->lock; }
    ProgramListGuard &programGuard() { return *m_programGuard; }
    // Passed in the tester's thread by a test that has taken the program lock, before it marks
    // itself running, and after each step of a running test.
    HoldPoint &startHoldPoint() { return m_startHold; }
    // The tester is being deleted: it waits for a test under way to end (any thread).
    bool isEnding() const { return m_closing.load(); }
    HoldPoint &stepHoldPoint() { return m_stepHold; }
    // Asks for a test from segment fromSegNr with the values params holds now (none: the values of
    // the test before), copied here in the caller's thread. Any thread. The tester's thread runs lowered (base/threadpriority.h): a copy
    // made there would take the caller's store's lock (the engine's, which the run's planner takes
    // at every segment) in a thread that any ordinary one holds off, with the lock held.
    void requestTest(int fromSegNr, TestType type, const Params *params);

public Q_SLOTS:
    // params: a copy of the caller's store, living in the tester's thread (requestTest).
    void makeTest_SLOT(int fromSegNr, TestType type, std::shared_ptr<Params> params);
    // Leaves the tester's thread, deleting what lives there, and moves the tester back to the
    // application thread.
    void cleanup_SLOT();

Q_SIGNALS:
    void created_SIG();
    void makeTest_SIG(int fromSegNr, TestType type, std::shared_ptr<Params> params);
    void generatingTestPointsStarted_SIG(TestType type);
    void generatingTestPointsFinished_SIG(TestType type, bool stopped);
    void trajpointsPut_SIG(const TrajPointReports &points);
    void testTimeChanged_SIG(double value, TestType type, bool end);
    void gCodeError_SIG(QString text);
    void calcTimeChanged_SIG(bool on);

private Q_SLOTS:
    void createObjects_SLOT();
    // The start timer fired: runs the pending test to its end.
    void startTest_SLOT();
    void testTimeChanged_SLOT(double dt);

private:
    void runTest(TestType type, Params &params);

    QThread m_thread;
    SegmentList *m_programSegments;
    ExecutedPoints *m_executedPoints;
    Params *m_engineParams;
    const double m_timeStep;
    std::atomic<int> m_state{NotGenerating};
    std::atomic<int> m_testType{TestNone};
    std::atomic<bool> m_calcTime{true};
    // A start is under way in the tester's thread (its test may wait in a local event loop), and
    // the tester is ending: no test starts or goes on.
    std::atomic<bool> m_inTest{false};
    std::atomic<bool> m_closing{false};
    bool m_cleanedUp = false;
    // Made and deleted on the tester's thread; the engine's stop requests reach it from theirs.
    std::atomic<TesterTrajManager *> m_trajManager{nullptr};

    // Tester thread only.
    QTimer *m_startTimer = nullptr;
    GraphData *m_graphData = nullptr;
    std::unique_ptr<Params> m_testParams;
    QList<Vector3> m_pathPoints;
    int m_startSegment = 0;
    bool m_restartPending = false;
    double m_testTime = 0.0;

    ProgramListGuard m_ownProgramGuard;
    ProgramListGuard *m_programGuard;
    HoldPoint m_startHold;
    HoldPoint m_stepHold;
    mutable QMutex m_chartMutex;
    std::shared_ptr<const GraphSeries> m_chartData;
};

#include "tester/tester.h"

#include "base/threadpriority.h"
#include "params/params.h"
#include "tester/executedpoints.h"
#include "tester/graphdata.h"
#include "tester/testerlog.h"
#include "trajectory/testertrajmanager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QTimer>

#include <mutex>
#include <utility>

void registerTesterMetaTypes()
{
    qRegisterMetaType<TestType>("TestType");
    qRegisterMetaType<Params *>("Params*");
    qRegisterMetaType<std::shared_ptr<Params>>("std::shared_ptr<Params>");
}

Tester::Tester(Params *params, SegmentList *programSegments, ExecutedPoints *executedPoints, double timeStep,
               QObject *parent, ProgramListGuard *programGuard)
    : QObject(parent), m_programSegments(programSegments), m_executedPoints(executedPoints), m_engineParams(params),
      m_timeStep(timeStep), m_programGuard(programGuard ? programGuard : &m_ownProgramGuard)
{
    registerTesterMetaTypes();
    setObjectName(QStringLiteral("Tester"));
    m_thread.setObjectName(QStringLiteral("TesterThread"));
    connect(this, &Tester::makeTest_SIG, this, &Tester::makeTest_SLOT, Qt::QueuedConnection);
    moveToThread(&m_thread);
    m_thread.start(QThread::LowPriority);
    // The tester's objects belong to its thread; the caller goes on only once they exist.
    QMetaObject::invokeMethod(this, &Tester::createObjects_SLOT, Qt::BlockingQueuedConnection);
}

Tester::~Tester()
{
    qCDebug(lcTester) << "~Tester";
    // A test under way may wait in a local event loop of the tester's thread (its planner's
    // hand-overs to the segment feeder do): the clean-up, delivered there, would delete the
    // planner under its own run, which it then waits for without end. The test is asked to end and
    // waited for first, and none starts any more.
    m_closing.store(true);
    requestStopGenerating();
    QDeadlineTimer testEnd(kTestEndWaitMs);
    while (m_inTest.load() && !testEnd.hasExpired())
        QThread::msleep(2);
    if (m_inTest.load())
        qCWarning(lcTester) << "a planner test did not end within" << kTestEndWaitMs << "ms of the tester's end";
    if (!m_cleanedUp && m_thread.isRunning() && thread() == &m_thread)
        QMetaObject::invokeMethod(this, &Tester::cleanup_SLOT, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void Tester::createObjects_SLOT()
{
    // The tests run through the whole program (the time estimate after every load and at every
    // start): below the window's thread and the run's, which would otherwise share two cores with
    // it. Taken before the manager is made, so that its threads and its blend pool inherit it.
    const ThreadPriorityLower lowered = lowerCurrentThreadPriority();
    qCDebug(lcTester) << "tester thread priority lowered:" << threadPriorityLowerName(lowered);
    m_startTimer = new QTimer(this);
    m_startTimer->setSingleShot(true);
    connect(m_startTimer, &QTimer::timeout, this, &Tester::startTest_SLOT);
    m_testParams = std::make_unique<Params>();
    m_graphData = new GraphData(m_timeStep);
    auto *manager = new TesterTrajManager(m_engineParams, m_programSegments, *m_graphData, &m_pathPoints);
    connect(manager, &TrajectoryManager::trajpointsPut_SIG, this, &Tester::trajpointsPut_SIG);
    connect(manager, &TesterTrajManager::testTimeChanged_SIG, this, &Tester::testTimeChanged_SLOT);
    m_trajManager.store(manager);
    Q_EMIT created_SIG();
}

std::shared_ptr<const GraphSeries> Tester::getChartData() const
{
    QMutexLocker lock(&m_chartMutex);
    return m_chartData;
}

void Tester::requestStopGenerating()
{
    int running = Generating;
    m_state.compare_exchange_strong(running, StoppingGeneration);
    if (TesterTrajManager *manager = m_trajManager.load())
        manager->requestStop();
}

void Tester::setCalcTime(bool on)
{
    m_calcTime.store(on);
    if (!on)
        requestStopGenerating();
    Q_EMIT calcTimeChanged_SIG(on);
}

void Tester::requestTest(int fromSegNr, TestType type, const Params *params)
{
    std::shared_ptr<Params> copy;
    if (params) {
        copy = std::make_shared<Params>(*params);
        // Read and let go in the tester's thread, with its parameters' objects.
        copy->moveToThread(thread());
    }
    Q_EMIT makeTest_SIG(fromSegNr, type, std::move(copy));
}

void Tester::makeTest_SLOT(int fromSegNr, TestType type, std::shared_ptr<Params> params)
{
    if (!m_startTimer)
        return; // cleaned up
    requestStopGenerating();
    m_startSegment = fromSegNr;
    if (params)
        m_testParams->copyValues(*params);
    m_testType.store(type);
    if (m_startTimer->isActive())
        return; // the pending start takes the new values
    if (m_state.load() != NotGenerating)
        m_restartPending = true;
    else
        m_startTimer->start(kStartDelayMs);
}

void Tester::startTest_SLOT()
{
    // Marked before the end of the tester is looked at; the end looks the other way round.
    m_inTest.store(true);
    const auto notInTest = qScopeGuard([this] { m_inTest.store(false); });
    const TestType type = getTestType();
    if (type == TestNone || !m_calcTime.load() || m_closing.load())
        return;
    std::unique_lock<QMutex> program(m_programGuard->lock, std::try_to_lock);
    if (!program.owns_lock()) {
        // The engine is rewriting the program: the test starts once it is done.
        m_startTimer->start(kStartDelayMs);
        return;
    }
    m_startHold.pass();
    int idle = NotGenerating;
    if (!m_state.compare_exchange_strong(idle, Generating))
        return;
    Params local;
    local.copyValues(*m_testParams);
    runTest(type, local);
    m_state.store(NotGenerating);
    program.unlock();
    if (m_restartPending) {
        m_restartPending = false;
        m_startTimer->start(kStartDelayMs);
    }
}

void Tester::runTest(TestType type, Params &params)
{
    if (!m_programSegments || m_programSegments->isEmpty())
        return;
    Q_EMIT generatingTestPointsStarted_SIG(type);
    m_graphData->clear();
    if (type == TestTimeWithPreview) {
        m_pathPoints.clear();
        if (m_executedPoints)
            m_executedPoints->clear();
    }
    m_testTime = 0.0;
    Q_EMIT testTimeChanged_SIG(0.0, type, false);
    TesterTrajManager *manager = m_trajManager.load();
    // The settings the engine has handed over take effect now, and none until the test's end.
    manager->beginTest();
    manager->setCurPathSn(m_startSegment);
    manager->setParams(&params);
    manager->setTestType(type);
    // A writer waiting for the program ends the test as a stop does.
    const auto goesOn = [this] {
        return m_state.load() == Generating && m_programGuard->writers.load() == 0 && !m_closing.load();
    };
    while (manager->getCurPathSn() < m_programSegments->size() && goesOn()) {
        if (!(m_testTime < kTimeLimitSeconds))
            break;
        manager->tpUpdate();
        m_stepHold.pass();
        if (m_graphData->pointsCount() >= kPointsLimit)
            break;
    }
    manager->setParams(nullptr);
    manager->endTest();
    const bool stopped = m_state.load() == StoppingGeneration || m_programGuard->writers.load() > 0;
    if (type == TestPlanner) {
        std::shared_ptr<const GraphSeries> finished = m_graphData->takeSeries();
        QMutexLocker lock(&m_chartMutex);
        m_chartData = std::move(finished);
    } else if (type == TestTimeWithPreview && m_executedPoints) {
        m_executedPoints->publish(std::exchange(m_pathPoints, QList<Vector3>()));
    }
    Q_EMIT generatingTestPointsFinished_SIG(type, stopped);
    Q_EMIT testTimeChanged_SIG(m_testTime, type, true);
}

void Tester::testTimeChanged_SLOT(double dt)
{
    m_testTime += dt;
    Q_EMIT testTimeChanged_SIG(m_testTime, getTestType(), false);
}

void Tester::cleanup_SLOT()
{
    if (m_cleanedUp)
        return;
    m_cleanedUp = true;
    if (m_startTimer)
        m_startTimer->stop();
    // The manager is deleted here, in the thread it works in: its destructor stops its
    // updater's timer in the updater's own thread and waits for it. Sending its objects home
    // first would race that stop against the move.
    delete m_trajManager.exchange(nullptr);
    delete std::exchange(m_graphData, nullptr);
    delete std::exchange(m_startTimer, nullptr);
    m_testParams.reset();
    moveToThread(QCoreApplication::instance()->thread());
    qCDebug(lcTester) << Q_FUNC_INFO << "Tester - thread changed to main thread";
    m_thread.quit();
}

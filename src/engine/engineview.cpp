// The program's view, the planner tester's runs and the point number of the coordinate
// translation: the engine's slots that the connection table ties to the interpreter, the tester
// and the device model.
#include "config/configmanager.h"
#include "config/datapaths.h"

#include "engine/engine.h"
#include "engine/enginelog.h"

#include "base/act.h"
#include "base/threadpriority.h"
#include "device/device.h"
#include "engine/actmanager.h"
#include "interpreter/interpreter.h"
#include "lasercam/coorstranslationmanager.h"
#include "segments/startpointinfo.h"
#include "tester/tester.h"
#include "trajectory/starttrajmanager.h"
#include "trajectory/testertrajmanager.h"
#include "trajectory/trajectorymanager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QTimer>

#include <optional>
#include <utility>

namespace {
// The longest the engine waits for the tester to report the end of a stopped generation; a wait
// for the tester's program lock logs at this interval while it goes on.
constexpr int kTesterStopWaitMs = 10000;
// How often a wait for the tester's program lock tries it.
constexpr int kTesterLockPollMs = 5;
// A rebuild of the program for the view that has not ended by then is stopped.
constexpr int kRebuildWaitMs = 10 * 60 * 1000;
} // namespace

bool Engine::updateView_SLOT(bool recalcGCodeTime, QStringList setConfigGCodes)
{
    // Once the stop has begun no rebuild starts: the stop waits for the program work under way
    // and then ends this thread.
    if (m_stopped || m_stopping || !m_interpreter)
        return false;
    // Inside a load's wait a rebuild would overtake the load's announcement; inside another
    // rebuild's it waits for that one's task. (A run's start, which rebuilds too, is refused
    // inside either: ProgramWorkScope.)
    if (m_loadWaiting)
        return false;
    waitForProgramTask();
    if (m_interpreter->isBusy())
        return false;
    // A run's own rebuild as it starts is no work that refuses another start: the run holds its
    // act, which refuses that already.
    std::optional<ProgramWorkScope> work;
    if (!isRunActRunning())
        work.emplace(this, ProgramWork::Rebuild);
    const auto endWork = [&work] {
        if (work)
            work->end();
    };
    Q_EMIT loadingGCodeFileStarted_SIG(false);
    Q_EMIT longOperationStarted_SIG();

    // Access moves are asked for only when a line is chosen and the run is not to follow the
    // program exactly; the position where the program resumes is the interpreter's to find.
    StartPointInfo info;
    if (m_startTrajManager) {
        const bool access
                = m_interpreter->getActualLine() > 0 && m_startTrajManager->getMode() == StartTrajMode::Access;
        info = StartPointInfo(access, m_startTrajManager->getAccess() == AccessMode::Straight ? 0 : 1,
                              m_startTrajManager->getSafeZPos(), Vector6());
    }
    const bool showPrevView = m_startTrajManager ? m_startTrajManager->getShowPrevView() : true;

    // The rebuild rewrites the segments a planner test and the path views read; a test asked for
    // meanwhile (the time recalculation below) starts once the rebuild has returned, and the
    // views rebuild once it has. A calculation the rebuild stopped is made again.
    bool testStopped = false;
    const ProgramHold readersHold = holdReadersOffProgram(&testStopped);
    if (!readersHold.programFree()) {
        endWork();
        Q_EMIT longOperationFinished_SIG();
        Q_EMIT loadingGCodeFileFinished_SIG();
        return false;
    }

    // Until the task has ended, load requests wait for this rebuild (endProgramWait).
    beginProgramWait();
    struct ProgramWaitEnd
    {
        Engine *engine;
        ~ProgramWaitEnd() { engine->endProgramWait(); }
    } waitEnd{this};
    QEventLoop loop;
    QFutureWatcher<bool> watcher;
    connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    connect(this, &Engine::trajectoryViewReady_SIG, &loop, &QEventLoop::quit);
    checkFreeThreads(QString::fromLatin1(Q_FUNC_INFO), backgroundThreadPool());
    Interpreter *interpreter = m_interpreter;
    HoldPoint *taskEnd = &m_programTaskHold;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Lowered as a load is.
    std::atomic<int> *tasks = &m_programTasksRunning;
    ++*tasks;
    m_programTask = runLowered([interpreter, info, setConfigGCodes, showPrevView, taskEnd, tasks] {
        const auto counted = qScopeGuard([tasks] { --*tasks; });
        const bool rebuilt = interpreter->rebuildFromActualLine(info, setConfigGCodes, showPrevView);
        taskEnd->pass();
        return rebuilt;
    });
    watcher.setFuture(m_programTask);
    timeout.start(kRebuildWaitMs);
    if (!watcher.isFinished())
        loop.exec();

    // The rebuild owns the program's lists until its task returns: the views' report ends only
    // the first wait, and a rebuild that outlives the bound is told to stop and then awaited. Its
    // end is told once the lists are written (a Start from then on runs).
    if (!watcher.isFinished() && timeout.isActive()) {
        disconnect(this, &Engine::trajectoryViewReady_SIG, &loop, &QEventLoop::quit);
        loop.exec();
    }
    bool rebuilt = false;
    if (watcher.isFinished()) {
        rebuilt = watcher.result();
    } else {
        qCWarning(lcEngine) << "the view rebuild did not end in time; stopping it";
        m_interpreter->stop_SLOT();
        watcher.waitForFinished();
    }
    endWork();
    Q_EMIT longOperationFinished_SIG();
    Q_EMIT loadingGCodeFileFinished_SIG();
    if (recalcGCodeTime || testStopped)
        recalcGCodeTime_SLOT();
    return rebuilt;
}

void Engine::reopenGCode_SLOT()
{
    // While a load or a rebuild waits, the program is being replaced: there is none to announce.
    if (!m_interpreter || isProgramBusy() || !m_interpreter->isGCodeLoaded())
        return;
    m_interpreter->resetActualGCodeLine();
    if (m_trajectoryManager)
        m_trajectoryManager->rewind();
    m_interpreter->emitMinMaxPositionsChanged_SLOT();
    Q_EMIT gcodeDataLoaded_SIG(EngineError::NoError, m_interpreter->getGCodeLines(), true);
}

void Engine::stopLoadingGCode_SLOT(StopActSource stopSrc)
{
    if (m_stopping)
        return;
    // Every load asked for so far is stopped, whether its task runs, waits for a thread or has
    // not been queued yet; loads asked for later run.
    m_loadsStoppedThrough = m_loadRequests;
    if (m_interpreter)
        m_interpreter->stop_SLOT();
    Q_EMIT loadingGCodeStopped_SIG();
    if (m_actManager)
        m_actManager->stopAct_SLOT(stopSrc);
}

void Engine::gCodeError_SLOT(QString err)
{
    Q_EMIT warning_SIG(err);
    Q_EMIT loadingGCodeStopped_SIG();
}

void Engine::clearRealTraj_SLOT()
{
    if (m_stopped)
        return;
    m_realTrajectory.clear();
    if (m_interpreter)
        m_interpreter->emitMinMaxPositionsChanged_SLOT();
}

void Engine::setCalcTime_SLOT(bool v)
{
    if (m_tester)
        m_tester->setCalcTime(v);
    Q_EMIT recalcGCodeTime_SIG();
}

void Engine::testTimeChanged_SLOT(double val, TestType type, bool end)
{
    Q_EMIT testTimeChanged_SIG(val, type, end);
}

void Engine::makeTest_SLOT(TestType type)
{
    if (m_stopped)
        return;
    if (!m_interpreter || !m_interpreter->isGCodeLoaded()) {
        Q_EMIT warning_SIG(tr("Gcode file is not loaded"));
        return;
    }
    if (!m_tester)
        return;
    stopTester();
    int start = 0;
    if (type == TestType(1)) {
        start = m_interpreter->getActualLine();
    } else if (type == TestType(2) || type == TestType(3)) {
        if (m_tester->getState() != Tester::NotGenerating) {
            Q_EMIT warning_SIG(tr("Tester is busy"));
            return;
        }
        const EngineState state = m_state;
        if (state != EStop && state != Idle) {
            Q_EMIT warning_SIG(tr("Device not in estop or idle state"));
            return;
        }
        start = m_trajectoryManager ? m_trajectoryManager->getCurPathSn() : 0;
    } else {
        return;
    }
    m_tester->requestTest(start, type, m_params);
}

void Engine::makeTestRealView_SLOT()
{
    makeTest_SLOT(TestType(2));
}

void Engine::makeGraphTest_SLOT()
{
    makeTest_SLOT(TestType(3));
}

void Engine::finishTestPointsGenerating_SLOT()
{
    requestTesterStop();
}

void Engine::requestTesterStop()
{
    if (m_tester)
        m_tester->requestStopGenerating();
    // The tester's own planner stops too, so a long test does not run on to its end.
    if (m_testerTrajManager)
        m_testerTrajManager->requestStop();
}

void Engine::generatingTestPointsFinished_SLOT(TestType type, bool stopped)
{
    Q_UNUSED(stopped);
    if (m_stopped || !m_interpreter)
        return;
    if (type == TestType(2))
        m_interpreter->emitMinMaxPositionsChanged_SLOT();
}

void Engine::waitForProgramTask()
{
    if (m_programTask.isRunning())
        m_programTask.waitForFinished();
}

Engine::TesterHold Engine::holdTesterOffProgram(bool *testWasRunning)
{
    waitForProgramTask();
    if (testWasRunning)
        *testWasRunning = false;
    if (!m_tester)
        return {};
    ProgramListGuard &guard = m_programListGuard;
    if (m_testerHoldDepth > 0) {
        // An outer hold of this thread is waiting in an event loop: the tester is off already.
        ++m_testerHoldDepth;
        return TesterHold(&guard, &m_testerHoldDepth, true);
    }
    // Counted in before the state is read: a test that starts from now on backs off, and a
    // running one (also one that began after the read) ends at its next step.
    ++guard.writers;
    bool running = m_tester->getState() != Tester::NotGenerating;
    if (running)
        requestTesterStop();
    bool locked = guard.lock.tryLock();
    if (!locked) {
        // A test holds the list: it was starting or running.
        running = true;
        requestTesterStop();
        m_testerOffHold.pass();
        locked = waitForTesterToLetGo(guard.lock);
    }
    if (testWasRunning)
        *testWasRunning = running;
    if (!locked) {
        --guard.writers;
        qCWarning(lcEngine) << "the engine stopped before the planner test ended; the program is left unchanged";
        return TesterHold(nullptr, nullptr, false);
    }
    m_testerHoldDepth = 1;
    return TesterHold(&guard, &m_testerHoldDepth, true);
}

bool Engine::waitForTesterToLetGo(QMutex &lock)
{
    std::optional<StartPhase> phase;
    if (isStartRoutineWaiting())
        phase.emplace(this, StartWaitsForTimeCalculation);
    // A load asked for meanwhile waits its turn (it would rewrite the lists before the work that
    // asked first), as in the waits for a load's or a rebuild's task.
    beginProgramWait();
    struct ProgramWaitEnd
    {
        Engine *engine;
        ~ProgramWaitEnd() { engine->endProgramWait(); }
    } waitEnd{this};
    QElapsedTimer waited;
    waited.start();
    qint64 nextNote = kTesterStopWaitMs;
    bool locked = false;
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (lock.tryLock()) {
            locked = true;
            loop.quit();
        } else if (m_stopped || m_stopping) {
            // The program is closing: its work is not waited for (the caller leaves the list).
            loop.quit();
        } else if (waited.elapsed() >= nextNote) {
            qCWarning(lcEngine) << "the planner test has not ended" << waited.elapsed() << "ms after it was asked to; "
                                << "still waiting for it";
            nextNote += kTesterStopWaitMs;
        }
    });
    poll.start(kTesterLockPollMs);
    loop.exec();
    return locked;
}

Engine::ViewsHold Engine::holdViewsOffSegments()
{
    // Other program operations wait while this one waits for the views.
    beginProgramWait();
    if (m_viewsHoldDepth++ == 0)
        waitForSegmentsAccess();
    return ViewsHold(this);
}

void Engine::releaseViewsHold()
{
    if (--m_viewsHoldDepth == 0)
        Q_EMIT segmentsAccessReturned_SIG();
    endProgramWait();
}

Engine::ProgramHold Engine::holdReadersOffProgram(bool *testWasRunning)
{
    ProgramHold hold{holdTesterOffProgram(testWasRunning), ViewsHold()};
    if (!hold.programFree())
        return hold;
    // A run that is over may leave its feeder in the middle of a fill of the old program.
    if (m_trajectoryManager)
        m_trajectoryManager->stopProgramFeeder();
    return ProgramHold{std::move(hold.tester), holdViewsOffSegments()};
}

void Engine::waitForSegmentsAccess()
{
    static const QMetaMethod request = QMetaMethod::fromSignal(&Engine::getAccessToClearSegments_SIG);
    if (!isSignalConnected(request))
        return;
    // The answer comes through this engine's own thread (the views' manager relays it as the
    // engine's signal), and into the waiting thread's loop from there.
    QEventLoop loop;
    bool answered = false;
    const QMetaObject::Connection c = connect(this, &Engine::accessToClearSegments_SIG, &loop, [&] {
        answered = true;
        loop.quit();
    });
    Q_EMIT getAccessToClearSegments_SIG();
    if (!answered)
        loop.exec();
    disconnect(c);
}

void Engine::stopTester()
{
    if (!m_tester || m_tester->getState() != Tester::Generating)
        return;
    std::optional<StartPhase> phase;
    if (isStartRoutineWaiting())
        phase.emplace(this, StartWaitsForTimeCalculation);
    QEventLoop loop;
    bool ended = false;
    const QMetaObject::Connection c = connect(
            m_tester, &Tester::generatingTestPointsFinished_SIG, &loop,
            [&] {
                ended = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    Q_EMIT finishTestPointsGenerating_SIG();
    if (!ended) {
        QTimer::singleShot(kTesterStopWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    disconnect(c);
    if (!ended)
        qCWarning(lcEngine) << "the tester did not report its end within" << kTesterStopWaitMs << "ms";
}

void Engine::ptNrChanged_SLOT(uint16_t ptNr)
{
    if (m_stopped || !m_coordTransManager)
        return;
    m_coordTransManager->setCurrentPtNr(ptNr);
    m_coordTransManager->updateRefPositions(false);
}

void Engine::startActionResult_SLOT(ActId act, ActError::Code err, QString scriptName, bool showWarning)
{
    const QString note = std::exchange(m_plannerRefusalNote, QString());
    if (!showWarning)
        return;
    // The main window reports a failed Python check itself, with what failed and a retry.
    if (!scriptName.isEmpty()
        && QDir::cleanPath(QDir::fromNativeSeparators(scriptName)) == QDir::cleanPath(testScriptPath()))
        return;
    QString message = QStringLiteral("Action \"") + actIdText(act) + QStringLiteral("\" can't be executed.")
                      + QStringLiteral("\nError: ") + actErrorText(err);
    if (!scriptName.isEmpty()) {
        message += QStringLiteral("\nScript name: ") + QFileInfo(scriptName).fileName();
        // A line of its own in plain text: the operator's message box shows texts as written, so
        // markup here would reach the operator as tags.
        if (!QFileInfo::exists(scriptName))
            message += QStringLiteral("\nnote: file doesn't exist!");
    }
    if (err == ActError::PlannerInUse) {
        // What holds the planner, so that the operator can end it or wait for it.
        const QString user = m_actManager && !m_actManager->refusalPlannerUser().isEmpty()
                                     ? m_actManager->refusalPlannerUser()
                                     : note;
        if (!user.isEmpty())
            message += QStringLiteral("\nThe planner is used by: ") + user;
    }
    Q_EMIT warning_SIG(message);
}

void Engine::setIOValue_SLOT(IOPinDescriptor pin, IOPinVal value)
{
    setIOValue_SLOT(-1, pin, value);
}

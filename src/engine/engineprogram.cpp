#include "engine/engine.h"
#include "engine/enginelog.h"

#include "base/heaptrim.h"
#include "base/threadpriority.h"
#include "config/datapaths.h"
#include "interpreter/interpreter.h"
#include "tester/tester.h"
#include "trajectory/trajectorymanager.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QScopeGuard>
#include <QTimer>
#include <optional>
#include <utility>

namespace {
// A load that has not ended by then is given up as failed; the engine thread never waits for
// good.
constexpr int kLoadWaitMs = 10 * 60 * 1000;
} // namespace

void Engine::loadGCodeFile_SLOT(QString file)
{
    queueLoad(LoadRequest{file, 0, false});
}

void Engine::queueLoad(LoadRequest request)
{
    request.order = ++m_loadRequests;
    m_queuedLoads.append(request);
    runQueuedLoads();
}

void Engine::runQueuedLoads()
{
    // Inside a waiting program operation the requests wait for it: its end has them run.
    if (m_loadsRunning || m_programWaitDepth > 0)
        return;
    m_loadsRunning = true;
    while (!m_queuedLoads.isEmpty()) {
        const LoadRequest request = m_queuedLoads.takeFirst();
        m_runningLoad = request;
        const EngineError::Code code = loadGCodeProgram(request.file, nullptr, request.order);
        m_runningLoad = LoadRequest();
        if (request.numbered)
            Q_EMIT gcodeFileLoadAnswer_SIG(request.number, code);
    }
    m_loadsRunning = false;
}

void Engine::stopScriptLoad_SLOT(int number)
{
    if (m_stopped)
        return;
    // Not begun yet: it is dropped from its turn, so the program loaded stays as it is.
    for (int i = 0; i < m_queuedLoads.size(); ++i) {
        if (m_queuedLoads.at(i).numbered && m_queuedLoads.at(i).number == number) {
            m_queuedLoads.removeAt(i);
            Q_EMIT gcodeFileLoadAnswer_SIG(number, EngineError::FunctionStopped);
            return;
        }
    }
    if (!m_runningLoad.numbered || m_runningLoad.number != number || m_runningLoad.order == 0)
        return;
    // Running (or about to queue its task): only this load is stopped. The request is kept by
    // its number, so the load's own clearing of the stop before its task is queued repeats it.
    m_loadStoppedAlone = m_runningLoad.order;
    if (m_interpreter)
        m_interpreter->requestStop();
    Q_EMIT loadingGCodeStopped_SIG();
}

void Engine::endProgramWait()
{
    --m_programWaitDepth;
    // Loads asked for during the wait run once this thread is back in its own event loop, not
    // inside the routine that waited (a run's start, for one).
    if (m_programWaitDepth == 0 && !m_loadsRunning && !m_queuedLoads.isEmpty())
        QMetaObject::invokeMethod(this, &Engine::runQueuedLoads, Qt::QueuedConnection);
}

Engine::ProgramWorkScope::ProgramWorkScope(Engine *engine, ProgramWork work)
    : m_engine(engine), m_work(work), m_previous(engine->m_programWork)
{
    m_engine->m_programWork = work;
    // A start that waited for the after-run step would run the program this work leaves, one the
    // operator may not have meant when pressing Start: it is refused now, and told.
    m_engine->refuseWaitingRunStarts();
}

void Engine::ProgramWorkScope::end()
{
    if (std::exchange(m_ended, true))
        return;
    m_engine->m_programWork = m_previous;
    if (m_previous != ProgramWork::None)
        return;
    // What was sent to this thread before now was sent during the work: the marker comes through
    // the queue after it.
    ++m_engine->m_programWorkEndsQueued;
    m_engine->m_endedProgramWork = m_work;
    QMetaObject::invokeMethod(
            m_engine, [engine = m_engine] { --engine->m_programWorkEndsQueued; }, Qt::QueuedConnection);
}

QString Engine::programWorkName(ProgramWork work)
{
    switch (work) {
    case ProgramWork::Load:
        return tr("the program's load");
    case ProgramWork::Close:
        return tr("the program's close");
    case ProgramWork::Rebuild:
        return tr("the program's rebuild");
    case ProgramWork::None:
        break;
    }
    return QString();
}

QString Engine::programWorkText() const
{
    if (m_programWork != ProgramWork::None)
        return programWorkName(m_programWork);
    return m_programWorkEndsQueued > 0 ? programWorkName(m_endedProgramWork) : QString();
}

bool Engine::isProgramBusy() const
{
    return m_programWaitDepth > 0 || (m_interpreter && m_interpreter->isBusy());
}

EngineError::Code Engine::loadGCodeProgram(const QString &file, const QByteArray *text, quint64 order)
{
    if (order == 0)
        order = ++m_loadRequests;
    if (m_stopped || m_stopping || !m_interpreter)
        return EngineError::OtherFailure;
    const EngineState state = m_state;
    if (state != EStop && state != Idle) {
        Q_EMIT gcodeDataLoaded_SIG(EngineError::DeviceNotInEStopNorIdle, QStringList(), true);
        return EngineError::DeviceNotInEStopNorIdle;
    }
    waitForProgramTask();
    if (isProgramBusy()) {
        // Only a load made directly (the laser job) gets here while another operation waits.
        qCWarning(lcEngine) << "program load refused: another program operation is under way";
        return EngineError::OtherFailure;
    }
    beginProgramWait();
    ProgramWorkScope work(this, ProgramWork::Load);
    m_loadWaiting = true;
    m_realTrajectory.clear();
    Q_EMIT loadingGCodeFileStarted_SIG(true);
    Q_EMIT longOperationStarted_SIG();
    // The load replaces the segments a planner test, the feeder of a run that is over and the
    // path views of the old program may still be reading; they stay off the lists until the
    // load has written its last.
    std::optional<ProgramHold> readersHold(holdReadersOffProgram());
    if (!readersHold->programFree()) {
        readersHold.reset();
        work.end();
        Q_EMIT warning_SIG(tr("The program could not be loaded") + QLatin1Char('\n') + file);
        Q_EMIT gcodeDataLoaded_SIG(EngineError::OtherFailure, QStringList(), true);
        Q_EMIT longOperationFinished_SIG();
        Q_EMIT loadingGCodeFileFinished_SIG();
        Q_EMIT gcodeFileLoaded_SIG(QString());
        m_loadWaiting = false;
        endProgramWait();
        return EngineError::OtherFailure;
    }

    QEventLoop loop;
    QFutureWatcher<bool> watcher;
    connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    connect(this, &Engine::trajectoryViewReady_SIG, &loop, &QEventLoop::quit);
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    checkFreeThreads(QString::fromLatin1(Q_FUNC_INFO), backgroundThreadPool());
    Interpreter *interpreter = m_interpreter;
    HoldPoint *taskStart = &m_loadTaskStartHold;
    HoldPoint *taskEnd = &m_programTaskHold;
    // The text is copied into the task: the caller's may go before the task ends.
    const QByteArray program = text ? *text : QByteArray();
    const bool fromText = text != nullptr;
    // The stop request is cleared here, before the task is queued, not as the task begins: a stop
    // of this load that comes while the task waits for a thread of the pool still ends it. A load
    // stopped while it waited its turn, or asked for while the engine stops, is stopped at once.
    interpreter->beginLoad();
    if (isLoadStopped(order) || m_stopping)
        interpreter->requestStop();
    // Below the window's thread (and with it its parse and optimiser pools): on two cores the
    // window still answers at once while a million lines load.
    std::atomic<int> *tasks = &m_programTasksRunning;
    ++*tasks;
    m_programTask = runLowered([interpreter, file, program, fromText, taskStart, taskEnd, tasks] {
        const auto counted = qScopeGuard([tasks] { --*tasks; });
        taskStart->pass();
        const bool loaded = interpreter->runLoad(file, fromText ? &program : nullptr);
        taskEnd->pass();
        return loaded;
    });
    watcher.setFuture(m_programTask);
    timeout.start(kLoadWaitMs);
    if (!watcher.isFinished())
        loop.exec();
    // The views' report ends only the first wait: the load owns the program's lists until it
    // returns.
    if (!watcher.isFinished() && timeout.isActive()) {
        disconnect(this, &Engine::trajectoryViewReady_SIG, &loop, &QEventLoop::quit);
        loop.exec();
    }
    bool ok = false;
    if (watcher.isFinished()) {
        // The task's exception would come back here, inside an event handler of the engine
        // thread: a load that threw is a failed load.
        try {
            ok = watcher.result();
        } catch (...) {
            qCWarning(lcEngine) << "program load ended with an exception";
            Q_EMIT warning_SIG(tr("The program could not be loaded") + QLatin1Char('\n') + file);
            ok = false;
        }
    } else {
        // The interpreter is told to stop and the task is then awaited: it owns the lists.
        qCWarning(lcEngine) << "program load did not end in time; stopping it";
        m_interpreter->stop_SLOT();
        watcher.waitForFinished();
    }
    QString loaded = file;
    // A stop of this load that came before its end is announced as a stop, also when the task
    // had already loaded the whole program: the stopped load leaves no program of its own. One
    // stopped before its task began to read leaves the program loaded before it (or none); one
    // stopped while it read has already dropped that one.
    const bool stopped = isLoadStopped(order);
    if (stopped) {
        if (ok)
            m_interpreter->closeGCodeFile();
        ok = false;
    }
    // The lists are written: the views may rebuild (with the extents the load announced) while
    // the program's lines are announced. The load has ended for a run's start from here on.
    readersHold.reset();
    if (ok) {
        m_interpreter->resetActualGCodeLine();
        if (m_trajectoryManager)
            m_trajectoryManager->rewind();
    }
    work.end();
    if (ok) {
        Q_EMIT gcodeDataLoaded_SIG(EngineError::NoError, m_interpreter->getGCodeLines(), true);
        // The program's time is calculated from where the run will begin.
        if (m_tester)
            m_tester->requestTest(m_trajectoryManager ? m_trajectoryManager->getCurPathSn() : 0, TestType(1), m_params);
    } else if (stopped) {
        // The lists show what is loaded now: the program that stayed, or nothing.
        Q_EMIT gcodeDataLoaded_SIG(EngineError::FunctionStopped,
                                   m_interpreter->isGCodeLoaded() ? m_interpreter->getGCodeLines() : QStringList(),
                                   true);
        loaded.clear();
    } else {
        Q_EMIT gcodeDataLoaded_SIG(EngineError::OtherFailure, QStringList(), true);
        loaded.clear();
    }
    qCDebug(lcEngine).noquote() << "program file loaded:"
                                << (ok        ? file
                                    : stopped ? QStringLiteral("none (stopped)")
                                              : QStringLiteral("none"));
    Q_EMIT longOperationFinished_SIG();
    Q_EMIT loadingGCodeFileFinished_SIG();
    Q_EMIT gcodeFileLoaded_SIG(loaded);
    // The load's own working memory (the file's text, the parse's lines) is freed by now.
    heaptrim::request();
    m_loadWaiting = false;
    endProgramWait();
    return ok ? EngineError::NoError : stopped ? EngineError::FunctionStopped : EngineError::OtherFailure;
}

void Engine::closeGCodeFile_SLOT()
{
    if (m_stopped || !m_interpreter)
        return;
    if (isProgramBusy()) {
        Q_EMIT gcodeFileClosed_SIG(false);
        return;
    }
    m_realTrajectory.clear();
    closeLaserImageMode();
    Q_EMIT longOperationStarted_SIG();
    if (!m_stopping) {
        const ProgramWorkScope work(this, ProgramWork::Close);
        // Closing empties the segment list a planner test, a run's feeder or the views may be
        // reading.
        const ProgramHold readersHold = holdReadersOffProgram();
        if (readersHold.programFree())
            m_interpreter->closeGCodeFile();
    }
    Q_EMIT longOperationFinished_SIG();
    Q_EMIT gcodeDataLoaded_SIG(EngineError::NoError, QStringList(), false);
}

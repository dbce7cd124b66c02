/*
 * Script starts meet here. runScript() confines the script name to the permitted folders, takes a
 * new slot from createPython(), waits in a nested event loop until that slot reports its end,
 * passes the slot's number to deletePython() and turns the stop reason into an ActError code. The
 * slots of these runs are kept in m_pythons, which is read and changed under m_mutex. The editor
 * slot stays outside that list and does not block its caller: its act ends when the slot turns
 * Idle. Failed ends from both kinds of slot go through scriptFinished_SLOT() to the act manager as
 * a stop.
 */
#include "engine/engine.h"
#include "engine/enginelog.h"
#include "engine/screeneventscript.h"

#include "config/datapaths.h"
#include "diagnostics/objectsdebugger.h"
#include "engine/actmanager.h"
#include "trajectory/trajectorymanager.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutexLocker>

// Scripts run as acts: one script instance per start of the act runScript, the engine's own
// slot for editor scripts, the trajectory Python actions, and the relays of the other script
// requests of the machine side.

namespace {
constexpr int kFirstScriptNr = 1000;
// pyStateChanged_SLOT() recognises the editor slot by this number.
constexpr int kEngineScriptSlotNr = 2100;

// Works on the text alone and gives one spelling to compare: "a/b/../c" becomes "a/c".
QString cleaned(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}
} // namespace

// An empty result means refused, so callers must test for it. A bare file name is placed in the
// profile's scripts folder; anything else must be an absolute path. Whether the file exists is not
// checked here.
QString Engine::confinedScriptPath(const QString &scriptName)
{
    // Names reach here from script connections, profile events and macros: only the profile's
    // scripts and the program's own python folder may be run, never a path elsewhere.
    if (isSinglePathComponent(scriptName))
        return QDir(profileScriptsDir()).filePath(scriptName);
    // Cleaning has to come before the folder test: with the scripts folder "/p/scripts", the name
    // "/p/scripts/../x.py" becomes "/p/x.py", its folder is "/p", and it is refused.
    const QString path = cleaned(scriptName);
    if (!QDir::isAbsolutePath(path))
        return QString();
    const QFileInfo info(path);
    if (!isSinglePathComponent(info.fileName()))
        return QString();
    const QString folder = cleaned(info.path());
    // The folder must be equal, not just a prefix, so a script in a subfolder of either one is
    // refused too.
    if (folder == cleaned(profileScriptsDir()) || folder == cleaned(QFileInfo(testScriptPath()).path()))
        return QDir::toNativeSeparators(path);
    return QString();
}

int Engine::getScriptInstanceCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_pythons.size();
}

bool Engine::isScriptSlotListEmpty() const
{
    return getScriptInstanceCount() == 0;
}

// The new slot's number is one above the highest in the list: 1000 for an empty list, 1003 when
// 1000 and 1002 are running. A gap is not refilled while a higher number is in use.
QSharedPointer<EngineScriptSlot> Engine::createPython()
{
    trace(Q_FUNC_INFO, QStringLiteral("start"));
    int nr = kFirstScriptNr;
    {
        QMutexLocker lock(&m_mutex);
        for (const QSharedPointer<EngineScriptSlot> &p : qAsConst(m_pythons)) {
            if (p->getNr() >= nr)
                nr = p->getNr() + 1;
        }
    }
    // These connects run again on each script start. Qt::UniqueConnection makes a repeat on the
    // same object do nothing; without it one signal would call the engine's slot once for each
    // earlier start.
    QObject *controller = scriptHost()->scriptConnections()->asObject();
    // The script connections' console text and their unsuccessful ends reach the engine.
    connect(controller, SIGNAL(pyConsoleChanged_SIG(QString)), this, SLOT(debug_SLOT(QString)), Qt::UniqueConnection);
    connect(controller, SIGNAL(scriptFinished_SIG(StopActSource, bool)), this,
            SLOT(scriptFinished_SLOT(StopActSource, bool)), Qt::UniqueConnection);
    QSharedPointer<EngineScriptSlot> python(scriptHost()->createScriptSlot(nr).release());
    {
        QMutexLocker lock(&m_mutex);
        m_pythons.append(python);
    }
    adoptDebugRecord(python->getDebugData(), Q_FUNC_INFO);
    connect(python->asObject(), SIGNAL(pyStateChanged_SIG(int, int)), this, SIGNAL(pyStateChanged_SIG(int, int)),
            Qt::UniqueConnection);
    connect(python->asObject(), SIGNAL(scriptFinished_SIG(int, StopActSource, bool)), this,
            SLOT(scriptFinished_SLOT(int, StopActSource, bool)), Qt::UniqueConnection);
    trace(Q_FUNC_INFO, QStringLiteral("incrementExecCnt - runScript"));
    // Paired with decActExecCnt() in deletePython(); a slot that is added but never deleted would
    // leave the count too high.
    if (m_actManager)
        m_actManager->incActExecCnt(ActId(ActType::runScript));
    return python;
}

// Takes the slot off the list under the lock and reports to the act manager after releasing it. An
// unknown number removes nothing and finishes no act, but runScriptFinished() is still called if
// the list is empty.
void Engine::deletePython(int appNr)
{
    trace(Q_FUNC_INFO, QStringLiteral("start"));
    QSharedPointer<EngineScriptSlot> removed;
    bool empty = false;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_pythons.size(); ++i) {
            if (m_pythons.at(i)->getNr() == appNr) {
                removed = m_pythons.takeAt(i);
                break;
            }
        }
        empty = m_pythons.isEmpty();
    }
    if (removed) {
        removed.reset(); // the instance ends its thread here
        if (m_actManager) {
            // The count goes down before the act is reported finished, so the act manager handles
            // finished_SLOT() with this run already taken off.
            m_actManager->decActExecCnt(ActId(ActType::runScript));
            trace(Q_FUNC_INFO, QStringLiteral("finish - runScript"));
            m_actManager->finished_SLOT(ActId(ActType::runScript));
        }
    }
    if (empty && m_actManager) {
        trace(Q_FUNC_INFO, QStringLiteral("runScriptFinished"));
        m_actManager->runScriptFinished();
    }
}

// Blocks its caller but not the thread's events: the nested loop goes on delivering them, so
// engine state such as m_stopped or m_state can differ after the wait.
ActError::Code Engine::runScript(const ActSource &source, const QString &scriptName)
{
    const QString path = confinedScriptPath(scriptName);
    if (path.isEmpty()) {
        Q_EMIT warning_SIG(tr("Script refused (only scripts of the profile or of the program may run): ") + scriptName);
        return ActError::ScriptCantStart;
    }
    // This pointer keeps the slot alive until the function returns, even after deletePython() has
    // taken it off the list.
    const QSharedPointer<EngineScriptSlot> python = createPython();
    const int nr = python->getNr();
    QEventLoop loop;
    bool ended = false;
    bool success = false;
    ActStopReason reason = ActStopReason::none;
    // Connected before the script starts, so that an end reported during the start is not missed.
    const QMetaObject::Connection c = python->onScriptFinished(&loop, [&](int, StopActSource stopSrc, bool ok) {
        success = ok;
        reason = stopSrc.reason;
        ended = true;
        if (loop.isRunning())
            loop.quit();
    });
    python->runScript(source, path);
    // If the end was reported inside runScript(), ended is already true and the loop is never
    // entered; entering it then would wait for a quit that has already passed.
    while (!ended)
        loop.exec();
    disconnect(c);
    deletePython(nr);
    // Only a successful script lets the trajectory manager go on to the next macro segment, and
    // m_state as it is after the wait picks the path or the MDI side.
    if (success && !m_stopped && m_trajectoryManager) {
        if (m_state == Trajectory)
            m_trajectoryManager->pathMacroSegmentFinished_SLOT();
        else if (m_state == MDI)
            m_trajectoryManager->mdiMacroSegmentFinished_SLOT();
    }
    // Only the four reasons listed become error codes. A failure as such reaches the act manager
    // through scriptFinished_SLOT().
    switch (reason) {
    case ActStopReason::scriptCrash:
        return ActError::ScriptNonZeroExit;
    case ActStopReason::scriptStartError:
        return ActError::ScriptCantStart;
    case ActStopReason::pythonBusy:
        return ActError::ScriptPythonBusy;
    case ActStopReason::pythonStopped:
        return ActError::ScriptStopped;
    default:
        return ActError::Ok;
    }
}

void Engine::stopScript(const StopActSource &stopSource)
{
    QList<QSharedPointer<EngineScriptSlot>> running;
    {
        QMutexLocker lock(&m_mutex);
        // The copy shares ownership, so the slots outlive the loop below, and stop() runs without
        // the lock that createPython() and deletePython() need.
        running = m_pythons;
    }
    for (const QSharedPointer<EngineScriptSlot> &p : qAsConst(running))
        p->stop(stopSource);
}

// Returns once the script has been handed to the slot; Ok does not mean that it has ended. After
// the engine's stop it also returns Ok, with nothing started.
ActError::Code Engine::runEditorScript(const ActSource &source, const QString &scriptName)
{
    if (m_stopped)
        return ActError::Ok;
    // Made on first use: it needs the program's script-connection controller.
    if (!m_engineScriptSlot) {
        m_engineScriptSlot = scriptHost()->createScriptSlot(kEngineScriptSlotNr);
        adoptDebugRecord(m_engineScriptSlot->getDebugData(), Q_FUNC_INFO);
        QObject *slot = m_engineScriptSlot->asObject();
        connect(slot, SIGNAL(pyStateChanged_SIG(int, int)), this, SIGNAL(pyStateChanged_SIG(int, int)));
        connect(slot, SIGNAL(pyStateChanged_SIG(int, int)), this, SLOT(pyStateChanged_SLOT(int, int)));
        connect(slot, SIGNAL(scriptFinished_SIG(int, StopActSource, bool)), this,
                SLOT(scriptFinished_SLOT(int, StopActSource, bool)), Qt::UniqueConnection);
    }
    // There is one editor slot, so a second script is refused while the slot is not ready.
    if (!m_engineScriptSlot->isReady())
        return ActError::PythonBusy;
    m_engineScriptSlot->runScript(source, scriptName);
    return ActError::Ok;
}

void Engine::stopEditorScript(const StopActSource &stopSource)
{
    if (m_engineScriptSlot)
        m_engineScriptSlot->stop(stopSource);
}

// Like its stop and finish counterparts below, returns Ok whether or not any action ran.
ActError::Code Engine::runStartTrajectoryPyActions(const ActSource &source)
{
    if (!m_stopped && m_pythonActions)
        pythonActionRunner()->runStartTrajectoryScripts(source);
    return ActError::Ok;
}

ActError::Code Engine::runStopTrajectoryPyActions(const ActSource &source)
{
    if (!m_stopped && m_pythonActions)
        pythonActionRunner()->runStopTrajectoryScripts(source);
    return ActError::Ok;
}

ActError::Code Engine::runFinishTrajectoryPyActions(const ActSource &source)
{
    if (!m_stopped && m_pythonActions)
        pythonActionRunner()->runFinishTrajectoryScripts(source);
    return ActError::Ok;
}

void Engine::checkPythonInstallation_SLOT(ActSource src)
{
    if (!m_actManager)
        return;
    // Keeps the code that startAct_SLOT() returns for the test script, whose folder is one of the
    // two that confinedScriptPath() accepts.
    m_pythonCheckResult
            = m_actManager->startAct_SLOT(ActId(ActType::runScript), src, QDir::toNativeSeparators(testScriptPath()));
}

// Each path emits exactly one answer carrying opNr, refusals included, so the requester can match
// it to its request.
void Engine::runPyAction_SLOT(ActSource src, int opNr, QString actionName)
{
    if (m_stopped || m_stopping) {
        Q_EMIT runPyActionFinished_SIG(opNr, EngineError::ActionNotReady);
        return;
    }
    const EngineError::Code result
            = m_pythonActions ? pythonActionRunner()->runPyAction(src, actionName) : EngineError::NoSuchPyAction;
    Q_EMIT runPyActionFinished_SIG(opNr, result);
}

void Engine::scriptFinished_SLOT(int appNr, StopActSource stopSrc, bool success)
{
    Q_UNUSED(appNr);
    if (!success && m_actManager)
        m_actManager->stopAct_SLOT(stopSrc);
}

// Overload for the script connections' controller, whose signal carries no slot number.
void Engine::scriptFinished_SLOT(StopActSource stopSrc, bool success)
{
    if (!success && m_actManager)
        m_actManager->stopAct_SLOT(stopSrc);
}

void Engine::pyStateChanged_SLOT(int state, int appNr)
{
    // Idle is the only sign of the editor act's end used here, for good and failed scripts alike.
    if (state == int(PYTHON_STATE::Idle) && appNr == kEngineScriptSlotNr && m_actManager)
        m_actManager->finished_SLOT(ActId(ActType::editorScript));
}

void Engine::runGuiPythonAction_SLOT(GuiEventScript ges)
{
    // The engine's stop ends the screens' work too: no new script starts once it has begun.
    if (m_stopping || m_stopped || !m_guiPythonActions)
        return;
    // A screen file names the script: only a script of the profile's or the current screen's
    // scripts folder may run.
    if (!locateScreenEventScript(ges.scriptPath).valid) {
        Q_EMIT warning_SIG(tr("Script location invalid.") + QStringLiteral(" ") + ges.scriptPath);
        return;
    }
    GuiEventScript copy = ges;
    guiActionRunner()->runGuiEventScript(copy);
}

// Runs as an ordinary runScript act; unlike in checkPythonInstallation_SLOT(), the start's result
// is not kept.
void Engine::runProbingScript_SLOT(ActSource src)
{
    if (m_stopping || m_stopped || !m_actManager) {
        qCInfo(lcEngine) << "probing script not started: the engine is stopping";
        return;
    }
    m_actManager->startAct_SLOT(ActId(ActType::runScript), src, probingScriptPath());
}

#include "scripting/guipythonactions.h"

#include "engine/screeneventscript.h"
#include "scripting/pythonactions.h"
#include "scripting/scriptinglog.h"

#include <QMutexLocker>

#include <utility>

void registerGuiPythonActionsMetaTypes()
{
    qRegisterMetaType<GuiEventScript>("GuiEventScript");
}

GuiPythonActions::GuiPythonActions(QSharedPointer<IPythonActionFactory> factory)
    : QObject(nullptr),
      m_factory(factory ? std::move(factory) : QSharedPointer<IPythonActionFactory>(new PythonActionFactory))
{
    setObjectName(QStringLiteral("guiPythonActions"));
    registerGuiPythonActionsMetaTypes();
    registerPythonActionsMetaTypes();
}

GuiPythonActions::~GuiPythonActions()
{
    // A released action stops its script and may report the finish at once: out of the maps and
    // cut off from this object first.
    QMap<QString, QSharedPointer<IPythonAction>> actions;
    {
        QMutexLocker lock(&m_mutex);
        actions = std::exchange(m_actions, {});
        m_keys.clear();
    }
    for (const QSharedPointer<IPythonAction> &action : actions)
        action->disconnect(this);
}

QList<QSharedPointer<Act>> GuiPythonActions::getActs() const
{
    QList<QSharedPointer<Act>> acts;
    QMutexLocker lock(&m_mutex);
    for (const QSharedPointer<IPythonAction> &action : qAsConst(m_actions))
        acts.append(action->getAct());
    return acts;
}

int GuiPythonActions::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_actions.size();
}

void GuiPythonActions::runGuiEventScript(const GuiEventScript &script)
{
    // The same event of the same widget waits for its running script.
    if (QMutexLocker lock(&m_mutex); m_actions.contains(script.eventKey))
        return;
    const ScreenEventScriptPlace place = locateScreenEventScript(script.scriptPath);
    if (!place.valid) {
        qCWarning(lcScripting).noquote() << "Script location invalid." << script.scriptPath;
        return;
    }
    int nr = kFirstNumber;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it)
            nr = qMax(nr, it.key() + 1);
    }

    const QSharedPointer<IPythonAction> action = m_factory->createAction(nr, nullptr);
    // The finish is relayed first, then the action is released.
    connect(action.data(), &IPythonAction::scriptFinished_SIG, this, &GuiPythonActions::scriptFinished_SIG);
    connect(action.data(), &IPythonAction::scriptFinished_SIG, this, &GuiPythonActions::scriptFinished_SLOT);
    connect(action.data(), &IPythonAction::actStateChanged_SIG, this, &GuiPythonActions::actStateChanged_SIG);
    connect(action.data(), &IPythonAction::actStartSourceChanged_SIG, this,
            &GuiPythonActions::actStartSourceChanged_SIG);
    connect(action.data(), &IPythonAction::actExecCntChanged_SIG, this, &GuiPythonActions::actExecCntChanged_SIG);
    action->setScriptName(place.scriptName);
    action->setScriptLocation(place.location);
    action->setStoppedByStopBtn(script.stoppedByStopBtn);
    action->setOn(true);
    {
        QMutexLocker lock(&m_mutex);
        m_actions.insert(script.eventKey, action);
        m_keys.insert(nr, script.eventKey);
    }
    qCDebug(lcScripting).noquote() << "screen event script" << script.eventKey << place.scriptName << "as action" << nr;
    if (!action->startAct(ActSource(ActSourceType::guiEvent, nr)))
        removeAction(nr);
}

void GuiPythonActions::scriptFinished_SLOT(int nr, StopActSource stopSource, bool success)
{
    Q_UNUSED(stopSource);
    Q_UNUSED(success);
    removeAction(nr);
}

void GuiPythonActions::removeAction(int nr)
{
    QSharedPointer<IPythonAction> action;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_keys.find(nr);
        if (it == m_keys.end())
            return;
        action = m_actions.take(it.value());
        m_keys.erase(it);
    }
    // The finish is still being relayed from inside the action, and its act may still report
    // its return to idle: release it from the event loop once that is done, in the action's own
    // thread, where its timer and act live.
    if (action) {
        QSharedPointer<IPythonAction> keep = action;
        auto *releaser = new QObject;
        releaser->moveToThread(action->thread());
        QMetaObject::invokeMethod(
                releaser,
                [keep, releaser] {
                    Q_UNUSED(keep);
                    releaser->deleteLater();
                },
                Qt::QueuedConnection);
    }
}

void GuiPythonActions::stopPyAction(const StopActSource &stopSource, int nr)
{
    QMap<QString, QSharedPointer<IPythonAction>> actions; // a stop may end a script at once
    {
        QMutexLocker lock(&m_mutex);
        actions = m_actions;
    }
    for (const QSharedPointer<IPythonAction> &action : actions) {
        if (action->getAct()->getActId().index == nr)
            action->stopAct(stopSource);
    }
}

#pragma once

#include "base/act.h"
#include "engine/scripthost.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QRecursiveMutex>
#include <QSharedPointer>
#include <QString>

class IPythonAction;
class IPythonActionFactory;

void registerGuiPythonActionsMetaTypes();

// The registry of screen-event actions: each screen event (a widget's press, release or click)
// that names a script runs it as a short-lived Python action numbered from 3000 up, started with
// the source {guiEvent, number}. The action is kept while its script runs, so the same event of
// the same widget is ignored until then, and is released when the script reports its end.
// Lives in the engine's thread, where the engine calls it.
class GuiPythonActions : public QObject, public EngineGuiActions
{
    Q_OBJECT
public:
    static constexpr int kFirstNumber = 3000;

    // The actions are made by the given factory; by the concrete action's when none is given.
    explicit GuiPythonActions(QSharedPointer<IPythonActionFactory> factory = {});
    ~GuiPythonActions() override;

    QObject *asObject() override { return this; }

    // The acts of the registered actions, in key order.
    QList<QSharedPointer<Act>> getActs() const override;
    // Refuses a script outside the profile's and the current screen's scripts folders
    // ("Script location invalid.").
    void runGuiEventScript(const GuiEventScript &script) override;
    // Stops every screen-event action whose act index is nr; it is released when its script ends.
    void stopPyAction(const StopActSource &stopSource, int nr) override;
    void removeAction(int nr);
    int count() const;

public Q_SLOTS:
    void scriptFinished_SLOT(int nr, StopActSource stopSource, bool success);

Q_SIGNALS:
    void scriptFinished_SIG(int nr, StopActSource stopSource, bool success);
    void actStateChanged_SIG(ActId id, ActState state);
    void actStartSourceChanged_SIG(ActId id, ActSource source);
    void actExecCntChanged_SIG(ActId id, int execCnt);

private:
    QSharedPointer<IPythonActionFactory> m_factory;
    // The act manager reads the acts from other threads (the trajectory's updater).
    mutable QRecursiveMutex m_mutex;
    QMap<QString, QSharedPointer<IPythonAction>> m_actions; // by event key
    QMap<int, QString> m_keys;                              // event key by action number
};

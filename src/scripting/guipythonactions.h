#pragma once

#include "base/act.h"
#include "engine/scripthost.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>

void registerGuiPythonActionsMetaTypes();

// The registry of screen-event actions (scripts that screen widgets run on their events), each
// with its act {pythonAction, number}, numbered from 3000.
//
// This is the least the engine needs: the registry is empty, its act list too. Running screen
// events comes with the screens.
class GuiPythonActions : public QObject, public EngineGuiActions
{
    Q_OBJECT
public:
    GuiPythonActions();
    ~GuiPythonActions() override;

    QObject *asObject() override { return this; }

    QList<QSharedPointer<Act>> getActs() const override { return {}; }
    void runGuiEventScript(const GuiEventScript &script) override;
    // Stops every screen-event action whose act index is nr.
    void stopPyAction(const StopActSource &stopSource, int nr) override;

Q_SIGNALS:
    void scriptFinished_SIG(int nr, StopActSource stopSource, bool success);
    void actStateChanged_SIG(ActId id, ActState state);
    void actStartSourceChanged_SIG(ActId id, ActSource source);
    void actExecCntChanged_SIG(ActId id, int execCnt);
};

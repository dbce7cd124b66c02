#pragma once

#include "base/act.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// A screen event that runs a script: the widget's event key and the script's path.
struct GuiEventScript
{
    QString eventKey;
    QString scriptPath;
};
Q_DECLARE_METATYPE(GuiEventScript)

void registerGuiPythonActionsMetaTypes();

// The registry of screen-event actions (scripts that screen widgets run on their events), each
// with its act {pythonAction, number}, numbered from 3000.
//
// This is the least the engine needs: the registry is empty, its act list too. Running screen
// events comes with the screens.
class GuiPythonActions : public QObject
{
    Q_OBJECT
public:
    GuiPythonActions();
    ~GuiPythonActions() override;

    QList<QSharedPointer<Act>> getActs() const { return {}; }
    void runGuiEventScript(const GuiEventScript &script);
    // Stops every screen-event action whose act index is nr.
    void stopPyAction(const StopActSource &stopSource, int nr);

Q_SIGNALS:
    void scriptFinished_SIG(int nr, StopActSource stopSource, bool success);
    void actStateChanged_SIG(ActId id, ActState state);
    void actStartSourceChanged_SIG(ActId id, ActSource source);
    void actExecCntChanged_SIG(ActId id, int execCnt);
};

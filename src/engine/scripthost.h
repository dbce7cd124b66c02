#pragma once

#include "base/act.h"
#include "base/engineerror.h"

#include <QList>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>

class IOPinDescriptor;
class IOPinVal;

// A screen event that runs a script: the widget's event key and the script's path. The engine
// takes it by value from the screens and hands it to the screen-event actions.
struct GuiEventScript
{
    QString eventKey;
    QString scriptPath;
};
Q_DECLARE_METATYPE(GuiEventScript)

// The calls the engine makes on the script host's actions. The script host stands above the
// engine: its action lists implement these, and the engine reaches them only through them.

// The profile's Python actions as the engine drives them: the machine events that start them,
// their triggers, their acts and the stop of one of them.
class EnginePythonActions
{
public:
    virtual ~EnginePythonActions() = default;

    virtual QList<QSharedPointer<Act>> getActs() const = 0;
    // The trajectory runners return when all actions of their kind have ended.
    virtual void runStartTrajectoryScripts(const ActSource &source) = 0;
    virtual void runStopTrajectoryScripts(const ActSource &source) = 0;
    virtual void runFinishTrajectoryScripts(const ActSource &source) = 0;
    virtual void runTrajectoryPauseOnScripts() = 0;
    virtual void runTrajectoryPauseOffScripts() = 0;
    virtual void runCtrlEnableScripts() = 0;
    virtual void runCtrlDisableScripts() = 0;
    virtual void runTorchOffAlarmScripts_SLOT() = 0;
    virtual EngineError::Code runPyAction(const ActSource &source, const QString &name) = 0;
    virtual void stopPyAction(const StopActSource &stopSource, int nr) = 0;
    virtual void ioPinValueChanged(const IOPinDescriptor &pin, const IOPinVal &value) = 0;
    virtual void paramChanged(int paramNr, double value) = 0;
};

// The screen-event actions as the engine drives them.
class EngineGuiActions
{
public:
    virtual ~EngineGuiActions() = default;

    virtual QList<QSharedPointer<Act>> getActs() const = 0;
    virtual void runGuiEventScript(const GuiEventScript &script) = 0;
    virtual void stopPyAction(const StopActSource &stopSource, int nr) = 0;
};

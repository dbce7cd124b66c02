#pragma once

#include "base/act.h"
#include "base/engineerror.h"

#include <QList>
#include <QMetaObject>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>

#include <functional>
#include <memory>

class ConfigList;
class IOPinDescriptor;
class IOPinVal;
class ObjectDebugData;
class QObject;

// A screen event that runs a script: the widget's event key and the script's path. The engine
// takes it by value from the screens and hands it to the screen-event actions.
struct GuiEventScript
{
    QString eventKey;
    QString scriptPath;
    bool stoppedByStopBtn = false; // the stop buttons stop the script too
};
Q_DECLARE_METATYPE(GuiEventScript)

// State of a script slot, published with pyStateChanged_SIG(state, slot number).
enum class PYTHON_STATE : int {
    Idle = 0,
    Run = 1,
};

// The calls the engine makes on the script host's objects. The script host stands above the
// engine: its objects implement these, the host below makes them, and the engine reaches them
// only through these. Every object is also a QObject (asObject) that the engine's connection
// table and the engine's own wiring join by signal signature.

// The profile's Python actions as the engine drives them: the machine events that start them,
// their triggers, their acts and the stop of one of them.
class EnginePythonActions
{
public:
    virtual ~EnginePythonActions() = default;

    virtual QObject *asObject() = 0;
    // Switches the actions off for good (first step of the engine's stop).
    virtual void stop() = 0;
    // The node "pyActions".
    virtual ConfigList *getConfig() = 0;
    virtual void setConfig(ConfigList *root) = 0;
    virtual void emitAllActionsValues() = 0;
    virtual void runZerbinConnectedScripts_SLOT() = 0;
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

    virtual QObject *asObject() = 0;
    virtual QList<QSharedPointer<Act>> getActs() const = 0;
    virtual void runGuiEventScript(const GuiEventScript &script) = 0;
    virtual void stopPyAction(const StopActSource &stopSource, int nr) = 0;
};

// The logging hub ("Debugger") as the engine drives it: its node, the logging switches, the
// values it publishes to the support link, and the program-wide log it feeds.
class EngineLogHub
{
public:
    virtual ~EngineLogHub() = default;

    virtual QObject *asObject() = 0;
    virtual ConfigList *getConfig() const = 0;
    virtual void setConfig(ConfigList *config) = 0;
    virtual void emitAllValues() = 0;
    virtual void setDebugInConsole(bool on) = 0;
    virtual void setDebugToFile(bool on) = 0;
    virtual void setDebugByTcp(bool on) = 0;
    // The program-wide switches.
    virtual bool debugInConsole() const = 0;
    virtual bool debugToFile() const = 0;
    virtual bool debugByTcp() const = 0;
    virtual void setInfoValue(const QString &key, const QString &value) = 0;
    virtual void setGeneralValue(const QString &key, const QString &value) = 0;
    // Passes a script's console text on.
    virtual void pythonDebug(const QString &text) = 0;
    // Makes this hub the target of the program-wide log and names its file.
    virtual void feedProgramLog(const QString &logFilePath) = 0;
    // Releases the program-wide forwarder if it feeds this hub.
    virtual void releaseProgramLog() = 0;
    // Ends the hub's thread, bounded (false when the wait expired).
    virtual bool stop(int waitMs) = 0;
};

// The program-wide script-connection controller as the engine uses it.
class EngineScriptConnections
{
public:
    virtual ~EngineScriptConnections() = default;

    virtual QObject *asObject() = 0;
    // The node "ExtMsgController".
    virtual ConfigList *getConfig() = 0;
    virtual void setConfig(ConfigList *config) = 0;
    virtual void setPassword(const QString &password) = 0;
    virtual bool verifyPassword(const QString &candidate) const = 0;
    virtual bool isPasswordSet() const = 0;
    virtual bool isExtConnEnable() const = 0;
    virtual int getCommandExecutorsCount() const = 0;
    virtual QList<QSharedPointer<Act>> getCommandExecutorsActs() const = 0;
    // Stops the external program of the act index (in the controller's thread).
    virtual void stopExternalProgram(int index, const StopActSource &stopSource) = 0;
};

// One script slot ("Python"): runs one script at a time in a thread of its own.
class EngineScriptSlot
{
public:
    virtual ~EngineScriptSlot() = default;

    virtual QObject *asObject() = 0;
    virtual int getNr() const = 0;
    virtual ObjectDebugData *getDebugData() const = 0;
    // True while the slot holds no interpreter process; callable from any thread.
    virtual bool isReady() const = 0;
    // Starts the script in the slot's thread.
    virtual void runScript(const ActSource &source, const QString &path) = 0;
    virtual void stop(const StopActSource &stopSource) = 0;
    // Calls ended(slot number, stop source, success) in the context's thread when a run ends.
    virtual QMetaObject::Connection onScriptFinished(QObject *context,
                                                     std::function<void(int, StopActSource, bool)> ended)
            = 0;
};

// Makes the script host's objects for the engine. The script host implements it and installs it
// before the program or a test makes its first engine; an engine made without one stops the
// program with a fatal message (scriptHost).
class ScriptHost
{
public:
    virtual ~ScriptHost() = default;

    // The types the script host's signals carry across threads.
    virtual void registerMetaTypes() = 0;
    virtual std::unique_ptr<EngineLogHub> createLogHub() = 0;
    // The profile's Python actions, the parent's child.
    virtual EnginePythonActions *createPythonActions(QObject *parent) = 0;
    virtual EngineGuiActions *createGuiActions() = 0;
    // The program-wide controller, made on first use.
    virtual EngineScriptConnections *scriptConnections() = 0;
    // A script slot that uses the program-wide controller.
    virtual std::unique_ptr<EngineScriptSlot> createScriptSlot(int nr) = 0;
    // The program-wide Qt message handler that feeds the logging hubs.
    virtual void installMessageHandler() = 0;
    virtual void uninstallMessageHandler() = 0;
};

// Installs the script host (the caller keeps it alive; nullptr removes it).
void installScriptHost(ScriptHost *host);
// The installed script host; a fatal error when none is.
ScriptHost *scriptHost();

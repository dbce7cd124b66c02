#pragma once

#include "base/act.h"
#include "base/engineerror.h"
#include "base/holdpoint.h"
#include "base/ipport.h"
#include "config/descriptor.h"
#include "link/thcconfigdata.h"
#include "machine/iofunction.h"

#include <QEventLoop>
#include <QMap>
#include <QPair>
#include <QRecursiveMutex>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>

class Engine;

// The connection and the start source of its act: every adapter operation that waits takes it.
using CommandSource = QPair<IpPort, ActSource>;

// The one object through which the command handlers of every script connection reach the
// engine. Handlers run on pool threads while the engine takes requests only as queued signals:
// the adapter emits a request and waits in a local event loop of the pool thread for the
// engine's answer (the answer wait).
//
// Every answer wait can be released: each connection has at most one stop function, which a
// stop of that connection's executor runs. It passes the stop on to the engine where the
// request started something there, and it always ends that connection's own wait itself, so a
// stop never depends on the engine answering and never touches another connection's wait.
template<class EngineT>
class EngineWrapper
{
public:
    using StopFunction = std::function<void(const StopActSource &)>;

    enum class WaitEnd {
        Answered, // the engine's answer arrived
        Stopped,  // the connection was stopped first
        TimedOut, // the wait's own time limit passed first
    };

    // The wrapper of the program's engine, which it takes when a command first needs it.
    static EngineWrapper &getInstance();
    // A wrapper of the given engine (the program's when null, taken at its first use).
    explicit EngineWrapper(EngineT *engine);
    ~EngineWrapper();
    EngineWrapper(const EngineWrapper &) = delete;
    EngineWrapper &operator=(const EngineWrapper &) = delete;

    EngineT *engine() const
    {
        EngineT *e = m_engine.load(std::memory_order_acquire);
        if (!e) {
            e = EngineT::getInstance();
            m_engine.store(e, std::memory_order_release);
        }
        return e;
    }

    // Runs and removes the connection's stop function, if one is stored. Otherwise the stop is
    // kept until forgetStop(), so a wait that the connection's running command enters later
    // ends at once.
    virtual void stop(const StopActSource &stopSource, const IpPort &connection);
    // The connection's command has ended (or its executor is gone): a kept stop is dropped.
    void forgetStop(const IpPort &connection);
    // Executes the lines as one G-code execution and waits for its end; 38 ("Function
    // stopped") when the connection is stopped first.
    virtual EngineError::Code executeGCodes(const QStringList &lines, const CommandSource &source);
    // Waits until the reference velocity is zero, or until the connection is stopped.
    virtual void waitForZeroRefVelocity(const CommandSource &source);
    // Asks the engine to stop the trajectory and waits until it reports the stop executed:
    // "ok", or "Function stopped" when the connection is stopped first.
    virtual QString stopTrajectory(const CommandSource &source, ActStopReason reason);
    // Runs a parallel move of one axis and waits for its end; the reply body.
    virtual QString executeParallelMove(int axis, double position, double velocity, const CommandSource &source);

    // ---- Motion, homing, jog
    // Homing of all axes (axis -1) or one axis, waiting for its end: "ok:", or the text of the
    // engine's refusal.
    QString executeHoming(const CommandSource &source);
    QString executeAxisHoming(int axis, const CommandSource &source);
    // Moves composed as one G-code line with the feed override held at 100 %; the parameters
    // changed for the move have their old values back afterwards. Reply bodies.
    QString moveAxisIncremental(int axis, double distance, double velocity, const CommandSource &source);
    QString moveToPosition(bool programCoordinates, const QVector<double> &position, double velocity,
                           const CommandSource &source);
    QString executeProbing(bool programCoordinates, const QVector<double> &position, int probeIndex, double velocity,
                           const CommandSource &source);
    // "ok:True" once the reference velocity is zero, "ok:False" after the time-out (seconds;
    // none at 0.0001 or less) or a stop.
    QString waitForZeroVelocity(double timeoutSeconds, const CommandSource &source);
    // Requests that the engine answers with a code; 38 when the connection is stopped first.
    EngineError::Code enableMachine(bool enable, const CommandSource &source);
    EngineError::Code setJogSpeed(float speed, const CommandSource &source);
    EngineError::Code setJogStep(float step, const CommandSource &source);
    EngineError::Code setJogMode(int mode, const CommandSource &source);
    // ---- end of motion, homing, jog

    void insertStopFunction(const IpPort &connection, const StopFunction &function);
    void removeStopFunction(const IpPort &connection);
    bool hasStopFunction(const IpPort &connection) const;

    // Emits the engine's stop request for the act that a request with startSource started.
    void stopAct(const StopActSource &stopSource, const ActSource &startSource);

    // The answer wait shared by every waiting command. `connectAnswer` connects the engine's
    // answer signal(s) with `loop` as the context object and a queued connection; its handler
    // records the answer, sets *done and quits the loop. `request` emits the engine request.
    // `engineStop` (may be empty) runs first when the connection is stopped during the wait.
    // A positive timeoutMs ends the wait with TimedOut.
    WaitEnd answerWait(const IpPort &connection, const StopFunction &engineStop,
                       const std::function<QMetaObject::Connection(QEventLoop *loop, bool *done)> &connectAnswer,
                       const std::function<void()> &request, int timeoutMs = -1);

    // Moves the next ':'-separated field of rest into argument (all of rest when it has none).
    static void takeNextArgument(QString &argument, QString &rest);

    // Modules, IO, spindle, coolant, torch height. Each returns the reply body. The requests
    // carry a number of their own and wait for the engine's answer with that number; a stop of
    // the connection, or the engine's stop, ends a wait with "Function stopped".
    QString getModule(int moduleType, int moduleIndex) const;
    QString getAnalogIO(int direction, int pin, const ModuleDescriptor &module) const;
    QString getDigitalIO(int direction, int pin, const ModuleDescriptor &module) const;
    QString setAnalogIO(int pin, double value, const ModuleDescriptor &module, const CommandSource &source);
    QString setDigitalIO(int pin, bool value, const ModuleDescriptor &module, const CommandSource &source);
    QString getDigitalIOs(int direction, const ModuleDescriptor &module) const;
    QString getAnalogIOs(int direction, const ModuleDescriptor &module) const;
    QString getEncoderIOPositions(const ModuleDescriptor &module) const;
    QString getEncoderIOVelocities(const ModuleDescriptor &module) const;
    QString getEncoderIOAngles(const ModuleDescriptor &module) const;
    QString getAnalogIOSignalValue(IOFunctionId function, int index) const;
    QString getDigitalIOSignalValue(IOFunctionId function, int index) const;
    QString getAngleIOSignalValue(IOFunctionId function, int index) const;
    QString getPositionIOSignalValue(IOFunctionId function, int index) const;
    QString getVelocityIOSignalValue(IOFunctionId function, int index) const;
    QString setSpindleSpeed(double speed, const CommandSource &source);
    QString setSpindleState(int state, const CommandSource &source);
    QString setFloodState(bool on, const CommandSource &source);
    QString setMistState(bool on, const CommandSource &source);
    QString waitForSpindleSetSpeed(int timeoutSeconds, const CommandSource &source);
    QString setThcState(ThcState state, const CommandSource &source);
    // One numbered request: `request` emits it with the number; the answer signal carries the
    // number and the code.
    EngineError::Code numberedRequest(const CommandSource &source, void (EngineT::*answer)(int, EngineError::Code),
                                      const std::function<void(int number)> &request);
    // Program, trajectory, positions, tools, actions
    // The result text of a line read ("ok:" and the line) and of a current-line change.
    QString getGCodeLine(int index) const;
    QString setGCodeLineNr(int index, const CommandSource &source);
    // The engine's result code of a program load (49 when the load did not end in an answer).
    // A stop of the connection during the wait stops the load it asked for, and only that one
    // (stopScriptLoad), and gives 38 ("Function stopped").
    EngineError::Code openGCodeFile(const QString &path, const CommandSource &source);
    // The result text of closing the program.
    QString closeGCodeFile(const CommandSource &source);
    // The result text of a start of the program run.
    QString startTrajectory(const CommandSource &source);
    // Pauses or resumes the run; returns when the engine has done it.
    void setTrajectoryPause(bool pauseOn, const CommandSource &source);
    // The engine's result codes of an override change and of a Python action start.
    EngineError::Code setFro(int value, const CommandSource &source);
    EngineError::Code setSro(int value, const CommandSource &source);
    EngineError::Code runPyAction(const QString &name, const CommandSource &source);
    // Reply bodies of a work-offset read and write (values in script units: degrees).
    QString getWorkOffset(int n) const;
    QString setWorkOffset(int n, const QList<double> &values) const;
    // Result texts of the screen-widget reads.
    QString guiGetWidgetsId() const;
    QString guiGetAttribute(const QString &widgetId, const QString &attribute, const CommandSource &source);
    // An answer wait on an answer signal that carries the request's number first; `take` gets
    // the rest of the answer. Ends at once (Stopped) once the engine has been stopped, and ends
    // (Stopped) when the engine starts its stop during the wait.
    template<class... Args>
    WaitEnd numberedWait(const CommandSource &source, const StopFunction &engineStop,
                         void (EngineT::*answer)(int, Args...), int number, const std::function<void(Args...)> &take,
                         const std::function<void()> &request);
    // End of program, trajectory, positions, tools, actions

    // Passed by every answer wait in its command's thread once its stop function is stored and
    // before its request goes out (a test holds a command there while its stop arrives).
    HoldPoint &requestHoldPoint() { return m_requestHold; }

private:
    mutable std::atomic<EngineT *> m_engine{nullptr};
    HoldPoint m_requestHold;
    QMap<IpPort, StopFunction> m_stopFunctions;
    QMap<IpPort, StopActSource> m_pendingStops;
    mutable QRecursiveMutex m_mutex;
};

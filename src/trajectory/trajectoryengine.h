#pragma once

#include "base/act.h"
#include "base/engineerror.h"
#include "base/enginestate.h"
#include "base/vectors.h"

#include <QMetaType>
#include <QString>

class TrajectoryDevice;
class Params;
class QObject;

// The engine values the trajectory manager reads at every tick, taken under the engine's mutex.
struct UpdateEngineData
{
    EngineState engineState = EStop;
    bool macroExecution = false; // a macro script runs (the innermost MDI level's flag, else the engine's)
    bool feedHold = false;       // paused, or torch height control waits for the torch
    double fro = 0.0;            // feed-rate override in percent (0 once stopped)
    bool probingActive = false;  // the probing act is not idle
    double jogSpeed = 0.0;       // jog speed in percent (0 once stopped)
};
Q_DECLARE_METATYPE(UpdateEngineData)

// What the trajectory manager and the points maker need of the engine. They never reach the
// engine singleton: the engine implements this interface and installs itself at construction
// (a test installs a fake), so the trajectory side builds and is tested without it.
//
// The requests are the engine's signals of the same meaning (Engine::setState_SIG,
// Engine::pathSegmentsFinished_SIG, ...); the engine's implementation emits them. The object
// returned by signalSource carries the two notifications the manager listens to:
// stateChanged_SIG(EngineState) and mdiFinished_SIG(int, EngineError::Code).
class TrajectoryEngine
{
public:
    virtual ~TrajectoryEngine();

    virtual QObject *signalSource() = 0;

    // ---- facts
    virtual UpdateEngineData getUpdateEngineData() const = 0;
    virtual EngineState getState() const = 0;
    // Null once the engine is stopped.
    virtual Params *getParams() const = 0;
    // The device model (its facade), null while there is none.
    virtual TrajectoryDevice *getDeviceDelegat() const = 0;
    virtual int getAxesCount() const = 0;
    virtual bool isAxisHomeRequested(int axis) const = 0;
    virtual bool isAxisBusy(int axis) const = 0;
    virtual int getAxisHomeOrder(int axis) const = 0;
    // The engine holds the motion (hold flag, or torch height control waiting for the torch).
    virtual bool isMotionHeld() const = 0;
    // The laser image's voltage (0..10) at (x, y) from the image origin.
    virtual double getLaserImageVoltage(double x, double y) const = 0;
    virtual QString gCodeFilePath() const = 0;
    virtual int getGCodeLineNr() const = 0;
    virtual double getCurrentXYZVelocity() const = 0;
    virtual int getFro() const = 0;
    // The planner's speed regulator that the engine's state asks for at this moment (1.0 = 100 %;
    // 1e-12 while the motion is held). It takes no lock of the engine: the manager reads it under
    // its own regulator lock, which the engine's writes of the regulator take too.
    virtual double currentSpeedRegulator() const = 0;

    // ---- requests
    virtual void requestState(EngineState state) = 0;                     // setState_SIG
    virtual void pathSegmentsFinished(const ActSource &source) = 0;       // pathSegmentsFinished_SIG
    virtual void mdiSegmentsFinished(EngineError::Code code) = 0;         // mdiSegmentsFinished_SIG
    virtual void executeMacro(int macro, const ActSource &source) = 0;    // executeMacro_SIG
    virtual void setProbingParams(const Vector6 &target, int kind) = 0;   // setProbingParams_SIG
    virtual void startAct(const ActId &act, const ActSource &source) = 0; // startAct_SIG
    virtual void stopAct(const StopActSource &source) = 0;                // stopAct_SIG
    virtual void stopProbing() = 0;                                       // stopProbing_SIG
    virtual void rewindTrajectory() = 0;                                  // rewindTrajectoryFromTrajManager_SIG
    virtual void warning(const QString &text) = 0;                        // warning_SIG
};

// The installed engine: the one installed last that is still installed, or null. Thread-safe.
// An engine removes itself before it is destroyed.
void installTrajectoryEngine(TrajectoryEngine *engine);
void removeTrajectoryEngine(TrajectoryEngine *engine);
TrajectoryEngine *trajectoryEngine();

// Registers the value types of the trajectory side that queued signals carry (the engine calls
// it at construction).
void registerTrajectoryMetaTypes();

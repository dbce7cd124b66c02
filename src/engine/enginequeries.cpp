/*
 * Answers queries about the engine by forwarding them to its parts, and derives the speed
 * regulator from pause, torch, jog and feed override. Many getters test m_stopped and the part's
 * pointer first and return a neutral value when there is nothing to ask, so callers cannot tell
 * that value from a real one. The pause slots write m_pauseOn, announce it and then call
 * updateSpeedRegulator, which reads it back through currentSpeedRegulator. getGCodeLineMap does
 * more than read: it works on the program's own segments and shares them with the planner test
 * through a writer count and a lock.
 */
#include "engine/actmanager.h"
#include "engine/engine.h"
#include "engine/enginelog.h"
#include "engine/jog.h"

#include "config/datapaths.h"
#include "config/valuestore.h"
#include "device/devicedelegat.h"
#include "interpreter/interpreter.h"
#include "lasercam/lasermanager.h"
#include "machine/valueregulator.h"
#include "params/params.h"
#include "simulator/zerbinsimulator.h"
#include "tester/tester.h"
#include "thc/thccontroller.h"
#include "trajectory/starttrajmanager.h"
#include "trajectory/trajectorymanager.h"

#include <cmath>

#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutexLocker>

namespace {
// The regulator value that holds the trajectory without ending it.
constexpr double kHeldRegulator = 1e-12;
// The longest a line's pre-run waits for a planner test to end its step (a step is a few
// milliseconds).
constexpr int kPreRunTesterWaitMs = 2000;
} // namespace

// Tells whether motion is to wait, either for the operator's pause or for the torch. It takes no
// lock itself, because currentSpeedRegulator calls it where taking the engine's mutex could
// deadlock.
bool Engine::isTrajectoryHeld() const
{
    if (m_pauseOn)
        return true;
    // Torch-height control on and no torch: the motion waits for the arc.
    const THCController *thc = m_stopped ? nullptr : getThcController();
    // Without a controller, or once the engine has stopped, the torch holds nothing. With the
    // state On and the torch off the answer is true; in any other state the torch is not
    // considered.
    return thc && thc->getThcState() == ThcState::On && !thc->isTorchOn();
}

// Collects a snapshot for display. The mutex is held throughout because an MDI level and the MDI
// state are set under it: state and macro flag then belong to the same moment.
UpdateEngineData Engine::getUpdateEngineData() const
{
    QMutexLocker lock(&m_mutex);
    UpdateEngineData data;
    data.engineState = m_state.load();
    data.macroExecution = getInnermostMdiFlag();
    data.feedHold = isTrajectoryHeld();
    // Zero here means that no regulator can be asked, whereas currentSpeedRegulator falls back to
    // full speed in the same case.
    data.fro = m_stopped || !m_froRegulator ? 0.0 : double(m_froRegulator->getValue());
    // Every act state other than Idle counts as probing.
    data.probingActive = m_actManager && m_actManager->getActState(ActId(ActType::probing)) != ActState::Idle;
    data.jogSpeed = m_stopped || !m_jog ? 0.0 : double(m_jog->getJogSpeed());
    return data;
}

bool Engine::isStartTrajectoryRunning() const
{
    return isRunActRunning();
}

RunEnd Engine::getLastRunEnd() const
{
    return m_stopped || !m_actManager ? RunEnd() : m_actManager->lastRunEnd();
}

QList<QSharedPointer<Act>> Engine::getActs() const
{
    return m_actManager ? m_actManager->getActs() : QList<QSharedPointer<Act>>();
}

QString Engine::getGCodeFilePath() const
{
    return m_stopped || !m_interpreter ? QString() : m_interpreter->getFileName();
}

int Engine::getGCodeLineNr() const
{
    return m_stopped || !m_interpreter ? 0 : m_interpreter->getActualLine();
}

// Like getGCodeLineNr, but without the stop test, so it still gives the interpreter's line once
// m_stopped is set.
int Engine::gCodeLineNr() const
{
    return m_interpreter ? m_interpreter->getActualLine() : 0;
}

QString Engine::getGCodeLine(int lineNr) const
{
    return m_stopped || !m_interpreter ? QString() : m_interpreter->getGCodeLineText(lineNr);
}

int Engine::getGCodeLinesCount() const
{
    return m_stopped || !m_interpreter ? 0 : m_interpreter->getGCodeLinesCount();
}

bool Engine::isGCodeFileLoaded() const
{
    return !m_stopped && m_interpreter && m_interpreter->isGCodeLoaded();
}

// ---------------------------------------------------------------- start-from-line settings

StartTrajMode Engine::getStartTrajMode() const
{
    return m_stopped || !m_startTrajManager ? StartTrajMode::Exact : m_startTrajManager->getMode();
}

AccessMode Engine::getStartTrajAccess() const
{
    return m_stopped || !m_startTrajManager ? AccessMode::Straight : m_startTrajManager->getAccess();
}

// The value returned is the manager's show-window setting.
bool Engine::getStartTrajDirect() const
{
    return !m_stopped && m_startTrajManager && m_startTrajManager->getShowWindow();
}

SpindleReact Engine::getStartTrajSpindleMode() const
{
    return m_stopped || !m_startTrajManager ? SpindleReact::NotSet : m_startTrajManager->getSpindleOn();
}

bool Engine::getStartTrajFloodOn() const
{
    return !m_stopped && m_startTrajManager && m_startTrajManager->getFloodOn();
}

bool Engine::getStartTrajMistOn() const
{
    return !m_stopped && m_startTrajManager && m_startTrajManager->getMistOn();
}

double Engine::getStartTrajSafeZPos() const
{
    return m_stopped || !m_startTrajManager ? 0.0 : m_startTrajManager->getSafeZPos();
}

bool Engine::getStartTrajSpindleOff() const
{
    return !m_stopped && m_startTrajManager && m_startTrajManager->getSpindleOff();
}

bool Engine::getStartTrajCoolOff() const
{
    return !m_stopped && m_startTrajManager && m_startTrajManager->getCoolOff();
}

// Unlike the other switches of this group it falls back to true when the manager cannot be asked.
bool Engine::getStartTrajShowPrevView() const
{
    return m_stopped || !m_startTrajManager || m_startTrajManager->getShowPrevView();
}

// Returns the values the interpreter finds changed by a pre-run up to the line, and through
// complete whether that pre-run was really made. It runs only in Idle or EStop. It counts in as a
// writer, waits for the test's lock, makes the pre-run, and gives both back; each exit after the
// count must lower it again, or later calls would take the program as being rewritten.
QMap<int, double> Engine::getGCodeLineMap(bool *complete) const
{
    // Every way out without a pre-run says so: an empty map alone would read as a line with
    // nothing to restore, and a start from it would be offered without its modal state.
    if (complete)
        *complete = false;
    if (m_stopped || !m_interpreter || m_interpreter->isBusy())
        return {};
    const EngineState state = m_state;
    if (state != Idle && state != EStop)
        return {};
    // The pre-run sets the positions of the program's own segments again, which a planner test
    // (the program-time calculation) copies in its thread: it counts itself in as a writer, so a
    // test under way ends at its next step, and runs under the test's program lock. A writer of
    // the engine's own (a load, a rebuild) counted in before or meanwhile rewrites the program and
    // may wait for this thread's views: the pre-run then gives way at once, as to a busy program.
    // A calculation it ended is made again once it has run.
    ProgramListGuard &guard = m_programListGuard;
    // fetch_add gives the count from before: 0 means this is the only writer, 1 or more that
    // another was there first, and then only this call's own share is taken back.
    if (guard.writers.fetch_add(1) > 0) {
        --guard.writers;
        return {};
    }
    // A test that holds the lock when it is asked for was running too (it began as this looked).
    bool testWasRunning = m_tester && m_tester->getState() != Tester::NotGenerating;
    QElapsedTimer waited;
    waited.start();
    bool locked = false;
    // Each try waits up to 20 ms, so another writer is noticed within about that time, and the
    // wait as a whole ends soon after 2000 ms, roughly a hundred tries.
    while (!(locked = guard.lock.tryLock(20))) {
        testWasRunning = true;
        // This call counts as one writer itself, so only a count above 1 means that another has
        // joined.
        if (guard.writers.load() > 1 || waited.elapsed() > kPreRunTesterWaitMs)
            break;
    }
    if (!locked) {
        --guard.writers;
        qCWarning(lcEngine) << "the program is rewritten or the planner test did not end its step; the line's"
                            << "pre-run is left out";
        return {};
    }
    bool built = false;
    const QMap<int, double> changed = m_interpreter->getGCodeLineMap(&built);
    // The interpreter's own verdict replaces the false set at the top; having got the lock does
    // not yet make the map complete.
    if (complete)
        *complete = built;
    guard.lock.unlock();
    --guard.writers;
    // The recalculation is queued, so it starts from the event loop after the lock and the writer
    // count are released, not inside this query. The cast is needed because the query is const and
    // the slot is not.
    if (testWasRunning)
        QMetaObject::invokeMethod(const_cast<Engine *>(this), &Engine::recalcGCodeTime_SLOT, Qt::QueuedConnection);
    return changed;
}

// ---------------------------------------------------------------- pause and speed regulator

double Engine::currentSpeedRegulator() const
{
    // Only atomic reads, no lock of the engine: the trajectory manager calls this under its
    // regulator lock, which this thread takes to write the regulator, possibly while it holds
    // the engine's mutex.
    // A jog waits for the pause only: the torch-height hold keeps a program's motion waiting for
    // the arc, while the operator still jogs the other axes with the torch off.
    if (m_state == JOG) {
        // The held value is tiny but not zero, so the trajectory stands practically still without
        // being taken as ended.
        if (m_pauseOn)
            return kHeldRegulator;
        // The jog speed is a percentage: 50 gives 0.5. With no jog to ask, the factor is 1.0.
        return !m_stopped && m_jog ? double(m_jog->getJogSpeed()) / 100.0 : 1.0;
    }
    // The hold is tested before the feed override, so no override setting can move a held
    // trajectory. Not held, an override of 120 gives 1.2.
    if (isTrajectoryHeld())
        return kHeldRegulator;
    return !m_stopped && m_froRegulator ? double(m_froRegulator->getValue()) / 100.0 : 1.0;
}

// Recomputes the factor from the present state and hands it to the trajectory. Whoever changes an
// input, such as m_pauseOn, has to call this afterwards, or the motion keeps its old speed.
void Engine::updateSpeedRegulator()
{
    if (m_stopped)
        return;
    setTrajectorySpeedRegulator(currentSpeedRegulator());
}

// Sets the pause and, if asked, runs the matching Python scripts once the new regulator is already
// in force.
void Engine::pauseTrajectory_SLOT(bool pauseOn, bool runPausePyAction)
{
    if (!m_stopped) {
        m_pauseOn = pauseOn;
        Q_EMIT pauseStateChanged_SIG(pauseOn);
        updateSpeedRegulator();
        if (runPausePyAction && m_pythonActions) {
            if (pauseOn)
                pythonActionRunner()->runTrajectoryPauseOnScripts();
            else
                pythonActionRunner()->runTrajectoryPauseOffScripts();
        }
    }
    // Emitted even when the engine has stopped and nothing was changed, so a caller waiting for
    // the signal still gets it.
    Q_EMIT pauseTrajectoryFin_SIG(pauseOn);
}

void Engine::pauseTrajectory_SLOT(bool pauseOn)
{
    pauseTrajectory_SLOT(pauseOn, false);
}

// Sets the pause without Python scripts and without pauseTrajectoryFin_SIG; code that waits for
// that signal has to use pauseTrajectory_SLOT.
void Engine::pauseTrajectoryOn_SLOT()
{
    if (m_stopped)
        return;
    m_pauseOn = true;
    Q_EMIT pauseStateChanged_SIG(true);
    updateSpeedRegulator();
}

void Engine::pauseTrajectoryOff_SLOT()
{
    if (m_stopped)
        return;
    m_pauseOn = false;
    Q_EMIT pauseStateChanged_SIG(false);
    updateSpeedRegulator();
}

void Engine::togglePause_SLOT()
{
    if (m_stopped)
        return;
    // The new value is worked out once, so the flag stored and the state announced agree even if
    // the flag is written elsewhere in between.
    const bool on = !m_pauseOn;
    m_pauseOn = on;
    Q_EMIT pauseStateChanged_SIG(on);
    updateSpeedRegulator();
}

// ---------------------------------------------------------------- forwarding queries

bool Engine::getAxisEnable(int axis) const
{
    // Without a device an axis counts as enabled, whereas the other axis flags below fall back to
    // false.
    return m_deviceDelegat ? m_deviceDelegat->getAxisEnable(axis) : true;
}

double Engine::getAxisHomingSpeed(int axis) const
{
    return m_deviceDelegat ? m_deviceDelegat->getAxisHomingSpeed(axis) : 0.0;
}

QList<MotionKitDescriptor> Engine::getAxisMotionKits(int axis) const
{
    return m_deviceDelegat ? m_deviceDelegat->getAxisMotionKits(axis) : QList<MotionKitDescriptor>();
}

double Engine::getAxisPosLimitPlus(int axis) const
{
    return m_deviceDelegat ? m_deviceDelegat->getAxisPosLimitPlus(axis) : 0.0;
}

double Engine::getAxisPosLimitMinus(int axis) const
{
    return m_deviceDelegat ? m_deviceDelegat->getAxisPosLimitMinus(axis) : 0.0;
}

// The flag is the device's home-with-all setting for the axis.
bool Engine::getAxisHomeFlag(int axis) const
{
    return m_deviceDelegat && m_deviceDelegat->getAxisHomeWithAll(axis);
}

// The flag is the device's use-external-points setting for the axis.
bool Engine::getAxisFunctionFlag(int axis) const
{
    return m_deviceDelegat && m_deviceDelegat->getAxisUseExtPoints(axis);
}

QList<MotionKitDescriptor> Engine::getDeviceItemList() const
{
    return m_deviceDelegat ? m_deviceDelegat->getMotionKits() : QList<MotionKitDescriptor>();
}

QList<ModuleDescriptor> Engine::getModuleList() const
{
    return m_deviceDelegat ? m_deviceDelegat->getModules() : QList<ModuleDescriptor>();
}

double Engine::getSpindleMaxSpeed() const
{
    return m_deviceDelegat ? m_deviceDelegat->getSpindleMaxSpeed() : 0.0;
}

int Engine::getSro() const
{
    // The conversion drops the fraction: 99.9 is reported as 99.
    return m_deviceDelegat ? int(m_deviceDelegat->getSroValue()) : 0;
}

int Engine::getSroMax() const
{
    return m_deviceDelegat ? int(m_deviceDelegat->getSroMax()) : 0;
}

bool Engine::isTangentialAxisEnabled() const
{
    return !m_stopped && m_trajectoryManager && m_trajectoryManager->isRotAxisEnabled();
}

double Engine::getMinUpRotSegAngle() const
{
    return m_stopped || !m_trajectoryManager ? 0.0 : m_trajectoryManager->getMinUpRotSegAngle();
}

double Engine::getMinPolyAngle() const
{
    return m_stopped || !m_trajectoryManager ? 0.0 : m_trajectoryManager->getMinPolyAngle();
}

double Engine::getRotZPoint() const
{
    return m_stopped || !m_trajectoryManager ? 0.0 : m_trajectoryManager->getRotZPoint();
}

// Returns 0 when the tangential axis can be enabled, otherwise the first obstacle: 1 for no device
// or an axis that is not angular, 2 for a disabled axis, 3 for angles that do not fit together.
// The axis index 3 counts from zero.
int Engine::canEnableTangentialAxis() const
{
    constexpr int kAxisA = 3;
    if (!m_deviceDelegat || m_deviceDelegat->getAxisType(kAxisA) != axAngular)
        return 1;
    if (!m_deviceDelegat->getAxisEnable(kAxisA))
        return 2;
    // Both getters give 0.0 when there is no trajectory manager; pi is then greater than 0 and the
    // answer is 3.
    const double lift = getMinUpRotSegAngle();
    const double polygon = getMinPolyAngle();
    // An unordered comparison (a NaN angle) lets the axis be enabled.
    const double pi = std::acos(-1.0);
    // The angles are compared with pi, so they are in radians. A polygon angle of 3.0 leaves about
    // 0.142: a lift angle of 0.1 gives 3, one of 0.2 gives 0.
    return pi - polygon > lift ? 3 : 0;
}

int Engine::getDefaultFro() const
{
    return m_stopped || !m_configuration ? 0 : m_configuration->getDefaultFro();
}

int Engine::getDefaultSro() const
{
    return m_stopped || !m_configuration ? 0 : m_configuration->getDefaultSro();
}

float Engine::getDefaultJogSpeed() const
{
    return m_stopped || !m_configuration ? 0.0f : m_configuration->getDefaultJogSpeed();
}

double Engine::getDefaultJogStep() const
{
    return m_stopped || !m_configuration ? 0.0 : m_configuration->getDefaultJogStep();
}

int Engine::getDefaultJogMode() const
{
    return m_stopped || !m_configuration ? 0 : m_configuration->getDefaultJogMode();
}

double Engine::getDefaultPrecision() const
{
    return m_stopped || !m_configuration ? 0.0 : m_configuration->getDefaultPrecision();
}

double Engine::getMaxGraphVelocity() const
{
    return m_stopped || !m_configuration ? 0.0 : m_configuration->getMaxGraphVelocity();
}

double Engine::getZPointColorMin() const
{
    return m_stopped || !m_configuration ? 0.0 : m_configuration->getZPointColorMin();
}

double Engine::getZPointColorMax() const
{
    return m_stopped || !m_configuration ? 0.0 : m_configuration->getZPointColorMax();
}

bool Engine::getOffOutsInEstop() const
{
    return !m_stopped && m_configuration && m_configuration->getOffOutsInEstop();
}

bool Engine::isFroForG0() const
{
    return !m_stopped && m_trajectoryManager && m_trajectoryManager->isFroForG0();
}

// This and the screen name are answered without looking at m_stopped, so they stay available
// during and after a stop as long as the configuration exists.
bool Engine::getForceDarkMode() const
{
    return m_configuration && m_configuration->getForceDarkMode();
}

QString Engine::getScreenName() const
{
    return m_configuration ? m_configuration->getScreen() : QString();
}

int Engine::getJogMode() const
{
    return m_stopped || !m_jog ? 0 : m_jog->getJogMode();
}

// Every mode other than 0 reads as step mode. A missing jog gives the same text as mode 0.
QString Engine::getJogModeText() const
{
    return m_jog && m_jog->getJogMode() != 0 ? QStringLiteral("Step") : QStringLiteral("Continous");
}

float Engine::getJogSpeed() const
{
    return m_stopped || !m_jog ? 0.0f : m_jog->getJogSpeed();
}

float Engine::getJogStep() const
{
    return m_stopped || !m_jog ? 0.0f : float(m_jog->getJogStep());
}

int Engine::getFroMax() const
{
    return m_stopped || !m_froRegulator ? 0 : m_froRegulator->getMax();
}

double Engine::getFeedrateWithFro() const
{
    if (m_stopped || !m_params)
        return 0.0;
    // The override is a percentage: a feedrate of 1000 at 80 gives 800.
    return m_params->getFeedrate() * getFro() / 100.0;
}

// The parameter is stored as a double but used as a yes or no; comparing with 0.5 avoids testing a
// floating-point value for equality.
bool Engine::getProbeResult() const
{
    return !m_stopped && m_params && m_params->getParamValue(5060) > 0.5;
}

// Without a simulator manager the type reported is zrbIPK, so that answer does not prove that a
// simulator exists.
ZerbinType Engine::getSimulatorType() const
{
    return m_simulatorManager ? m_simulatorManager->getSimulatorType() : zrbIPK;
}

QString Engine::getConfigRootName() const
{
    return QStringLiteral("Engine");
}

// ---------------------------------------------------------------- forwarding queries

double Engine::getMotionKitVelocityLimit(const MotionKitDescriptor &kit) const
{
    // The motion-kit figures here fall back to 0.0 without a device, so a caller that divides by
    // one has to test it first.
    return m_stopped || !m_deviceDelegat ? 0.0 : m_deviceDelegat->getMotionKitVelocityLimit(kit);
}

double Engine::getMotionKitAccelLimit(const MotionKitDescriptor &kit) const
{
    return m_stopped || !m_deviceDelegat ? 0.0 : m_deviceDelegat->getMotionKitAccelLimit(kit);
}

double Engine::getMotionKitJerkLimit(const MotionKitDescriptor &kit) const
{
    return m_stopped || !m_deviceDelegat ? 0.0 : m_deviceDelegat->getMotionKitJerkLimit(kit);
}

double Engine::getMotionKitStepsPerUnit(const MotionKitDescriptor &kit) const
{
    return m_stopped || !m_deviceDelegat ? 0.0 : m_deviceDelegat->getMotionKitStepsPerUnit(kit);
}

int Engine::getModuleEncoderCount(const ModuleDescriptor &module) const
{
    return m_stopped || !m_deviceDelegat ? 0 : m_deviceDelegat->getModuleEncoderChannelsNr(module);
}

// What is returned is the module's number of motion kits.
int Engine::getModuleProperty(const ModuleDescriptor &module) const
{
    return m_stopped || !m_deviceDelegat ? 0 : m_deviceDelegat->getModuleMotionKitsNr(module);
}

// The pointer is null when there is no tester to ask, so it must be tested before use. The series
// is const: a caller shares it for reading only.
std::shared_ptr<const GraphSeries> Engine::getTestChartData() const
{
    return m_stopped || !m_tester ? nullptr : m_tester->getChartData();
}

// The value is the laser image's voltage at the point, passed on unchanged.
double Engine::getLaserOutputAt(double x, double y) const
{
    return getLaserImageVoltage(x, y);
}

QImage Engine::getLaserImage() const
{
    return m_stopped || !m_laserManager ? QImage() : m_laserManager->getLaserImage();
}

// The fallback is 1.0 rather than 0, so scaling by the ratio leaves a size as it is when there is
// no image.
double Engine::getLaserImageAspectRatio() const
{
    return m_stopped || !m_laserManager ? 1.0 : m_laserManager->getLaserImgRatio();
}

double Engine::getTestTimeStep() const
{
    return m_stopped || !m_tester ? 0.0 : m_tester->getTimeStep();
}

bool Engine::isCalcTime() const
{
    return !m_stopped && m_tester && m_tester->isCalcTime();
}

// Only asks the tester to stop, and does nothing once the engine itself has stopped.
void Engine::resetTestState()
{
    if (!m_stopped)
        requestTesterStop();
}

int Engine::getCommandExecutorsCount() const
{
    return m_stopped || !m_scriptController ? 0 : m_scriptController->getCommandExecutorsCount();
}

bool Engine::getExtConnEnable() const
{
    return !m_stopped && m_scriptController && m_scriptController->isExtConnEnable();
}

QString Engine::getDefaultDeviceMac() const
{
    return m_stopped || !m_defaultDeviceMac ? QString() : m_defaultDeviceMac->getSimpleConfig();
}

QString Engine::getProfileName() const
{
    return currentProfileName();
}

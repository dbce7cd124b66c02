/*
 * Drives an engine built from its real components through states, emergencies, MDI levels and
 * program runs, and checks the signals, reply codes and states that come out. StateEngine
 * overrides the engine's virtual hooks, so a test sets the controller's facts as plain fields and
 * reads back what was handed to the trajectory side. No trajectory manager moves anything here: a
 * test itself calls mdiSegmentsFinished_SLOT or pathSegmentsFinished_SLOT to report that motion
 * has ended. AxesEngine goes one step further and swaps in a facade whose limits, homing and
 * positions can be set. Most tests begin with setState_SLOT(Idle), because a newly built engine
 * stands in EStop. Signal spies are usually created after the setup steps, so their counts cover
 * just the step under test.
 */
#include "config/datapaths.h"
#include "device/devicedelegat.h"
#include "engine/actmanager.h"
#include "engine/engine.h"
#include "engine/mdihistory.h"
#include "interpreter/gcodeinterpreter.h"
#include "interpreter/interpreter.h"
#include "params/params.h"
#include "segments/pathsegment.h"

#include <QDir>
#include <QFile>

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

#include "enginerig.h"
#include "support/testutil.h"

namespace {

// A facade that answers the axis facts the engine's position checks read.
class AxesFacade : public DeviceDelegat
{
public:
    // Overrides the per-axis switches below. The MDI table shows that it also lifts the reference
    // check of an unhomed axis, not only the limit check.
    bool allLimitsOff = false;
    // Indexed by axis number: the tables use 0 with X moves, 1 with Y moves and 2 with Z. The
    // getters do no bounds check, so an axis outside 0 to 5 would read past the arrays.
    bool limitsEnabled[6] = {true, true, true, true, true, true};
    bool homed[6] = {true, true, true, true, true, true};
    double minus = -100.0;
    double plus = 100.0;
    // Where each axis stands, zero by default. An unhomed axis is compared with this value, so a
    // test that unhomes an axis usually has to think about its entry here too.
    double ref[6] = {};

    bool getDisableAllSoftLimits() const override { return allLimitsOff; }
    bool getAxisPosLimitEnable(int axis) const override { return limitsEnabled[axis]; }
    // Both limit getters ignore the axis number, so all axes share one range. A test that narrows
    // plus for X narrows it for Y and Z as well.
    double getAxisPosLimitMinus(int) const override { return minus; }
    double getAxisPosLimitPlus(int) const override { return plus; }
    HomingStatus getAxisHomingStatus(int axis) const override { return homed[axis] ? hsHomed : hsNotHomed; }
    double getAxisRefPosition(int axis) const override { return ref[axis]; }
};

class AxesEngine;

// The real engine components; the controller facts and the trajectory manager's side of MDI
// are set by the test.
class StateEngine : public Engine
{
public:
    // Virtual calls made from a constructor reach StateEngine's overrides at most, never those of
    // a class derived from it. A subclass with its own createDeviceDelegat must therefore use the
    // bool constructor, which builds nothing, and call createObjects itself.
    StateEngine() { createObjects(); }
    // For subclasses that choose their own facade.
    explicit StateEngine(bool) { }
    bool isConnected() const override { return connected; }

    bool connected = true;
    // Kept as an int and cast in getCtrlState, so tests can set raw values. The tests use 3 for a
    // controller that is already enabled, and treat a report of 1 after that as a drop.
    int ctrlState = 1;
    bool estopAssigned = true;
    bool estopActive = false;
    // The segment number the engine gets when it asks how far the current MDI list has come. A
    // test sets it before it opens a nested level, and expects it back when the outer level
    // resumes.
    int curMdiSegNr = 0;
    // One entry per hand-over, in order: the segment number to start at and the list. The pointers
    // are only recorded, so a list may be compared by address later but should be read only while
    // its level is open. A null list means that the last level has closed.
    QList<QPair<int, SegmentList *>> mdiHandOvers;
    // Counts each stop of the trajectory manager, paused or not. Whether the pause was on is kept
    // separately in pausedAtStop, which holds the answer for the latest stop only.
    int stopsWithPause = 0;
    QList<ActSource> runsHandedOver;
    bool pausedAtStop = false;
    // Starts at a value that neither a hold (1e-12) nor full speed (1.0) produces, so a test can
    // tell that the regulator was really set.
    double regulator = -1.0;

protected:
    ZerbinCtrlState getCtrlState() const override { return ZerbinCtrlState(ctrlState); }
    bool isEStopSignalAssigned() const override { return estopAssigned; }
    bool isEStopActive() const override { return estopActive; }
    void setTrajectoryMdiSegments(int segNr, SegmentList *list) override { mdiHandOvers.append({segNr, list}); }
    int getTrajectoryCurMdiSegNr() const override { return curMdiSegNr; }
    void startTrajectoryManager(const ActSource &source) override { runsHandedOver.append(source); }
    void stopTrajectoryManager(const StopActSource &) override
    {
        ++stopsWithPause;
        // Sampled inside the call because the engine releases the pause after the stop. A test
        // that looked at isPauseOn afterwards would find it off in either case.
        pausedAtStop = isPauseOn();
    }
    void setTrajectorySpeedRegulator(double value) override { regulator = value; }
};

class EngineStateTest : public ::testing::Test
{
protected:
    // The profile's directory has to exist before a test builds its engine, and its path depends
    // on the profile name, so the name is set first. The root member is constructed before SetUp
    // runs.
    void SetUp() override
    {
        setCurrentProfileName(QStringLiteral("Router"));
        QDir().mkpath(profileDir());
    }
    // The profile name outlives the fixture object, so it is reset here for the tests that follow.
    // The temporary root is destroyed only after this has run.
    void TearDown() override { setCurrentProfileName(QString()); }

    testutil::TempDataRoot root;
};

using enginetest::kMdiLine;
using enginetest::kScriptRun;

// Turns recorded mdiFinished_SIG signals into pairs of request number and error code, in the order
// they were sent. Comparing whole lists checks the count, the order and the codes at once: {{2,
// 0}, {1, 0}} means that request 2 ended before request 1, both without error.
QList<QPair<int, int>> replies(const QSignalSpy &spy)
{
    QList<QPair<int, int>> out;
    for (const QList<QVariant> &args : spy)
        out.append({args.at(0).toInt(), int(args.at(1).value<EngineError::Code>())});
    return out;
}

// Delivers what waits in the engine's queue, as its thread's event loop does between two requests
// (this engine lives in the test's thread): a load's or a rebuild's end passes, so a start the test
// asks for next comes after it, as the operator's does.
void takeQueued(Engine &e)
{
    // Limited to queued slot calls for this one object. Events of other types, and those waiting
    // for other objects, stay in the queue, so a test that depends on them needs a real wait such
    // as testutil::waitUntil.
    QCoreApplication::sendPostedEvents(&e, QEvent::MetaCall);
}

} // namespace

// Each row makes one transition on a new engine and counts what it emits. The counts are exact, so
// a signal sent twice fails just as a missing one does.
TEST_F(EngineStateTest, TransitionTable)
{
    const struct
    {
        EngineState from;
        EngineState to;
        // Separate from the long-operation counts, because the two do not go together: Trajectory
        // to Trajectory reports no state change, yet announces a long operation once more.
        bool changed;
        int longStarted;
        int longFinished;
        // Homing to Idle reports only the end of homing, while Homing to EStop reports both that
        // and the end of a long operation.
        int homingFinished;
        // How often the controller is told to disable. Entering EStop from another state does so
        // exactly once, and setting EStop again while already in it does not.
        int disables;
        // For a transition to anything but MDI this follows the new state. For Idle to MDI it
        // stays Idle, which is what the engine later returns to.
        EngineState beforeMdi;
    } cases[] = {
            {EStop, EStop, false, 0, 0, 0, 0, EStop},
            {EStop, Idle, true, 0, 0, 0, 0, Idle},
            {Idle, Trajectory, true, 1, 0, 0, 0, Trajectory},
            {Trajectory, Trajectory, false, 1, 0, 0, 0, Trajectory},
            {Trajectory, EStop, true, 0, 1, 0, 1, EStop},
            {Homing, Idle, true, 0, 0, 1, 0, Idle},
            {Homing, EStop, true, 0, 1, 1, 1, EStop},
            {JOG, Idle, true, 0, 1, 0, 0, Idle},
            {JOG, EStop, true, 0, 1, 0, 1, EStop}, // once, from the E-stop path
            {Idle, MDI, true, 0, 0, 0, 0, Idle},   // MDI leaves the state before it alone
            {MDI, Idle, true, 0, 0, 0, 0, Idle},
    };
    for (const auto &c : cases) {
        StateEngine e;
        // The start state is reached by way of Idle, so even the rows that start in EStop have
        // left it once. The spies come after both calls and do not see these setup transitions.
        e.setState_SLOT(Idle);
        e.setState_SLOT(c.from);
        QSignalSpy changed(&e, &Engine::stateChanged_SIG);
        QSignalSpy started(&e, &Engine::longOperationStarted_SIG);
        QSignalSpy finished(&e, &Engine::longOperationFinished_SIG);
        QSignalSpy homing(&e, &Engine::homingFinished_SIG);
        QSignalSpy enable(e.getDeviceDelegat(), &DeviceDelegat::enableCtrl_SIG);
        e.setState_SLOT(c.to);
        const std::string label
                = (engineStateName(c.from) + QStringLiteral(" -> ") + engineStateName(c.to)).toStdString();
        EXPECT_EQ(e.getState(), c.to) << label;
        EXPECT_EQ(changed.count(), c.changed ? 1 : 0) << label;
        EXPECT_EQ(started.count(), c.longStarted) << label;
        EXPECT_EQ(finished.count(), c.longFinished) << label;
        EXPECT_EQ(homing.count(), c.homingFinished) << label;
        EXPECT_EQ(enable.count(), c.disables) << label;
        // The count alone would also accept an enable request, so the argument of each recorded
        // signal is checked to be false.
        for (const QList<QVariant> &args : enable) {
            EXPECT_FALSE(args.at(0).toBool()) << label;
        }
        EXPECT_EQ(e.getStateBeforeMdi(), c.beforeMdi) << label;
    }
}

// Leaving the Homing state has to end the homing act, whether homing is done or cut off. An act
// left running would go on blocking others, as it blocks an MDI request in the refusal test
// further down.
TEST_F(EngineStateTest, HomingActEndsWithItsState)
{
    for (EngineState next : {Idle, EStop}) {
        StateEngine e;
        e.setState_SLOT(Idle);
        // Starting the act is enough to put the engine into Homing; the test makes no
        // setState_SLOT call for it. The act and the state are thus tied in both directions.
        ASSERT_EQ(e.getActManager()->startAct_SLOT(ActId(ActType::homing), ActSource(ActSourceType::engine, 0)),
                  ActError::Ok);
        EXPECT_EQ(e.getState(), Homing);
        e.setState_SLOT(next);
        EXPECT_EQ(e.getActManager()->getActState(ActId(ActType::homing)), ActState::Idle)
                << engineStateName(next).toStdString();
    }
}

// Each emergency slot has to leave the engine in EStop and send exactly one warning with a fixed
// text. The faults marked with dump also request a debug file of points.
TEST_F(EngineStateTest, EmergencyMessages)
{
    const MotionKitDescriptor kit(ModuleDescriptor(SysModuleIO, 0), 2);
    const struct
    {
        // Takes the engine as an argument because the table is built before any engine exists. The
        // entries that use kit capture it by reference, which holds as long as both live in this
        // test.
        std::function<void(Engine &)> raise;
        // Numbers are printed with six significant digits, so 0.000123456789 becomes 0.000123457
        // and 5.0 becomes 5. Values without a name must still give a readable text: module type 9
        // with number 3 is shown as unknown?3, and probing state 6 as unknown!.
        QString message;
        bool dump;
    } cases[] = {
            {[](Engine &e) { e.emcyEStop_SLOT(); }, QStringLiteral("EMG: estop"), false},
            {[](Engine &e) { e.emcyDisconnected_SLOT(); }, QStringLiteral("EMG: Previous connection interrupted"),
             false},
            {[](Engine &e) { e.emcySpindleFault_SLOT(); }, QStringLiteral("EMG: spindle fault"), false},
            {[](Engine &e) { e.emcyPSupplyFault_SLOT(); }, QStringLiteral("EMG: power supply fault"), true},
            {[&](Engine &e) { e.emcyDrvFault_SLOT(kit); },
             QStringLiteral("EMG: driver fault mod: Zerbin-IO0 mk index: 2"), true},
            {[&](Engine &e) { e.emcyMKitFdbFault_SLOT(kit); },
             QStringLiteral("EMG: feedback fault mod: Zerbin-IO0 mk index: 2"), true},
            {[&](Engine &e) { e.emcyMKitOutFault_SLOT(kit); },
             QStringLiteral("EMG: output fault mod: Zerbin-IO0 mk index: 2"), true},
            {[&](Engine &e) { e.emcyMKitVelError_SLOT(kit); },
             QStringLiteral("EMG: mkit velocity error mod: Zerbin-IO0 mk index: 2"), true},
            {[&](Engine &e) { e.emcyPidFault_SLOT(kit, 0.000123456789); },
             QStringLiteral("EMG: pid fault mod: Zerbin-IO0 mk index: 2 error: 0.000123457"), true},
            {[](Engine &e) { e.emcyPidFault_SLOT(MotionKitDescriptor(ModuleDescriptor(SysModuleType(9), 3), 0), 5.0); },
             QStringLiteral("EMG: pid fault mod: unknown?3 mk index: 0 error: 5"), true},
            {[](Engine &e) { e.emcyTrajProbingError_SLOT(TrajProbingState(2), TrajProbingError(4)); },
             QStringLiteral(
                     "EMG: probing error probing state: trajProbeDeceleration error type: tperrTrajBuffLevelLow"),
             false},
            {[](Engine &e) { e.emcyTrajProbingError_SLOT(TrajProbingState(6), TrajProbingError(-1)); },
             QStringLiteral("EMG: probing error probing state: unknown! error type: unknown"), false},
    };
    for (const auto &c : cases) {
        StateEngine e;
        e.setState_SLOT(Idle);
        QSignalSpy warnings(&e, &Engine::warning_SIG);
        QSignalSpy dumps(&e, &Engine::makePointsDbgFile_SIG);
        c.raise(e);
        // An assertion rather than an expectation, because the next line reads the first entry and
        // would fail on an empty spy.
        ASSERT_EQ(warnings.count(), 1) << c.message.toStdString();
        EXPECT_EQ(warnings.at(0).at(0).toString(), c.message);
        EXPECT_EQ(dumps.count(), c.dump ? 1 : 0) << c.message.toStdString();
        if (c.dump) {
            // The dump carries the same text as the warning, so the two can be matched to each
            // other.
            EXPECT_EQ(dumps.at(0).at(0).toString(), c.message);
        }
        EXPECT_EQ(e.getState(), EStop) << c.message.toStdString();
    }
}

// Unlike the emergencies above, a homing error goes out through its own signal with the axis
// number and details, and no general warning is sent. The engine must still end in EStop.
TEST_F(EngineStateTest, HomingErrorIsPassedOnWithoutAWarning)
{
    StateEngine e;
    e.setState_SLOT(Idle);
    QSignalSpy warnings(&e, &Engine::warning_SIG);
    QSignalSpy homing(&e, &Engine::emcyHomingError_SIG);
    e.emcyHomingError_SLOT(4, HomingError(2), AxisState(1));
    EXPECT_EQ(warnings.count(), 0);
    ASSERT_EQ(homing.count(), 1);
    EXPECT_EQ(homing.at(0).at(0).toInt(), 4);
    EXPECT_EQ(e.getState(), EStop);
}

// The rows prove the order of the checks because the later conditions fail as well. The first row
// is disconnected, unassigned and active all at once, yet only the disconnection is reported; the
// second clears that one and reveals the next.
TEST_F(EngineStateTest, LeavingEstopChecksInOrder)
{
    const struct
    {
        bool connected;
        bool assigned;
        bool active;
        QString warning;
        EngineError::Code scriptCode;
    } cases[] = {
            {false, false, true, QStringLiteral("Device is disconnected"), EngineError::NoDevice},
            {true, false, true, QStringLiteral("EStop signal is not set"), EngineError::EStopSignalNotSet},
            {true, true, true, QStringLiteral("EStop signal is Active"), EngineError::EStopSignalActive},
    };
    for (const auto &c : cases) {
        StateEngine e;
        e.connected = c.connected;
        e.estopAssigned = c.assigned;
        e.estopActive = c.active;
        QSignalSpy warnings(&e, &Engine::warning_SIG);
        QSignalSpy results(&e, &Engine::setZerbinEnableRes_SIG);
        // The operator's way out of EStop, refused with a warning text. The script's way,
        // setZerbinEnable_SLOT, runs on the same engine below and must reach the same verdict as a
        // code in setZerbinEnableRes_SIG.
        e.setEstopState_SLOT(false);
        ASSERT_EQ(warnings.count(), 1);
        EXPECT_EQ(warnings.at(0).at(0).toString(), c.warning);
        e.setZerbinEnable_SLOT(true);
        ASSERT_EQ(results.count(), 1);
        EXPECT_EQ(results.at(0).at(0).value<EngineError::Code>(), c.scriptCode);
        EXPECT_EQ(warnings.count(), 1); // the script request warns nobody
        EXPECT_EQ(e.getState(), EStop);
    }
}

// If the controller is already in state 3 when the operator leaves EStop, the engine must go to
// Idle at once and count the controller as enabled. That is also what makes it react when the
// controller later drops out.
TEST_F(EngineStateTest, ControllerAlreadyEnabledStillCountsAsEnabled)
{
    StateEngine e;
    // Set before the request, so the engine finds the controller enabled already and has no state
    // change to wait for.
    e.ctrlState = 3;
    e.setEstopState_SLOT(false);
    EXPECT_EQ(e.getState(), Idle);
    EXPECT_TRUE(e.isCtrlEnabled());
    // A later drop of the controller's own state resets the engine.
    e.ctrlStateChanged_SLOT(ZerbinCtrlState(1));
    EXPECT_EQ(e.getState(), EStop);
    EXPECT_FALSE(e.isCtrlEnabled());
    // Reported again without an enable request: nothing to reset.
    e.ctrlStateChanged_SLOT(ZerbinCtrlState(2));
    EXPECT_EQ(e.getState(), EStop);
}

TEST_F(EngineStateTest, ToggleWithoutControllerOnlyWarns)
{
    StateEngine e;
    e.connected = false;
    QSignalSpy warnings(&e, &Engine::warning_SIG);
    // While disconnected the toggle gives up with its own text, which differs from the one
    // setEstopState_SLOT uses. Once connected, the first toggle below leaves EStop and the second
    // enters it again.
    e.toggleEstopState_SLOT();
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.at(0).at(0).toString(), QStringLiteral("Device disconnected."));
    e.connected = true;
    e.ctrlState = 3;
    e.toggleEstopState_SLOT();
    EXPECT_EQ(e.getState(), Idle);
    e.toggleEstopState_SLOT();
    EXPECT_EQ(e.getState(), EStop);
}

// ---------------------------------------------------------------- MDI

TEST_F(EngineStateTest, OneLevelRunsAndReturnsToIdle)
{
    StateEngine e;
    e.setState_SLOT(Idle);
    QSignalSpy done(&e, &Engine::mdiFinished_SIG);
    // The 7 is the request's number, which comes back in mdiFinished_SIG so that the caller can
    // match the answer to its request. No answer may be sent until the segments have finished.
    e.executeGCodes_SLOT({QStringLiteral("G0 X1")}, 7, kScriptRun);
    EXPECT_EQ(e.getMdiLevelCount(), 1);
    EXPECT_EQ(e.getState(), MDI);
    EXPECT_EQ(e.getStateBeforeMdi(), Idle);
    EXPECT_EQ(e.getScriptVisibleState(), Idle); // a script's MDI shows the state before it
    ASSERT_EQ(e.mdiHandOvers.size(), 1);
    EXPECT_EQ(e.mdiHandOvers.last().first, 0);
    ASSERT_NE(e.mdiHandOvers.last().second, nullptr);
    EXPECT_FALSE(e.mdiHandOvers.last().second->isEmpty());
    EXPECT_EQ(e.getActManager()->getActState(ActId(ActType::executeGCode)), ActState::Run);
    EXPECT_TRUE(done.isEmpty());

    // Stands in for the trajectory side reporting that the list has been run through. Closing the
    // only level hands over a null list, ends the act and restores the state from before MDI.
    e.mdiSegmentsFinished_SLOT(EngineError::NoError);
    EXPECT_EQ(replies(done), (QList<QPair<int, int>>{{7, 0}}));
    EXPECT_EQ(e.getState(), Idle);
    EXPECT_EQ(e.getMdiLevelCount(), 0);
    EXPECT_EQ(e.mdiHandOvers.last().second, nullptr);
    EXPECT_EQ(e.getActManager()->getActState(ActId(ActType::executeGCode)), ActState::Idle);
}

// A macro in a running MDI list can itself ask for MDI. The inner level must run first, then the
// outer list must be handed over again at the segment where it was interrupted, with its own macro
// flag intact.
TEST_F(EngineStateTest, NestedLevelResumesTheOuterOneWhereItStood)
{
    StateEngine e;
    e.setState_SLOT(Idle);
    QSignalSpy done(&e, &Engine::mdiFinished_SIG);
    e.executeGCodes_SLOT({QStringLiteral("G0 X1"), QStringLiteral("G0 Y1"), QStringLiteral("G0 Z1")}, 1, kScriptRun);
    // Kept so that the resumed hand-over can be checked by address: the outer level must get the
    // same list back, not one built again from its lines.
    Engine::SegmentList *outer = e.mdiHandOvers.last().second;
    // Must be set before the nested request, since the position to resume at is the one that holds
    // when the new level opens. It returns below as the pair (2, outer).
    e.curMdiSegNr = 2; // the macro segment of the outer level
    e.setMacroExecution_SLOT(true);
    e.executeGCodes_SLOT({QStringLiteral("G1 X2 F100")}, 2, kScriptRun);
    EXPECT_EQ(e.getMdiLevelCount(), 2);
    EXPECT_FALSE(e.getInnermostMdiFlag()); // the new level's own flag
    // Both levels share a single executeGCode act, which counts its users. The act may end only
    // when that count is back at zero, so the first finish leaves the engine in MDI.
    EXPECT_EQ(e.getActManager()->getAct(ActId(ActType::executeGCode))->getExecCnt(), 2);
    EXPECT_EQ(e.mdiHandOvers.last().first, 0);
    EXPECT_NE(e.mdiHandOvers.last().second, outer);

    e.mdiSegmentsFinished_SLOT(EngineError::NoError);
    EXPECT_EQ(replies(done), (QList<QPair<int, int>>{{2, 0}}));
    EXPECT_EQ(e.mdiHandOvers.last(), qMakePair(2, outer));
    EXPECT_TRUE(e.getInnermostMdiFlag()); // the outer level's flag is back
    EXPECT_EQ(e.getState(), MDI);
    e.mdiSegmentsFinished_SLOT(EngineError::NoError);
    EXPECT_EQ(replies(done), (QList<QPair<int, int>>{{2, 0}, {1, 0}}));
    EXPECT_EQ(e.getState(), Idle);
}

// Ten levels may be open at once. The eleventh request must be answered with a failure and leave
// no trace: no extra level, no hand-over and no rise in the act's count.
TEST_F(EngineStateTest, DepthLimitRefusesTheEleventhLevel)
{
    StateEngine e;
    e.setState_SLOT(Idle);
    for (int i = 0; i < 10; ++i)
        e.executeGCodes_SLOT({QStringLiteral("G0 X1")}, 100 + i, kScriptRun);
    ASSERT_EQ(e.getMdiLevelCount(), 10);
    QSignalSpy done(&e, &Engine::mdiFinished_SIG);
    QSignalSpy warnings(&e, &Engine::warning_SIG);
    // Taken after the ten accepted levels, so the comparison below shows that the refused request
    // gave the trajectory side nothing.
    const int handOvers = e.mdiHandOvers.size();
    e.executeGCodes_SLOT({QStringLiteral("G0 X1")}, 111, kScriptRun);
    EXPECT_EQ(replies(done), (QList<QPair<int, int>>{{111, EngineError::OtherFailure}}));
    ASSERT_GE(warnings.count(), 1);
    EXPECT_EQ(warnings.at(0).at(0).toString(), QStringLiteral("Mdi depth limit"));
    EXPECT_EQ(e.getMdiLevelCount(), 10);
    EXPECT_EQ(e.mdiHandOvers.size(), handOvers);
    EXPECT_EQ(e.getActManager()->getAct(ActId(ActType::executeGCode))->getExecCnt(), 10);
}

// A refused request must leave no level and no running act behind. When the MDI code itself
// refuses, it replies with the precise code, and a second reply with the same request number
// follows; a caller that wants the reason has to use the first.
TEST_F(EngineStateTest, RefusedRequestsAreAnsweredTwiceWithThePreciseCodeFirst)
{
    const struct
    {
        EngineState state;
        QString line;
        // All replies for request 5, in order. The homing row has a single reply because the
        // running act blocks the start before the MDI checks are reached.
        QList<QPair<int, int>> expected;
        QString warning;
    } cases[] = {
            {Idle, QStringLiteral("G0 X(("), {{5, 33}, {5, 33}}, QStringLiteral("GCode syntax error")},
            {EStop,
             QStringLiteral("G0 X1"),
             {{5, 31}, {5, 49}},
             QStringLiteral("Device is not in Idle nor in trajectory state")},
            {Homing, QStringLiteral("G0 X1"), {{5, 49}}, QString()}, // blocked by the homing act
    };
    for (const auto &c : cases) {
        StateEngine e;
        e.setState_SLOT(Idle);
        // Homing is entered by starting its act rather than by setting the state, because it is
        // the act that blocks the MDI request.
        if (c.state == Homing)
            e.getActManager()->startAct_SLOT(ActId(ActType::homing), ActSource(ActSourceType::engine, 0));
        else
            e.setState_SLOT(c.state);
        QSignalSpy done(&e, &Engine::mdiFinished_SIG);
        QSignalSpy warnings(&e, &Engine::warning_SIG);
        e.executeGCodes_SLOT({c.line}, 5, kScriptRun);
        EXPECT_EQ(replies(done), c.expected) << c.line.toStdString();
        if (!c.warning.isEmpty()) {
            // After the interpreter's own text, where it has one; the act manager's refused-start
            // message follows it.
            QStringList texts;
            for (const QList<QVariant> &w : qAsConst(warnings))
                texts << w.at(0).toString();
            EXPECT_TRUE(texts.contains(c.warning)) << texts.join(QStringLiteral(" | ")).toStdString();
        }
        EXPECT_EQ(e.getMdiLevelCount(), 0);
        EXPECT_EQ(e.getActManager()->getActState(ActId(ActType::executeGCode)), ActState::Idle);
    }
}

// The operator flag is tied to an open level: a refused line must not set it, and finishing the
// level must clear it. The history is independent of that and takes the line even when the request
// is refused.
TEST_F(EngineStateTest, OperatorMdiFlagBelongsToAnOpenedLevel)
{
    StateEngine e;
    // Refused in E-stop: no level, no flag, and the history still took the first line.
    e.executeGCodes_SLOT({QStringLiteral("G0 X1"), QStringLiteral("G0 Y1")}, -1, kMdiLine);
    EXPECT_FALSE(e.isOperatorMdi());
    EXPECT_EQ(e.getMdiHistory()->getLines(), QStringList{QStringLiteral("G0 X1")});
    e.setState_SLOT(Idle);
    e.executeGCodes_SLOT({QStringLiteral("G0 X2")}, -1, kMdiLine);
    EXPECT_TRUE(e.isOperatorMdi());
    // An operator's MDI is visible to scripts as MDI, in contrast to a script's own, which shows
    // the state before it.
    EXPECT_EQ(e.getScriptVisibleState(), MDI);
    e.mdiSegmentsFinished_SLOT(EngineError::NoError);
    EXPECT_FALSE(e.isOperatorMdi());
    // A script's lines enter no history.
    e.executeGCodes_SLOT({QStringLiteral("G0 X3")}, 4, kScriptRun);
    // Two entries: G0 X1 from the refused request and G0 X2 from the accepted one. The script's G0
    // X3 is not among them.
    EXPECT_EQ(e.getMdiHistory()->getLines().size(), 2);
}

// One stop has to close all nested levels, and each waiting request gets its own answer. Going
// from the innermost outwards gives 3, 2, 1, the reverse of the order in which they were opened.
TEST_F(EngineStateTest, StopClosesEveryLevelInnermostFirst)
{
    StateEngine e;
    e.setState_SLOT(Idle);
    for (int i = 1; i <= 3; ++i)
        e.executeGCodes_SLOT({QStringLiteral("G0 X1")}, i, kMdiLine);
    QSignalSpy done(&e, &Engine::mdiFinished_SIG);
    e.getActManager()->stopAct_SLOT(StopActSource(ActSource(ActSourceType::mainWindowStopTrajButton, 0),
                                                  ActSource(ActSourceType::none, 0), ActStopReason::none));
    EXPECT_EQ(replies(done), (QList<QPair<int, int>>{{3, 38}, {2, 38}, {1, 38}}));
    // The trajectory manager is stopped once for the whole stack, not once per level.
    EXPECT_EQ(e.stopsWithPause, 1);
    EXPECT_EQ(e.getMdiLevelCount(), 0);
    EXPECT_EQ(e.getState(), Idle); // restored by the stop path, not by the closing levels
    EXPECT_EQ(e.getActManager()->getActState(ActId(ActType::executeGCode)), ActState::Idle);
}

// An emergency must answer the open request just as a stop does, but the engine has to stay in
// EStop. Restoring the state from before MDI would put it back to Idle.
TEST_F(EngineStateTest, EStopDuringMdiClosesTheLevels)
{
    StateEngine e;
    e.setState_SLOT(Idle);
    e.executeGCodes_SLOT({QStringLiteral("G0 X1")}, 9, kScriptRun);
    QSignalSpy done(&e, &Engine::mdiFinished_SIG);
    e.emcyEStop_SLOT();
    EXPECT_EQ(replies(done), (QList<QPair<int, int>>{{9, 38}}));
    EXPECT_EQ(e.getState(), EStop);
    EXPECT_EQ(e.getMdiLevelCount(), 0);
}

// After stop() the engine ignores MDI requests and finish reports without sending an answer, so a
// caller must not wait for one.
TEST_F(EngineStateTest, StoppedEngineAnswersNoRequest)
{
    StateEngine e;
    e.setState_SLOT(Idle);
    e.connected = false;
    e.stop();
    QSignalSpy done(&e, &Engine::mdiFinished_SIG);
    e.executeGCodes_SLOT({QStringLiteral("G0 X1")}, 3, kScriptRun);
    e.mdiSegmentsFinished_SLOT(EngineError::NoError);
    EXPECT_TRUE(done.isEmpty());
    // On a stopped engine this returns Ok although no program is loaded, so the result says
    // nothing about whether a start would be possible.
    EXPECT_EQ(e.checkStartTrajectory(), ActError::Ok);
    EXPECT_FALSE(e.resetToEstopState());
}

// ---------------------------------------------------------------- program start checks

TEST_F(EngineStateTest, StartChecksInOrder)
{
    const struct
    {
        bool connected;
        EngineState state;
        // The first failing check wins. A disconnected engine in Idle reports the disconnection,
        // although it has no program loaded either.
        ActError::Code expected;
    } cases[] = {
            {false, Idle, ActError::DeviceDisconnected},
            {true, EStop, ActError::DeviceNotIdle},
            {true, Trajectory, ActError::DeviceNotIdle},
            // No program is loaded; MDI entered from Idle counts as Idle.
            {true, Idle, ActError::GCodeNotLoaded},
            {true, MDI, ActError::GCodeNotLoaded},
    };
    for (const auto &c : cases) {
        StateEngine e;
        e.setState_SLOT(Idle);
        if (c.state == MDI)
            e.executeGCodes_SLOT({QStringLiteral("G0 X1")}, 1, kScriptRun);
        else
            e.setState_SLOT(c.state);
        // Changed only after the state has been set up, so the lost connection affects the start
        // check and not the steps leading to it.
        e.connected = c.connected;
        EXPECT_EQ(e.checkStartTrajectory(), c.expected) << engineStateName(c.state).toStdString();
    }
}

// A refused run must still give its answer and emit startTrajectory_SLOT's executed signal, so
// that callers waiting on either can go on. State and act must look as if no start had been asked
// for.
TEST_F(EngineStateTest, RunRefusedByItsChecksLeavesTheStateAndTheAct)
{
    StateEngine e;
    e.setState_SLOT(Idle);
    QSignalSpy results(e.getActManager(), &ActManager::startActionResult_SIG);
    QSignalSpy executed(&e, &Engine::startTrajectoryExecuted_SIG);
    e.startTrajectory_SLOT(ActSource(ActSourceType::python, 1000));
    // The run's own answer comes last, after the stop-trajectory actions of the after-step.
    ASSERT_GE(results.count(), 1);
    EXPECT_EQ(results.last().at(0).value<ActId>(), ActId(ActType::startTrajectory));
    EXPECT_EQ(results.last().at(1).value<ActError::Code>(), ActError::GCodeNotLoaded);
    EXPECT_EQ(executed.count(), 1);
    EXPECT_FALSE(e.isTrajectoryStarted());
    EXPECT_EQ(e.getState(), Idle);
    EXPECT_EQ(e.getActManager()->getActState(ActId(ActType::startTrajectory)), ActState::Idle);
}

// Stopping first closes what is running, with answers, and then refuses new starts. Operator
// requests are dropped silently after that, while a script's enable request still gets a reply,
// since the script waits for it.
TEST_F(EngineStateTest, StopEndsTheRunningActsAndRefusesNewStarts)
{
    StateEngine e;
    e.setState_SLOT(Idle);
    e.executeGCodes_SLOT({QStringLiteral("G0 X1")}, 1, kMdiLine);
    ASSERT_EQ(e.getMdiLevelCount(), 1);
    QSignalSpy done(&e, &Engine::mdiFinished_SIG);
    QSignalSpy enableResults(&e, &Engine::setZerbinEnableRes_SIG);
    e.connected = false;
    e.stop();
    // The main window's close stops every act that lists it.
    EXPECT_EQ(replies(done), (QList<QPair<int, int>>{{1, 38}}));
    EXPECT_EQ(e.getMdiLevelCount(), 0);
    EXPECT_TRUE(e.isStopping());
    e.executeGCodes_SLOT({QStringLiteral("G0 X1")}, 2, kMdiLine);
    e.startTrajFromGUI_SLOT();
    EXPECT_EQ(e.getMdiLevelCount(), 0);
    EXPECT_EQ(e.getActManager()->getActState(ActId(ActType::startTrajectory)), ActState::Idle);
    // A script's enable request still gets its answer.
    e.setZerbinEnable_SLOT(true);
    ASSERT_EQ(enableResults.count(), 1);
    EXPECT_EQ(enableResults.at(0).at(0).value<EngineError::Code>(), EngineError::FunctionStopped);
    e.stop(); // a second stop does nothing
}

// Goes by raw numbers so that it can also ask for values at the edges: 48 and -1 lie just above
// and just below the range from 0 to 47 from which the other rows are taken.
TEST(ActErrorTexts, FixedTextsAndBounds)
{
    const struct
    {
        int code;
        const char *text;
    } cases[] = {
            {0, "ok"},
            {7, "Another operation use planner"},
            {2, "Execute mdi or run script action is in stopping state"},
            {26, "Start trajectory manager was showed"},
            {43, "Action blocked by another action"},
            {47, "Other error"},
            {48, ""},
            {-1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(actErrorText(ActError::Code(c.code)), QString::fromLatin1(c.text)) << c.code;
}

// ---------------------------------------------------------------- position checks

namespace {

// Uses the constructor that builds nothing and then calls createObjects itself. By then the object
// is an AxesEngine, so its own createDeviceDelegat is the one that runs.
class AxesEngine : public StateEngine
{
public:
    AxesEngine() : StateEngine(true) { createObjects(); }
    // The unchecked cast is valid only because createDeviceDelegat below returns an AxesFacade. A
    // subclass that returned another facade would make it undefined behaviour.
    AxesFacade *axes() const { return static_cast<AxesFacade *>(getDeviceDelegat()); }

protected:
    DeviceDelegat *createDeviceDelegat() override { return new AxesFacade; }
};

} // namespace

// Checks where a line would end before it is accepted. With limits of plus and minus 100,
// X100.0001 passes and X100.0002 is refused, so the tolerance is 0.0001. The reference check has
// some slack too: Y5 is accepted for an unhomed axis standing at 5.00005.
TEST_F(EngineStateTest, MdiEndPositionChecks)
{
    const struct
    {
        const char *line;
        std::function<void(AxesFacade &)> setup;
        // The last row breaks both rules, Z200 being out of range and Y unhomed. It expects the
        // limit's code 2 instead of the reference's 4, although Y comes before Z.
        QList<QPair<int, int>> replies; // before the level's own end
    } cases[] = {
            {"G0 X100.0001 Y0 Z0 A0 B0 C0", [](AxesFacade &) {}, {}},                // on the tolerance: passes
            {"G0 X100.0002 Y0 Z0 A0 B0 C0", [](AxesFacade &) {}, {{1, 2}, {1, 49}}}, // beyond it
            {"G0 X-100.0002 Y0 Z0 A0 B0 C0", [](AxesFacade &) {}, {{1, 2}, {1, 49}}},
            {"G0 X100.0002 Y0 Z0 A0 B0 C0", [](AxesFacade &a) { a.limitsEnabled[0] = false; }, {}},
            {"G0 X100.0002 Y0 Z0 A0 B0 C0", [](AxesFacade &a) { a.allLimitsOff = true; }, {}},
            // An unhomed axis may only be commanded to where it stands.
            {"G0 X0 Y5 Z0 A0 B0 C0", [](AxesFacade &a) { a.homed[1] = false; }, {{1, 4}, {1, 49}}},
            {"G0 X0 Y5 Z0 A0 B0 C0",
             [](AxesFacade &a) {
                 a.homed[1] = false;
                 a.ref[1] = 5.00005;
             },
             {}},
            {"G0 X0 Y5 Z0 A0 B0 C0",
             [](AxesFacade &a) {
                 a.homed[1] = false;
                 a.allLimitsOff = true;
             },
             {}},
            // Limits are checked for all axes before any reference.
            {"G0 X0 Y5 Z200 A0 B0 C0", [](AxesFacade &a) { a.homed[1] = false; }, {{1, 2}, {1, 49}}},
    };
    for (const auto &c : cases) {
        AxesEngine e;
        c.setup(*e.axes());
        e.setState_SLOT(Idle);
        QSignalSpy done(&e, &Engine::mdiFinished_SIG);
        e.executeGCodes_SLOT({QString::fromLatin1(c.line)}, 1, kScriptRun);
        EXPECT_EQ(replies(done), c.replies) << c.line;
        // An accepted line leaves its level open, because nothing here reports the segments as
        // finished. A refused one must not leave a level behind.
        EXPECT_EQ(e.getMdiLevelCount(), c.replies.isEmpty() ? 1 : 0) << c.line;
    }
}

// The same kinds of check as for MDI, applied to a whole loaded program. With plus at 1.5 the move
// to X2 lies outside, and that is reported ahead of a missing reference. Turning off an axis's
// limit also waives its reference check.
TEST_F(EngineStateTest, StartChecksOfALoadedProgramInOrder)
{
    const struct
    {
        std::function<void(AxesFacade &)> setup;
        ActError::Code expected;
    } cases[] = {
            {[](AxesFacade &) {}, ActError::Ok},
            {[](AxesFacade &a) { a.plus = 1.5; }, ActError::OutsideSoftLimits},
            {[](AxesFacade &a) { a.homed[0] = false; }, ActError::AxisNotReferenced},
            {[](AxesFacade &a) {
                 a.plus = 1.5;
                 a.homed[0] = false;
             },
             ActError::OutsideSoftLimits},
            // An axis the program does not move needs no reference.
            {[](AxesFacade &a) { a.homed[2] = false; }, ActError::Ok},
            {[](AxesFacade &a) {
                 a.homed[0] = false;
                 a.limitsEnabled[0] = false;
             },
             ActError::Ok},
    };
    const QString path = root.filePath(QStringLiteral("part.ngc"));
    ASSERT_TRUE(testutil::writeFile(path, "G0 X1 Y1\nG1 X2 F100\nM30\n"));
    for (const auto &c : cases) {
        AxesEngine e;
        // Loaded while the engine is still in its initial EStop state, where loading is allowed.
        // It becomes Idle only just before the check, as a start requires.
        e.loadGCodeFile_SLOT(path);
        ASSERT_TRUE(e.isGCodeFileLoaded());
        // The program starts where the axes stand (1000 on every axis) and moves X and Y.
        e.axes()->minus = -2000.0;
        e.axes()->plus = 2000.0;
        for (double &r : e.axes()->ref)
            r = 1000.0;
        // Applied after the wide defaults, so that a row's own value wins. Run earlier, its plus
        // of 1.5 would be overwritten by 2000.
        c.setup(*e.axes());
        e.setState_SLOT(Idle);
        EXPECT_EQ(e.checkStartTrajectory(), c.expected) << actErrorText(c.expected).toStdString();
    }
}

// ---------------------------------------------------------------- program file and run

TEST_F(EngineStateTest, LoadedProgramRunsAndEndsInIdle)
{
    // Follows one engine through load, run, pause, program end, rewind, operator stop and
    // emergency. The parts build on each other: stop counts and the actual line carry over from
    // one run to the next.
    StateEngine e;
    const QString path = root.filePath(QStringLiteral("part.ngc"));
    ASSERT_TRUE(testutil::writeFile(path, "G0 X1 Y1\nG1 X2 F100\nM30\n"));
    QSignalSpy loaded(&e, &Engine::gcodeDataLoaded_SIG);
    QSignalSpy fileNames(&e, &Engine::gcodeFileLoaded_SIG);
    e.loadGCodeFile_SLOT(path);
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0).at(0).value<EngineError::Code>(), EngineError::NoError);
    EXPECT_FALSE(loaded.at(0).at(1).toStringList().isEmpty());
    EXPECT_EQ(fileNames.at(0).at(0).toString(), path);
    EXPECT_GT(e.programSegmentCount(), 0);
    takeQueued(e);

    e.setState_SLOT(Idle);
    EXPECT_EQ(e.checkStartTrajectory(), ActError::Ok);
    QSignalSpy results(e.getActManager(), &ActManager::startActionResult_SIG);
    e.startTrajFromGUI_SLOT();
    // The start-trajectory Python actions answer first, the run last.
    ASSERT_EQ(results.count(), 2);
    EXPECT_EQ(results.at(0).at(0).value<ActId>(), ActId(ActType::startTrajectoryPythonActions));
    EXPECT_EQ(results.at(1).at(0).value<ActId>(), ActId(ActType::startTrajectory));
    EXPECT_EQ(results.at(1).at(1).value<ActError::Code>(), ActError::Ok);
    EXPECT_EQ(e.getState(), Trajectory);
    EXPECT_TRUE(e.isTrajectoryStarted());
    // The source given to the start travels unchanged to the trajectory manager, and exactly one
    // run has been handed over.
    EXPECT_EQ(e.runsHandedOver, QList<ActSource>{ActSource(ActSourceType::mainWindowRunTrajButton, 0)});

    // Loading is refused while the program runs; the program stays.
    e.loadGCodeFile_SLOT(path);
    // Only the last signal is checked, since the spy still holds the successful load from the
    // beginning. The engine is in Trajectory here, and loading needs EStop or Idle.
    EXPECT_EQ(loaded.last().at(0).value<EngineError::Code>(), EngineError::DeviceNotInEStopNorIdle);

    // Pause and resume drive the speed regulator; the run goes on.
    QSignalSpy pauses(&e, &Engine::pauseStateChanged_SIG);
    e.pauseTrajectory_SLOT(true);
    EXPECT_TRUE(e.isTrajectoryHeld());
    // A hold is a tiny positive speed factor rather than zero, so code that tests for a held run
    // should ask isTrajectoryHeld and not compare the regulator with 0.
    EXPECT_DOUBLE_EQ(e.regulator, 1e-12);
    EXPECT_TRUE(e.getUpdateEngineData().feedHold);
    // The trajectory side reads the same engine through its interface: held, the running
    // program's file and state, the override.
    TrajectoryEngine *traj = trajectoryEngine();
    // The cast is needed for a fair comparison: with several base classes the interface part may
    // have another address than the engine object itself.
    ASSERT_EQ(traj, static_cast<TrajectoryEngine *>(&e));
    EXPECT_TRUE(traj->isMotionHeld());
    EXPECT_EQ(traj->getUpdateEngineData().engineState, Trajectory);
    EXPECT_EQ(traj->gCodeFilePath(), e.getGCodeFilePath());
    EXPECT_FALSE(traj->gCodeFilePath().isEmpty());
    // The override is given in percent while the regulator takes a factor, so 100 here corresponds
    // to the 1.0 expected after the resume.
    EXPECT_EQ(traj->getFro(), 100);
    e.pauseTrajectory_SLOT(false);
    EXPECT_FALSE(traj->isMotionHeld());
    EXPECT_FALSE(e.isTrajectoryHeld());
    EXPECT_DOUBLE_EQ(e.regulator, 1.0); // 100 % override
    EXPECT_EQ(pauses.count(), 2);
    EXPECT_EQ(e.getState(), Trajectory);

    // The trajectory manager reports the program's end: the manager is stopped while paused,
    // and the pause is released after it.
    e.pathSegmentsFinished_SLOT(ActSource(ActSourceType::mainWindowRunTrajButton, 0));
    EXPECT_EQ(e.stopsWithPause, 1);
    EXPECT_TRUE(e.pausedAtStop);
    EXPECT_FALSE(e.isPauseOn());
    EXPECT_EQ(e.getState(), Idle);
    EXPECT_EQ(e.getActManager()->getActState(ActId(ActType::startTrajectory)), ActState::Idle);

    // The end left the actual line on the program's last line: the run button now asks for the
    // start dialog instead of starting. Rewound, it starts from the first line again.
    QSignalSpy dialogs(&e, &Engine::showSTMDialog_SIG);
    // Refused without an error: the dialog signal is the only effect, and neither the state nor
    // the act may change.
    e.startTrajFromGUI_SLOT();
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(e.getState(), Idle);
    EXPECT_EQ(e.getActManager()->getActState(ActId(ActType::startTrajectory)), ActState::Idle);
    e.rewindTrajectory_SLOT();
    takeQueued(e);

    // A second run, stopped by the operator.
    e.startTrajFromGUI_SLOT();
    EXPECT_EQ(e.getState(), Trajectory);
    e.stopTrajFromGUI_SLOT();
    // One stop from the program's end and one from the operator. Both paths go through the
    // trajectory manager once.
    EXPECT_EQ(e.stopsWithPause, 2);
    EXPECT_EQ(e.getState(), Idle);
    // And a third one ended by an emergency.
    e.startTrajFromGUI_SLOT();
    e.emcyEStop_SLOT();
    EXPECT_EQ(e.getState(), EStop);
    EXPECT_EQ(e.getActManager()->getActState(ActId(ActType::startTrajectory)), ActState::Idle);
}

// A failed load is reported through the same two signals as a good one, but with an error code and
// an empty file name. Listeners thus hear about the failure and do not go on showing a file that
// was not loaded.
TEST_F(EngineStateTest, FailedLoadReportsOtherErrorAndNoFile)
{
    StateEngine e;
    QSignalSpy loaded(&e, &Engine::gcodeDataLoaded_SIG);
    QSignalSpy fileNames(&e, &Engine::gcodeFileLoaded_SIG);
    e.loadGCodeFile_SLOT(root.filePath(QStringLiteral("missing.ngc")));
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0).at(0).value<EngineError::Code>(), EngineError::OtherFailure);
    EXPECT_TRUE(fileNames.at(0).at(0).toString().isEmpty());
    e.setState_SLOT(Idle);
    EXPECT_EQ(e.checkStartTrajectory(), ActError::GCodeNotLoaded);
}

// A file that is no plausible program (a device, one over the size limit) fails the load for the
// operator and for a script alike, with the reason in the operator's warning, and the program
// loaded before is gone.
TEST_F(EngineStateTest, RefusedProgramFileFailsForOperatorAndScript)
{
    StateEngine e;
    const QString program = root.filePath(QStringLiteral("part.ngc"));
    ASSERT_TRUE(testutil::writeFile(program, "G0 X1 Y1\nG1 X2 F100\n"));
    const QString oversized = root.filePath(QStringLiteral("huge.ngc"));
    {
        // The block closes the file before the engine looks at it. Resizing sets the length
        // without writing the content, and one byte above the limit is the smallest size that must
        // be refused.
        QFile f(oversized);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(GCodeInterpreter::kMaxProgramFileBytes + 1));
    }
    const struct
    {
        QString path;
        const char *reason;
    } cases[] = {
            {QStringLiteral("/dev/zero"), "not a regular file"},
            {oversized, "larger than the limit"},
    };
    QSignalSpy loaded(&e, &Engine::gcodeDataLoaded_SIG);
    QSignalSpy warnings(&e, &Engine::warning_SIG);
    QSignalSpy answers(&e, &Engine::gcodeFileLoadAnswer_SIG);
    // Script requests are numbered from 41, so number - 40 is the count of answers expected so
    // far: 1 after the first case and 2 after the second.
    int number = 40;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A good program is loaded before each refusal. Otherwise the checks for no file and no
        // segments would hold trivially, without showing that the refusal drops the earlier
        // program.
        e.loadGCodeFile_SLOT(program);
        ASSERT_TRUE(e.isGCodeFileLoaded());
        // The good load has just added its own signals. They are removed so that the entries at
        // index 0 belong to the refused file.
        loaded.clear();
        warnings.clear();
        e.loadGCodeFile_SLOT(c.path);
        ASSERT_EQ(loaded.count(), 1);
        EXPECT_EQ(loaded.at(0).at(0).value<EngineError::Code>(), EngineError::OtherFailure);
        EXPECT_FALSE(e.isGCodeFileLoaded());
        EXPECT_EQ(e.programSegmentCount(), 0);
        // The load result has arrived by now but the warning may come later, so the test waits for
        // it instead of reading the spy at once.
        ASSERT_TRUE(testutil::waitUntil([&] { return warnings.count() > 0; }));
        const QString warning = warnings.at(0).at(0).toString();
        EXPECT_TRUE(warning.contains(QLatin1String(c.reason))) << qPrintable(warning);
        EXPECT_TRUE(warning.endsWith(c.path)) << qPrintable(warning);

        e.scriptLoadGCodeFile_SLOT(c.path, ++number);
        ASSERT_EQ(answers.count(), number - 40);
        EXPECT_EQ(answers.last().at(0).toInt(), number);
        EXPECT_EQ(answers.last().at(1).value<EngineError::Code>(), EngineError::OtherFailure);
    }
}

// Torch height control may be switched on in Idle, EStop and Trajectory. In MPG, JOG and Homing it
// is refused with a code that names the state.
TEST_F(EngineStateTest, TorchHeightControlGateUsesTheEffectiveState)
{
    const struct
    {
        EngineState state;
        EngineError::Code expected;
    } cases[] = {
            {Idle, EngineError::NoError},    {EStop, EngineError::NoError},   {Trajectory, EngineError::NoError},
            {MPG, EngineError::DeviceInMpg}, {JOG, EngineError::DeviceInJog}, {Homing, EngineError::DeviceInHoming},
    };
    for (const auto &c : cases) {
        StateEngine e;
        e.setState_SLOT(Idle);
        e.setState_SLOT(c.state);
        EXPECT_EQ(e.checkThcOnAllowed(), c.expected) << engineStateName(c.state).toStdString();
    }
    StateEngine e;
    // Disconnected with no state set, so the engine is still in EStop. That state alone would be
    // allowed, so the refusal comes from the connection.
    e.connected = false;
    EXPECT_EQ(e.checkThcOnAllowed(), EngineError::NoDevice);
}

// The stored deviations must keep their physical size when the unit changes: 0.254 mm becomes
// 0.254 / 25.4 = 0.01 inch, and switching back gives 0.254 again. A report of the unit already in
// use must not convert a second time.
TEST_F(EngineStateTest, NativeUnitsConvertTheOptimiserDeviations)
{
    StateEngine e;
    Params *p = e.getParams();
    ASSERT_EQ(p->getNativeUnits(), UNITS_MM);
    p->setPathOptXYZMaxDeviation(0.254);
    // The default is remembered instead of written as a number, so the test holds if that default
    // changes. The ABC deviation is divided by 25.4 just like the XYZ one.
    const double abc = p->getPathOptABCMaxDeviation();
    e.deviceNativeUnitsChanged_SLOT(UNITS_MM); // unchanged: nothing
    EXPECT_DOUBLE_EQ(p->getPathOptXYZMaxDeviation(), 0.254);
    e.deviceNativeUnitsChanged_SLOT(UNITS_INCH);
    EXPECT_EQ(p->getNativeUnits(), UNITS_INCH);
    EXPECT_NEAR(p->getPathOptXYZMaxDeviation(), 0.01, 1e-12);
    EXPECT_NEAR(p->getPathOptABCMaxDeviation(), abc / 25.4, 1e-12);
    e.deviceNativeUnitsChanged_SLOT(UNITS_MM);
    EXPECT_NEAR(p->getPathOptXYZMaxDeviation(), 0.254, 1e-12);
}

namespace {
// Global because a Qt message handler is a plain function pointer and cannot carry a reference to
// a test's own list.
QStringList g_connectWarnings;
// Keeps only messages that mention QObject::connect, which is how Qt reports a connection it could
// not make at run time. Other messages are swallowed while this handler is installed, as it does
// not pass them on.
void recordConnectWarnings(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QLatin1String("QObject::connect")))
        g_connectWarnings << message;
}
} // namespace

// A connection written with signal and slot names as text fails only at run time, with a warning
// and no error. Building one engine under a recording handler turns such a mistyped name into a
// test failure.
TEST_F(EngineStateTest, EveryConnectionOfTheEngineIsMade)
{
    g_connectWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordConnectWarnings);
    {
        // Building the engine is the whole test step. The inner block also destroys it before the
        // previous handler is put back, so warnings from both phases are recorded.
        StateEngine e;
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_connectWarnings.isEmpty()) << g_connectWarnings.join(QLatin1Char('\n')).toStdString();
}

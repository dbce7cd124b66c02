// The simulated axes and motion kits: steps and batches, external and own-generator kits, slaves,
// soft-limited jogs, virtual switches and limit trips, and the axis's enable sequence, homing
// cycle and stop (the machine model's simulation of axes and kits).
#include "simaxesfixture.h"

#include <QSignalSpy>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace simtest;

namespace {

ZerbinCmdTrajPt motionHeader(int number)
{
    ZerbinCmdTrajPt h;
    h.bytes[6] = static_cast<uint8_t>(number & 0xFF);
    h.bytes[7] = static_cast<uint8_t>(number >> 8);
    return h;
}

QVector<TrajPoint> axisPositions(double axis0, double axis1 = 0.0)
{
    QVector<TrajPoint> p(12);
    p[0].position = axis0;
    p[1].position = axis1;
    return p;
}

} // namespace

TEST(ZerbinAxesManager, BuildsTheModelsKitsAxesAndSignals)
{
    const struct
    {
        ZerbinType type;
        int kits;
        int signalCount;
    } models[] = {{zrbIPK, 6, 6 * 7 + 9}, {zrbIPR, 6, 6 * 7 + 9}, {zrbIPW, 4, 4 * 7 + 9}, {ZerbinType(5), 0, 9}};
    for (const auto &m : models) {
        SimAxes s(m.type);
        EXPECT_EQ(s.kits()->getMotionKitsNr(), m.kits);
        EXPECT_EQ(s.axes()->getAxesCount(), 12);
        EXPECT_EQ(s.map.getSignals().size(), m.signalCount);
        for (const MotionKitDescriptor *d : s.kits()->getMotionKitsDescriptors()) {
            // A fresh simulated kit follows the external reference and is idle.
            EXPECT_EQ(s.kits()->isExternalMode(*d), 1);
            EXPECT_TRUE(s.kits()->isIdle(*d));
        }
    }
}

TEST(ZerbinAxesManager, StepsFollowTheClockAndKitsTakeTheLastPointSet)
{
    SimAxes s;
    s.axes()->setAxisMotionKit(0, kit(0), true);
    s.axes()->setAxisMotionKit(0, kit(1), false);
    ZerbinExternalTrajCtrl *traj = s.manager->getExternalTrajCtrl();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(traj->addTrajPoint(motionHeader(i), axisPositions(0.001 * i)));

    const quint64 before = s.manager->getStepsRun();
    s.now += 35000000; // a late timer event: 35 ms
    s.manager->update_SLOT();
    EXPECT_EQ(s.manager->getStepsRun() - before, 70u);
    EXPECT_EQ(traj->getQueuedPoints(), 100 - 69);
    // The kits (the slave included: its master is external) took the 70th step's point set,
    // whose position trails the newest consumed point (68) by two samples.
    EXPECT_NEAR(s.kits()->getRefPosition(kit(0)), 0.066, 1e-6);
    EXPECT_NEAR(s.kits()->getExtRefPosition(kit(0)), 0.066, 1e-6);
    EXPECT_NEAR(s.kits()->getRefPosition(kit(1)), 0.066, 1e-6);
    EXPECT_NEAR(s.kits()->getFdbPosition(kit(1)), 0.066, 1e-6);
    EXPECT_NEAR(s.kits()->getRefVelocity(kit(0)), 2.0, 1e-3);
    // A kit on no axis is left alone.
    EXPECT_EQ(s.kits()->getRefPosition(kit(2)), 0.0);

    // Time short of a step is carried over.
    s.now += 700000;
    s.manager->update_SLOT();
    EXPECT_EQ(s.manager->getStepsRun() - before, 71u);
    s.now += 300000;
    s.manager->update_SLOT();
    EXPECT_EQ(s.manager->getStepsRun() - before, 72u);

    // A halted trajectory yields no point set: the external kits stay where they are.
    ASSERT_TRUE(traj->addTrajPoint(
            [] {
                ZerbinCmdTrajPt h;
                h.bytes[4] = 14;
                return h;
            }(),
            axisPositions(5.0)));
    s.advance(200);
    const double held = s.kits()->getRefPosition(kit(0));
    s.advance(50);
    EXPECT_EQ(s.kits()->getRefPosition(kit(0)), held);
}

TEST(ZerbinAxesManager, SlavesFollowAMasterOnItsOwnGenerator)
{
    SimAxes s;
    s.setupAxis(0, {0, 1});
    // The slave's own mode does not matter: it follows the master's.
    s.kits()->setState(kit(1), 1);
    s.kits()->jog(kit(0), 10.0f);
    s.advance(100);
    const double p = s.kits()->getRefPosition(kit(0));
    EXPECT_GT(p, 0.1);
    EXPECT_NEAR(s.kits()->getRefPosition(kit(1)), p, 1e-9);
    EXPECT_NEAR(s.kits()->getRefVelocity(kit(1)), s.kits()->getRefVelocity(kit(0)), 1e-9);
    EXPECT_NEAR(s.kits()->getFdbPosition(kit(0)), p, 1e-9);
    // A velocity move ends at rest by itself after the 0.5 s hold.
    ASSERT_TRUE(s.advanceUntil([&] { return s.kits()->isIdle(kit(0)); }, 2000));
    EXPECT_NEAR(s.kits()->getRefVelocity(kit(0)), 0.0, 1e-3);
}

TEST(ZerbinAxesManager, JogStopsAtTheSoftLimit)
{
    SimAxes s;
    s.setupAxis(0, {0});
    s.axes()->setAxisPosLimitEnable(0, true);
    s.axes()->setAxisPosLimitPlus(0, 2.0);
    s.axes()->setAxisPosLimitMinus(0, -1.0);
    // The link renews a jog every cycle; the simulated axis never passes the limit.
    double highest = 0.0;
    for (int i = 0; i < 100; ++i) {
        s.manager->jogAxis(0, 30.0f);
        s.advance(15);
        highest = std::max(highest, s.kits()->getRefPosition(kit(0)));
    }
    EXPECT_LE(highest, 2.0 + 1e-4);
    EXPECT_NEAR(s.kits()->getRefPosition(kit(0)), 2.0, 1e-3);
    // At the limit, jogging further out stops instead of moving; jogging back moves.
    s.manager->jogAxis(0, 30.0f);
    s.advance(100);
    EXPECT_LE(s.kits()->getRefPosition(kit(0)), 2.0 + 1e-4);
    s.manager->jogAxis(0, -30.0f);
    s.advance(50);
    EXPECT_LT(s.kits()->getRefPosition(kit(0)), 1.9);
    // Negative side likewise.
    for (int i = 0; i < 100; ++i) {
        s.manager->jogAxis(0, -30.0f);
        s.advance(15);
    }
    EXPECT_NEAR(s.kits()->getRefPosition(kit(0)), -1.0, 1e-3);
    // With the soft limits disabled for all axes, the jog goes on past it.
    s.manager->setDisableAllSoftLimits(true);
    s.manager->jogAxis(0, -30.0f);
    s.advance(200);
    EXPECT_LT(s.kits()->getRefPosition(kit(0)), -2.0);
    // Velocities that are not numbers stop the axis.
    s.manager->setDisableAllSoftLimits(false);
    s.manager->jogAxis(0, std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(s.advanceUntil([&] { return s.kits()->isIdle(kit(0)); }, 2000));
    EXPECT_TRUE(std::isfinite(s.kits()->getRefPosition(kit(0))));
    // Axes outside 0..11 are ignored.
    s.manager->jogAxis(12, 5.0f);
    s.manager->jogAxis(-1, 5.0f);
}

TEST(ZerbinAxesManager, VirtualHomeSwitchFollowsTheHomingDirection)
{
    const struct
    {
        int direction;
        double offset;
        int active;
    } table[] = {
            {1, 0.002, 1}, {1, 0.0005, 0}, {1, -0.5, 0}, {0, -0.002, 1}, {0, -0.0005, 0}, {0, 0.5, 0},
    };
    for (const auto &row : table) {
        SimAxes s;
        s.axes()->setAxisMotionKit(0, kit(0), true);
        s.axes()->setAxisHomingDirection(0, row.direction);
        s.kits()->setVirtHomeSwPos(kit(0), 3.0);
        ASSERT_TRUE(s.bind(iofnHome, 0, 4));
        s.kits()->setMotionPosition(kit(0), float(3.0 + row.offset));
        s.manager->setAxisExternalMode(0, false);
        s.advance(10);
        EXPECT_EQ(s.input(4), row.active) << row.direction << " " << row.offset;
        EXPECT_EQ(s.manager->getMotionKitHomeInput(kit(0)), row.active);
    }
    // An unbound switch writes no pin.
    SimAxes s;
    s.ports.setIOPinValue(pin(DigitalPort, InputPort, 4), IOPinVal(7));
    s.kits()->setMotionPosition(kit(0), 100.0f);
    s.advance(10);
    EXPECT_EQ(s.input(4), 7);
}

TEST(ZerbinAxesManager, LimitTripsNeedArmedLimitsAndMovementIntoTheSwitch)
{
    SimAxes s;
    s.setupAxis(0, {0});
    s.kits()->setVirtLimitPlusSwPos(kit(0), 1.0);
    s.kits()->setVirtLimitMinusSwPos(kit(0), -1.0);
    ASSERT_TRUE(s.bind(iofnLimitP, 0, 2));
    ASSERT_TRUE(s.bind(iofnLimitN, 0, 3));

    // Not armed: running into the switch sets the input but trips nothing.
    s.kits()->setMotionPosition(kit(0), 1.5f);
    s.advance(10);
    EXPECT_EQ(s.input(2), 1);
    EXPECT_EQ(s.input(3), 0);
    EXPECT_FALSE(s.manager->isLimitTripped());

    // Armed while standing on the switch: still nothing.
    s.manager->setEnable(true);
    EXPECT_TRUE(s.manager->areLimitsArmed());
    s.advance(20);
    EXPECT_FALSE(s.manager->isLimitTripped());

    // Moving further into it trips, once; the limits disarm until the next enable.
    s.kits()->jog(kit(0), 5.0f);
    ASSERT_TRUE(s.advanceUntil([&] { return s.manager->isLimitTripped(); }, 500));
    EXPECT_FALSE(s.manager->areLimitsArmed());
    const IOSignalDescriptor tripped = s.manager->getTrippedLimitSignal();
    EXPECT_TRUE(tripped == kitSignal(iofnLimitP, 0));
    s.manager->clearLimitTripped();
    s.kits()->setMotionPosition(kit(0), -1.5f);
    s.kits()->jog(kit(0), -5.0f);
    s.advance(200);
    EXPECT_FALSE(s.manager->isLimitTripped());
    EXPECT_EQ(s.input(3), 1);

    s.manager->setEnable(false);
    s.manager->setEnable(true);
    s.kits()->jog(kit(0), -5.0f);
    ASSERT_TRUE(s.advanceUntil([&] { return s.manager->isLimitTripped(); }, 500));
    EXPECT_TRUE(s.manager->getTrippedLimitSignal() == kitSignal(iofnLimitN, 0));
}

TEST(ZerbinAxesManager, SharedSwitchPinIsActiveWhenAnyKitsSwitchIs)
{
    SimAxes s;
    s.kits()->setVirtLimitPlusSwPos(kit(0), 1.0);
    s.kits()->setVirtLimitPlusSwPos(kit(1), 1.0);
    ASSERT_TRUE(s.bind(iofnLimitP, 0, 6));
    ASSERT_TRUE(s.bind(iofnLimitP, 1, 6));
    s.kits()->setMotionPosition(kit(0), 0.0f);
    s.kits()->setMotionPosition(kit(1), 2.0f);
    s.advance(10);
    EXPECT_EQ(s.input(6), 1);
    s.kits()->setMotionPosition(kit(1), 0.0f);
    s.advance(10);
    EXPECT_EQ(s.input(6), 0);
}

TEST(SimulatedAxis, EnableSequenceAlignsAndLocksTheSlaves)
{
    SimAxes s;
    Axes *axes = s.axes();
    // Not enabled in the configuration, or without a kit: refused.
    EXPECT_FALSE(axes->setAxisCtrlEnable(0, true));
    axes->setAxisEnable(0, true);
    EXPECT_FALSE(axes->setAxisCtrlEnable(0, true));
    EXPECT_FALSE(axes->setAxisCtrlEnable(12, true));

    s.setupAxis(0, {0, 1});
    s.kits()->setMotionPosition(kit(0), 4.0f);
    s.kits()->setMotionPosition(kit(1), 3.0f);
    EXPECT_TRUE(axes->setAxisCtrlEnable(0, true));
    EXPECT_EQ(axes->getAxisState(0), axPrepare);
    EXPECT_FALSE(axes->getAxis(0)->isSlavesLocked());
    EXPECT_TRUE(axes->setAxisCtrlEnable(0, true)); // already enabled
    ASSERT_TRUE(s.advanceUntil([&] { return axes->getAxisState(0) == axRun; }, 2000));
    EXPECT_TRUE(axes->getAxis(0)->isSlavesLocked());
    EXPECT_NEAR(s.kits()->getRefPosition(kit(1)), 4.0, 1e-4);
    EXPECT_EQ(s.kits()->isExternalMode(kit(1)), 1);
    EXPECT_EQ(s.kits()->isExternalMode(kit(0)), 0);
    // The slave's jerk limit is its own again after the alignment.
    EXPECT_EQ(s.kits()->getJerkLimit(kit(1)), 50000.0);

    // Disable: at once, and a homing state other than idle becomes an error.
    axes->setAxisHomingState(0, hmRunToSwitch);
    EXPECT_TRUE(axes->setAxisCtrlEnable(0, false));
    EXPECT_EQ(axes->getAxisState(0), axDisabled);
    EXPECT_EQ(axes->getAxisHomingState(0), hmError);
    EXPECT_TRUE(axes->setAxisCtrlEnable(0, false)); // already disabled
}

TEST(SimulatedAxis, HomingCycleEndsHomedAtTheAfterHomingPosition)
{
    for (const int direction : {1, 0}) {
        SimAxes s;
        Axes *axes = s.axes();
        s.setupAxis(0, {0, 1});
        const double home = direction == 1 ? 3.0 : -3.0;
        for (int k : {0, 1}) {
            s.kits()->setVirtHomeSwPos(kit(k), home);
            ASSERT_TRUE(s.bind(iofnHome, k, k));
        }
        s.kits()->setSlaveCorrection(kit(1), 0.01);
        axes->setAxisHomingDirection(0, direction);
        axes->setAxisHomingSpeed(0, 20.0);
        axes->setAxisHomeOffset(0, 0.5);
        axes->setAxisAfterHomingPosition(0, 1.25);
        axes->setAxisDisableLimitsWhileHoming(0, true);
        ASSERT_TRUE(s.enableAndRun(0));

        QSignalSpy errors(axes, &Axes::axisHomingError_SIG);
        axes->executeHoming(0);
        EXPECT_EQ(axes->getAxisState(0), axHoming);
        const float d = direction == 1 ? 1.0f : -1.0f;
        bool limitsDisabledWhileHoming = false;
        double leaveVelocity = 0.0;
        for (int t = 0; t < 5000 && axes->getAxisState(0) == axHoming; t += 5) {
            s.advance(5);
            limitsDisabledWhileHoming = limitsDisabledWhileHoming || s.manager->areSoftLimitsOff();
            if (axes->getAxisHomingState(0) == hmLeaveSwitch)
                leaveVelocity = std::min(leaveVelocity * d, s.kits()->getRefVelocity(kit(0)) * d) * d;
        }
        EXPECT_EQ(errors.count(), 0);
        EXPECT_EQ(axes->getAxisState(0), axRun) << direction;
        EXPECT_EQ(axes->getAxisHomingState(0), hmIdle);
        EXPECT_EQ(axes->getAxisHomingStatus(0), hsHomed);
        EXPECT_TRUE(limitsDisabledWhileHoming);
        EXPECT_FALSE(s.manager->areSoftLimitsOff());
        // The operator's own switch was never touched.
        EXPECT_FALSE(s.manager->isDisableAllSoftLimits());
        EXPECT_TRUE(axes->getAxis(0)->isSlavesLocked());
        EXPECT_NEAR(s.kits()->getRefPosition(kit(0)), 1.25, 1e-6);
        EXPECT_NEAR(s.kits()->getRefPosition(kit(1)), 1.25, 1e-6);
        // It left the switch backwards at 30 % of the homing speed.
        EXPECT_NEAR(leaveVelocity, -d * 6.0, 0.05);
    }
}

namespace {

// Axis 0 on kit 0 with soft limits at -5 and +5, homing toward +30 (far beyond the plus limit) at
// 20 with "disable limits while homing", enabled and running.
struct LimitedHomingAxis
{
    SimAxes s;

    LimitedHomingAxis()
    {
        s.setupAxis(0, {0});
        s.kits()->setVirtHomeSwPos(kit(0), 30.0);
        EXPECT_TRUE(s.bind(iofnHome, 0, 0));
        Axes *axes = s.axes();
        axes->setAxisHomingDirection(0, 1);
        axes->setAxisHomingSpeed(0, 20.0);
        axes->setAxisAfterHomingPosition(0, 0.0);
        axes->setAxisPosLimitEnable(0, true);
        axes->setAxisPosLimitPlus(0, 5.0);
        axes->setAxisPosLimitMinus(0, -5.0);
        axes->setAxisDisableLimitsWhileHoming(0, true);
        EXPECT_TRUE(s.enableAndRun(0));
    }
    // Starts homing and waits until the axis runs past the plus limit.
    bool homePastTheLimit()
    {
        s.axes()->executeHoming(0);
        return s.advanceUntil([&] { return s.kits()->getRefPosition(kit(0)) > 6.0; }, 3000);
    }
    bool waitStanding()
    {
        return s.advanceUntil(
                [&] {
                    return s.axes()->getAxisState(0) != axStopping && s.kits()->isIdle(kit(0))
                           && std::fabs(s.kits()->getRefVelocity(kit(0))) < 1e-6;
                },
                5000);
    }
    // A jog toward the plus side for 1.5 s, renewed as the link renews it; the highest position.
    double jogPlus(double from)
    {
        s.kits()->setMotionPosition(kit(0), float(from));
        double highest = from;
        for (int t = 0; t < 1500; t += 50) {
            s.manager->jogAxis(0, 30.0f);
            s.advance(50);
            highest = std::max(highest, s.kits()->getRefPosition(kit(0)));
        }
        s.manager->jogAxis(0, 0.0f);
        return highest;
    }
};

} // namespace

// However a homing cycle that switched the soft limits off ends, the limits are back for the next
// jog; the operator's own "disable all soft limits" is neither set nor cleared by it.
TEST(SimulatedAxis, HomingGivesTheSoftLimitsBackHoweverItEnds)
{
    const struct
    {
        const char *ending;
        std::function<void(LimitedHomingAxis &)> end;
    } endings[] = {
            {"stopped midway",
             [](LimitedHomingAxis &h) {
                 h.s.axes()->stopAxisMotion(0);
             }},
            {"controller disabled",
             [](LimitedHomingAxis &h) {
                 h.s.manager->setEnable(false);
                 h.s.advance(50);
                 EXPECT_TRUE(h.s.enableAndRun(0));
             }},
            {"homing state set to an error from outside",
             [](LimitedHomingAxis &h) {
                 h.s.axes()->setAxisHomingState(0, hmError);
                 h.s.advance(20);
                 // The error step leaves the axis in its fault state; the controller's enable
                 // brings it back.
                 h.s.manager->setEnable(false);
                 h.s.advance(20);
                 EXPECT_TRUE(h.s.enableAndRun(0));
             }},
            {"axis state set from outside",
             [](LimitedHomingAxis &h) {
                 h.s.axes()->setAxisState(0, axRun);
                 h.s.kits()->jog(kit(0), 0.0f);
             }},
    };
    for (const auto &e : endings) {
        SCOPED_TRACE(e.ending);
        LimitedHomingAxis h;
        ASSERT_TRUE(h.homePastTheLimit());
        EXPECT_TRUE(h.s.manager->isHomingLimitsOverride());
        EXPECT_TRUE(h.s.axes()->getAxis(0)->holdsHomingLimitsOverride());
        EXPECT_FALSE(h.s.manager->isDisableAllSoftLimits());
        e.end(h);
        h.s.advance(20);
        ASSERT_TRUE(h.waitStanding());
        EXPECT_NE(h.s.axes()->getAxisState(0), axHoming);
        EXPECT_FALSE(h.s.manager->isHomingLimitsOverride());
        EXPECT_FALSE(h.s.axes()->getAxis(0)->holdsHomingLimitsOverride());
        EXPECT_FALSE(h.s.manager->areSoftLimitsOff());
        EXPECT_EQ(h.s.axes()->getAxisState(0), axRun);
        EXPECT_LE(h.jogPlus(0.0), 5.0 + 1e-4);
    }
}

// Homing cut short by the loss of its motion kits (the mapping deleted mid-cycle, as a new
// connection's configuration does) or by a stop of one of two homing axes: an axis gives the soft
// limits back when its own cycle ends, and only then.
TEST(SimulatedAxis, HomingWithoutItsKitsOrBesideAnotherAxisGivesTheLimitsBack)
{
    {
        LimitedHomingAxis h;
        ASSERT_TRUE(h.homePastTheLimit());
        h.s.axes()->resetAxisAllMotionKits(0);
        h.s.advance(100);
        EXPECT_EQ(h.s.axes()->getAxisHomingState(0), hmIdle);
        EXPECT_FALSE(h.s.axes()->getAxis(0)->holdsHomingLimitsOverride());
        EXPECT_FALSE(h.s.manager->areSoftLimitsOff());
    }
    {
        LimitedHomingAxis h;
        Axes *axes = h.s.axes();
        h.s.setupAxis(1, {1});
        h.s.kits()->setVirtHomeSwPos(kit(1), 30.0);
        ASSERT_TRUE(h.s.bind(iofnHome, 1, 1));
        axes->setAxisHomingDirection(1, 1);
        axes->setAxisHomingSpeed(1, 20.0);
        axes->setAxisDisableLimitsWhileHoming(1, true);
        ASSERT_TRUE(h.s.enableAndRun(1));
        axes->executeHoming(1);
        ASSERT_TRUE(h.homePastTheLimit());
        ASSERT_EQ(axes->getAxisState(1), axHoming);
        axes->stopAxisMotion(0);
        ASSERT_TRUE(h.waitStanding());
        // Axis 1 still homes: its override stands.
        EXPECT_EQ(axes->getAxisState(1), axHoming);
        EXPECT_TRUE(axes->getAxis(1)->holdsHomingLimitsOverride());
        EXPECT_TRUE(h.s.manager->areSoftLimitsOff());
        axes->stopAxisMotion(1);
        EXPECT_TRUE(h.s.advanceUntil([&] { return axes->getAxisState(1) != axHoming; }, 3000));
        h.s.advance(50);
        EXPECT_FALSE(h.s.manager->areSoftLimitsOff());
        EXPECT_LE(h.jogPlus(0.0), 5.0 + 1e-4);
    }
}

TEST(SimulatedAxis, HomingKeepsApartFromTheOperatorsSoftLimitSwitch)
{
    // Switched on by the operator before homing: still on after a completed cycle.
    {
        LimitedHomingAxis h;
        h.s.manager->setDisableAllSoftLimits(true);
        h.s.axes()->setAxisHomingSpeed(0, 60.0);
        h.s.axes()->executeHoming(0);
        ASSERT_TRUE(h.s.advanceUntil([&] { return h.s.axes()->getAxisHomingStatus(0) == hsHomed; }, 10000));
        EXPECT_FALSE(h.s.manager->isHomingLimitsOverride());
        EXPECT_TRUE(h.s.manager->isDisableAllSoftLimits());
        EXPECT_GT(h.jogPlus(0.0), 10.0);
    }
    // Switched off by the operator while homing: the cycle keeps its own override to its end,
    // and then the limits hold.
    {
        LimitedHomingAxis h;
        h.s.manager->setDisableAllSoftLimits(true);
        ASSERT_TRUE(h.homePastTheLimit());
        h.s.manager->setDisableAllSoftLimits(false);
        EXPECT_TRUE(h.s.manager->areSoftLimitsOff());
        h.s.axes()->stopAxisMotion(0);
        ASSERT_TRUE(h.waitStanding());
        EXPECT_FALSE(h.s.manager->areSoftLimitsOff());
        EXPECT_LE(h.jogPlus(0.0), 5.0 + 1e-4);
    }
    // Homing without "disable limits while homing" leaves the operator's switch as it is.
    for (const bool operatorOff : {false, true}) {
        LimitedHomingAxis h;
        h.s.manager->setDisableAllSoftLimits(operatorOff);
        h.s.axes()->setAxisDisableLimitsWhileHoming(0, false);
        h.s.axes()->setAxisHomingDirection(0, 0);
        h.s.kits()->setVirtHomeSwPos(kit(0), -3.0);
        h.s.axes()->executeHoming(0);
        ASSERT_TRUE(h.s.advanceUntil([&] { return h.s.kits()->getRefPosition(kit(0)) < -1.0; }, 3000));
        EXPECT_FALSE(h.s.manager->isHomingLimitsOverride());
        EXPECT_EQ(h.s.manager->areSoftLimitsOff(), operatorOff);
        EXPECT_EQ(h.s.manager->isDisableAllSoftLimits(), operatorOff);
    }
    // Two axes homing with the override: the limits come back only when both have ended.
    {
        LimitedHomingAxis h;
        h.s.setupAxis(1, {1});
        h.s.kits()->setVirtHomeSwPos(kit(1), 30.0);
        ASSERT_TRUE(h.s.bind(iofnHome, 1, 1));
        h.s.axes()->setAxisHomingDirection(1, 1);
        h.s.axes()->setAxisHomingSpeed(1, 20.0);
        h.s.axes()->setAxisDisableLimitsWhileHoming(1, true);
        ASSERT_TRUE(h.s.enableAndRun(1));
        h.s.axes()->executeHoming(1);
        ASSERT_TRUE(h.homePastTheLimit());
        h.s.axes()->stopAxisMotion(1);
        h.s.advance(20);
        EXPECT_TRUE(h.s.manager->areSoftLimitsOff());
        h.s.axes()->stopAxisMotion(0);
        h.s.advance(20);
        EXPECT_FALSE(h.s.manager->areSoftLimitsOff());
    }
}

TEST(SimulatedAxis, HomingDirectionIsZeroOrOne)
{
    SimAxes s;
    Axes *axes = s.axes();
    QSignalSpy changes(axes, &Axes::axisHomingDirectionChanged_SIG);
    LogCapture log;
    axes->setAxisHomingDirection(0, 1);
    for (int refused : {2, -1, 255, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        axes->setAxisHomingDirection(0, refused);
        EXPECT_EQ(axes->getAxisHomingDirection(0), 1) << refused;
    }
    axes->setAxisHomingDirection(0, 0);
    EXPECT_EQ(axes->getAxisHomingDirection(0), 0);
    // Only the two accepted values were announced, and every refusal was logged.
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(0).at(1).toInt(), 1);
    EXPECT_EQ(changes.at(1).at(1).toInt(), 0);
    EXPECT_EQ(log.count(QStringLiteral("homing direction")), 5);
}

TEST(SimulatedAxis, HomingRefusalsAndErrors)
{
    SimAxes s;
    Axes *axes = s.axes();
    QSignalSpy errors(axes, &Axes::axisHomingError_SIG);
    auto lastError = [&] {
        return errors.last().at(1).value<HomingError>();
    };

    // Wrong axis state.
    axes->executeHoming(0);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(lastError(), heWrongAxisState);
    EXPECT_EQ(axes->getAxisHomingState(0), hmError);

    // In Run without kits.
    axes->setAxisState(1, axRun);
    axes->executeHoming(1);
    ASSERT_EQ(errors.count(), 2);
    EXPECT_EQ(lastError(), heNoMotionKit);

    // Homing to the index without an Index signal.
    s.setupAxis(2, {2});
    axes->setAxisHomeToIndex(2, true);
    ASSERT_TRUE(s.enableAndRun(2));
    axes->executeHoming(2);
    ASSERT_EQ(errors.count(), 3);
    EXPECT_EQ(lastError(), heIndexSignalNotConfigured);
    EXPECT_EQ(s.manager->getHomingError(), heIndexSignalNotConfigured);
    EXPECT_EQ(s.manager->getHomingErrorAxis(), 2);
    s.manager->clearHomingError();
    EXPECT_EQ(s.manager->getHomingError(), 0);
    EXPECT_EQ(s.manager->getHomingErrorAxis(), -1);

    // Without a Home signal: one error, one warning, then the fault state and Disabled.
    SimAxes t;
    QSignalSpy tErrors(t.axes(), &Axes::axisHomingError_SIG);
    t.setupAxis(0, {0});
    ASSERT_TRUE(t.enableAndRun(0));
    LogCapture log;
    t.axes()->executeHoming(0);
    t.advance(200);
    ASSERT_EQ(tErrors.count(), 1);
    EXPECT_EQ(tErrors.last().at(1).value<HomingError>(), heHomeSignalNotAssigned);
    EXPECT_EQ(log.count("Homing IO Signal is not assigned"), 1);
    EXPECT_EQ(t.axes()->getAxisState(0), axDisabled);
    EXPECT_EQ(t.axes()->getAxisHomingState(0), hmError);
    EXPECT_EQ(t.axes()->getAxisHomingStatus(0), hsNotHomed);
}

TEST(SimulatedAxis, StoppingWaitsUntilEveryKitStands)
{
    SimAxes s;
    Axes *axes = s.axes();
    s.setupAxis(0, {0});
    ASSERT_TRUE(s.enableAndRun(0));
    s.kits()->jog(kit(0), -20.0f);
    s.advance(100);
    axes->stopAxisMotion(0);
    EXPECT_EQ(axes->getAxisState(0), axStopping);
    // A kit still moving at -0.5 keeps the axis stopping.
    s.kits()->getMotionKit(kit(0))->stopUpdateTimer();
    s.kits()->setRefVelocity(kit(0), -0.5);
    axes->getAxis(0)->update_SLOT();
    EXPECT_EQ(axes->getAxisState(0), axStopping);
    ASSERT_TRUE(s.advanceUntil([&] { return axes->getAxisState(0) == axRun; }, 2000));
    EXPECT_NEAR(s.kits()->getRefVelocity(kit(0)), 0.0, 1e-3);
    // A disabled axis stays disabled when stopped.
    axes->setAxisCtrlEnable(0, false);
    axes->stopAxisMotion(0);
    EXPECT_EQ(axes->getAxisState(0), axDisabled);
}

TEST(SimulatedAxis, ExternalModeTakesSlavesToTheMaster)
{
    SimAxes s;
    s.setupAxis(0, {0, 1});
    s.kits()->setMotionPosition(kit(0), 2.5f);
    s.kits()->setMotionPosition(kit(1), -7.0f);
    s.manager->setAxisExternalMode(0, true);
    EXPECT_EQ(s.kits()->isExternalMode(kit(0)), 1);
    EXPECT_EQ(s.kits()->isExternalMode(kit(1)), 1);
    EXPECT_NEAR(s.kits()->getRefPosition(kit(1)), 2.5, 1e-6);
    EXPECT_NEAR(s.kits()->getExtRefPosition(kit(0)), 2.5, 1e-6);

    // Leaving the external reference while it moves brakes the kit with its own generator.
    s.kits()->setExtRefVelocity(kit(0), 10.0);
    s.kits()->setRefVelocity(kit(0), 10.0);
    s.kits()->setState(kit(0), 0);
    EXPECT_EQ(s.kits()->getMotionKit(kit(0))->getSimState(), MotionKit::SimVelocityMove);
    s.kits()->getMotionKit(kit(0))->update_SLOT();
    EXPECT_GT(s.kits()->getRefPosition(kit(0)), 2.5);
    EXPECT_LT(s.kits()->getRefVelocity(kit(0)), 10.0);
}

// The simulated trajectory buffer and executor, and the controller state's enable sequence.
#include "machine/iosignal.h"
#include "simulator/zerbinctrlmanager.h"
#include "simulator/zerbinexternaltrajctrl.h"
#include "simulator/zerbiniosignalmap.h"

#include "simaxesfixture.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

using simtest::pin;

ZerbinCmdTrajPt header(int command, int argument = 0, int number = 0)
{
    ZerbinCmdTrajPt h;
    h.bytes[4] = static_cast<uint8_t>(command);
    h.bytes[5] = static_cast<uint8_t>(argument);
    h.bytes[6] = static_cast<uint8_t>(number & 0xFF);
    h.bytes[7] = static_cast<uint8_t>(number >> 8);
    return h;
}

QVector<TrajPoint> positions(double x, double others = 0.0)
{
    QVector<TrajPoint> p(12);
    for (TrajPoint &t : p)
        t.position = others;
    p[0].position = x;
    return p;
}

// A trajectory control as the simulator builds it, over the simulated controller's ports.
struct Fixture
{
    IOPorts ports;
    ZerbinIOSignalMap map{&ports};
    ZerbinExternalTrajCtrl ctrl{0.0005f, 12, 0.15f, &map};

    Fixture() { ports.buildSimulatedLayout(0); }
    IOSignalDescriptor signal(IOFunctionId fn, int index)
    {
        return IOSignalDescriptor::withOwner(fn, index, ExternalTrajCtrlDescriptor());
    }
    void setTrigger(int v) { ports.setIOPinValue(pin(DigitalPort, InputPort, 5), IOPinVal(v)); }
};

} // namespace

TEST(ExternalTrajCtrl, FreePlacesFollowTheSinglePrecisionFormula)
{
    Fixture f;
    EXPECT_EQ(f.ctrl.getCapacity(), 300);
    EXPECT_EQ(f.ctrl.getFreePlaces(), 199);
    EXPECT_FLOAT_EQ(f.ctrl.getFillLevel(), 0.0f);
    const struct
    {
        int queued;
        int free;
    } table[] = {{1, 198}, {4, 196}, {10, 189}, {15, 184}, {100, 99}, {199, 0}, {200, 0}, {300, 0}};
    int queued = 0;
    for (const auto &row : table) {
        while (queued < row.queued) {
            ASSERT_TRUE(f.ctrl.addTrajPoint(header(0, 0, queued), positions(queued)));
            ++queued;
        }
        EXPECT_EQ(f.ctrl.getFreePlaces(), row.free) << row.queued;
        EXPECT_FLOAT_EQ(f.ctrl.getFillLevel(), float(row.queued) * 0.0005f / 0.1f);
    }
    // Beyond the ring's 300 points: counted and dropped, the queued points untouched.
    EXPECT_FALSE(f.ctrl.addTrajPoint(header(0, 0, 999), positions(999)));
    EXPECT_FALSE(f.ctrl.addTrajPoint(header(0, 0, 999), positions(999)));
    EXPECT_EQ(f.ctrl.getDroppedPoints(), 2u);
    EXPECT_EQ(f.ctrl.getQueuedPoints(), 300);
    for (int i = 0; i < 4; ++i)
        f.ctrl.updateISR();
    // Ticks 1 to 4 consumed points 0 to 2 (the first tick consumes nothing); the oldest survive.
    EXPECT_EQ(f.ctrl.getCurrentPointNumber(), 1);
    EXPECT_EQ(f.ctrl.getQueuedPoints(), 297);
}

TEST(ExternalTrajCtrl, ConsumesOnePointPerTickAndInterpolates)
{
    Fixture f;
    // A ramp of 0.01 per point: 20 units per second.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(f.ctrl.addTrajPoint(header(0, 0, i), positions(0.01 * i, 3.0)));
    const QVector<TrajPoint> *out = f.ctrl.updateISR();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(f.ctrl.getQueuedPoints(), 50); // the first tick only advances time
    for (int tick = 1; tick <= 20; ++tick) {
        out = f.ctrl.updateISR();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(f.ctrl.getQueuedPoints(), 50 - tick);
    }
    // The output is two samples behind the newest consumed point (point 19).
    EXPECT_NEAR(out->at(0).position, 0.17, 1e-6);
    EXPECT_NEAR(out->at(0).velocity, 20.0, 1e-3);
    EXPECT_NEAR(out->at(0).acceleration, 0.0, 1e-2);
    EXPECT_NEAR(out->at(5).position, 3.0, 1e-9);
    EXPECT_NEAR(out->at(5).velocity, 0.0, 1e-9);
    EXPECT_EQ(f.ctrl.getCurrentPointNumber(), 18);

    // The queue runs dry while axis 0 still moves at 20 per second: the flag is set and stays.
    EXPECT_FALSE(f.ctrl.isBuffEmptyWhileNotStill());
    for (int tick = 0; tick < 40; ++tick)
        out = f.ctrl.updateISR();
    EXPECT_TRUE(f.ctrl.isBuffEmptyWhileNotStill());
    EXPECT_NEAR(out->at(0).position, 0.49, 1e-6);
    EXPECT_NEAR(out->at(0).velocity, 0.0, 1e-3);
    ASSERT_TRUE(f.ctrl.addTrajPoint(header(0), positions(0.49)));
    f.ctrl.updateISR();
    EXPECT_TRUE(f.ctrl.isBuffEmptyWhileNotStill());
}

TEST(ExternalTrajCtrl, SynchronisationPointsTakeNoTime)
{
    Fixture f;
    f.ctrl.updateISR(); // time runs: the next tick consumes
    ASSERT_TRUE(f.ctrl.addTrajPoint(header(6, 0, 7), positions(2.0)));
    ASSERT_TRUE(f.ctrl.addTrajPoint(header(0, 0, 8), positions(2.0)));
    const QVector<TrajPoint> *out = f.ctrl.updateISR();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(f.ctrl.getQueuedPoints(), 0); // both in one tick
    // The interpolators restarted at the sync point's position: no slide from 0.
    EXPECT_NEAR(out->at(0).position, 2.0, 1e-6);
    EXPECT_NEAR(out->at(0).velocity, 0.0, 1e-6);
    EXPECT_TRUE(f.ctrl.popSyncEvent());
    EXPECT_FALSE(f.ctrl.popSyncEvent());
}

TEST(ExternalTrajCtrl, HeaderCommandsDriveTheOutputs)
{
    Fixture f;
    ASSERT_TRUE(f.map.mapSignal(f.signal(iofnTrajSyncOut, 2), pin(DigitalPort, OutputPort, 9), false));
    ASSERT_TRUE(f.map.mapSignal(f.signal(iofnLaserAOut, 0), pin(AnalogPort, OutputPort, 1), false));
    const IOPinDescriptor syncPin = pin(DigitalPort, OutputPort, 9);
    const IOPinDescriptor laserPin = pin(AnalogPort, OutputPort, 1);

    f.ctrl.updateISR();
    f.ctrl.addTrajPoint(header(4, 2), positions(0));
    f.ctrl.updateISR();
    EXPECT_EQ(f.ports.getIOPinValue(syncPin).toInt(), 1); // on the tick it is consumed
    f.ctrl.addTrajPoint(header(13, 100), positions(0));
    f.ctrl.updateISR();
    EXPECT_FLOAT_EQ(f.ports.getIOPinValue(laserPin).toFloat(), 4.0f);
    f.ctrl.addTrajPoint(header(13, 255), positions(0));
    f.ctrl.updateISR();
    EXPECT_FLOAT_EQ(f.ports.getIOPinValue(laserPin).toFloat(), 10.0f);
    // Later motion points keep both outputs as they were.
    f.ctrl.addTrajPoint(header(0), positions(0));
    f.ctrl.updateISR();
    EXPECT_EQ(f.ports.getIOPinValue(syncPin).toInt(), 1);
    EXPECT_FLOAT_EQ(f.ports.getIOPinValue(laserPin).toFloat(), 10.0f);
    f.ctrl.addTrajPoint(header(5, 2), positions(0));
    f.ctrl.updateISR();
    EXPECT_EQ(f.ports.getIOPinValue(syncPin).toInt(), 0);
    // An output index beyond the four changes nothing.
    f.ports.setIOPinValue(syncPin, IOPinVal(1));
    f.ctrl.addTrajPoint(header(4, 4), positions(0));
    f.ctrl.updateISR();
    EXPECT_EQ(f.ports.getIOPinValue(syncPin).toInt(), 1);

    // Motor-stop masks come back most recent first; bit 7 of the command byte is not a command.
    f.ctrl.addTrajPoint(header(12, 0x03), positions(0));
    f.ctrl.addTrajPoint(header(12 | 0x80, 0x30), positions(0));
    f.ctrl.updateISR();
    f.ctrl.updateISR();
    EXPECT_EQ(f.ctrl.popMotorStopMask(), 0x30);
    EXPECT_EQ(f.ctrl.popMotorStopMask(), 0x03);
    EXPECT_EQ(f.ctrl.popMotorStopMask(), 0);
}

TEST(ExternalTrajCtrl, TriggerWaitsNeedTheEdge)
{
    Fixture f;
    ASSERT_TRUE(f.map.mapSignal(f.signal(iofnTrajTrig, 1), pin(DigitalPort, InputPort, 5), false));
    f.setTrigger(1);
    f.ctrl.updateISR();
    // Wait for a rise on trigger 1 while it is already 1.
    f.ctrl.addTrajPoint(header(1, 1), positions(1.0));
    f.ctrl.addTrajPoint(header(0), positions(1.5));
    const QVector<TrajPoint> *out = f.ctrl.updateISR();
    ASSERT_NE(out, nullptr); // the wait point itself
    EXPECT_EQ(f.ctrl.getCurrentHeader().command(), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.ctrl.updateISR(), nullptr);
    f.setTrigger(0);
    EXPECT_EQ(f.ctrl.updateISR(), nullptr);
    EXPECT_EQ(f.ctrl.getQueuedPoints(), 1);
    f.setTrigger(1);
    out = f.ctrl.updateISR();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->at(0).position, 1.0);
    EXPECT_EQ(f.ctrl.getCurrentHeader().command(), 0);
    f.ctrl.updateISR();
    f.ctrl.updateISR();
    EXPECT_EQ(f.ctrl.getQueuedPoints(), 0);

    // Code 9 ignores axis 3's position and then waits for any change.
    f.ctrl.addTrajPoint(header(9, 1), positions(2.0, 7.0));
    f.ctrl.updateISR();
    EXPECT_EQ(f.ctrl.getCurrentHeader().command(), 3);
    EXPECT_EQ(f.ctrl.updateISR(), nullptr);
    f.setTrigger(0);
    out = f.ctrl.updateISR();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->at(0).position, 2.0);
    EXPECT_EQ(out->at(3).position, 0.0);
    EXPECT_EQ(out->at(4).position, 7.0);
}

TEST(ExternalTrajCtrl, HaltingCommandsStopExecution)
{
    Fixture f;
    f.ctrl.updateISR();
    f.ctrl.addTrajPoint(header(14), positions(1.0));
    f.ctrl.addTrajPoint(header(0), positions(2.0));
    EXPECT_NE(f.ctrl.updateISR(), nullptr); // consumes the halting point
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(f.ctrl.updateISR(), nullptr);
    EXPECT_EQ(f.ctrl.getQueuedPoints(), 1);

    // Code 10 as the last point holds its position for one tick, then carries on.
    Fixture g;
    g.ctrl.updateISR();
    g.ctrl.addTrajPoint(header(10), positions(4.0));
    g.ctrl.updateISR();
    EXPECT_EQ(g.ctrl.getCurrentHeader().command(), 10);
    const QVector<TrajPoint> *out = g.ctrl.updateISR();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->at(0).position, 4.0);
    EXPECT_EQ(g.ctrl.getCurrentHeader().command(), 0);
}

TEST(ZerbinCtrlManager, EnableWalksToRunAndDisableReturnsAtOnce)
{
    ZerbinCtrlManager m;
    EXPECT_EQ(m.getState(), zcsDisabled);
    m.setEnable(true);
    EXPECT_TRUE(m.isSequenceRunning());
    const ZerbinCtrlState expected[] = {zcsPrepare, zcsInit, zcsRun, zcsRun};
    for (ZerbinCtrlState s : expected) {
        m.nextState_SLOT();
        EXPECT_EQ(m.getState(), s);
    }
    m.setEnable(false);
    EXPECT_EQ(m.getState(), zcsDisabled);

    // From Prepare too, and the timer stops with it.
    m.setEnable(true);
    m.nextState_SLOT();
    EXPECT_EQ(m.getState(), zcsPrepare);
    m.setEnable(false);
    EXPECT_EQ(m.getState(), zcsDisabled);
    EXPECT_FALSE(m.isSequenceRunning());
    EXPECT_EQ(ZerbinCtrlManager::stateName(3), "Run");
    EXPECT_EQ(ZerbinCtrlManager::stateName(9), "Unknown!");
}

TEST(ZerbinCtrlManager, ASecondEnableDoesNotDelayTheSequence)
{
    ZerbinCtrlManager m;
    m.setEnable(true);
    QThread::msleep(150);
    const int before = m.remainingStepMs();
    m.setEnable(true);
    EXPECT_LE(m.remainingStepMs(), before);
    EXPECT_LE(before, ZerbinCtrlManager::StepMs - 100);
}

// The engine's plain queries and the outputs it switches off in E-stop, on the engine's own
// components with a device facade the test decides.
#include "config/configuration.h"
#include "config/datapaths.h"
#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "engine/jog.h"
#include "machine/iopinval.h"
#include "machine/iosignal.h"
#include "params/params.h"
#include "segments/pathsegment.h"
#include "segments/plannerrecords.h"

#include <QDir>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "support/testutil.h"
#include "trajectory/plannertestutil.h"
#include "trajectory/testertrajmanager.h"
#include "trajectory/trajectoryplanner.h"

#include <atomic>
#include <thread>

namespace {

IOPinDescriptor pin(IOPortType type, IOPortDir dir, int nr)
{
    return IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIO, 0), type, dir), nr);
}

// A facade with the pins of one active module and a settable axis A.
class PinsFacade : public DeviceDelegat
{
public:
    QList<IOPinDescriptor> pins{pin(DigitalPort, OutputPort, 0), pin(DigitalPort, InputPort, 0),
                                pin(DigitalPort, OutputPort, 5), pin(AnalogPort, OutputPort, 1),
                                pin(AnalogPort, InputPort, 1)};
    AxisType axisAType = axAngular;
    bool axisAEnabled = true;

    QList<IOSignalInfo> ioSignals;

    QList<IOPinDescriptor> getIOPins() const override { return pins; }
    QList<IOSignalInfo> getAllIOSignals() const override { return ioSignals; }
    AxisType getAxisType(int axis) const override { return axis == 3 ? axisAType : axLinear; }
    bool getAxisEnable(int axis) const override { return axis == 3 ? axisAEnabled : true; }
};

class QueryEngine : public Engine
{
public:
    QueryEngine() { createObjects(); }
    PinsFacade *pins() const { return static_cast<PinsFacade *>(getDeviceDelegat()); }
    bool isConnected() const override { return true; }

protected:
    DeviceDelegat *createDeviceDelegat() override { return new PinsFacade; }
};

class EngineQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setCurrentProfileName(QStringLiteral("Router"));
        QDir().mkpath(profileDir());
    }
    void TearDown() override { setCurrentProfileName(QString()); }

    // The pins written, with their values, in order.
    static QStringList writes(const QSignalSpy &spy)
    {
        QStringList out;
        for (const QList<QVariant> &args : spy)
            out << args.at(0).value<IOPinDescriptor>().toString() + QLatin1Char('=')
                            + QString::number(args.at(1).value<IOPinVal>().toInt());
        return out;
    }

    testutil::TempDataRoot root;
};

} // namespace

TEST_F(EngineQueryTest, OutputsGoOffInEstopWhenConfigured)
{
    const QStringList outputs{pin(DigitalPort, OutputPort, 0).toString() + QStringLiteral("=0"),
                              pin(DigitalPort, OutputPort, 5).toString() + QStringLiteral("=0"),
                              pin(AnalogPort, OutputPort, 1).toString() + QStringLiteral("=0")};
    {
        // On: every reset to E-stop writes 0 to every output, inputs untouched.
        QueryEngine e;
        e.getConfiguration()->setOffOutsInEstop_SLOT(true);
        ASSERT_TRUE(e.getOffOutsInEstop());
        QSignalSpy set(e.getDeviceDelegat(), &DeviceDelegat::setIOValue_SIG);
        e.setState_SLOT(Idle);
        EXPECT_TRUE(e.resetToEstopState());
        EXPECT_EQ(writes(set), outputs);
        set.clear();
        EXPECT_TRUE(e.resetToEstopState()); // also when already in E-stop
        EXPECT_EQ(writes(set), outputs);
    }
    {
        QueryEngine e;
        e.getConfiguration()->setOffOutsInEstop_SLOT(false);
        QSignalSpy set(e.getDeviceDelegat(), &DeviceDelegat::setIOValue_SIG);
        e.setState_SLOT(Idle);
        e.resetToEstopState();
        EXPECT_TRUE(set.isEmpty());
        // Switching the setting on while in E-stop switches the outputs off at once; in Idle not.
        e.getConfiguration()->setOffOutsInEstop_SLOT(true);
        EXPECT_EQ(writes(set), outputs);
        set.clear();
        e.getConfiguration()->setOffOutsInEstop_SLOT(false);
        e.setState_SLOT(Idle);
        e.getConfiguration()->setOffOutsInEstop_SLOT(true);
        EXPECT_TRUE(set.isEmpty());
        // With no pins (no active module) nothing is written.
        e.pins()->pins.clear();
        e.resetToEstopState();
        EXPECT_TRUE(set.isEmpty());
    }
}

TEST_F(EngineQueryTest, TangentialAxisCanBeEnabled)
{
    // The engine without a trajectory manager reads both angles as 0, so the answer turns on the
    // device facts: pi - 0 is above 0 with an angular enabled axis A.
    const struct
    {
        AxisType type;
        bool enabled;
        int expected;
    } cases[] = {
            {axLinear, true, 1},
            {axAngular, false, 2},
            {axAngular, true, 3},
    };
    for (const auto &c : cases) {
        QueryEngine e;
        e.pins()->axisAType = c.type;
        e.pins()->axisAEnabled = c.enabled;
        EXPECT_EQ(e.canEnableTangentialAxis(), c.expected) << int(c.type) << c.enabled;
    }
}

TEST_F(EngineQueryTest, StoppedEngineAnswersDefaults)
{
    QueryEngine e;
    e.getJog()->setJogMode(1);
    EXPECT_EQ(e.getJogModeText(), QStringLiteral("Step"));
    e.getJog()->setJogMode(0);
    EXPECT_EQ(e.getJogModeText(), QStringLiteral("Continous"));
    EXPECT_EQ(e.getDefaultFro(), 100);
    EXPECT_EQ(e.getFroMax(), 300);
    EXPECT_EQ(e.getConfigRootName(), QStringLiteral("Engine"));
    e.getParams()->setFeedrate(600.0);
    EXPECT_DOUBLE_EQ(e.getFeedrateWithFro(), 600.0); // 100 % override

    e.stop();
    EXPECT_EQ(e.getParams(), nullptr);
    EXPECT_EQ(e.getDefaultFro(), 0);
    EXPECT_EQ(e.getFroMax(), 0);
    EXPECT_EQ(e.getJogSpeed(), 0.0f);
    EXPECT_DOUBLE_EQ(e.getFeedrateWithFro(), 0.0);
    EXPECT_FALSE(e.getOffOutsInEstop());
    EXPECT_FALSE(e.getProbeResult());
    EXPECT_DOUBLE_EQ(e.getMinPolyAngle(), 0.0);
}

TEST_F(EngineQueryTest, StateBeforeMdiFollowsTheMachineStateOutsideMdi)
{
    QueryEngine e;
    EXPECT_EQ(e.getStateBeforeMdi(), EStop);
    e.setState_SLOT(Idle);
    EXPECT_EQ(e.getStateBeforeMdi(), Idle);
    e.setState_SLOT(Trajectory);
    EXPECT_EQ(e.getStateBeforeMdi(), Trajectory);
    e.setState_SLOT(MDI);
    EXPECT_EQ(e.getStateBeforeMdi(), Trajectory);
    EXPECT_EQ(e.getLastNonMdiState(), Trajectory);
}

namespace {

// An IO signal of the function and index, bound to a pin or not, as the facade hands it out.
IOSignalInfo ioSignal(IOFunctionId fn, int index, bool assigned)
{
    const IOSignalDescriptor d = IOSignalDescriptor::withOwner(fn, index, ModuleDescriptor(SysModuleIO, 0));
    IOSignal s(QStringLiteral("s"), d, DigitalPort, OutputPort, 0);
    if (assigned)
        s.setIOSignal(d, pin(DigitalPort, OutputPort, index), false);
    return IOSignalInfo(&s);
}

QSharedPointer<PathSegment> syncOut(int output)
{
    auto s = QSharedPointer<PathSegment>::create(TP_SYNCOUT_ON);
    s->setIOSynch(IOSynch::makeOutput(true, output, 0.0, 0));
    return s;
}

} // namespace

TEST_F(EngineQueryTest, ThreadsAndSynchronisedOutputsNeedTheirSignals)
{
    // A program as segment types; the output number goes with the synchronised outputs.
    struct Seg
    {
        int type;
        int output;
    };
    const Seg thread{TP_G32_THREAD, 0};
    const auto out = [](int n) {
        return Seg{TP_SYNCOUT_ON, n};
    };
    const struct
    {
        const char *what;
        QList<Seg> program;
        QList<IOSignalInfo> signalList;
        ActError::Code expected;
    } cases[] = {
            {"no synchronised segment", {{TP_DWELL, 0}}, {}, ActError::Ok},
            {"thread without signals", {thread}, {}, ActError::SyncSignalsNotSet},
            {"thread with the speed only",
             {thread},
             {ioSignal(iofnSpindleSpeed, 0, true)},
             ActError::SyncSignalsNotSet},
            {"thread with both",
             {thread, thread},
             {ioSignal(iofnSpindleSpeed, 0, true), ioSignal(iofnTrajTrig, 0, true)},
             ActError::Ok},
            {"thread with both signals, neither on a pin",
             {thread},
             {ioSignal(iofnSpindleSpeed, 0, false), ioSignal(iofnTrajTrig, 0, false)},
             ActError::SyncSignalsNotSet},
            {"thread with the trigger not on a pin",
             {thread},
             {ioSignal(iofnSpindleSpeed, 0, true), ioSignal(iofnTrajTrig, 0, false)},
             ActError::SyncSignalsNotSet},
            {"thread with an unassigned and an assigned trigger",
             {thread},
             {ioSignal(iofnSpindleSpeed, 0, true), ioSignal(iofnTrajTrig, 0, false), ioSignal(iofnTrajTrig, 1, true)},
             ActError::Ok},
            {"output 0 assigned", {out(0)}, {ioSignal(iofnTrajSyncOut, 0, true)}, ActError::Ok},
            {"output 3 assigned", {out(3)}, {ioSignal(iofnTrajSyncOut, 3, true)}, ActError::Ok},
            {"output 2 not assigned", {out(2)}, {ioSignal(iofnTrajSyncOut, 2, false)}, ActError::SyncOutNotSet},
            {"output 1, only 2 assigned", {out(1)}, {ioSignal(iofnTrajSyncOut, 2, true)}, ActError::SyncOutNotSet},
            {"output 4", {out(4)}, {ioSignal(iofnTrajSyncOut, 4, true)}, ActError::WrongSyncOutNumber},
            {"output -1", {out(-1)}, {}, ActError::WrongSyncOutNumber},
            {"the first failing segment decides", {out(-1), thread}, {}, ActError::WrongSyncOutNumber},
    };
    for (const auto &c : cases) {
        QueryEngine e;
        e.pins()->ioSignals = c.signalList;
        for (const Seg &seg : c.program) {
            if (seg.type == TP_SYNCOUT_ON)
                e.getPathSegments()->append(syncOut(seg.output));
            else
                e.getPathSegments()->append(QSharedPointer<PathSegment>::create(seg.type));
        }
        EXPECT_EQ(e.checkSyncSignals(), c.expected) << c.what;
    }
}

TEST_F(EngineQueryTest, StartFromLineSettingsReadThroughTheEngineUntilItStops)
{
    QueryEngine e;
    // The built-in values first, then every setting changed through the engine's setter signals.
    EXPECT_EQ(e.getStartTrajMode(), StartTrajMode::Exact);
    EXPECT_TRUE(e.getStartTrajDirect());
    EXPECT_TRUE(e.getStartTrajSpindleOff());
    EXPECT_TRUE(e.getStartTrajCoolOff());
    Q_EMIT e.setSTMMode_SIG(StartTrajMode::Access);
    Q_EMIT e.setSTMAccess_SIG(AccessMode::SafeZ);
    Q_EMIT e.setSTMShowWindow_SIG(false);
    Q_EMIT e.setSTMSpindleOn_SIG(SpindleReact::CCW);
    Q_EMIT e.setSTMFloodOn_SIG(true);
    Q_EMIT e.setSTMMistOn_SIG(true);
    Q_EMIT e.setSTMSafeZPos_SIG(-12.5);
    Q_EMIT e.setSTMSpindleOff_SIG(false);
    Q_EMIT e.setSTMCoolOff_SIG(false);
    Q_EMIT e.setSTMShowPrevView_SIG(false);
    EXPECT_EQ(e.getStartTrajMode(), StartTrajMode::Access);
    EXPECT_EQ(e.getStartTrajAccess(), AccessMode::SafeZ);
    EXPECT_FALSE(e.getStartTrajDirect());
    EXPECT_EQ(e.getStartTrajSpindleMode(), SpindleReact::CCW);
    EXPECT_TRUE(e.getStartTrajFloodOn());
    EXPECT_TRUE(e.getStartTrajMistOn());
    EXPECT_DOUBLE_EQ(e.getStartTrajSafeZPos(), -12.5);
    EXPECT_FALSE(e.getStartTrajSpindleOff());
    EXPECT_FALSE(e.getStartTrajCoolOff());
    EXPECT_FALSE(e.getStartTrajShowPrevView());
    // No program, no chosen line: nothing changes before it.
    EXPECT_TRUE(e.getGCodeLineMap().isEmpty());

    Q_EMIT e.setSTMShowWindow_SIG(true);
    Q_EMIT e.setSTMSpindleOff_SIG(true);
    Q_EMIT e.setSTMCoolOff_SIG(true);
    e.stop();
    EXPECT_EQ(e.getStartTrajMode(), StartTrajMode::Exact);
    EXPECT_EQ(e.getStartTrajAccess(), AccessMode::Straight);
    EXPECT_FALSE(e.getStartTrajDirect());
    EXPECT_EQ(int(e.getStartTrajSpindleMode()), 0);
    EXPECT_FALSE(e.getStartTrajFloodOn());
    EXPECT_FALSE(e.getStartTrajMistOn());
    EXPECT_DOUBLE_EQ(e.getStartTrajSafeZPos(), 0.0);
    EXPECT_FALSE(e.getStartTrajSpindleOff());
    EXPECT_FALSE(e.getStartTrajCoolOff());
    EXPECT_TRUE(e.getStartTrajShowPrevView());
    EXPECT_TRUE(e.getGCodeLineMap().isEmpty());
}

namespace {

// Takes the tester's points and keeps only their count; it takes them no faster than about
// 100000 a second, so a long move takes its time as it does with a chart to fill.
class CountingQueue : public TrajPointsQueue
{
public:
    bool put(const QueuedTrajPoint &) override
    {
        if (++count % 100 == 0)
            QThread::msleep(1);
        return true;
    }
    std::atomic<int> count{0};
};

// The planner tester's trajectory manager on a move far too long to run to its end in a test,
// stepped once in a thread of its own as the tester's loop steps it.
struct LongTesterRun
{
    plannertest::Machine machine;
    plannertest::Program program;
    CountingQueue queue;
    TesterTrajManager manager{&machine.params, &program.list, queue, nullptr};
    std::atomic<bool> ended{false};
    std::thread runner;

    LongTesterRun()
    {
        manager.setParams(&machine.params);
        manager.setTestType(TestPlanner);
        for (int i = 0; i < 6; ++i) {
            manager.setAxisVelocityLimit(i, 100.0);
            manager.setAxisAccelLimit(i, 1000.0);
            manager.setAxisJerkLimit(i, 5000.0);
        }
        program.add("G1 X100000 F600");
        runner = std::thread([this] {
            manager.tpUpdate();
            ended = true;
        });
    }
    ~LongTesterRun()
    {
        manager.requestStop();
        runner.join();
    }
    bool running() const { return manager.planner()->isRunning() && queue.count.load() > 100; }
};

} // namespace

// The engine's requests that end a tester run (the stop of a generation and the test dialog's
// reset) stop the tester's own planner too, so the run ends long before its program would; once
// the engine has stopped the reset asks nothing.
TEST_F(EngineQueryTest, TesterStopsReachTheTestersTrajectoryManager)
{
    const std::function<void(Engine &)> stops[] = {
            [](Engine &e) { e.finishTestPointsGenerating_SLOT(); },
            [](Engine &e) { e.resetTestState(); },
    };
    for (const auto &stop : stops) {
        QueryEngine e;
        LongTesterRun run;
        e.setTesterTrajectoryManager(&run.manager);
        ASSERT_TRUE(testutil::waitUntil([&] { return run.running(); }, 30000));
        stop(e);
        EXPECT_TRUE(testutil::waitUntil([&] { return run.ended.load(); }, 30000));
        EXPECT_FALSE(run.manager.planner()->isRunning());
        e.setTesterTrajectoryManager(nullptr);
    }
    QueryEngine e;
    LongTesterRun run;
    e.setTesterTrajectoryManager(&run.manager);
    ASSERT_TRUE(testutil::waitUntil([&] { return run.running(); }, 30000));
    e.stop();
    e.resetTestState();
    QTest::qWait(300);
    EXPECT_FALSE(run.ended.load());
    e.setTesterTrajectoryManager(nullptr);
}

// The program's device model against the controller simulator on loopback: the whole connect
// sequence, the machine configuration, the enable, a minute of status polls and streamed points
// in which no point is lost, and disconnect and reconnect.
#include "device/driverx.h"
#include "link/hardwareconnector.h"
#include "link/udpclient.h"
#include "simdevicerig.h"

#include <QElapsedTimer>
#include <atomic>
#include <cmath>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

using namespace simtest;

namespace {

constexpr int kAxes = 3;

// The streamed path, one point per 0.5 ms: a ramp on axis 0 (10 units/s), a slower ramp down on
// axis 1 and a slow sine on axis 2.
double pathAt(int axis, int n)
{
    switch (axis) {
    case 0:
        return 0.005 * n;
    case 1:
        return -0.0025 * n;
    case 2:
        return 5.0 * std::sin(2.0 * M_PI * n / 20000.0);
    default:
        return 0.0;
    }
}

// Answers the device model's free-places reports as the trajectory side does: on the link's
// thread (a direct connection to the device object's report), with one list through the
// facade's point command, empty before the stream starts and after it has ended (the link waits
// for that answer before its next cycle). The link keeps the last list it was handed until its
// next cycle, so the lists stay with the connection, which the device model drops only after the
// link's thread has ended; a stream that is done only stops answering.
class PointStream
{
public:
    PointStream(SimDeviceRig &rig, int offset = 0) : m_rig(rig), m_state(std::make_shared<State>(rig.facade, offset))
    {
        QObject::connect(
                rig.device.get(), &Device::trajBufferAvailable_SIG, rig.device.get(),
                [state = m_state](int places) { state->answer(places); }, Qt::DirectConnection);
    }
    ~PointStream() { detach(); }
    PointStream(const PointStream &) = delete;
    PointStream &operator=(const PointStream &) = delete;
    // No more answers; the lists stay alive, the link may still hold one of them.
    void detach() { m_state->answering.store(false); }

    void start(int points)
    {
        m_state->limit.store(points);
        m_state->streaming.store(true);
    }
    void stopNow() { m_state->streaming.store(false); }
    int sent() const { return m_state->sent.load(); }
    bool streaming() const { return m_state->streaming.load(); }
    // The path position of the last point handed over (the offset's start before any).
    double lastSent(int axis) const { return pathAt(axis, m_state->offset + qMax(0, sent() - 1)); }
    // Points handed over that the link has not taken out of their lists (link thread only, so
    // read it after the stream has ended and the link has answered again).
    int untaken()
    {
        int n = 0;
        QMetaObject::invokeMethod(
                m_rig.link(),
                [&] {
                    for (const QList<AxesTrajPoint> &l : m_state->lists)
                        n += l.size();
                },
                Qt::BlockingQueuedConnection);
        return n;
    }

private:
    struct State
    {
        State(DeviceDelegat *f, int o) : facade(f), offset(o) { }

        void answer(int places)
        {
            if (!answering.load())
                return;
            lists.emplace_back();
            while (lists.size() > 4)
                lists.pop_front();
            QList<AxesTrajPoint> &list = lists.back();
            for (int i = 0; streaming.load() && i < places; ++i) {
                const int n = sent.load();
                if (n >= limit.load()) {
                    streaming.store(false);
                    break;
                }
                AxesTrajPoint p;
                for (int axis = 0; axis < kAxes; ++axis)
                    p.pos[axis] = pathAt(axis, offset + n);
                p.line = n;
                p.auxWord = static_cast<int16_t>(n & 0x7FFF);
                p.laserPower = -1;
                list.append(p);
                sent.store(n + 1);
            }
            Q_EMIT facade->executePoints_SIG(&list);
        }

        DeviceDelegat *const facade;
        const int offset;
        std::deque<QList<AxesTrajPoint>> lists; // the link's thread's
        std::atomic<bool> answering{true};
        std::atomic<bool> streaming{false};
        std::atomic<int> limit{0};
        std::atomic<int> sent{0};
    };

    SimDeviceRig &m_rig;
    const std::shared_ptr<State> m_state;
};

bool standsAt(SimDeviceRig &rig, const PointStream &stream, SimTrajCounters *last = nullptr)
{
    const SimTrajCounters c = rig.counters();
    if (last)
        *last = c;
    for (int axis = 0; axis < kAxes; ++axis) {
        if (std::fabs(c.position[axis] - stream.lastSent(axis)) > 1e-6)
            return false;
    }
    return true;
}

void connectConfigureEnable(SimDeviceRig &rig)
{
    ASSERT_EQ(rig.connect(), crOk);
    EXPECT_TRUE(rig.facade->isConnected());
    // The connect sequence read the simulator's module and its ports and rebuilt the axes.
    const QList<ModuleDescriptor> modules = rig.facade->getModules();
    ASSERT_EQ(modules.size(), 1);
    EXPECT_EQ(modules.first(), ModuleDescriptor(SysModuleIP, 0));
    EXPECT_FALSE(rig.facade->getIOPortsDescriptors().isEmpty());
    EXPECT_EQ(rig.facade->getMotionKits().size(), 6);
    EXPECT_EQ(rig.facade->getDeviceDescriptor().fmwVersion, 0x3406);
    ASSERT_TRUE(rig.configure(kAxes));
    for (int axis = 0; axis < kAxes; ++axis)
        EXPECT_EQ(rig.facade->getAxisOfMotionKit(simKit(axis)), axis);
    ASSERT_TRUE(rig.enable());
}

} // namespace

TEST(SimulatorWithDeviceModel, MinuteOfPollsAndStreamedPointsLosesNoPoint)
{
    constexpr int kSeconds = 60;
    constexpr int kPoints = kSeconds * 2000;
    SimDeviceRig rig;
    ASSERT_TRUE(rig.sim.isRunning());
    ASSERT_TRUE(rig.wired);
    PointStream stream(rig);
    ASSERT_NO_FATAL_FAILURE(connectConfigureEnable(rig));
    const SimTrajCounters start = rig.counters();
    int capacity = 0;
    rig.sim.inSimulatorThread([&] { capacity = rig.sim.device()->getExternalTrajCtrl()->getCapacity(); });
    ASSERT_GT(capacity, 0);

    const int updatesBefore = rig.dataUpdates.load();
    QElapsedTimer session;
    session.start();
    stream.start(kPoints);

    // While the minute runs, the simulated axis trails the newest point handed over by no more
    // than the controller's buffer and the list in flight.
    int samples = 0;
    while (stream.streaming() && session.elapsed() < (kSeconds + 60) * 1000 && rig.linkLost.load() == 0) {
        QThread::msleep(250);
        const int before = stream.sent();
        const SimTrajCounters c = rig.counters();
        const int after = stream.sent();
        if (before < 2 * capacity)
            continue;
        ++samples;
        ASSERT_LE(c.position[0], pathAt(0, after - 1) + 1e-9);
        ASSERT_GE(c.position[0], pathAt(0, before - 1 - 2 * capacity) - 1e-9) << "after " << before << " points";
        ASSERT_EQ(c.dropped, 0u);
    }
    ASSERT_EQ(rig.linkLost.load(), 0);
    ASSERT_FALSE(stream.streaming()) << "only " << stream.sent() << " points in " << session.elapsed() << " ms";
    EXPECT_EQ(stream.sent(), kPoints);
    EXPECT_GT(samples, kSeconds * 2);
    // Status polls ran all the while (the link polls every few milliseconds).
    EXPECT_GT(rig.dataUpdates.load() - updatesBefore, kSeconds * 10);

    // Every point handed over was taken by the link, accepted by the simulator and executed.
    SimTrajCounters c;
    EXPECT_TRUE(testutil::waitUntil([&] { return standsAt(rig, stream, &c); }, 30000))
            << "simulated axes at " << c.position[0] << ", " << c.position[1] << ", " << c.position[2];
    EXPECT_EQ(stream.untaken(), 0);
    EXPECT_EQ(c.accepted - start.accepted, quint64(kPoints));
    EXPECT_EQ(c.consumed, c.accepted);
    EXPECT_EQ(c.dropped, 0u);
    EXPECT_EQ(c.queued, 0);
    // The device model saw the axes arrive there too.
    for (int axis = 0; axis < kAxes; ++axis) {
        EXPECT_TRUE(testutil::waitUntil(
                [&] { return std::fabs(rig.facade->getAxisRefPosition(axis) - stream.lastSent(axis)) < 1e-6; }, 30000))
                << "axis " << axis << " reported at " << rig.facade->getAxisRefPosition(axis);
    }

    ASSERT_TRUE(rig.disconnect());
    EXPECT_FALSE(rig.facade->isConnected());
    EXPECT_EQ(rig.linkLost.load(), 0);
}

TEST(SimulatorWithDeviceModel, DisconnectMidStreamThenReconnectRunsASecondSession)
{
    SimDeviceRig rig;
    ASSERT_TRUE(rig.sim.isRunning());
    PointStream first(rig);
    ASSERT_NO_FATAL_FAILURE(connectConfigureEnable(rig));
    // The stream runs dry while the axes move: the controller reports it.
    first.start(2000);
    ASSERT_TRUE(testutil::waitUntil([&] { return !first.streaming(); }, 30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.facade->getTrajBuffEmptyWhileNotStillFlag(); }, 30000));
    // The first session goes on from there and is cut while points flow.
    first.start(1000000);
    ASSERT_TRUE(testutil::waitUntil([&] { return first.sent() > 4000; }, 30000));
    ASSERT_TRUE(rig.disconnect());
    first.stopNow();
    first.detach();
    EXPECT_FALSE(rig.facade->isConnected());
    // What the model knew about the controller does not outlive the connection: the guarded
    // reads give their defaults, and the driver core forgets the buffer size, the running state
    // and the run-dry report (the next connection learns them anew).
    EXPECT_EQ(rig.facade->getCtrlState(), zcsDisabled);
    EXPECT_TRUE(rig.facade->getModules().isEmpty());
    int capacity = -1;
    ZerbinCtrlState rawState = zcsRun;
    QMetaObject::invokeMethod(
            rig.device.get(),
            [&] {
                capacity = rig.device->getDriver()->getTrajBufferCapacity();
                rawState = rig.device->getDriver()->getCtrlState();
            },
            Qt::BlockingQueuedConnection);
    EXPECT_EQ(capacity, 0);
    EXPECT_NE(rawState, zcsRun);
    EXPECT_FALSE(rig.facade->getTrajBuffEmptyWhileNotStillFlag());
    // The simulator's buffer runs dry; the axes stop where the last accepted point was.
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.counters().queued == 0; }, 30000));
    const SimTrajCounters cut = rig.counters();
    EXPECT_EQ(cut.dropped, 0u);

    // The second session starts from where the axes stand and is complete.
    const int startAt = int(std::lround(cut.position[0] / 0.005));
    ASSERT_NEAR(pathAt(0, startAt), cut.position[0], 1e-6);
    PointStream second(rig, startAt);
    ASSERT_NO_FATAL_FAILURE(connectConfigureEnable(rig));
    const SimTrajCounters reconnected = rig.counters();
    constexpr int kSecond = 6000;
    second.start(kSecond);
    ASSERT_TRUE(testutil::waitUntil([&] { return !second.streaming(); }, 30000));
    SimTrajCounters c;
    EXPECT_TRUE(testutil::waitUntil([&] { return standsAt(rig, second, &c); }, 30000))
            << "simulated axes at " << c.position[0] << ", " << c.position[1] << ", " << c.position[2];
    EXPECT_EQ(second.untaken(), 0);
    // Exactly the second session's points arrived: nothing of the first came back with them.
    EXPECT_EQ(c.accepted - reconnected.accepted, quint64(kSecond));
    EXPECT_EQ(c.consumed, c.accepted);
    EXPECT_EQ(c.dropped, 0u);
    EXPECT_EQ(rig.linkLost.load(), 0);

    ASSERT_TRUE(rig.disconnect());
    EXPECT_FALSE(rig.facade->isConnected());
}

// The late connect answer as the program meets it on a loaded machine: a connect of the link's
// client gives up before the simulator answers, and the simulator holds the connection all the
// same. The connect sequence that follows (discovery with its descriptor query, then the link
// connect, all from that client's socket) must still end connected.
TEST(SimulatorWithDeviceModel, ConnectsAfterAConnectAnsweredTooLate)
{
    SimDeviceRig rig;
    ASSERT_TRUE(rig.sim.isRunning());
    HardwareConnector *link = rig.link();
    ASSERT_TRUE(testutil::waitUntil([&] { return link->getUdpClient() != nullptr; }, 30000));

    rig.sim.stallFor(1000);
    UdpClientStatus first = ucsOk;
    QMetaObject::invokeMethod(
            link,
            [&] {
                link->getUdpClient()->setCommTimeout(25);
                first = link->getUdpClient()->connectToServer(rig.sim.address());
            },
            Qt::BlockingQueuedConnection);
    EXPECT_EQ(first, ucsError);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.sim.connectionsCount() == 1; }, 30000));

    ASSERT_EQ(rig.connect(), crOk);
    EXPECT_TRUE(link->isConnected());
    EXPECT_EQ(rig.sim.connectionsCount(), 1);
    ASSERT_TRUE(rig.disconnect());
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.sim.connectionsCount() == 0; }, 30000));
}

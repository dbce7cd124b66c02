// The program's own controller link against the simulator on loopback: discovery and the
// descriptor query, connect, configuration, and a 60-second session of status polls and
// streamed points in which no point is lost.
#include "link/discovery.h"
#include "link/hardwareconnector.h"
#include "link/udpclient.h"
#include "loopbacksimulator.h"
#include "machine/axes.h"
#include "machine/motionkits.h"
#include "protocol/linktypes.h"
#include "simaxesfixture.h"
#include "support/testutil.h"

#include <QElapsedTimer>
#include <atomic>
#include <cmath>
#include <deque>
#include <gtest/gtest.h>

using namespace simtest;

namespace {

constexpr int kSessionSeconds = 60;
constexpr double kStepPerPoint = 0.005; // 10 units per second at 2000 points per second

struct SimCounters
{
    quint64 accepted = 0;
    quint64 consumed = 0;
    quint64 dropped = 0;
    double kit0 = 0.0;
};

SimCounters countersOf(LoopbackSimulator &sim)
{
    SimCounters c;
    sim.inSimulatorThread([&] {
        const ZerbinExternalTrajCtrl *traj = sim.device()->getExternalTrajCtrl();
        c.accepted = traj->getAcceptedPoints();
        c.consumed = traj->getConsumedPoints();
        c.dropped = traj->getDroppedPoints();
        c.kit0 = sim.device()->getMotionKits()->getRefPosition(
                MotionKitDescriptor(ModuleDescriptor(SysModuleIP, 0), 0));
    });
    return c;
}

} // namespace

// The simulator answers only the old descriptor query, as the firmware it stands for does: the
// program's link asks it the new query once, hears that it is not known, and takes the old one,
// with one note of the fallback and no warning on either side (the simulator's refusal is
// information too: it comes once per search round while the controller selection is open).
TEST(SimulatorWithLink, TheNewDescriptorQueryIsAskedOnceAndItsFallbackIsNoWarning)
{
    LoopbackSimulator sim(zrbIPK);
    ASSERT_TRUE(sim.isRunning());
    auto *hc = new HardwareConnector(nullptr, sim.port());
    ASSERT_TRUE(testutil::waitUntil([&] { return hc->getUdpClient() != nullptr; }, 30000));
    ASSERT_GT(hc->getUdpClient()->getAttempts(), 1u);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        QList<LogCapture::Line> lines;
        ZerbinDescriptor device;
        {
            LogCapture capture;
            QMetaObject::invokeMethod(
                    hc,
                    [&] {
                        const QList<UdpServerDescriptor> servers
                                = discoverServers(*hc->getUdpClient(), {QHostAddress(QHostAddress::LocalHost)});
                        if (!servers.isEmpty())
                            device = hc->getDevDesc(servers.first());
                    },
                    Qt::BlockingQueuedConnection);
            lines = capture.lines();
        }
        ASSERT_FALSE(device.invalid);
        EXPECT_TRUE(device.oldStyle);
        EXPECT_EQ(device._details.modelText(), "virt ZERBIN/IP-K");

        int refusals = 0;
        int notes = 0;
        QStringList linkWarnings;
        for (const LogCapture::Line &line : lines) {
            if (line.category == QLatin1String("kestrin.simulator")
                && line.text.startsWith(QLatin1String("Command (87) not recognized")))
                refusals += line.type == QtInfoMsg ? 1 : 100; // the expected refusal is no warning
            if (line.category != QLatin1String("kestrin.link"))
                continue;
            if (line.text.contains(QLatin1String("does not know the new-style descriptor query")))
                notes += line.type == QtInfoMsg ? 1 : 100;
            else if (line.type != QtDebugMsg && line.type != QtInfoMsg)
                linkWarnings << line.text;
        }
        EXPECT_EQ(refusals, 1);
        EXPECT_EQ(notes, 1);
        EXPECT_TRUE(linkWarnings.isEmpty()) << linkWarnings.join(QLatin1Char('\n')).toStdString();
    }
    delete hc;
}

TEST(SimulatorWithLink, DiscoversConnectsAndStreamsWithoutLosingAPoint)
{
    LoopbackSimulator sim(zrbIPK);
    ASSERT_TRUE(sim.isRunning());
    auto *hc = new HardwareConnector(nullptr, sim.port());
    QObject receiver;
    ASSERT_TRUE(testutil::waitUntil([&] { return hc->getUdpClient() != nullptr; }, 30000));

    // Discovery and the descriptor query, as the link runs them.
    QList<UdpServerDescriptor> servers;
    ZerbinDescriptor device;
    QMetaObject::invokeMethod(
            hc,
            [&] {
                servers = discoverServers(*hc->getUdpClient(), {QHostAddress(QHostAddress::LocalHost)});
                if (!servers.isEmpty())
                    device = hc->getDevDesc(servers.first());
            },
            Qt::BlockingQueuedConnection);
    ASSERT_EQ(servers.size(), 1);
    EXPECT_EQ(servers.first().name, "ZRB");
    EXPECT_EQ(servers.first().serverName, "zerbin-ctrl");
    EXPECT_EQ(servers.first().fmwVersion, 0x3406);
    EXPECT_EQ(servers.first().macText(), "02:5A:52:42:53:4D");
    ASSERT_FALSE(device.invalid);
    EXPECT_TRUE(device.oldStyle);
    EXPECT_EQ(device._details.motionKitsCount, 6);
    EXPECT_EQ(device._details.modelText(), "virt ZERBIN/IP-K");
    EXPECT_NE(device.features.homeToIndex, 0);

    std::atomic<int> connectFinished{0};
    std::atomic<int> lost{0};
    std::atomic<int> cycles{0};
    QObject::connect(hc, &HardwareConnector::connectionToDeviceFinished_SIG, &receiver, [&] { ++connectFinished; });
    QObject::connect(hc, &HardwareConnector::connectionLost_SIG, &receiver, [&] { ++lost; });
    QObject::connect(hc, &HardwareConnector::deviceDataUpdated_SIG, &receiver, [&] { ++cycles; });
    double reportedKit0 = 0.0;
    bool reportedBackwards = false;
    QObject::connect(hc, &HardwareConnector::motionKitMotionDataChanged_SIG, &receiver,
                     [&](MotionKitDescriptor kit, MotionKitMotionData data) {
                         if (kit.mkNr != 0)
                             return;
                         reportedBackwards = reportedBackwards || data.refPosition < reportedKit0 - 1e-9;
                         reportedKit0 = data.refPosition;
                     });

    // Points as the trajectory side answers the free-places reports: a ramp on axis 0, one point
    // per 0.5 ms, numbered in their headers. Each list lives until the link has taken it.
    QElapsedTimer session;
    bool streaming = true;
    int sent = 0;
    std::deque<QList<AxesTrajPoint>> lists;
    QObject::connect(hc, &HardwareConnector::freePlacesInBufferChanged_SIG, &receiver, [&](int places) {
        lists.emplace_back();
        if (streaming && session.isValid() && session.elapsed() >= kSessionSeconds * 1000)
            streaming = false;
        for (int i = 0; streaming && i < places; ++i) {
            AxesTrajPoint p;
            p.pos[0] = kStepPerPoint * sent;
            p.line = sent;
            p.auxWord = static_cast<int16_t>(sent & 0x7FFF);
            p.laserPower = -1;
            lists.back().append(p);
            ++sent;
        }
        // An empty answer keeps the link polling once the stream has ended.
        Q_EMIT hc->executePoints_SIG(&lists.back());
        while (lists.size() > 4)
            lists.pop_front();
    });

    Q_EMIT hc->connectToDevice_SIG(device);
    ASSERT_TRUE(testutil::waitUntil([&] { return connectFinished.load() == 1; }, 30000));
    ASSERT_TRUE(hc->isConnected());
    const MotionKitDescriptor kit0(ModuleDescriptor(SysModuleIP, 0), 0);
    Q_EMIT hc->mapMotionKitToAxis_SIG(0, kit0, false);
    Q_EMIT hc->setAxisConfiguration_SIG(0, true, 0, 10.0, 0.0, false, 1000.0, -1000.0, false, 0.0, true, false,
                                        axLinear);
    session.start();
    Q_EMIT hc->configurationFinished_SIG();

    // The session: status polls every cycle and the stream, for a minute.
    testutil::waitUntil([&] { return !streaming || lost.load() > 0; }, (kSessionSeconds + 30) * 1000);
    ASSERT_EQ(lost.load(), 0);
    ASSERT_FALSE(streaming);
    // Every point sent was taken into the buffer and executed: none dropped, none missing.
    ASSERT_TRUE(testutil::waitUntil([&] { return countersOf(sim).consumed >= quint64(sent); }, 30000));
    const SimCounters c = countersOf(sim);
    EXPECT_GT(sent, kSessionSeconds * 2000 * 3 / 4);
    EXPECT_EQ(c.accepted, quint64(sent));
    EXPECT_EQ(c.consumed, quint64(sent));
    EXPECT_EQ(c.dropped, 0u);
    EXPECT_GT(cycles.load(), kSessionSeconds * 10);

    // The simulated axis followed the stream to its last point (the interpolation trails the
    // newest point by two samples until the buffer has run dry), and the link saw it go there.
    const double last = kStepPerPoint * (sent - 1);
    EXPECT_LE(c.kit0, last + 1e-9);
    EXPECT_GE(c.kit0, last - 3 * kStepPerPoint);
    ASSERT_TRUE(testutil::waitUntil([&] { return std::fabs(countersOf(sim).kit0 - last) < 1e-6; }, 30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return std::fabs(reportedKit0 - last) < 1e-6; }, 30000));
    EXPECT_FALSE(reportedBackwards);
    EXPECT_EQ(lost.load(), 0);

    QMetaObject::invokeMethod(hc, "cleanup_SLOT", Qt::BlockingQueuedConnection);
    delete hc;
}

// A loaded machine answers a connect after the link has given up waiting for it, and the
// simulator holds that connection all the same. The link's next connect comes from the same
// socket; it must end in a working session, not in "already connected" until the simulator
// drops the unused connection, and a second program on this computer must still stay out.
TEST(SimulatorWithLink, AConnectAnsweredTooLateDoesNotLockTheLinkOut)
{
    LoopbackSimulator sim(zrbIPK);
    ASSERT_TRUE(sim.isRunning());
    const QByteArray poll(1, char(opcodeByte(RequestType::DescriptorPoll)));
    UdpClient client(sim.port(), 25, 10);

    sim.stallFor(1000);
    EXPECT_EQ(client.connectToServer(sim.address()), ucsError);
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.connectionsCount() == 1; }, 30000));

    // From here on no answer may be late: the waits are generous.
    client.setCommTimeout(2000);
    ASSERT_EQ(client.connectToServer(sim.address()), ucsOk);
    EXPECT_EQ(sim.connectionsCount(), 1);
    bool error = false;
    ASSERT_EQ(client.sendData(poll, error), ucsOk);
    EXPECT_FALSE(error);
    EXPECT_EQ(client.getRplData().size(), 85);

    // Another program gets no share of the live connection, which goes on undisturbed.
    UdpClient other(sim.port(), 2000, 1);
    EXPECT_EQ(other.connectToServer(sim.address()), ucsConnectionLimitExceeded);
    ASSERT_EQ(client.sendData(poll, error), ucsOk);
    EXPECT_FALSE(error);

    // A session of this socket that ended without a disconnect (its transfer ids far along) is
    // replaced by the new one, whose first request carries transfer id 1 again.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(client.sendData(poll, error), ucsOk);
    ASSERT_EQ(client.connectToServer(sim.address()), ucsOk);
    EXPECT_EQ(client.getTransferId(), 1u);
    ASSERT_EQ(client.sendData(poll, error), ucsOk);
    EXPECT_FALSE(error);
    EXPECT_EQ(client.getRplData().size(), 85);
    EXPECT_EQ(sim.connectionsCount(), 1);

    client.disconnectFromServer();
    EXPECT_TRUE(testutil::waitUntil([&] { return sim.connectionsCount() == 0; }, 30000));
}

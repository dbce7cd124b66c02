// Trajectory points: their wire form, the room rules of a frame and streaming over frames.
#include "controllermodel.h"
#include "linktestutil.h"

#include <gtest/gtest.h>

using namespace linktest;

namespace {

// Fills the frame ahead of the points with records of a known size: the datagram poll (1 byte),
// one kit configuration (49) and n pin values (10 each).
void queueFiller(HardwareConnector &hc, int pinValues)
{
    hc.setMotionKitConfiguration_SLOT(kitIO1(0), 1, 1, 1, 1, 0, false, false, 0, 0, 0, 0, 0, 0, false);
    for (int i = 0; i < pinValues; ++i)
        hc.setIOPinValue_SLOT(pinIO1DigOut(i), IOPinVal(1));
}

QList<AxesTrajPoint> makePoints(int n, int firstLine = 100)
{
    QList<AxesTrajPoint> list;
    for (int i = 0; i < n; ++i) {
        AxesTrajPoint p;
        p.line = firstLine + i;
        p.laserPower = -1;
        for (int a = 0; a < 12; ++a)
            p.pos[a] = i * 100 + a;
        list.append(p);
    }
    return list;
}

int recordOffset(const QByteArray &frame, char opcode, int from)
{
    return frame.indexOf(opcode, from);
}

} // namespace

TEST(TrajectoryPoints, RoomIsCountedInBytes)
{
    // 4000 bytes ahead: 96 bytes of room are below the 109 a point record needs.
    {
        InlineLink link;
        queueFiller(link.hc, 395);
        QList<AxesTrajPoint> points = makePoints(10);
        link.hc.executePoints_SLOT(&points);
        bool more = false;
        const QByteArray f = link.frame(true, &more);
        EXPECT_EQ(f.size(), 4000);
        EXPECT_TRUE(more);
        EXPECT_EQ(points.size(), 10);
        // The next frame of the cycle takes them all, then polls.
        const QByteArray g = link.frame(false, &more);
        EXPECT_FALSE(more);
        EXPECT_EQ(g.size(), 1 + 5 + 10 * 104 + 8);
        EXPECT_TRUE(points.isEmpty());
        EXPECT_EQ(link.hc.getPendingPoints(), nullptr);
    }
    // 3900 bytes ahead: R = 191 takes one point, a 109-byte record; the rest waits.
    {
        InlineLink link;
        queueFiller(link.hc, 385);
        QList<AxesTrajPoint> points = makePoints(10);
        link.hc.executePoints_SLOT(&points);
        bool more = false;
        const QByteArray f = link.frame(true, &more);
        EXPECT_TRUE(more);
        ASSERT_EQ(f.size(), 3900 + 109);
        EXPECT_EQ(f.mid(3900, 5), hex("0b 01000000"));
        EXPECT_EQ(points.size(), 9);
        EXPECT_LE(f.size(), HardwareConnector::MaxFrameSize);
    }
}

TEST(TrajectoryPoints, SyncPointsCarryTheAxisPositions)
{
    InlineLink link;
    FakeDelegat axes(2);
    axes.positions = {1.0, 2.0};
    link.hc.setDriverDelegat_SLOT(&axes);
    link.hc.getTrajectorySyncEvent_SLOT();
    link.hc.getTrajectorySyncEvent_SLOT();
    const QByteArray f = link.frame();
    const QByteArray point = hex("ffffffff 06 00 0000 000000000000f03f 0000000000000040") + QByteArray(80, '\0');
    EXPECT_EQ(f.toHex().toStdString(), (hex("33 0b 02000000") + point + point + fullPolls()).toHex().toStdString());
    EXPECT_EQ(link.hc.getSyncEventsPending(), 0);
    EXPECT_EQ(link.hc.getSyncEventsInFlight(), 2);
}

// Until the model's positions are the controller's (a new connection's kits stand at 0 until
// the model has taken the first report), a synchronisation point would send the axes to 0: it
// waits, and the points queued behind it with it, while every other record goes out. Then both
// go, in their order, the synchronisation point at the reported positions.
TEST(TrajectoryPoints, SyncPointWaitsUntilTheModelHoldsTheReportedPositions)
{
    InlineLink link;
    FakeDelegat axes(2);
    axes.reported = false;
    link.hc.setDriverDelegat_SLOT(&axes);
    link.hc.getTrajectorySyncEvent_SLOT();
    QList<AxesTrajPoint> points = makePoints(1);
    link.hc.executePoints_SLOT(&points);
    for (int cycle = 0; cycle < 3; ++cycle) {
        bool more = true;
        EXPECT_EQ(link.frame(true, &more).toHex().toStdString(), (hex("33") + fullPolls()).toHex().toStdString())
                << cycle;
        EXPECT_FALSE(more) << cycle;
    }
    EXPECT_EQ(link.hc.getSyncEventsPending(), 1);
    EXPECT_EQ(link.hc.getSyncEventsInFlight(), 0);
    EXPECT_EQ(points.size(), 1);

    axes.positions = {7.25, -3.0};
    axes.reported = true;
    const QByteArray f = link.frame();
    const QByteArray sync = hex("ffffffff 06 00 0000 0000000000001d40 00000000000008c0") + QByteArray(80, '\0');
    ASSERT_GE(f.size(), 6 + 2 * 104);
    EXPECT_EQ(f.mid(1, 5 + 104).toHex().toStdString(), (hex("0b 02000000") + sync).toHex().toStdString());
    EXPECT_EQ(f.mid(6 + 104, 4), hex("64000000")); // then the point, line 100
    EXPECT_EQ(link.hc.getSyncEventsPending(), 0);
    EXPECT_EQ(link.hc.getSyncEventsInFlight(), 1);
    EXPECT_TRUE(points.isEmpty());
}

TEST(TrajectoryPoints, KindAndValueByPointType)
{
    struct Case
    {
        int segType;
        int laserPower;
        uint8_t auxValue, syncOutput;
        uint8_t kind, value;
    };
    const Case cases[] = {
            {14, -1, 7, 9, 8, 0},  {15, -1, 7, 9, 9, 0},   {16, -1, 7, 9, 10, 0}, {17, -1, 7, 9, 11, 0},
            {18, -1, 7, 9, 12, 7}, {19, -1, 7, 3, 4, 3},   {20, 50, 7, 3, 5, 3},  {1, 200, 7, 9, 13, 200},
            {2, 0, 7, 9, 13, 0},   {3, 300, 7, 9, 13, 44}, {2, -1, 7, 9, 0, 0},
    };
    QList<AxesTrajPoint> points;
    for (const Case &c : cases) {
        AxesTrajPoint p;
        p.segType = c.segType;
        p.laserPower = c.laserPower;
        p.auxValue = c.auxValue;
        p.syncOutput = c.syncOutput;
        p.line = 42;
        p.auxWord = -2;
        p.pos[11] = 1.0;
        p.vel[0] = 99.0; // velocities stay on the host
        points.append(p);
    }
    InlineLink link;
    link.hc.executePoints_SLOT(&points);
    const QByteArray f = link.frame();
    const int rec = recordOffset(f, 11, 1);
    ASSERT_EQ(rec, 1);
    EXPECT_EQ(f.mid(rec + 1, 4), hex("0b000000"));
    for (int i = 0; i < int(sizeof cases / sizeof cases[0]); ++i) {
        const QByteArray pt = f.mid(rec + 5 + 104 * i, 104);
        EXPECT_EQ(pt.left(4), hex("2a000000")) << i;
        EXPECT_EQ(uint8_t(pt[4]), cases[i].kind) << i;
        EXPECT_EQ(uint8_t(pt[5]), cases[i].value) << i;
        EXPECT_EQ(pt.mid(6, 2), hex("feff")) << i;
        EXPECT_EQ(pt.mid(8, 88), QByteArray(88, '\0')) << i;
        EXPECT_EQ(pt.mid(96, 8), hex("000000000000f03f")) << i;
    }
}

// A long list streams over several frames of one cycle; every frame stays within 4096 bytes,
// a frame-full frame carries no polls but always the datagram poll, and the points arrive in
// order.
TEST(TrajectoryPoints, LongListStreamsOverFrames)
{
    InlineLink link;
    QList<AxesTrajPoint> points = makePoints(100, 1);
    link.hc.executePoints_SLOT(&points);
    ControllerModel model;
    int frames = 0;
    bool more = true;
    while (more && frames < 10) {
        const QByteArray f = link.frame(frames == 0, &more);
        ++frames;
        EXPECT_LE(f.size(), HardwareConnector::MaxFrameSize);
        EXPECT_EQ(f[0], char(51));
        EXPECT_EQ(f.endsWith(fullPolls()), !more);
        model.respond(f);
    }
    EXPECT_EQ(frames, 3); // 39 + 39 + 22 points
    EXPECT_FALSE(model.malformedSeen());
    const auto got = model.points();
    ASSERT_EQ(got.size(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(got[i].line, i + 1);
}

TEST(TrajectoryPoints, EmptyListKeepsThePendingOne)
{
    InlineLink link;
    QList<AxesTrajPoint> points = makePoints(3);
    QList<AxesTrajPoint> empty;
    link.hc.executePoints_SLOT(&points);
    link.hc.executePoints_SLOT(&empty);
    EXPECT_EQ(link.hc.getPendingPoints(), &points);
    EXPECT_FALSE(link.hc.isWaitingForPoints());
    link.frame();
    EXPECT_TRUE(points.isEmpty());
}

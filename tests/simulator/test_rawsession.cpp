// A session against the running simulator with raw datagrams, as a controller client drives it:
// configuration, the enable sequence, a jog into the soft limit, homing, and streamed points
// executed one per 0.5 ms with the simulated position following them.
#include "loopbacksimulator.h"
#include "machine/axes.h"
#include "machine/axistypes.h"
#include "protocol/recordbytes.h"
#include "simulator/zerbinvirtualdevice.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace simtest;
using namespace recbytes;

namespace {

struct Session
{
    LoopbackSimulator sim;
    RawClient client{sim.port()};
    uint32_t trId = 1;

    bool connect()
    {
        client.send(smtConnect);
        return client.receive().header.mId == srtOk;
    }
    QByteArray ask(const QByteArray &payload)
    {
        const RawClient::Reply r = client.request(trId++, payload);
        EXPECT_TRUE(r.received);
        EXPECT_EQ(r.header.mId, srtReplyData) << payload.left(8).toHex().constData();
        return r.payload;
    }
    int ctrlState() { return ask(QByteArray(1, 34)).at(1); }
    // Homing status, homing state and axis state of an axis.
    QByteArray axisStates(int axis) { return ask(QByteArray(1, 37)).mid(1 + 3 * axis, 3); }
    double kitPosition(int kit) { return f64(ask(QByteArray(1, 2)).constData() + 62 * kit + 22); }
    template<class Pred>
    bool pollUntil(Pred pred, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (pred())
                return true;
            QThread::msleep(10);
        }
        return pred();
    }
};

QByteArray record(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (int v : bytes)
        putU8(b, static_cast<uint8_t>(v));
    return b;
}

QByteArray pointsRecord(const QList<double> &axis0, int command = 0, int firstNumber = 0)
{
    QByteArray b;
    putU8(b, 11);
    putU32(b, static_cast<uint32_t>(axis0.size()));
    for (int i = 0; i < axis0.size(); ++i) {
        putU32(b, 0);
        putU8(b, static_cast<uint8_t>(command));
        putU8(b, 0);
        putU16(b, static_cast<uint16_t>(firstNumber + i));
        putF64(b, axis0.at(i));
        for (int a = 1; a < 12; ++a)
            putF64(b, 0.0);
    }
    return b;
}

} // namespace

TEST(SimulatorSession, ConfigureEnableJogHomeAndStream)
{
    Session s;
    ASSERT_TRUE(s.sim.isRunning());
    ASSERT_TRUE(s.connect());

    // Home input of kit 0 on digital input 0; kit 0 master of axis 0.
    QByteArray bind = record({16, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9});
    ASSERT_EQ(s.ask(bind).size(), 10);
    s.ask(record({23, 0, 0, 0, 0, 0}));
    QByteArray axis = record({26, 0, 1, 1});
    putF32(axis, 20.0); // homing speed
    putF32(axis, 0.5);  // home offset
    putU8(axis, 1);     // soft limits on
    putF32(axis, 5.0);  // positive limit
    putF32(axis, -5.0); // negative limit
    putU8(axis, 0);     // not to the index
    putF32(axis, 1.0);  // position after homing
    putU8(axis, 0);
    putU8(axis, 1); // limits off while homing
    ASSERT_EQ(axis.size(), 28);
    QByteArray kitCfg = record({21, 0, 0, 0, 0, 0});
    for (double v : {100.0, 500.0, 20000.0, 1000.0, 0.0})
        putF32(kitCfg, v);
    kitCfg += QByteArray(49 - kitCfg.size(), '\0');
    QByteArray virt = record({75, 0, 0, 0});
    for (double v : {3.0, 50.0, -50.0})
        putF32(virt, v);
    EXPECT_TRUE(s.ask(axis + kitCfg + virt).isEmpty());

    // The enable sequence: Disabled, Prepare, Init, Run; the axis runs after its own sequence.
    EXPECT_EQ(s.ask(record({3})), QByteArray::fromHex("0b00"));
    ASSERT_TRUE(s.pollUntil([&] { return s.ctrlState() == 3; }, 5000));
    ASSERT_TRUE(s.pollUntil([&] { return s.axisStates(0).at(2) == axRun; }, 5000));

    // A jog toward the positive soft limit, renewed every link cycle, stops at it.
    s.ask(record({25, 0, 1}));
    QByteArray jog = record({5});
    putF32(jog, 30.0);
    putU8(jog, 0);
    double highest = -1e9;
    for (int i = 0; i < 60; ++i) {
        s.ask(jog);
        highest = std::max(highest, s.kitPosition(0));
        QThread::msleep(16);
    }
    ASSERT_TRUE(s.pollUntil([&] { return std::fabs(s.kitPosition(0) - 5.0) < 1e-3; }, 3000));
    EXPECT_LE(highest, 5.0 + 1e-4);

    // Homing in the positive direction from 5, beyond the switch at 3: the axis starts on the
    // switch, leaves it backwards, goes to its home target and takes the position after homing.
    s.ask(record({7, 0}));
    ASSERT_TRUE(s.pollUntil(
            [&] {
                const QByteArray st = s.axisStates(0);
                return st.at(1) == hmIdle && st.at(0) == hsHomed;
            },
            10000));
    const QByteArray homed = s.axisStates(0);
    EXPECT_EQ(homed.at(2), axRun);
    EXPECT_DOUBLE_EQ(s.kitPosition(0), 1.0);

    // Back to the stream: a synchronisation point at the current position, then a ramp.
    s.ask(record({25, 0, 0}));
    s.ask(pointsRecord({1.0}, 6));
    QElapsedTimer clock;
    clock.start();
    const int total = 2000;
    int sent = 0;
    while (sent < total && clock.elapsed() < 10000) {
        const QByteArray buffer = s.ask(record({12}));
        const int free = int(u32(buffer.constData() + 1));
        QList<double> ramp;
        for (int i = 0; i < free && sent < total && ramp.size() < 30; ++i, ++sent)
            ramp.append(1.0 + 0.001 * (sent + 1));
        if (!ramp.isEmpty())
            s.ask(pointsRecord(ramp, 0, sent - ramp.size()));
        quint64 consumed = 0;
        s.sim.inSimulatorThread([&] { consumed = s.sim.device()->getExternalTrajCtrl()->getConsumedPoints(); });
        // One point per 0.5 ms at most: the simulation never runs ahead of the clock.
        EXPECT_LE(double(consumed), double(clock.elapsed()) * 2.0 + 40.0);
        QThread::msleep(8);
    }
    ASSERT_EQ(sent, total);
    const double last = 1.0 + 0.001 * total;
    ASSERT_TRUE(s.pollUntil([&] { return std::fabs(s.kitPosition(0) - last) < 1e-6; }, 5000));
    // 2001 points at 0.5 ms each take about a second.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(s.ask(record({12})).mid(1, 4), QByteArray::fromHex("c7000000"));
}

// A homing cycle that runs with the soft limits off and is ended early, by its stop or by the
// controller's disable, gives the limits back: the next jog stops at them. A homing direction
// that is neither 0 nor 1 is not taken.
TEST(SimulatorSession, HomingEndedEarlyGivesTheSoftLimitsBack)
{
    Session s;
    ASSERT_TRUE(s.sim.isRunning());
    ASSERT_TRUE(s.connect());

    ASSERT_EQ(s.ask(record({16, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9})).size(), 10);
    s.ask(record({23, 0, 0, 0, 0, 0}));
    auto axisConfig = [](int direction) {
        QByteArray axis = record({26, 0, 1, direction});
        putF32(axis, 20.0); // homing speed
        putF32(axis, 0.0);  // home offset
        putU8(axis, 1);     // soft limits on
        putF32(axis, 5.0);
        putF32(axis, -5.0);
        putU8(axis, 0);
        putF32(axis, 0.0);
        putU8(axis, 0);
        putU8(axis, 1); // limits off while homing
        return axis;
    };
    QByteArray kitCfg = record({21, 0, 0, 0, 0, 0});
    for (double v : {100.0, 500.0, 20000.0, 1000.0, 0.0})
        putF32(kitCfg, v);
    kitCfg += QByteArray(49 - kitCfg.size(), '\0');
    // The home switch far beyond the plus limit: homing runs through the limit toward it.
    QByteArray virt = record({75, 0, 0, 0});
    for (double v : {30.0, 50.0, -50.0})
        putF32(virt, v);
    EXPECT_TRUE(s.ask(axisConfig(1) + kitCfg + virt).isEmpty());

    auto enable = [&] {
        s.ask(record({3}));
        return s.pollUntil([&] { return s.ctrlState() == 3; }, 5000)
               && s.pollUntil([&] { return s.axisStates(0).at(2) == axRun; }, 5000);
    };
    auto homePastThePlusLimit = [&] {
        s.ask(record({7, 0}));
        return s.pollUntil([&] { return s.kitPosition(0) > 6.0; }, 5000);
    };
    auto standing = [&] {
        double last = s.kitPosition(0);
        return s.pollUntil(
                [&] {
                    const double now = s.kitPosition(0);
                    const bool still = std::fabs(now - last) < 1e-9 && s.axisStates(0).at(2) == axRun;
                    last = now;
                    return still;
                },
                5000);
    };
    // A jog renewed every link cycle for 1.2 s; the lowest position it reached.
    auto jogMinus = [&] {
        QByteArray jog = record({5});
        putF32(jog, -30.0);
        putU8(jog, 0);
        double lowest = 1e9;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1200) {
            s.ask(jog);
            lowest = std::min(lowest, s.kitPosition(0));
            QThread::msleep(16);
        }
        s.pollUntil([&] { return std::fabs(s.kitPosition(0) + 5.0) < 1e-3; }, 3000);
        return std::min(lowest, s.kitPosition(0));
    };

    ASSERT_TRUE(enable());
    s.ask(record({25, 0, 1}));

    // Stopped midway.
    ASSERT_TRUE(homePastThePlusLimit());
    s.ask(record({8, 0}));
    ASSERT_TRUE(standing());
    EXPECT_GE(jogMinus(), -5.0 - 1e-4);

    // Ended by the controller's disable; enabled again.
    ASSERT_TRUE(homePastThePlusLimit());
    s.ask(record({4}));
    ASSERT_TRUE(s.pollUntil([&] { return s.ctrlState() == 1; }, 5000));
    // Disabled, the whole axis record is taken; its direction 2 is not.
    EXPECT_TRUE(s.ask(axisConfig(2)).isEmpty());
    int direction = -1;
    s.sim.inSimulatorThread([&] { direction = s.sim.device()->getAxes()->getAxisHomingDirection(0); });
    EXPECT_EQ(direction, 1);
    ASSERT_TRUE(enable());
    ASSERT_TRUE(standing());
    EXPECT_GE(jogMinus(), -5.0 - 1e-4);
}

// The simulated controller's oscilloscope streams, PID settings and autotuning starts, record by
// record through its command layer.
#include "machine/motionkits.h"
#include "protocol/recordbytes.h"
#include "simulator/zerbinudpctrlconnectionhandler.h"
#include "simulator/zerbinvirtualdevice.h"

#include <QElapsedTimer>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

using namespace recbytes;

namespace {

struct ScopeLayer
{
    ZerbinVirtualDevice device{zrbIPK};
    // Built on a pointer to the device, so it must stay declared after it: members are constructed
    // in declaration order and destroyed in reverse.
    ZerbinUdpCtrlConnectionHandler handler{&device};

    // Hands the request straight to the command layer, without a socket; capacity is the room in
    // bytes that the reply may fill.
    QByteArray ask(const QByteArray &request, int capacity = 5120)
    {
        QByteArray reply;
        const int n = handler.onNewDataReceived(request.constData(), request.size(), reply, capacity);
        EXPECT_GE(n, 0);
        return reply;
    }
};

QByteArray streamSource(int scope, int stream, int source, const MotionKitDescriptor &kit)
{
    QByteArray b;
    putOpcode(b, RequestType::ScopeStreamSource);
    putU8(b, uint8_t(scope));
    putU8(b, uint8_t(stream));
    putU8(b, uint8_t(source));
    putU8(b, uint8_t(kit.module.moduleType));
    putU8(b, uint8_t(kit.module.moduleIndex));
    putU8(b, uint8_t(kit.mkNr));
    return b;
}

QByteArray poll()
{
    QByteArray b;
    putOpcode(b, RequestType::ScopeDataPoll);
    return b;
}

// Copies the bytes because a sample's offset need not be aligned for a float. Nothing checks the
// range, so callers establish the record's size first.
float f32At(const QByteArray &b, int offset)
{
    float v = 0.0f;
    std::memcpy(&v, b.constData() + offset, 4);
    return v;
}

} // namespace

TEST(SimulatorScope, StreamsAreSampledAtTheControllersRateOnlyOnceChosen)
{
    ScopeLayer l;
    // Nothing chosen: the empty record.
    EXPECT_EQ(l.ask(poll()), QByteArray::fromHex("14000000"));

    const auto kits = l.device.getMotionKits()->getMotionKitsDescriptors();
    ASSERT_FALSE(kits.isEmpty());
    const MotionKitDescriptor kit = *kits.first();
    l.device.getMotionKits()->setRefVelocity(kit, 12.5);
    // Only stream 1 gets a source. Stream 0 still takes its place in the reply and reads as zeros.
    l.ask(streamSource(0, 1, sdsMKitRefVelocity, kit));
    QElapsedTimer window;
    window.start();
    l.ask(poll()); // the clock starts
    QTest::qWait(30);
    const QByteArray r = l.ask(poll());
    const qint64 windowMs = window.elapsed();
    ASSERT_GE(r.size(), 4);
    EXPECT_EQ(quint8(r[0]), 20);
    EXPECT_EQ(quint8(r[1]), 0); // scope
    EXPECT_EQ(quint8(r[2]), 2); // streams 0 (no source) and 1
    const int n = quint8(r[3]);
    // 1000 per second for at least 30 ms, and no more than the time between the polls holds
    // (which a loaded machine may stretch).
    EXPECT_GE(n, 20);
    EXPECT_LE(n, windowMs + 1);
    // Four header bytes, then one float per stream and sample: 30 samples of 2 streams make 4 + 4
    // * 2 * 30 = 244 bytes.
    ASSERT_EQ(r.size(), 4 + 4 * 2 * n);
    EXPECT_EQ(f32At(r, 4), 0.0f);
    // Samples are grouped by stream, not interleaved. With n = 30, stream 0 starts at byte 4,
    // stream 1 at 124, and its last sample is at 240.
    EXPECT_EQ(f32At(r, 4 + 4 * n), 12.5f);
    EXPECT_EQ(f32At(r, 4 + 4 * (2 * n - 1)), 12.5f);
}

TEST(SimulatorScope, SamplesShrinkToTheReplyRoomAndTheRecordStays)
{
    ScopeLayer l;
    const MotionKitDescriptor kit(ModuleDescriptor(SysModuleIP, 0), 0);
    l.ask(streamSource(0, 2, sdsMKitFollowingError, kit));
    l.ask(poll());
    // Must last well over 5 ms, so that more samples are due than the small reply can hold.
    QTest::qWait(60);
    // Room for 64 bytes: less the header, 60 bytes at 12 per sample of three streams leave exactly
    // 5 samples.
    const QByteArray r = l.ask(poll(), 4 + 4 * 3 * 5);
    ASSERT_EQ(r.size(), 4 + 4 * 3 * 5);
    EXPECT_EQ(quint8(r[2]), 3);
    EXPECT_EQ(quint8(r[3]), 5);
}

TEST(SimulatorScope, PidSettingsAndAutotuningStartsAreKept)
{
    ScopeLayer l;
    QByteArray pid;
    putOpcode(pid, RequestType::MotionKitPid);
    putU8(pid, 0);
    putU8(pid, 0);
    putU8(pid, 3);
    for (double v : {0.05, 0.25, 0.3, 0.02, 0.0002, 0.9})
        putF32(pid, v);
    putI32(pid, 321);
    QByteArray start;
    putOpcode(start, RequestType::AutotuningStart);
    putU8(start, 2);
    putF32(start, 0.75);
    putF32(start, 5.0);
    // Both records travel in one request, so the start is found only if the PID record before it
    // is consumed at its exact length.
    l.ask(pid + start);

    const auto writes = l.device.getPidWrites();
    // Fatal on a mismatch, because first() below needs a non-empty list.
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes.first().kit, MotionKitDescriptor(ModuleDescriptor(SysModuleIP, 0), 3));
    EXPECT_FLOAT_EQ(writes.first().pid.Kp, 0.05f);
    EXPECT_FLOAT_EQ(writes.first().pid.Kff1, 0.0002f);
    EXPECT_FLOAT_EQ(writes.first().pid.outLimit, 0.9f);
    EXPECT_EQ(writes.first().pid.alarmTh, 321);
    const auto starts = l.device.getAutotuningStarts();
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts.first().axis, 2);
    EXPECT_FLOAT_EQ(starts.first().stiffness, 0.75f);
    EXPECT_FLOAT_EQ(starts.first().distance, 5.0f);
}

// The frame writer on its own: pending commands in, request bytes out, golden bytes written
// field by field from the record tables.
#include "link/framewriter.h"
#include "link/linkrecordbuilder.h"
#include "linktestutil.h"

#include <gtest/gtest.h>

using namespace linktest;
using linkrec::Bytes;

namespace {

struct Writer
{
    PendingCommands pending;
    SyncEventCounts sync;
    FrameWriter::LinkState state;
    bool carriedFactoryCal = false;

    Writer(bool configured = true, bool statusReceived = true)
    {
        state.configured = configured;
        state.statusReceived = statusReceived;
    }
    QByteArray pack(bool first = true, bool *more = nullptr)
    {
        FrameWriter writer(pending, sync, state);
        QByteArray frame;
        const bool m = writer.pack(frame, first);
        carriedFactoryCal = writer.carriesFactoryCal();
        if (more)
            *more = m;
        return frame;
    }
};

QByteArray bareFullFrame()
{
    return Bytes(RequestType::DatagramStatsPoll).bytes(linkrec::fullPolls());
}

QByteArray point(int32_t line, uint8_t kind, uint8_t value, uint16_t aux, const QVector<double> &coords)
{
    Bytes b;
    b.i32(line).u8(kind).u8(value).u16(aux);
    for (int i = 0; i < AxesTrajPoint::AxesCount; ++i)
        b.f64(coords.value(i, 0.0));
    return b;
}

std::string spaced(const QByteArray &b)
{
    return b.toHex(' ').toStdString();
}

} // namespace

// One full first frame: the first-frame records, the every-frame records, the queues, a sync
// point ahead of the pending points, the tail and the polls, in that order; everything carried
// leaves the pending commands.
TEST(FrameWriter, FullFirstFrameInPackingOrder)
{
    FakeDelegat axes(2);
    axes.positions = {1.5, -2.0};
    Writer w;
    w.state.axes = &axes;
    const MotionKitDescriptor kit = kitIO1(2);
    PIDRegSettings pid;
    pid.Kp = 1;
    pid.alarmTh = 7;

    w.pending.actualSpindleSpeed = 1.5f;
    w.pending.enable = true;
    w.pending.thcEnable = true;
    w.pending.spindleOuts = std::array<IOPinVal, 3>{IOPinVal(1), IOPinVal(0), IOPinVal::fromFloat(2.5f)};
    w.pending.setMotionKitPid(kit, pid);
    w.pending.setIOPinValue(pinIO1DigOut(5), IOPinVal(1));
    w.pending.stop = true;
    QList<AxesTrajPoint> points{AxesTrajPoint(), AxesTrajPoint()};
    points[0].line = 7;
    points[0].laserPower = -1;
    points[0].pos[0] = 10.0;
    points[1].line = 8;
    points[1].laserPower = 200;
    points[1].auxWord = 3;
    w.pending.points = &points;
    w.sync.pending = 1;

    bool more = true;
    const QByteArray frame = w.pack(true, &more);

    const QByteArray expected = Bytes(RequestType::ActualSpindleSpeed)
                                        .f32(1.5f)
                                        .u8(linkrec::op(RequestType::EnableCtrl))
                                        .u8(linkrec::op(RequestType::ThcEnable))
                                        .boolean(true)
                                        .u8(linkrec::op(RequestType::DatagramStatsPoll))
                                        .u8(linkrec::op(RequestType::SpindleOutputs))
                                        .boolean(true)
                                        .boolean(false)
                                        .f32(2.5f)
                                        .u8(linkrec::op(RequestType::MotionKitPid))
                                        .u8(SysModuleIO)
                                        .u8(1)
                                        .u8(2)
                                        .f32(1)
                                        .f32(0)
                                        .f32(0)
                                        .f32(0)
                                        .f32(0)
                                        .f32(1)
                                        .i32(7)
                                        .u8(linkrec::op(RequestType::SetIOPinValue))
                                        .u32(1)
                                        .u8(SysModuleIO)
                                        .u8(1)
                                        .u8(DigitalPort)
                                        .u8(OutputPort)
                                        .u8(5)
                                        .u8(linkrec::op(RequestType::TrajectoryPoints))
                                        .u32(3)
                                        .bytes(point(-1, FrameWriter::SyncPointKind, 0, 0, {1.5, -2.0}))
                                        .bytes(point(7, 0, 0, 0, {10.0}))
                                        .bytes(point(8, 13, 200, 3, {}))
                                        .u8(linkrec::op(RequestType::Stop))
                                        .bytes(linkrec::fullPolls());
    EXPECT_EQ(spaced(frame), spaced(expected));
    EXPECT_FALSE(more);
    EXPECT_EQ(w.sync.pending, 0);
    EXPECT_EQ(w.sync.inFlight, 1);
    EXPECT_EQ(w.pending.points, nullptr);
    EXPECT_TRUE(points.isEmpty());
    EXPECT_EQ(spaced(w.pack()), spaced(bareFullFrame()));
}

// A later frame of a cycle carries the every-frame records only; the first-frame ones wait.
TEST(FrameWriter, LaterFramesLeaveFirstFrameRecordsPending)
{
    Writer w;
    w.pending.enable = false;
    w.pending.resetMaxErrors = true;
    w.pending.coolantOuts = std::array<IOPinVal, 2>{IOPinVal(0), IOPinVal(1)};
    EXPECT_EQ(spaced(w.pack(false)), spaced(Bytes(RequestType::DatagramStatsPoll)
                                                    .u8(linkrec::op(RequestType::CoolantOutputs))
                                                    .boolean(false)
                                                    .boolean(true)
                                                    .bytes(linkrec::fullPolls())));
    EXPECT_EQ(spaced(w.pack(true)), spaced(Bytes(RequestType::DisableCtrl)
                                                   .u8(linkrec::op(RequestType::ResetMaxErrors))
                                                   .bytes(bareFullFrame())));
}

// Before the link is configured and has its first status, only the module and port queries and
// the one poll go out; everything else waits, and the statistics reset is marked for the first
// full frame.
TEST(FrameWriter, RestrictedFrames)
{
    Writer connected(false, false);
    connected.pending.queryIOPorts(moduleIO(2));
    connected.pending.getModules = true;
    connected.pending.enable = true;
    connected.pending.stop = true;
    EXPECT_EQ(spaced(connected.pack()), spaced(Bytes(RequestType::GetIOPorts)
                                                       .u32(SysModuleIO)
                                                       .u32(2)
                                                       .u8(linkrec::op(RequestType::GetModules))
                                                       .u8(linkrec::op(RequestType::DescriptorPoll))));
    EXPECT_TRUE(connected.pending.resetDatagramStats);

    Writer configured(true, false);
    configured.pending.enable = true;
    EXPECT_EQ(spaced(configured.pack()), spaced(linkrec::configuredPolls()));

    // Now full: what waited goes out, the statistics reset with it.
    connected.state.configured = connected.state.statusReceived = true;
    EXPECT_EQ(spaced(connected.pack()), spaced(Bytes(RequestType::EnableCtrl)
                                                       .u8(linkrec::op(RequestType::ResetDatagramStats))
                                                       .u8(linkrec::op(RequestType::DatagramStatsPoll))
                                                       .u8(linkrec::op(RequestType::Stop))
                                                       .bytes(linkrec::fullPolls())));
}

// A frame never exceeds the controller's buffer: what does not fit ends the frame frame-full and
// goes out in the next frames, in order.
TEST(FrameWriter, WhatDoesNotFitGoesInTheNextFrames)
{
    Writer w;
    QList<AxesTrajPoint> points;
    for (int i = 0; i < 100; ++i) {
        AxesTrajPoint p;
        p.line = i;
        points.append(p);
    }
    w.pending.points = &points;
    for (int i = 0; i < 150; ++i) // 32 bytes each: more than one frame by themselves
        w.pending.setMotionKitPid(kitIO1(i), PIDRegSettings());

    QList<int> lines;
    int pids = 0;
    int frames = 0;
    bool more = true;
    while (more && frames < 10) {
        const QByteArray frame = w.pack(frames == 0, &more);
        ++frames;
        ASSERT_LE(frame.size(), FrameWriter::MaxFrameSize);
        // Walk the frame: the stats poll, PID records, at most one points record, polls.
        int pos = 1;
        while (pos < frame.size() && uint8_t(frame[pos]) == linkrec::op(RequestType::MotionKitPid)) {
            ++pids;
            pos += 32;
        }
        if (pos < frame.size() && uint8_t(frame[pos]) == linkrec::op(RequestType::TrajectoryPoints)) {
            uint32_t n;
            memcpy(&n, frame.constData() + pos + 1, 4);
            for (uint32_t i = 0; i < n; ++i) {
                int32_t line;
                memcpy(&line, frame.constData() + pos + 5 + 104 * i, 4);
                lines.append(line);
            }
            pos += 5 + 104 * int(n);
        }
        EXPECT_EQ(frame.mid(pos), more ? QByteArray() : linkrec::fullPolls()) << "frame " << frames;
    }
    EXPECT_FALSE(more);
    EXPECT_EQ(pids, 150);
    ASSERT_EQ(lines.size(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(lines[i], i);
    EXPECT_GE(frames, 3);
}

// One clear() drops every kind of pending command: the next full frame is the bare frame.
TEST(FrameWriter, ClearedPendingCommandsPackTheBareFrame)
{
    Writer w;
    PendingCommands &p = w.pending;
    QList<AxesTrajPoint> points{AxesTrajPoint()};
    p.enable = true;
    p.actualSpindleSpeed = 1.0f;
    p.spindleTargetRpm = 100.0f;
    p.probeInputIndex = 2;
    p.thcConfig = ThcConfigData();
    p.thcEnable = true;
    p.disableAllSoftLimits = true;
    p.dereferenceEnable = true;
    p.offOutsInEstop = true;
    p.spindleOuts = std::array<IOPinVal, 3>{};
    p.coolantOuts = std::array<IOPinVal, 2>{};
    p.stop = p.unmapAllIOSignals = p.deleteAllMotionKitMaps = p.trajProbingSyncComplete = true;
    p.resetMaxErrors = p.resetDatagramStats = p.firmwareDateTime = p.getModules = p.factoryCalInfo = true;
    p.resetMotionKits();
    p.kitsReset.countdown = 0;
    p.points = &points;
    p.queryIOPorts(moduleIO(1));
    p.bindIOSignal(IOSignalDescriptor::withOwner(iofnHome, 0, kitIO1(1)), pinIO1DigOut(1), false);
    p.unbindIOSignal(IOSignalDescriptor::withOwner(iofnHome, 1, kitIO1(1)));
    p.setIOPinValue(pinIO1DigOut(2), IOPinVal(1));
    p.setEncoderChannel(ModEncChannelCfg());
    p.setMotionKitConfig(PendingCommands::MotionKitCfg());
    p.setMotionKitVirtConfig(PendingCommands::MotionKitVirtCfg());
    p.setMotionKitPid(kitIO1(1), PIDRegSettings());
    p.setMotionKitZeroOffset(kitIO1(1), 1.0);
    p.autoZeroOffsets.append(kitIO1(1));
    p.queryMotionKitInfo(kitIO1(1));
    p.setAxisConfig(PendingCommands::AxisCfg());
    p.mapMotionKit(0, kitIO1(1), false);
    p.axisExtRefSources.append(0);
    p.spindleAxes.append(qMakePair(0, true));
    p.scopeSources.append(PendingCommands::ScopeSrc());
    p.setProbeProtection(true);
    p.manualTrajSyncOut(1, true);
    p.homeAxisInPlace(0);
    p.moveToPosition.append(PendingCommands::MoveToPos());
    p.moduleResets.append(moduleIO(1));
    p.moduleFirmwareStarts.append(qMakePair(moduleIO(1), 16u));
    p.moduleFirmwareChunks.append(PendingCommands::FirmwareChunk());
    p.factoryCalWrites.append(CalROMData());
    p.testEncoderDestinations.append(qMakePair(0, 1));
    p.testPositionResets.append(1);
    p.testerDisplay.append(qMakePair(uint8_t(1), true));
    p.motionKitTestModes.append(qMakePair(0, true));
    p.motionKitTestOutputs.append(qMakePair(0, 1.0f));

    Writer full; // the same commands, packed: far from the bare frame
    full.pending = p;
    QList<AxesTrajPoint> copy = points;
    full.pending.points = &copy;
    EXPECT_GT(full.pack().size(), 600);

    p.clear();
    EXPECT_EQ(spaced(w.pack()), spaced(bareFullFrame()));
    EXPECT_EQ(p.kitsReset.countdown, -1);
    EXPECT_EQ(p.points, nullptr);
    EXPECT_EQ(points.size(), 1); // the sender's list is left alone
}

// The controller's enable and disable: the last request wins, but an enable never replaces a
// disable that has not gone out (the controller takes the connection's motion-kit maps only
// while disabled, and a connection disables a controller an earlier one left enabled). The
// disable goes out first; the enable waits for the first frame of the next cycle, never a later
// frame of the disable's cycle. Steps: D disable, E enable, C clear, F a cycle's first frame,
// L a later frame of a cycle; each frame shows what it carried.
TEST(FrameWriter, AnEnableNeverReplacesADisableThatHasNotGoneOut)
{
    struct Case
    {
        const char *steps;
        const char *frames;
    };
    const Case cases[] = {
            {"D E F F F", "disable enable none"},
            {"E D F F", "disable none"},
            {"D E D F F", "disable none"},
            {"D E E F F F", "disable enable none"},
            {"E E F F", "enable none"},
            {"E D E F F F", "disable enable none"},
            {"D E F L L F F", "disable none none enable none"},
            {"D E F D F F", "disable disable none"},
            {"D E F E F F", "disable enable none"},
            {"D E C F F", "none none"},
            {"D F E F F", "disable enable none"},
    };
    for (const Case &c : cases) {
        Writer w;
        QStringList carried;
        for (const QString &step : QString::fromLatin1(c.steps).split(QLatin1Char(' '))) {
            if (step == QLatin1String("D") || step == QLatin1String("E")) {
                w.pending.requestEnable(step == QLatin1String("E"));
            } else if (step == QLatin1String("C")) {
                w.pending.clear();
            } else {
                const QByteArray frame = w.pack(step == QLatin1String("F"));
                const bool enable = frame.startsWith(char(linkrec::op(RequestType::EnableCtrl)));
                const bool disable = frame.startsWith(char(linkrec::op(RequestType::DisableCtrl)));
                carried << (enable ? "enable" : disable ? "disable" : "none");
            }
        }
        EXPECT_EQ(carried.join(QLatin1Char(' ')), QLatin1String(c.frames)) << c.steps;
    }
}

// A new connection to a controller left enabled: the disable, the map removal and the new maps
// share the first frame, in that order, and the operator's enable asked for meanwhile follows in
// the next cycle, once the maps are in.
TEST(FrameWriter, TheConnectionsMapsGoOutBetweenItsDisableAndALaterEnable)
{
    Writer w;
    w.pending.requestEnable(false);
    w.pending.deleteAllMotionKitMapsRequest();
    for (int k = 0; k < 3; ++k)
        w.pending.mapMotionKit(k, kitIO1(k), false);
    w.pending.requestEnable(true);

    const QByteArray first = w.pack(true);
    const char disable = char(linkrec::op(RequestType::DisableCtrl));
    const char deleteAll = char(linkrec::op(RequestType::DeleteAllMotionKitMaps));
    const char map = char(linkrec::op(RequestType::MapMotionKitToAxis));
    ASSERT_TRUE(first.startsWith(QByteArray(1, disable) + deleteAll)) << spaced(first);
    EXPECT_EQ(first.count(map), 3) << spaced(first);
    EXPECT_EQ(first.indexOf(char(linkrec::op(RequestType::EnableCtrl))), -1) << spaced(first);
    EXPECT_EQ(spaced(w.pack(true)), spaced(Bytes(RequestType::EnableCtrl).bytes(bareFullFrame())));
}

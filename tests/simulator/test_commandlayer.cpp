// The simulated controller's command layer: the record walk and its failures, the replies byte by
// byte, and the configuration records applied to the virtual device.
#include "machine/axes.h"
#include "machine/iosignal.h"
#include "machine/motionkits.h"
#include "protocol/recordbytes.h"
#include "simaxesfixture.h"
#include "simulator/zerbinctrlmanager.h"
#include "simulator/zerbinudpctrlconnectionhandler.h"
#include "simulator/zerbinvirtualdevice.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

using namespace recbytes;
using namespace simtest;

namespace {

constexpr int kReplyCapacity = 5120;

struct Layer
{
    ZerbinVirtualDevice device;
    ZerbinUdpCtrlConnectionHandler handler{&device};
    QByteArray reply;

    explicit Layer(ZerbinType type = zrbIPK) : device(type) { device.cleanup(); }
    int run(const QByteArray &request, int capacity = kReplyCapacity)
    {
        return handler.onNewDataReceived(request.constData(), request.size(), reply, capacity);
    }
    QByteArray ask(const QByteArray &request)
    {
        const int n = run(request);
        EXPECT_GE(n, 0) << request.toHex().constData();
        return reply;
    }
};

QByteArray ops(std::initializer_list<int> opcodes)
{
    QByteArray b;
    for (int op : opcodes)
        putU8(b, static_cast<uint8_t>(op));
    return b;
}

QByteArray padded(int opcode, int length)
{
    QByteArray b(length, '\0');
    b[0] = static_cast<char>(opcode);
    return b;
}

QByteArray points(int n, double x = 0.0)
{
    QByteArray b;
    putU8(b, 11);
    putU32(b, static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) {
        putU32(b, 0);
        putU8(b, 0);
        putU8(b, 0);
        putU16(b, static_cast<uint16_t>(i));
        for (int a = 0; a < 12; ++a)
            putF64(b, a == 0 ? x + 0.001 * i : 0.0);
    }
    return b;
}

QByteArray bindSignal(uint32_t fn, int index, int kind, int kit, int pinPortType, int pinDir, int pinNr,
                      bool inverted = false)
{
    QByteArray b;
    putU8(b, 16);
    putU32(b, fn);
    putU8(b, static_cast<uint8_t>(index));
    putU8(b, static_cast<uint8_t>(kit));
    putU8(b, 0); // owner module IP
    putU8(b, 0); // owner module index 0
    putU8(b, 0); // pin module IP
    putU8(b, 0);
    putU8(b, 0); // owner axis
    putU8(b, static_cast<uint8_t>(pinPortType));
    putU8(b, static_cast<uint8_t>(pinDir));
    putU8(b, static_cast<uint8_t>(pinNr));
    putU8(b, inverted ? 1 : 0);
    putU8(b, static_cast<uint8_t>(kind));
    return b;
}

QByteArray axisConfig(int axis, bool enable, int homingDir, float speed, float offset, bool limits, float plus,
                      float minus, float afterHoming)
{
    QByteArray b;
    putU8(b, 26);
    putU8(b, static_cast<uint8_t>(axis));
    putBool(b, enable);
    putU8(b, static_cast<uint8_t>(homingDir));
    putF32(b, speed);
    putF32(b, offset);
    putBool(b, limits);
    putF32(b, plus);
    putF32(b, minus);
    putU8(b, 0);
    putF32(b, afterHoming);
    putU8(b, 0);
    putU8(b, 0);
    return b;
}

QByteArray mapKit(int kit, int axis, bool slave)
{
    QByteArray b;
    putU8(b, 23);
    putU8(b, 0);
    putU8(b, 0);
    putU8(b, static_cast<uint8_t>(kit));
    putU8(b, static_cast<uint8_t>(axis));
    putBool(b, slave);
    return b;
}

} // namespace

TEST(CommandLayer, RecordLengthsFollowTheProtocolTable)
{
    // Every known fixed-length record is stepped over by exactly its length: a datagram-counter
    // poll behind it is still found.
    const struct
    {
        int length;
        std::initializer_list<int> opcodes;
    } table[] = {
            {1, {1,  2,  3,  4,  10, 12, 13, 15, 17, 20, 24, 27, 31, 34,
                 35, 36, 37, 38, 47, 51, 52, 56, 60, 72, 73, 76, 80, 82}},
            {2, {7, 8, 28, 33, 41, 42, 43, 46, 59, 62, 63, 67, 74, 86}},
            {3, {25, 64, 66, 69, 77, 79, 83}},
            {4, {58, 61}},
            {5, {29, 78}},
            {6, {5, 23, 40, 84, 85}},
            {7, {57, 65, 70}},
            {8, {55}},
            {9, {14, 30, 53, 54}},
            {10, {6, 19, 32, 39, 45}},
            {11, {18}},
            {16, {75}},
            {17, {16}},
            {27, {71}},
            {28, {26}},
            {31, {44}},
            {32, {22}},
            {49, {21}},
            {193, {81}},
    };
    int known = 0;
    for (const auto &row : table) {
        for (int op : row.opcodes) {
            Layer l;
            EXPECT_EQ(ZerbinUdpCtrlConnectionHandler::fixedRecordLength(op), row.length) << op;
            const int n = l.run(padded(op, row.length) + ops({51}));
            ASSERT_GE(n, 9) << op;
            EXPECT_EQ(l.reply.right(9).at(0), 19) << op;
            ++known;
        }
    }
    EXPECT_EQ(known, 80);
    // Probing start: 6 + 8 x its count byte.
    Layer l;
    QByteArray probing = padded(9, 6 + 8 * 3);
    probing[1] = 3;
    EXPECT_EQ(l.run(probing + ops({51})), 9);

    for (int op : {0, 48, 49, 50, 68, 87, 128, 200, 255}) {
        Layer u;
        EXPECT_EQ(u.run(ops({op})), -2) << op;
        EXPECT_EQ(ZerbinUdpCtrlConnectionHandler::fixedRecordLength(op), 0);
    }
}

TEST(CommandLayer, WalkExecutesInOrderAndFailsWholeRequests)
{
    Layer l;
    // Status and buffer polls: 41 + 12 bytes.
    ASSERT_EQ(l.run(ops({34, 12})), 53);
    EXPECT_EQ(l.reply.at(0), 10);
    EXPECT_EQ(l.reply.at(41), 3);
    EXPECT_EQ(u32(l.reply.constData() + 42), 199u);

    // A third record with an unknown opcode: the two before it ran, nothing is answered.
    EXPECT_EQ(l.run(ops({43, 1}) + ops({12, 48, 34})), -2);
    EXPECT_TRUE(l.device.getAxesManager()->isDisableAllSoftLimits());

    // Motion data needs 62 bytes per kit: with one byte short nothing of it is written.
    EXPECT_EQ(l.run(ops({2}), 6 * 62 - 1), -1);
    EXPECT_TRUE(l.reply.isEmpty());
    EXPECT_EQ(l.run(ops({2}), 6 * 62), 6 * 62);

    // The counters: the current request counts before the reset.
    l.run(ops({52}));
    ASSERT_EQ(l.run(ops({51, 52, 51})), 18);
    EXPECT_EQ(u32(l.reply.constData() + 1), 1u);
    EXPECT_EQ(u32(l.reply.constData() + 5), 0u);
    EXPECT_EQ(u32(l.reply.constData() + 10), 0u);
    EXPECT_EQ(u32(l.reply.constData() + 14), 0u);
    // The request before counted as one with data.
    ASSERT_EQ(l.run(ops({51})), 9);
    EXPECT_EQ(u32(l.reply.constData() + 1), 1u);
    EXPECT_EQ(u32(l.reply.constData() + 5), 1u);
    EXPECT_EQ(l.run(QByteArray()), 0);

    // Points with a count of 0: a 5-byte record, nothing queued, the walk goes on.
    ASSERT_EQ(l.run(points(0) + ops({12})), 12);
    EXPECT_EQ(l.device.getExternalTrajCtrl()->getQueuedPoints(), 0);
}

TEST(CommandLayer, RecordsRunningPastThePayloadAreRejected)
{
    Layer l;
    // A points record whose count claims more points than the payload holds: nothing is read.
    QByteArray shortPoints = points(2);
    shortPoints.chop(1);
    EXPECT_EQ(l.run(shortPoints), -2);
    EXPECT_EQ(l.device.getExternalTrajCtrl()->getQueuedPoints(), 0);
    // A count so large that 104 x n overflows 32 bits.
    QByteArray huge = points(1);
    huge[1] = huge[2] = huge[3] = huge[4] = char(0xFF);
    EXPECT_EQ(l.run(huge), -2);
    // Cut-off fixed records and count fields.
    EXPECT_EQ(l.run(padded(26, 27)), -2);
    EXPECT_EQ(l.run(ops({11, 1, 0})), -2);
    EXPECT_EQ(l.run(ops({9})), -2);
    EXPECT_EQ(l.run(ops({12}) + padded(21, 48)), -2);
    EXPECT_EQ(l.device.getExternalTrajCtrl()->getQueuedPoints(), 0);
}

TEST(CommandLayer, PointsBeyondTheRingAreCountedAndDropped)
{
    Layer l;
    ASSERT_EQ(l.run(points(350, 1.0)), 0);
    EXPECT_EQ(l.device.getExternalTrajCtrl()->getQueuedPoints(), 300);
    EXPECT_EQ(l.handler.getDroppedPoints(), 50u);
    EXPECT_EQ(l.device.getExternalTrajCtrl()->getDroppedPoints(), 50u);
    ASSERT_EQ(l.run(ops({12})), 12);
    EXPECT_EQ(u32(l.reply.constData() + 1), 0u);
    EXPECT_FLOAT_EQ(f32(l.reply.constData() + 5), 300 * 0.0005f / 0.1f);
}

TEST(CommandLayer, FixedRepliesPerModel)
{
    for (ZerbinType type : {zrbIPK, zrbIPR, zrbIPW}) {
        Layer l(type);
        const int kits = type == zrbIPW ? 4 : 6;

        QByteArray r = l.ask(ops({1}));
        ASSERT_EQ(r.size(), 85);
        EXPECT_EQ(r.at(0), 1);
        EXPECT_EQ(r.mid(1, 69), l.device.getDeviceInfo());
        EXPECT_EQ(r.mid(70, 15), l.device.getCapabilities());
        EXPECT_EQ(int(r.at(1 + 33)), kits);

        r = l.ask(ops({15}));
        EXPECT_EQ(r, QByteArray::fromHex("0400000400").replace(4, 1, QByteArray(1, char(kits))));

        r = l.ask(padded(14, 9));
        const int dig[2] = {type == zrbIPW ? 16 : 32, type == zrbIPW ? 8 : 16};
        ASSERT_EQ(r.size(), 28);
        EXPECT_EQ(r.mid(0, 7), QByteArray::fromHex("05010000000000").replace(6, 1, QByteArray(1, char(dig[0]))));
        EXPECT_EQ(r.mid(7, 7), QByteArray::fromHex("05010001000000").replace(6, 1, QByteArray(1, char(dig[1]))));
        EXPECT_EQ(r.mid(14, 7), QByteArray::fromHex("05010100000002"));
        EXPECT_EQ(r.mid(21, 7), QByteArray::fromHex("05010101000002"));

        r = l.ask(ops({2}));
        ASSERT_EQ(r.size(), 62 * kits);
        for (int k = 0; k < kits; ++k) {
            EXPECT_EQ(r.at(62 * k), 2);
            EXPECT_EQ(int(r.at(62 * k + 3)), k);
        }
    }

    Layer l;
    const struct
    {
        QByteArray request;
        QByteArray reply;
    } fixed[] = {
            {ops({27}), QByteArray::fromHex("090000")},
            {ops({28, 7}), QByteArray::fromHex("110101070000")},
            {ops({40, 3, 0, 0, 0, 0}), QByteArray::fromHex("100103")},
            {ops({56}), QByteArray::fromHex("14000000")},
            {ops({58, 0, 0, 2}), QByteArray::fromHex("150000020100000000")},
            {ops({61, 0, 0, 5}), QByteArray::fromHex("18000005") + QByteArray::fromHex("00ca9a3b") + QByteArray(1, 0)},
            {ops({38}), QByteArray::fromHex("0e000001000532") + QByteArray(4, 0)},
            {ops({35}), QByteArray(1, 12) + QByteArray(49, 0)},
            {ops({60}), QByteArray(1, 23) + QByteArray(70, 0)},
            {ops({72}), QByteArray(1, 25) + QByteArray(88, 0)},
            {ops({80}), QByteArray(1, 27) + QByteArray(194, 0)},
            {ops({82}), QByteArray(1, 28) + QByteArray(60, 0)},
            {ops({76}), QByteArray(1, 26) + QByteArray("Jan 12 2022 12:57:59").leftJustified(32, '\0')},
    };
    for (const auto &f : fixed)
        EXPECT_EQ(l.ask(f.request), f.reply) << f.request.toHex().constData();

    // Axis states: 12 x (homing status, homing state, axis state).
    const QByteArray states = l.ask(ops({37}));
    ASSERT_EQ(states.size(), 37);
    EXPECT_EQ(states.at(0), 13);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(states.mid(1 + 3 * i, 3), QByteArray(3, 0));

    // Buffer record of an empty buffer.
    EXPECT_EQ(l.ask(ops({12})), QByteArray::fromHex("03c7000000000000000000 00").replace(" ", ""));
}

TEST(CommandLayer, StatusRecordCarriesEventsOnce)
{
    Layer l;
    QByteArray r = l.ask(ops({34}));
    ASSERT_EQ(r.size(), 41);
    QByteArray expected(41, '\0');
    expected[0] = 10;
    expected[1] = 1; // Disabled
    expected[2] = 5;
    std::memcpy(expected.data() + 3, "\x00\x80\x00\x00", 4);
    QByteArray floats;
    putF32(floats, 5.0);
    putF32(floats, 24.0);
    putF32(floats, 35.0);
    expected.replace(7, 12, floats);
    expected[19] = 1;
    EXPECT_EQ(r, expected);

    // A homing refusal (the axis is not running) is reported once: code 3 on axis 4.
    l.ask(ops({7, 4}));
    r = l.ask(ops({34}));
    EXPECT_EQ(r.at(19), 12);
    EXPECT_EQ(r.at(34), 3);
    EXPECT_EQ(r.at(35), 4);
    EXPECT_EQ(l.ask(ops({34})).at(19), 1);

    // A tripped limit: the kit's Limit++ signal.
    l.device.getAxes()->setAxisMotionKit(0, kit(2), true);
    l.ask(ops({25, 0, 1})); // the kit on its own generator: no streamed point moves it
    ASSERT_EQ(l.ask(bindSignal(iofnLimitP, 0, 9, 2, 0, 0, 7)).size(), 10);
    l.device.getAxesManager()->setStepClock([] { return qint64(0); });
    l.device.getAxesManager()->setEnable(true);
    l.device.getMotionKits()->setVirtLimitPlusSwPos(kit(2), 1.0);
    l.device.getMotionKits()->setMotionPosition(kit(2), 2.0f);
    l.device.getAxesManager()->runSteps(1);
    r = l.ask(ops({34}));
    EXPECT_EQ(r.at(19), 3);
    EXPECT_EQ(r.at(22), 9);
    EXPECT_EQ(r.at(23), 2);
    EXPECT_EQ(r.at(24), 0);
    EXPECT_EQ(r.at(25), 0);
    EXPECT_EQ(u16(r.constData() + 26), 4);
    EXPECT_EQ(l.ask(ops({34})).at(19), 1);
}

TEST(CommandLayer, EnableSequenceReachesRunAndDisableReturns)
{
    Layer l;
    ASSERT_EQ(l.ask(ops({3})), QByteArray::fromHex("0b00"));
    QList<int> seen;
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                const int state = l.ask(ops({34})).at(1);
                if (seen.isEmpty() || seen.last() != state)
                    seen.append(state);
                return state == zcsRun;
            },
            30000));
    EXPECT_EQ(seen, (QList<int>{1, 2, 0, 3}));
    l.ask(ops({4}));
    EXPECT_EQ(l.ask(ops({34})).at(1), 1);
}

TEST(CommandLayer, IOSignalBindingAndPins)
{
    Layer l;
    // Owner kind 5 with function 7: the trajectory control's trigger input.
    QByteArray r = l.ask(bindSignal(iofnTrajTrig, 2, 5, 0, 0, 0, 9));
    EXPECT_EQ(r, QByteArray::fromHex("07070000000200000001"));
    const IOSignal *trig = l.device.getExternalTrajCtrl()->getTriggerInputs().at(2);
    EXPECT_TRUE(trig->getPin() == pin(DigitalPort, InputPort, 9));
    // Function 8 with that kind has no owner: still answered with the type-7 record.
    r = l.ask(bindSignal(iofnProbe, 0, 5, 0, 0, 0, 9));
    EXPECT_EQ(r, QByteArray::fromHex("07080000000000000001"));
    // A signal the device does not have (spindle index 1) is answered alike.
    r = l.ask(bindSignal(iofnSpindleCw, 1, 3, 0, 0, 1, 2));
    EXPECT_EQ(r.size(), 10);
    EXPECT_EQ(r.at(9), 1);
    // A reply without room fails before binding.
    l.handler.onNewDataReceived(bindSignal(iofnSpindleCw, 0, 3, 0, 0, 1, 2).constData(), 17, l.reply, 9);
    EXPECT_FALSE(l.device.getIOSignalMap()
                         ->findSignal(IOSignalDescriptor::withOwner(iofnSpindleCw, 0, SpindleDescriptor()))
                         ->isAssigned());

    // Spindle outputs through the bound pins, and pin values read back.
    l.ask(bindSignal(iofnSpindleCw, 0, 3, 0, 0, 1, 2));
    QByteArray spindle;
    putU8(spindle, 65);
    putU8(spindle, 1);
    putU8(spindle, 0);
    putU32(spindle, 0x12345678);
    QByteArray setPin;
    putU8(setPin, 19);
    putU32(setPin, 1);
    putU8(setPin, 0);
    putU8(setPin, 0);
    putU8(setPin, 0);
    putU8(setPin, 0);
    putU8(setPin, 9);
    r = l.ask(spindle + setPin + ops({20}));
    // Four port records: 7 + 4 x pins each.
    ASSERT_EQ(r.size(), (7 + 4 * 32) + (7 + 4 * 16) + (7 + 8) + (7 + 8));
    EXPECT_EQ(r.mid(0, 7), QByteArray::fromHex("08000000000020"));
    EXPECT_EQ(u32(r.constData() + 7 + 4 * 9), 1u); // digital input 9 set by 19
    const int outputs = 7 + 4 * 32;
    EXPECT_EQ(r.mid(outputs, 7), QByteArray::fromHex("08000000010010"));
    EXPECT_EQ(u32(r.constData() + outputs + 7 + 4 * 2), 1u); // spindle CW on output 2
    // Every port record must fit whole: one byte short fails the request.
    EXPECT_EQ(l.run(ops({20}), r.size() - 1), -1);

    // Unbinding: by the same owner; an unknown owner kind is refused without harm.
    QByteArray unmap;
    putU8(unmap, 18);
    putU32(unmap, iofnSpindleCw);
    putU8(unmap, 0);
    putU8(unmap, 0);
    putU8(unmap, 0);
    putU8(unmap, 0);
    putU8(unmap, 3);
    putU8(unmap, 0);
    QByteArray badUnmap = unmap;
    badUnmap[9] = 1;
    EXPECT_EQ(l.run(badUnmap + unmap), 0);
    EXPECT_FALSE(l.device.getIOSignalMap()
                         ->findSignal(IOSignalDescriptor::withOwner(iofnSpindleCw, 0, SpindleDescriptor()))
                         ->isAssigned());
}

TEST(CommandLayer, ConfigurationRecordsRespectTheControllerState)
{
    Layer l;
    Axes *axes = l.device.getAxes();
    MotionKits *kits = l.device.getMotionKits();
    EXPECT_EQ(l.run(axisConfig(1, true, 1, 12.5f, 0.25f, true, 100.0f, -5.0f, 3.0f) + mapKit(1, 1, false)
                    + mapKit(3, 1, true)),
              0);
    EXPECT_TRUE(axes->getAxisEnable(1));
    EXPECT_EQ(axes->getAxisHomingDirection(1), 1);
    EXPECT_DOUBLE_EQ(axes->getAxisHomingSpeed(1), 12.5);
    EXPECT_DOUBLE_EQ(axes->getAxisHomeOffset(1), 0.25);
    EXPECT_DOUBLE_EQ(axes->getAxisAfterHomingPosition(1), 3.0);
    EXPECT_TRUE(axes->getAxisPosLimitEnable(1));
    EXPECT_EQ(axes->getAxisMotionKits(1), (QList<MotionKitDescriptor>{kit(1), kit(3)}));

    // Motion-kit configuration and virtual switches; a kit the model lacks is ignored.
    QByteArray kitCfg(49, '\0');
    kitCfg[0] = 21;
    kitCfg[3] = 3;
    QByteArray f;
    putF32(f, 250.0);
    putF32(f, 900.0);
    putF32(f, 1.0); // jerk limits below 2 become 2
    kitCfg.replace(6, 12, f);
    QByteArray missingKit = kitCfg;
    missingKit[3] = 9;
    QByteArray virt;
    putU8(virt, 75);
    putU8(virt, 0);
    putU8(virt, 0);
    putU8(virt, 3);
    putF32(virt, 1.5);
    putF32(virt, 20.0);
    putF32(virt, -20.0);
    EXPECT_EQ(l.run(kitCfg + missingKit + virt), 0);
    EXPECT_DOUBLE_EQ(kits->getVelocityLimit(kit(3)), 250.0);
    EXPECT_DOUBLE_EQ(kits->getAccelLimit(kit(3)), 900.0);
    EXPECT_DOUBLE_EQ(kits->getJerkLimit(kit(3)), 2.0);
    EXPECT_DOUBLE_EQ(kits->getVirtHomeSwPos(kit(3)), 1.5);
    EXPECT_DOUBLE_EQ(kits->getVirtLimitPlusSwPos(kit(3)), 20.0);
    EXPECT_DOUBLE_EQ(kits->getVirtLimitMinusSwPos(kit(3)), -20.0);

    // In Run only the soft limits are taken, and mappings are refused.
    ZerbinCtrlManager *ctrl = l.device.getCtrlManager();
    ctrl->setEnable(true);
    ctrl->nextState_SLOT();
    ctrl->nextState_SLOT();
    ctrl->nextState_SLOT();
    ASSERT_EQ(ctrl->getState(), zcsRun);
    EXPECT_EQ(l.run(axisConfig(1, false, 0, 99.0f, 9.0f, false, 7.0f, -7.0f, 9.0f) + mapKit(3, 2, false)), 0);
    EXPECT_FALSE(axes->getAxisPosLimitEnable(1));
    EXPECT_DOUBLE_EQ(axes->getAxisPosLimitPlus(1), 7.0);
    EXPECT_DOUBLE_EQ(axes->getAxisPosLimitMinus(1), -7.0);
    EXPECT_TRUE(axes->getAxisEnable(1));
    EXPECT_DOUBLE_EQ(axes->getAxisHomingSpeed(1), 12.5);
    EXPECT_TRUE(axes->getAxisMotionKits(2).isEmpty());
    ctrl->setEnable(false);

    // A negative axis (0x80 and above) unmaps, whatever the slave flag says.
    EXPECT_EQ(l.run(mapKit(3, 0x80, true)), 0);
    EXPECT_EQ(axes->getAxisMotionKits(1), (QList<MotionKitDescriptor>{kit(1)}));
    EXPECT_EQ(l.run(ops({24})), 0);
    EXPECT_TRUE(axes->getAxisMotionKits(1).isEmpty());
}

TEST(CommandLayer, AxisCommandsReachTheAxesManager)
{
    Layer l;
    ZerbinAxesManager *m = l.device.getAxesManager();
    l.device.getAxes()->setAxisMotionKit(0, kit(0), true);
    // Reference source 1: the kits run their own generators; 0: they follow the points.
    l.run(ops({25, 0, 1}));
    EXPECT_EQ(l.device.getMotionKits()->isExternalMode(kit(0)), 0);
    QByteArray jog;
    putU8(jog, 5);
    putF32(jog, 10.0);
    putU8(jog, 0);
    l.run(jog);
    EXPECT_EQ(l.device.getMotionKits()->getMotionKit(kit(0))->getSimState(), MotionKit::SimVelocityMove);
    l.run(ops({25, 0, 0}));
    EXPECT_EQ(l.device.getMotionKits()->isExternalMode(kit(0)), 1);
    l.run(ops({43, 1}));
    EXPECT_TRUE(m->isDisableAllSoftLimits());
    l.run(ops({43, 0}));
    EXPECT_FALSE(m->isDisableAllSoftLimits());
    // Coolant through the map: nothing bound, nothing written, nothing fails.
    EXPECT_EQ(l.run(ops({66, 1, 1})), 0);
    // Commands for axes the device does not have change nothing.
    EXPECT_EQ(l.run(ops({7, 200, 8, 200, 25, 77, 1})), 0);
}

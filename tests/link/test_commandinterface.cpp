// Pending state of the command slots: latest values, queue coalescing and function requests.
#include "linktestutil.h"
#include "machine/autonomousfunction.h"

#include <gtest/gtest.h>

using namespace linktest;

namespace {

// The records of one full frame between the datagram poll and the status polls.
QByteArray body(InlineLink &link)
{
    // Packing a frame takes the pending commands with it, so a second call shows only what is
    // left. The cut is made at the first byte 51 (0x33), the datagram poll. Records packed ahead
    // of that poll are lost here, which is why some tests below compare the whole frame instead.
    const QByteArray f = link.frame();
    const int start = f.indexOf(char(51)) + 1;
    return f.mid(start, f.size() - start - fullPolls().size());
}

} // namespace

TEST(CommandInterface, ReplaceByTarget)
{
    InlineLink link;
    PIDRegSettings a, b;
    a.alarmTh = 1;
    b.alarmTh = 2;
    link.hc.setMotionKitPidSettings_SLOT(kitIO1(0), a);
    link.hc.setMotionKitPidSettings_SLOT(kitIO1(1), a);
    link.hc.setMotionKitPidSettings_SLOT(kitIO1(0), b);
    const QByteArray r = body(link);
    // Three calls leave two records of 32 bytes. Each has the opcode, three bytes of kit address
    // and the settings, whose last four bytes hold alarmTh in little-endian order: 1 for kit 1, 2
    // for kit 0.
    ASSERT_EQ(r.size(), 64);
    EXPECT_EQ(r.mid(0, 4), hex("16 010101")); // kit 1 first: the replaced entry went to the end
    EXPECT_EQ(r.mid(28, 4), hex("01000000"));
    EXPECT_EQ(r.mid(32, 4), hex("16 010100"));
    EXPECT_EQ(r.mid(60, 4), hex("02000000"));

    link.hc.setIOPinValue_SLOT(pinIO1DigOut(3), IOPinVal(1));
    link.hc.setIOPinValue_SLOT(pinIO1DigOut(3), IOPinVal(0));
    // Only the later value, 0, is sent for pin 3; the pending 1 was replaced.
    EXPECT_EQ(body(link), hex("13 00000000 01 01 00 01 03"));
}

// Set and reset of one signal share a single pending entry and the later call wins, in either
// order: 11 bytes with opcode 18 for a reset, 17 bytes with opcode 16 for a set. Signals have to
// be matched by value, or the two descriptors would leave two records.
TEST(CommandInterface, OnePendingActionPerIOSignal)
{
    const auto sig = IOSignalDescriptor::withOwner(iofnHome, 0, kitIO1(2));
    const auto same = IOSignalDescriptor::withOwner(iofnHome, 0, kitIO1(2)); // equal, other owner object
    InlineLink link;
    link.hc.setIOSignal_SLOT(sig, pinIO1DigOut(1), false);
    link.hc.resetIOSignal_SLOT(same);
    QByteArray r = body(link);
    EXPECT_EQ(r.size(), 11);
    EXPECT_EQ(r[0], char(18));

    link.hc.resetIOSignal_SLOT(sig);
    link.hc.setIOSignal_SLOT(same, pinIO1DigOut(1), false);
    r = body(link);
    EXPECT_EQ(r.size(), 17);
    EXPECT_EQ(r[0], char(16));

    link.hc.setIOSignal_SLOT(sig, pinIO1DigOut(1), false);
    link.hc.unmapAllIOSignals_SLOT();
    // Unmapping everything drops the pending set as well. Its record 0x11 goes ahead of the
    // datagram poll, where body() would cut it off.
    EXPECT_EQ(link.frame(), hex("11 33") + fullPolls());
}

TEST(CommandInterface, KitToAxisMaps)
{
    InlineLink link;
    link.hc.mapMotionKitToAxis_SLOT(1, kitIO1(0), false);
    link.hc.deleteMotionKitToAxisMap_SLOT(kitIO1(0));
    // A delete travels as a map record with axis 0xff. It does not replace the pending map of the
    // same kit: both go out, in call order. A second map, as below, does replace the first.
    EXPECT_EQ(body(link), hex("17 010100 01 00 17 010100 ff 00"));

    link.hc.mapMotionKitToAxis_SLOT(1, kitIO1(0), false);
    link.hc.mapMotionKitToAxis_SLOT(2, kitIO1(0), true);
    EXPECT_EQ(body(link), hex("17 010100 02 01"));

    link.hc.mapMotionKitToAxis_SLOT(2, kitIO1(0), true);
    link.hc.deleteAllMotionToAxisMaps_SLOT();
    EXPECT_EQ(link.frame(), hex("18 33") + fullPolls());
}

TEST(CommandInterface, UniqueAndAppendQueues)
{
    InlineLink link;
    link.hc.getMotionKitInfo_SLOT(kitIO1(0));
    link.hc.getMotionKitInfo_SLOT(kitIO1(0));
    link.hc.motionKitAutoZeroOffset_SLOT(kitIO1(0));
    link.hc.motionKitAutoZeroOffset_SLOT(kitIO1(0));
    link.hc.homeAxisInPlace_SLOT(1);
    link.hc.homeAxisInPlace_SLOT(1);
    // Only the info request 0x3a is queued once per call; the repeated auto-zero (0x3d) and
    // home-in-place (0x4a) requests collapse into one record each.
    EXPECT_EQ(body(link), hex("3a 010100 3a 010100 3d 010100 4a 01"));
}

TEST(CommandInterface, OneRecordPerFrameQueues)
{
    InlineLink link;
    link.hc.axisMoveToPosition_SLOT(0, 1.0f, 2.0f);
    link.hc.axisMoveToPosition_SLOT(1, 1.0f, 2.0f);
    link.hc.manualSetTrajSyncOut_SLOT(0, true);
    link.hc.manualSetTrajSyncOut_SLOT(1, false);
    // Each frame takes one entry from both queues, so two calls of each kind need two frames and
    // the third is empty. The move record holds the float arguments in reverse, 2.0 (00000040)
    // before 1.0 (0000803f), and then the axis.
    EXPECT_EQ(body(link), hex("40 00 01 06 00000040 0000803f 00"));
    EXPECT_EQ(body(link), hex("40 01 00 06 00000040 0000803f 01"));
    EXPECT_TRUE(body(link).isEmpty());
}

TEST(CommandInterface, ManualSyncOutputQueueOverflow)
{
    InlineLink link;
    LogCapture log;
    // The size is tested before the new request is added. The 1001st call still finds 1000 entries
    // and passes; the 1002nd finds 1001, clears the list and then queues itself, so output 5 is
    // the only record left to send.
    for (int i = 0; i < 1001; ++i)
        link.hc.manualSetTrajSyncOut_SLOT(i % 8, true);
    EXPECT_FALSE(log.contains("List CLEARED"));
    link.hc.manualSetTrajSyncOut_SLOT(5, false); // the 1002nd call
    EXPECT_TRUE(log.contains("_manualSetTrajSyncOut.size() > 1000! List CLEARED! Requests lost!"));
    EXPECT_EQ(body(link), hex("40 05 00"));
    EXPECT_TRUE(body(link).isEmpty());
}

TEST(CommandInterface, TestModeOnlyOnTheFirstIPModule)
{
    InlineLink link;
    LogCapture log;
    link.hc.setMotionKitTestMode_SLOT(MotionKitDescriptor(ModuleDescriptor(SysModuleIP, 1), 0), true);
    link.hc.setMotionKitTestOutputVal_SLOT(kitIO1(0), 1.0f);
    // Both calls are refused, one for an IP module with index 1, the other for an IO module. Each
    // logs the message once and queues nothing.
    EXPECT_EQ(log.count("currently test mode is supported only on Zerbin/IP[0] module motionkits"), 2);
    EXPECT_TRUE(body(link).isEmpty());
}

TEST(CommandInterface, JogAndHomingRequests)
{
    FakeDelegat axes(2);
    InlineLink link;
    link.hc.setDriverDelegat_SLOT(&axes);
    link.hc.configurationFinished_SLOT();
    // Per axis handwheel, jog, homing, autotuning and parallel move, then the one probing function.
    ASSERT_EQ(link.hc.getAllFunctions().size(), 11);

    const auto jogRecord = [](float v, int axis) {
        return hex("05") + QByteArray(reinterpret_cast<const char *>(&v), 4) + QByteArray(1, char(axis));
    };
    link.hc.startJog_SLOT(0, 5);
    EXPECT_EQ(link.frame(), hex("19 00 01") + jogRecord(5, 0) + hex("33") + fullPolls());
    link.hc.startJog_SLOT(0, 10); // same direction: taken and restarted
    EXPECT_EQ(link.frame(), hex("19 00 01") + jogRecord(10, 0) + hex("33") + fullPolls());
    link.hc.startJog_SLOT(0, -10); // reversal while running: ignored
    link.hc.startJog_SLOT(0, 0);
    // The jog record is repeated in every frame while the jog runs, but the leading 19 00 01 comes
    // only after a request that was taken. Neither the reversal nor the zero speed was, so speed
    // 10 goes on; stopJog_SLOT is what brings it to 0.
    EXPECT_EQ(link.frame(), jogRecord(10, 0) + hex("33") + fullPolls());
    link.hc.stopJog_SLOT(0);
    EXPECT_EQ(link.frame(), hex("19 00 01") + jogRecord(0, 0) + hex("33") + fullPolls());

    // An axis without functions is ignored.
    link.hc.startHomingAxis_SLOT(2);
    link.hc.startHomingAxis_SLOT(-1);
    link.hc.startJog_SLOT(5, 1);
    link.hc.startAutotuningAxis_SLOT(2, 1, 1);
    link.hc.startMPG_SLOT(0, 1, 1); // controller not running: nothing
    EXPECT_TRUE(link.hc.isHomingActive(0) == false && link.hc.isHomingActive(2) == false);

    link.hc.startHomingAxis_SLOT(1);
    // Homing counts as active from the call on, before any frame has carried it.
    EXPECT_TRUE(link.hc.isHomingActive(1));
    link.hc.stopDevice_SLOT();
    EXPECT_TRUE(link.hc.isStopRequested());
    const QByteArray f = link.frame();
    EXPECT_TRUE(f.contains(hex("19 01 01 08 01"))); // stopped before its start was ever sent
    EXPECT_FALSE(f.contains(hex("07 01")));
    EXPECT_TRUE(f.contains(hex("49") + fullPolls()));
}

TEST(CommandInterface, MotionKitResetHandshake)
{
    InlineLink link;
    link.hc.resetMotionKits_SLOT();
    link.hc.resetMotionKits_SLOT(); // still counting down: no new handshake
    // The second call leaves the countdown at 1: repeated resets do not add up.
    EXPECT_EQ(link.hc.getKitsResetCountdown(), 1);
    EXPECT_FALSE(link.frame().contains(char(31)));
}

// Queued commands are dropped when the link disconnects and when it connects anew, so that a
// command meant for one controller never reaches the next.
TEST(CommandInterface, QueuesAreClearedOnDisconnect)
{
    InlineLink link;
    QList<AxesTrajPoint> points{AxesTrajPoint()};
    link.hc.executePoints_SLOT(&points);
    link.hc.homeAxisInPlace_SLOT(1);
    link.hc.axisMoveToPosition_SLOT(1, 1.0f, 1.0f);
    link.hc.setIOPinValue_SLOT(pinIO1DigOut(1), IOPinVal(1));
    link.hc.disconnect_SLOT();
    EXPECT_FALSE(link.hc.isConnected());
    EXPECT_EQ(link.hc.getPendingPoints(), nullptr);
    // Sets the connected, configured and status flags directly, so that a full frame is packed
    // again. Its empty body shows that none of the four commands queued above survived.
    link.hc.setLinkState(true, true, true, ZerbinDescriptor());
    EXPECT_EQ(link.frame(), hex("33") + fullPolls());
}

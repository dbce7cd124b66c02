// Golden bytes of every request record, written from the record tables.
#include "linktestutil.h"
#include "machine/autonomousfunction.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace linktest;

namespace {

// One row of the table test. Running call on a fresh link must give a frame made of firstOnly, the
// byte 33 (decimal 51), body and the full status polls, in that order. A row fills the side its
// record belongs to and leaves the other as an empty string, which adds no bytes.
struct RecordCase
{
    const char *name;
    // Makes the request through the public slots. Rows whose lambdas capture by reference rely on
    // kit, pin, cal and ipKit living in the test body until the loop has finished.
    std::function<void(HardwareConnector &)> call;
    const char *firstOnly; // records that go before the datagram statistics poll
    const char *body;      // records between 51 and the status polls
};

// Gives the numeric fields distinct values, so two swapped fields change the packed bytes instead
// of passing unnoticed. Only the mode varies between callers.
ThcConfigData thc(ThcMode mode)
{
    ThcConfigData d;
    d.mode = mode;
    d.velocity = 1.0;
    d.positionLimitNegative = -2.0;
    d.positionLimitPositive = 3.0;
    d.voltageDeadBand = 0.5;
    d.smartParam = 4.0;
    d.reverseDirection = true;
    d.setVoltage = 5.0;
    d.initialPosition = 6.0;
    return d;
}

// Record 44 (2c) for the settings built by thc(). After the mode byte come velocity 1.0, positive
// limit 3.0, negative limit -2.0, set voltage 5.0, dead band 0.5, smart parameter 4.0, the reverse
// flag and initial position 6.0. Floats are little-endian, so 1.0 (3f800000) reads 0000803f. The
// positive limit precedes the negative one on the wire.
const char *kThcMode2 = "2c 02 0000803f 00004040 000000c0 0000a040 0000003f 00008040 01 0000c040";
// Identical to the string above except for the mode byte, so a change to the record layout must be
// made in both.
const char *kThcMode0 = "2c 00 0000803f 00004040 000000c0 0000a040 0000003f 00008040 01 0000c040";

// Takes the owner as a base class pointer, which lets a row pass a handwheel descriptor or
// nullptr. A null owner packs as ff in the owner bytes, as the "no owner" bind row shows.
IOSignalDescriptor signalOf(IOFunctionId fn, int index, std::shared_ptr<const Descriptor> owner)
{
    return IOSignalDescriptor(fn, index, std::move(owner));
}

} // namespace

// Runs the rows independently and compares whole frames, so a stray record, a missing poll or a
// wrong position fails just as a wrong byte does.
TEST(RequestRecords, EveryRecordPacksToItsGoldenBytes)
{
    // The same kit packs in two orders: 01 01 02 in the kit records such as 75 or 22, but with its
    // number first, 02 01 01, in the signal records 16 and 18.
    const auto kit = kitIO1(2);
    const auto pin = pinIO1DigOut(5);
    // Builds kits on the IP module for records 83 and 84. Those records carry the kit number
    // alone, without a module address, so ipKit(2) appears as the single byte 02.
    const auto ipKit = [](int nr) {
        return MotionKitDescriptor(ModuleDescriptor(SysModuleIP, 0), nr);
    };
    // Fills the block with 00 to bf. With 192 bytes no value repeats, so a shifted or reordered
    // byte shows up.
    CalROMData cal;
    for (int i = 0; i < 192; ++i)
        cal.bytes[i] = uint8_t(i);
    // The row for record 81 keeps only a raw pointer into this array, so calHex has to outlive the
    // table and must not be modified after the table is built.
    const QByteArray calHex = "51" + QByteArray(reinterpret_cast<const char *>(cal.bytes), 192).toHex();

    // Row names start with the decimal record number while the bytes are hex: 29 is 1d, 78 is 4e.
    // Wire order can differ from argument order: record 6 is called with axis 2, 1.5, 2.5 but
    // packs 2.5, 1.5, 02, and record 79 packs its flag before the 5.
    const RecordCase cases[] = {
            {"3 enable", [](HardwareConnector &h) { h.enableCtrl_SLOT(true); }, "03", ""},
            {"4 disable", [](HardwareConnector &h) { h.enableCtrl_SLOT(false); }, "04", ""},
            {"29 spindle speed", [](HardwareConnector &h) { h.setActualSpindleSpeed_SLOT(1.5); }, "1d 0000c03f", ""},
            {"78 target rpm", [](HardwareConnector &h) { h.setSpindleTargetRPM_SLOT(1000); }, "4e 00007a44", ""},
            {"62 latest probe index",
             [](HardwareConnector &h) {
                 // Two calls before one frame leave a single record with the later value, 04. The
                 // first index is overwritten, not queued.
                 h.setProbeInputIndex_SLOT(2);
                 h.setProbeInputIndex_SLOT(4);
             },
             "3e 04", ""},
            {"44 thc settings", [](HardwareConnector &h) { h.setTHCConfig_SLOT(thc(ThcMode::Digital)); }, kThcMode2,
             ""},
            {"42 thc on", [](HardwareConnector &h) { h.setTHCEnable_SLOT(true); }, "2a 01", ""},
            {"43 soft limits", [](HardwareConnector &h) { h.disableAllSoftLimitsChanged_SLOT(true); }, "2b 01", ""},
            {"59 dereference", [](HardwareConnector &h) { h.setDereferenceEnable_SLOT(true); }, "3b 01", ""},
            {"17 unmap all", [](HardwareConnector &h) { h.unmapAllIOSignals_SLOT(); }, "11", ""},
            {"24 delete all maps", [](HardwareConnector &h) { h.deleteAllMotionToAxisMaps_SLOT(); }, "18", ""},
            {"36 probing sync", [](HardwareConnector &h) { h.trajProbingSyncComplete_SLOT(); }, "24", ""},
            {"47 reset max err", [](HardwareConnector &h) { h.resetMaxErr_SLOT(); }, "2f", ""},
            {"25 axis ref source", [](HardwareConnector &h) { h.setAxisExtRefSource_SLOT(3); }, "19 03 00", ""},
            {"69 node reset", [](HardwareConnector &h) { h.moduleResetNode_SLOT(moduleIO(2)); }, "45 0102", ""},
            {"70 firmware start", [](HardwareConnector &h) { h.moduleStartFirmwareUpload_SLOT(moduleIO(2), 0x1000); },
             "46 0102 00100000", ""},
            {"71 firmware chunk",
             [](HardwareConnector &h) {
                 // Address, the four data words and the closing value 9 each pack as 32-bit
                 // little-endian, so 0x10 becomes 10000000.
                 h.moduleSendFirmware_SLOT(moduleIO(2), 0x10, {1, 2, 3, 4}, 9);
             },
             "47 0102 10000000 01000000 02000000 03000000 04000000 09000000", ""},
            {"52 statistics reset", [](HardwareConnector &h) { h.resetDatagramsCnt_SLOT(); }, "34", ""},
            {"65 spindle outs",
             [](HardwareConnector &h) { h.setSpindleOuts_SLOT(IOPinVal(1), IOPinVal(0), IOPinVal::fromFloat(2.5f)); },
             "", "41 01 00 00002040"},
            {"66 coolant outs", [](HardwareConnector &h) { h.setCoolantOuts_SLOT(IOPinVal(1), IOPinVal(1)); }, "",
             "42 01 01"},
            {"67 outs off in estop", [](HardwareConnector &h) { h.offOutsInEstopChanged_SLOT(true); }, "", "43 01"},
            {"18 release, kit owner",
             [&](HardwareConnector &h) { h.resetIOSignal_SLOT(IOSignalDescriptor::withOwner(iofnHome, 0, kit)); }, "",
             "12 02000000 00 02 01 01 09 ff"},
            {"18 release, module owner",
             [&](HardwareConnector &h) {
                 // A release leaves the module address out: ff ff ff stands where the bind row
                 // below for the same signal has ff 01 02. What remains is function 4, index 1 and
                 // the owner type 06.
                 h.resetIOSignal_SLOT(IOSignalDescriptor::withOwner(iofnLimitP, 1, moduleIO(2)));
             },
             "", "12 04000000 01 ff ff ff 06 ff"},
            {"18 release, handwheel owner",
             [&](HardwareConnector &h) {
                 // The handwheel number 3 is the last byte here, after the owner type 0b. In the
                 // bind record it sits in the middle, after the module address of the pin.
                 h.resetIOSignal_SLOT(
                         signalOf(iofnMPGEncPosition, 0, std::make_shared<const MPGMotionControllerDescriptor>(3)));
             },
             "", "12 18000000 00 ff ff ff 0b 03"},
            {"16 bind, kit owner",
             [&](HardwareConnector &h) {
                 // Traced: function 02000000, index 00, kit 02 on module 01 01, pin module 01 01,
                 // ff for no handwheel, pin bytes 00 01 05, the flag 01 from the last argument,
                 // then owner type 09.
                 h.setIOSignal_SLOT(IOSignalDescriptor::withOwner(iofnHome, 0, kit), pin, true);
             },
             "", "10 02000000 00 02 01 01 01 01 ff 00 01 05 01 09"},
            {"16 bind, module owner",
             [&](HardwareConnector &h) {
                 // With a module owner the kit byte is ff and the owner's address 01 02 follows
                 // it, separate from the pin's module 01 01.
                 h.setIOSignal_SLOT(IOSignalDescriptor::withOwner(iofnLimitP, 1, moduleIO(2)), pin, false);
             },
             "", "10 04000000 01 ff 01 02 01 01 ff 00 01 05 00 06"},
            {"16 bind, handwheel owner",
             [&](HardwareConnector &h) {
                 h.setIOSignal_SLOT(
                         signalOf(iofnMPGEncPosition, 0, std::make_shared<const MPGMotionControllerDescriptor>(3)), pin,
                         false);
             },
             "", "10 18000000 00 ff ff ff 01 01 03 00 01 05 00 0b"},
            {"16 bind, no owner",
             [&](HardwareConnector &h) { h.setIOSignal_SLOT(signalOf(iofnEStop, 0, nullptr), pin, false); }, "",
             "10 01000000 00 ff ff ff 01 01 ff 00 01 05 00 ff"},
            {"75 virtual switches", [&](HardwareConnector &h) { h.setMotionKitVirtConfiguration_SLOT(kit, 1, 2, 3); },
             "", "4b 010102 0000803f 00000040 00004040"},
            {"21 kit configuration",
             [&](HardwareConnector &h) {
                 // 100 and 200 pack as 16-bit values (6400, c800), the other numbers as floats.
                 // The two zero bytes after the kit address match none of the arguments. 0.01 has
                 // no exact float form, hence 0ad7233c.
                 h.setMotionKitConfiguration_SLOT(kit, 10, 20, 30, 40, 0.5, true, false, 100, 200, 4, 0.25, 0.5, 0.01,
                                                  true);
             },
             "",
             "15 010102 0000 00002041 0000a041 0000f041 00002042 0000003f 01 00 6400 c800 00008040 0000803e 0000003f "
             "0ad7233c 01"},
            {"30 encoder channel",
             [](HardwareConnector &h) {
                 ModEncChannelCfg c;
                 c.module = moduleIO(2);
                 c.channel = 3;
                 c.pulsesPerRev = 1000;
                 c.reverseDirection = true;
                 h.setModuleEncConfiguration_SLOT(c);
             },
             "", "1e 0102 03 e8030000 01"},
            {"26 axis configuration",
             [](HardwareConnector &h) {
                 // The first twelve arguments appear in call order. The last one, axAngular, adds
                 // no byte to the record.
                 h.setAxisConfiguration_SLOT(1, true, 2, 10, -1, true, 100, -2, false, 0.5, true, false, axAngular);
             },
             "", "1a 01 01 02 00002041 000080bf 01 0000c842 000000c0 00 0000003f 01 00"},
            {"23 map kit", [&](HardwareConnector &h) { h.mapMotionKitToAxis_SLOT(3, kit, true); }, "",
             "17 010102 03 01"},
            {"23 unmap kit", [&](HardwareConnector &h) { h.deleteMotionKitToAxisMap_SLOT(kit); }, "",
             "17 010102 ff 00"},
            {"22 pid",
             [&](HardwareConnector &h) {
                 // The gains and the output limit pack as floats, but alarmTh goes out as a 32-bit
                 // integer: 7 is 07000000, not 0000e040.
                 PIDRegSettings pid;
                 pid.Kp = 1;
                 pid.Ki = 2;
                 pid.Kd = 3;
                 pid.Kff0 = 4;
                 pid.Kff1 = 5;
                 pid.outLimit = 6;
                 pid.alarmTh = 7;
                 h.setMotionKitPidSettings_SLOT(kit, pid);
             },
             "", "16 010102 0000803f 00000040 00004040 00008040 0000a040 0000c040 07000000"},
            {"19 pin value", [&](HardwareConnector &h) { h.setIOPinValue_SLOT(pin, IOPinVal(1)); }, "",
             "13 01000000 01 01 00 01 05"},
            {"55 zero offset", [&](HardwareConnector &h) { h.setMotionKitOutZeroOffset_SLOT(kit, 2.5); }, "",
             "37 010102 00002040"},
            {"57 scope source", [&](HardwareConnector &h) { h.setScopeStreamSrc_SLOT(1, 2, sdsMKitRefPosition, kit); },
             "", "39 01 02 03 010102"},
            {"58 auto zero offset", [&](HardwareConnector &h) { h.motionKitAutoZeroOffset_SLOT(kit); }, "",
             "3a 010102"},
            {"61 kit info", [&](HardwareConnector &h) { h.getMotionKitInfo_SLOT(kit); }, "", "3d 010102"},
            {"63 probe protection", [](HardwareConnector &h) { h.setProbeProtectionCfg_SLOT(true); }, "", "3f 01"},
            {"64 manual sync out", [](HardwareConnector &h) { h.manualSetTrajSyncOut_SLOT(2, true); }, "", "40 02 01"},
            {"73 stop", [](HardwareConnector &h) { h.stopDevice_SLOT(); }, "", "49"},
            {"74 home in place", [](HardwareConnector &h) { h.homeAxisInPlace_SLOT(2); }, "", "4a 02"},
            {"77 spindle axis", [](HardwareConnector &h) { h.setSpindleAxis_SLOT(3, true); }, "", "4d 03 01"},
            {"80 calibration info", [](HardwareConnector &h) { h.getFactoryCalInfo_SLOT(); }, "", "50"},
            {"81 calibration write", [&](HardwareConnector &h) { h.writeFactoryCal_SLOT(cal); }, "",
             calHex.constData()},
            {"85 test encoder", [](HardwareConnector &h) { h.setTestEncDst_SLOT(2, -5); }, "", "55 02 fbffffff"},
            {"79 tester display", [](HardwareConnector &h) { h.setTesterDisp_SLOT(5, true); }, "", "4f 01 05"},
            {"83 kit test mode", [&](HardwareConnector &h) { h.setMotionKitTestMode_SLOT(ipKit(1), true); }, "",
             "53 01 01"},
            {"84 kit test output", [&](HardwareConnector &h) { h.setMotionKitTestOutputVal_SLOT(ipKit(2), 2.5f); }, "",
             "54 02 00002040"},
            {"86 test position reset", [](HardwareConnector &h) { h.setTestPosRst_SLOT(7); }, "", "56 07"},
            {"6 move to position", [](HardwareConnector &h) { h.axisMoveToPosition_SLOT(2, 1.5f, 2.5f); }, "",
             "06 00002040 0000c03f 02"},
    };

    for (const RecordCase &c : cases) {
        // A new link per row keeps pending requests and link state of one row out of the next.
        InlineLink link;
        c.call(link.hc);
        // Starts as true so that the check below passes only if frame() really clears it.
        bool more = true;
        const QByteArray frame = link.frame(true, &more);
        const QByteArray expected = hex(c.firstOnly) + hex("33") + hex(c.body) + fullPolls();
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row name
        // tells which one failed.
        EXPECT_EQ(frame.toHex(' ').toStdString(), expected.toHex(' ').toStdString()) << c.name;
        EXPECT_FALSE(more) << c.name;
        // A pending entry leaves with its record: the next frame is back to the bare frame.
        EXPECT_EQ(link.frame(true).toHex(), (hex("33") + fullPolls()).toHex()) << c.name;
    }
}

TEST(RequestRecords, ThcOrderDependsOnTheMode)
{
    // The slots are called in the opposite order to the expected bytes, here and in the second
    // half. Off sends the enable record 2a before the settings, Digital sends the settings first,
    // so call order plays no part.
    InlineLink off;
    off.hc.setTHCConfig_SLOT(thc(ThcMode::Off));
    off.hc.setTHCEnable_SLOT(false);
    EXPECT_EQ(off.frame().toHex(), (hex("2a 00") + hex(kThcMode0) + hex("33") + fullPolls()).toHex());

    InlineLink on;
    on.hc.setTHCEnable_SLOT(true);
    on.hc.setTHCConfig_SLOT(thc(ThcMode::Digital));
    EXPECT_EQ(on.frame().toHex(), (hex(kThcMode2) + hex("2a 01") + hex("33") + fullPolls()).toHex());
}

TEST(RequestRecords, FirstFrameOnlyRecordsWaitForTheNextCycle)
{
    // Queues one record of either kind: enable (03) belongs before 33 and may leave only in the
    // first frame of a cycle, while the spindle outputs (41) may leave in any frame.
    InlineLink link;
    link.hc.enableCtrl_SLOT(true);
    link.hc.setSpindleOuts_SLOT(IOPinVal(0), IOPinVal(1), IOPinVal::fromFloat(0.0f));
    // A later frame of the same cycle carries the every-frame records only.
    EXPECT_EQ(link.frame(false).toHex(), (hex("33 41 00 01 00000000") + fullPolls()).toHex());
    // The held enable goes out now, and 41 is absent because the previous frame already used it
    // up.
    EXPECT_EQ(link.frame(true).toHex(), (hex("03 33") + fullPolls()).toHex());
}

TEST(RequestRecords, PollsByLinkState)
{
    // In this state a frame has neither 33 nor the full polls. The port queries (0e) precede the
    // module query (0f) although getModules_SLOT was called first, and they carry the module
    // address as two 32-bit numbers.
    InlineLink connected(false, false);
    connected.hc.getModules_SLOT();
    connected.hc.getIOPorts_SLOT(moduleIO(2));
    connected.hc.getIOPorts_SLOT(moduleIO(2)); // unique by module
    connected.hc.getIOPorts_SLOT(moduleIO(3));
    connected.hc.enableCtrl_SLOT(true); // waits for a full frame
    EXPECT_EQ(connected.frame().toHex(' '), hex("0e 01000000 02000000 0e 01000000 03000000 0f 01").toHex(' '));
    // The one-time queries are gone after one frame and only the poll 01 repeats. The enable is
    // still pending, which the full frame further down confirms.
    EXPECT_EQ(connected.frame().toHex(), hex("01").toHex());

    InlineLink configured(true, false);
    EXPECT_EQ(configured.frame().toHex(), hex("22 02 23 25 26 38").toHex());

    // The statistics reset marked by the restricted frames goes out with the first full frame,
    // and the enable waited for it.
    connected.hc.setLinkState(true, true, true, ZerbinDescriptor());
    EXPECT_EQ(connected.frame().toHex(), (hex("03 34 33") + fullPolls()).toHex());

    // Record 82 (52) follows the status polls, a position the row table cannot express, so it is
    // checked here.
    InlineLink testData;
    testData.hc.setUpdateTestDataEnable_SLOT(true);
    EXPECT_EQ(testData.frame().toHex(), (hex("33") + fullPolls() + hex("52")).toHex());
}

TEST(RequestRecords, AxisReferenceSourceIsSkippedWhileAFunctionRuns)
{
    // Declared before the link and therefore destroyed after it, so the pointer handed to the link
    // stays valid for the link's whole life.
    FakeDelegat axes(2);
    InlineLink link;
    link.hc.setDriverDelegat_SLOT(&axes);
    link.hc.configurationFinished_SLOT();
    link.hc.startHomingAxis_SLOT(1);
    // Sends the homing start record now, so that the frame compared below holds only the reference
    // source request.
    link.frame(); // start record of the homing
    // While homing runs, source 1 is dropped and source 0 still goes out as 19 00 00. The log
    // capture begins after both calls, so the skip is decided when the frame is built, not in the
    // slot.
    link.hc.setAxisExtRefSource_SLOT(1);
    link.hc.setAxisExtRefSource_SLOT(0);
    LogCapture log;
    EXPECT_EQ(link.frame().toHex(), (hex("19 00 00 33") + fullPolls()).toHex());
    EXPECT_EQ(log.count("cmdSetAxisRefSrc skipped, due to autonomous function running!"), 1);
}

TEST(RequestRecords, FirmwareChunksAndSkipWarning)
{
    // The first two chunks are contiguous: four 32-bit words from 0x0 end at 0x10, where the
    // second starts. After it 0x20 would be next, so 0x40 counts as a gap.
    InlineLink link;
    link.hc.moduleSendFirmware_SLOT(moduleIO(1), 0x0, {1, 2, 3, 4}, 1);
    link.hc.moduleSendFirmware_SLOT(moduleIO(1), 0x10, {1, 2, 3, 4}, 2);
    // Flushes both chunks, leaving the third as the only firmware record in the frame under test.
    link.frame();
    link.hc.moduleSendFirmware_SLOT(moduleIO(1), 0x40, {5}, 3); // a gap: warned, still sent
    LogCapture log;
    const QByteArray f = link.frame();
    EXPECT_TRUE(log.contains("send addr: 0x00000040 skip!!!"));
    // A chunk with fewer than four words is padded with zeros to the fixed length: 5 is followed
    // by three zero words, then the closing value 3. Only the start is compared, as the rest of
    // the frame is covered elsewhere.
    EXPECT_TRUE(f.startsWith(hex("47 0101 40000000 05000000 00000000 00000000 00000000 03000000")));
}

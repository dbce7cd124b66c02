// The reply walk, record by record, with payloads written from the reply tables.
#include "link/linkrecordbuilder.h"
#include "linktestutil.h"
#include "machine/autonomousfunction.h"
#include "machine/ioports.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <limits>

using namespace linktest;

namespace {

// Copies the value's bytes as they lie in memory. On a little-endian machine 5.0f gives 00 00 a0
// 40, the order the records use.
QByteArray f32b(float v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 4);
}
QByteArray f64b(double v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 8);
}
QByteArray i32b(int32_t v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 4);
}

// A status record: the given state, emergency code and temperature, processor load 16, 1000 bytes
// free, 5 V and 24 V; the emergency's kit and other fields as given.
QByteArray status(int state, int emergency, float temp = 40.0f, linkrec::CtrlStatus fields = {})
{
    // The caller's record arrives by value, so a prepared set of emergency fields can be used
    // again. The seven assignments below replace whatever it held for those fields, while the kit,
    // function and error fields pass through.
    fields.state = state;
    fields.emergency = emergency;
    fields.temp = temp;
    fields.cpuUsage = 0x10;
    fields.memFree = 1000;
    fields.vcc5 = 5.0f;
    fields.vcc24 = 24.0f;
    return linkrec::ctrlStatus(fields);
}

using linkrec::bufferState;

} // namespace

TEST(ReplyRecords, WalkBoundaries)
{
    InlineLink link;
    QSignalSpy enable(&link.hc, &HardwareConnector::ctrlEnableResultReceived_SIG);
    EXPECT_TRUE(link.hc.parseZerbinReply(QByteArray()));

    // The record before the cut keeps its effect.
    const QByteArray cut = hex("0b 05") + bufferState(10, false).left(11);
    // The result is false, yet the enable signal has already gone out: records act as they are
    // walked, and a later failure doesn't take them back.
    EXPECT_FALSE(link.hc.parseZerbinReply(cut));
    ASSERT_EQ(enable.count(), 1);
    EXPECT_EQ(enable.at(0).at(0).value<EmcyConditionsCheckResult>(), 5);

    LogCapture log;
    EXPECT_FALSE(link.hc.parseZerbinReply(hex("06 00 00")));
    EXPECT_TRUE(log.contains("Undefined Zerbin reply type!"));
    EXPECT_FALSE(link.hc.parseZerbinReply(hex("80")));                        // type bytes are signed: undefined
    EXPECT_FALSE(link.hc.parseZerbinReply(hex("17") + QByteArray(70, '\0'))); // assert answer is undefined here

    // Stepped over: old and new descriptor replies and the simulator's IO-signal answer.
    const QByteArray oldDesc = hex("01") + QByteArray(84, '\0');
    const QByteArray newDesc = hex("1d 02000000 01000000 aabb cc");
    const QByteArray ioSignalAnswer = hex("07") + QByteArray(9, '\0');
    // The closing 0b record is the proof of length: it is found only if exactly 85, 12 and 10
    // bytes were passed over. For the new descriptor that is 1 + 4 + 4 bytes plus the lengths 2
    // and 1.
    EXPECT_TRUE(link.hc.parseZerbinReply(oldDesc + newDesc + ioSignalAnswer + hex("0b 00")));
    EXPECT_EQ(enable.count(), 2);

    // Probing and parallel-move reports without their functions change nothing but are walked.
    const QByteArray probeResult = hex("09 07 02") + QByteArray(16, '\0');
    EXPECT_TRUE(link.hc.parseZerbinReply(probeResult + hex("10 01 00") + hex("0b 00")));
    EXPECT_EQ(enable.count(), 3);
}

// Lengths taken from reply fields never overflow and must fit what remains.
TEST(ReplyRecords, LengthsFromFieldsAreChecked)
{
    InlineLink link;
    // In 32 bits 0xffffffff + 10 wraps to 9, which is just the number of bytes that follow, so a
    // wrapped sum would pass.
    EXPECT_FALSE(link.hc.parseZerbinReply(hex("1d ffffffff 0a000000") + QByteArray(9, '\0')));
    EXPECT_FALSE(link.hc.parseZerbinReply(hex("1d 02000000 01000000 aabb")));
    // Three pins need 12 bytes and have 11; the two probe values below need 16 and have 15.
    EXPECT_FALSE(link.hc.parseZerbinReply(hex("08 01 00 00 00 00 03") + QByteArray(11, '\0')));
    EXPECT_FALSE(link.hc.parseZerbinReply(hex("09 07 02") + QByteArray(15, '\0')));
    // 255 channels of 255 samples are announced and no sample follows. The last case stops inside
    // the first length field itself.
    EXPECT_FALSE(link.hc.parseZerbinReply(hex("14 00 ff ff")));
    EXPECT_FALSE(link.hc.parseZerbinReply(hex("1d 00")));
}

TEST(ReplyRecords, MotionData)
{
    InlineLink none(true, true, 0);
    // A whole 62-byte block, refused because the link has no motion kits.
    EXPECT_FALSE(none.hc.parseZerbinReply(hex("02") + QByteArray(61, '\0')));

    InlineLink link(true, false, 3);
    QSignalSpy data(&link.hc, &HardwareConnector::motionKitMotionDataChanged_SIG);
    QSignalSpy ptNr(&link.hc, &HardwareConnector::ptNrChanged_SIG);
    QByteArray rec;
    for (int k = 0; k < 3; ++k) {
        // Each block starts with its own type byte, module and kit number. Point number bytes 34
        // 12 are 0x1234 in little-endian order; the later blocks carry 0xffff, which must not be
        // signalled.
        rec += hex("02 01 02") + QByteArray(1, char(k)) + QByteArray::fromHex(k == 0 ? "3412" : "ffff");
        rec += f64b(1.5) + f32b(2.0f) + f32b(3.0f) + f64b(4.5) + f32b(5.0f) + f32b(6.0f) + f64b(7.5) + f32b(8.0f)
               + f32b(9.0f) + f32b(10.0f) + i32b(11);
    }
    // 6 header bytes and 56 bytes of values make 62 per block, so 186 for three kits.
    ASSERT_EQ(rec.size(), 186);
    EXPECT_TRUE(link.hc.parseZerbinReply(rec));
    ASSERT_EQ(data.count(), 3);
    ASSERT_EQ(ptNr.count(), 1);
    EXPECT_EQ(ptNr.at(0).at(0).value<uint16_t>(), 0x1234);
    EXPECT_TRUE(link.hc.isStatusReceived());
    // The third signal belongs to kit 2, as kits count from 0.
    const auto kit = data.at(2).at(0).value<MotionKitDescriptor>();
    EXPECT_EQ(kit, MotionKitDescriptor(ModuleDescriptor(SysModuleIO, 2), 2));
    const auto md = data.at(2).at(1).value<MotionKitMotionData>();
    // These values have exact binary forms, so plain equality works even for those sent as 4-byte
    // floats.
    EXPECT_EQ(md.extRefPosition, 1.5);
    EXPECT_EQ(md.extRefVelocity, 2.0);
    EXPECT_EQ(md.extRefAccel, 3.0);
    EXPECT_EQ(md.refPosition, 4.5);
    EXPECT_EQ(md.refVelocity, 5.0);
    EXPECT_EQ(md.refAccel, 6.0);
    EXPECT_EQ(md.fdbPosition, 7.5);
    EXPECT_EQ(md.fdbVelocity, 8.0);
    EXPECT_EQ(md.followingError, 9.0);
    EXPECT_EQ(md.maxFollowingError, 10.0);
    EXPECT_EQ(md.homeOffToIndex, 11u);
}

TEST(ReplyRecords, BufferStateAndSyncHandshake)
{
    // Declared before the link, so it is destroyed after it and the pointer handed over below
    // stays valid for the link's whole life.
    FakeDelegat axes(1);
    InlineLink link;
    link.hc.setDriverDelegat_SLOT(&axes);
    link.hc.configurationFinished_SLOT();
    QSignalSpy sync(&link.hc, &HardwareConnector::trajSyncEvent);
    QSignalSpy motor(&link.hc, &HardwareConnector::motorStopReport_SIG);
    QSignalSpy empty(&link.hc, &HardwareConnector::trajBuffEmptyWhileNotStillFlagChanged_SIG);

    // Only the first free-places value counts while a report is pending.
    EXPECT_TRUE(link.hc.parseZerbinReply(bufferState(150, false) + bufferState(20, false, 0x05, true)));
    // 150 is kept and the later 20 ignored, but the second record's motor mask 5 and empty flag
    // still take effect.
    EXPECT_EQ(link.hc.getFreePlacesInBuffer(), 150);
    EXPECT_EQ(motor.count(), 1);
    EXPECT_EQ(motor.at(0).at(0).value<uint8_t>(), 5);
    EXPECT_EQ(empty.count(), 1);
    EXPECT_TRUE(link.hc.parseZerbinReply(bufferState(20, false, 0, true)));
    // The flag was already set, so repeating it signals nothing.
    EXPECT_EQ(empty.count(), 1);

    // A sync report with nothing in flight is a parse error.
    EXPECT_FALSE(link.hc.parseZerbinReply(bufferState(-1, true)));

    // A home run waiting for its sync point; two requests, one in flight, one still pending.
    link.hc.startHomingAxis_SLOT(0);
    // This frame takes up the request, so that the axis record below has a run to finish.
    link.frame();
    link.hc.parseZerbinReply(hex("0d 00 00 00") + QByteArray(33, '\0')); // homing state 0: finished
    link.frame(); // at rest: asks for the sync event, sent in this frame
    // Index 2 is the homing function of axis 0, as handwheel and jog come before it. State 5 is
    // its wait for the sync event.
    ASSERT_EQ(link.hc.getAllFunctions().at(2)->getState(), 5);
    EXPECT_EQ(link.hc.getSyncEventsInFlight(), 1);
    // A second request while the first is in flight. The next report answers the first and, with
    // one still pending, signals nothing and leaves homing in state 5.
    link.hc.getTrajectorySyncEvent_SLOT();
    EXPECT_TRUE(link.hc.parseZerbinReply(bufferState(-1, true)));
    EXPECT_EQ(sync.count(), 0); // one still pending: only counted down
    EXPECT_EQ(link.hc.getAllFunctions().at(2)->getState(), 5);
    // Sends the pending request. Without this frame nothing would be in flight and the next sync
    // report would fail as above.
    link.frame();
    EXPECT_TRUE(link.hc.parseZerbinReply(bufferState(-1, true)));
    EXPECT_EQ(sync.count(), 1);
    // With no request left, the report is signalled and the waiting function moves on from state 5
    // to 6.
    EXPECT_EQ(link.hc.getAllFunctions().at(2)->getState(), 6);
}

// A negative free-places value is invalid data: counted, logged and dropped, so a value pending
// stays and a later good value is still taken; the walk goes on.
TEST(ReplyRecords, NegativeFreePlacesAreInvalidData)
{
    // -1 is the delicate one, since getFreePlacesInBuffer() also returns it when no value is held;
    // the counter tells a dropped -1 from none received.
    for (const int bad : {-1, -5, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(bad);
        InlineLink link;
        QSignalSpy enable(&link.hc, &HardwareConnector::ctrlEnableResultReceived_SIG);
        LogCapture log;
        EXPECT_TRUE(link.hc.parseZerbinReply(bufferState(bad, false) + hex("0b 00")));
        EXPECT_EQ(enable.count(), 1);
        EXPECT_EQ(link.hc.getFreePlacesInBuffer(), -1);
        EXPECT_EQ(link.hc.getInvalidFreePlacesCount(), 1);
        EXPECT_TRUE(log.contains("invalid free places"));

        EXPECT_TRUE(link.hc.parseZerbinReply(bufferState(12, false)));
        EXPECT_EQ(link.hc.getFreePlacesInBuffer(), 12);
        EXPECT_TRUE(link.hc.parseZerbinReply(bufferState(bad, false)));
        // The bad value arrives while 12 is pending and must leave it in place, while the counter
        // goes from 1 to 2.
        EXPECT_EQ(link.hc.getFreePlacesInBuffer(), 12);
        EXPECT_EQ(link.hc.getInvalidFreePlacesCount(), 2);
    }
}

TEST(ReplyRecords, StatusIsSignalledOnChangeAndEmergenciesAlways)
{
    InlineLink link;
    QSignalSpy state(&link.hc, &HardwareConnector::ctrlStateChanged_SIG);
    QSignalSpy temp(&link.hc, &HardwareConnector::ctrlCpuTempChanged_SIG);
    QSignalSpy usage(&link.hc, &HardwareConnector::ctrlCpuUsageChanged_SIG);
    QSignalSpy mem(&link.hc, &HardwareConnector::ctrlOsMemFreeChanged_SIG);
    QSignalSpy v24(&link.hc, &HardwareConnector::ctrlVcc24Changed_SIG);
    QSignalSpy v5(&link.hc, &HardwareConnector::ctrlVcc5Changed_SIG);
    QSignalSpy estop(&link.hc, &HardwareConnector::emcyEStop_SIG);
    const QByteArray rec = status(3, 2);
    ASSERT_EQ(rec.size(), 41);
    EXPECT_TRUE(link.hc.parseZerbinReply(rec));
    // The same bytes again: the six status values signal only on the first, but the emergency
    // signals for each record, so estop ends at 2.
    EXPECT_TRUE(link.hc.parseZerbinReply(rec));
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(temp.count(), 1);
    EXPECT_EQ(usage.count(), 1);
    EXPECT_EQ(mem.count(), 1);
    EXPECT_EQ(v24.count(), 1);
    EXPECT_EQ(v5.count(), 1);
    EXPECT_FLOAT_EQ(v24.at(0).at(0).toFloat(), 24.0f);
    EXPECT_FLOAT_EQ(v5.at(0).at(0).toFloat(), 5.0f);
    EXPECT_EQ(estop.count(), 2);

    // A change to 2 stops nothing; a change to 4 asks for a stop even with no function active.
    EXPECT_TRUE(link.hc.parseZerbinReply(status(2, 1)));
    EXPECT_FALSE(link.hc.isStopRequested());
    EXPECT_TRUE(link.hc.parseZerbinReply(status(4, 1)));
    EXPECT_TRUE(link.hc.isStopRequested());
    // States 3, 2 and 4 each differ from the one before, and the repeated 3 doesn't count, hence
    // three signals.
    EXPECT_EQ(state.count(), 3);
}

TEST(ReplyRecords, EmergencyCodes)
{
    // Kit of the emergency: kit 3 of module IO 1; function id 4; following error -250; probing
    // state 2 and error 5; homing error 7 on axis 1 in axis state -1.
    linkrec::CtrlStatus tail;
    tail.kitNr = 3;
    tail.moduleType = SysModuleIO;
    tail.moduleIndex = 1;
    tail.functionId = 4;
    tail.followingError = -250;
    tail.trajProbingState = 2;
    tail.trajProbingError = 5;
    tail.homingError = 7;
    tail.homingAxis = 1;
    tail.axisState = -1;
    // Pins down the builder's layout byte by byte before it is used below. The numbers are
    // little-endian: 1000 is 0x3e8 and appears as e8 03 00 00, and -250 is 0xffffff06 and appears
    // as 06 ff ff ff.
    ASSERT_EQ(status(3, 2, 40.0f, tail).toHex(' '),
              hex("0a 03 10 e8030000 0000a040 0000c041 00002042 02 00 00 00 03 01 01 0400 06ffffff 02 05 07 01 ff "
                  "00000000")
                      .toHex(' '));
    const MotionKitDescriptor kit(ModuleDescriptor(SysModuleIO, 1), 3);

    InlineLink link;
    struct Spy
    {
        int code;
        const char *name;
        QSignalSpy spy;
    };
    QSignalSpy hwLimit(&link.hc, &HardwareConnector::emcyHwLimit_SIG);
    QSignalSpy drv(&link.hc, &HardwareConnector::emcyDrvFault_SIG);
    QSignalSpy pid(&link.hc, &HardwareConnector::emcyPidFault_SIG);
    QSignalSpy fdb(&link.hc, &HardwareConnector::emcyMKitFdbFault_SIG);
    QSignalSpy out(&link.hc, &HardwareConnector::emcyMKitOutFault_SIG);
    QSignalSpy disc(&link.hc, &HardwareConnector::emcyDisconnected_SIG);
    QSignalSpy port(&link.hc, &HardwareConnector::emcySigPortNotOperational_SIG);
    QSignalSpy probing(&link.hc, &HardwareConnector::emcyTrajProbingError_SIG);
    QSignalSpy spindle(&link.hc, &HardwareConnector::emcySpindleFault_SIG);
    QSignalSpy homing(&link.hc, &HardwareConnector::emcyHomingError_SIG);
    QSignalSpy psu(&link.hc, &HardwareConnector::emcyPSupplyFault_SIG);
    QSignalSpy probeProt(&link.hc, &HardwareConnector::emcyProbeProtection_SIG);
    QSignalSpy vel(&link.hc, &HardwareConnector::emcyMKitVelError_SIG);
    // Indexed by emergency code. A null entry marks a code that has no spy here, so the loops must
    // test the pointer before they use it.
    QSignalSpy *byCode[17] = {nullptr, nullptr,  nullptr,  &hwLimit, &drv,    &pid, &fdb,       &out, &disc,
                              &port,   &probing, &spindle, &homing,  nullptr, &psu, &probeProt, &vel};
    // Code 2 is left out, as the status test above covers its signal. Code 17 lies past the
    // table's last index and must fire none of the spies.
    for (int code : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}) {
        EXPECT_TRUE(link.hc.parseZerbinReply(status(3, code, 40.0f, tail)));
        // Every spy is checked for every code, so a signal fired for the wrong code shows as well
        // as a missing one.
        for (int c = 0; c < 17; ++c) {
            if (byCode[c]) {
                EXPECT_EQ(byCode[c]->count(), c == code ? 1 : 0) << "code " << code << " signal of " << c;
            }
        }
        for (QSignalSpy *s : byCode) {
            if (s)
                s->clear();
        }
        if (code == 3) {
            // checked below from a fresh record
        }
    }

    EXPECT_TRUE(link.hc.parseZerbinReply(status(3, 3, 40.0f, tail) + status(3, 5, 40.0f, tail)
                                         + status(3, 9, 40.0f, tail) + status(3, 10, 40.0f, tail)
                                         + status(3, 12, 40.0f, tail)));
    // The loop left the spies empty, so entry 0 comes from the payload just parsed. Function id 4
    // arrives as iofnLimitP, and the owner is put together from the record's module and kit.
    const auto sig = hwLimit.at(0).at(0).value<IOSignalDescriptor>();
    EXPECT_EQ(sig.functionId, iofnLimitP);
    ASSERT_TRUE(sig.owner);
    EXPECT_TRUE(*sig.owner == kit);
    EXPECT_EQ(pid.at(0).at(0).value<MotionKitDescriptor>(), kit);
    EXPECT_EQ(pid.at(0).at(1).toDouble(), -250.0);
    EXPECT_EQ(port.at(0).at(0).value<IOFunctionId>(), iofnLimitP);
    EXPECT_EQ(port.at(0).at(1).value<SysModuleType>(), SysModuleIO);
    EXPECT_EQ(port.at(0).at(2).toInt(), 1);
    EXPECT_EQ(probing.at(0).at(0).value<TrajProbingState>(), 2);
    EXPECT_EQ(probing.at(0).at(1).value<TrajProbingError>(), 5);
    // The signal has the axis first, though the record holds the homing error before it.
    EXPECT_EQ(homing.at(0).at(0).toInt(), 1);
    EXPECT_EQ(homing.at(0).at(1).value<HomingError>(), 7);
    EXPECT_EQ(homing.at(0).at(2).value<AxisState>(), -1);
}

TEST(ReplyRecords, IOPinValues)
{
    InlineLink link;
    const IOPortDescriptor analogIn(ModuleDescriptor(SysModuleIP, 0), AnalogPort, InputPort);
    const IOPortDescriptor digitalIn(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort);
    IOPinx a0(IOPinDescriptor(analogIn, 0));
    IOPinx a1(IOPinDescriptor(analogIn, 1));
    IOPinx d0(IOPinDescriptor(digitalIn, 0));
    // Both analog pins start from 1.0, the value the incoming ones are compared with. The digital
    // pin keeps its initial value, which the later record of zeros shows to be 0.
    a0.setValue(IOPinVal::fromFloat(1.0f));
    a1.setValue(IOPinVal::fromFloat(1.0f));
    IOPinsTable table;
    table.insert(a0.getDescriptor(), &a0);
    table.insert(a1.getDescriptor(), &a1);
    table.insert(d0.getDescriptor(), &d0);
    link.hc.setIOPinsMap(table);
    QSignalSpy changed(&link.hc, &HardwareConnector::ioValueChanged_SIG);

    // Analog: 1.0 -> 1.001 stays quiet, 1.0 -> 1.01 is reported; pin 2 is not in the table.
    const QByteArray analog = hex("08 00 00 01 00 00 03") + f32b(1.001f) + f32b(1.01f) + f32b(7.0f);
    EXPECT_TRUE(link.hc.parseZerbinReply(analog));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<IOPinDescriptor>(), a1.getDescriptor());
    EXPECT_FLOAT_EQ(changed.at(0).at(1).value<IOPinVal>().toFloat(), 1.01f);

    // Digital: any change of the 32-bit value.
    changed.clear();
    EXPECT_TRUE(link.hc.parseZerbinReply(hex("08 00 00 00 00 00 01 00000000")));
    EXPECT_EQ(changed.count(), 0);
    // Bytes 00 01 00 00 are 0x100: the low byte stays 0, so a comparison of that byte alone would
    // miss the change.
    EXPECT_TRUE(link.hc.parseZerbinReply(hex("08 00 00 00 00 00 01 00010000")));
    EXPECT_EQ(changed.count(), 1);
}

TEST(ReplyRecords, HomingStatesFinishRunningHoming)
{
    FakeDelegat axes(2);
    InlineLink link;
    link.hc.setDriverDelegat_SLOT(&axes);
    link.hc.configurationFinished_SLOT();
    // Only axis 1 gets a run, so a finished state for axis 0 has nothing to end.
    link.hc.startHomingAxis_SLOT(1);
    link.frame();
    QSignalSpy axisState(&link.hc, &HardwareConnector::axisStateUpdated_SIG);
    QSignalSpy homingState(&link.hc, &HardwareConnector::axisHomingStateUpdated_SIG);
    QSignalSpy homingStatus(&link.hc, &HardwareConnector::axisHomingStatusUpdated_SIG);
    QSignalSpy done(&link.hc, &HardwareConnector::axisHomeComplete_SIG);

    // Axis 0: status 1, state 0 (no function running); axis 1: status 0, state 0xFF, axis state 2.
    const QByteArray rec = hex("0d 01 00 02 00 ff 02") + QByteArray(30, '\0');
    // Three bytes per axis, homing status, homing state and axis state, for twelve axes: 36 bytes
    // behind the type.
    EXPECT_TRUE(link.hc.parseZerbinReply(rec));
    ASSERT_EQ(axisState.count(), 2); // only axes with a homing function
    // 0xFF is read as a signed byte, so the homing state is -1.
    EXPECT_EQ(homingState.at(1).at(1).value<HomingState>(), -1);
    EXPECT_EQ(homingStatus.at(0).at(1).value<HomingStatus>(), 1);
    EXPECT_EQ(axisState.at(1).at(1).value<AxisState>(), 2);

    link.frame(); // at rest: waits for the sync point
    // Answers the request sent in the frame before; the run completes in the frame after it, not
    // here.
    link.hc.parseZerbinReply(bufferState(-1, true));
    link.frame(); // completes
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0).at(0).toInt(), 1);
    EXPECT_FALSE(done.at(0).at(1).toBool());
}

TEST(ReplyRecords, ModulesPortsAndModuleState)
{
    InlineLink link;
    QSignalSpy module(&link.hc, &HardwareConnector::moduleChanged_SIG);
    QSignalSpy port(&link.hc, &HardwareConnector::ioPortChanged_SIG);
    QSignalSpy state(&link.hc, &HardwareConnector::setModuleState_SIG);
    QSignalSpy fmw(&link.hc, &HardwareConnector::setModuleFmwVersion_SIG);
    QSignalSpy boot(&link.hc, &HardwareConnector::moduleBootStateUpdate_SIG);
    // Four records in one payload: a module, a port and two states of the same module. The last
    // two differ in the state, 1 and 2, and in the closing number, 0 and 7.
    EXPECT_TRUE(link.hc.parseZerbinReply(hex("04 01 02 03 04  05 00 01 01 01 02 10  0e 01 02 01 03 0634 00000000"
                                             "0e 01 02 02 03 0634 07000000")));
    ASSERT_EQ(module.count(), 1);
    EXPECT_EQ(module.at(0).at(0).value<ModuleDescriptor>(), ModuleDescriptor(SysModuleIO, 2));
    EXPECT_EQ(module.at(0).at(1).toInt(), 3);
    EXPECT_EQ(module.at(0).at(2).toInt(), 4);
    ASSERT_EQ(port.count(), 1);
    // The port record names the port type and direction before the module: 01 01 is analog output,
    // then 01 02 is the module and hex 10 the 16 pins.
    EXPECT_EQ(port.at(0).at(0).value<IOPortDescriptor>(),
              IOPortDescriptor(ModuleDescriptor(SysModuleIO, 2), AnalogPort, OutputPort));
    EXPECT_EQ(port.at(0).at(1).toInt(), 16);
    EXPECT_EQ(state.count(), 2);
    EXPECT_EQ(fmw.count(), 2);
    // Bytes 06 34 in little-endian order. Both records signal the version, whereas the boot state
    // goes out just for the second.
    EXPECT_EQ(fmw.at(0).at(1).value<uint16_t>(), 0x3406);
    ASSERT_EQ(boot.count(), 1); // only in state 2
    EXPECT_EQ(boot.at(0).at(2).value<ModuleBootState>(), 3);
    EXPECT_EQ(boot.at(0).at(3).value<uint32_t>(), 7u);
}

TEST(ReplyRecords, ScopeSamples)
{
    InlineLink link;
    QSignalSpy samples(&link.hc, &HardwareConnector::newScopeDataSamples_SIG);
    // Five samples for each of no channels means no data bytes, so the record is complete after
    // its header and signals nothing.
    EXPECT_TRUE(link.hc.parseZerbinReply(hex("14 01 00 05")));
    EXPECT_EQ(samples.count(), 0);
    QByteArray rec = hex("14 02 02 03");
    for (int i = 0; i < 6; ++i)
        rec += f32b(float(i));
    ASSERT_EQ(rec.size(), 28);
    EXPECT_TRUE(link.hc.parseZerbinReply(rec));
    ASSERT_EQ(samples.count(), 2);
    EXPECT_EQ(samples.at(1).at(1).toInt(), 1);
    // Samples lie channel after channel, not interleaved, so 0, 1, 2 go to channel 0 and 3, 4, 5
    // to channel 1.
    EXPECT_EQ(samples.at(1).at(2).value<QVector<float>>(), QVector<float>({3, 4, 5}));
}

TEST(ReplyRecords, KitReportsAndControllerInformation)
{
    FakeDelegat axes(1);
    InlineLink link;
    link.hc.setDriverDelegat_SLOT(&axes);
    link.hc.configurationFinished_SLOT();
    QSignalSpy zero(&link.hc, &HardwareConnector::motionKitAutoZeroOffsetComplete_SIG);
    QSignalSpy pid(&link.hc, &HardwareConnector::autotuningPidUpdate_SIG);
    QSignalSpy zeroUpd(&link.hc, &HardwareConnector::motionKitZeroOffsetUpdate_SIG);
    QSignalSpy freq(&link.hc, &HardwareConnector::motionKitMaxOutFreqUpdated_SIG);
    QSignalSpy fb(&link.hc, &HardwareConnector::motionKitFeedbackTypeUpdated_SIG);
    QSignalSpy cal(&link.hc, &HardwareConnector::factoryCalInfoReceived_SIG);
    QSignalSpy test(&link.hc, &HardwareConnector::testExDataUpdated_SIG);
    QSignalSpy dgram(&link.hc, &HardwareConnector::datagramInfoChanged_SIG);
    QSignalSpy tuneState(&link.hc, &HardwareConnector::axisAutotuningStateChanged_SIG);
    QSignalSpy probing(&link.hc, &HardwareConnector::trajProbingStateChanged_SIG);

    QByteArray calRec = hex("1b 01 00");
    // Each byte holds its own index, so the last is 191; it must be kept as an unsigned byte, or
    // it would read as -65.
    for (int i = 0; i < 192; ++i)
        calRec += char(i);
    QByteArray testRec = hex("1c");
    for (int i = 0; i < 6; ++i)
        testRec += hex("0100");
    // Twelve 32-bit values from 2 to 13: the first array gets 2 to 7 and the second 8 to 13.
    for (int i = 0; i < 12; ++i)
        testRec += i32b(i + 2);
    QByteArray probe = hex("0c 03");
    for (int i = 0; i < 6; ++i)
        probe += f64b(i + 0.5);
    // Eight records back to back; 40420f00 is 1000000 in little-endian order. The autotuning
    // record has done 0, success 0, axis 0, state 4 and gain type 1.
    const QByteArray payload = hex("15 01 01 02 01") + f32b(0.25f) + hex("16 01 01 02") + f32b(1) + f32b(2) + f32b(3)
                               + f32b(4) + i32b(5) + f32b(6) + hex("18 01 01 02 40420f00 02") + calRec + testRec
                               + hex("13") + i32b(7) + i32b(8) + hex("11 00 00 00 04 01") + probe;
    EXPECT_TRUE(link.hc.parseZerbinReply(payload));
    const MotionKitDescriptor kit(ModuleDescriptor(SysModuleIO, 1), 2);
    ASSERT_EQ(zero.count(), 1);
    EXPECT_EQ(zero.at(0).at(0).value<MotionKitDescriptor>(), kit);
    EXPECT_TRUE(zero.at(0).at(1).toBool());
    EXPECT_EQ(zero.at(0).at(2).toDouble(), 0.25);
    ASSERT_EQ(pid.count(), 1);
    // The record's six values are split over two signals: four gains and the integer go here, and
    // the last, 6, goes to the zero offset signal below.
    EXPECT_EQ(pid.at(0).at(4).toDouble(), 4.0);
    EXPECT_EQ(pid.at(0).at(5).value<int32_t>(), 5);
    EXPECT_EQ(zeroUpd.at(0).at(1).toDouble(), 6.0);
    EXPECT_EQ(freq.at(0).at(1).value<uint32_t>(), 1000000u);
    EXPECT_EQ(fb.at(0).at(1).value<FeedbackType>(), 2);
    ASSERT_EQ(cal.count(), 1);
    const auto info = cal.at(0).at(0).value<FactoryCalInfo>();
    EXPECT_TRUE(info.flag1);
    EXPECT_FALSE(info.flag2);
    EXPECT_EQ(info.calData.bytes[191], 191);
    const auto td = test.at(0).at(0).value<TestExData>();
    EXPECT_EQ(td.values16[5], 1);
    EXPECT_EQ(td.values32a[0], 2u);
    EXPECT_EQ(td.values32b[5], 13u);
    ASSERT_EQ(dgram.count(), 1);
    EXPECT_EQ(dgram.at(0).at(1).toInt(), 7);
    EXPECT_EQ(dgram.at(0).at(2).toInt(), 8);
    // No autotuning run was started, yet a changed state is still signalled for an axis that has
    // the function.
    EXPECT_EQ(tuneState.count(), 1);
    EXPECT_EQ(probing.count(), 1);
    EXPECT_EQ(link.hc.getTrajProbingPositions(), QVector<double>({0.5, 1.5, 2.5, 3.5, 4.5, 5.5}));
}

TEST(ReplyRecords, FirmwareDateIsStoredBeforeItIsSignalled)
{
    InlineLink link;
    QString seen;
    // The direct connection runs the lambda inside the emit, so it sees what the getter returns at
    // that very moment. If the text were stored after the signal, seen would not hold the new
    // date.
    QObject::connect(
            &link.hc, &HardwareConnector::ctrlFmwDateTimeReceived_SIG, &link.hc,
            [&](QString) { seen = link.hc.getFmwDateTime(); }, Qt::DirectConnection);
    QByteArray rec = hex("1a") + QByteArray("Dec 14 2026 09:00:00");
    rec += QByteArray(33 - rec.size(), '\0');
    EXPECT_TRUE(link.hc.parseZerbinReply(rec));
    EXPECT_EQ(seen, "Dec 14 2026 09:00:00");
    // A field without its zero byte is never read beyond its 32 bytes.
    EXPECT_TRUE(link.hc.parseZerbinReply(hex("1a") + QByteArray(32, 'x') + hex("0b 00")));
    // All 32 characters are taken, and the enable record behind them was found at the right place.
    EXPECT_EQ(link.hc.getFmwDateTime(), QString(32, 'x'));
}

TEST(ReplyRecords, AutotuningReportFinishesTheRunOfItsAxis)
{
    FakeDelegat axes(2);
    InlineLink link;
    link.hc.setDriverDelegat_SLOT(&axes);
    link.hc.configurationFinished_SLOT();
    QSignalSpy done(&link.hc, &HardwareConnector::axisAutotuningComplete_SIG);
    QSignalSpy state(&link.hc, &HardwareConnector::axisAutotuningStateChanged_SIG);
    QSignalSpy gain(&link.hc, &HardwareConnector::axisAutotuningGainTypeChanged_SIG);
    link.hc.startAutotuningAxis_SLOT(1, 0.8, 2.0);
    link.frame(); // start record
    // Per axis: handwheel, jog, homing, autotuning, parallel move.
    AutonomousFunction *tuning = link.hc.getAllFunctions().at(8);
    // Index 8 is the five functions of axis 0 plus the first three of axis 1; this check guards
    // the order that the index relies on.
    ASSERT_EQ(tuning->getAxis(), 1);
    ASSERT_EQ(tuning->getState(), 2);

    // Not done yet: only the codes are taken. An axis without a function is ignored.
    EXPECT_TRUE(link.hc.parseZerbinReply(hex("11 00 00 01 03 01") + hex("11 01 01 07 03 01")));
    // The first record has done 0 and the second, though done, names axis 7, so the run stays in
    // state 2.
    EXPECT_EQ(tuning->getState(), 2);
    ASSERT_EQ(state.count(), 1);
    EXPECT_EQ(state.at(0).at(0).toInt(), 1);
    EXPECT_EQ(state.at(0).at(1).value<AutotuningState>(), 3);
    EXPECT_EQ(gain.count(), 1);

    // Done with success; unchanged codes signal nothing.
    EXPECT_TRUE(link.hc.parseZerbinReply(hex("11 01 01 01 03 01")));
    // The done flag moves the run to state 4, but completion is signalled only after the axis is
    // at rest and the sync point is reported.
    EXPECT_EQ(tuning->getState(), 4);
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(gain.count(), 1);
    link.frame(); // at rest: asks for the sync point, sent in this frame
    EXPECT_TRUE(link.hc.parseZerbinReply(bufferState(-1, true)));
    link.frame(); // completes
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0).at(0).toInt(), 1);
    // True comes from the success byte of the done report, carried through the wait for the sync
    // point.
    EXPECT_TRUE(done.at(0).at(1).toBool());
}

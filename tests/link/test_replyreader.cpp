// The reply reader on its own: reply bytes in, decoded records out, in order; the walk's
// framing rules. Payloads are built field by field from the record tables.
#include "link/linkrecordbuilder.h"
#include "link/replyreader.h"
#include "linktestutil.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace linktest;
using linkrec::Bytes;

namespace {

// Writes a kit as module type/module index/kit number: kit 0 of module 2 of type 1 gives "1/2/0".
QString kitText(const MotionKitDescriptor &k)
{
    return QStringLiteral("%1/%2/%3").arg(int(k.module.moduleType)).arg(k.module.moduleIndex).arg(k.mkNr);
}

// Writes every record it is handed as one line of text.
struct RecordingSink : ReplySink
{
    // One line for each callback, in call order, so comparing the whole list also catches a
    // missing, extra or swapped one.
    QStringList events;
    // The answer bufferState() gives the reader; false asks it to end the walk.
    bool acceptBufferState = true;

    void motionKitData(const MotionKitDescriptor &k, const MotionKitMotionData &d) override
    {
        // arg() fills the lowest marker number still open, so the calls must follow the order of
        // the numbers. %10 to %12 are read as two-digit markers, not as %1 followed by a digit.
        // The kit text holds no percent sign that a later arg() could take for a marker.
        events << QStringLiteral("motion %1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12")
                          .arg(kitText(k))
                          .arg(d.extRefPosition)
                          .arg(d.extRefVelocity)
                          .arg(d.extRefAccel)
                          .arg(d.refPosition)
                          .arg(d.refVelocity)
                          .arg(d.refAccel)
                          .arg(d.fdbPosition)
                          .arg(d.fdbVelocity)
                          .arg(d.followingError)
                          .arg(d.maxFollowingError)
                          .arg(d.homeOffToIndex);
    }
    void motionDataEnd(uint16_t ptNr) override { events << QStringLiteral("motion end %1").arg(ptNr); }
    bool bufferState(const BufferStateRecord &r) override
    {
        // The line is written before the answer is returned, so even a refused record shows in the
        // list. Flags appear as 1 or 0.
        events << QStringLiteral("buffer %1 %2 %3 %4")
                          .arg(r.freePlaces)
                          .arg(r.syncEvent)
                          .arg(r.motorStopMask)
                          .arg(r.emptyWhileNotStill);
        return acceptBufferState;
    }
    void moduleSummary(const ModuleDescriptor &m, int ports, int kits) override
    {
        events << QStringLiteral("module %1/%2 %3 %4").arg(int(m.moduleType)).arg(m.moduleIndex).arg(ports).arg(kits);
    }
    void ioPortSummary(const IOPortDescriptor &p, int pins) override
    {
        events << QStringLiteral("port %1/%2 %3 %4 %5")
                          .arg(int(p.module.moduleType))
                          .arg(p.module.moduleIndex)
                          .arg(int(p.portType))
                          .arg(int(p.portDirection))
                          .arg(pins);
    }
    void ioPinValues(const IOPortDescriptor &p, const QVector<IOPinVal> &values) override
    {
        QStringList v;
        // Raw values are written in hex without a prefix, so 0x10000 appears as 10000 and bits
        // above the low 16 can be checked.
        for (const IOPinVal &x : values)
            v << QString::number(x.raw(), 16);
        events << QStringLiteral("pins %1/%2 %3: %4")
                          .arg(int(p.module.moduleType))
                          .arg(p.module.moduleIndex)
                          .arg(int(p.portType))
                          .arg(v.join(','));
    }
    void probingResult(int kind, const QVector<double> &values) override
    {
        QStringList v;
        for (double x : values)
            v << QString::number(x);
        events << QStringLiteral("probe %1: %2").arg(kind).arg(v.join(','));
    }
    void ctrlStatus(const CtrlStatusRecord &r) override
    {
        // The kit text is put together from three separate fields of the record: kit 3, module
        // type 1 and index 1 appear as 1/1/3. Signed fields keep their sign in the text.
        events << QStringLiteral(
                          "status %1 %2 %3 %4 %5 %6 emcy %7 %8 %9 kit %10 fn %11 err %12 tp %13 %14 hm %15 %16 %17")
                          .arg(r.state)
                          .arg(r.cpuUsage)
                          .arg(r.memFree)
                          .arg(r.vcc5)
                          .arg(r.vcc24)
                          .arg(r.cpuTemp)
                          .arg(r.emergency)
                          .arg(r.dsErr)
                          .arg(r.vnqErr)
                          .arg(kitText(r.emcyKit()))
                          .arg(r.emcyFunctionId)
                          .arg(r.emcyFollowingError)
                          .arg(r.emcyTrajProbingState)
                          .arg(r.emcyTrajProbingError)
                          .arg(r.emcyHomingError)
                          .arg(r.emcyHomingAxis)
                          .arg(r.emcyAxisState);
    }
    void enableResult(int result) override { events << QStringLiteral("enable %1").arg(result); }
    void trajProbing(int state, const std::array<double, 6> &p) override
    {
        // The first and last of the six positions are enough to show a shifted or short array.
        events << QStringLiteral("trajprobe %1 %2 %3").arg(state).arg(p[0]).arg(p[5]);
    }
    void axisStates(const AxisStatesRecord &r) override
    {
        // Axes 0 and 11 are the two ends of the record's twelve entries; an entry the payload
        // builder was not given shows as zeros.
        events << QStringLiteral("axes %1 %2 %3 / %4 %5 %6")
                          .arg(r.axes[0].homingStatus)
                          .arg(r.axes[0].homingState)
                          .arg(r.axes[0].axisState)
                          .arg(r.axes[11].homingStatus)
                          .arg(r.axes[11].homingState)
                          .arg(r.axes[11].axisState);
    }
    void moduleState(const ModuleStateRecord &r) override
    {
        // Field width 0 and base 16 write the version in hex without padding, so 0x0634 becomes
        // 634.
        events << QStringLiteral("modstate %1/%2 %3 %4 %5 %6")
                          .arg(int(r.module.moduleType))
                          .arg(r.module.moduleIndex)
                          .arg(r.state)
                          .arg(r.bootState)
                          .arg(r.fmwVersion, 0, 16)
                          .arg(r.progSeqNr);
    }
    void parallelMoveReport(bool done, int axis) override
    {
        events << QStringLiteral("parallel %1 %2").arg(done).arg(axis);
    }
    void autotuningReport(const AutotuningReportRecord &r) override
    {
        events << QStringLiteral("tuning %1 %2 %3 %4 %5")
                          .arg(r.done)
                          .arg(r.success)
                          .arg(r.axis)
                          .arg(r.state)
                          .arg(r.gainType);
    }
    void datagramCounters(int32_t rx, int32_t tx) override
    {
        events << QStringLiteral("datagrams %1 %2").arg(rx).arg(tx);
    }
    // Called once for each channel with that channel's samples, so a record of two channels gives
    // two lines.
    void scopeSamples(int scope, int channel, const QVector<float> &s) override
    {
        QStringList v;
        for (float x : s)
            v << QString::number(x);
        events << QStringLiteral("scope %1 ch%2: %3").arg(scope).arg(channel).arg(v.join(','));
    }
    void autoZeroOffsetResult(const MotionKitDescriptor &k, bool ok, double value) override
    {
        events << QStringLiteral("autozero %1 %2 %3").arg(kitText(k)).arg(ok).arg(value);
    }
    void autotuningGains(const AutotuningGainsRecord &r) override
    {
        events << QStringLiteral("gains %1 %2 %3 %4 %5 %6 %7")
                          .arg(kitText(r.kit))
                          .arg(r.kp)
                          .arg(r.ki)
                          .arg(r.kff0)
                          .arg(r.kff1)
                          .arg(r.alarmThreshold)
                          .arg(r.zeroOffset);
    }
    void motionKitOutputInfo(const MotionKitDescriptor &k, uint32_t maxFreq, int feedback) override
    {
        events << QStringLiteral("kitinfo %1 %2 %3").arg(kitText(k)).arg(maxFreq).arg(feedback);
    }
    // The quotes make any stray padding or blank at the ends of the text visible.
    void firmwareDateTime(const QString &t) override { events << QStringLiteral("fmw '%1'").arg(t); }
    void factoryCalInfo(const FactoryCalInfo &i) override
    {
        // Bytes 0 and 191 are the ends of the 192-byte block, so a block copied from the wrong
        // offset shows up.
        events << QStringLiteral("cal %1 %2 %3 %4")
                          .arg(i.flag1)
                          .arg(i.flag2)
                          .arg(i.calData.bytes[0])
                          .arg(i.calData.bytes[191]);
    }
    void testData(const TestExData &d) override
    {
        // Picks the end of the first array, the start of the second and the end of the third,
        // where a wrong array length would show.
        events << QStringLiteral("test %1 %2 %3").arg(d.values16[5]).arg(d.values32a[0]).arg(d.values32b[5]);
    }
};

} // namespace

// Every defined record type decoded, in payload order; the descriptor replies and the
// simulator's bind answer are stepped over.
TEST(ReplyReader, EveryRecordIsHandedOnDecoded)
{
    // The eleven motion values all differ, so two swapped or misplaced fields change the text.
    // Those with a fraction, 1.5, 4.5 and 7.5, are the positions.
    linkrec::MotionBlock m0;
    m0.moduleType = 1;
    m0.moduleIndex = 2;
    m0.kitNr = 0;
    m0.ptNr = 0x1234;
    m0.extRefPos = 1.5;
    m0.extRefVel = 2;
    m0.extRefAcc = 3;
    m0.refPos = 4.5;
    m0.refVel = 5;
    m0.refAcc = 6;
    m0.fdbPos = 7.5;
    m0.fdbVel = 8;
    m0.followErr = 9;
    m0.maxFollowErr = 10;
    m0.homeOffToIndex = 11;
    // Same values as the first block, so just the kit number tells the two motion lines apart, and
    // the differing point number can show which block supplied it.
    linkrec::MotionBlock m1 = m0;
    m1.kitNr = 1;
    m1.ptNr = 0xffff; // only the first block's number counts

    linkrec::CtrlStatus status;
    status.state = 4;
    status.cpuUsage = 200; // a signed byte: -56
    status.memFree = 1000;
    status.vcc5 = 5;
    status.vcc24 = 24;
    status.temp = 40;
    status.emergency = 5;
    status.dsErr = 1;
    status.vnqErr = 2;
    status.kitNr = 3;
    status.moduleType = 1;
    status.moduleIndex = 1;
    status.functionId = 4;
    // Negative, so a decoder that read it as unsigned would give a huge number instead of -250.
    status.followingError = -250;
    status.trajProbingState = 2;
    status.trajProbingError = 5;
    status.homingError = 7;
    status.homingAxis = 1;
    status.axisState = -1;

    QByteArray cal(192, '\0');
    cal[0] = 9;
    cal[191] = 8;
    // Three groups of six: 16-bit values 1 to 6, then 32-bit values 100 to 105 and 200 to 205. The
    // expected line takes 6, 100 and 205 from them.
    Bytes testData(ReplyType::TestData);
    for (int i = 0; i < 6; ++i)
        testData.u16(uint16_t(i + 1));
    for (int i = 0; i < 6; ++i)
        testData.u32(uint32_t(100 + i));
    for (int i = 0; i < 6; ++i)
        testData.u32(uint32_t(200 + i));

    // The records follow each other with no separator or overall length, so the reader must know
    // the exact size of each to find the next type byte; one wrong size would shift all that
    // follows. The two descriptor replies and the bind answer sit between records that do give
    // events, so stepping over them by a wrong length would show.
    const QByteArray payload
            = linkrec::motionBlock(m0) + linkrec::motionBlock(m1) + linkrec::bufferState(150, true, 5, true)
              + linkrec::moduleSummary(1, 2, 3, 4)
              + Bytes(ReplyType::IOPortSummary).zeros(1).i8(1).i8(0).u8(1).u8(2).u8(16).toByteArray()
              + linkrec::ioPinValues(1, 2, 0, 0, {1, 0, 0x10000}) + linkrec::oldDescriptor()
              + Bytes(ReplyType::ProbingResult).u8(7).u8(2).f64(1.5).f64(-2.5).toByteArray()
              + linkrec::ctrlStatus(status) + linkrec::enableResult(-3)
              + linkrec::trajProbing(2, {0.5, 0, 0, 0, 0, 6.5}) + linkrec::axisStates({{1, -1, 2}})
              + linkrec::moduleState(1, 3, 2, 4, 0x0634, 77) + linkrec::newDescriptor("ab", "c")
              + Bytes(ReplyType::ParallelMoveReport).u8(1).u8(3).toByteArray()
              + Bytes(ReplyType::AutotuningReport).u8(1).u8(0).u8(2).u8(4).u8(1).toByteArray()
              + Bytes(ReplyType::IOSignalBindAnswer).zeros(9).toByteArray() + linkrec::datagramCounters(7, 8)
              + linkrec::scopeSamples(3, 2, 2, [](int k, int s) { return float(k * 10 + s); })
              + Bytes(ReplyType::AutoZeroOffsetResult).u8(1).u8(1).u8(2).u8(1).f32(0.25f).toByteArray()
              + Bytes(ReplyType::AutotuningGains)
                        .u8(1)
                        .u8(1)
                        .u8(2)
                        .f32(1)
                        .f32(2)
                        .f32(3)
                        .f32(4)
                        .i32(5)
                        .f32(6)
                        .toByteArray()
              + Bytes(ReplyType::MotionKitOutputInfo).u8(1).u8(1).u8(2).u32(1000000).i8(-2).toByteArray()
              + linkrec::firmwareDateTime("Dec 14 2026 09:00:00")
              + Bytes(ReplyType::FactoryCalInfo).u8(1).u8(0).bytes(cal).toByteArray() + testData.toByteArray();

    RecordingSink sink;
    // Two kits are expected, so the two motion blocks are read as one record and end in a single
    // "motion end" line with 0x1234, that is 4660.
    ASSERT_TRUE(ReplyReader(2).walk(payload, sink));
    // The scope generator gives channel * 10 + sample, hence 0,1 and 10,11.
    const QStringList expected{
            "motion 1/2/0 1.5 2 3 4.5 5 6 7.5 8 9 10 11",
            "motion 1/2/1 1.5 2 3 4.5 5 6 7.5 8 9 10 11",
            "motion end 4660",
            "buffer 150 1 5 1",
            "module 1/2 3 4",
            "port 1/2 1 0 16",
            "pins 1/2 0: 1,0,10000",
            "probe 7: 1.5,-2.5",
            "status 4 -56 1000 5 24 40 emcy 5 1 2 kit 1/1/3 fn 4 err -250 tp 2 5 hm 7 1 -1",
            "enable -3",
            "trajprobe 2 0.5 6.5",
            "axes 1 -1 2 / 0 0 0",
            "modstate 1/3 2 4 634 77",
            "parallel 1 3",
            "tuning 1 0 2 4 1",
            "datagrams 7 8",
            "scope 3 ch0: 0,1",
            "scope 3 ch1: 10,11",
            "autozero 1/1/2 1 0.25",
            "gains 1/1/2 1 2 3 4 5 6",
            "kitinfo 1/1/2 1000000 -2",
            "fmw 'Dec 14 2026 09:00:00'",
            "cal 1 0 9 8",
            "test 6 100 205",
    };
    EXPECT_EQ(sink.events, expected);
}

// The walk fails on the first record it cannot walk; the records before it have been handed on.
// A length taken from fields must fit what remains too.
TEST(ReplyReader, WalkFailsOnTheFirstRecordItCannotWalk)
{
    // Put in front of each case, this valid record must still reach the sink even when the one
    // after it fails.
    const QByteArray before = linkrec::enableResult(0);
    struct Case
    {
        const char *name;
        QByteArray record;
        // Number of kits the reader is told of. It sets how many blocks a motion record must have:
        // with 0 no motion record can be walked, and with 2 a single block is too short.
        int kits;
        bool ok;
    };
    // The descriptor lengths 0xffffffff and 10 add up to 9 in 32 bits, just the nine bytes that
    // follow, so a sum that wraps would let the record through. Other counts are simply too large:
    // two probe values need 16 bytes and get 8, and 255 channels of 255 samples need 260100 bytes
    // and get 100. Zero channels need no bytes whatever the sample count, so that case passes, and
    // a 32-byte firmware text passes without a zero byte to end it.
    const Case cases[] = {
            {"empty", QByteArray(), 1, true},
            {"cut one byte short", linkrec::bufferState(1).chopped(1), 1, false},
            {"undefined type", Bytes().u8(6).zeros(2), 1, false},
            {"type bytes are signed", Bytes().u8(0x80).zeros(40), 1, false},
            {"assert answer is not a cycle record", linkrec::assertInfoAnswer(1), 1, false},
            {"hard-fault answer is not a cycle record", linkrec::hardFaultAnswer(), 1, false},
            {"motion data without kits", linkrec::motionBlock({}), 0, false},
            {"motion data of two kits, one block", linkrec::motionBlock({}), 2, false},
            {"descriptor lengths beyond the payload", Bytes(ReplyType::Descriptor).u32(0xffffffffu).u32(10).zeros(9), 1,
             false},
            {"descriptor lengths cut", Bytes(ReplyType::Descriptor).u8(0), 1, false},
            {"pin count beyond the payload", linkrec::ioPinValues(1, 0, 0, 0, {1, 2, 3}).chopped(1), 1, false},
            {"pin count cut", Bytes(ReplyType::IOPinValues).zeros(4), 1, false},
            {"probe values beyond the payload", Bytes(ReplyType::ProbingResult).u8(7).u8(2).f64(0), 1, false},
            {"scope samples beyond the payload", Bytes(ReplyType::ScopeSamples).u8(0).u8(255).u8(255).zeros(100), 1,
             false},
            {"scope with no channels", linkrec::scopeSamples(0, 0, 9, [](int, int) { return 0.0f; }), 1, true},
            {"a maximal firmware text", Bytes(ReplyType::FirmwareDateTime).bytes(QByteArray(32, 'x')), 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new sink for each case, so event 0 belongs to this walk.
        RecordingSink sink;
        EXPECT_EQ(ReplyReader(c.kits).walk(before + c.record, sink), c.ok);
        // value(0) gives an empty string when there are no events, so a failing case is reported
        // instead of reading past the list.
        EXPECT_EQ(sink.events.value(0), "enable 0");
    }
}

// A sink may refuse a buffer-state record (a sync report with nothing awaited): the walk ends.
TEST(ReplyReader, ASinkCanEndTheWalk)
{
    RecordingSink sink;
    sink.acceptBufferState = false;
    // The enable record behind the refused one must leave no line, while the refused one has
    // already left its own. The two trailing zeros come from the builder's defaults.
    EXPECT_FALSE(ReplyReader(1).walk(linkrec::bufferState(1, true) + linkrec::enableResult(0), sink));
    EXPECT_EQ(sink.events, QStringList{"buffer 1 1 0 0"});
}

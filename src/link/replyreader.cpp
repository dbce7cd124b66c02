/*
 * Splits a controller reply into its records and passes each one, decoded, to a ReplySink. A reply
 * is a plain sequence of records, each starting with a type byte and carrying no common length
 * field, so walk() must work out every length from the type, the record's own counts or the number
 * of kits. It checks that length against the bytes left and only then calls handOn(), which reads
 * at fixed offsets without checks of its own. A new record type therefore needs its length in
 * walk() or fixedLength() and its decoding in handOn(), and the two must agree.
 */
#include "link/replyreader.h"

#include "link/linklog.h"
#include "protocol/recordbytes.h"

#include <cstring>

using namespace recbytes;

namespace {

MotionKitDescriptor kitAt(const char *p)
{
    // Three bytes in a row: module type, module number and kit number.
    return MotionKitDescriptor(ModuleDescriptor(static_cast<SysModuleType>(u8(p)), u8(p + 1)), u8(p + 2));
}

// Fixed record lengths by type; 0 marks a variable or undefined type.
int fixedLength(ReplyType type)
{
    switch (type) {
    case ReplyType::OldDescriptor:
        return 85;
    case ReplyType::BufferState:
        return 12;
    case ReplyType::ModuleSummary:
        return 5;
    case ReplyType::IOPortSummary:
        return 7;
    case ReplyType::IOSignalBindAnswer:
        return 10;
    case ReplyType::CtrlStatus:
        return 41;
    case ReplyType::EnableResult:
        return 2;
    case ReplyType::TrajProbing:
        return 50;
    case ReplyType::AxisStates:
        return 37;
    case ReplyType::ModuleState:
        return 11;
    case ReplyType::ParallelMoveReport:
        return 3;
    case ReplyType::AutotuningReport:
        return 6;
    case ReplyType::DatagramCounters:
        return 9;
    case ReplyType::AutoZeroOffsetResult:
        return 9;
    case ReplyType::AutotuningGains:
        return 28;
    case ReplyType::MotionKitOutputInfo:
        return 9;
    case ReplyType::FirmwareDateTime:
        return 33;
    case ReplyType::FactoryCalInfo:
        return 195;
    case ReplyType::TestData:
        return 61;
    default:
        return 0;
    }
}

// A record that does not fit what remains: nothing of it is read.
bool dropRecord(int *dropped)
{
    // The counter is optional and may be null. The false returned below ends the walk, since the
    // start of the next record can't be found without a usable length.
    if (dropped)
        ++*dropped;
    return false;
}

} // namespace

// Returns true only when the records fill the reply exactly; an empty reply passes too. On false,
// the records before the failing one have already reached the sink and are not taken back. Only
// records that don't fit are counted in dropped, not undefined types, motion data without a kit
// count or a refusal by the sink.
bool ReplyReader::walk(const QByteArray &reply, ReplySink &sink, int *dropped) const
{
    const char *data = reply.constData();
    const qint64 size = reply.size();
    qint64 pos = 0;

    // A length is never greater than what is left, so pos can't jump past size and the inequality
    // is enough to end the loop.
    while (pos != size) {
        const char *p = data + pos;
        const qint64 left = size - pos;
        const auto type = static_cast<ReplyType>(i8(p));

        // Length of this record, computed in 64 bits from fields that are themselves checked to
        // lie within what remains, then checked against what remains as a whole.
        qint64 length = fixedLength(type);
        // Only types whose length varies are handled here; the others keep their fixed length.
        // Each case first makes sure that the count fields it reads lie within the reply.
        switch (type) {
        case ReplyType::MotionData:
            // The record doesn't state how many kits it covers, so without a kit count its end is
            // unknown.
            if (m_kits <= 0)
                return false;
            length = qint64(m_kits) * MotionDataBlockBytes;
            break;
        case ReplyType::IOPinValues:
            if (left < 7)
                return dropRecord(dropped);
            // Seven header bytes and four per pin: 8 pins give 7 + 32 = 39 bytes.
            length = 7 + 4 * qint64(u8(p + 6));
            break;
        case ReplyType::ProbingResult:
            if (left < 3)
                return dropRecord(dropped);
            // Three header bytes and eight per value: 6 values give 3 + 48 = 51 bytes.
            length = 3 + 8 * qint64(u8(p + 2));
            break;
        case ReplyType::ScopeSamples:
            if (left < 4)
                return dropRecord(dropped);
            // Four bytes per sample of every channel: 2 channels of 10 samples give 4 + 80 = 84
            // bytes.
            length = 4 + 4 * qint64(u8(p + 2)) * qint64(u8(p + 3));
            break;
        case ReplyType::Descriptor:
            if (left < 9)
                return dropRecord(dropped);
            // Both sizes are full 32-bit values whose sum could wrap in 32 bits and pass the check
            // below, hence the widening before the addition.
            length = 9 + qint64(u32(p + 1)) + qint64(u32(p + 5));
            break;
        default:
            break;
        }
        // A zero length would also leave pos where it is and repeat the loop forever.
        if (length == 0) {
            qCDebug(lcLink) << Q_FUNC_INFO << "Undefined Zerbin reply type!" << replyTypeValue(type);
            return false;
        }
        if (length > left)
            return dropRecord(dropped);
        if (!handOn(type, p, length, sink))
            return false;
        pos += length;
    }
    return true;
}

// Precondition: length bytes are readable at p, which walk() has checked. The result is false only
// when the sink's bufferState() returns false; every other record lets the walk go on.
bool ReplyReader::handOn(ReplyType type, const char *p, qint64 length, ReplySink &sink) const
{
    switch (type) {
    case ReplyType::MotionData: {
        // Undoes the multiplication in walk() to get the number of kits back.
        const int kits = static_cast<int>(length / MotionDataBlockBytes);
        for (int k = 0; k < kits; ++k) {
            // The type bytes of the later blocks are not examined.
            const char *b = p + MotionDataBlockBytes * k;
            const MotionKitMotionData md(f64(b + 6), f32(b + 14), f32(b + 18), f64(b + 22), f32(b + 30), f32(b + 34),
                                         f64(b + 38), f32(b + 46), f32(b + 50), f32(b + 54), u32(b + 58));
            sink.motionKitData(kitAt(b + 1), md);
        }
        // Sent once after all kits, with the value taken from the first block only.
        sink.motionDataEnd(u16(p + 4));
        return true;
    }
    case ReplyType::BufferState: {
        BufferStateRecord r;
        // Bytes 5 to 8 of the record are not read.
        r.freePlaces = i32(p + 1);
        r.syncEvent = u8(p + 9) != 0;
        r.motorStopMask = u8(p + 10);
        r.emptyWhileNotStill = u8(p + 11) != 0;
        return sink.bufferState(r);
    }
    case ReplyType::ModuleSummary:
        sink.moduleSummary(ModuleDescriptor(static_cast<SysModuleType>(i8(p + 1)), u8(p + 2)), u8(p + 3), u8(p + 4));
        return true;
    case ReplyType::IOPortSummary: {
        const ModuleDescriptor module(static_cast<SysModuleType>(u8(p + 4)), u8(p + 5));
        sink.ioPortSummary(
                IOPortDescriptor(module, static_cast<IOPortType>(i8(p + 2)), static_cast<IOPortDir>(i8(p + 3))),
                u8(p + 6));
        return true;
    }
    case ReplyType::IOPinValues: {
        const ModuleDescriptor module(static_cast<SysModuleType>(u8(p + 1)), u8(p + 2));
        const IOPortDescriptor port(module, static_cast<IOPortType>(i8(p + 3)), static_cast<IOPortDir>(i8(p + 4)));
        const int pins = u8(p + 6);
        QVector<IOPinVal> values(pins);
        for (int j = 0; j < pins; ++j)
            values[j] = IOPinVal::fromRaw(u32(p + 7 + 4 * j));
        sink.ioPinValues(port, values);
        return true;
    }
    case ReplyType::ProbingResult: {
        const int count = u8(p + 2);
        QVector<double> values(count);
        for (int i = 0; i < count; ++i)
            values[i] = f64(p + 3 + 8 * i);
        sink.probingResult(u8(p + 1), values);
        return true;
    }
    case ReplyType::CtrlStatus: {
        // Byte 22 and bytes 37 to 40 are skipped, yet they count in the fixed length of 41.
        CtrlStatusRecord r;
        r.state = i8(p + 1);
        r.cpuUsage = static_cast<int8_t>(u8(p + 2));
        r.memFree = u32(p + 3);
        r.vcc5 = f32(p + 7);
        r.vcc24 = f32(p + 11);
        r.cpuTemp = f32(p + 15);
        r.emergency = i8(p + 19);
        r.dsErr = u8(p + 20);
        r.vnqErr = u8(p + 21);
        r.emcyKitNr = i8(p + 23);
        r.emcyModuleType = i8(p + 24);
        r.emcyModuleIndex = i8(p + 25);
        r.emcyFunctionId = i16(p + 26);
        r.emcyFollowingError = i32(p + 28);
        r.emcyTrajProbingState = i8(p + 32);
        r.emcyTrajProbingError = i8(p + 33);
        r.emcyHomingError = i8(p + 34);
        r.emcyHomingAxis = u8(p + 35);
        r.emcyAxisState = i8(p + 36);
        sink.ctrlStatus(r);
        return true;
    }
    case ReplyType::EnableResult:
        sink.enableResult(i8(p + 1));
        return true;
    case ReplyType::TrajProbing: {
        std::array<double, 6> positions{};
        // Six doubles from offset 2 end at byte 50, the record's fixed length.
        for (int i = 0; i < 6; ++i)
            positions[i] = f64(p + 2 + 8 * i);
        sink.trajProbing(i8(p + 1), positions);
        return true;
    }
    case ReplyType::AxisStates: {
        AxisStatesRecord r;
        // Three bytes for each of 12 axes after the type byte: 1 + 36 = 37. Axis 11 uses bytes 34
        // to 36.
        for (int i = 0; i < 12; ++i) {
            r.axes[i].homingStatus = i8(p + 1 + 3 * i);
            r.axes[i].homingState = i8(p + 2 + 3 * i);
            r.axes[i].axisState = i8(p + 3 + 3 * i);
        }
        sink.axisStates(r);
        return true;
    }
    case ReplyType::ModuleState: {
        ModuleStateRecord r;
        r.module = ModuleDescriptor(static_cast<SysModuleType>(i8(p + 1)), u8(p + 2));
        r.state = i8(p + 3);
        r.bootState = i8(p + 4);
        r.fmwVersion = u16(p + 5);
        r.progSeqNr = u32(p + 7);
        sink.moduleState(r);
        return true;
    }
    case ReplyType::ParallelMoveReport:
        sink.parallelMoveReport(u8(p + 1) != 0, u8(p + 2));
        return true;
    case ReplyType::AutotuningReport: {
        AutotuningReportRecord r;
        r.done = u8(p + 1) != 0;
        r.success = u8(p + 2) != 0;
        r.axis = u8(p + 3);
        r.state = u8(p + 4);
        r.gainType = u8(p + 5);
        sink.autotuningReport(r);
        return true;
    }
    case ReplyType::DatagramCounters:
        sink.datagramCounters(i32(p + 1), i32(p + 5));
        return true;
    case ReplyType::ScopeSamples: {
        const int scope = u8(p + 1);
        const int channels = u8(p + 2);
        const int samples = u8(p + 3);
        for (int k = 0; k < channels; ++k) {
            QVector<float> values(samples);
            // Samples lie channel after channel, not interleaved: with 10 samples each, channel 1
            // starts at 4 + 4 * 10 = 44.
            for (int s = 0; s < samples; ++s)
                values[s] = f32(p + 4 + 4 * (k * samples + s));
            sink.scopeSamples(scope, k, values);
        }
        return true;
    }
    case ReplyType::AutoZeroOffsetResult:
        sink.autoZeroOffsetResult(kitAt(p + 1), u8(p + 4) != 0, f32(p + 5));
        return true;
    case ReplyType::AutotuningGains: {
        AutotuningGainsRecord r;
        r.kit = kitAt(p + 1);
        r.kp = f32(p + 4);
        r.ki = f32(p + 8);
        r.kff0 = f32(p + 12);
        r.kff1 = f32(p + 16);
        r.alarmThreshold = i32(p + 20);
        r.zeroOffset = f32(p + 24);
        sink.autotuningGains(r);
        return true;
    }
    case ReplyType::MotionKitOutputInfo:
        sink.motionKitOutputInfo(kitAt(p + 1), u32(p + 4), i8(p + 8));
        return true;
    case ReplyType::FirmwareDateTime: {
        // Up to its zero byte, never beyond the 32 bytes of the field.
        int len = 0;
        // The length is tested before the byte is read, so a field without a zero byte stops at 32
        // characters. The explicit length passed on makes a terminator unnecessary.
        while (len < 32 && p[1 + len] != '\0')
            ++len;
        sink.firmwareDateTime(QString::fromLocal8Bit(p + 1, len));
        return true;
    }
    case ReplyType::FactoryCalInfo: {
        FactoryCalInfo info;
        info.flag1 = u8(p + 1) != 0;
        info.flag2 = u8(p + 2) != 0;
        // The 192 bytes after the type and the two flags fill the record exactly: 3 + 192 = 195.
        std::memcpy(info.calData.bytes, p + 3, sizeof info.calData.bytes);
        sink.factoryCalInfo(info);
        return true;
    }
    case ReplyType::TestData: {
        TestExData d;
        // The three lists follow one another: six 16-bit values from 1, six 32-bit values from 13
        // and six more from 37, ending at 61.
        for (int i = 0; i < 6; ++i) {
            d.values16[i] = u16(p + 1 + 2 * i);
            d.values32a[i] = u32(p + 13 + 4 * i);
            d.values32b[i] = u32(p + 37 + 4 * i);
        }
        sink.testData(d);
        return true;
    }
    // Returning true lets walk() go on to the next record. Undefined types don't get here, as
    // their zero length has already ended the walk.
    default:
        // Old and new descriptor replies and the simulator's bind answer: stepped over.
        return true;
    }
}

#pragma once
// Request and reply records of the controller link, built field by field from the record tables:
// golden bytes for the link tests, replies for the fake controller, payloads for the link
// benchmark. Header-only; include as "link/linkrecordbuilder.h".

#include "protocol/linktypes.h"

#include <QByteArray>
#include <QList>
#include <QVector>
#include <cstring>
#include <initializer_list>

namespace linkrec {

// Little-endian fields appended in order.
class Bytes
{
public:
    Bytes() = default;
    explicit Bytes(RequestType op) { u8(opcodeByte(op)); }
    explicit Bytes(ReplyType type) { i8(replyTypeValue(type)); }

    Bytes &u8(int v)
    {
        m_bytes.append(static_cast<char>(static_cast<uint8_t>(v)));
        return *this;
    }
    Bytes &i8(int v) { return u8(static_cast<uint8_t>(static_cast<int8_t>(v))); }
    Bytes &boolean(bool v) { return u8(v ? 1 : 0); }
    Bytes &u16(uint16_t v) { return raw(&v, 2); }
    Bytes &u32(uint32_t v) { return raw(&v, 4); }
    Bytes &i32(int32_t v) { return raw(&v, 4); }
    Bytes &f32(float v) { return raw(&v, 4); }
    Bytes &f64(double v) { return raw(&v, 8); }
    Bytes &zeros(int n)
    {
        m_bytes.append(QByteArray(n, '\0'));
        return *this;
    }
    Bytes &bytes(const QByteArray &b)
    {
        m_bytes.append(b);
        return *this;
    }

    operator QByteArray() const { return m_bytes; }
    QByteArray toByteArray() const { return m_bytes; }
    int size() const { return m_bytes.size(); }

private:
    Bytes &raw(const void *v, int n)
    {
        // The test machines are little-endian, as the wire is.
        m_bytes.append(static_cast<const char *>(v), n);
        return *this;
    }
    QByteArray m_bytes;
};

// ---- requests

inline int op(RequestType type)
{
    return opcodeByte(type);
}

// Opcode numbers, as the fake controller logs them.
inline QList<int> ops(std::initializer_list<RequestType> types)
{
    QList<int> list;
    for (RequestType t : types)
        list.append(op(t));
    return list;
}

// A request made of one-byte records.
inline QByteArray opcodes(std::initializer_list<RequestType> types)
{
    Bytes b;
    for (RequestType t : types)
        b.u8(op(t));
    return b;
}

// The status polls that end a full frame.
inline QByteArray fullPolls()
{
    return opcodes({RequestType::CtrlStatusPoll, RequestType::MotionDataPoll, RequestType::TrajProbingPoll,
                    RequestType::AxisStatesPoll, RequestType::ModuleStatePoll, RequestType::BufferStatePoll,
                    RequestType::IOValuesPoll, RequestType::ScopeDataPoll});
}

// The status polls of a configured link before its first status reply.
inline QByteArray configuredPolls()
{
    return opcodes({RequestType::CtrlStatusPoll, RequestType::MotionDataPoll, RequestType::TrajProbingPoll,
                    RequestType::AxisStatesPoll, RequestType::ModuleStatePoll, RequestType::ScopeDataPoll});
}

// ---- replies

// One 62-byte motion-data block: kit address, point number, then the ten motion values and the
// home offset.
struct MotionBlock
{
    int moduleType = 0, moduleIndex = 0, kitNr = 0;
    uint16_t ptNr = 0;
    double extRefPos = 0, extRefVel = 0, extRefAcc = 0, refPos = 0, refVel = 0, refAcc = 0, fdbPos = 0, fdbVel = 0,
           followErr = 0, maxFollowErr = 0;
    uint32_t homeOffToIndex = 0;
};

inline QByteArray motionBlock(const MotionBlock &m)
{
    return Bytes(ReplyType::MotionData)
            .u8(m.moduleType)
            .u8(m.moduleIndex)
            .u8(m.kitNr)
            .u16(m.ptNr)
            .f64(m.extRefPos)
            .f32(float(m.extRefVel))
            .f32(float(m.extRefAcc))
            .f64(m.refPos)
            .f32(float(m.refVel))
            .f32(float(m.refAcc))
            .f64(m.fdbPos)
            .f32(float(m.fdbVel))
            .f32(float(m.followErr))
            .f32(float(m.maxFollowErr))
            .u32(m.homeOffToIndex);
}

inline QByteArray bufferState(int32_t freePlaces, bool sync = false, int motorMask = 0, bool emptyMoving = false)
{
    return Bytes(ReplyType::BufferState).i32(freePlaces).zeros(4).boolean(sync).u8(motorMask).boolean(emptyMoving);
}

struct CtrlStatus
{
    int state = 3;
    int cpuUsage = 0;
    uint32_t memFree = 0;
    float vcc5 = 0, vcc24 = 0, temp = 0;
    int emergency = 1; // 1: none
    int dsErr = 0, vnqErr = 0;
    int kitNr = 0, moduleType = 0, moduleIndex = 0;
    int functionId = 0;
    int32_t followingError = 0;
    int trajProbingState = 0, trajProbingError = 0, homingError = 0, homingAxis = 0, axisState = 0;
};

inline QByteArray ctrlStatus(const CtrlStatus &s)
{
    return Bytes(ReplyType::CtrlStatus)
            .i8(s.state)
            .u8(s.cpuUsage)
            .u32(s.memFree)
            .f32(s.vcc5)
            .f32(s.vcc24)
            .f32(s.temp)
            .i8(s.emergency)
            .u8(s.dsErr)
            .u8(s.vnqErr)
            .zeros(1)
            .i8(s.kitNr)
            .i8(s.moduleType)
            .i8(s.moduleIndex)
            .u16(static_cast<uint16_t>(s.functionId))
            .i32(s.followingError)
            .i8(s.trajProbingState)
            .i8(s.trajProbingError)
            .i8(s.homingError)
            .u8(s.homingAxis)
            .i8(s.axisState)
            .zeros(4);
}

inline QByteArray trajProbing(int state, const QVector<double> &positions = QVector<double>(6, 0.0))
{
    Bytes b(ReplyType::TrajProbing);
    b.i8(state);
    for (int i = 0; i < 6; ++i)
        b.f64(positions.value(i, 0.0));
    return b;
}

// Outcome of a probing move: kind 7 touched (with the contact positions), 8 no contact.
inline QByteArray probingResult(int kind, const QVector<double> &positions)
{
    Bytes b(ReplyType::ProbingResult);
    b.u8(kind).u8(positions.size());
    for (double p : positions)
        b.f64(p);
    return b;
}

// A parallel move reached its target (flag 1) or not.
inline QByteArray parallelMoveReport(bool done, int axis)
{
    return Bytes(ReplyType::ParallelMoveReport).boolean(done).u8(axis);
}

// Twelve triplets (homing status, homing state, axis state); the axes not given are all 0.
inline QByteArray axisStates(const QList<std::array<int, 3>> &axes = {})
{
    Bytes b(ReplyType::AxisStates);
    for (int i = 0; i < 12; ++i) {
        const std::array<int, 3> a = axes.value(i, std::array<int, 3>{0, 0, 0});
        b.i8(a[0]).i8(a[1]).i8(a[2]);
    }
    return b;
}

inline QByteArray moduleSummary(int moduleType, int moduleIndex, int ports, int kits)
{
    return Bytes(ReplyType::ModuleSummary).i8(moduleType).u8(moduleIndex).u8(ports).u8(kits);
}

inline QByteArray moduleState(int moduleType, int moduleIndex, int state, int bootState = 0, uint16_t fmwVer = 0,
                              uint32_t progSeqNr = 0)
{
    return Bytes(ReplyType::ModuleState)
            .i8(moduleType)
            .u8(moduleIndex)
            .i8(state)
            .i8(bootState)
            .u16(fmwVer)
            .u32(progSeqNr);
}

inline QByteArray datagramCounters(int32_t receivedByController, int32_t sentByController)
{
    return Bytes(ReplyType::DatagramCounters).i32(receivedByController).i32(sentByController);
}

// Channel after channel, ns samples each; sample s of channel k is value(k, s).
template<class Value>
QByteArray scopeSamples(int scope, int channels, int samples, Value value)
{
    Bytes b(ReplyType::ScopeSamples);
    b.u8(scope).u8(channels).u8(samples);
    for (int k = 0; k < channels; ++k) {
        for (int s = 0; s < samples; ++s)
            b.f32(value(k, s));
    }
    return b;
}

inline QByteArray ioPinValues(int moduleType, int moduleIndex, int portType, int portDir,
                              const QList<uint32_t> &rawValues)
{
    Bytes b(ReplyType::IOPinValues);
    b.u8(moduleType).u8(moduleIndex).i8(portType).i8(portDir).zeros(1).u8(rawValues.size());
    for (uint32_t v : rawValues)
        b.u32(v);
    return b;
}

inline QByteArray firmwareDateTime(const QByteArray &text)
{
    QByteArray field = text.left(32);
    field.append(QByteArray(32 - field.size(), '\0'));
    return Bytes(ReplyType::FirmwareDateTime).bytes(field);
}

inline QByteArray enableResult(int result)
{
    return Bytes(ReplyType::EnableResult).i8(result);
}

// The whole old-style descriptor reply, zero-filled.
inline QByteArray oldDescriptor()
{
    return Bytes(ReplyType::OldDescriptor).zeros(84);
}

// The answers of the connect sequence's one-shot queries, by their lengths (71 and 89 bytes).
inline QByteArray assertInfoAnswer(uint32_t id)
{
    return Bytes(ReplyType::AssertInfo).u32(id).zeros(66);
}
inline QByteArray hardFaultAnswer()
{
    return Bytes(ReplyType::HardFaultInfo).zeros(88);
}

inline QByteArray newDescriptor(const QByteArray &details, const QByteArray &features)
{
    return Bytes(ReplyType::Descriptor).u32(details.size()).u32(features.size()).bytes(details).bytes(features);
}

// What a controller answers to a full frame's polls: motion data of every kit, buffer state,
// status, trajectory probing, axis states, two module states, datagram counters, 4 x 50 scope
// samples and one port of 32 IO pins.
inline QByteArray fullCycleReply(int kits)
{
    QByteArray r;
    for (int k = 0; k < kits; ++k) {
        MotionBlock m;
        m.kitNr = k;
        m.ptNr = 7;
        m.extRefPos = m.refPos = m.fdbPos = 1.0 + k;
        m.extRefVel = m.refVel = m.fdbVel = 2.0;
        m.extRefAcc = m.refAcc = 3.0;
        m.followErr = 0.1;
        m.maxFollowErr = 0.2;
        r += motionBlock(m);
    }
    r += bufferState(100);
    r += ctrlStatus(CtrlStatus());
    r += trajProbing(0);
    r += axisStates();
    r += moduleState(1, 0, 1);
    r += moduleState(1, 1, 1);
    r += datagramCounters(10, 10);
    r += scopeSamples(0, 4, 50, [](int k, int s) { return float((k * 50 + s) * 0.5); });
    QList<uint32_t> pins;
    for (int i = 0; i < 32; ++i)
        pins.append(uint32_t(i & 1));
    r += ioPinValues(0, 0, 0, 0, pins);
    return r;
}

} // namespace linkrec

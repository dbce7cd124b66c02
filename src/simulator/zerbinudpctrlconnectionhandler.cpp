/*
 * Turns the payload of a request datagram into actions on the virtual device and a payload of
 * reply records. The payload is a row of records, each starting with its opcode byte.
 * onNewDataReceived() walks them: recordLength() sizes a record, and parseCommand() then executes
 * it and appends its answer, if it has one. Because a record is known to be complete before it is
 * executed, the command code reads its fields at fixed offsets. A negative result ends the walk,
 * but the records before it have already taken effect.
 */
#include "simulator/zerbinudpctrlconnectionhandler.h"

#include "machine/axes.h"
#include "machine/iofunction.h"
#include "machine/ioports.h"
#include "machine/motionkits.h"
#include "machine/simulatorlog.h"
#include "protocol/recordbytes.h"
#include "simulator/zerbinctrlmanager.h"
#include "simulator/zerbinvirtualdevice.h"

#include <array>
#include <cstring>

using namespace recbytes;

namespace {

// Bytes of a trajectory point ahead of its positions, which follow as one 8-byte double per axis.
constexpr int kPointHeaderSize = ZerbinCmdTrajPt::Size;

// Record lengths by opcode; 0: unknown (or variable: 9 and 11).
const std::array<uint8_t, 256> &lengthTable()
{
    static const std::array<uint8_t, 256> table = [] {
        // All entries start at 0, so an opcode missing from the rows below stays unrecognised. A
        // length must cover the highest offset the opcode's command code reads. Entries are single
        // bytes, which limits a fixed record to 255 bytes; the longest here is 193.
        std::array<uint8_t, 256> t{};
        const struct
        {
            int length;
            std::initializer_list<int> opcodes;
        } rows[] = {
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
        for (const auto &row : rows) {
            for (int op : row.opcodes)
                t[size_t(op)] = static_cast<uint8_t>(row.length);
        }
        return t;
    }();
    return table;
}

// Appends a whole record when it fits; -1 (and nothing written) when it does not.
int appendRecord(QByteArray &reply, int capacity, const QByteArray &record)
{
    // The capacity counts for the whole reply, not for one record. With a capacity of 12 and 5
    // bytes used, a 7-byte record still fits and an 8-byte one does not. The subtraction is done
    // in 64 bits and may go negative, which also means no room.
    if (qint64(capacity) - reply.size() < record.size())
        return ZerbinUdpCtrlConnectionHandler::ReplyNotFit;
    reply.append(record);
    return record.size();
}

// Asked before commands that change the device or use up an event, so that a reply without room
// leaves the device untouched. appendRecord() alone would notice too late.
bool fits(const QByteArray &reply, int capacity, int length)
{
    return qint64(capacity) - reply.size() >= length;
}

// The length must be at least 1, since byte 0 takes the reply type. Bytes the caller does not set
// go out as zero.
QByteArray fixedRecord(ReplyType type, int length)
{
    QByteArray r(length, '\0');
    r[0] = static_cast<char>(replyTypeValue(type));
    return r;
}

// Reads a motion kit address from three signed bytes: module type, module index, kit number. The
// bytes 0, 0, 2 mean kit 2 of the module with type 0 and index 0.
MotionKitDescriptor kitAt(const char *p)
{
    return MotionKitDescriptor(ModuleDescriptor(static_cast<SysModuleType>(i8(p)), i8(p + 1)), i8(p + 2));
}

} // namespace

ZerbinUdpConnectionHandler::~ZerbinUdpConnectionHandler() = default;

// Builds the owner part of a signal descriptor from the fields of a bind or unbind record. A
// signal is looked up by its whole descriptor, so both requests have to arrive at an equal owner
// here. Each kind uses just the arguments it needs: the kit number counts for a motion kit, the
// axis for an MPG controller. The result is null when neither the kind nor the function names an
// owner.
std::shared_ptr<const Descriptor> zerbinSignalOwner(int kind, int function, int kitNr, int moduleType, int moduleIndex,
                                                    int axis)
{
    const ModuleDescriptor module(static_cast<SysModuleType>(moduleType), moduleIndex);
    switch (kind) {
    case Descriptor::KindSpindle:
        return std::make_shared<const SpindleDescriptor>();
    case Descriptor::KindCoolant:
        return std::make_shared<const CoolantDescriptor>();
    case Descriptor::KindModule:
        return std::make_shared<const ModuleDescriptor>(module);
    case Descriptor::KindMotionKit:
        return std::make_shared<const MotionKitDescriptor>(module, kitNr);
    case Descriptor::KindExternalTrajCtrl:
        return std::make_shared<const ExternalTrajCtrlDescriptor>();
    case Descriptor::KindMPGMotionController:
        return std::make_shared<const MPGMotionControllerDescriptor>(axis);
    case Descriptor::KindTHCController:
        return std::make_shared<const THCControllerDescriptor>();
    case Descriptor::KindPSupplyManager:
        return std::make_shared<const PSupplyManagerDescriptor>();
    default:
        // For a kind not listed above, these two functions still determine their owner by
        // themselves.
        if (function == iofnTrajTrig)
            return std::make_shared<const ExternalTrajCtrlDescriptor>();
        if (function == iofnSpindleSpeed)
            return std::make_shared<const ThreadingManagerDescriptor>();
        return nullptr;
    }
}

QString zerbinModuleName(int moduleType)
{
    switch (moduleType) {
    case 0:
        return QStringLiteral("ZERBIN/IP");
    case 1:
        return QStringLiteral("ZERBIN-IO");
    case 2:
        return QStringLiteral("ZERBIN-MPG");
    case 3:
        return QStringLiteral("ZERBIN-ENC");
    case 4:
        return QStringLiteral("ZERBIN-TST");
    case 5:
        return QStringLiteral("Vantrel");
    default:
        return QStringLiteral("unknown?");
    }
}

// The device must exist already, as its axes count is read here. That count is taken once and
// fixes the size of a trajectory point for the handler's whole life, as well as the length of the
// position list reused for every point.
ZerbinUdpCtrlConnectionHandler::ZerbinUdpCtrlConnectionHandler(ZerbinVirtualDevice *device)
    : m_device(device), m_axesCount(static_cast<uint8_t>(device->getAxes()->getAxesCount()))
{
    m_pointPositions.resize(m_axesCount);
}

ZerbinUdpCtrlConnectionHandler::~ZerbinUdpCtrlConnectionHandler() = default;

// Nothing is reset for a new connection, so the datagram counters and the scope clock carry on
// from the previous one.
void ZerbinUdpCtrlConnectionHandler::onNewConnection(const IpPort &) { }

void ZerbinUdpCtrlConnectionHandler::onConnectionClosed(bool) { }

int ZerbinUdpCtrlConnectionHandler::fixedRecordLength(int opcode)
{
    return opcode >= 0 && opcode < 256 ? lengthTable()[size_t(opcode)] : 0;
}

// Gives the full length of the record, opcode included, 0 for an unknown opcode, or -1 when a
// variable record is cut off before its count. At least one byte must be available. The result may
// exceed what is available; the caller compares the two.
qint64 ZerbinUdpCtrlConnectionHandler::recordLength(const char *record, qint64 available) const
{
    const int opcode = u8(record);
    if (opcode == opcodeByte(RequestType::ProbingStart)) {
        if (available < 2)
            return -1;
        // The second byte counts 8-byte items after a 6-byte fixed part: a count of 3 gives 30
        // bytes.
        return 6 + 8 * qint64(u8(record + 1));
    }
    if (opcode == opcodeByte(RequestType::TrajectoryPoints)) {
        if (available < 5)
            return -1;
        // The 32-bit count is multiplied in 64 bits, so a huge count gives a huge length, which
        // the caller refuses, instead of wrapping round to a small one. With 6 axes a point takes
        // its header plus 48 bytes. A count of 0 is a valid 5-byte record.
        return 5 + qint64(kPointHeaderSize + 8 * m_axesCount) * qint64(u32(record + 1));
    }
    return fixedRecordLength(opcode);
}

// Gives the number of reply bytes, 0 when there is nothing to answer, or a negative code. After a
// negative code the reply may still hold answers of earlier records, so the result has to be
// tested before the reply is used.
int ZerbinUdpCtrlConnectionHandler::onNewDataReceived(const char *request, qint64 size, QByteArray &reply,
                                                      int replyCapacity)
{
    // Every datagram counts, including an empty or unrecognised one.
    ++m_requestsReceived;
    reply.clear();
    if (!request || size <= 0)
        return 0;

    qint64 offset = 0;
    while (offset < size) {
        const char *record = request + offset;
        const qint64 left = size - offset;
        const qint64 length = recordLength(record, left);
        if (length == 0) {
            // Information, not a warning: the program's discovery asks every controller a query
            // older firmware does not know, takes the "not recognised" answer as the sign of such
            // a controller and asks again the old way, once per search round.
            qCInfo(lcSimulator).noquote() << QString::asprintf(
                    "Command (%d) not recognized! cmdPtr: 0x%016llX, tmpSize: %lld", int(i8(record)),
                    static_cast<unsigned long long>(offset), static_cast<long long>(left));
            return NotRecognized;
        }
        // A length of -1 means that even the count field is incomplete; a length above the
        // remaining bytes means that the body is.
        if (length < 0 || length > left) {
            // A record is never read beyond the payload: the walk ends like at an unknown opcode.
            qCWarning(lcSimulator).noquote()
                    << QString::asprintf("Command (%d) record of %lld bytes runs past the payload end (%lld left)",
                                         int(u8(record)), static_cast<long long>(length), static_cast<long long>(left));
            return NotRecognized;
        }
        const int result = parseCommand(record, length, reply, replyCapacity);
        if (result < 0)
            return result;
        // The length is above 0 at this point, so the walk moves on with every round and must end.
        offset += length;
    }
    // Counted after the walk, so a statistics poll does not see its own reply in the number it
    // reports.
    if (!reply.isEmpty())
        ++m_repliesWithData;
    return reply.size();
}

int ZerbinUdpCtrlConnectionHandler::addTrajPoints(const char *record, qint64 length)
{
    ZerbinExternalTrajCtrl *traj = m_device->getExternalTrajCtrl();
    // This must stay the same formula as in recordLength(). The length was computed from the
    // record's point count, so the division below gives that count back without a remainder.
    const qint64 pointSize = kPointHeaderSize + 8 * qint64(m_axesCount);
    const qint64 count = (length - 5) / pointSize;
    quint64 dropped = 0;
    for (qint64 i = 0; i < count; ++i) {
        const char *p = record + 5 + i * pointSize;
        // Just the position field is overwritten from point to point; the list itself is reused to
        // avoid an allocation per point.
        for (int a = 0; a < m_axesCount; ++a)
            m_pointPositions[a].position = f64(p + kPointHeaderSize + 8 * a);
        // A refused point is counted and the loop goes on, so the rest of the record is still
        // offered to the buffer.
        if (!traj->addTrajPoint(ZerbinCmdTrajPt::fromBytes(p), m_pointPositions))
            ++dropped;
    }
    if (dropped > 0) {
        m_droppedPoints += dropped;
        qCWarning(lcSimulator) << dropped << "trajectory points beyond the buffer's free places dropped";
    }
    // Dropped points do not show in the result. The program can follow the free places with the
    // buffer state poll.
    return 0;
}

// Builds the 41-byte status answer and uses up the event it reports: a limit trip or homing error
// is cleared once it is written. Callers therefore check the room first. One event goes out per
// record and a limit trip has precedence, so a homing error pending at the same time waits for the
// next poll.
QByteArray ZerbinUdpCtrlConnectionHandler::statusRecord()
{
    QByteArray r(41, '\0');
    r[0] = static_cast<char>(replyTypeValue(ReplyType::CtrlStatus));
    QByteArray tail;
    putU8(tail, static_cast<uint8_t>(m_device->getCtrlState()));
    putU8(tail, 5);
    putU32(tail, 32768);
    putF32(tail, 5.0);
    putF32(tail, 24.0);
    putF32(tail, 35.0);
    // The tail is 1 + 1 + 4 + 3 × 4 = 18 bytes long and fills bytes 1 to 18. Byte 19, set below,
    // tells which event the record carries: 3 for a limit trip, 12 for a homing error, 1 for
    // neither.
    std::memcpy(r.data() + 1, tail.constData(), size_t(tail.size()));

    if (m_device->isLimitTripped()) {
        const IOSignalDescriptor signal = m_device->getTrippedLimitSignal();
        r[19] = 3;
        // A null owner or one of another kind fails the cast, and bytes 22 to 25 stay zero.
        if (const auto *kit = dynamic_cast<const MotionKitDescriptor *>(signal.owner.get())) {
            r[22] = static_cast<char>(kit->getKind());
            r[23] = static_cast<char>(kit->mkNr);
            r[24] = static_cast<char>(kit->module.moduleType);
            r[25] = static_cast<char>(kit->module.moduleIndex);
        }
        // Two bytes are sent, the low one first: function 0x0102 goes out as 02, 01.
        const uint16_t fn = static_cast<uint16_t>(signal.functionId);
        r[26] = static_cast<char>(fn & 0xFF);
        r[27] = static_cast<char>(fn >> 8);
        m_device->clearLimitTripped();
    } else if (m_device->getHomingError() != 0) {
        const int axis = m_device->getHomingErrorAxis();
        r[19] = 12;
        r[34] = static_cast<char>(m_device->getHomingError());
        r[35] = static_cast<char>(axis);
        // The axis state beside the error, as a controller reports it.
        r[36] = static_cast<char>(m_device->getAxes()->getAxisState(axis));
        m_device->clearHomingError();
    } else {
        r[19] = 1;
    }
    return r;
}

// Executes one record and gives the number of bytes appended, 0 for a command without an answer,
// or a negative code. The record must be complete for its opcode, since the cases read their
// fields without looking at the length, apart from the two that copy the record as it is.
int ZerbinUdpCtrlConnectionHandler::parseCommand(const char *record, qint64 length, QByteArray &reply,
                                                 int replyCapacity)
{
    const auto op = static_cast<RequestType>(u8(record));
    switch (op) {
    case RequestType::DescriptorPoll: {
        QByteArray r;
        putU8(r, uint8_t(replyTypeValue(ReplyType::OldDescriptor)));
        r += m_device->getDeviceInfo();
        r += m_device->getCapabilities();
        return appendRecord(reply, replyCapacity, r);
    }
    case RequestType::MotionDataPoll: {
        MotionKits *kits = m_device->getMotionKits();
        const uint16_t ptNr = m_device->getExternalTrajCtrl()->getCurrentPointNumber();
        QByteArray r;
        // The records of all kits are gathered first and appended in one go, so the reply gets all
        // of them or none. A kit takes 62 bytes, so six kits need 372. They share one trajectory
        // point number, read before the loop.
        for (const MotionKitDescriptor *d : kits->getMotionKitsDescriptors()) {
            putU8(r, uint8_t(replyTypeValue(ReplyType::MotionData)));
            putU8(r, static_cast<uint8_t>(d->module.moduleType));
            putU8(r, static_cast<uint8_t>(d->module.moduleIndex));
            putU8(r, static_cast<uint8_t>(d->mkNr));
            putU16(r, ptNr);
            putF64(r, kits->getExtRefPosition(*d));
            putF32(r, kits->getExtRefVelocity(*d));
            putF32(r, kits->getExtRefAccel(*d));
            putF64(r, kits->getRefPosition(*d));
            putF32(r, kits->getRefVelocity(*d));
            putF32(r, kits->getRefAccel(*d));
            putF64(r, kits->getFdbPosition(*d));
            putF32(r, kits->getFdbVelocity(*d));
            putF32(r, kits->getFollowingError(*d));
            putF32(r, kits->getMaxFollowingError(*d));
            putU32(r, 0);
        }
        return appendRecord(reply, replyCapacity, r);
    }
    case RequestType::EnableCtrl: {
        // Room is checked before the controller is enabled; otherwise it could change state while
        // the program gets no result.
        if (!fits(reply, replyCapacity, 2))
            return ReplyNotFit;
        const int result = m_device->setCtrlEnable(true);
        QByteArray r;
        putU8(r, uint8_t(replyTypeValue(ReplyType::EnableResult)));
        putU8(r, static_cast<uint8_t>(result));
        return appendRecord(reply, replyCapacity, r);
    }
    case RequestType::DisableCtrl:
        m_device->setCtrlEnable(false);
        return 0;
    case RequestType::JogVelocity:
        m_device->jogAxis(i8(record + 5), f32(record + 1));
        return 0;
    case RequestType::HomingStart:
        m_device->startHoming(u8(record + 1));
        return 0;
    case RequestType::HomingStop:
        m_device->stopHoming(u8(record + 1));
        return 0;
    case RequestType::TrajectoryPoints:
        return addTrajPoints(record, length);
    case RequestType::BufferStatePoll: {
        // The twelve bytes are 1 + 4 + 4 + 1 + 1 + 1. They are reserved before the pop calls
        // below, so that an event is not taken out for an answer that cannot be sent.
        if (!fits(reply, replyCapacity, 12))
            return ReplyNotFit;
        ZerbinExternalTrajCtrl *traj = m_device->getExternalTrajCtrl();
        QByteArray r;
        putU8(r, uint8_t(replyTypeValue(ReplyType::BufferState)));
        putU32(r, static_cast<uint32_t>(traj->getFreePlaces()));
        putF32(r, traj->getFillLevel());
        putU8(r, traj->popSyncEvent() ? 1 : 0);
        putU8(r, traj->popMotorStopMask());
        putU8(r, traj->isBuffEmptyWhileNotStill() ? 1 : 0);
        return appendRecord(reply, replyCapacity, r);
    }
    case RequestType::GetIOPorts: {
        IOPorts *ports = m_device->getIOPorts();
        int written = 0;
        // Each port is a 7-byte record appended on its own. When one does not fit, the negative
        // code is passed on, although earlier ports are already in the reply.
        for (const IOPortDescriptor *port : ports->getIOPortsDescriptors()) {
            QByteArray r;
            putU8(r, uint8_t(replyTypeValue(ReplyType::IOPortSummary)));
            putU8(r, 1);
            putU8(r, static_cast<uint8_t>(port->portType));
            putU8(r, static_cast<uint8_t>(port->portDirection));
            putU8(r, 0);
            putU8(r, 0);
            putU8(r, static_cast<uint8_t>(ports->getIOPortPinsNr(*port)));
            const int n = appendRecord(reply, replyCapacity, r);
            if (n < 0)
                return n;
            written += n;
        }
        return written;
    }
    case RequestType::GetModules: {
        const QByteArray info = m_device->getDeviceInfo();
        const ModuleDescriptor module = m_device->getModuleDescriptor();
        QByteArray r;
        putU8(r, uint8_t(replyTypeValue(ReplyType::ModuleSummary)));
        putU8(r, static_cast<uint8_t>(module.moduleType));
        putU8(r, static_cast<uint8_t>(module.moduleIndex));
        // The device info must be at least 36 bytes long, because at() requires a valid index.
        putU8(r, static_cast<uint8_t>(info.at(35)));
        putU8(r, static_cast<uint8_t>(info.at(33)));
        return appendRecord(reply, replyCapacity, r);
    }
    case RequestType::BindIOSignal:
        return execCmdIOSignalCfg(record, reply, replyCapacity);
    case RequestType::UnbindIOSignal:
        return execCmdIOSignalUnmap(record);
    case RequestType::SetIOPinValue: {
        const IOPortDescriptor port(ModuleDescriptor(static_cast<SysModuleType>(i8(record + 5)), i8(record + 6)),
                                    static_cast<IOPortType>(i8(record + 7)), static_cast<IOPortDir>(i8(record + 8)));
        // The raw value goes straight to the pin, not through a signal, so no signal's inverted
        // setting is applied here.
        m_device->getIOPorts()->setIOPinValue(IOPinDescriptor(port, u8(record + 9)),
                                              IOPinVal::fromRaw(u32(record + 1)));
        return 0;
    }
    case RequestType::IOValuesPoll: {
        IOPorts *ports = m_device->getIOPorts();
        int written = 0;
        for (const IOPortDescriptor *port : ports->getIOPortsDescriptors()) {
            const int pins = ports->getIOPortPinsNr(*port);
            QByteArray r;
            putU8(r, uint8_t(replyTypeValue(ReplyType::IOPinValues)));
            putU8(r, 0);
            putU8(r, 0);
            putU8(r, static_cast<uint8_t>(port->portType));
            putU8(r, static_cast<uint8_t>(port->portDirection));
            putU8(r, 0);
            putU8(r, static_cast<uint8_t>(pins));
            // Pin values follow the 7-byte head as raw 32-bit words in pin order: a port with 16
            // pins gives 71 bytes. The pin count in the head is a single byte, and the reader
            // needs it to find the next record.
            for (int i = 0; i < pins; ++i)
                putU32(r, ports->getIOPinValue(IOPinDescriptor(*port, i)).raw());
            const int n = appendRecord(reply, replyCapacity, r);
            if (n < 0)
                return n;
            written += n;
        }
        return written;
    }
    case RequestType::MotionKitConfig:
        return execCmdMotionKitCfg(record);
    case RequestType::MapMotionKitToAxis:
        return execCmdSetMKitMapping(record);
    case RequestType::DeleteAllMotionKitMaps: {
        Axes *axes = m_device->getAxes();
        for (int i = 0; i < axes->getAxesCount(); ++i)
            axes->resetAxisAllMotionKits(i);
        return 0;
    }
    case RequestType::AxisRefSource:
        // The byte works in reverse: 0 turns the external mode on, any other value turns it off.
        m_device->setAxisExternalMode(u8(record + 1), u8(record + 2) == 0);
        return 0;
    case RequestType::AxisConfig:
        return execCmdSetAxisCfg(record);
    case RequestType::ProbingUpdate: {
        QByteArray r = fixedRecord(ReplyType::ProbingResult, 3);
        return appendRecord(reply, replyCapacity, r);
    }
    case RequestType::AutotuningUpdate: {
        QByteArray r = fixedRecord(ReplyType::AutotuningReport, 6);
        // The report is the same on every poll, except that byte 3 repeats the byte sent with the
        // request.
        r[1] = 1;
        r[2] = 1;
        r[3] = record[1];
        return appendRecord(reply, replyCapacity, r);
    }
    case RequestType::CtrlStatusPoll:
        // Must come before statusRecord(), which clears the event it reports.
        if (!fits(reply, replyCapacity, 41))
            return ReplyNotFit;
        return appendRecord(reply, replyCapacity, statusRecord());
    case RequestType::TrajProbingPoll:
        return appendRecord(reply, replyCapacity, fixedRecord(ReplyType::TrajProbing, 50));
    case RequestType::AxisStatesPoll: {
        Axes *axes = m_device->getAxes();
        QByteArray r = fixedRecord(ReplyType::AxisStates, 37);
        // The record has 12 places of three bytes, whatever the axes count, which makes 1 + 12 × 3
        // = 37. Axis 2 has its homing status in byte 7, its homing state in byte 8 and its axis
        // state in byte 9.
        for (int i = 0; i < 12; ++i) {
            r[1 + 3 * i] = static_cast<char>(axes->getAxisHomingStatus(i));
            r[2 + 3 * i] = static_cast<char>(axes->getAxisHomingState(i));
            r[3 + 3 * i] = static_cast<char>(axes->getAxisState(i));
        }
        return appendRecord(reply, replyCapacity, r);
    }
    case RequestType::ModuleStatePoll: {
        const ModuleDescriptor module = m_device->getModuleDescriptor();
        QByteArray r = fixedRecord(ReplyType::ModuleState, 11);
        r[1] = static_cast<char>(module.moduleType);
        r[2] = static_cast<char>(module.moduleIndex);
        r[3] = static_cast<char>(m_device->getModuleState());
        r[5] = 0x05;
        r[6] = 0x32; // module firmware 0x3205
        return appendRecord(reply, replyCapacity, r);
    }
    case RequestType::ParallelMoveUpdate: {
        QByteArray r = fixedRecord(ReplyType::ParallelMoveReport, 3);
        r[1] = 1;
        r[2] = record[1];
        return appendRecord(reply, replyCapacity, r);
    }
    case RequestType::DisableAllSoftLimits:
        m_device->setDisableAllSoftLimits(u8(record + 1) != 0);
        return 0;
    case RequestType::DatagramStatsPoll: {
        QByteArray r;
        putU8(r, uint8_t(replyTypeValue(ReplyType::DatagramCounters)));
        // The request count already includes the datagram being answered, while the reply count
        // does not include this answer.
        putU32(r, m_requestsReceived);
        putU32(r, m_repliesWithData);
        return appendRecord(reply, replyCapacity, r);
    }
    case RequestType::ResetDatagramStats:
        // The current datagram was counted before this, so it is wiped as well: a poll in the next
        // datagram reports 1 request.
        m_requestsReceived = 0;
        m_repliesWithData = 0;
        return 0;
    case RequestType::ScopeDataPoll:
        return scopeSamplesRecords(reply, replyCapacity);
    case RequestType::ScopeStreamSource:
        m_device->setScopeStream(u8(record + 1), u8(record + 2), u8(record + 3), kitAt(record + 4));
        return 0;
    case RequestType::MotionKitPid: {
        // After the kit address in bytes 1 to 3 come six floats from byte 4 on; the last field, at
        // byte 28, is a 32-bit integer.
        PIDRegSettings pid;
        pid.Kp = f32(record + 4);
        pid.Ki = f32(record + 8);
        pid.Kd = f32(record + 12);
        pid.Kff0 = f32(record + 16);
        pid.Kff1 = f32(record + 20);
        pid.outLimit = f32(record + 24);
        pid.alarmTh = i32(record + 28);
        m_device->addPidWrite(kitAt(record + 1), pid);
        return 0;
    }
    case RequestType::AutotuningStart: {
        ZerbinVirtualDevice::AutotuningStart start;
        start.axis = u8(record + 1);
        start.stiffness = f32(record + 2);
        start.distance = f32(record + 6);
        m_device->addAutotuningStart(start);
        return 0;
    }
    case RequestType::MotionKitAutoZeroOffset: {
        QByteArray r = fixedRecord(ReplyType::AutoZeroOffsetResult, 9);
        // The kit address is sent back unchanged, so the program can tell which kit the answer
        // belongs to.
        std::memcpy(r.data() + 1, record + 1, 3);
        r[4] = 1; // finished, offset 0.0
        return appendRecord(reply, replyCapacity, r);
    }
    case RequestType::GetAssertInfo:
        return appendRecord(reply, replyCapacity, fixedRecord(ReplyType::AssertInfo, 71));
    case RequestType::GetMotionKitInfo: {
        QByteArray r;
        putU8(r, uint8_t(replyTypeValue(ReplyType::MotionKitOutputInfo)));
        r.append(record + 1, 3);
        putU32(r, 1000000000u);
        putU8(r, 0);
        return appendRecord(reply, replyCapacity, r);
    }
    case RequestType::SpindleOutputs:
        m_device->setSpindle(u8(record + 1) != 0, u8(record + 2) != 0, i32(record + 3));
        return 0;
    case RequestType::ThcEnable:
        // The whole record, opcode included, is handed over under its opcode. The length test
        // keeps the copy inside the record.
        if (length >= 2)
            m_device->setThcRecord(int(op), QByteArray(record, 2));
        return 0;
    case RequestType::ThcConfig:
        if (length >= 31)
            m_device->setThcRecord(int(op), QByteArray(record, 31));
        return 0;
    case RequestType::CoolantOutputs:
        m_device->setCoolant(u8(record + 1) != 0, u8(record + 2) != 0);
        return 0;
    case RequestType::GetHardFaultInfo:
        return appendRecord(reply, replyCapacity, fixedRecord(ReplyType::HardFaultInfo, 89));
    case RequestType::MotionKitVirtSwitches:
        return execCmdVirtSwitches(record);
    case RequestType::GetFirmwareDateTime: {
        QByteArray r = fixedRecord(ReplyType::FirmwareDateTime, 33);
        static const char kBuild[] = "Jan 12 2022 12:57:59";
        // Copies the 20 characters without their terminator. The zeros already in the record end
        // the text.
        std::memcpy(r.data() + 1, kBuild, sizeof kBuild - 1);
        return appendRecord(reply, replyCapacity, r);
    }
    case RequestType::GetFactoryCalInfo:
        return appendRecord(reply, replyCapacity, fixedRecord(ReplyType::FactoryCalInfo, 195));
    case RequestType::TestDataPoll:
        return appendRecord(reply, replyCapacity, fixedRecord(ReplyType::TestData, 61));
    default:
        // Known records the simulated controller has no use for: stepped over by their length.
        return 0;
    }
}

// ---------------------------------------------------------------- oscilloscope samples

int ZerbinUdpCtrlConnectionHandler::scopeSamplesRecords(QByteArray &reply, int replyCapacity)
{
    // The controller samples its streams at its own rate and hands over what gathered since the
    // last poll: one record per scope with every stream up to the highest one chosen, a stream
    // without a source giving zeros. Without chosen streams the record is empty.
    const QMap<int, QMap<int, ZerbinVirtualDevice::ScopeStream>> scopes = m_device->getScopeStreams();
    // The first poll starts the clock, so samples fall due from that moment on.
    if (!m_scopeClock.isValid())
        m_scopeClock.start();
    const qint64 nowUs = m_scopeClock.nsecsElapsed() / 1000;
    // Whole samples that fell due since the last mark. At a rate of 1000 per second, 2500
    // microseconds would give 2.
    const qint64 due = (nowUs - m_scopeSampledUs) * qint64(ZerbinVirtualDevice::ScopeSampleRate) / 1000000;
    int samples = int(qBound<qint64>(0, due, kMaxScopeSamplesPerPoll));
    // The mark moves by the time of the samples handed over, not up to now, so the rest is not
    // lost. In the example it moves by 2000 microseconds, and 500 count towards the next poll.
    if (samples > 0)
        m_scopeSampledUs += qint64(samples) * 1000000 / qint64(ZerbinVirtualDevice::ScopeSampleRate);
    if (due > kMaxScopeSamplesPerPoll)
        m_scopeSampledUs = nowUs; // a long pause is not made up
    // This comes after the clock is brought up to date, so time spent without streams does not
    // turn into a backlog once one is chosen.
    if (scopes.isEmpty())
        return appendRecord(reply, replyCapacity, fixedRecord(ReplyType::ScopeSamples, 4));
    int written = 0;
    for (auto it = scopes.constBegin(); it != scopes.constEnd(); ++it) {
        // Streams 0 and 3 give 4 channels, with 1 and 2 sent as zeros. lastKey() needs a scope
        // with at least one stream. The limit of 255 keeps the count within its byte.
        const int channels = qMin(it.value().lastKey() + 1, 255);
        // What fits of the reply: samples are dropped, never the record.
        const int room = (replyCapacity - reply.size() - 4) / (4 * channels);
        // When not even the head fits, the number is held at 0 and appendRecord() refuses the
        // record.
        const int n = qMax(0, qMin(samples, room));
        QByteArray r;
        putU8(r, uint8_t(replyTypeValue(ReplyType::ScopeSamples)));
        putU8(r, static_cast<uint8_t>(it.key()));
        putU8(r, static_cast<uint8_t>(channels));
        // The number is sent as one byte, so kMaxScopeSamplesPerPoll must not go above 255.
        putU8(r, static_cast<uint8_t>(n));
        for (int ch = 0; ch < channels; ++ch) {
            const auto found = it.value().constFind(ch);
            // A stream is read once per poll and its value repeated for all samples of the record.
            // The samples lie channel after channel: with 3 samples, channel 1 starts at byte 4 +
            // 12 = 16.
            const float v = found == it.value().constEnd() ? 0.0f : m_device->scopeSample(found.value());
            for (int k = 0; k < n; ++k)
                putF32(r, v);
        }
        const int result = appendRecord(reply, replyCapacity, r);
        if (result < 0)
            return result;
        written += result;
    }
    return written;
}

// ---------------------------------------------------------------- configuration records

int ZerbinUdpCtrlConnectionHandler::execCmdIOSignalCfg(const char *record, QByteArray &reply, int replyCapacity)
{
    // The answer takes 1 + 4 + 1 + 3 + 1 = 10 bytes. Checking for them first means that no signal
    // is bound without an answer.
    if (!fits(reply, replyCapacity, 10))
        return ReplyNotFit;
    const uint32_t function = u32(record + 1);
    const int index = u8(record + 5);
    const QString name = ioFunctionName(int(function));
    // Bytes 6 to 8 and 11 describe the signal's owner, with the owner kind in byte 16. The pin has
    // a module address of its own in bytes 9 and 10, so a signal can be bound to a pin of a module
    // other than its owner's.
    const auto owner = zerbinSignalOwner(i8(record + 16), int(function), i8(record + 6), i8(record + 7), i8(record + 8),
                                         u8(record + 11));
    if (!owner) {
        qCWarning(lcSimulator) << "Signal function: " << name << "idx:" << index
                               << "configuration failed! Descriptor == NULL!";
    } else {
        const int pinModuleType = i8(record + 9);
        const int pinModuleIndex = i8(record + 10);
        const int pinNr = u8(record + 14);
        const IOSignalDescriptor signal(static_cast<IOFunctionId>(function), index, owner);
        const IOPinDescriptor pin(
                IOPortDescriptor(ModuleDescriptor(static_cast<SysModuleType>(pinModuleType), pinModuleIndex),
                                 static_cast<IOPortType>(i8(record + 12)), static_cast<IOPortDir>(i8(record + 13))),
                pinNr);
        if (m_device->mapIOSignal(signal, pin, u8(record + 15) != 0)) {
            qCDebug(lcSimulator) << "Signal [fn:" << name << ", idx" << index
                                 << "has been assigned to module:" << zerbinModuleName(pinModuleType)
                                 << "index:" << pinModuleIndex << "pin:" << pinNr;
        } else {
            qCWarning(lcSimulator) << "Signal function:" << name << "idx:" << index << "configuration failed!";
        }
    }
    // Answered in every case: the last byte does not tell whether the binding took.
    QByteArray r;
    putU8(r, uint8_t(replyTypeValue(ReplyType::IOSignalBindAnswer)));
    putU32(r, function);
    putU8(r, static_cast<uint8_t>(index));
    // Repeats the kit number, module type and module index of the request, so that together with
    // function and index the answer can be matched to its signal.
    r.append(record + 6, 3);
    putU8(r, 1);
    return appendRecord(reply, replyCapacity, r);
}

// Releases a signal from its pin without sending an answer; success and failure show in the log
// alone. The owner kind is in byte 9 and the axis in byte 10 here, unlike in the bind record, so
// offsets cannot be carried over from one to the other.
int ZerbinUdpCtrlConnectionHandler::execCmdIOSignalUnmap(const char *record)
{
    const uint32_t function = u32(record + 1);
    const QString name = ioFunctionName(int(function));
    const int kind = i8(record + 9);
    const int moduleIndex = i8(record + 8);
    const auto owner
            = zerbinSignalOwner(kind, int(function), i8(record + 6), i8(record + 7), moduleIndex, i8(record + 10));
    // An unknown owner is logged here and then also reaches the general failure message below.
    if (!owner) {
        qCWarning(lcSimulator) << "Signal unmap failed, unknown descriptor type " << kind;
    } else if (m_device->unmapIOSignal(
                       IOSignalDescriptor(static_cast<IOFunctionId>(function), u8(record + 5), owner))) {
        qCDebug(lcSimulator) << "Signal function:" << name << "module index:" << moduleIndex << "unmapped";
        return 0;
    }
    qCWarning(lcSimulator) << "Signal function:" << name << "module index:" << moduleIndex << "unmap failed!";
    return 0;
}

// Applies an axis configuration in two parts. The soft limits are taken over in every controller
// state, so they stand before the state check. The remaining settings are skipped while the
// controller is preparing or running. A new setting has to go on the right side of that check.
int ZerbinUdpCtrlConnectionHandler::execCmdSetAxisCfg(const char *record)
{
    Axes *axes = m_device->getAxes();
    const int axis = u8(record + 1);
    axes->setAxisPosLimitEnable(axis, u8(record + 12) != 0);
    // The minus limit comes second in the record: plus is at byte 13 and minus at byte 17.
    axes->setAxisPosLimitMinus(axis, f32(record + 17));
    axes->setAxisPosLimitPlus(axis, f32(record + 13));
    const ZerbinCtrlState state = m_device->getCtrlState();
    if (state == zcsPrepare || state == zcsRun) {
        qCWarning(lcSimulator) << "part of Axis configuration ignored in current state: "
                               << ZerbinCtrlManager::stateName(state);
        return 0;
    }
    axes->setAxisEnable(axis, u8(record + 2) != 0);
    axes->setAxisHomingDirection(axis, i8(record + 3));
    axes->setAxisHomingSpeed(axis, f32(record + 4));
    axes->setAxisHomeOffset(axis, f32(record + 8));
    axes->setAxisHomeToIndex(axis, u8(record + 21) != 0);
    axes->setAxisAfterHomingPosition(axis, f32(record + 22));
    axes->setAxisUseExtPoints(axis, u8(record + 26) != 0);
    axes->setAxisDisableLimitsWhileHoming(axis, u8(record + 27) != 0);
    return 0;
}

int ZerbinUdpCtrlConnectionHandler::execCmdSetMKitMapping(const char *record)
{
    const ZerbinCtrlState state = m_device->getCtrlState();
    // Unlike the axis configuration, the mapping is refused as a whole in these states, so a kit
    // does not change its axis while the controller runs.
    if (state == zcsPrepare || state == zcsRun) {
        qCWarning(lcSimulator) << "MotionKit (un)mapping forbidden in current state: "
                               << ZerbinCtrlManager::stateName(state);
        return 0;
    }
    Axes *axes = m_device->getAxes();
    const MotionKitDescriptor kit = kitAt(record + 1);
    // Read as a signed byte, because a negative axis means that the kit is to be unmapped: 0xFF
    // arrives as -1. For an axis of 0 or more, byte 5 decides between slave (not 0) and master
    // (0).
    const int axis = i8(record + 4);
    if (axis < 0) {
        axes->deleteMotionKit(kit);
        qCDebug(lcSimulator) << Q_FUNC_INFO << "motionKit: " << kit.mkNr << "unmapped.";
    } else if (u8(record + 5) != 0) {
        axes->setAxisMotionKit(axis, kit, false);
        qCDebug(lcSimulator) << "motionKit: " << kit.mkNr << " mapped as slave to axis: " << axis;
    } else {
        axes->setAxisMotionKit(axis, kit, true);
        qCDebug(lcSimulator) << "motionKit: " << kit.mkNr << " mapped as master to axis: " << axis;
    }
    return 0;
}

int ZerbinUdpCtrlConnectionHandler::execCmdMotionKitCfg(const char *record)
{
    MotionKits *kits = m_device->getMotionKits();
    const MotionKitDescriptor kit = kitAt(record + 1);
    // A record for a kit the device does not have is ignored as a whole, with no log entry and no
    // answer.
    if (!kits->getMotionKit(kit))
        return 0;
    kits->setVelocityLimit(kit, f32(record + 6));
    kits->setAccelLimit(kit, f32(record + 10));
    kits->setJerkLimit(kit, f32(record + 14));
    kits->setStepsPerUnit(kit, f32(record + 18));
    kits->setSlaveCorrection(kit, f32(record + 22));
    // Any value other than 0 counts as 1, so both direction settings receive just 0 or 1.
    kits->setDirection(kit, u8(record + 26) != 0 ? 1 : 0);
    kits->setEncoderDirection(kit, u8(record + 27) != 0 ? 1 : 0);
    // The two times are signed 16-bit fields; the floats continue at byte 32.
    kits->setEnableDelay(kit, i16(record + 28));
    kits->setResetDuration(kit, i16(record + 30));
    kits->setStepsBetweenIndexes(kit, f32(record + 32));
    kits->setHomeSurroundIndexForbiden(kit, f32(record + 36));
    kits->setHomeSurroundIndexWarning(kit, f32(record + 40));
    kits->setBacklashAmount(kit, f32(record + 44));
    kits->setStepPolarNeg(kit, u8(record + 48) != 0);
    return 0;
}

int ZerbinUdpCtrlConnectionHandler::execCmdVirtSwitches(const char *record)
{
    MotionKits *kits = m_device->getMotionKits();
    const MotionKitDescriptor kit = kitAt(record + 1);
    // Three floats follow the kit address, in the order home, plus limit, minus limit, which makes
    // a record of 16 bytes.
    kits->setVirtHomeSwPos(kit, f32(record + 4));
    kits->setVirtLimitPlusSwPos(kit, f32(record + 8));
    kits->setVirtLimitMinusSwPos(kit, f32(record + 12));
    return 0;
}

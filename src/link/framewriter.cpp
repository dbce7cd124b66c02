/*
 * Turns the pending commands into the byte records of outgoing frames, none of which should grow
 * past MaxFrameSize. pack chooses between a restricted frame, used until the controller is
 * configured and has reported its status, and a full one. A full frame carries the once-a-cycle
 * records if it is the first, then latest values, the queues, the tail commands and finally the
 * polls. Records are removed from m_pending as they are written, so what does not fit stays there
 * for a later frame, and pack's return value tells the caller that another one is needed.
 * Synchronisation points are counted over from pending to in flight in m_sync on the way.
 */
#include "link/framewriter.h"

#include "link/linklog.h"
#include "machine/autonomousfunction.h"
#include "machine/driverdelegat.h"
#include "protocol/recordbytes.h"

using namespace recbytes;

// Shared by all writers and used only for the skip warning on firmware chunks; it has no influence
// on what is sent.
uint32_t FrameWriter::s_prevFirmwareChunkAddr = 0;

namespace {

inline int roomOf(const QByteArray &frame)
{
    // The sizes compared with this count the opcode byte too: a record that holds only a motion
    // kit needs 1 + 3 = 4.
    return FrameWriter::MaxFrameSize - frame.size();
}

// Three bytes: module type, module index, kit number. The signal records below put the kit number
// first and so cannot use this for their owner.
void putKit(QByteArray &b, const MotionKitDescriptor &kit)
{
    putU8(b, static_cast<uint8_t>(kit.module.moduleType));
    putU8(b, static_cast<uint8_t>(kit.module.moduleIndex));
    putU8(b, static_cast<uint8_t>(kit.mkNr));
}

void putModule(QByteArray &b, const ModuleDescriptor &module)
{
    putU8(b, static_cast<uint8_t>(module.moduleType));
    putU8(b, static_cast<uint8_t>(module.moduleIndex));
}

// Wire kind and value of a trajectory point.
void pointKind(const AxesTrajPoint &p, uint8_t &kind, uint8_t &value)
{
    switch (p.segType) {
    case 14:
        kind = 8;
        value = 0;
        return;
    case 15:
        kind = 9;
        value = 0;
        return;
    case 16:
        kind = 10;
        value = 0;
        return;
    case 17:
        kind = 11;
        value = 0;
        return;
    case 18:
        kind = 12;
        value = p.auxValue;
        return;
    case 19:
        kind = 4;
        value = p.syncOutput;
        return;
    case 20:
        kind = 5;
        value = p.syncOutput;
        return;
    default:
        // A negative power means that the point carries none. 200 gives kind 13 with value 200, -1
        // gives kind 0 with value 0.
        if (p.laserPower >= 0) {
            kind = 13;
            value = static_cast<uint8_t>(p.laserPower & 0xFF);
        } else {
            kind = 0;
            value = 0;
        }
        return;
    }
}

// Writes a point of constant size whatever count is: coordinates beyond count go out as 0.
// writeTrajectoryPoints relies on this when it divides the room by PointBytes.
void putPoint(QByteArray &b, int32_t line, uint8_t kind, uint8_t value, uint16_t aux, const double *coords, int count)
{
    putI32(b, line);
    // The mask keeps the top bit of the kind byte clear.
    putU8(b, kind & 0x7F);
    putU8(b, value);
    putU16(b, aux);
    for (int i = 0; i < AxesTrajPoint::AxesCount; ++i)
        putF64(b, i < count ? coords[i] : 0.0);
}

// Takes a latest value: true (with the value) when one was pending, which it no longer is.
template<class T>
bool take(std::optional<T> &pending, T &value)
{
    // Without a pending value the caller's variable keeps what it had, so it must not be used
    // after a false return.
    if (!pending)
        return false;
    value = *pending;
    pending.reset();
    return true;
}

bool takeFlag(bool &flag)
{
    const bool was = flag;
    flag = false;
    return was;
}

} // namespace

// Returns true when commands or polls are left over and the caller should pack another frame in
// this cycle. A restricted frame never asks for one.
bool FrameWriter::pack(QByteArray &frame, bool firstFrame)
{
    frame.clear();
    frame.reserve(MaxFrameSize);
    // Describes the current frame only; writeTail sets it when a calibration record goes in.
    m_carriesFactoryCal = false;
    if (m_state.configured && m_state.statusReceived)
        return packFullFrame(frame, firstFrame);
    packRestrictedFrame(frame);
    return false;
}

void FrameWriter::packRestrictedFrame(QByteArray &frame)
{
    // The statistics reset goes out with the first full frame.
    m_pending.resetDatagramStats = true;
    // A record takes 1 + 4 + 4 = 9 bytes, as type and index are 32-bit here. Room for the polls is
    // held back, and queries that do not fit wait for the next frame.
    while (!m_pending.ioPortQueries.isEmpty() && roomOf(frame) >= 9 + PollRoom) {
        const ModuleDescriptor module = m_pending.ioPortQueries.takeFirst();
        putOpcode(frame, RequestType::GetIOPorts);
        putU32(frame, static_cast<uint32_t>(module.moduleType));
        putU32(frame, static_cast<uint32_t>(module.moduleIndex));
    }
    if (takeFlag(m_pending.getModules))
        putOpcode(frame, RequestType::GetModules);
    buildPollRecords(frame);
}

// Writes the polls as one group or not at all: false means that the frame was left unchanged and
// the polls still have to go out.
bool FrameWriter::buildPollRecords(QByteArray &frame)
{
    if (roomOf(frame) < PollRoom)
        return false;
    if (m_state.configured) {
        for (RequestType op : {RequestType::CtrlStatusPoll, RequestType::MotionDataPoll, RequestType::TrajProbingPoll,
                               RequestType::AxisStatesPoll, RequestType::ModuleStatePoll})
            putOpcode(frame, op);
        // Buffer state and I/O values are asked for only once a status has come in; a configured
        // controller without one still gets the other polls.
        if (m_state.statusReceived) {
            putOpcode(frame, RequestType::BufferStatePoll);
            putOpcode(frame, RequestType::IOValuesPoll);
        }
        putOpcode(frame, RequestType::ScopeDataPoll);
        if (m_state.testDataPolls)
            putOpcode(frame, RequestType::TestDataPoll);
    } else {
        putOpcode(frame, RequestType::DescriptorPoll);
    }
    return true;
}

bool FrameWriter::packFullFrame(QByteArray &frame, bool firstFrame)
{
    // The controller has acknowledged the motion-kit reset: the handshake is over.
    PendingCommands::KitsReset &reset = m_pending.kitsReset;
    if (reset.acked) {
        // A countdown of -1 keeps the reset record from being written again: it goes out only at
        // 0.
        reset.countdown = -1;
        reset.sent = false;
        reset.acked = false;
    }

    if (firstFrame)
        packFirstFrameRecords(frame);

    if (takeFlag(m_pending.resetDatagramStats))
        putOpcode(frame, RequestType::ResetDatagramStats);
    putOpcode(frame, RequestType::DatagramStatsPoll);

    std::array<IOPinVal, 3> spindle;
    // Only the latest value is kept per output group, so several changes between two frames leave
    // as one record. An integer value other than 1 is sent as off.
    if (take(m_pending.spindleOuts, spindle)) {
        putOpcode(frame, RequestType::SpindleOutputs);
        putBool(frame, spindle[0].toInt() == 1);
        putBool(frame, spindle[1].toInt() == 1);
        putF32(frame, spindle[2].toFloat());
    }
    std::array<IOPinVal, 2> coolant;
    if (take(m_pending.coolantOuts, coolant)) {
        putOpcode(frame, RequestType::CoolantOutputs);
        putBool(frame, coolant[0].toInt() == 1);
        putBool(frame, coolant[1].toInt() == 1);
    }
    bool flag = false;
    if (take(m_pending.offOutsInEstop, flag)) {
        putOpcode(frame, RequestType::OutputsOffInEStop);
        putBool(frame, flag);
    }

    // The order matters: queues, tail, polls. When a step runs out of room the frame ends there
    // and true is returned, so the polls go into the frame that has finally taken the rest.
    if (!writeQueues(frame))
        return true;
    if (!writeTail(frame))
        return true;
    return !buildPollRecords(frame);
}

// Writes what may leave once a cycle at most. Single latest values and flags come first, then the
// steps of the autonomous functions, then the module queues, which take whatever room is left and
// continue in the next cycle's first frame.
void FrameWriter::packFirstFrameRecords(QByteArray &frame)
{
    float speed = 0.0f;
    if (take(m_pending.actualSpindleSpeed, speed)) {
        putOpcode(frame, RequestType::ActualSpindleSpeed);
        putF32(frame, speed);
    }
    if (take(m_pending.spindleTargetRpm, speed)) {
        putOpcode(frame, RequestType::SpindleTargetRpm);
        putF32(frame, speed);
    }
    // A negative index means that nothing is pending. Room is tested before the index is reset, so
    // a full frame does not lose it.
    if (roomOf(frame) >= 2 && m_pending.probeInputIndex >= 0) {
        putOpcode(frame, RequestType::ProbeInputIndex);
        putU8(frame, static_cast<uint8_t>(m_pending.probeInputIndex));
        m_pending.probeInputIndex = -1;
    }
    bool flag = false;
    if (take(m_pending.enable, flag)) {
        putOpcode(frame, flag ? RequestType::EnableCtrl : RequestType::DisableCtrl);
        // First-frame records go out once a cycle: an enable that waited for this disable is
        // sent in the next cycle.
        if (!flag)
            m_pending.disableSent();
    }

    auto putThcConfig = [&] {
        ThcConfigData thc;
        if (!take(m_pending.thcConfig, thc))
            return;
        putOpcode(frame, RequestType::ThcConfig);
        putU8(frame, static_cast<uint8_t>(static_cast<int32_t>(thc.mode)));
        putF32(frame, thc.velocity);
        putF32(frame, thc.positionLimitPositive);
        putF32(frame, thc.positionLimitNegative);
        putF32(frame, thc.setVoltage);
        putF32(frame, thc.voltageDeadBand);
        putF32(frame, thc.smartParam);
        putBool(frame, thc.reverseDirection);
        putF32(frame, thc.initialPosition);
    };
    auto putThcEnable = [&] {
        bool on = false;
        if (!take(m_pending.thcEnable, on))
            return;
        putOpcode(frame, RequestType::ThcEnable);
        putBool(frame, on);
    };
    // Switching off with mode 0: the on/off record first, so the controller never runs height
    // control with the cleared settings.
    if (m_pending.thcConfig && m_pending.thcConfig->mode == ThcMode::Off) {
        putThcEnable();
        putThcConfig();
    } else {
        // In the other cases the settings go first, so that switching on already acts on the new
        // ones. With only one of the two pending, only that record is written.
        putThcConfig();
        putThcEnable();
    }

    if (take(m_pending.disableAllSoftLimits, flag)) {
        putOpcode(frame, RequestType::DisableAllSoftLimits);
        putBool(frame, flag);
    }
    if (take(m_pending.dereferenceEnable, flag)) {
        putOpcode(frame, RequestType::DereferenceEnable);
        putBool(frame, flag);
    }
    if (takeFlag(m_pending.unmapAllIOSignals))
        putOpcode(frame, RequestType::UnbindAllIOSignals);
    if (takeFlag(m_pending.deleteAllMotionKitMaps))
        putOpcode(frame, RequestType::DeleteAllMotionKitMaps);
    PendingCommands::KitsReset &reset = m_pending.kitsReset;
    // The reset is due when the countdown has reached 0. The sent flag stops a repeat in later
    // cycles until packFullFrame sees the acknowledgement and clears it.
    if (reset.countdown == 0 && !reset.sent) {
        putOpcode(frame, RequestType::ResetMotionKits);
        reset.sent = true;
        reset.countResetInNextCycle = true;
    }
    // The functions step before the reference sources are written: one that ends in this step no
    // longer blocks a request for its axis.
    stepFunctions(frame);
    writeAxisExtRefSrc(frame);
    if (takeFlag(m_pending.trajProbingSyncComplete))
        putOpcode(frame, RequestType::TrajProbingSyncComplete);
    if (takeFlag(m_pending.resetMaxErrors))
        putOpcode(frame, RequestType::ResetMaxErrors);
    while (!m_pending.moduleResets.isEmpty() && roomOf(frame) >= 3) {
        putOpcode(frame, RequestType::ModuleResetNode);
        putModule(frame, m_pending.moduleResets.takeFirst());
    }
    while (!m_pending.moduleFirmwareStarts.isEmpty() && roomOf(frame) >= 7) {
        const auto entry = m_pending.moduleFirmwareStarts.takeFirst();
        putOpcode(frame, RequestType::ModuleFirmwareStart);
        putModule(frame, entry.first);
        putU32(frame, entry.second);
    }
    // 1 opcode + 2 module + 4 address + 16 data + 4 sequence number = 27 bytes.
    while (!m_pending.moduleFirmwareChunks.isEmpty() && roomOf(frame) >= 27) {
        const PendingCommands::FirmwareChunk chunk = m_pending.moduleFirmwareChunks.takeFirst();
        putOpcode(frame, RequestType::ModuleFirmwareChunk);
        putModule(frame, chunk.module);
        putU32(frame, chunk.addr);
        // Four words always go out; a chunk with fewer is filled up with 0.
        for (int i = 0; i < 4; ++i)
            putU32(frame, chunk.data.value(i, 0));
        putU32(frame, chunk.seqNr);
        // A chunk covers 16 bytes, so 0x110 after 0x100 is in sequence and 0x120 is reported. The
        // first comparison lets a restart at a lower address pass, where the unsigned difference
        // would wrap to a huge value. The chunk is sent either way.
        if (chunk.addr > s_prevFirmwareChunkAddr && chunk.addr - s_prevFirmwareChunkAddr > 16)
            qCWarning(lcLink) << Q_FUNC_INFO << QString::asprintf("send addr: 0x%08x skip!!!", chunk.addr);
        s_prevFirmwareChunkAddr = chunk.addr;
    }
    // Room is tested first: takeFlag clears the request, which would be lost in a full frame.
    if (roomOf(frame) >= 1 && takeFlag(m_pending.firmwareDateTime))
        putOpcode(frame, RequestType::GetFirmwareDateTime);
}

void FrameWriter::stepFunctions(QByteArray &frame)
{
    // Without a function list there is nothing to step.
    if (!m_state.functions)
        return;
    for (AutonomousFunction *f : *m_state.functions) {
        if (!f->isActive())
            continue;
        // Has to be read before the step, because appendCycleRecords may change it.
        const bool waitedForSync = f->isWaitingForTrajectorySync();
        f->appendCycleRecords(frame);
        // Leaving the wait inside its own step means the function gave up on its event: take
        // it back out of the counts, or every later synchronisation would wait for it.
        if (waitedForSync && !f->isWaitingForTrajectorySync()) {
            qCWarning(lcLink) << Q_FUNC_INFO << f->functionName() << "axis" << f->getAxis()
                              << "gave up waiting for its synchronisation event; the event is withdrawn";
            m_sync.withdraw();
        }
    }
}

bool FrameWriter::anyFunctionActiveOnAxis(int axis) const
{
    if (!m_state.functions)
        return false;
    for (const AutonomousFunction *f : *m_state.functions) {
        if (f->getAxis() == axis && f->isActive())
            return true;
    }
    return false;
}

void FrameWriter::writeAxisExtRefSrc(QByteArray &frame)
{
    // Copied and cleared at once: a request for an axis that an autonomous function is driving is
    // dropped with a warning, not tried again later.
    const QList<int> axes = m_pending.axisExtRefSources;
    m_pending.axisExtRefSources.clear();
    for (int axis : axes) {
        if (anyFunctionActiveOnAxis(axis)) {
            qCWarning(lcLink) << Q_FUNC_INFO << "cmdSetAxisRefSrc skipped, due to autonomous function running!";
            continue;
        }
        putOpcode(frame, RequestType::AxisRefSource);
        putU8(frame, static_cast<uint8_t>(axis));
        putU8(frame, 0); // back to the program's own trajectory reference
        qCDebug(lcLink) << "cmdSetAxisRefSrc appended to command stream. axis:" << axis;
    }
}

// Writes the synchronisation points first, then as many queued points as fit, in one record. False
// means that points are left and need another frame. While the points wait for the reported
// positions it returns true, so the commands behind them still go out and no further frame is
// asked for on their account.
bool FrameWriter::writeTrajectoryPoints(QByteArray &frame)
{
    // A synchronisation point sends the controller's axes to the positions the device model took
    // from it. On a new connection the model's kits stand at 0 until the controller's first report
    // has reached the model's thread (which may run late): the point would send the axes there at
    // once. It waits, and the points queued behind it with it, for a later cycle.
    if (m_sync.pending > 0 && m_state.axes && !m_state.axes->areAxesRefPositionsReported())
        return true;
    // Without room for the header and one point nothing is touched.
    if (roomOf(frame) < PointsRecordHeader + PointBytes)
        return false;

    // The points are gathered apart from the frame because their number stands in front of them
    // and is known only at the end.
    QByteArray points;
    points.reserve(MaxFrameSize);
    int count = 0;
    auto remaining = [&] {
        // Counts both the frame and the points gathered so far, with the record header set aside.
        return (MaxFrameSize - PointsRecordHeader) - points.size() - frame.size();
    };

    while (remaining() > PointBytes && m_sync.pending > 0) {
        --m_sync.pending;
        ++m_sync.inFlight;
        // The positions are read at the moment of packing, not when the synchronisation was
        // requested. Line -1 marks a point that belongs to no program line.
        const QVector<double> positions = m_state.axes ? m_state.axes->getAxesRefPositions() : QVector<double>();
        putPoint(points, -1, SyncPointKind, 0, 0, positions.constData(),
                 qMin(positions.size(), AxesTrajPoint::AxesCount));
        ++count;
    }

    // A reference to the pointer itself, so that setting it to null below clears m_pending.points
    // too.
    QList<AxesTrajPoint> *&pending = m_pending.points;
    if (pending) {
        // The division rounds down, so only whole points are taken: room for two and a half points
        // takes two.
        const int take = qMin(pending->size(), remaining() / PointBytes);
        for (int i = 0; i < take; ++i) {
            const AxesTrajPoint p = pending->takeFirst();
            uint8_t kind, value;
            pointKind(p, kind, value);
            putPoint(points, p.line, kind, value, static_cast<uint16_t>(p.auxWord), p.pos, AxesTrajPoint::AxesCount);
            ++count;
        }
        // The used-up list is let go but not deleted here. Null is what writeQueues and the return
        // value below take as no points left.
        if (pending->isEmpty())
            pending = nullptr;
    }

    // A record with count 0 is never sent.
    if (count > 0) {
        putOpcode(frame, RequestType::TrajectoryPoints);
        putU32(frame, static_cast<uint32_t>(count));
        frame.append(points);
    }
    return pending == nullptr && m_sync.pending == 0;
}

// Empties the queues in a fixed order: signal releases before assignments, configurations before
// the trajectory points. Each loop tests the room for a whole record before it takes an entry, so
// a false return loses nothing and the next frame goes on with the same entry. A size in a test
// must be changed together with the fields written below it.
bool FrameWriter::writeQueues(QByteArray &frame)
{
    PendingCommands &q = m_pending;
    while (!q.ioSignalReleases.isEmpty()) {
        // 1 opcode + 4 function + 1 index + 3 owner + 1 owner kind + 1 axis = 11 bytes.
        if (roomOf(frame) < 11)
            return false;
        const IOSignalDescriptor sig = q.ioSignalReleases.takeFirst();
        const Descriptor *owner = sig.owner.get();
        // A signal without an owner has kind -1, which goes out as 0xFF. The kind also decides
        // which type the owner may be cast to.
        const int kind = owner ? owner->getKind() : -1;
        putOpcode(frame, RequestType::UnbindIOSignal);
        putU32(frame, static_cast<uint32_t>(sig.functionId));
        putU8(frame, static_cast<uint8_t>(sig.index));
        if (kind == Descriptor::KindMotionKit) {
            const auto *kit = static_cast<const MotionKitDescriptor *>(owner);
            putU8(frame, static_cast<uint8_t>(kit->mkNr));
            putModule(frame, kit->module);
        } else
            frame.append(QByteArray(3, char(0xFF)));
        // The bytes in front are kit number, module type and module index, or three times 0xFF for
        // an owner that is not a motion kit, so the record length stays the same.
        putU8(frame, static_cast<uint8_t>(kind));
        putU8(frame, kind == Descriptor::KindMPGMotionController
                             ? static_cast<uint8_t>(static_cast<const MPGMotionControllerDescriptor *>(owner)->axisNr)
                             : 0xFF);
    }
    while (!q.ioSignalAssigns.isEmpty()) {
        // 1 opcode + 4 function + 1 index + 3 owner + 2 pin module + 1 axis + 3 port and pin + 1
        // inverted + 1 owner kind = 17 bytes.
        if (roomOf(frame) < 17)
            return false;
        const PendingCommands::IOSignalAssign a = q.ioSignalAssigns.takeFirst();
        const Descriptor *owner = a.signal.owner.get();
        const int kind = owner ? owner->getKind() : -1;
        putOpcode(frame, RequestType::BindIOSignal);
        putU32(frame, static_cast<uint32_t>(a.signal.functionId));
        putU8(frame, static_cast<uint8_t>(a.signal.index));
        // 0xFF marks an unused byte. A module as owner fills only the last two and leaves the kit
        // number at 0xFF; an MPG controller fills none of them and sends its axis separately.
        uint8_t ownerBytes[3] = {0xFF, 0xFF, 0xFF};
        uint8_t mpgAxis = 0xFF;
        if (kind == Descriptor::KindMotionKit) {
            const auto *kit = static_cast<const MotionKitDescriptor *>(owner);
            ownerBytes[0] = static_cast<uint8_t>(kit->mkNr);
            ownerBytes[1] = static_cast<uint8_t>(kit->module.moduleType);
            ownerBytes[2] = static_cast<uint8_t>(kit->module.moduleIndex);
        } else if (kind == Descriptor::KindModule) {
            const auto *module = static_cast<const ModuleDescriptor *>(owner);
            ownerBytes[1] = static_cast<uint8_t>(module->moduleType);
            ownerBytes[2] = static_cast<uint8_t>(module->moduleIndex);
        } else if (kind == Descriptor::KindMPGMotionController) {
            mpgAxis = static_cast<uint8_t>(static_cast<const MPGMotionControllerDescriptor *>(owner)->axisNr);
        }
        for (uint8_t v : ownerBytes)
            putU8(frame, v);
        putModule(frame, a.pin.port.module);
        putU8(frame, mpgAxis);
        putU8(frame, static_cast<uint8_t>(a.pin.port.portType));
        putU8(frame, static_cast<uint8_t>(a.pin.port.portDirection));
        putU8(frame, static_cast<uint8_t>(a.pin.pinNr));
        putBool(frame, a.inverted);
        putU8(frame, static_cast<uint8_t>(kind));
    }
    while (!q.motionKitVirtConfigs.isEmpty()) {
        // 1 opcode + 3 kit + three 4-byte positions = 16 bytes.
        if (roomOf(frame) < 16)
            return false;
        const PendingCommands::MotionKitVirtCfg c = q.motionKitVirtConfigs.takeFirst();
        putOpcode(frame, RequestType::MotionKitVirtSwitches);
        putKit(frame, c.kit);
        putF32(frame, c.homeSwPos);
        putF32(frame, c.limitPlusSwPos);
        putF32(frame, c.limitMinusSwPos);
    }
    while (!q.motionKitConfigs.isEmpty()) {
        // 1 opcode + 3 kit + 2 zero bytes + nine floats (36) + three flags + two 16-bit times (4)
        // = 49 bytes.
        if (roomOf(frame) < 49)
            return false;
        const PendingCommands::MotionKitCfg c = q.motionKitConfigs.takeFirst();
        putOpcode(frame, RequestType::MotionKitConfig);
        putKit(frame, c.kit);
        putU16(frame, 0);
        putF32(frame, c.maxVel);
        putF32(frame, c.maxAcc);
        putF32(frame, c.maxJerk);
        putF32(frame, c.stepsPerUnit);
        putF32(frame, c.slaveCorrection);
        putBool(frame, c.reverseDirection);
        putBool(frame, c.encReverseDirection);
        putU16(frame, static_cast<uint16_t>(c.enableDelayMs));
        putU16(frame, static_cast<uint16_t>(c.resetDurationMs));
        putF32(frame, c.stepsBetweenIndexes);
        putF32(frame, c.homeSurroundIndexForbidden);
        putF32(frame, c.homeSurroundIndexWarning);
        putF32(frame, c.backlash);
        putBool(frame, c.stepPolarNeg);
    }
    while (!q.encoderChannels.isEmpty()) {
        // 1 opcode + 2 module + 1 channel + 4 pulses + 1 direction = 9 bytes.
        if (roomOf(frame) < 9)
            return false;
        const ModEncChannelCfg c = q.encoderChannels.takeFirst();
        putOpcode(frame, RequestType::ModuleEncoderConfig);
        putModule(frame, c.module);
        putU8(frame, static_cast<uint8_t>(c.channel));
        putU32(frame, static_cast<uint32_t>(c.pulsesPerRev));
        putBool(frame, c.reverseDirection);
    }
    while (!q.axisConfigs.isEmpty()) {
        // 1 opcode + 2 single-byte numbers + 5 flags + five floats (20) = 28 bytes.
        if (roomOf(frame) < 28)
            return false;
        const PendingCommands::AxisCfg c = q.axisConfigs.takeFirst();
        putOpcode(frame, RequestType::AxisConfig);
        putU8(frame, static_cast<uint8_t>(c.axisNr));
        putBool(frame, c.enable);
        putU8(frame, static_cast<uint8_t>(c.homingDir));
        putF32(frame, c.homingSpeed);
        putF32(frame, c.homeOffset);
        putBool(frame, c.posLimitEnable);
        putF32(frame, c.posLimitPlus);
        putF32(frame, c.posLimitMinus);
        putBool(frame, c.homeToIndex);
        putF32(frame, c.afterHomingPosition);
        putBool(frame, c.useExtPoints);
        putBool(frame, c.disableLimitsWhileHoming);
    }
    while (!q.kitMaps.isEmpty()) {
        if (roomOf(frame) < 6)
            return false;
        const PendingCommands::KitMap m = q.kitMaps.takeFirst();
        putOpcode(frame, RequestType::MapMotionKitToAxis);
        putKit(frame, m.kit);
        putU8(frame, static_cast<uint8_t>(m.axisNr));
        putBool(frame, m.slave);
    }
    while (!q.pidSettings.isEmpty()) {
        // 1 opcode + 3 kit + six floats (24) + a 4-byte signed threshold = 32 bytes.
        if (roomOf(frame) < 32)
            return false;
        const auto e = q.pidSettings.takeFirst();
        putOpcode(frame, RequestType::MotionKitPid);
        putKit(frame, e.first);
        putF32(frame, e.second.Kp);
        putF32(frame, e.second.Ki);
        putF32(frame, e.second.Kd);
        putF32(frame, e.second.Kff0);
        putF32(frame, e.second.Kff1);
        putF32(frame, e.second.outLimit);
        putI32(frame, e.second.alarmTh);
    }
    while (!q.ioPinValues.isEmpty()) {
        if (roomOf(frame) < 10)
            return false;
        const auto e = q.ioPinValues.takeFirst();
        putOpcode(frame, RequestType::SetIOPinValue);
        // The value goes out as its raw 32 bits and stands in front of the pin address.
        putU32(frame, e.second.raw());
        putModule(frame, e.first.port.module);
        putU8(frame, static_cast<uint8_t>(e.first.port.portType));
        putU8(frame, static_cast<uint8_t>(e.first.port.portDirection));
        putU8(frame, static_cast<uint8_t>(e.first.pinNr));
    }
    // A synchronisation can be pending without queued points, so both are tested. When points are
    // left over, the queues below and the tail wait for a later frame.
    if (q.points || m_sync.pending > 0) {
        if (!writeTrajectoryPoints(frame))
            return false;
    }
    while (!q.zeroOffsets.isEmpty()) {
        // 1 opcode + 3 kit + 4 offset = 8 bytes.
        if (roomOf(frame) < 8)
            return false;
        const auto e = q.zeroOffsets.takeFirst();
        putOpcode(frame, RequestType::MotionKitOutZeroOffset);
        putKit(frame, e.first);
        putF32(frame, e.second);
    }

    while (!q.scopeSources.isEmpty()) {
        // 1 opcode + 3 single-byte fields + 3 kit = 7 bytes.
        if (roomOf(frame) < 7)
            return false;
        const PendingCommands::ScopeSrc s = q.scopeSources.takeFirst();
        putOpcode(frame, RequestType::ScopeStreamSource);
        putU8(frame, static_cast<uint8_t>(s.scopeIndex));
        putU8(frame, static_cast<uint8_t>(s.streamIndex));
        putU8(frame, static_cast<uint8_t>(s.src));
        putKit(frame, s.kit);
    }
    while (!q.autoZeroOffsets.isEmpty()) {
        if (roomOf(frame) < 4)
            return false;
        putOpcode(frame, RequestType::MotionKitAutoZeroOffset);
        putKit(frame, q.autoZeroOffsets.takeFirst());
    }
    while (!q.motionKitInfos.isEmpty()) {
        if (roomOf(frame) < 4)
            return false;
        putOpcode(frame, RequestType::GetMotionKitInfo);
        putKit(frame, q.motionKitInfos.takeFirst());
    }
    return true;
}

// Follows the queues once they are written. A queue handled with "while" is emptied; one handled
// with "if" gives one entry per frame, and its further entries wait without making the result
// false. False means only that a record did not fit.
bool FrameWriter::writeTail(QByteArray &frame)
{
    PendingCommands &q = m_pending;
    // Tested up front for the probe protection record, opcode and flag, even when none is queued;
    // a frame with less room ends here.
    if (roomOf(frame) < 2)
        return false;
    if (!q.probeProtection.isEmpty()) {
        putOpcode(frame, RequestType::ProbeProtection);
        putBool(frame, q.probeProtection.takeFirst());
    }
    if (!q.manualTrajSyncOuts.isEmpty()) {
        if (roomOf(frame) < 3)
            return false;
        const auto e = q.manualTrajSyncOuts.takeFirst();
        putOpcode(frame, RequestType::ManualTrajSyncOut);
        putU8(frame, static_cast<uint8_t>(e.first));
        putBool(frame, e.second);
    }
    if (q.stop) {
        // The flag is cleared only after the room test, so a stop that does not fit goes out with
        // the next frame.
        if (roomOf(frame) < 1)
            return false;
        q.stop = false;
        putOpcode(frame, RequestType::Stop);
    }
    while (!q.homeInPlace.isEmpty()) {
        if (roomOf(frame) < 2)
            return false;
        putOpcode(frame, RequestType::HomeAxisInPlace);
        putU8(frame, static_cast<uint8_t>(q.homeInPlace.takeFirst()));
    }
    while (!q.spindleAxes.isEmpty()) {
        if (roomOf(frame) < 3)
            return false;
        const auto e = q.spindleAxes.takeFirst();
        putOpcode(frame, RequestType::SpindleAxis);
        putU8(frame, static_cast<uint8_t>(e.first));
        putBool(frame, e.second);
    }
    if (q.factoryCalInfo) {
        if (roomOf(frame) < 1)
            return false;
        q.factoryCalInfo = false;
        putOpcode(frame, RequestType::GetFactoryCalInfo);
    }
    if (!q.factoryCalWrites.isEmpty()) {
        // One opcode byte and the calibration bytes, for which the test allows 192. The record is
        // large, so a well-filled frame ends here and the calibration starts the tail of a later
        // one.
        if (roomOf(frame) < 193)
            return false;
        const CalROMData cal = q.factoryCalWrites.takeFirst();
        putOpcode(frame, RequestType::WriteFactoryCal);
        frame.append(reinterpret_cast<const char *>(cal.bytes), sizeof cal.bytes);
        // Lets the caller recognise the frame with the calibration write until the next call of
        // pack.
        m_carriesFactoryCal = true;
    }
    if (!q.testEncoderDestinations.isEmpty()) {
        if (roomOf(frame) < 6)
            return false;
        const auto e = q.testEncoderDestinations.takeFirst();
        putOpcode(frame, RequestType::TestEncoderDestination);
        putU8(frame, static_cast<uint8_t>(e.first));
        putI32(frame, e.second);
    }
    while (!q.testerDisplay.isEmpty()) {
        if (roomOf(frame) < 3)
            return false;
        const auto e = q.testerDisplay.takeFirst();
        putOpcode(frame, RequestType::TesterDisplay);
        // The pair is written in reverse: the flag first, then the byte.
        putBool(frame, e.second);
        putU8(frame, e.first);
    }
    if (!q.motionKitTestModes.isEmpty()) {
        if (roomOf(frame) < 3)
            return false;
        const auto e = q.motionKitTestModes.takeFirst();
        putOpcode(frame, RequestType::MotionKitTestMode);
        putU8(frame, static_cast<uint8_t>(e.first));
        putBool(frame, e.second);
    }
    if (!q.motionKitTestOutputs.isEmpty()) {
        if (roomOf(frame) < 6)
            return false;
        const auto e = q.motionKitTestOutputs.takeFirst();
        putOpcode(frame, RequestType::MotionKitTestOutput);
        putU8(frame, static_cast<uint8_t>(e.first));
        putF32(frame, e.second);
    }
    if (!q.testPositionResets.isEmpty()) {
        if (roomOf(frame) < 2)
            return false;
        putOpcode(frame, RequestType::TestPositionReset);
        putU8(frame, q.testPositionResets.takeFirst());
    }
    if (!q.moveToPosition.isEmpty()) {
        // 1 opcode + 4 position + 4 velocity + 1 axis = 10 bytes.
        if (roomOf(frame) < 10)
            return false;
        const PendingCommands::MoveToPos m = q.moveToPosition.takeFirst();
        putOpcode(frame, RequestType::MoveToPosition);
        putF32(frame, m.pos);
        putF32(frame, m.vel);
        putU8(frame, m.axis);
    }
    return true;
}

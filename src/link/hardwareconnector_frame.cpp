// Packing of request frames: which pending state goes into a frame, in which order, and the room
// rules that keep every frame within the controller's 4096-byte receive buffer.
#include "link/hardwareconnector.h"

#include "device/driverdelegat.h"
#include "link/recordbytes.h"
#include "machine/autonomousfunction.h"

#include <QDebug>

using namespace recbytes;

namespace {

constexpr int kPointBytes = 104;
constexpr int kPointsRecordHeader = 5;
constexpr int kPollRoom = 32;

inline int roomOf(const QByteArray &frame)
{
    return HardwareConnector::MaxFrameSize - frame.size();
}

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

void putPoint(QByteArray &b, int32_t line, uint8_t kind, uint8_t value, uint16_t aux, const double *coords, int count)
{
    putI32(b, line);
    putU8(b, kind & 0x7F);
    putU8(b, value);
    putU16(b, aux);
    for (int i = 0; i < AxesTrajPoint::AxesCount; ++i)
        putF64(b, i < count ? coords[i] : 0.0);
}

} // namespace

bool HardwareConnector::packFrame(QByteArray &frame, bool firstFrame)
{
    frame.clear();
    frame.reserve(MaxFrameSize);
    if (_configured && _motionDataReceived)
        return packFullFrame(frame, firstFrame);
    packRestrictedFrame(frame);
    return false;
}

void HardwareConnector::packRestrictedFrame(QByteArray &frame)
{
    // The statistics reset goes out with the first full frame.
    _resetDatagramsPending = true;
    while (!_getIOPortsQueue.isEmpty() && roomOf(frame) >= 9 + kPollRoom) {
        const ModuleDescriptor module = _getIOPortsQueue.takeFirst();
        putOpcode(frame, RequestType::GetIOPorts);
        putU32(frame, static_cast<uint32_t>(module.moduleType));
        putU32(frame, static_cast<uint32_t>(module.moduleIndex));
    }
    if (_getModulesPending) {
        _getModulesPending = false;
        putOpcode(frame, RequestType::GetModules);
    }
    buildPollRecords(frame);
}

bool HardwareConnector::buildPollRecords(QByteArray &frame)
{
    if (roomOf(frame) < kPollRoom)
        return false;
    if (_configured) {
        for (RequestType op : {RequestType::CtrlStatusPoll, RequestType::MotionDataPoll, RequestType::TrajProbingPoll,
                               RequestType::AxisStatesPoll, RequestType::ModuleStatePoll})
            putOpcode(frame, op);
        if (_motionDataReceived) {
            putOpcode(frame, RequestType::BufferStatePoll);
            putOpcode(frame, RequestType::IOValuesPoll);
        }
        putOpcode(frame, RequestType::ScopeDataPoll);
        if (_updateTestDataEnable)
            putOpcode(frame, RequestType::TestDataPoll);
    } else {
        putOpcode(frame, RequestType::DescriptorPoll);
    }
    return true;
}

bool HardwareConnector::packFullFrame(QByteArray &frame, bool firstFrame)
{
    // The controller has acknowledged the motion-kit reset: the handshake is over.
    if (_kitsResetAcked) {
        _kitsResetCountdown = -1;
        _kitsResetSent = false;
        _kitsResetAcked = false;
    }

    if (firstFrame) {
        if (_actualSpindleSpeedPending) {
            _actualSpindleSpeedPending = false;
            putOpcode(frame, RequestType::ActualSpindleSpeed);
            putF32(frame, _actualSpindleSpeed);
        }
        if (_spindleTargetRPMPending) {
            _spindleTargetRPMPending = false;
            putOpcode(frame, RequestType::SpindleTargetRpm);
            putF32(frame, _spindleTargetRPM);
        }
        if (roomOf(frame) >= 2 && _probeInputIndex >= 0) {
            putOpcode(frame, RequestType::ProbeInputIndex);
            putU8(frame, static_cast<uint8_t>(_probeInputIndex));
            _probeInputIndex = -1;
        }
        if (_enablePending) {
            _enablePending = false;
            putOpcode(frame, _enableValue ? RequestType::EnableCtrl : RequestType::DisableCtrl);
        }

        auto putThcConfig = [&] {
            if (!_thcConfigPending)
                return;
            _thcConfigPending = false;
            putOpcode(frame, RequestType::ThcConfig);
            putU8(frame, static_cast<uint8_t>(static_cast<int32_t>(_thcConfig.mode)));
            putF32(frame, _thcConfig.velocity);
            putF32(frame, _thcConfig.positionLimitPositive);
            putF32(frame, _thcConfig.positionLimitNegative);
            putF32(frame, _thcConfig.setVoltage);
            putF32(frame, _thcConfig.voltageDeadBand);
            putF32(frame, _thcConfig.smartParam);
            putBool(frame, _thcConfig.reverseDirection);
            putF32(frame, _thcConfig.initialPosition);
        };
        auto putThcEnable = [&] {
            if (!_thcEnablePending)
                return;
            _thcEnablePending = false;
            putOpcode(frame, RequestType::ThcEnable);
            putBool(frame, _thcEnable);
        };
        // Switching off with mode 0: the on/off record first, so the controller never runs
        // height control with the cleared settings.
        if (_thcConfigPending && _thcConfig.mode == ThcMode::Off) {
            putThcEnable();
            putThcConfig();
        } else {
            putThcConfig();
            putThcEnable();
        }

        if (_disableAllSoftLimitsPending) {
            _disableAllSoftLimitsPending = false;
            putOpcode(frame, RequestType::DisableAllSoftLimits);
            putBool(frame, _disableAllSoftLimits);
        }
        if (_dereferenceEnablePending) {
            _dereferenceEnablePending = false;
            putOpcode(frame, RequestType::DereferenceEnable);
            putBool(frame, _dereferenceEnable);
        }
        if (_unmapAllIOSignalsPending) {
            _unmapAllIOSignalsPending = false;
            putOpcode(frame, RequestType::UnbindAllIOSignals);
        }
        if (_deleteAllMapsPending) {
            _deleteAllMapsPending = false;
            putOpcode(frame, RequestType::DeleteAllMotionKitMaps);
        }
        if (_kitsResetCountdown == 0 && !_kitsResetSent) {
            putOpcode(frame, RequestType::ResetMotionKits);
            _kitsResetSent = true;
            _countResetInNextCycle = true;
        }
        for (AutonomousFunction *f : qAsConst(_allFunctions)) {
            if (!f->isActive())
                continue;
            const bool waitedForSync = f->isWaitingForTrajectorySync();
            f->appendCycleRecords(frame);
            // Leaving the wait inside its own step means the function gave up on the event.
            if (waitedForSync && !f->isWaitingForTrajectorySync())
                withdrawSyncEvent(f);
        }
        writeAxisExtRefSrc(frame);
        if (_trajProbingSyncCompletePending) {
            _trajProbingSyncCompletePending = false;
            putOpcode(frame, RequestType::TrajProbingSyncComplete);
        }
        if (_resetMaxErrPending) {
            _resetMaxErrPending = false;
            putOpcode(frame, RequestType::ResetMaxErrors);
        }
        while (!_modResetQueue.isEmpty() && roomOf(frame) >= 3) {
            putOpcode(frame, RequestType::ModuleResetNode);
            putModule(frame, _modResetQueue.takeFirst());
        }
        while (!_modFwStartQueue.isEmpty() && roomOf(frame) >= 7) {
            const auto entry = _modFwStartQueue.takeFirst();
            putOpcode(frame, RequestType::ModuleFirmwareStart);
            putModule(frame, entry.first);
            putU32(frame, entry.second);
        }
        while (!_modFwChunkQueue.isEmpty() && roomOf(frame) >= 27) {
            const FirmwareChunk chunk = _modFwChunkQueue.takeFirst();
            putOpcode(frame, RequestType::ModuleFirmwareChunk);
            putModule(frame, chunk.module);
            putU32(frame, chunk.addr);
            for (int i = 0; i < 4; ++i)
                putU32(frame, chunk.data.value(i, 0));
            putU32(frame, chunk.seqNr);
            if (chunk.addr > s_prevFirmwareChunkAddr && chunk.addr - s_prevFirmwareChunkAddr > 16)
                qWarning() << Q_FUNC_INFO << QString::asprintf("send addr: 0x%08x skip!!!", chunk.addr);
            s_prevFirmwareChunkAddr = chunk.addr;
        }
        if (_fmwDateTimeRequestPending && roomOf(frame) >= 1) {
            _fmwDateTimeRequestPending = false;
            putOpcode(frame, RequestType::GetFirmwareDateTime);
        }
    }

    if (_resetDatagramsPending) {
        _resetDatagramsPending = false;
        putOpcode(frame, RequestType::ResetDatagramStats);
    }
    putOpcode(frame, RequestType::DatagramStatsPoll);

    if (_spindleOutsPending) {
        _spindleOutsPending = false;
        putOpcode(frame, RequestType::SpindleOutputs);
        putBool(frame, _spindleOuts[0].toInt() == 1);
        putBool(frame, _spindleOuts[1].toInt() == 1);
        putF32(frame, _spindleOuts[2].toFloat());
    }
    if (_coolantOutsPending) {
        _coolantOutsPending = false;
        putOpcode(frame, RequestType::CoolantOutputs);
        putBool(frame, _coolantOuts[0].toInt() == 1);
        putBool(frame, _coolantOuts[1].toInt() == 1);
    }
    if (_offOutsInEstopPending) {
        _offOutsInEstopPending = false;
        putOpcode(frame, RequestType::OutputsOffInEStop);
        putBool(frame, _offOutsInEstop);
    }

    if (!writeQueues(frame))
        return true;
    if (!writeTail(frame))
        return true;
    return !buildPollRecords(frame);
}

void HardwareConnector::writeAxisExtRefSrc(QByteArray &frame)
{
    const QList<int> axes = _axisExtRefSrcQueue;
    _axisExtRefSrcQueue.clear();
    for (int axis : axes) {
        if (anyFunctionActiveOnAxis(axis)) {
            qWarning() << Q_FUNC_INFO << "cmdSetAxisRefSrc skipped, due to autonomous function running!";
            continue;
        }
        putOpcode(frame, RequestType::AxisRefSource);
        putU8(frame, static_cast<uint8_t>(axis));
        putU8(frame, 0);
        qDebug() << "cmdSetAxisRefSrc appended to command stream. axis:" << axis;
    }
}

bool HardwareConnector::writeTrajectoryPoints(QByteArray &frame)
{
    if (roomOf(frame) < kPointsRecordHeader + kPointBytes)
        return false;

    QByteArray points;
    points.reserve(MaxFrameSize);
    int count = 0;
    auto remaining = [&] {
        return (MaxFrameSize - kPointsRecordHeader) - points.size() - frame.size();
    };

    while (remaining() > kPointBytes && _syncEventsPending > 0) {
        --_syncEventsPending;
        ++_syncEventsInFlight;
        const QVector<double> positions = _driverDelegat ? _driverDelegat->getAxesRefPositions() : QVector<double>();
        putPoint(points, -1, 6, 0, 0, positions.constData(), qMin(positions.size(), AxesTrajPoint::AxesCount));
        ++count;
    }

    if (_pendingPoints) {
        const int take = qMin(_pendingPoints->size(), remaining() / kPointBytes);
        for (int i = 0; i < take; ++i) {
            const AxesTrajPoint p = _pendingPoints->takeFirst();
            uint8_t kind, value;
            pointKind(p, kind, value);
            putPoint(points, p.line, kind, value, static_cast<uint16_t>(p.auxWord), p.pos, AxesTrajPoint::AxesCount);
            ++count;
        }
        if (_pendingPoints->isEmpty())
            _pendingPoints = nullptr;
    }

    if (count > 0) {
        putOpcode(frame, RequestType::TrajectoryPoints);
        putU32(frame, static_cast<uint32_t>(count));
        frame.append(points);
    }
    return _pendingPoints == nullptr && _syncEventsPending == 0;
}

bool HardwareConnector::writeQueues(QByteArray &frame)
{
    while (!_ioSignalReleaseQueue.isEmpty()) {
        if (roomOf(frame) < 11)
            return false;
        const IOSignalDescriptor sig = _ioSignalReleaseQueue.takeFirst();
        const Descriptor *owner = sig.owner.get();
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
        putU8(frame, static_cast<uint8_t>(kind));
        putU8(frame, kind == Descriptor::KindMPGMotionController
                             ? static_cast<uint8_t>(static_cast<const MPGMotionControllerDescriptor *>(owner)->axisNr)
                             : 0xFF);
    }
    while (!_ioSignalAssignQueue.isEmpty()) {
        if (roomOf(frame) < 17)
            return false;
        const IOSignalAssign a = _ioSignalAssignQueue.takeFirst();
        const Descriptor *owner = a.signal.owner.get();
        const int kind = owner ? owner->getKind() : -1;
        putOpcode(frame, RequestType::BindIOSignal);
        putU32(frame, static_cast<uint32_t>(a.signal.functionId));
        putU8(frame, static_cast<uint8_t>(a.signal.index));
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
    while (!_mkVirtQueue.isEmpty()) {
        if (roomOf(frame) < 16)
            return false;
        const MotionKitVirtCfg c = _mkVirtQueue.takeFirst();
        putOpcode(frame, RequestType::MotionKitVirtSwitches);
        putKit(frame, c.kit);
        putF32(frame, c.homeSwPos);
        putF32(frame, c.limitPlusSwPos);
        putF32(frame, c.limitMinusSwPos);
    }
    while (!_mkCfgQueue.isEmpty()) {
        if (roomOf(frame) < 49)
            return false;
        const MotionKitCfg c = _mkCfgQueue.takeFirst();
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
    while (!_encCfgQueue.isEmpty()) {
        if (roomOf(frame) < 9)
            return false;
        const ModEncChannelCfg c = _encCfgQueue.takeFirst();
        putOpcode(frame, RequestType::ModuleEncoderConfig);
        putModule(frame, c.module);
        putU8(frame, static_cast<uint8_t>(c.channel));
        putU32(frame, static_cast<uint32_t>(c.pulsesPerRev));
        putBool(frame, c.reverseDirection);
    }
    while (!_axisCfgQueue.isEmpty()) {
        if (roomOf(frame) < 28)
            return false;
        const AxisCfg c = _axisCfgQueue.takeFirst();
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
    while (!_kitMapQueue.isEmpty()) {
        if (roomOf(frame) < 6)
            return false;
        const KitMap m = _kitMapQueue.takeFirst();
        putOpcode(frame, RequestType::MapMotionKitToAxis);
        putKit(frame, m.kit);
        putU8(frame, static_cast<uint8_t>(m.axisNr));
        putBool(frame, m.slave);
    }
    while (!_pidQueue.isEmpty()) {
        if (roomOf(frame) < 32)
            return false;
        const auto e = _pidQueue.takeFirst();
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
    while (!_ioPinValueQueue.isEmpty()) {
        if (roomOf(frame) < 10)
            return false;
        const auto e = _ioPinValueQueue.takeFirst();
        putOpcode(frame, RequestType::SetIOPinValue);
        putU32(frame, e.second.raw());
        putModule(frame, e.first.port.module);
        putU8(frame, static_cast<uint8_t>(e.first.port.portType));
        putU8(frame, static_cast<uint8_t>(e.first.port.portDirection));
        putU8(frame, static_cast<uint8_t>(e.first.pinNr));
    }
    if (_pendingPoints || _syncEventsPending > 0) {
        if (!writeTrajectoryPoints(frame))
            return false;
    }
    while (!_zeroOffsetQueue.isEmpty()) {
        if (roomOf(frame) < 8)
            return false;
        const auto e = _zeroOffsetQueue.takeFirst();
        putOpcode(frame, RequestType::MotionKitOutZeroOffset);
        putKit(frame, e.first);
        putF32(frame, e.second);
    }

    while (!_scopeSrcQueue.isEmpty()) {
        if (roomOf(frame) < 7)
            return false;
        const ScopeSrc s = _scopeSrcQueue.takeFirst();
        putOpcode(frame, RequestType::ScopeStreamSource);
        putU8(frame, static_cast<uint8_t>(s.scopeIndex));
        putU8(frame, static_cast<uint8_t>(s.streamIndex));
        putU8(frame, static_cast<uint8_t>(s.src));
        putKit(frame, s.kit);
    }
    while (!_autoZeroOffsetQueue.isEmpty()) {
        if (roomOf(frame) < 4)
            return false;
        putOpcode(frame, RequestType::MotionKitAutoZeroOffset);
        putKit(frame, _autoZeroOffsetQueue.takeFirst());
    }
    while (!_mkInfoQueue.isEmpty()) {
        if (roomOf(frame) < 4)
            return false;
        putOpcode(frame, RequestType::GetMotionKitInfo);
        putKit(frame, _mkInfoQueue.takeFirst());
    }
    return true;
}

bool HardwareConnector::writeTail(QByteArray &frame)
{
    if (roomOf(frame) < 2)
        return false;
    if (!_probeProtectionQueue.isEmpty()) {
        putOpcode(frame, RequestType::ProbeProtection);
        putBool(frame, _probeProtectionQueue.takeFirst());
    }
    if (!_manualSetTrajSyncOut.isEmpty()) {
        if (roomOf(frame) < 3)
            return false;
        const auto e = _manualSetTrajSyncOut.takeFirst();
        putOpcode(frame, RequestType::ManualTrajSyncOut);
        putU8(frame, static_cast<uint8_t>(e.first));
        putBool(frame, e.second);
    }
    if (_stopRequested) {
        if (roomOf(frame) < 1)
            return false;
        _stopRequested = false;
        putOpcode(frame, RequestType::Stop);
    }
    while (!_homeInPlaceQueue.isEmpty()) {
        if (roomOf(frame) < 2)
            return false;
        putOpcode(frame, RequestType::HomeAxisInPlace);
        putU8(frame, static_cast<uint8_t>(_homeInPlaceQueue.takeFirst()));
    }
    while (!_spindleAxisQueue.isEmpty()) {
        if (roomOf(frame) < 3)
            return false;
        const auto e = _spindleAxisQueue.takeFirst();
        putOpcode(frame, RequestType::SpindleAxis);
        putU8(frame, static_cast<uint8_t>(e.first));
        putBool(frame, e.second);
    }
    if (_factoryCalInfoPending) {
        if (roomOf(frame) < 1)
            return false;
        _factoryCalInfoPending = false;
        putOpcode(frame, RequestType::GetFactoryCalInfo);
    }
    if (!_factoryCalQueue.isEmpty()) {
        if (roomOf(frame) < 193)
            return false;
        const CalROMData cal = _factoryCalQueue.takeFirst();
        putOpcode(frame, RequestType::WriteFactoryCal);
        frame.append(reinterpret_cast<const char *>(cal.bytes), sizeof cal.bytes);
        _frameHasFactoryCal = true;
    }
    if (!_testEncDstQueue.isEmpty()) {
        if (roomOf(frame) < 6)
            return false;
        const auto e = _testEncDstQueue.takeFirst();
        putOpcode(frame, RequestType::TestEncoderDestination);
        putU8(frame, static_cast<uint8_t>(e.first));
        putI32(frame, e.second);
    }
    while (!_testerDispQueue.isEmpty()) {
        if (roomOf(frame) < 3)
            return false;
        const auto e = _testerDispQueue.takeFirst();
        putOpcode(frame, RequestType::TesterDisplay);
        putBool(frame, e.second);
        putU8(frame, e.first);
    }
    if (!_mkTestModeQueue.isEmpty()) {
        if (roomOf(frame) < 3)
            return false;
        const auto e = _mkTestModeQueue.takeFirst();
        putOpcode(frame, RequestType::MotionKitTestMode);
        putU8(frame, static_cast<uint8_t>(e.first));
        putBool(frame, e.second);
    }
    if (!_mkTestOutQueue.isEmpty()) {
        if (roomOf(frame) < 6)
            return false;
        const auto e = _mkTestOutQueue.takeFirst();
        putOpcode(frame, RequestType::MotionKitTestOutput);
        putU8(frame, static_cast<uint8_t>(e.first));
        putF32(frame, e.second);
    }
    if (!_testPosRstQueue.isEmpty()) {
        if (roomOf(frame) < 2)
            return false;
        putOpcode(frame, RequestType::TestPositionReset);
        putU8(frame, _testPosRstQueue.takeFirst());
    }
    if (!_moveToPosQueue.isEmpty()) {
        if (roomOf(frame) < 10)
            return false;
        const MoveToPos m = _moveToPosQueue.takeFirst();
        putOpcode(frame, RequestType::MoveToPosition);
        putF32(frame, m.pos);
        putF32(frame, m.vel);
        putU8(frame, m.axis);
    }
    return true;
}

// Command slots: each only records pending state (a latest value, a queue entry with its
// coalescing rule, or a controller-executed function's request); the next cycle sends it.
#include "link/hardwareconnector.h"

#include "device/driverdelegat.h"
#include "diagnostics/diagregistry.h"
#include "machine/autonomousfunction.h"

#include <QDebug>

namespace {

template<class List, class Pred>
void removeFirstWhere(List &list, Pred pred)
{
    for (int i = 0; i < list.size(); ++i) {
        if (pred(list.at(i))) {
            list.removeAt(i);
            return;
        }
    }
}

} // namespace

void HardwareConnector::enableCtrl_SLOT(bool state)
{
    _enablePending = true;
    _enableValue = state;
}

void HardwareConnector::stopDevice_SLOT()
{
    stopAllFunctions();
    // A stop never waits for the planner's next points.
    wakeForFunctions();
}

void HardwareConnector::resetMotionKits_SLOT()
{
    if (_kitsResetCountdown > 0)
        return;
    _kitsResetCountdown = 1;
    _kitsResetSent = false;
    _kitsResetAcked = false;
}

void HardwareConnector::getModules_SLOT()
{
    _getModulesPending = true;
}

void HardwareConnector::getIOPorts_SLOT(ModuleDescriptor moduleDesc)
{
    for (const ModuleDescriptor &m : qAsConst(_getIOPortsQueue)) {
        if (m == moduleDesc)
            return;
    }
    _getIOPortsQueue.append(moduleDesc);
}

void HardwareConnector::setDriverDelegat_SLOT(DriverDelegat *driverDelegat)
{
    _driverDelegat = driverDelegat;
}

void HardwareConnector::getTrajectorySyncEvent_SLOT()
{
    ++_syncEventsPending;
    resumeIfPaused(_interval);
}

void HardwareConnector::getUpdateConfirm_SLOT()
{
    ++_updateConfirmsPending;
    resumeIfPaused(_interval);
}

void HardwareConnector::executePoints_SLOT(QList<AxesTrajPoint> *points)
{
    diagTimerLap(QStringLiteral("HC:frBu->exPt"));
    static double maxTpmToHc = 0.0;
    const double lap = diagTimerLap(QStringLiteral("TPM:exPt->HC:exPt"));
    if (lap > maxTpmToHc) {
        maxTpmToHc = lap;
        diagSetCounter(QStringLiteral("max TPM:exPt->HC:exPt"), static_cast<unsigned int>(maxTpmToHc));
    }
    if (points && !points->isEmpty())
        _pendingPoints = points;
    _waitingForPoints = false;
    resumeIfPaused(0);
}

void HardwareConnector::trajProbingSyncComplete_SLOT()
{
    _trajProbingSyncCompletePending = true;
}

void HardwareConnector::disableAllSoftLimitsChanged_SLOT(bool disable)
{
    _disableAllSoftLimitsPending = true;
    _disableAllSoftLimits = disable;
}

void HardwareConnector::offOutsInEstopChanged_SLOT(bool value)
{
    _offOutsInEstopPending = true;
    _offOutsInEstop = value;
}

void HardwareConnector::setDereferenceEnable_SLOT(bool enable)
{
    _dereferenceEnablePending = true;
    _dereferenceEnable = enable;
}

void HardwareConnector::setProbeInputIndex_SLOT(int probeInputIndex)
{
    qDebug() << "SET PROBE INPUT INDEX:" << probeInputIndex;
    _probeInputIndex = probeInputIndex;
}

void HardwareConnector::setProbeProtectionCfg_SLOT(bool enable)
{
    qDebug() << "Set probe protection cfg. Enable =" << enable;
    _probeProtectionQueue.clear();
    _probeProtectionQueue.append(enable);
}

void HardwareConnector::manualSetTrajSyncOut_SLOT(int index, bool value)
{
    if (_manualSetTrajSyncOut.size() > 1000) {
        qWarning() << Q_FUNC_INFO << "_manualSetTrajSyncOut.size() > 1000! List CLEARED! Requests lost!";
        _manualSetTrajSyncOut.clear();
    }
    _manualSetTrajSyncOut.append(qMakePair(index, value));
}

void HardwareConnector::setIOSignal_SLOT(IOSignalDescriptor ioSigDesc, IOPinDescriptor ioPinDesc, bool inverted)
{
    removeFirstWhere(_ioSignalAssignQueue, [&](const IOSignalAssign &a) { return a.signal == ioSigDesc; });
    removeFirstWhere(_ioSignalReleaseQueue, [&](const IOSignalDescriptor &s) { return s == ioSigDesc; });
    _ioSignalAssignQueue.append(IOSignalAssign{ioSigDesc, ioPinDesc, inverted});
}

void HardwareConnector::resetIOSignal_SLOT(IOSignalDescriptor ioSigDesc)
{
    removeFirstWhere(_ioSignalAssignQueue, [&](const IOSignalAssign &a) { return a.signal == ioSigDesc; });
    removeFirstWhere(_ioSignalReleaseQueue, [&](const IOSignalDescriptor &s) { return s == ioSigDesc; });
    _ioSignalReleaseQueue.append(ioSigDesc);
}

void HardwareConnector::unmapAllIOSignals_SLOT()
{
    _ioSignalAssignQueue.clear();
    _ioSignalReleaseQueue.clear();
    _unmapAllIOSignalsPending = true;
}

void HardwareConnector::setIOPinValue_SLOT(IOPinDescriptor ioPinDesc, IOPinVal value)
{
    removeFirstWhere(_ioPinValueQueue, [&](const QPair<IOPinDescriptor, IOPinVal> &e) { return e.first == ioPinDesc; });
    _ioPinValueQueue.append(qMakePair(ioPinDesc, value));
}

void HardwareConnector::setSpindleOuts_SLOT(IOPinVal cw, IOPinVal ccw, IOPinVal ao)
{
    _spindleOutsPending = true;
    _spindleOuts[0] = cw;
    _spindleOuts[1] = ccw;
    _spindleOuts[2] = ao;
}

void HardwareConnector::setCoolantOuts_SLOT(IOPinVal flood, IOPinVal mist)
{
    _coolantOutsPending = true;
    _coolantOuts[0] = flood;
    _coolantOuts[1] = mist;
}

void HardwareConnector::setModuleEncConfiguration_SLOT(ModEncChannelCfg cfg)
{
    removeFirstWhere(_encCfgQueue,
                     [&](const ModEncChannelCfg &c) { return c.module == cfg.module && c.channel == cfg.channel; });
    _encCfgQueue.append(cfg);
}

void HardwareConnector::setMotionKitConfiguration_SLOT(MotionKitDescriptor mkDesc, double maxVel, double maxAcc,
                                                       double maxJerk, double stepsPerUnit, double slaveCorrection,
                                                       bool revrseDirection, bool encRevrseDirection, int enableDelayMs,
                                                       int resetDurationMs, double stepsBetweenIndexes,
                                                       double homeSurroundIndexForbiden,
                                                       double homeSurroundIndexWarning, double backlash,
                                                       bool stepPolarNeg)
{
    removeFirstWhere(_mkCfgQueue, [&](const MotionKitCfg &c) { return c.kit == mkDesc; });
    _mkCfgQueue.append(MotionKitCfg{mkDesc, maxVel, maxAcc, maxJerk, stepsPerUnit, slaveCorrection, revrseDirection,
                                    encRevrseDirection, enableDelayMs, resetDurationMs, stepsBetweenIndexes,
                                    homeSurroundIndexForbiden, homeSurroundIndexWarning, backlash, stepPolarNeg});
}

void HardwareConnector::setMotionKitVirtConfiguration_SLOT(MotionKitDescriptor mkDesc, double homeSwPos,
                                                           double limitPlusSwPos, double limitMinusSwPos)
{
    removeFirstWhere(_mkVirtQueue, [&](const MotionKitVirtCfg &c) { return c.kit == mkDesc; });
    _mkVirtQueue.append(MotionKitVirtCfg{mkDesc, homeSwPos, limitPlusSwPos, limitMinusSwPos});
}

void HardwareConnector::setMotionKitPidSettings_SLOT(MotionKitDescriptor mkDesc, PIDRegSettings pid)
{
    removeFirstWhere(_pidQueue, [&](const QPair<MotionKitDescriptor, PIDRegSettings> &e) { return e.first == mkDesc; });
    _pidQueue.append(qMakePair(mkDesc, pid));
}

void HardwareConnector::setMotionKitOutZeroOffset_SLOT(MotionKitDescriptor mkDesc, double zeroOffset)
{
    removeFirstWhere(_zeroOffsetQueue, [&](const QPair<MotionKitDescriptor, double> &e) { return e.first == mkDesc; });
    _zeroOffsetQueue.append(qMakePair(mkDesc, zeroOffset));
}

void HardwareConnector::motionKitAutoZeroOffset_SLOT(MotionKitDescriptor mkDesc)
{
    _autoZeroOffsetQueue.append(mkDesc);
}

void HardwareConnector::getMotionKitInfo_SLOT(MotionKitDescriptor mkDesc)
{
    for (const MotionKitDescriptor &k : qAsConst(_mkInfoQueue)) {
        if (k == mkDesc)
            return;
    }
    _mkInfoQueue.append(mkDesc);
}

void HardwareConnector::setAxisConfiguration_SLOT(int axisNr, bool enable, int homingDir, double homingSpeed,
                                                  double homeOffset, bool posLimitEnable, double posLimitPlus,
                                                  double posLimitMinus, bool homeToIndex, double afterHomingPosition,
                                                  bool useExtPoints, bool disableLimitsWhileHoming, AxisType axisType)
{
    Q_UNUSED(axisType) // not sent to the controller
    removeFirstWhere(_axisCfgQueue, [&](const AxisCfg &c) { return c.axisNr == axisNr; });
    _axisCfgQueue.append(AxisCfg{axisNr, enable, homingDir, homingSpeed, homeOffset, posLimitEnable, posLimitPlus,
                                 posLimitMinus, homeToIndex, afterHomingPosition, useExtPoints,
                                 disableLimitsWhileHoming});
}

void HardwareConnector::mapMotionKitToAxis_SLOT(int axisNr, MotionKitDescriptor mkDesc, bool slave)
{
    removeFirstWhere(_kitMapQueue, [&](const KitMap &m) { return m.axisNr != -1 && m.kit == mkDesc; });
    _kitMapQueue.append(KitMap{axisNr, mkDesc, slave});
}

void HardwareConnector::deleteMotionKitToAxisMap_SLOT(MotionKitDescriptor mkDesc)
{
    removeFirstWhere(_kitMapQueue, [&](const KitMap &m) { return m.axisNr == -1 && m.kit == mkDesc; });
    _kitMapQueue.append(KitMap{-1, mkDesc, false});
}

void HardwareConnector::deleteAllMotionToAxisMaps_SLOT()
{
    _kitMapQueue.clear();
    _deleteAllMapsPending = true;
}

void HardwareConnector::setAxisExtRefSource_SLOT(int axisIndex)
{
    qDebug() << "set Axis:" << axisIndex << "ref source to external planner (request)";
    _axisExtRefSrcQueue.append(axisIndex);
}

void HardwareConnector::setSpindleAxis_SLOT(int axisIndex, bool isSpindle)
{
    _spindleAxisQueue.append(qMakePair(axisIndex, isSpindle));
}

void HardwareConnector::setScopeStreamSrc_SLOT(int32_t scopeIndex, int32_t streamIndex, ScopeDataSrc src,
                                               MotionKitDescriptor mkDesc)
{
    _scopeSrcQueue.append(ScopeSrc{scopeIndex, streamIndex, src, mkDesc});
}

void HardwareConnector::setActualSpindleSpeed_SLOT(double value)
{
    _actualSpindleSpeedPending = true;
    _actualSpindleSpeed = static_cast<float>(value);
}

void HardwareConnector::setSpindleTargetRPM_SLOT(double value)
{
    _spindleTargetRPMPending = true;
    _spindleTargetRPM = static_cast<float>(value);
}

void HardwareConnector::setTHCConfig_SLOT(ThcConfigData thcConfigData)
{
    _thcConfigPending = true;
    _thcConfig = thcConfigData;
}

void HardwareConnector::setTHCEnable_SLOT(bool v)
{
    _thcEnablePending = true;
    _thcEnable = v;
}

void HardwareConnector::homeAxisInPlace_SLOT(int axisNr)
{
    if (!_homeInPlaceQueue.contains(axisNr))
        _homeInPlaceQueue.append(axisNr);
}

void HardwareConnector::axisMoveToPosition_SLOT(uint8_t axis, float vel, float pos)
{
    _moveToPosQueue.append(MoveToPos{axis, vel, pos});
}

void HardwareConnector::moduleResetNode_SLOT(ModuleDescriptor modDesc)
{
    _modResetQueue.append(modDesc);
}

void HardwareConnector::moduleStartFirmwareUpload_SLOT(ModuleDescriptor modDesc, uint32_t endAddr)
{
    _modFwStartQueue.append(qMakePair(modDesc, endAddr));
}

void HardwareConnector::moduleSendFirmware_SLOT(ModuleDescriptor modDesc, uint32_t addr, QVector<uint32_t> data,
                                                uint32_t seqNr)
{
    _modFwChunkQueue.append(FirmwareChunk{modDesc, addr, data, seqNr});
}

void HardwareConnector::getFactoryCalInfo_SLOT()
{
    _factoryCalInfoPending = true;
}

void HardwareConnector::writeFactoryCal_SLOT(CalROMData calData)
{
    _factoryCalQueue.append(calData);
}

void HardwareConnector::setUpdateTestDataEnable_SLOT(bool enable)
{
    _updateTestDataEnable = enable;
}

void HardwareConnector::setTestEncDst_SLOT(int mkIndex, int32_t dstPos)
{
    _testEncDstQueue.append(qMakePair(mkIndex, dstPos));
}

void HardwareConnector::setTestPosRst_SLOT(uint8_t rstMask)
{
    _testPosRstQueue.append(rstMask);
}

void HardwareConnector::setTesterDisp_SLOT(uint8_t data, bool isDigit)
{
    _testerDispQueue.append(qMakePair(data, isDigit));
}

void HardwareConnector::setMotionKitTestMode_SLOT(MotionKitDescriptor mkDesc, bool enable)
{
    if (mkDesc.module.moduleType != SysModuleIP || mkDesc.module.moduleIndex != 0) {
        qCritical() << "currently test mode is supported only on Zerbin/IP[0] module motionkits";
        return;
    }
    _mkTestModeQueue.append(qMakePair(mkDesc.mkNr, enable));
}

void HardwareConnector::setMotionKitTestOutputVal_SLOT(MotionKitDescriptor mkDesc, float value)
{
    if (mkDesc.module.moduleType != SysModuleIP || mkDesc.module.moduleIndex != 0) {
        qCritical() << "currently test mode is supported only on Zerbin/IP[0] module motionkits";
        return;
    }
    _mkTestOutQueue.append(qMakePair(mkDesc.mkNr, value));
}

// ---------------------------------------------------------------- controller-executed functions

void HardwareConnector::startHomingAxis_SLOT(int axisNr)
{
    if (axisNr < 0 || axisNr >= _homeFunctions.size())
        return;
    HomeFunction *f = _homeFunctions.at(axisNr);
    if (!f->isActive()) {
        f->requestStart();
        wakeForFunctions();
    }
}

void HardwareConnector::stopHoming_SLOT()
{
    for (HomeFunction *f : qAsConst(_homeFunctions)) {
        if (f->isActive()) {
            f->requestStop();
            wakeForFunctions();
        }
    }
}

void HardwareConnector::startJog_SLOT(int axisNr, double speed)
{
    if (axisNr < 0 || axisNr >= _jogFunctions.size())
        return;
    JogFunction *f = _jogFunctions.at(axisNr);
    // A running jog takes a new speed only in the same direction; a reversal needs a stop first.
    if (f->isActive() && f->getVelocity() * speed <= 0.0)
        return;
    f->setVelocity(speed);
    f->requestStart();
    wakeForFunctions();
}

void HardwareConnector::stopJog_SLOT(int axisNr)
{
    if (axisNr < 0 || axisNr >= _jogFunctions.size())
        return;
    if (_jogFunctions.at(axisNr)->isActive()) {
        _jogFunctions.at(axisNr)->requestStop();
        wakeForFunctions();
    }
}

void HardwareConnector::startMPG_SLOT(int axisNr, double increment, double speed)
{
    // Handwheel moves need the controller running; the handwheel function joins the link with
    // its manager, until then there is no function to start.
    Q_UNUSED(axisNr)
    Q_UNUSED(increment)
    Q_UNUSED(speed)
    if (_ctrlState != zcsRun)
        return;
}

void HardwareConnector::stopMPG_SLOT(int axisNr)
{
    Q_UNUSED(axisNr)
}

void HardwareConnector::startAutotuningAxis_SLOT(int axisNr, double stiffnessFactor, double motionDist)
{
    if (axisNr < 0 || axisNr >= _autotuningFunctions.size())
        return;
    AutotuningFunction *f = _autotuningFunctions.at(axisNr);
    if (f->isActive())
        return;
    f->setResult(false);
    f->setStiffnessFactor(stiffnessFactor);
    f->setMotionDistance(motionDist);
    f->requestStart();
    wakeForFunctions();
}

void HardwareConnector::stopAutotuningAxis_SLOT(int axisNr)
{
    if (axisNr < 0 || axisNr >= _autotuningFunctions.size())
        return;
    if (_autotuningFunctions.at(axisNr)->isActive()) {
        _autotuningFunctions.at(axisNr)->requestStop();
        wakeForFunctions();
    }
}

void HardwareConnector::executeParalelMove_SLOT(int axisNr, double pos, double velocity)
{
    // The parallel-move function joins the link with its manager.
    Q_UNUSED(axisNr)
    Q_UNUSED(pos)
    Q_UNUSED(velocity)
}

void HardwareConnector::stopParallelMoving_SLOT(int axisNr)
{
    Q_UNUSED(axisNr)
}

void HardwareConnector::startProbing_SLOT(QVector<double> position, double velocity)
{
    // Ignored while there is no probing function.
    Q_UNUSED(position)
    Q_UNUSED(velocity)
}

void HardwareConnector::stopProbing_SLOT() { }

// Command slots: each only records pending state (a latest value, a queue entry with its
// coalescing rule, or a controller-executed function's request); the next cycle sends it.
#include "link/hardwareconnector.h"

#include "diagnostics/diagregistry.h"
#include "link/linklog.h"
#include "machine/autonomousfunction.h"
#include "machine/driverdelegat.h"

#include <cmath>

void HardwareConnector::enableCtrl_SLOT(bool state)
{
    _pending.requestEnable(state);
}

void HardwareConnector::stopDevice_SLOT()
{
    stopAllFunctions();
    // A stop never waits for the planner's next points.
    wakeForFunctions();
}

void HardwareConnector::resetMotionKits_SLOT()
{
    _pending.resetMotionKits();
}

void HardwareConnector::getModules_SLOT()
{
    // A flag, not a count: several calls before the next cycle ask for the modules once.
    _pending.getModules = true;
}

void HardwareConnector::getIOPorts_SLOT(ModuleDescriptor moduleDesc)
{
    _pending.queryIOPorts(moduleDesc);
}

void HardwareConnector::setDriverDelegat_SLOT(DriverDelegat *driverDelegat)
{
    _driverDelegat = driverDelegat;
}

void HardwareConnector::getTrajectorySyncEvent_SLOT()
{
    // Requests are counted, because each one must be answered before the sync is announced. With
    // one request pending and one in flight, a report takes the in-flight count to 0, but
    // bufferState() still holds back trajSyncEvent until the pending one has been sent and
    // reported too.
    ++_sync.pending;
    resumeIfPaused(_interval);
}

void HardwareConnector::getUpdateConfirm_SLOT()
{
    // Counted like the sync requests, so two calls before a cycle leave two confirmations owed
    // instead of merging into one.
    ++_updateConfirmsPending;
    resumeIfPaused(_interval);
}

// Hands over the planner's points and ends the wait for them. The wait ends even when the list is
// null or empty; otherwise the cycle would stay paused for points that are not coming.
void HardwareConnector::executePoints_SLOT(QList<AxesTrajPoint> *points)
{
    diagTimerLap(QStringLiteral("HC:frBu->exPt"));
    // The maximum is static: it is shared by all connectors in the process and is not reset by a
    // reconnect, so it shows the worst lap since the program started.
    static double maxTpmToHc = 0.0;
    const double lap = diagTimerLap(QStringLiteral("TPM:exPt->HC:exPt"));
    if (lap > maxTpmToHc) {
        maxTpmToHc = lap;
        // The counter takes whole numbers, so the fraction is cut off: a lap of 3.7 is shown as 3,
        // while the comparison above keeps working with 3.7.
        diagSetCounter(QStringLiteral("max TPM:exPt->HC:exPt"), static_cast<unsigned int>(maxTpmToHc));
    }
    // A null or empty list leaves an earlier pending list in place, so points not yet sent are not
    // lost to an empty call.
    if (points && !points->isEmpty())
        _pending.points = points;
    // While this flag is set, bufferState() does not take a free places count from the controller.
    // It is cleared before the cycle is resumed, so the resumed cycle no longer sees itself as
    // waiting.
    _waitingForPoints = false;
    resumeIfPaused(0);
}

void HardwareConnector::trajProbingSyncComplete_SLOT()
{
    _pending.trajProbingSyncComplete = true;
}

void HardwareConnector::disableAllSoftLimitsChanged_SLOT(bool disable)
{
    _pending.disableAllSoftLimits = disable;
}

void HardwareConnector::offOutsInEstopChanged_SLOT(bool value)
{
    _pending.offOutsInEstop = value;
}

void HardwareConnector::setDereferenceEnable_SLOT(bool enable)
{
    _pending.dereferenceEnable = enable;
}

void HardwareConnector::setProbeInputIndex_SLOT(int probeInputIndex)
{
    qCDebug(lcLink) << "SET PROBE INPUT INDEX:" << probeInputIndex;
    _pending.probeInputIndex = probeInputIndex;
}

void HardwareConnector::setProbeProtectionCfg_SLOT(bool enable)
{
    qCDebug(lcLink) << "Set probe protection cfg. Enable =" << enable;
    _pending.setProbeProtection(enable);
}

void HardwareConnector::manualSetTrajSyncOut_SLOT(int index, bool value)
{
    if (!_pending.manualTrajSyncOut(index, value))
        qCWarning(lcLink) << Q_FUNC_INFO << "_manualSetTrajSyncOut.size() > 1000! List CLEARED! Requests lost!";
}

void HardwareConnector::setIOSignal_SLOT(IOSignalDescriptor ioSigDesc, IOPinDescriptor ioPinDesc, bool inverted)
{
    _pending.bindIOSignal(ioSigDesc, ioPinDesc, inverted);
}

void HardwareConnector::resetIOSignal_SLOT(IOSignalDescriptor ioSigDesc)
{
    _pending.unbindIOSignal(ioSigDesc);
}

void HardwareConnector::unmapAllIOSignals_SLOT()
{
    _pending.unbindAllIOSignals();
}

void HardwareConnector::setIOPinValue_SLOT(IOPinDescriptor ioPinDesc, IOPinVal value)
{
    _pending.setIOPinValue(ioPinDesc, value);
}

void HardwareConnector::setSpindleOuts_SLOT(IOPinVal cw, IOPinVal ccw, IOPinVal ao)
{
    // The three outputs are recorded as one value. A later call replaces all of them together, so
    // the direction of one call cannot be combined with the analog output of another.
    _pending.spindleOuts = std::array<IOPinVal, 3>{cw, ccw, ao};
}

void HardwareConnector::setCoolantOuts_SLOT(IOPinVal flood, IOPinVal mist)
{
    _pending.coolantOuts = std::array<IOPinVal, 2>{flood, mist};
}

void HardwareConnector::setModuleEncConfiguration_SLOT(ModEncChannelCfg cfg)
{
    _pending.setEncoderChannel(cfg);
}

void HardwareConnector::setMotionKitConfiguration_SLOT(MotionKitDescriptor mkDesc, double maxVel, double maxAcc,
                                                       double maxJerk, double stepsPerUnit, double slaveCorrection,
                                                       bool revrseDirection, bool encRevrseDirection, int enableDelayMs,
                                                       int resetDurationMs, double stepsBetweenIndexes,
                                                       double homeSurroundIndexForbiden,
                                                       double homeSurroundIndexWarning, double backlash,
                                                       bool stepPolarNeg)
{
    // The fields are filled by position. The order here must match the declaration of
    // MotionKitCfg: many neighbours share the type double, so a swapped pair would compile and
    // send the wrong value.
    _pending.setMotionKitConfig(PendingCommands::MotionKitCfg{
            mkDesc, maxVel, maxAcc, maxJerk, stepsPerUnit, slaveCorrection, revrseDirection, encRevrseDirection,
            enableDelayMs, resetDurationMs, stepsBetweenIndexes, homeSurroundIndexForbiden, homeSurroundIndexWarning,
            backlash, stepPolarNeg});
}

void HardwareConnector::setMotionKitVirtConfiguration_SLOT(MotionKitDescriptor mkDesc, double homeSwPos,
                                                           double limitPlusSwPos, double limitMinusSwPos)
{
    _pending.setMotionKitVirtConfig(
            PendingCommands::MotionKitVirtCfg{mkDesc, homeSwPos, limitPlusSwPos, limitMinusSwPos});
}

void HardwareConnector::setMotionKitPidSettings_SLOT(MotionKitDescriptor mkDesc, PIDRegSettings pid)
{
    _pending.setMotionKitPid(mkDesc, pid);
}

void HardwareConnector::setMotionKitOutZeroOffset_SLOT(MotionKitDescriptor mkDesc, double zeroOffset)
{
    _pending.setMotionKitZeroOffset(mkDesc, zeroOffset);
}

void HardwareConnector::motionKitAutoZeroOffset_SLOT(MotionKitDescriptor mkDesc)
{
    // Appended without merging: two calls for the same kit before a cycle leave two entries, where
    // the zero offset setter above hands its value to a method of _pending.
    _pending.autoZeroOffsets.append(mkDesc);
}

void HardwareConnector::getMotionKitInfo_SLOT(MotionKitDescriptor mkDesc)
{
    _pending.queryMotionKitInfo(mkDesc);
}

void HardwareConnector::setAxisConfiguration_SLOT(int axisNr, bool enable, int homingDir, double homingSpeed,
                                                  double homeOffset, bool posLimitEnable, double posLimitPlus,
                                                  double posLimitMinus, bool homeToIndex, double afterHomingPosition,
                                                  bool useExtPoints, bool disableLimitsWhileHoming, AxisType axisType)
{
    Q_UNUSED(axisType) // not sent to the controller
    _pending.setAxisConfig(PendingCommands::AxisCfg{axisNr, enable, homingDir, homingSpeed, homeOffset, posLimitEnable,
                                                    posLimitPlus, posLimitMinus, homeToIndex, afterHomingPosition,
                                                    useExtPoints, disableLimitsWhileHoming});
}

void HardwareConnector::mapMotionKitToAxis_SLOT(int axisNr, MotionKitDescriptor mkDesc, bool slave)
{
    _pending.mapMotionKit(axisNr, mkDesc, slave);
}

void HardwareConnector::deleteMotionKitToAxisMap_SLOT(MotionKitDescriptor mkDesc)
{
    _pending.unmapMotionKit(mkDesc);
}

void HardwareConnector::deleteAllMotionToAxisMaps_SLOT()
{
    _pending.deleteAllMotionKitMapsRequest();
}

void HardwareConnector::setAxisExtRefSource_SLOT(int axisIndex)
{
    qCDebug(lcLink) << "set Axis:" << axisIndex << "ref source to external planner (request)";
    _pending.axisExtRefSources.append(axisIndex);
}

void HardwareConnector::setSpindleAxis_SLOT(int axisIndex, bool isSpindle)
{
    // Calls keep their order and are not merged. True and then false for axis 2 leaves both
    // entries, and the later one has to be sent last to win.
    _pending.spindleAxes.append(qMakePair(axisIndex, isSpindle));
}

void HardwareConnector::setScopeStreamSrc_SLOT(int32_t scopeIndex, int32_t streamIndex, ScopeDataSrc src,
                                               MotionKitDescriptor mkDesc)
{
    _pending.scopeSources.append(PendingCommands::ScopeSrc{scopeIndex, streamIndex, src, mkDesc});
}

void HardwareConnector::setActualSpindleSpeed_SLOT(double value)
{
    _pending.actualSpindleSpeed = static_cast<float>(value);
}

void HardwareConnector::setSpindleTargetRPM_SLOT(double value)
{
    // Only the newest speed is kept until it is sent. The narrowing to float costs precision: near
    // 24000 neighbouring floats lie about 0.002 apart, so finer differences disappear.
    _pending.spindleTargetRpm = static_cast<float>(value);
}

void HardwareConnector::setTHCConfig_SLOT(ThcConfigData thcConfigData)
{
    _pending.thcConfig = thcConfigData;
}

void HardwareConnector::setTHCEnable_SLOT(bool v)
{
    _pending.thcEnable = v;
}

void HardwareConnector::homeAxisInPlace_SLOT(int axisNr)
{
    _pending.homeAxisInPlace(axisNr);
}

void HardwareConnector::axisMoveToPosition_SLOT(uint8_t axis, float vel, float pos)
{
    // This move is queued directly and does not go through a ParalelMoveFunction. There is no
    // active check, so each call adds an entry, and the slot sets up no completion report.
    _pending.moveToPosition.append(PendingCommands::MoveToPos{axis, vel, pos});
}

void HardwareConnector::moduleResetNode_SLOT(ModuleDescriptor modDesc)
{
    _pending.moduleResets.append(modDesc);
}

void HardwareConnector::moduleStartFirmwareUpload_SLOT(ModuleDescriptor modDesc, uint32_t endAddr)
{
    _pending.moduleFirmwareStarts.append(qMakePair(modDesc, endAddr));
}

void HardwareConnector::moduleSendFirmware_SLOT(ModuleDescriptor modDesc, uint32_t addr, QVector<uint32_t> data,
                                                uint32_t seqNr)
{
    // Chunks stay in call order, with address and sequence number exactly as given. Nothing is
    // sorted or renumbered here, so the sequence is the caller's to keep.
    _pending.moduleFirmwareChunks.append(PendingCommands::FirmwareChunk{modDesc, addr, data, seqNr});
}

void HardwareConnector::getFactoryCalInfo_SLOT()
{
    _pending.factoryCalInfo = true;
}

void HardwareConnector::writeFactoryCal_SLOT(CalROMData calData)
{
    _pending.factoryCalWrites.append(calData);
}

void HardwareConnector::setUpdateTestDataEnable_SLOT(bool enable)
{
    // Kept in a member of its own and not in _pending: it is a switch that holds its value until
    // the next call, not a request that is used up by sending.
    _updateTestDataEnable = enable;
}

void HardwareConnector::setTestEncDst_SLOT(int mkIndex, int32_t dstPos)
{
    _pending.testEncoderDestinations.append(qMakePair(mkIndex, dstPos));
}

void HardwareConnector::setTestPosRst_SLOT(uint8_t rstMask)
{
    // Masks are queued one by one and not combined: 1 followed by 2 stays two resets and does not
    // become a single 3.
    _pending.testPositionResets.append(rstMask);
}

void HardwareConnector::setTesterDisp_SLOT(uint8_t data, bool isDigit)
{
    _pending.testerDisplay.append(qMakePair(data, isDigit));
}

void HardwareConnector::setMotionKitTestMode_SLOT(MotionKitDescriptor mkDesc, bool enable)
{
    // The check is needed because only the kit number is queued. Without it, a request for kit 3
    // of another module would reach kit 3 of IP[0].
    if (mkDesc.module.moduleType != SysModuleIP || mkDesc.module.moduleIndex != 0) {
        qCCritical(lcLink) << "currently test mode is supported only on Zerbin/IP[0] module motionkits";
        return;
    }
    _pending.motionKitTestModes.append(qMakePair(mkDesc.mkNr, enable));
}

void HardwareConnector::setMotionKitTestOutputVal_SLOT(MotionKitDescriptor mkDesc, float value)
{
    // As with the test mode, the queue entry no longer names the module, so a kit of any other
    // module has to be refused here.
    if (mkDesc.module.moduleType != SysModuleIP || mkDesc.module.moduleIndex != 0) {
        qCCritical(lcLink) << "currently test mode is supported only on Zerbin/IP[0] module motionkits";
        return;
    }
    _pending.motionKitTestOutputs.append(qMakePair(mkDesc.mkNr, value));
}

// ---------------------------------------------------------------- controller-executed functions

void HardwareConnector::startHomingAxis_SLOT(int axisNr)
{
    if (axisNr < 0 || axisNr >= _homeFunctions.size())
        return;
    HomeFunction *f = _homeFunctions.at(axisNr);
    // A homing already active is left alone; a second start neither restarts it nor queues another
    // run.
    if (!f->isActive()) {
        f->requestStart();
        // The wake matters when the cycle is paused for the planner's points: without it the
        // request would sit until points arrive or something else resumes the cycle.
        wakeForFunctions();
    }
}

void HardwareConnector::stopHoming_SLOT()
{
    // No axis is given, so homing is stopped on every axis where it is active. Idle functions are
    // skipped, and with none active the cycle is not woken.
    for (HomeFunction *f : qAsConst(_homeFunctions)) {
        if (f->isActive()) {
            f->requestStop();
            wakeForFunctions();
        }
    }
}

void HardwareConnector::startJog_SLOT(int axisNr, double speed)
{
    // A non-finite speed is refused here: the function would keep its previous speed and start.
    if (axisNr < 0 || axisNr >= _jogFunctions.size() || !std::isfinite(speed))
        return;
    // The sign of the product below tells the direction. Running at 10, a new speed of 5 gives 50
    // and is taken; -5 gives -50 and is ignored; 0 gives 0 and is ignored too, so a running jog is
    // ended through stopJog_SLOT().
    JogFunction *f = _jogFunctions.at(axisNr);
    // A running jog takes a new speed only in the same direction; a reversal needs a stop first.
    if (f->isActive() && f->getVelocity() * speed <= 0.0)
        return;
    // The speed is set before the start is requested, so the request goes out with the new value.
    // A running jog passes here as well and is asked to start again with its changed speed.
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
    // Handwheel moves need the controller running. A refused start answers at once, so whoever
    // waits for the handwheel's end is released.
    if (_ctrlState != zcsRun || axisNr < 0 || axisNr >= _mpgFunctions.size() || !std::isfinite(increment)
        || !std::isfinite(speed)) {
        qCDebug(lcLink) << Q_FUNC_INFO << "handwheel start refused, axis" << axisNr;
        // The axis number is returned as it came, even when it is out of range, so the requester
        // can match the answer to its own call.
        Q_EMIT axisMpgComplete_SIG(axisNr);
        return;
    }
    MpgFunction *f = _mpgFunctions.at(axisNr);
    // A start right behind a stop (a selector or inhibit bounce, a new step) is not lost: it
    // runs once the stop has finished, and the stop's completion is not reported.
    if (f->isStopping()) {
        f->setIncrement(increment);
        f->setSpeed(speed);
        // Step and speed were stored above, so with several starts behind one stop the values of
        // the last call are used.
        f->queueStartAfterStop();
        wakeForFunctions();
        return;
    }
    // A running handwheel given the same step keeps running; a new step starts it again.
    if (f->isActive() && std::fabs(f->getIncrement() - increment) <= 1e-8)
        return;
    // Reached by an idle handwheel or by a running one with a new step. At a running step of 0.1,
    // a call with 0.1 has already returned, even if its speed differs, while 0.01 comes through
    // and starts again.
    f->setIncrement(increment);
    f->setSpeed(speed);
    f->requestStart();
    wakeForFunctions();
}

void HardwareConnector::stopMPG_SLOT(int axisNr)
{
    if (axisNr < 0 || axisNr >= _mpgFunctions.size())
        return;
    MpgFunction *f = _mpgFunctions.at(axisNr);
    // Tested before isActive(), so a function that is already stopping does not get a second stop
    // request. Dropping the queued start makes the latest call win: stop, start, stop ends at
    // rest.
    if (f->isStopping()) {
        // Already stopping: only a start queued behind the stop is dropped.
        f->cancelQueuedStart();
        return;
    }
    if (f->isActive()) {
        f->requestStop();
        wakeForFunctions();
    }
}

void HardwareConnector::startAutotuningAxis_SLOT(int axisNr, double stiffnessFactor, double motionDist)
{
    if (axisNr < 0 || axisNr >= _autotuningFunctions.size() || !std::isfinite(stiffnessFactor)
        || !std::isfinite(motionDist))
        return;
    AutotuningFunction *f = _autotuningFunctions.at(axisNr);
    if (f->isActive())
        return;
    // Failure is the preset. Only a final report with success set turns it to true, so a tuning
    // that is stopped or breaks off does not show the success of an earlier run.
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
    if (axisNr < 0 || axisNr >= _parallelMoveFunctions.size())
        return;
    ParalelMoveFunction *f = _parallelMoveFunctions.at(axisNr);
    // A second request during a move is dropped without a signal. This comes before the check of
    // the numbers on purpose of order: a failure signalled now for this axis would look like the
    // end of the move still running.
    if (f->isActive())
        return;
    if (!std::isfinite(pos) || !std::isfinite(velocity)) {
        // Never sent: the requester learns of the failure at once.
        Q_EMIT parallelMovingComplete_SIG(axisNr, false);
        return;
    }
    // The move counts as failed until parallelMoveReport() sees the target reached and sets true.
    // A stop or a fault on the way therefore leaves false as the result.
    f->setResult(false);
    f->setVelocity(velocity);
    f->setPosition(pos);
    f->requestStart();
    wakeForFunctions();
}

void HardwareConnector::stopParallelMoving_SLOT(int axisNr)
{
    if (axisNr < 0 || axisNr >= _parallelMoveFunctions.size())
        return;
    if (_parallelMoveFunctions.at(axisNr)->isActive()) {
        _parallelMoveFunctions.at(axisNr)->requestStop();
        wakeForFunctions();
    }
}

void HardwareConnector::startProbing_SLOT(QVector<double> position, double velocity)
{
    // One non-finite number in the velocity or in any position spoils the whole request. An empty
    // list adds nothing to the test, so the velocity alone decides.
    bool finite = std::isfinite(velocity);
    for (double p : qAsConst(position))
        finite = finite && std::isfinite(p);
    // A probe already running, or a request that cannot be sent, is refused with a failure at
    // once, so the waiting engine is released; the running probe goes on and reports its own end.
    if (!_probeFunction || _probeFunction->isActive() || !finite || position.size() > 255) {
        qCWarning(lcLink) << Q_FUNC_INFO << "probing start refused";
        // The refused positions are sent back with the failure. A list of 255 positions still
        // passes the size check and one of 256 ends here.
        Q_EMIT probingFinished_SIG(position, false);
        return;
    }
    // Target and velocity are set only after the active check has passed, so a running probe's
    // values are not overwritten by a refused request.
    _probeFunction->setPositions(position);
    _probeFunction->setVelocity(velocity);
    _probeFunction->requestStart();
    wakeForFunctions();
}

void HardwareConnector::stopProbing_SLOT()
{
    // The pointer is tested first because the probe function may not exist; stopping is then a
    // no-op, as it is for an idle probe.
    if (_probeFunction && _probeFunction->isActive()) {
        _probeFunction->requestStop();
        wakeForFunctions();
    }
}

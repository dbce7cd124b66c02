// What the reply records do to the link: its state, its controller-executed functions and its
// notification signals. The ReplyReader walks the payload and calls these, one per record.
#include "link/hardwareconnector.h"

#include "diagnostics/diagregistry.h"
#include "link/linklog.h"
#include "machine/autonomousfunction.h"
#include "trajectory/trajectorydevice.h"

#include <QMutexLocker>
#include <cmath>
#include <memory>
#include <utility>

void HardwareConnector::motionKitData(const MotionKitDescriptor &kit, const MotionKitMotionData &data)
{
    Q_EMIT motionKitMotionDataChanged_SIG(kit, data);
}

// Closes one motion report: the point number goes out first, then the report's time stamp, and the
// received flag is set last. Slots connected directly run inside the emits and still see the
// flag's earlier value.
void HardwareConnector::motionDataEnd(uint16_t ptNr)
{
    Q_EMIT ptNrChanged_SIG(ptNr);
    Q_EMIT motionReportReceived_SIG(positionReportClockNs());
    _motionDataReceived = true;
}

// Returns false only for a sync event that arrives with none in flight and none withdrawn, a
// report that matches no request. The motor stop mask of such a record is not looked at. An
// invalid free places value does not make the result false.
bool HardwareConnector::bufferState(const BufferStateRecord &r)
{
    if (r.freePlaces < 0) {
        // Invalid data: stored, it would block every later value until a reconnect.
        const int count = ++_invalidFreePlaces;
        diagSetCounter(QStringLiteral("HC:invalidFreePlaces"), static_cast<unsigned int>(count));
        qCWarning(lcLink) << Q_FUNC_INFO << "invalid free places value" << r.freePlaces
                          << "from the controller ignored (" << count << "so far)";
    } else if (_freePlacesInBuffer == -1 && !_waitingForPoints) {
        // The report only seeds the count: it is taken while the count is -1 and no points are
        // awaited. From -1 a report of 200 is stored, and a following 180 leaves the 200
        // untouched.
        _freePlacesInBuffer = r.freePlaces;
    }
    if (r.emptyWhileNotStill != _trajBuffEmptyWhileNotStill) {
        _trajBuffEmptyWhileNotStill = r.emptyWhileNotStill;
        Q_EMIT trajBuffEmptyWhileNotStillFlagChanged_SIG(r.emptyWhileNotStill);
    }
    if (r.syncEvent && _sync.inFlight == 0 && _sync.withdrawn > 0) {
        // The late report of an event a function gave up on: nobody waits for it.
        --_sync.withdrawn;
    } else if (r.syncEvent) {
        if (_sync.inFlight == 0)
            return false;
        // Events are counted, not told apart. With nothing pending and 2 in flight, the first
        // report brings inFlight to 1 and signals nothing; the second brings it to 0, and only
        // then is the sync announced.
        --_sync.inFlight;
        if (_sync.pending == 0 && _sync.inFlight == 0) {
            Q_EMIT trajSyncEvent();
            // A kits reset counts as acknowledged only if it was already marked sent when the sync
            // completed; one still waiting to go out stays open.
            if (_pending.kitsReset.sent)
                _pending.kitsReset.acked = true;
            for (AutonomousFunction *f : qAsConst(_allFunctions)) {
                if (f->isWaitingForTrajectorySync())
                    f->advanceState();
            }
        }
    }
    if (r.motorStopMask != 0)
        Q_EMIT motorStopReport_SIG(r.motorStopMask);
    return true;
}

void HardwareConnector::moduleSummary(const ModuleDescriptor &module, int portsNr, int motionKitsNr)
{
    Q_EMIT moduleChanged_SIG(module, portsNr, motionKitsNr);
}

void HardwareConnector::ioPortSummary(const IOPortDescriptor &port, int pinCount)
{
    Q_EMIT ioPortChanged_SIG(port, pinCount);
}

// Compares each reported value with the one held by the pin object and signals the differences.
// The new value is not stored here, so a difference is signalled again with each report until the
// pin object holds it. The signal goes out with _ioMutex held, so a directly connected slot runs
// under that lock.
void HardwareConnector::ioPinValues(const IOPortDescriptor &port, const QVector<IOPinVal> &values)
{
    const bool analog = port.portType == AnalogPort;
    QMutexLocker lock(&_ioMutex);
    for (int j = 0; j < values.size(); ++j) {
        const IOPinDescriptor pin(port, j);
        const auto it = _ioPinsMap.constFind(pin);
        // Pins that are not in the map, or are mapped to null, are skipped without a signal; the
        // index j still advances, so later values keep their pin numbers.
        if (it == _ioPinsMap.constEnd() || it.value() == nullptr)
            continue;
        const IOPinVal value = values.at(j);
        const IOPinVal current = it.value()->getValue();
        // Analog noise below 0.002 is suppressed. With 1.000 held, 1.001 is ignored and 1.005 is
        // signalled. The comparison is against the held value, not the last report, so a slow
        // drift still gets through once it adds up. A NaN reading compares false and is not
        // signalled.
        const bool changed = analog ? std::fabs(value.toFloat() - current.toFloat()) >= 0.002f : value != current;
        if (changed)
            Q_EMIT ioValueChanged_SIG(pin, value);
    }
}

void HardwareConnector::ctrlStatus(const CtrlStatusRecord &r)
{
    if (r.state != _ctrlState) {
        _ctrlState = r.state;
        // Functions are stopped before the state change is signalled, so directly connected
        // receivers run after the stop. This happens on entering the state, not again with each
        // further status record that repeats it.
        if (r.state == zcsDisabled || r.state == zcsFault)
            stopAllFunctions();
        Q_EMIT ctrlStateChanged_SIG(static_cast<ZerbinCtrlState>(r.state));
    }
    // The first status read after a disable went out shows where the disable left the
    // controller, changed or not: the reports before it may still be of an enable's sequence.
    if (std::exchange(_pending.disableAwaitsStatus, false))
        Q_EMIT ctrlDisableAnswered_SIG(static_cast<ZerbinCtrlState>(r.state));
    // The stored reading moves only when a change is signalled, so small steps add up until they
    // reach the threshold. A NaN fails the comparison, so it is neither stored nor signalled; the
    // same holds for the two voltages below.
    if (std::fabs(r.cpuTemp - _ctrlCpuTemp) >= 1e-5f) {
        _ctrlCpuTemp = r.cpuTemp;
        Q_EMIT ctrlCpuTempChanged_SIG(r.cpuTemp);
    }
    if (r.cpuUsage != _ctrlCpuUsage) {
        _ctrlCpuUsage = r.cpuUsage;
        Q_EMIT ctrlCpuUsageChanged_SIG(r.cpuUsage);
    }
    if (r.memFree != _ctrlOsMemFree) {
        _ctrlOsMemFree = r.memFree;
        Q_EMIT ctrlOsMemFreeChanged_SIG(r.memFree);
    }
    if (std::fabs(r.vcc24 - _ctrlVcc24) > 1e-5f) {
        _ctrlVcc24 = r.vcc24;
        Q_EMIT ctrlVcc24Changed_SIG(r.vcc24);
    }
    if (std::fabs(r.vcc5 - _ctrlVcc5) > 1e-5f) {
        _ctrlVcc5 = r.vcc5;
        Q_EMIT ctrlVcc5Changed_SIG(r.vcc5);
    }
    if (r.dsErr != _ctrlDSErr) {
        _ctrlDSErr = r.dsErr;
        Q_EMIT ctrlDSErrChanged_SIG(_ctrlDSErr);
    }
    if (r.vnqErr != _ctrlVNQErr) {
        _ctrlVNQErr = r.vnqErr;
        Q_EMIT ctrlVNQErrChanged_SIG(_ctrlVNQErr);
    }
    // Comes last, so receivers have already been told of a new controller state and new readings
    // when the emergency of the same record arrives.
    emitEmergency(r);
}

// An emergency code is signalled with every status record that carries it.
void HardwareConnector::emitEmergency(const CtrlStatusRecord &r)
{
    const MotionKitDescriptor kit = r.emcyKit();
    const auto fnId = static_cast<IOFunctionId>(r.emcyFunctionId);
    switch (r.emergency) {
    case 2:
        Q_EMIT emcyEStop_SIG();
        break;
    case 3:
        // The signal descriptor takes a shared pointer, so the local kit is copied into an object
        // of its own that can outlive this call.
        Q_EMIT emcyHwLimit_SIG(IOSignalDescriptor(fnId, std::make_shared<const MotionKitDescriptor>(kit)));
        break;
    case 4:
        qCDebug(lcLink) << "driver fault" << kit.mkNr;
        Q_EMIT emcyDrvFault_SIG(kit);
        break;
    case 5: {
        const double followingError = r.emcyFollowingError;
        qCDebug(lcLink) << "pid fault" << kit.mkNr << followingError;
        Q_EMIT emcyPidFault_SIG(kit, followingError);
        break;
    }
    case 6:
        Q_EMIT emcyMKitFdbFault_SIG(kit);
        break;
    case 7:
        Q_EMIT emcyMKitOutFault_SIG(kit);
        break;
    case 8:
        Q_EMIT emcyDisconnected_SIG();
        break;
    case 9:
        Q_EMIT emcySigPortNotOperational_SIG(fnId, static_cast<SysModuleType>(r.emcyModuleType), r.emcyModuleIndex);
        break;
    case 10:
        Q_EMIT emcyTrajProbingError_SIG(static_cast<TrajProbingState>(r.emcyTrajProbingState),
                                        static_cast<TrajProbingError>(r.emcyTrajProbingError));
        break;
    case 11:
        Q_EMIT emcySpindleFault_SIG();
        break;
    case 12:
        Q_EMIT emcyHomingError_SIG(r.emcyHomingAxis, static_cast<HomingError>(r.emcyHomingError),
                                   static_cast<AxisState>(r.emcyAxisState));
        break;
    case 14:
        Q_EMIT emcyPSupplyFault_SIG();
        break;
    case 15:
        Q_EMIT emcyProbeProtection_SIG();
        break;
    case 16:
        qCDebug(lcLink) << "mkit velocity error" << kit.mkNr;
        Q_EMIT emcyMKitVelError_SIG(kit);
        break;
    // Codes without a case, such as 0, 1 and 13, raise no signal.
    default:
        break;
    }
}

void HardwareConnector::enableResult(int result)
{
    Q_EMIT ctrlEnableResultReceived_SIG(static_cast<EmcyConditionsCheckResult>(result));
}

void HardwareConnector::trajProbing(int state, const std::array<double, 6> &positions)
{
    // Positions are refreshed with every record, also when the state stays the same, and before
    // the signal, so a receiver that reads them finds those of the record that changed the state.
    _trajProbingPositions = QVector<double>(positions.begin(), positions.end());
    if (state != _trajProbingState) {
        _trajProbingState = state;
        Q_EMIT trajProbingStateChanged_SIG(static_cast<TrajProbingState>(state));
    }
}

void HardwareConnector::probingResult(int kind, const QVector<double> &positions)
{
    // The probe function decides whether the result belongs to it; false means that it was not
    // waiting. Without a probe function the result is dropped with no log entry.
    if (_probeFunction && !_probeFunction->takeResult(kind, positions))
        qCDebug(lcLink) << Q_FUNC_INFO << "probing result" << kind << "ignored: no probing waits for it";
}

void HardwareConnector::parallelMoveReport(bool done, int axis)
{
    if (!done || axis < 0 || axis >= _parallelMoveFunctions.size())
        return;
    // The check below is a range over the enumerators, so it depends on the order in which
    // AutonomousFunction declares its states: any state placed between Running and WaitingForRest
    // would count as under way.
    ParalelMoveFunction *f = _parallelMoveFunctions.at(axis);
    // Only a move that is under way can have reached its target.
    if (f->getState() < AutonomousFunction::Running || f->getState() > AutonomousFunction::WaitingForRest)
        return;
    // The result must be in place before the function is told that the controller has finished, as
    // finishing may report it. The start slot preset it to false.
    f->setResult(true);
    f->controllerFinished();
}

void HardwareConnector::axisStates(const AxisStatesRecord &r)
{
    // The record and the function list may differ in length; the shorter one sets the range, so
    // neither is read past its end.
    const int axes = qMin(_homeFunctions.size(), int(r.axes.size()));
    for (int i = 0; i < axes; ++i) {
        const AxisStatesRecord::Axis &a = r.axes[i];
        HomeFunction *home = _homeFunctions.at(i);
        // Only a Running function is ended by the report: 0 means success, -1 failure, and other
        // values let homing go on. In another state the same numbers leave the function alone, so
        // a 0 reported before homing runs is not taken for its success.
        if (home->getState() == AutonomousFunction::Running) {
            if (a.homingState == 0) {
                home->setResult(true);
                home->controllerFinished();
            } else if (a.homingState == -1) {
                home->setResult(false);
                home->controllerFinished();
            }
        }
        Q_EMIT axisStateUpdated_SIG(i, static_cast<AxisState>(a.axisState));
        Q_EMIT axisHomingStateUpdated_SIG(i, static_cast<HomingState>(a.homingState));
        Q_EMIT axisHomingStatusUpdated_SIG(i, static_cast<HomingStatus>(a.homingStatus));
    }
}

void HardwareConnector::moduleState(const ModuleStateRecord &r)
{
    Q_EMIT setModuleState_SIG(r.module, static_cast<SysModuleState>(r.state));
    Q_EMIT setModuleFmwVersion_SIG(r.module, r.fmwVersion);
    // Boot details are forwarded only for state 2; in other states the record's bootState and
    // progSeqNr are not used.
    if (r.state == 2)
        Q_EMIT moduleBootStateUpdate_SIG(r.module, r.fmwVersion, static_cast<ModuleBootState>(r.bootState),
                                         r.progSeqNr);
}

void HardwareConnector::autotuningReport(const AutotuningReportRecord &r)
{
    if (r.axis >= _autotuningFunctions.size())
        return;
    AutotuningFunction *f = _autotuningFunctions.at(r.axis);
    if (r.done) {
        f->setResult(r.success);
        f->controllerFinished();
    }
    // State and gain type are taken from each report, including the one that finishes the tuning.
    f->setAutotuningState(r.state);
    f->setAutotuningGainType(r.gainType);
}

void HardwareConnector::datagramCounters(int32_t receivedByController, int32_t sentByController)
{
    // The controller's two counters travel with this side's own two, so both directions can be
    // compared. With 1000 sent here and 998 received there, 2 datagrams are lost or still under
    // way.
    Q_EMIT datagramInfoChanged_SIG(_sentDatagrams, receivedByController, sentByController, _receivedDatagrams);
}

void HardwareConnector::scopeSamples(int scope, int channel, const QVector<float> &samples)
{
    Q_EMIT newScopeDataSamples_SIG(scope, channel, samples);
}

void HardwareConnector::autoZeroOffsetResult(const MotionKitDescriptor &kit, bool success, double value)
{
    Q_EMIT motionKitAutoZeroOffsetComplete_SIG(kit, success, value);
}

void HardwareConnector::autotuningGains(const AutotuningGainsRecord &r)
{
    Q_EMIT autotuningPidUpdate_SIG(r.kit, r.kp, r.ki, r.kff0, r.kff1, r.alarmThreshold);
    Q_EMIT motionKitZeroOffsetUpdate_SIG(r.kit, r.zeroOffset);
}

void HardwareConnector::motionKitOutputInfo(const MotionKitDescriptor &kit, uint32_t maxFreq, int feedbackType)
{
    Q_EMIT motionKitMaxOutFreqUpdated_SIG(kit, maxFreq);
    Q_EMIT motionKitFeedbackTypeUpdated_SIG(kit, static_cast<FeedbackType>(feedbackType));
}

void HardwareConnector::firmwareDateTime(const QString &text)
{
    {
        // The lock covers the assignment only. It is released before the signal, so a directly
        // connected slot can take the same mutex to read the text without blocking on it.
        QMutexLocker lock(&_fmwDateTimeMutex);
        _fmwDateTime = text;
    }
    qCDebug(lcLink) << "Received FMW DATETIME" << text;
    Q_EMIT ctrlFmwDateTimeReceived_SIG(text);
}

void HardwareConnector::factoryCalInfo(const FactoryCalInfo &info)
{
    Q_EMIT factoryCalInfoReceived_SIG(info);
}

void HardwareConnector::testData(const TestExData &data)
{
    Q_EMIT testExDataUpdated_SIG(data);
}

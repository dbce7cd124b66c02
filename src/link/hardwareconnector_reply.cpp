// The reply walk: every record of a reply payload becomes link state and notification signals.
#include "link/hardwareconnector.h"

#include "diagnostics/diagregistry.h"
#include "link/recordbytes.h"
#include "machine/autonomousfunction.h"

#include <QDebug>
#include <QMutexLocker>
#include <cmath>
#include <memory>

using namespace recbytes;

namespace {

MotionKitDescriptor kitAt(const char *p)
{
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
        return 10; // answer to an IO-signal bind, sent by the built-in simulator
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

} // namespace

bool HardwareConnector::parseZerbinReply(const QByteArray &reply)
{
    const char *data = reply.constData();
    const qint64 size = reply.size();
    qint64 pos = 0;

    while (pos != size) {
        const char *p = data + pos;
        const qint64 left = size - pos;
        const auto type = static_cast<ReplyType>(i8(p));

        // Length of this record, computed in 64 bits and checked against what remains.
        qint64 length = fixedLength(type);
        switch (type) {
        case ReplyType::MotionData: {
            const int kits = _connectedDevice._details.motionKitsCount;
            if (kits == 0)
                return false;
            length = qint64(kits) * 62;
            break;
        }
        case ReplyType::IOPinValues:
            if (left < 7)
                return false;
            length = 7 + 4 * qint64(u8(p + 6));
            break;
        case ReplyType::ProbingResult:
            if (left < 3)
                return false;
            length = 3 + 8 * qint64(u8(p + 2));
            break;
        case ReplyType::ScopeSamples:
            if (left < 4)
                return false;
            length = 4 + 4 * qint64(u8(p + 2)) * qint64(u8(p + 3));
            break;
        case ReplyType::Descriptor:
            if (left < 9)
                return false;
            length = 9 + qint64(u32(p + 1)) + qint64(u32(p + 5));
            break;
        default:
            break;
        }
        if (length == 0) {
            qDebug() << Q_FUNC_INFO << "Undefined Zerbin reply type!" << replyTypeValue(type);
            return false;
        }
        if (length > left)
            return false;

        switch (type) {
        case ReplyType::MotionData: {
            const int kits = static_cast<int>(length / 62);
            for (int k = 0; k < kits; ++k) {
                const char *b = p + 62 * k;
                const MotionKitMotionData md(f64(b + 6), f32(b + 14), f32(b + 18), f64(b + 22), f32(b + 30),
                                             f32(b + 34), f64(b + 38), f32(b + 46), f32(b + 50), f32(b + 54),
                                             u32(b + 58));
                Q_EMIT motionKitMotionDataChanged_SIG(kitAt(b + 1), md);
            }
            Q_EMIT ptNrChanged_SIG(u16(p + 4));
            _motionDataReceived = true;
            break;
        }
        case ReplyType::BufferState: {
            const int32_t freePlaces = i32(p + 1);
            if (freePlaces < 0) {
                // Invalid data: stored, it would block every later value until a reconnect.
                const int count = ++_invalidFreePlaces;
                diagSetCounter(QStringLiteral("HC:invalidFreePlaces"), static_cast<unsigned int>(count));
                qWarning() << Q_FUNC_INFO << "invalid free places value" << freePlaces
                           << "from the controller ignored (" << count << "so far)";
            } else if (_freePlacesInBuffer == -1 && !_waitingForPoints) {
                _freePlacesInBuffer = freePlaces;
            }
            const bool emptyWhileMoving = u8(p + 11) != 0;
            if (emptyWhileMoving != _trajBuffEmptyWhileNotStill) {
                _trajBuffEmptyWhileNotStill = emptyWhileMoving;
                Q_EMIT trajBuffEmptyWhileNotStillFlagChanged_SIG(emptyWhileMoving);
            }
            if (u8(p + 9) != 0 && _syncEventsInFlight == 0 && _syncEventsWithdrawn > 0) {
                // The late report of an event a function gave up on: nobody waits for it.
                --_syncEventsWithdrawn;
            } else if (u8(p + 9) != 0) {
                --_syncEventsInFlight;
                if (_syncEventsInFlight < 0) {
                    _syncEventsInFlight = 0;
                    return false;
                }
                if (_syncEventsPending == 0 && _syncEventsInFlight == 0) {
                    Q_EMIT trajSyncEvent();
                    if (_kitsResetSent)
                        _kitsResetAcked = true;
                    for (AutonomousFunction *f : qAsConst(_allFunctions)) {
                        if (f->isWaitingForTrajectorySync())
                            f->advanceState();
                    }
                }
            }
            if (u8(p + 10) != 0)
                Q_EMIT motorStopReport_SIG(u8(p + 10));
            break;
        }
        case ReplyType::ModuleSummary:
            Q_EMIT moduleChanged_SIG(ModuleDescriptor(static_cast<SysModuleType>(i8(p + 1)), u8(p + 2)), u8(p + 3),
                                     u8(p + 4));
            break;
        case ReplyType::IOPortSummary: {
            const ModuleDescriptor module(static_cast<SysModuleType>(u8(p + 4)), u8(p + 5));
            Q_EMIT ioPortChanged_SIG(
                    IOPortDescriptor(module, static_cast<IOPortType>(i8(p + 2)), static_cast<IOPortDir>(i8(p + 3))),
                    u8(p + 6));
            break;
        }
        case ReplyType::IOPinValues:
            processIOValues(p, u8(p + 6));
            break;
        case ReplyType::ProbingResult:
            // The probing function takes the result once it exists; until then the record is
            // only stepped over.
            break;
        case ReplyType::CtrlStatus:
            parseStatusRecord(p);
            break;
        case ReplyType::EnableResult:
            Q_EMIT ctrlEnableResultReceived_SIG(static_cast<EmcyConditionsCheckResult>(i8(p + 1)));
            break;
        case ReplyType::TrajProbing: {
            _trajProbingPositions.resize(6);
            for (int i = 0; i < 6; ++i)
                _trajProbingPositions[i] = f64(p + 2 + 8 * i);
            const int state = i8(p + 1);
            if (state != _trajProbingState) {
                _trajProbingState = state;
                Q_EMIT trajProbingStateChanged_SIG(static_cast<TrajProbingState>(state));
            }
            break;
        }
        case ReplyType::AxisStates: {
            const int axes = qMin(_homeFunctions.size(), 12);
            for (int i = 0; i < axes; ++i) {
                const int homingStatus = i8(p + 1 + 3 * i);
                const int homingState = i8(p + 2 + 3 * i);
                const int axisState = i8(p + 3 + 3 * i);
                HomeFunction *home = _homeFunctions.at(i);
                if (home->getState() == AutonomousFunction::Running) {
                    if (homingState == 0) {
                        home->setResult(true);
                        home->controllerFinished();
                    } else if (homingState == -1) {
                        home->setResult(false);
                        home->controllerFinished();
                    }
                }
                Q_EMIT axisStateUpdated_SIG(i, static_cast<AxisState>(axisState));
                Q_EMIT axisHomingStateUpdated_SIG(i, static_cast<HomingState>(homingState));
                Q_EMIT axisHomingStatusUpdated_SIG(i, static_cast<HomingStatus>(homingStatus));
            }
            break;
        }
        case ReplyType::ModuleState: {
            const ModuleDescriptor module(static_cast<SysModuleType>(i8(p + 1)), u8(p + 2));
            const int state = i8(p + 3);
            const uint16_t fmwVer = u16(p + 5);
            Q_EMIT setModuleState_SIG(module, static_cast<SysModuleState>(state));
            Q_EMIT setModuleFmwVersion_SIG(module, fmwVer);
            if (state == 2)
                Q_EMIT moduleBootStateUpdate_SIG(module, fmwVer, static_cast<ModuleBootState>(i8(p + 4)), u32(p + 7));
            break;
        }
        case ReplyType::ParallelMoveReport:
            // Finishes the parallel-move function of the axis once that function exists.
            break;
        case ReplyType::AutotuningReport: {
            const int axis = u8(p + 3);
            if (axis < _autotuningFunctions.size()) {
                AutotuningFunction *f = _autotuningFunctions.at(axis);
                if (u8(p + 1) != 0) {
                    f->setResult(u8(p + 2) != 0);
                    f->controllerFinished();
                }
                f->setAutotuningState(u8(p + 4));
                f->setAutotuningGainType(u8(p + 5));
            }
            break;
        }
        case ReplyType::DatagramCounters:
            Q_EMIT datagramInfoChanged_SIG(_sentDatagrams, i32(p + 1), i32(p + 5), _receivedDatagrams);
            break;
        case ReplyType::ScopeSamples: {
            const int scope = u8(p + 1);
            const int channels = u8(p + 2);
            const int samples = u8(p + 3);
            for (int k = 0; k < channels; ++k) {
                QVector<float> values(samples);
                for (int s = 0; s < samples; ++s)
                    values[s] = f32(p + 4 + 4 * (k * samples + s));
                Q_EMIT newScopeDataSamples_SIG(scope, k, values);
            }
            break;
        }
        case ReplyType::AutoZeroOffsetResult:
            Q_EMIT motionKitAutoZeroOffsetComplete_SIG(kitAt(p + 1), u8(p + 4) != 0, f32(p + 5));
            break;
        case ReplyType::AutotuningGains: {
            const MotionKitDescriptor kit = kitAt(p + 1);
            Q_EMIT autotuningPidUpdate_SIG(kit, f32(p + 4), f32(p + 8), f32(p + 12), f32(p + 16), i32(p + 20));
            Q_EMIT motionKitZeroOffsetUpdate_SIG(kit, f32(p + 24));
            break;
        }
        case ReplyType::MotionKitOutputInfo: {
            const MotionKitDescriptor kit = kitAt(p + 1);
            Q_EMIT motionKitMaxOutFreqUpdated_SIG(kit, u32(p + 4));
            Q_EMIT motionKitFeedbackTypeUpdated_SIG(kit, static_cast<FeedbackType>(i8(p + 8)));
            break;
        }
        case ReplyType::FirmwareDateTime: {
            int len = 0;
            while (len < 32 && p[1 + len] != '\0')
                ++len;
            const QString text = QString::fromLocal8Bit(p + 1, len);
            {
                QMutexLocker lock(&_fmwDateTimeMutex);
                _fmwDateTime = text;
            }
            qDebug() << "Received FMW DATETIME" << text;
            Q_EMIT ctrlFmwDateTimeReceived_SIG(text);
            break;
        }
        case ReplyType::FactoryCalInfo: {
            FactoryCalInfo info;
            info.flag1 = u8(p + 1) != 0;
            info.flag2 = u8(p + 2) != 0;
            std::memcpy(info.calData.bytes, p + 3, sizeof info.calData.bytes);
            Q_EMIT factoryCalInfoReceived_SIG(info);
            break;
        }
        case ReplyType::TestData: {
            TestExData d;
            for (int i = 0; i < 6; ++i) {
                d.values16[i] = u16(p + 1 + 2 * i);
                d.values32a[i] = u32(p + 13 + 4 * i);
                d.values32b[i] = u32(p + 37 + 4 * i);
            }
            Q_EMIT testExDataUpdated_SIG(d);
            break;
        }
        default:
            // Old and new descriptor replies and the simulator's bind answer: stepped over.
            break;
        }
        pos += length;
    }
    return true;
}

void HardwareConnector::processIOValues(const char *p, int pinCount)
{
    const ModuleDescriptor module(static_cast<SysModuleType>(u8(p + 1)), u8(p + 2));
    const IOPortDescriptor port(module, static_cast<IOPortType>(i8(p + 3)), static_cast<IOPortDir>(i8(p + 4)));
    const bool analog = port.portType == AnalogPort;

    QMutexLocker lock(&_ioMutex);
    for (int j = 0; j < pinCount; ++j) {
        const IOPinDescriptor pin(port, j);
        const auto it = _ioPinsMap.constFind(pin);
        if (it == _ioPinsMap.constEnd() || it.value() == nullptr)
            continue;
        const IOPinVal value = IOPinVal::fromRaw(u32(p + 7 + 4 * j));
        const IOPinVal current = it.value()->getValue();
        const bool changed = analog ? std::fabs(value.toFloat() - current.toFloat()) >= 0.002f : value != current;
        if (changed)
            Q_EMIT ioValueChanged_SIG(pin, value);
    }
}

bool HardwareConnector::parseStatusRecord(const char *p)
{
    const int state = i8(p + 1);
    if (state != _ctrlState) {
        _ctrlState = state;
        if (state == zcsDisabled || state == zcsFault)
            stopAllFunctions();
        Q_EMIT ctrlStateChanged_SIG(static_cast<ZerbinCtrlState>(state));
    }
    const float temp = f32(p + 15);
    if (std::fabs(temp - _ctrlCpuTemp) >= 1e-5f) {
        _ctrlCpuTemp = temp;
        Q_EMIT ctrlCpuTempChanged_SIG(temp);
    }
    const int8_t usage = static_cast<int8_t>(u8(p + 2));
    if (usage != _ctrlCpuUsage) {
        _ctrlCpuUsage = usage;
        Q_EMIT ctrlCpuUsageChanged_SIG(usage);
    }
    const uint32_t memFree = u32(p + 3);
    if (memFree != _ctrlOsMemFree) {
        _ctrlOsMemFree = memFree;
        Q_EMIT ctrlOsMemFreeChanged_SIG(memFree);
    }
    const float vcc24 = f32(p + 11);
    if (std::fabs(vcc24 - _ctrlVcc24) > 1e-5f) {
        _ctrlVcc24 = vcc24;
        Q_EMIT ctrlVcc24Changed_SIG(vcc24);
    }
    const float vcc5 = f32(p + 7);
    if (std::fabs(vcc5 - _ctrlVcc5) > 1e-5f) {
        _ctrlVcc5 = vcc5;
        Q_EMIT ctrlVcc5Changed_SIG(vcc5);
    }
    if (u8(p + 20) != _ctrlDSErr) {
        _ctrlDSErr = u8(p + 20);
        Q_EMIT ctrlDSErrChanged_SIG(_ctrlDSErr);
    }
    if (u8(p + 21) != _ctrlVNQErr) {
        _ctrlVNQErr = u8(p + 21);
        Q_EMIT ctrlVNQErrChanged_SIG(_ctrlVNQErr);
    }

    const MotionKitDescriptor kit(ModuleDescriptor(static_cast<SysModuleType>(i8(p + 24)), i8(p + 25)), i8(p + 23));
    const int fnId = i16(p + 26);
    switch (i8(p + 19)) {
    case 2:
        Q_EMIT emcyEStop_SIG();
        break;
    case 3:
        Q_EMIT emcyHwLimit_SIG(
                IOSignalDescriptor(static_cast<IOFunctionId>(fnId), std::make_shared<const MotionKitDescriptor>(kit)));
        break;
    case 4:
        qDebug() << "driver fault" << kit.mkNr;
        Q_EMIT emcyDrvFault_SIG(kit);
        break;
    case 5: {
        const double followingError = i32(p + 28);
        qDebug() << "pid fault" << kit.mkNr << followingError;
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
        Q_EMIT emcySigPortNotOperational_SIG(static_cast<IOFunctionId>(fnId), static_cast<SysModuleType>(i8(p + 24)),
                                             i8(p + 25));
        break;
    case 10:
        Q_EMIT emcyTrajProbingError_SIG(static_cast<TrajProbingState>(i8(p + 32)),
                                        static_cast<TrajProbingError>(i8(p + 33)));
        break;
    case 11:
        Q_EMIT emcySpindleFault_SIG();
        break;
    case 12:
        Q_EMIT emcyHomingError_SIG(u8(p + 35), static_cast<HomingError>(i8(p + 34)),
                                   static_cast<AxisState>(i8(p + 36)));
        break;
    case 14:
        Q_EMIT emcyPSupplyFault_SIG();
        break;
    case 15:
        Q_EMIT emcyProbeProtection_SIG();
        break;
    case 16:
        qDebug() << "mkit velocity error" << kit.mkNr;
        Q_EMIT emcyMKitVelError_SIG(kit);
        break;
    default:
        break;
    }
    return true;
}

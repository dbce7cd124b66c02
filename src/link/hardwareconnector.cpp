/*
 * Runs the cyclic exchange with the motion controller on a thread of its own. A single-shot timer
 * fires update_SLOT, which lets FrameWriter pack the pending commands, sends the frame through
 * UdpClient, hands the reply to ReplyReader and arms the timer again. Requests come in as signals
 * relayed to slots of the same object, so they are carried out between cycles on the link thread.
 * A link starts with connectToDevice_SLOT, and configurationFinished_SLOT then creates the
 * controller-executed functions. Values that other threads read, such as the device descriptor and
 * the function lists, are guarded by separate mutexes.
 */
#include "link/hardwareconnector.h"

#include "base/threadpriority.h"
#include "diagnostics/diagregistry.h"
#include "diagnostics/invariants.h"
#include "link/linklog.h"
#include "machine/autonomousfunction.h"
#include "machine/driverdelegat.h"
#include "machine/machinetypes.h"
#include "protocol/recordbytes.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <cstring>

// A queued signal copies its arguments through Qt's meta-type system, and Qt drops the call with a
// warning when a type is unknown there. The registrations therefore have to be done before the
// first signal crosses threads.
void registerLinkMetaTypes()
{
    // The initialiser of a function-local static runs once per process, even when several threads
    // arrive together, so building a second link repeats nothing.
    static const bool done = [] {
        // The link relays the machine model's values as well.
        registerMachineMetaTypes();
        qRegisterMetaType<uint8_t>("uint8_t");
        qRegisterMetaType<int8_t>("int8_t");
        qRegisterMetaType<int32_t>("int32_t");
        qRegisterMetaType<ZerbinDescriptor>("ZerbinDescriptor");
        qRegisterMetaType<UdpClientStatus>("UdpClientStatus");
        qRegisterMetaType<ZerbinCtrlState>("ZerbinCtrlState");
        qRegisterMetaType<EmcyConditionsCheckResult>("EmcyConditionsCheckResult");
        qRegisterMetaType<TrajProbingState>("TrajProbingState");
        qRegisterMetaType<TrajProbingError>("TrajProbingError");
        qRegisterMetaType<ScopeDataSrc>("ScopeDataSrc");
        qRegisterMetaType<CalROMData>("CalROMData");
        qRegisterMetaType<AssertInfo>("AssertInfo");
        qRegisterMetaType<HFInfoData>("HFInfoData");
        qRegisterMetaType<FactoryCalInfo>("FactoryCalInfo");
        qRegisterMetaType<TestExData>("TestExData");
        qRegisterMetaType<MotionKitMotionData>("MotionKitMotionData");
        qRegisterMetaType<AxesTrajPoint>("AxesTrajPoint");
        qRegisterMetaType<QList<AxesTrajPoint> *>("QList<AxesTrajPoint>*");
        qRegisterMetaType<ThcConfigData>("ThcConfigData");
        qRegisterMetaType<ThcMode>("ThcMode");
        qRegisterMetaType<DriverDelegat *>("DriverDelegat*");
        qRegisterMetaType<QVector<double>>("QVector<double>");
        qRegisterMetaType<QVector<float>>("QVector<float>");
        return true;
    }();
    Q_UNUSED(done)
}

// With ownThread the object moves to a new thread and its timer drives the cycles. Without it the
// set-up runs at once in the caller's thread and startTimer leaves the timer alone, so the caller
// has to invoke update_SLOT for each cycle. Qt does not move an object that has a parent, so an
// own-thread link needs a null parent.
HardwareConnector::HardwareConnector(QObject *parent, quint16 controllerPort, bool ownThread)
    : QObjectConf(parent), _ownThread(ownThread), _controllerPort(controllerPort)
{
    registerLinkMetaTypes();
    makeSelfRelays();

    setObjectName(QStringLiteral("HardwareConnector"));
    _clock.start();
    _pacer = CyclePacer(qint64(_interval) * CyclePacer::NsPerMs);
    // As a child of this object the timer follows it through moveToThread, which matters because a
    // timer can be started and stopped only in its own thread. Single-shot means the next cycle is
    // armed when the current one ends, so ticks do not pile up behind a slow exchange.
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    _timer->setTimerType(Qt::PreciseTimer);
    connect(_timer, &QTimer::timeout, this, &HardwareConnector::update_SLOT);

    if (!_ownThread) {
        onThreadStarted();
        return;
    }
    // The thread gets no parent, so the destructor deletes it.
    _thread = new QThread();
    _thread->setObjectName(QStringLiteral("HardwareConnector_thread"));
    connect(_thread, &QThread::started, this, &HardwareConnector::onThreadStarted);
    // The signal is emitted in the ending thread, after its event loop has stopped. A queued call
    // to an object of that thread would wait for a loop that no longer runs, hence the direct
    // connection.
    connect(_thread, &QThread::finished, this, &HardwareConnector::onThreadFinished, Qt::DirectConnection);
    // Moving before the start makes the started() handler run in the link thread.
    moveToThread(_thread);
    _thread->start(QThread::TimeCriticalPriority);
}

// Has to run outside the link thread, since a thread cannot wait for its own end. The wait comes
// before deleteFunctions so that no cycle is still stepping the functions, and the thread object
// goes last because a running QThread must not be deleted.
HardwareConnector::~HardwareConnector()
{
    if (_thread) {
        _thread->quit();
        _thread->wait();
    }
    deleteFunctions();
    qCDebug(lcLink) << "~~hardwareConnector";
    delete _thread;
}

// Connects request signals to the slots that carry them out. The connection type is chosen at each
// emit: from another thread the call is queued to the link thread, from the link thread itself it
// runs directly, so callers need no locking for the state these slots change.
void HardwareConnector::makeSelfRelays()
{
    // The flag adds only the check for duplicates and leaves the type automatic. A repeated
    // connect of the same signal and slot with it is refused, so a request would not be carried
    // out twice.
    const auto U = Qt::UniqueConnection;
    connect(this, &HardwareConnector::stopDevice_SIG, this, &HardwareConnector::stopDevice_SLOT, U);
    connect(this, &HardwareConnector::stopProbing_SIG, this, &HardwareConnector::stopProbing_SLOT, U);
    connect(this, &HardwareConnector::stopParallelMoving_SIG, this, &HardwareConnector::stopParallelMoving_SLOT, U);
    connect(this, &HardwareConnector::disconnect_SIG, this, &HardwareConnector::disconnect_SLOT, U);
    connect(this, &HardwareConnector::enableCtrl_SIG, this, &HardwareConnector::enableCtrl_SLOT, U);
    connect(this, &HardwareConnector::discoverDevices_SIG, this, &HardwareConnector::discoverDevices_SLOT, U);
    connect(this, &HardwareConnector::connectToDevice_SIG, this, &HardwareConnector::connectToDevice_SLOT, U);
    connect(this, &HardwareConnector::deleteAllMotionToAxisMaps_SIG, this,
            &HardwareConnector::deleteAllMotionToAxisMaps_SLOT, U);
    connect(this, &HardwareConnector::unmapAllIOSignals_SIG, this, &HardwareConnector::unmapAllIOSignals_SLOT, U);
    connect(this, &HardwareConnector::getModules_SIG, this, &HardwareConnector::getModules_SLOT, U);
    connect(this, &HardwareConnector::getIOPorts_SIG, this, &HardwareConnector::getIOPorts_SLOT, U);
    connect(this, &HardwareConnector::executePoints_SIG, this, &HardwareConnector::executePoints_SLOT, U);
    connect(this, &HardwareConnector::setIOSignal_SIG, this, &HardwareConnector::setIOSignal_SLOT, U);
    connect(this, &HardwareConnector::resetIOSignal_SIG, this, &HardwareConnector::resetIOSignal_SLOT, U);
    connect(this, &HardwareConnector::setMotionKitVirtConfiguration_SIG, this,
            &HardwareConnector::setMotionKitVirtConfiguration_SLOT, U);
    connect(this, &HardwareConnector::setMotionKitConfiguration_SIG, this,
            &HardwareConnector::setMotionKitConfiguration_SLOT, U);
    connect(this, &HardwareConnector::setMotionKitPidSettings_SIG, this,
            &HardwareConnector::setMotionKitPidSettings_SLOT, U);
    connect(this, &HardwareConnector::setMotionKitOutZeroOffset_SIG, this,
            &HardwareConnector::setMotionKitOutZeroOffset_SLOT, U);
    connect(this, &HardwareConnector::motionKitAutoZeroOffset_SIG, this,
            &HardwareConnector::motionKitAutoZeroOffset_SLOT, U);
    connect(this, &HardwareConnector::setAxisConfiguration_SIG, this, &HardwareConnector::setAxisConfiguration_SLOT, U);
    connect(this, &HardwareConnector::mapMotionKitToAxis_SIG, this, &HardwareConnector::mapMotionKitToAxis_SLOT, U);
    connect(this, &HardwareConnector::deleteMotionKitToAxisMap_SIG, this,
            &HardwareConnector::deleteMotionKitToAxisMap_SLOT, U);
    connect(this, &HardwareConnector::stopHoming_SIG, this, &HardwareConnector::stopHoming_SLOT, U);
    connect(this, &HardwareConnector::startHomingAxis_SIG, this, &HardwareConnector::startHomingAxis_SLOT, U);
    connect(this, &HardwareConnector::startAutotuningAxis_SIG, this, &HardwareConnector::startAutotuningAxis_SLOT, U);
    connect(this, &HardwareConnector::stopAutotuningAxis_SIG, this, &HardwareConnector::stopAutotuningAxis_SLOT, U);
    connect(this, &HardwareConnector::setIOPinValue_SIG, this, &HardwareConnector::setIOPinValue_SLOT, U);
    connect(this, &HardwareConnector::startJog_SIG, this, &HardwareConnector::startJog_SLOT, U);
    connect(this, &HardwareConnector::stopJog_SIG, this, &HardwareConnector::stopJog_SLOT, U);
    connect(this, &HardwareConnector::startMPG_SIG, this, &HardwareConnector::startMPG_SLOT, U);
    connect(this, &HardwareConnector::stopMPG_SIG, this, &HardwareConnector::stopMPG_SLOT, U);
    connect(this, &HardwareConnector::configurationFinished_SIG, this, &HardwareConnector::configurationFinished_SLOT,
            U);
    connect(this, &HardwareConnector::startProbing_SIG, this, &HardwareConnector::startProbing_SLOT, U);
    connect(this, &HardwareConnector::setActualSpindleSpeed_SIG, this, &HardwareConnector::setActualSpindleSpeed_SLOT,
            U);
    connect(this, &HardwareConnector::setModuleEncConfiguration_SIG, this,
            &HardwareConnector::setModuleEncConfiguration_SLOT, U);
    connect(this, &HardwareConnector::resetMotionKits_SIG, this, &HardwareConnector::resetMotionKits_SLOT, U);
    connect(this, &HardwareConnector::getTrajectorySyncEvent_SIG, this, &HardwareConnector::getTrajectorySyncEvent_SLOT,
            U);
    connect(this, &HardwareConnector::setDriverDelegat_SIG, this, &HardwareConnector::setDriverDelegat_SLOT, U);
    connect(this, &HardwareConnector::executeParalelMove_SIG, this, &HardwareConnector::executeParalelMove_SLOT, U);
    connect(this, &HardwareConnector::setTHCConfig_SIG, this, &HardwareConnector::setTHCConfig_SLOT, U);
    connect(this, &HardwareConnector::setTHCEnable_SIG, this, &HardwareConnector::setTHCEnable_SLOT, U);
    connect(this, &HardwareConnector::resetMaxErr_SIG, this, &HardwareConnector::resetMaxErr_SLOT, U);
    connect(this, &HardwareConnector::resetDatagramsCnt_SIG, this, &HardwareConnector::resetDatagramsCnt_SLOT, U);
    connect(this, &HardwareConnector::setDereferenceEnable_SIG, this, &HardwareConnector::setDereferenceEnable_SLOT, U);
    connect(this, &HardwareConnector::setProbeInputIndex_SIG, this, &HardwareConnector::setProbeInputIndex_SLOT, U);
    connect(this, &HardwareConnector::setProbeProtectionCfg_SIG, this, &HardwareConnector::setProbeProtectionCfg_SLOT,
            U);
    connect(this, &HardwareConnector::manualSetTrajSyncOut_SIG, this, &HardwareConnector::manualSetTrajSyncOut_SLOT, U);
    connect(this, &HardwareConnector::offOutsInEstopChanged_SIG, this, &HardwareConnector::offOutsInEstopChanged_SLOT,
            U);
    connect(this, &HardwareConnector::setSpindleOuts_SIG, this, &HardwareConnector::setSpindleOuts_SLOT, U);
    connect(this, &HardwareConnector::setCoolantOuts_SIG, this, &HardwareConnector::setCoolantOuts_SLOT, U);
    connect(this, &HardwareConnector::disableAllSoftLimitsChanged_SIG, this,
            &HardwareConnector::disableAllSoftLimitsChanged_SLOT);
    connect(this, &HardwareConnector::homeAxisInPlace_SIG, this, &HardwareConnector::homeAxisInPlace_SLOT, U);
    connect(this, &HardwareConnector::setSpindleAxis_SIG, this, &HardwareConnector::setSpindleAxis_SLOT);
}

// The UDP client is built here and not in the constructor, so that with an own thread it belongs
// to the link thread from the start, as its socket requires. Its statistics signals are passed
// straight on as signals of this object.
void HardwareConnector::onThreadStarted()
{
    // The cycle answers the controller within its short time-out whatever else the desktop
    // runs (Qt's thread priorities change nothing on Linux).
    if (_ownThread)
        qCInfo(lcLink) << "link thread priority raised:" << threadPriorityRaiseName(raiseCurrentThreadPriority());
    _udpClient = new UdpClient(_controllerPort, 25, 10, this);
    connect(_udpClient, &UdpClient::minRplTimeChanged_SIG, this, &HardwareConnector::udpMinRplTimeChanged_SIG);
    connect(_udpClient, &UdpClient::maxRplTimeChanged_SIG, this, &HardwareConnector::udpMaxRplTimeChanged_SIG);
    connect(_udpClient, &UdpClient::avgRplTimeChanged_SIG, this, &HardwareConnector::udpAvgRplTimeChanged_SIG);
    connect(_udpClient, &UdpClient::maxRetriesCntChanged_SIG, this, &HardwareConnector::udpMaxRetriesCntChanged_SIG);
    connect(_udpClient, &UdpClient::errRetryCntChanged_SIG, this, &HardwareConnector::udpErrRetryCntChanged_SIG);
    connect(_udpClient, &UdpClient::errIncompleteHdrCntChanged_SIG, this,
            &HardwareConnector::udpErrIncompleteHdrCntChanged_SIG);
    connect(_udpClient, &UdpClient::errHdrCRCCntChanged_SIG, this, &HardwareConnector::udpErrHdrCRCCntChanged_SIG);
    connect(_udpClient, &UdpClient::errDataCRCCntChanged_SIG, this, &HardwareConnector::udpErrDataCRCCntChanged_SIG);
    connect(_udpClient, &UdpClient::errTrIdMismatchCntChanged_SIG, this,
            &HardwareConnector::udpErrTrIdMismatchCntChanged_SIG);
    connect(_udpClient, &UdpClient::errTimeoutCntChanged_SIG, this, &HardwareConnector::udpErrTimeoutCntChanged_SIG);
    connect(_udpClient, &UdpClient::errDataOrderCntChanged_SIG, this,
            &HardwareConnector::udpErrDataOrderCntChanged_SIG);
    connect(_udpClient, &UdpClient::errDataSizeCntChanged_SIG, this, &HardwareConnector::udpErrDataSizeCntChanged_SIG);
    _udpClient->setDiscoverTimeout(500);
    // Stored last, with release order: a thread that loads the pointer with acquire order and
    // finds it set also sees the client fully built, connected and configured.
    _publishedClient.store(_udpClient, std::memory_order_release);
    // Arms the first cycle. Until a controller is connected, update_SLOT does no more than arm the
    // next one.
    startTimer(_interval);
}

// Runs in the ending link thread through the direct connection. If cleanup_SLOT has already moved
// the object to the main thread, both thread checks fail and nothing is touched here.
void HardwareConnector::onThreadFinished()
{
    qCDebug(lcLink) << Q_FUNC_INFO << "thread finished";
    // A link the cleanup moved home closed its socket there: a socket is closed only in its
    // own thread, else its notifier stays registered with a closed descriptor.
    if (_udpClient && _udpClient->socket().thread() == QThread::currentThread())
        _udpClient->socket().close();
    if (_timer->thread() == QThread::currentThread())
        _timer->stop();
}

// Has to run in the link thread, because Qt lets an object be moved only from the thread it
// currently lives in. It leaves the link without cycles, ready to be destroyed from the main
// thread.
void HardwareConnector::cleanup_SLOT()
{
    // Stopped before the move: Qt restarts an active timer in the target thread, and the cycle
    // would then go on in the main thread.
    _timer->stop();
    // Closed here, in the socket's own thread, before the link leaves it.
    if (_udpClient)
        _udpClient->socket().close();
    // The timer and the UDP client are children and move along. The application object must still
    // exist at this point.
    moveToThread(QCoreApplication::instance()->thread());
    qCDebug(lcLink) << Q_FUNC_INFO << "thread changed to main thread.";
}

// Starting a timer that is already running restarts its countdown, so two calls still lead to one
// cycle. The interval is recorded even without an own thread, where the timer is not armed.
void HardwareConnector::startTimer(int ms)
{
    _lastTimerInterval = ms;
    if (_ownThread)
        _timer->start(ms);
    diagTimerMark(QStringLiteral("HC:timSt->upd"));
}

// Restarts a cycle that update_SLOT left without a timer. While the cycle is running the call does
// nothing, as a restart would push back the tick that is already due.
void HardwareConnector::resumeIfPaused(int interval)
{
    KESTRIN_ASSERT_THREAD(this);
    if (!_paused)
        return;
    diagTimerLap(QStringLiteral("HC:updStop"));
    _paused = false;
    startTimer(interval);
}

// Sets the link's state directly, with no exchange with a controller. The pending commands, the
// functions and the timer stay as they are, unlike with connectToDevice_SLOT.
void HardwareConnector::setLinkState(bool connected, bool configured, bool statusReceived,
                                     const ZerbinDescriptor &device)
{
    {
        QMutexLocker lock(&_deviceMutex);
        _connectedDevice = device;
    }
    _connected = connected;
    _configured = configured;
    _motionDataReceived = statusReceived;
}

// ---------------------------------------------------------------- getters

bool HardwareConnector::isHomingActive(int axisIndex) const
{
    // The range is checked under the same lock as the access, because deleteFunctions can empty
    // the list from the link thread in between. Before configuration the list is empty and the
    // answer is false for every axis.
    QMutexLocker lock(&_functionsMutex);
    if (axisIndex < 0 || axisIndex >= _homeFunctions.size())
        return false;
    return _homeFunctions.at(axisIndex)->isActive();
}

bool HardwareConnector::isAxisFunctionActive(int axisIndex) const
{
    // A negative axisIndex gives false, even if some function reports a negative axis itself.
    QMutexLocker lock(&_functionsMutex);
    for (const AutonomousFunction *f : _allFunctions) {
        if (axisIndex >= 0 && f->getAxis() == axisIndex && f->isActive())
            return true;
    }
    return false;
}

bool HardwareConnector::allFunctionsIdle() const
{
    // With no functions created the loop finds nothing and the link counts as idle.
    QMutexLocker lock(&_functionsMutex);
    for (const AutonomousFunction *f : _allFunctions) {
        if (f->isActive())
            return false;
    }
    return true;
}

// Returns a copy made under the lock, so the caller can go on reading it while the link thread
// connects or disconnects.
ZerbinDescriptor HardwareConnector::getConnectedDevice() const
{
    QMutexLocker lock(&_deviceMutex);
    return _connectedDevice;
}

QVersionNumber HardwareConnector::getConnectedFmwVersion() const
{
    const uint16_t v = getConnectedDevice().fmwVersion;
    // The top two hex digits are the major and minor number, the low byte is the patch number:
    // 0x3406 gives 3, 4 and 6, that is 3.4.6.
    return QVersionNumber((v >> 12) & 0xF, (v >> 8) & 0xF, v & 0xFF);
}

QString HardwareConnector::getFmwDateTime() const
{
    QMutexLocker lock(&_fmwDateTimeMutex);
    return _fmwDateTime;
}

void HardwareConnector::setIOPinsMap(const IOPinsTable &pins)
{
    // The table is replaced as a whole under the lock, so a reader that holds _ioMutex sees either
    // the old one or the new one.
    QMutexLocker lock(&_ioMutex);
    _ioPinsMap = pins;
}

// ---------------------------------------------------------------- functions

void HardwareConnector::deleteFunctions()
{
    // The lists are emptied under the lock, but the functions are ended and deleted after it is
    // released. Handlers of signals sent by abandon may call getters such as isHomingActive, which
    // take the same mutex. Once the swap is done, no getter can reach a doomed function.
    QList<AutonomousFunction *> doomed;
    {
        QMutexLocker lock(&_functionsMutex);
        doomed.swap(_allFunctions);
        _jogFunctions.clear();
        _homeFunctions.clear();
        _autotuningFunctions.clear();
        _mpgFunctions.clear();
        _parallelMoveFunctions.clear();
        _probeFunction = nullptr;
    }
    // A function cut off by a disconnect ends with a failure, so nobody waits for it for ever.
    for (AutonomousFunction *f : qAsConst(doomed))
        f->abandon();
    // _allFunctions holds each function once, while the lists per kind merely point to the same
    // objects, so deleting through this one list frees everything exactly once.
    qDeleteAll(doomed);
}

// Replaces the whole set, so functions still active from an earlier configuration are abandoned.
// The old set goes before the lock is taken, because deleteFunctions locks the same mutex.
void HardwareConnector::createFunctions()
{
    deleteFunctions();
    // Without a driver delegate there are no axes, and only the probing function is created. With
    // three axes the list holds 3 * 5 + 1 = 16 functions, and homing of axis 1 sits at index 1 * 5
    // + 2 = 7.
    const int axes = _driverDelegat ? _driverDelegat->getAxesCount() : 0;
    QMutexLocker lock(&_functionsMutex);
    // Per axis in this order: handwheel, jog, homing, autotuning, parallel move; the probing
    // function last. The cycle steps them in this order.
    for (int axis = 0; axis < axes; ++axis) {
        auto *mpg = new MpgFunction(axis);
        mpg->setVelocitySource(_driverDelegat);
        connect(mpg, &MpgFunction::axisMpgComplete_SIG, this, &HardwareConnector::axisMpgComplete_SIG);
        // Each list per kind gets one entry per axis in ascending order, so its index equals the
        // axis number. isHomingActive relies on that.
        _mpgFunctions.append(mpg);
        _allFunctions.append(mpg);

        auto *jog = new JogFunction(axis);
        jog->setVelocitySource(_driverDelegat);
        connect(jog, &JogFunction::axisJogComplete_SIG, this, &HardwareConnector::axisJogComplete_SIG);
        _jogFunctions.append(jog);
        _allFunctions.append(jog);

        auto *home = new HomeFunction(axis);
        home->setVelocitySource(_driverDelegat);
        connect(home, &HomeFunction::axisHomeComplete_SIG, this, &HardwareConnector::axisHomeComplete_SIG);
        _homeFunctions.append(home);
        _allFunctions.append(home);

        auto *tuning = new AutotuningFunction(axis);
        tuning->setVelocitySource(_driverDelegat);
        connect(tuning, &AutotuningFunction::axisAutotuningComplete_SIG, this,
                &HardwareConnector::axisAutotuningComplete_SIG);
        connect(tuning, &AutotuningFunction::axisAutotuningGainTypeChanged_SIG, this,
                &HardwareConnector::axisAutotuningGainTypeChanged_SIG);
        connect(tuning, &AutotuningFunction::axisAutotuningStateChanged_SIG, this,
                &HardwareConnector::axisAutotuningStateChanged_SIG);
        _autotuningFunctions.append(tuning);
        _allFunctions.append(tuning);

        auto *parallel = new ParalelMoveFunction(axis);
        parallel->setVelocitySource(_driverDelegat);
        connect(parallel, &ParalelMoveFunction::parallelMovingComplete_SIG, this,
                &HardwareConnector::parallelMovingComplete_SIG);
        _parallelMoveFunctions.append(parallel);
        _allFunctions.append(parallel);
    }
    // One probing function serves the whole machine, so it stands outside the loop over the axes.
    _probeFunction = new ProbeFunction();
    _probeFunction->setVelocitySource(_driverDelegat);
    connect(_probeFunction, &ProbeFunction::probingFinished_SIG, this, &HardwareConnector::probingFinished_SIG);
    _allFunctions.append(_probeFunction);
    for (AutonomousFunction *f : qAsConst(_allFunctions)) {
        // The functions live in this thread; a direct call keeps the request in the same cycle.
        connect(f, &AutonomousFunction::getTrajectorySyncEvent_SIG, this,
                &HardwareConnector::getTrajectorySyncEvent_SLOT);
    }
}

// Only requests the stops: the functions stay in the list and may remain active for further
// cycles. The pending stop is set even when no function was active, and it also keeps update_SLOT
// from pausing before it is sent.
void HardwareConnector::stopAllFunctions()
{
    for (AutonomousFunction *f : qAsConst(_allFunctions)) {
        if (f->isActive()) {
            qCDebug(lcLink) << Q_FUNC_INFO << f->functionName() << f->getAxis() << "stop.";
            f->requestStop();
        }
    }
    _pending.stop = true;
}

// Does the same walk as allFunctionsIdle with the opposite answer, but without the mutex. It
// therefore belongs in the link thread, where the lists are changed.
bool HardwareConnector::anyFunctionActive() const
{
    for (const AutonomousFunction *f : _allFunctions) {
        if (f->isActive())
            return true;
    }
    return false;
}

// From here on, once a status has been received, the cycle packs full frames and may send several
// of them. Calling it again rebuilds the functions and abandons those still active.
void HardwareConnector::configurationFinished_SLOT()
{
    _configured = true;
    createFunctions();
    qCDebug(lcLink) << Q_FUNC_INFO << "_deviceConfigured set to true";
    _configuredHold.pass();
}

// ---------------------------------------------------------------- connect, disconnect

void HardwareConnector::resetStatusValues()
{
    _trajBuffEmptyWhileNotStill = false;
    _ctrlState = 0;
    _ctrlCpuUsage = 0;
    _ctrlOsMemFree = 0;
    _ctrlCpuTemp = _ctrlVcc24 = _ctrlVcc5 = 0.0f;
    _ctrlDSErr = _ctrlVNQErr = 0;
    _trajProbingState = 0;
    // -1 means that no count is waiting to be reported. 0 would be a real report of a full buffer,
    // since update_SLOT tests for >= 0.
    _freePlacesInBuffer = -1;
}

// Runs as one blocking call in the link thread, so no cycle comes between its steps.
// connectionToDeviceFinished_SIG follows on success and on failure alike; a receiver has to look
// at the link's state to tell them apart.
void HardwareConnector::connectToDevice_SLOT(ZerbinDescriptor dev)
{
    KESTRIN_ASSERT_THREAD(this);
    qCDebug(lcLink) << Q_FUNC_INFO << "enter";
    // A connect while connected ends the old connection first, so that a refused or unanswered
    // connect leaves the link disconnected and the old controller is told so.
    if (_connected) {
        qCWarning(lcLink) << Q_FUNC_INFO << "still connected: the old connection is ended first";
        disconnect_SLOT();
    }
    resetStatusValues();
    _connectTarget = dev;
    {
        QMutexLocker lock(&_fmwDateTimeMutex);
        _fmwDateTime = QStringLiteral("...");
    }
    _configured = false;
    _motionDataReceived = false;
    // Commands collected before this connect are dropped, so they do not reach the new controller.
    // Whatever this method itself requests must be set after this line, as the firmware date is
    // further down.
    _pending.clear();
    // Allows longer waits while the link is being set up; switchToShortTimeout_SLOT later lowers
    // the value to 25.
    _udpClient->setCommTimeout(250);

    const UdpClientStatus status = _udpClient->connectToServer(dev.address);
    if (status != ucsOk) {
        {
            QMutexLocker lock(&_deviceMutex);
            _connectedDevice = ZerbinDescriptor();
        }
        qCCritical(lcLink) << Q_FUNC_INFO << "connection failed!";
        Q_EMIT connectionToDeviceFinished_SIG();
        return;
    }

    {
        QMutexLocker lock(&_deviceMutex);
        _connectedDevice = _connectTarget;
    }
    _connected = true;
    // Left set, this flag would hold back the first report of free buffer places and could pause
    // the new link's cycle at once.
    _waitingForPoints = false;
    // Events still counted from an earlier connection would never be completed by this controller,
    // and they would keep the cycle from pausing.
    _sync = SyncEventCounts();
    _pending.trajProbingSyncComplete = false;
    resumeIfPaused(_interval);
    qCDebug(lcLink) << Q_FUNC_INFO << "connected";

    const uint16_t v = dev.fmwVersion;
    // Exactly 3.4.6 passes, encoded as 0x3406. The two queries below copy raw structures whose
    // layout depends on the firmware, so other versions skip them and still connect.
    const bool supported = ((v >> 12) & 0xF) == 3 && ((v >> 8) & 0xF) == 4 && (v & 0xFF) == 6;
    if (!dev.invalid && supported) {
        QByteArray reply;
        bool error = false;
        qCDebug(lcLink) << Q_FUNC_INFO << "getting assert info";
        if (_udpClient->sendData(QByteArray(1, char(opcodeByte(RequestType::GetAssertInfo))), error) != ucsOk)
            qCWarning(lcLink) << Q_FUNC_INFO << "cmdGetAssertInfo UDP send error";
        else if (_udpClient->getRplData().size() == 71) {
            AssertInfo info;
            // The 71-byte reply is one leading byte and 70 bytes of data, so AssertInfo must not
            // be larger than 70 bytes. memcpy is used because the data starts at an odd offset,
            // where reading it through a structure pointer could be misaligned.
            std::memcpy(&info, _udpClient->getRplData().constData() + 1, sizeof info);
            Q_EMIT assertInfoReceived_SIG(info);
        }
        qCDebug(lcLink) << Q_FUNC_INFO << "getting hardfault info";
        error = false;
        if (_udpClient->sendData(QByteArray(1, char(opcodeByte(RequestType::GetHardFaultInfo))), error) != ucsOk)
            qCWarning(lcLink) << Q_FUNC_INFO << "cmdGetHFInfo UDP send error";
        else if (_udpClient->getRplData().size() == 89) {
            HFInfoData info;
            // Same layout as above: 89 bytes less the leading one leave 88 for HFInfoData. A reply
            // of another size is ignored and no signal is sent.
            std::memcpy(&info, _udpClient->getRplData().constData() + 1, sizeof info);
            Q_EMIT hfInfoReceived_SIG(info);
        }
    } else {
        qCWarning(lcLink) << Q_FUNC_INFO << "get assert info skipped. (connection problem or version mismatch.)";
    }

    // Only marks the request; it leaves with a frame of a later cycle, and the placeholder set
    // above stands until then.
    _pending.firmwareDateTime = true;
    qCDebug(lcLink) << Q_FUNC_INFO << "finished";
    Q_EMIT connectionToDeviceFinished_SIG();
}

// Can also be called when nothing is connected; it then clears the same state again and still
// emits deviceDisconnected_SIG. The client is checked for null because it does not exist before
// onThreadStarted has run.
void HardwareConnector::disconnect_SLOT()
{
    KESTRIN_ASSERT_THREAD(this);
    {
        QMutexLocker lock(&_deviceMutex);
        _connectedDevice = ZerbinDescriptor();
    }
    _connected = false;
    _configured = false;
    _motionDataReceived = false;
    if (_udpClient)
        _udpClient->disconnectFromServer();
    // The link flags are already down here, so a handler triggered by an abandoned function finds
    // the link disconnected. The pending commands are cleared afterwards, which also removes any
    // that such a handler has just added.
    deleteFunctions();
    _pending.clear();
    // Free places of a controller that is gone are never reported.
    _freePlacesInBuffer = -1;
    // A cycle paused while waiting for points would otherwise never run again: a disconnected
    // link ticks every cycle interval, and the next connect needs those cycles.
    _waitingForPoints = false;
    resumeIfPaused(_interval);
    Q_EMIT deviceDisconnected_SIG();
}

// Receivers get deviceDisconnected_SIG first and then the reason. A disconnect on request sends
// only the first of the two.
void HardwareConnector::linkLost(UdpClientStatus status)
{
    disconnect_SLOT();
    Q_EMIT connectionLost_SIG(status);
}

void HardwareConnector::switchToShortTimeout_SLOT()
{
    _udpClient->setCommTimeout(25);
    qCDebug(lcLink) << Q_FUNC_INFO << "Communication switched to short timeout";
}

void HardwareConnector::resetDatagramsCnt_SLOT()
{
    // The cycle adds one per frame, so after a reset the sent count reads -1 after the first frame
    // and 0 after the second.
    _sentDatagrams = -2;
    _receivedDatagrams = -2;
    _pending.resetDatagramStats = true;
}

void HardwareConnector::resetMaxErr_SLOT()
{
    _pending.resetMaxErrors = true;
}

// Clears only the UDP client's own timing and error statistics. The datagram counts and the
// maximum errors have separate resets, which go through the pending commands.
void HardwareConnector::resetUdpDiag_SLOT()
{
    _udpClient->resetRplTimeStats();
    _udpClient->resetErrCounters();
    qCDebug(lcLink) << Q_FUNC_INFO << "diag reset!";
}

// Blocks the link thread for the whole search. While the search runs the mutex is free and other
// threads see an empty list, not the results of the previous search.
void HardwareConnector::discoverDevices_SLOT()
{
    // A connected link is not disturbed: the previous list stays.
    if (!_connected) {
        {
            QMutexLocker lock(&_deviceMutex);
            _discoveredDevices.clear();
        }
        ControllerDiscovery discovery(*_udpClient, _discoverySettings);
        const QList<ZerbinDescriptor> found = discovery.run();
        // The driver core copies the list from its own thread.
        QMutexLocker lock(&_deviceMutex);
        _discoveredDevices = found;
    }
    // Sent in both cases, so a caller waiting for it is not left hanging when the link is
    // connected. The lock ended with the block above, so a directly called handler can copy the
    // list.
    Q_EMIT discoveryFinished();
}

ZerbinDescriptor HardwareConnector::getDevDesc(const UdpServerDescriptor &server)
{
    return queryDeviceDescriptor(*_udpClient, server);
}

// Sends a request of a single opcode byte and waits for the reply. out is cleared first and filled
// only when the status is good and no error was flagged, so an empty reply counts as a failure
// too.
bool HardwareConnector::singleQuery(RequestType opcode, QByteArray &out)
{
    out.clear();
    bool error = false;
    const UdpClientStatus status = _udpClient->sendData(QByteArray(1, static_cast<char>(opcodeByte(opcode))), error);
    if (status == ucsOk && !error)
        out = _udpClient->getRplData();
    return !out.isEmpty();
}

// ---------------------------------------------------------------- the cycle

FrameWriter::LinkState HardwareConnector::frameState() const
{
    // The flags are copied, but functions and axes point to live objects. The result is meant for
    // immediate use in the link thread; a copy kept for later would hold outdated flags.
    FrameWriter::LinkState state;
    state.configured = _configured;
    state.statusReceived = _motionDataReceived;
    state.testDataPolls = _updateTestDataEnable;
    state.functions = &_allFunctions;
    state.axes = _driverDelegat;
    return state;
}

// Packs as the cycle does but sends nothing. The packed commands still leave the pending set, so
// discarding the frame loses them.
bool HardwareConnector::packFrame(QByteArray &frame, bool firstFrame)
{
    KESTRIN_ASSERT_THREAD(this);
    FrameWriter writer(_pending, _sync, frameState());
    return writer.pack(frame, firstFrame);
}

// Walks the reply's records with this object as their receiver, so the link's values change during
// the call. The result is the one walk returns, and update_SLOT ends the link when it is false;
// dropped records are only counted and logged.
bool HardwareConnector::parseZerbinReply(const QByteArray &reply)
{
    KESTRIN_ASSERT_THREAD(this);
    int dropped = 0;
    const bool ok = ReplyReader(_connectedDevice._details.motionKitsCount).walk(reply, *this, &dropped);
    if (dropped > 0) {
        // fetch_add returns the value before the addition, so the new part is added once more:
        // with 5 dropped earlier and 2 now it returns 5, and count becomes 7.
        const int count = _droppedReplyRecords.fetch_add(dropped) + dropped;
        diagSetCounter(QStringLiteral("HC:droppedRecords"), static_cast<unsigned int>(count));
        qCWarning(lcLink) << Q_FUNC_INFO << "a reply record longer than the reply was dropped (" << count << "so far)";
    }
    return ok;
}

// One cycle: exchange frames until nothing more is waiting, report what the replies brought, then
// arm the next cycle. Every path has to end either with startTimer or with _paused set, otherwise
// the link stands still for good.
void HardwareConnector::update_SLOT()
{
    KESTRIN_ASSERT_THREAD(this);
    diagTimerLap(QStringLiteral("HC:timSt->upd"));
    diagTimerLap(QStringLiteral("HC:upd"));
    _pacer.cycleStarted(_clock.nsecsElapsed());
    _paused = false;

    // Counted before the pause test below, so that the new pending event keeps this cycle running
    // and its sync point can be sent.
    if (_pending.kitsReset.countResetInNextCycle) {
        _pending.kitsReset.countResetInNextCycle = false;
        ++_sync.pending;
    }

    // Ticks at the plain interval without the pacer and skips the reports at the end.
    if (!_connected) {
        startTimer(_interval);
        return;
    }

    // Waiting only for points: pause. A pending stop and an active controller-executed function
    // need the next frames, so they keep the cycle running.
    if (_waitingForPoints && _sync.pending == 0 && _sync.inFlight == 0 && _updateConfirmsPending == 0 && !_pending.stop
        && !anyFunctionActive()) {
        // No timer is armed on this path. The cycle stays still until resumeIfPaused finds this
        // flag and starts it again.
        _paused = true;
        diagTimerMark(QStringLiteral("HC:updStop"));
        return;
    }

    diagTimerLap(QStringLiteral("HC:frBu->nextUpd"));
    diagTimerLap(QStringLiteral("HC:PC->HN"));
    diagTimerMark(QStringLiteral("HC:upd->frBu"));
    diagTimerMark(QStringLiteral("HC:upd->updFin"));

    unsigned int frames = 0;
    for (;;) {
        diagTimerMark(QStringLiteral("HC:mkFrame"));
        QByteArray frame;
        // Built anew for each frame because the writer copies the link's flags, and the reply to
        // the previous frame may have changed them.
        FrameWriter writer(_pending, _sync, frameState());
        // Only the first frame of a cycle may carry the once-per-cycle records. The result tells
        // whether commands were left over for lack of room.
        const bool more = writer.pack(frame, frames == 0);
        diagTimerLap(QStringLiteral("HC:mkFrame"));

        if (frame.size() > MaxFrameSize) {
            // Cannot arise from the room rules; if it ever does, drop the link instead of
            // sending a frame the controller cannot take.
            qCCritical(lcLink) << QString::asprintf(
                    "HardwareConnector::update_SLOT: UDP message size(%d) exceeds device RX buffer(%d)!",
                    int(frame.size()), MaxFrameSize);
            linkLost(ucsError);
            break;
        }

        ++_sentDatagrams;
        _sendError = false;
        diagTimerMark(QStringLiteral("HC:sendData"));
        const UdpClientStatus status = _udpClient->sendData(frame, _sendError);
        diagTimerLap(QStringLiteral("HC:sendData"));
        diagSetCounterMax(QStringLiteral("HC:sendErr"), _sendError ? 1 : 0);
        const bool hadFactoryCal = writer.carriesFactoryCal();
        ++frames;

        // A bad status means that the exchange failed as a whole, and it ends the link. The
        // separate _sendError flag does not: the cycle goes on and the datagram is merely left out
        // of the received count.
        if (status != ucsOk) {
            qCWarning(lcLink) << Q_FUNC_INFO
                              << "sendDataToZerbin failed! Connection Lost! udpStatus:" << udpClientStatusName(status);
            linkLost(status);
            break;
        }
        // Announced only after the exchange has succeeded, so a calibration write in a failed
        // frame is not reported as sent.
        if (hadFactoryCal)
            Q_EMIT factoryCalSent_SIG();
        if (!_sendError)
            ++_receivedDatagrams;

        diagTimerMark(QStringLiteral("HC:parsRpl"));
        if (!parseZerbinReply(_udpClient->getRplData())) {
            qCWarning(lcLink) << Q_FUNC_INFO << "Zerbin Reply parsing error!";
            linkLost(ucsHigherLayerReplyParseError);
            break;
        }
        diagTimerLap(QStringLiteral("HC:parsRpl"));

        // Before configuration and the first status there is one exchange per cycle, whatever is
        // waiting. After that the loop goes on until a frame had room for everything.
        if (!(_configured && _motionDataReceived && more))
            break;
    }
    diagSetCounterMax(QStringLiteral("HC:frames"), frames);

    // A lost link only ends the exchanges: the cycle's closing steps run as in every cycle.
    if (_configured && _motionDataReceived && _pending.kitsReset.countdown >= 0)
        --_pending.kitsReset.countdown;

    // Reports a count once and then holds back until _waitingForPoints is cleared. If a reply
    // brings 40 free places, 40 is emitted and the field returns to -1; a new count arriving while
    // waiting stays stored.
    if (_freePlacesInBuffer >= 0 && !_waitingForPoints) {
        diagTimerLap(QStringLiteral("HC:upd->frBu"));
        diagTimerMark(QStringLiteral("HC:frBu->exPt"));
        diagTimerMark(QStringLiteral("HC:frBu->TPM:buAv"));
        diagTimerMark(QStringLiteral("HC:frBu->HCD:buAv"));
        diagTimerMark(QStringLiteral("HC:frBu->nextUpd"));
        // The value is copied and both fields are changed before the signal goes out. A handler
        // that runs directly may change them itself, and setting them afterwards would undo that.
        const int freePlaces = _freePlacesInBuffer;
        _waitingForPoints = true;
        _freePlacesInBuffer = -1;
        Q_EMIT freePlacesInBufferChanged_SIG(freePlaces);
    }

    // Counts whole cycles: a value of 2 becomes 1 in this cycle, and the next one brings it to 0
    // and confirms. A count above zero also prevents the pause, so it can run out while the link
    // waits for points.
    if (_updateConfirmsPending > 0) {
        --_updateConfirmsPending;
        if (_updateConfirmsPending == 0)
            Q_EMIT updateConfirmed_SIG();
    }
    // Also sent in a cycle that has just lost the link, so receivers cannot take it as proof of a
    // connection. Cycles that returned early do not send it.
    Q_EMIT deviceDataUpdated_SIG();
    diagTimerLap(QStringLiteral("HC:upd->updFin"));

    // The clock is read after the signals above, so time spent in directly called handlers is part
    // of what the pacer takes into account.
    const int interval = _pacer.nextIntervalMs(_clock.nsecsElapsed());
    diagSetCounterMax(QStringLiteral("HC:toNxtUpd"), static_cast<unsigned int>(interval));
    // Also arms the timer after a lost link: _paused was cleared at the start of the cycle, so
    // resumeIfPaused did nothing inside disconnect_SLOT.
    startTimer(interval);
}

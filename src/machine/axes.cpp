#include "machine/axes.h"

#include "config/configlist.h"

#include <mutex>

QString axisIndexToName(int index)
{
    static const char *const names[] = {"X", "Y", "Z", "A", "B", "C"};
    if (index >= 0 && index < 6)
        return QString::fromLatin1(names[index]);
    if (index >= 6 && index < 12)
        return QStringLiteral("E%1").arg(index - 6);
    return QString::number(index);
}

Axes::Axes(QObject *parent) : QObjectConf(parent)
{
    m_configName = QStringLiteral("axes");
    setObjectName(m_configName);
}

Axes::~Axes()
{
    deleteAllAxes();
}

void Axes::setAxesCount(int count, int kitNumberLimit)
{
    deleteAllAxes();
    for (int i = 0; i < count; ++i) {
        auto *axis = new Axis(i, kitNumberLimit, this);
        m_axes.append(axis);
        relay(axis);
    }
}

void Axes::deleteAllAxes()
{
    while (!m_axes.isEmpty())
        delete m_axes.takeLast();
}

void Axes::relay(Axis *axis)
{
#define KESTRIN_RELAY(Sig) connect(axis, &Axis::Sig, this, &Axes::Sig);
    KESTRIN_RELAY(axisFdbPositionChanged_SIG)
    KESTRIN_RELAY(axisFdbVelocityChanged_SIG)
    KESTRIN_RELAY(axisRefPositionChanged_SIG)
    KESTRIN_RELAY(axisRefVelocityChanged_SIG)
    KESTRIN_RELAY(axisMotionKitChanged_SIG)
    KESTRIN_RELAY(axisMotionKitDeleted_SIG)
    KESTRIN_RELAY(axisHomingDirectionChanged_SIG)
    KESTRIN_RELAY(axisHomingSpeedChanged_SIG)
    KESTRIN_RELAY(axisPosLimitPlusChanged_SIG)
    KESTRIN_RELAY(axisPosLimitMinusChanged_SIG)
    KESTRIN_RELAY(axisUseExtPointsChanged_SIG)
    KESTRIN_RELAY(axisEnableChanged_SIG)
    KESTRIN_RELAY(axisTypeChanged_SIG)
    KESTRIN_RELAY(axisHomeOffsetChanged_SIG)
    KESTRIN_RELAY(axisPosLimitEnableChanged_SIG)
    KESTRIN_RELAY(axisSmartLimitEnableChanged_SIG)
    KESTRIN_RELAY(axisHomeToIndexChanged_SIG)
    KESTRIN_RELAY(axisAfterHomingPositionChanged_SIG)
    KESTRIN_RELAY(axisDisableLimitsWhileHomingChanged_SIG)
    KESTRIN_RELAY(axisHomeReqChanged_SIG)
    KESTRIN_RELAY(axisHomeWithAllChanged_SIG)
    KESTRIN_RELAY(axisHomeOrderChanged_SIG)
    KESTRIN_RELAY(axisShortestWayChanged_SIG)
    KESTRIN_RELAY(axisDispRotAxisChanged_SIG)
    KESTRIN_RELAY(motionKitsHadToBeReset_SIG)
    KESTRIN_RELAY(ioSignalChanged_SIG)
    KESTRIN_RELAY(ioSignalReset_SIG)
    KESTRIN_RELAY(ioSignalReleasedIoPin_SIG)
    KESTRIN_RELAY(axisStateChanged_SIG)
    KESTRIN_RELAY(axisHomingStateChanged_SIG)
    KESTRIN_RELAY(axisHomingStatusChanged_SIG)
    KESTRIN_RELAY(parallelMovingComplete_SIG)
    KESTRIN_RELAY(executeParalelMove_SIG)
    KESTRIN_RELAY(autotuningComplete_SIG)
    KESTRIN_RELAY(executeAutotuning_SIG)
    KESTRIN_RELAY(axisAutotuningGainTypeChanged_SIG)
    KESTRIN_RELAY(axisAutotuningStateChanged_SIG)
    KESTRIN_RELAY(axisHomingError_SIG)
    KESTRIN_RELAY(axisIsSpindleChanged_SIG)
#undef KESTRIN_RELAY
}

void Axes::emitAllValues()
{
    for (int i = 0; i < m_axes.size(); ++i) {
        const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex);
        m_axes.at(i)->emitAllValues();
    }
}

ConfigList *Axes::getConfig()
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex);
    auto *node = new ConfigList(m_configName, QString());
    for (Axis *a : qAsConst(m_axes))
        node->addChild(a->getConfig());
    return node;
}

void Axes::setConfig(ConfigList *config)
{
    if (!config)
        return;
    ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    const QString prefix = QStringLiteral("axis_");
    for (int i = 0; i < node->childCount(); ++i) {
        ConfigList *child = node->getChild(i);
        if (!child->getName().startsWith(prefix))
            continue;
        bool ok = false;
        const int n = child->getName().mid(prefix.size()).toInt(&ok, 10);
        if (!ok || !valid(n))
            continue;
        const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex);
        m_axes.at(n)->setConfig(child);
    }
}

bool Axes::isIOPinInUse(const IOPinDescriptor &pin) const
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex);
    for (Axis *a : m_axes) {
        if (a->isIOPinInUse(pin))
            return true;
    }
    return false;
}

void Axes::setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted)
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex);
    for (Axis *a : qAsConst(m_axes))
        a->setIOSignal(signal, pin, inverted);
}

void Axes::resetIOSignal(const IOSignalDescriptor &signal)
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex);
    for (Axis *a : qAsConst(m_axes))
        a->resetIOSignal(signal);
}

QList<IOSignal *> Axes::getAllMpgIOSignals() const
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex);
    QList<IOSignal *> list;
    for (Axis *a : m_axes)
        list += a->getMpgIOSignals();
    return list;
}

void Axes::deleteMotionKit(const MotionKitDescriptor &kit)
{
    for (int i = 0; i < m_axes.size(); ++i) {
        const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex);
        m_axes.at(i)->deleteMotionKit(kit);
    }
}

void Axes::setDelegate(AxisMotionDelegate *delegate)
{
    for (Axis *a : qAsConst(m_axes))
        a->setDelegate(delegate);
}

// ---------------------------------------------------------------- forwarders

#define KESTRIN_SET_LOCKED(Fwd, Op, Type) \
    void Axes::Fwd(int axis, Type v) \
    { \
        const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex); \
        if (valid(axis)) \
            m_axes.at(axis)->Op(v); \
    }
#define KESTRIN_SET_UNLOCKED(Fwd, Op, Type) \
    void Axes::Fwd(int axis, Type v) \
    { \
        if (valid(axis)) \
            m_axes.at(axis)->Op(v); \
    }
#define KESTRIN_GET_LOCKED(Fwd, Op, Type, Default) \
    Type Axes::Fwd(int axis) const \
    { \
        const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex); \
        return valid(axis) ? m_axes.at(axis)->Op() : Default; \
    }

KESTRIN_SET_LOCKED(setAxisEnable, setEnable, bool)
KESTRIN_SET_LOCKED(setAxisType, setType, AxisType)
KESTRIN_SET_LOCKED(setAxisUseExtPoints, setUseExtPoints, bool)
KESTRIN_SET_LOCKED(setAxisPosLimitEnable, setPosLimitEnable, bool)
KESTRIN_SET_LOCKED(setAxisSmartLimitEnable, setSmartLimitEnable, bool)
KESTRIN_SET_LOCKED(setAxisPosLimitPlus, setPosLimitPlus, double)
KESTRIN_SET_LOCKED(setAxisPosLimitMinus, setPosLimitMinus, double)
KESTRIN_SET_LOCKED(setAxisHomeToIndex, setHomeToIndex, bool)
KESTRIN_SET_LOCKED(setAxisHomeWithAll, setHomeWithAll, bool)
KESTRIN_SET_LOCKED(setAxisHomeOrder, setHomeOrder, int)
KESTRIN_SET_LOCKED(setAxisHomeReq, setHomeReq, bool)
KESTRIN_SET_LOCKED(setAxisHomeOffset, setHomeOffset, double)
KESTRIN_SET_LOCKED(setAxisHomingSpeed, setHomingSpeed, double)
KESTRIN_SET_LOCKED(setAxisAfterHomingPosition, setAfterHomingPosition, double)
KESTRIN_SET_LOCKED(setAxisHomingDirection, setHomingDirection, int)
KESTRIN_SET_LOCKED(setAxisDisableLimitsWhileHoming, setDisableLimitsWhileHoming, bool)
KESTRIN_SET_LOCKED(setAxisState, setAxisState, AxisState)
KESTRIN_SET_LOCKED(setAxisHomingState, setHomingState, HomingState)
KESTRIN_SET_LOCKED(setAxisHomingStatus, setHomingStatus, HomingStatus)
KESTRIN_SET_LOCKED(setAxisAutotuningState, setAutotuningState, AutotuningState)
KESTRIN_SET_LOCKED(setAxisAutotuningGainType, setAutotuningGainType, AutotuningGainType)
KESTRIN_SET_LOCKED(setAxisRefPosition, setRefPosition, double)
KESTRIN_SET_LOCKED(setAxisRefVelocity, setRefVelocity, double)
KESTRIN_SET_LOCKED(setAxisFdbPosition, setFdbPosition, double)
KESTRIN_SET_LOCKED(setAxisFdbVelocity, setFdbVelocity, double)
KESTRIN_SET_LOCKED(parallelMovingComplete, parallelMovingComplete, bool)
KESTRIN_SET_LOCKED(autotuningComplete, autotuningComplete, bool)
KESTRIN_SET_UNLOCKED(setAxisIsSpindle, setIsSpindle, bool)
KESTRIN_SET_UNLOCKED(setAxisDispRotAxis, setDispRotAxis, DispRotAxisType)
KESTRIN_SET_UNLOCKED(setAxisShortestWay, setShortestWay, bool)

KESTRIN_GET_LOCKED(getAxisEnable, getEnable, bool, false)
KESTRIN_GET_LOCKED(getAxisType, getType, AxisType, axLinear)
KESTRIN_GET_LOCKED(getAxisUseExtPoints, getUseExtPoints, bool, false)
KESTRIN_GET_LOCKED(getAxisPosLimitEnable, getPosLimitEnable, bool, false)
KESTRIN_GET_LOCKED(getAxisSmartLimitEnable, getSmartLimitEnable, bool, false)
KESTRIN_GET_LOCKED(getAxisPosLimitPlus, getPosLimitPlus, double, 0.0)
KESTRIN_GET_LOCKED(getAxisPosLimitMinus, getPosLimitMinus, double, 0.0)
KESTRIN_GET_LOCKED(getAxisHomeToIndex, getHomeToIndex, bool, false)
KESTRIN_GET_LOCKED(getAxisHomeWithAll, getHomeWithAll, bool, false)
KESTRIN_GET_LOCKED(getAxisHomeOrder, getHomeOrder, int, 0)
KESTRIN_GET_LOCKED(getAxisHomeReq, getHomeReq, bool, false)
KESTRIN_GET_LOCKED(getAxisHomeOffset, getHomeOffset, double, 0.0)
KESTRIN_GET_LOCKED(getAxisHomingSpeed, getHomingSpeed, double, 0.0)
KESTRIN_GET_LOCKED(getAxisAfterHomingPosition, getAfterHomingPosition, double, 0.0)
KESTRIN_GET_LOCKED(getAxisHomingDirection, getHomingDirection, int, 0)
KESTRIN_GET_LOCKED(getAxisDisableLimitsWhileHoming, getDisableLimitsWhileHoming, bool, false)
KESTRIN_GET_LOCKED(getAxisDispRotAxis, getDispRotAxis, DispRotAxisType, dispRotNormal)
KESTRIN_GET_LOCKED(getAxisShortestWay, getShortestWay, bool, false)
KESTRIN_GET_LOCKED(getAxisState, getAxisState, AxisState, axDisabled)
KESTRIN_GET_LOCKED(getAxisHomingStatus, getHomingStatus, HomingStatus, hsNotHomed)
KESTRIN_GET_LOCKED(getAxisRefPosition, getRefPosition, double, 0.0)
KESTRIN_GET_LOCKED(getAxisRefVelocity, getRefVelocity, double, 0.0)
KESTRIN_GET_LOCKED(getAxisFdbVelocity, getFdbVelocity, double, 0.0)
KESTRIN_GET_LOCKED(getAxisParallelMoveRunning, getParallelMoveRunning, bool, false)
KESTRIN_GET_LOCKED(getAxisParallelMoveResult, getParallelMoveResult, bool, false)
KESTRIN_GET_LOCKED(getAxisMasterMotionKit, getMasterMotionKit, MotionKitDescriptor, MotionKitDescriptor())

#undef KESTRIN_SET_LOCKED
#undef KESTRIN_SET_UNLOCKED
#undef KESTRIN_GET_LOCKED

QList<MotionKitDescriptor> Axes::getAxisMotionKits(int axis) const
{
    // A list of its own, copied kit by kit under the lock. A copy of the axis's list would share
    // its kits: the caller reads them after the lock is released, and when the axis then drops a
    // kit, the list's check whether it is still shared does not order those reads before the kit
    // is destroyed.
    const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex);
    QList<MotionKitDescriptor> kits;
    if (valid(axis)) {
        const QList<MotionKitDescriptor> shared = m_axes.at(axis)->getMotionKits();
        kits.reserve(shared.size());
        for (const MotionKitDescriptor &kit : shared)
            kits.append(kit);
    }
    return kits;
}

void Axes::setAxisMotionKit(int axis, const MotionKitDescriptor &kit, bool master)
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex);
    if (valid(axis))
        m_axes.at(axis)->setMotionKit(kit, master);
}

void Axes::resetAxisAllMotionKits(int axis)
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex);
    if (valid(axis))
        m_axes.at(axis)->removeAllMotionKits();
}

void Axes::executeParalelMove(int axis, double a, double b)
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex);
    if (valid(axis))
        m_axes.at(axis)->executeParalelMove(a, b);
}

void Axes::executeAutotuning(int axis, double a, double b)
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_mutex);
    if (valid(axis))
        m_axes.at(axis)->executeAutotuning(a, b);
}

void Axes::startAxisTimer(int axis)
{
    if (valid(axis))
        m_axes.at(axis)->startUpdateTimer();
}

void Axes::stopAxisTimer(int axis)
{
    if (valid(axis))
        m_axes.at(axis)->stopUpdateTimer();
}

bool Axes::setAxisCtrlEnable(int axis, bool enable)
{
    return valid(axis) && m_axes.at(axis)->setCtrlEnable(enable);
}

void Axes::executeHoming(int axis)
{
    if (valid(axis))
        m_axes.at(axis)->executeHoming();
}

void Axes::stopAxisMotion(int axis)
{
    if (valid(axis))
        m_axes.at(axis)->stopMotion();
}

HomingState Axes::getAxisHomingState(int axis) const
{
    return valid(axis) ? m_axes.at(axis)->getHomingState() : hmError;
}

HomingStatus Axes::getAxisHomingStatusUnlocked(int axis) const
{
    return valid(axis) ? m_axes.at(axis)->getHomingStatus() : hsNotHomed;
}

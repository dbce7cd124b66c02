/*
 * Keeps the machine's numbered parameters in a hash table and turns writes to them into signals. A
 * write by number passes the limit and read-only checks, is offered to the typed setters, and
 * otherwise lands in the parameter object, whose own signal comes back through the relay slots.
 * These queue the store's signal, and the outermost StoreLock sends it after unlocking. Three
 * often-read values are mirrored in atomics and refreshed before that unlock. Axis positions take
 * one more step: the relay slots thin them out with a timer before they reach the screens.
 */
#include "params/params.h"
#include "params/paramnumbers.h"
#include "params/paramslog.h"

#include "machine/axisfacts.h"

#include <QDebug>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {
// Codes and flags are stored as doubles, so they are compared with this slack: 1.000001 still
// counts as 1.
constexpr double kEqualTolerance = 1e-5;
constexpr double kInch = 25.4;
} // namespace

bool isMotionGroupCode(GCode kind)
{
    switch (kind) {
    case G_0:
    case G_1:
    case G_2:
    case G_3:
    case G_80:
    case G_81:
    case G_82:
    case G_83:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- the lock and deferred signals

Params::StoreLock::StoreLock(const Params *store) : m_store(store)
{
    m_store->m_mutex.lock();
    // Counted after locking, because the depth is guarded by the mutex itself.
    ++m_store->m_lockDepth;
}

// Inner holders just step the depth down; the last one does the closing work. The order matters:
// the mirror is refreshed while the table is still locked, and the queue is moved to a local
// vector before unlocking, since another thread may start queuing at once. A receiver that calls
// back into the store becomes an outermost holder itself, so the signals of its call go out before
// the rest of this batch.
Params::StoreLock::~StoreLock()
{
    if (--m_store->m_lockDepth > 0) {
        m_store->m_mutex.unlock();
        return;
    }
    if (m_store->m_hotStale.load())
        m_store->refreshHotValues();
    std::vector<std::function<void()>> pending;
    pending.swap(m_store->m_pendingEmits);
    m_store->m_mutex.unlock();
    for (const auto &emitOne : pending)
        emitOne();
}

void Params::relayParamChanged_SLOT(const Param &param)
{
    StoreLock lock(this);
    // Also a write made straight to a parameter object, outside the store's own operations.
    markHotStale(param.getNr());
    emitAfterUnlock(&Params::paramChanged_SIG, param);
}

// Call with the lock held: the flag is acted on when the outermost holder releases. Numbers
// without a mirror leave it alone, which spares ordinary writes the refresh.
void Params::markHotStale(int nr) const
{
    if (nr == paramnr::fro100 || nr == paramnr::laserMode || nr == paramnr::makeSegDbgFile)
        m_hotStale.store(true);
}

void Params::syncHotValues() const
{
    // The usual case costs one atomic read and no lock. A thread already inside a store operation
    // gets past the lock below because the mutex is recursive.
    if (!m_hotStale.load())
        return;
    StoreLock lock(this);
    refreshHotValues();
}

// Also runs from the StoreLock destructor when the depth is already 0. It must therefore read
// through p, val and equals, which take no StoreLock: a nested one would count as outermost and
// send the queued signals while the mutex is still held.
void Params::refreshHotValues() const
{
    m_hotStale.store(false);
    m_hotFro100.store(equals(paramnr::fro100, 1));
    // A stored value other than 1, 2 or 3 leaves the laser mode off.
    LaserMode mode = LASER_OFF;
    if (equals(paramnr::laserMode, 1))
        mode = LASER_IMAGE;
    else if (equals(paramnr::laserMode, 2))
        mode = LASER_MANUAL;
    else if (equals(paramnr::laserMode, 3))
        mode = LASER_CUT;
    m_hotLaserMode.store(mode);
    m_hotMakeSegDbgFile.store(val(paramnr::makeSegDbgFile) > 0.5);
}

void Params::relaySavedParamChanged_SLOT()
{
    // Needs no lock of its own: emitAfterUnlock takes one, and its release sends the signal at
    // once unless a caller still holds the store.
    emitAfterUnlock(&Params::savedParamChanged_SIG);
}

// ---------------------------------------------------------------- construction and copies

Params::Params() : QObjectConf(nullptr)
{
    registerParamMetaTypes();
    setDefaultConfigName();
    m_relayTimer = new QTimer(this);
    registerAllParams();
    // Index 0 is offered too and refused: only the systems 1 to 9 have names.
    for (int i = 0; i <= 9; ++i)
        setOffsetName(i, QStringLiteral("base ") + QString::number(i));
    // Connected last, so position signals raised while the table is being filled do not start the
    // relay. It needs the timer created above.
    setupRelay();
}

Params::Params(const Params &other) : QObjectConf(nullptr)
{
    registerParamMetaTypes();
    m_relayTimer = new QTimer(this);
    copyTableFrom(other);
    // The copied parameters carry no connections, so the new store has to hook itself up to them.
    // The mirror starts out stale and is filled from the copied values on first use.
    connectAllParams();
    StoreLock otherLock(&other);
    m_deviceDelegat = other.m_deviceDelegat;
    m_configName = other.m_configName;
}

Params::~Params() = default;

void Params::setDefaultConfigName()
{
    m_configName = QStringLiteral("params");
}

void Params::setupRelay()
{
    m_relayTimer->setInterval(kRelayPeriodMs);
    // With these connections a position announced from another thread is queued to the store's
    // thread. The timer, which must be started in its own thread, and the pending arrays are then
    // used there without the lock.
    connect(this, &Params::axisDispPositionChanged_SIG, this, &Params::axisDispPositionChanged_SLOT,
            Qt::UniqueConnection);
    connect(this, &Params::axisProgPositionChanged_SIG, this, &Params::axisProgPositionChanged_SLOT,
            Qt::UniqueConnection);
    connect(m_relayTimer, &QTimer::timeout, this, &Params::emitPosTimeout_SLOT, Qt::UniqueConnection);
}

// Fills the table without connecting it; callers follow up with connectAllParams, or later writes
// would not be relayed.
void Params::copyTableFrom(const Params &other)
{
    const QList<int> numbers = other.getParamNumbers();
    m_params.reserve(numbers.size());
    for (int nr : numbers)
        m_params.insert(nr, QSharedPointer<Param>::create(other.getParam(nr)));
}

void Params::copyValues(const Params &other)
{
    // Without this check the clear below would empty the source before it is copied.
    if (&other == this)
        return;
    StoreLock lock(this);
    // A parameter shared with a typed view outlives the table; it must stop reporting here.
    for (auto it = m_params.constBegin(); it != m_params.constEnd(); ++it)
        disconnect(it.value().data(), nullptr, this, nullptr);
    m_params.clear();
    copyTableFrom(other);
    // The whole table changed, so the mirror is stale whichever numbers were replaced.
    m_hotStale.store(true);
    {
        StoreLock otherLock(&other);
        m_deviceDelegat = other.m_deviceDelegat;
        for (int i = 0; i < 10; ++i)
            m_offsetNames[i] = other.m_offsetNames[i];
    }
    // Connecting after the copy means that replacing the table announces nothing by itself.
    connectAllParams();
}

// The pointer is borrowed, not owned. The axis queries below accept null and then answer 0 or
// false.
void Params::setDeviceDelegat(AxisFacts *deviceDelegat)
{
    StoreLock lock(this);
    m_deviceDelegat = deviceDelegat;
}

// ---------------------------------------------------------------- lookup and the general write

Param *Params::p(int nr) const
{
    const auto it = m_params.constFind(nr);
    return it == m_params.constEnd() ? nullptr : it.value().data();
}

double Params::val(int nr) const
{
    const Param *prm = p(nr);
    return prm ? prm->getValue() : 0.0;
}

bool Params::equals(int nr, double v) const
{
    return std::fabs(val(nr) - v) < kEqualTolerance;
}

Param Params::getParam(int nr) const
{
    if (nr < 0 || nr > kMaxParamNr)
        return Param();
    StoreLock lock(this);
    const Param *prm = p(nr);
    return prm ? Param(*prm) : Param();
}

double Params::getParamValue(int nr) const
{
    StoreLock lock(this);
    return val(nr);
}

bool Params::checkMinMax(int nr, double x) const
{
    const Param *prm = p(nr);
    // A number not in the table has no limits yet and passes, which lets setParam create it.
    if (!prm || prm->inRange(x))
        return true;
    qCWarning(lcParams).noquote().nospace()
            << Q_FUNC_INFO << " " << QString::number(prm->getMin(), 'g', 6) << " <= " << prm->getName()
            << "<=" << QString::number(prm->getMax(), 'g', 6);
    return false;
}

// With 500 not yet registered, setParam(500, 3.2) passes the limit check, creates the parameter
// and stores 3.2. The limits are tested before the creation, so a refused value adds nothing to
// the table.
bool Params::setParam(int nr, double x)
{
    StoreLock lock(this);
    if (nr < 0 || nr > kMaxParamNr) {
        qCWarning(lcParams) << Q_FUNC_INFO << "Wrong param number" << nr;
        return false;
    }
    if (!checkMinMax(nr, x))
        return false;
    if (!m_params.contains(nr))
        addNewParam(nr);
    Param *prm = p(nr);
    if (prm->isReadOnly()) {
        qCWarning(lcParams) << Q_FUNC_INFO << "Param nr" << nr << "is read only";
        return false;
    }
    markHotStale(nr);
    // Applied means a typed setter has done the whole write, so the plain setValue below must not
    // follow. Refused leaves that setter's verdict standing.
    switch (applySpecialParam(nr, x)) {
    case SpecialWrite::Applied:
        return true;
    case SpecialWrite::Refused:
        return false;
    case SpecialWrite::NotSpecial:
        break;
    }
    return prm->setValue(x);
}

bool Params::setParam(const Param &prm)
{
    if (prm.getNr() == -1)
        return false;
    return setParam(prm.getNr(), prm.getValue());
}

void Params::addNewParam(int nr)
{
    StoreLock lock(this);
    if (m_params.contains(nr)) {
        qCWarning(lcParams) << Q_FUNC_INFO << "Param" << nr << "exists";
        return;
    }
    auto prm = QSharedPointer<Param>::create(nr);
    // User variables up to 999 are marked as saved: 999 is, 1000 is not.
    prm->setSaved(nr >= 0 && nr <= 999);
    m_params.insert(nr, prm);
    markHotStale(nr);
    connectParam(prm);
}

// The table shares ownership, so a typed view can hold the same object and both see one value. A
// second parameter with a taken number is turned away and the first stays.
void Params::registerParam(const QSharedPointer<Param> &prm)
{
    if (!prm)
        return;
    StoreLock lock(this);
    if (m_params.contains(prm->getNr())) {
        qCWarning(lcParams) << Q_FUNC_INFO << "Param" << prm->getNr() << "exists";
        return;
    }
    m_params.insert(prm->getNr(), prm);
    markHotStale(prm->getNr());
    connectParam(prm);
}

void Params::registerParams(const QList<QSharedPointer<Param>> &list)
{
    // Held over the whole list, so other threads find either none or all of it, and signals wait
    // until the end.
    StoreLock lock(this);
    for (const auto &prm : list)
        registerParam(prm);
}

void Params::connectParam(const QSharedPointer<Param> &prm)
{
    // Unique connections let connectAllParams pass over parameters that are already connected; a
    // doubled connection would relay each write twice.
    connect(prm.data(), &Param::paramChanged_SIG, this, &Params::relayParamChanged_SLOT, Qt::UniqueConnection);
    connect(prm.data(), &Param::savedParamChanged_SIG, this, &Params::relaySavedParamChanged_SLOT,
            Qt::UniqueConnection);
}

void Params::connectAllParams()
{
    StoreLock lock(this);
    for (auto it = m_params.constBegin(); it != m_params.constEnd(); ++it)
        connectParam(it.value());
}

// ---------------------------------------------------------------- store-wide operations

QList<int> Params::getParamNumbers() const
{
    StoreLock lock(this);
    QList<int> numbers = m_params.keys();
    // Hash keys come in no fixed order.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The object still belongs to the table, and copyValues drops the table's entries, so do not keep
// the pointer across it. Writing through it bypasses the checks in setParam.
Param *Params::getParamObject(int nr) const
{
    if (nr < 0 || nr > kMaxParamNr)
        return nullptr;
    StoreLock lock(this);
    return p(nr);
}

// Walks this table only. A number the other store lacks reads as 0 there, so a parameter found
// here alone is reported only if its value differs from 0.
QMap<int, double> Params::getChangedParams(const Params &other) const
{
    QMap<int, double> changed;
    for (auto it = m_params.constBegin(); it != m_params.constEnd(); ++it) {
        const double v = it.value()->getValue();
        if (std::fabs(v - other.getParamValue(it.key())) >= kEqualTolerance)
            changed.insert(it.key(), v);
    }
    return changed;
}

bool Params::isParamZero(int nr) const
{
    StoreLock lock(this);
    const Param *prm = p(nr);
    // Much tighter than equals: 1e-6 equals 0 there but is not zero here. An unregistered number
    // counts as zero.
    return !prm || std::fabs(prm->getValue()) < 1e-10;
}

// ---------------------------------------------------------------- re-broadcast

void Params::emitAllValues()
{
    // One lock over the whole run makes the queued values describe a single moment.
    StoreLock lock(this);
    for (int b = 1; b <= 9; ++b) {
        emitAfterUnlock(&Params::offsetBaseChanged_SIG, b, getOffsetBase(b));
        emitAfterUnlock(&Params::offsetNameChanged_SIG, b, getOffsetName(b));
    }
    emitAfterUnlock(&Params::offsetBaseNrChanged_SIG, getWorkOffsetNr());
    emitWorkOffsets();

    const int current = getToolNrOffset();
    emitAfterUnlock(QOverload<const Vector6 &>::of(&Params::toolOffsetChanged_SIG), getToolOffset(-1));
    // The bound is inclusive: tools 0 to 255 queue eight signals each, and the current tool one
    // more.
    for (int t = 0; t <= m_toolCount; ++t) {
        const double diameter = getToolDiameter(t);
        emitAfterUnlock(&Params::toolDiameterChanged_SIG, t, diameter);
        for (int axis = 0; axis < 3; ++axis)
            emitAfterUnlock(QOverload<int, int, double>::of(&Params::toolOffsetChanged_SIG), axis, t,
                            getToolAxisOffset(axis, t));
        for (int axis = 0; axis < 3; ++axis)
            emitAfterUnlock(QOverload<int, int, double>::of(&Params::toolWearOffsetChanged_SIG), axis, t,
                            getToolAxisWearOffset(axis, t));
        emitAfterUnlock(&Params::toolDiameterWearChanged_SIG, t, getToolDiameterWear(t));
        if (t == current)
            emitAfterUnlock(&Params::currentToolDiameterChanged_SIG, diameter);
    }

    emitAfterUnlock(&Params::spindleToolNrChanged_SIG, getSpindleToolNr());
    emitAfterUnlock(&Params::selectedToolNrChanged_SIG, getSelectedToolNr());
    emitAfterUnlock(&Params::toolNrOffsetChanged_SIG, getToolNrOffset());
    emitAfterUnlock(&Params::unitsChanged_SIG, getUnits());
    emitAfterUnlock(&Params::baseUnitsChanged_SIG, getNativeUnits());
    emitAfterUnlock(&Params::moveTypeChanged_SIG, getDistanceMode());
    emitAfterUnlock(&Params::precisionChanged_SIG, getPrecision());
    emitAfterUnlock(&Params::feedrateChanged_SIG, getFeedrate());
    emitAfterUnlock(&Params::spindleSpeedChanged_SIG, getSpindleSpeed());
    emitAfterUnlock(&Params::planeChanged_SIG, getPlane());

    const Vector6 ref = getRefPosition();
    const Vector6 total = getTotalOffset();
    emitAfterUnlock(&Params::refPositionChanged_SIG, ref);
    // Program position is reference minus total offset: 100 with an offset of 30 gives 70. The
    // relay slot converts the units later.
    for (int i = 0; i < 6; ++i)
        emitAfterUnlock(&Params::axisProgPositionChanged_SIG, i, ref.value(i) - total.value(i));
    emitDispPositions();

    const DispPosType g = getDispPosType();
    emitAfterUnlock(&Params::dispPosTypeChanged_SIG, g);
    emitAfterUnlock(&Params::dispPosTypeChangedToRef_SIG, g == DISP_POS_REF);
    emitAfterUnlock(&Params::dispPosTypeChangedToProg_SIG, g == DISP_POS_PROG);

    emitAfterUnlock(&Params::G28HomePosChanged_SIG, getG28HomePos());
    emitAfterUnlock(&Params::G30HomePosChanged_SIG, getG30HomePos());
    emitAfterUnlock(&Params::laserModeChanged_SIG, getLaserMode());
    emitAfterUnlock(&Params::laserManualOutChanged_SIG, getLaserManualOut());
    emitAfterUnlock(&Params::ijkModeChanged_SIG, getIjkMode());
    emitAfterUnlock(&Params::fro100Changed_SIG, isFro100());
    emitAfterUnlock(&Params::makeExecSegDbgFileChanged_SIG, isMakeSegDbgFile());
    emitAfterUnlock(&Params::xAxisModeChanged_SIG, getXAxisMode());

    emitAfterUnlock(&Params::maxDeviationXYZChanged_SIG, val(paramnr::pathOptXYZMaxDeviation));
    emitAfterUnlock(&Params::maxDeviationABCChanged_SIG, val(paramnr::pathOptABCMaxDeviation));
}

// ---------------------------------------------------------------- axis facts

int Params::getAxesCount() const
{
    StoreLock lock(this);
    return m_deviceDelegat ? m_deviceDelegat->getAxesCount() : 0;
}

int Params::getAxisDispRotAxis(int axis) const
{
    StoreLock lock(this);
    // The axis is checked against the device's count, so the facade is not asked about an axis it
    // does not have.
    if (!m_deviceDelegat || axis < 0 || axis >= m_deviceDelegat->getAxesCount())
        return 0;
    return m_deviceDelegat->getAxisDispRotAxis(axis);
}

bool Params::isAxisEnabled(int axis) const
{
    StoreLock lock(this);
    if (!m_deviceDelegat || axis < 0 || axis >= m_deviceDelegat->getAxesCount())
        return false;
    return m_deviceDelegat->getAxisEnable(axis);
}

bool Params::isAxisRotary(int axis) const
{
    StoreLock lock(this);
    if (!m_deviceDelegat || axis < 0 || axis >= m_deviceDelegat->getAxesCount())
        return false;
    return m_deviceDelegat->getAxisType(axis) == axAngular;
}

bool Params::isAxisShortestWay(int axis) const
{
    StoreLock lock(this);
    if (!m_deviceDelegat || axis < 0 || axis >= m_deviceDelegat->getAxesCount())
        return false;
    return m_deviceDelegat->getAxisShortestWay(axis);
}

// ---------------------------------------------------------------- units and the relay

double Params::toCurrentUnits(double x) const
{
    StoreLock lock(this);
    const UnitType current = getUnits();
    // If the units differ, one is inch and the other mm, so the current unit alone decides the
    // direction: 50.8 mm shown in inch is 50.8 / 25.4 = 2.
    if (current == getNativeUnits())
        return x;
    return current == UNITS_INCH ? x / kInch : x * kInch;
}

double Params::toCurrentUnitsAxis(int axis, double x) const
{
    // Rotary axes move in degrees whatever the length units are.
    return isAxisRotary(axis) ? x : toCurrentUnits(x);
}

// The inverse of toCurrentUnitsAxis: with inch programs on a mm machine, 2 becomes 50.8, while a
// rotary axis keeps its value.
double Params::toNativeUnitsAxis(int axis, double x) const
{
    StoreLock lock(this);
    const UnitType current = getUnits();
    if (current == getNativeUnits() || isAxisRotary(axis))
        return x;
    return current == UNITS_INCH ? x * kInch : x / kInch;
}

void Params::emitDispPositions()
{
    StoreLock lock(this);
    const Vector6 d = getDispPosition();
    emitAfterUnlock(&Params::dispPositionChanged_SIG, d);
    for (int i = 0; i < 6; ++i)
        emitAfterUnlock(&Params::axisDispPositionChanged_SIG, i, d.value(i));
}

void Params::emitProgPositions()
{
    StoreLock lock(this);
    const Vector6 prog = getProgPosition();
    for (int i = 0; i < 6; ++i)
        emitAfterUnlock(&Params::axisProgPositionChanged_SIG, i, prog.value(i));
}

void Params::axisDispPositionChanged_SLOT(int axis, double value)
{
    if (axis < 0 || axis >= kRelayAxes)
        return;
    // The first value after a quiet spell goes out at once and opens a 50 ms period; later ones
    // overwrite each other until the tick. Values 1.0, 1.1 and 1.2 at 0, 10 and 20 ms show as 1.0
    // and then 1.2. The timer is shared by all axes and both position kinds, so in a burst over
    // six axes the first is sent directly and the other five wait.
    if (!m_relayTimer->isActive()) {
        Q_EMIT axisDispPositionChangedToGui_SIG(axis, value);
        m_relayTimer->start(kRelayPeriodMs);
        return;
    }
    m_pendingDisp[axis] = value;
    m_pendingDispFlag[axis] = true;
}

void Params::axisProgPositionChanged_SLOT(int axis, double value)
{
    if (axis < 0 || axis >= kRelayAxes)
        return;
    if (!m_relayTimer->isActive()) {
        Q_EMIT axisProgPositionChangedToGui_SIG(axis, toCurrentUnitsAxis(axis, value));
        m_relayTimer->start(kRelayPeriodMs);
        return;
    }
    // Stored unconverted, so the tick applies the units in force when the value is sent.
    m_pendingProg[axis] = value;
    m_pendingProgFlag[axis] = true;
}

void Params::emitPosTimeout_SLOT()
{
    bool emitted = false;
    for (int axis = 0; axis < kRelayAxes; ++axis) {
        if (m_pendingDispFlag[axis]) {
            // Cleared before sending: if a receiver causes a new position for this axis, its flag
            // survives and the next tick delivers it.
            m_pendingDispFlag[axis] = false;
            Q_EMIT axisDispPositionChangedToGui_SIG(axis, m_pendingDisp[axis]);
            emitted = true;
        }
        if (m_pendingProgFlag[axis]) {
            m_pendingProgFlag[axis] = false;
            Q_EMIT axisProgPositionChangedToGui_SIG(axis, toCurrentUnitsAxis(axis, m_pendingProg[axis]));
            emitted = true;
        }
    }
    // The timer keeps running after a tick that sent something, which holds the rate limit during
    // motion. The first empty tick stops it, and the next value goes out directly again.
    if (!emitted)
        m_relayTimer->stop();
}

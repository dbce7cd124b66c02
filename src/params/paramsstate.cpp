// Typed accessors of the modal G-code state and machine values, and the general write's routing
// of those numbers to them.
#include "params/paramnumbers.h"
#include "params/params.h"
#include "params/paramslog.h"

#include "base/segmenttype.h"

#include <QDebug>
#include <cmath>

// ---------------------------------------------------------------- modal state

void Params::setMotionMode(GCode kind)
{
    // Only the eight codes listed below are stored. Any other kind leaves through the default
    // branch before the lock is taken, so the stored motion mode stays as it was and no signal
    // goes out.
    int g = 0;
    switch (kind) {
    case G_0:
        g = 0;
        break;
    case G_1:
        g = 1;
        break;
    case G_2:
        g = 2;
        break;
    case G_3:
        g = 3;
        break;
    case G_80:
        g = 80;
        break;
    case G_81:
        g = 81;
        break;
    case G_82:
        g = 82;
        break;
    case G_83:
        g = 83;
        break;
    default:
        return;
    }
    StoreLock lock(this);
    // The parameter holds the bare G number plus a readable text: G_81 gives the value 81 and the
    // text "G81". The signal carries the enum value instead of the number.
    p(paramnr::motionMode)->setValue(g, QStringLiteral("G") + QString::number(g));
    emitAfterUnlock(&Params::actualGChanged_SIG, kind);
}

// Planes are held by their G-code numbers. Only 17 and 18 are tested, so any other content, such
// as 0, reads as the YZ plane. getPlane and getG68Plane share this method and differ only in the
// parameter number they pass.
Plane Params::readPlane(int nr) const
{
    StoreLock lock(this);
    return equals(nr, 17) ? PLANE_XY : equals(nr, 18) ? PLANE_XZ : PLANE_YZ;
}

// Counterpart of readPlane, so the two must agree on 17, 18 and 19. An enum value outside the
// three planes leaves the parameter untouched. setPlane and setG68Plane already hold the lock when
// they call this, so StoreLock has to tolerate being taken again by the same thread.
void Params::writePlane(int nr, Plane plane)
{
    StoreLock lock(this);
    switch (plane) {
    case PLANE_XY:
        p(nr)->setValue(17, QStringLiteral("XY"));
        break;
    case PLANE_XZ:
        p(nr)->setValue(18, QStringLiteral("XZ"));
        break;
    case PLANE_YZ:
        p(nr)->setValue(19, QStringLiteral("YZ"));
        break;
    default:
        break;
    }
}

Plane Params::getPlane() const
{
    return readPlane(paramnr::plane);
}

void Params::setPlane(Plane plane)
{
    // The setters hold the lock from the write until the signal is handed to emitAfterUnlock. They
    // don't emit directly: in Qt a directly connected slot runs inside the emit, and it could call
    // back into this object in the middle of a change.
    StoreLock lock(this);
    writePlane(paramnr::plane, plane);
    emitAfterUnlock(&Params::planeChanged_SIG, plane);
}

MoveType Params::getDistanceMode() const
{
    StoreLock lock(this);
    return equals(paramnr::distanceMode, 91) ? MOVE_INCREMENTAL : MOVE_ABSOLUTE;
}

// Mode 1 selects incremental (91); every other integer, not just 0, selects absolute (90).
void Params::setDistanceMode(int mode)
{
    StoreLock lock(this);
    if (mode == 1)
        p(paramnr::distanceMode)->setValue(91, QStringLiteral("incr"));
    else
        p(paramnr::distanceMode)->setValue(90, QStringLiteral("abs"));
    // The mode is read back from the parameter, which also translates the integer argument into
    // the MoveType the signal needs. It therefore has to come after the write.
    emitAfterUnlock(&Params::moveTypeChanged_SIG, getDistanceMode());
}

UnitType Params::getUnits() const
{
    StoreLock lock(this);
    return equals(paramnr::units, 21) ? UNITS_MM : UNITS_INCH;
}

// Everything except UNITS_MM is stored as 20, which matches getUnits, where everything except 21
// reads as inch.
void Params::setUnits(UnitType units)
{
    StoreLock lock(this);
    if (units != UNITS_MM)
        p(paramnr::units)->setValue(20, QStringLiteral("inch"));
    else
        p(paramnr::units)->setValue(21, QStringLiteral("mm"));
    emitAfterUnlock(&Params::unitsChanged_SIG, units);
    // A change of units also announces the display and program positions again, so views that show
    // them can refresh without listening to the units signal.
    emitDispPositions();
    emitProgPositions();
}

UnitType Params::getNativeUnits() const
{
    StoreLock lock(this);
    return equals(paramnr::nativeUnits, 21) ? UNITS_MM : UNITS_INCH;
}

// Stores the machine's own units. With resetWear set it also zeroes the wear of tools 1 to
// m_toolCount and gives the wear fields new limits, because a wear number entered in one unit
// means a different length in the other.
void Params::setNativeUnits(UnitType units, bool resetWear)
{
    StoreLock lock(this);
    if (units == UNITS_INCH)
        p(paramnr::nativeUnits)->setValue(20, QStringLiteral("inch"));
    else
        p(paramnr::nativeUnits)->setValue(21, QStringLiteral("mm"));
    emitAfterUnlock(&Params::baseUnitsChanged_SIG, units);
    emitDispPositions();
    emitProgPositions();
    if (!resetWear)
        return;
    // getWearOffsetLimit chooses the inch or mm limit from the native units parameter, so it must
    // be read after the new units are stored. Read earlier, it would give the limit of the old
    // units.
    const double w = getWearOffsetLimit();
    // The loop starts at 1 because the wear setters refuse tool 0. Wear is zeroed before the
    // bounds change, so no old value is left outside them: a wear of 0.5 would otherwise remain
    // under a new limit of 0.1.
    for (int t = 1; t <= m_toolCount; ++t) {
        for (int axis = 0; axis < 3; ++axis)
            setToolAxisWearOffset(axis, t, 0.0);
        setToolDiameterWear(t, 0.0);
        // Covers the last four of a tool's eight fields: the three axis wears and the diameter
        // wear. For tool 2 these are toolTable + 20 to toolTable + 23. The bounds set here are
        // what later wear writes are checked against.
        for (int nr = paramnr::toolTable + 4 + 8 * t; nr <= paramnr::toolTable + 7 + 8 * t; ++nr) {
            p(nr)->setMin(-w);
            p(nr)->setMax(w);
        }
    }
}

CannedCycleReturn Params::getCannedCycleReturnMode() const
{
    StoreLock lock(this);
    return equals(paramnr::cannedCycleReturn, 98) ? CCR_INIT_LEVEL : CCR_R_PLANE;
}

// Mode 1 stores 98, the initial level; any other integer stores 99, the R plane. The getter tests
// only for 98.
void Params::setCannedCycleReturnMode(int mode)
{
    StoreLock lock(this);
    if (mode == 1)
        p(paramnr::cannedCycleReturn)->setValue(98, QStringLiteral("init level"));
    else
        p(paramnr::cannedCycleReturn)->setValue(99, QStringLiteral("r-plane"));
    emitAfterUnlock(&Params::cannedCycleReturnChanged_SIG, getCannedCycleReturnMode());
}

IJKMode Params::getIjkMode() const
{
    StoreLock lock(this);
    return equals(paramnr::ijkMode, 0) ? IJK_RELATIVE : IJK_ABSOLUTE;
}

void Params::setIjkMode(bool absolute)
{
    StoreLock lock(this);
    if (absolute)
        p(paramnr::ijkMode)->setValue(1, QStringLiteral("abs"));
    else
        p(paramnr::ijkMode)->setValue(0, QStringLiteral("rel"));
    emitAfterUnlock(&Params::ijkModeChanged_SIG, absolute ? IJK_ABSOLUTE : IJK_RELATIVE);
}

// Reads a hot copy held in an atomic after syncHotValues, instead of taking the lock and looking
// up the parameter here. isMakeSegDbgFile and getLaserMode work the same way.
bool Params::isFro100() const
{
    syncHotValues();
    return m_hotFro100.load();
}

void Params::setFro100(bool on)
{
    StoreLock lock(this);
    // The hot copies are flagged stale in the same locked section that changes the parameter.
    // Without the flag, isFro100 could keep returning the former setting. A new setter for a value
    // with a hot copy needs this line too.
    m_hotStale.store(true);
    if (on)
        p(paramnr::fro100)->setValue(1, QStringLiteral("yes"));
    else
        p(paramnr::fro100)->setValue(0, QStringLiteral("no"));
    emitAfterUnlock(&Params::fro100Changed_SIG, on);
}

XAxisMode Params::getXAxisMode() const
{
    StoreLock lock(this);
    return equals(paramnr::xAxisMode, 1) ? X_AXIS_DIAMETER : X_AXIS_RADIUS;
}

// Mode 1 means diameter, any other integer radius, both for the stored number and for the signal.
void Params::setXAxisMode(int mode)
{
    StoreLock lock(this);
    if (mode == 1)
        p(paramnr::xAxisMode)->setValue(1, QStringLiteral("diameter mode"));
    else
        p(paramnr::xAxisMode)->setValue(0, QStringLiteral("radius mode"));
    emitAfterUnlock(&Params::xAxisModeChanged_SIG, mode == 1 ? X_AXIS_DIAMETER : X_AXIS_RADIUS);
    // Diameter or radius mode affects how X is shown, so the display position is announced again.
    // Its value is computed here as an argument, after the new mode has been stored.
    emitAfterUnlock(&Params::dispPositionChanged_SIG, getDispPosition());
}

double Params::getPrecision() const
{
    StoreLock lock(this);
    return val(paramnr::precision);
}

void Params::setPrecision(double v)
{
    StoreLock lock(this);
    p(paramnr::precision)->setValue(v);
    // The signal carries the value read back from the store and not the argument, so listeners see
    // what the parameter really holds if the write was refused.
    emitAfterUnlock(&Params::precisionChanged_SIG, val(paramnr::precision));
}

double Params::getFeedrate() const
{
    StoreLock lock(this);
    return val(paramnr::feedrate);
}

// Returns whether the parameter accepted the value. The signal goes out in both cases with the
// rate now in force, so an input field showing a refused entry can fall back to the valid one.
bool Params::setFeedrate(double v)
{
    StoreLock lock(this);
    const bool ok = p(paramnr::feedrate)->setValue(v);
    emitAfterUnlock(&Params::feedrateChanged_SIG, val(paramnr::feedrate));
    return ok;
}

double Params::getSpindleSpeed() const
{
    StoreLock lock(this);
    return val(paramnr::spindleSpeed);
}

bool Params::setSpindleSpeed(double v)
{
    StoreLock lock(this);
    p(paramnr::spindleSpeed)->setValue(v);
    emitAfterUnlock(&Params::spindleSpeedChanged_SIG, val(paramnr::spindleSpeed));
    return true;
}

float Params::getJogVelPerc() const
{
    StoreLock lock(this);
    // The store works in double while this value is handled as float, so the getter and the signal
    // both narrow it on the way out.
    return static_cast<float>(val(paramnr::jogVelPerc));
}

void Params::setJogVelPerc(float v)
{
    StoreLock lock(this);
    p(paramnr::jogVelPerc)->setValue(v);
    emitAfterUnlock(&Params::jogVelPercChanged_SIG, static_cast<float>(val(paramnr::jogVelPerc)));
}

double Params::getJogVelLim() const
{
    StoreLock lock(this);
    return val(paramnr::jogVelLim);
}

void Params::setJogVelLim(double v)
{
    StoreLock lock(this);
    p(paramnr::jogVelLim)->setValue(v);
    emitAfterUnlock(&Params::jogVelLimChanged_SIG, val(paramnr::jogVelLim));
}

LaserMode Params::getLaserMode() const
{
    syncHotValues();
    return static_cast<LaserMode>(m_hotLaserMode.load());
}

// The stored numbers are 0 Off, 1 Image, 2 Manual and 3 Cut. Keep number and text together when a
// mode is added, since the text is stored beside the number.
void Params::setLaserMode(LaserMode mode)
{
    StoreLock lock(this);
    // Set before the switch, so it is also raised for an unknown mode. That costs no more than a
    // needless refresh of the hot copies, because the parameter itself is not changed then.
    m_hotStale.store(true);
    switch (mode) {
    case LASER_OFF:
        p(paramnr::laserMode)->setValue(0, QStringLiteral("Off"));
        break;
    case LASER_IMAGE:
        p(paramnr::laserMode)->setValue(1, QStringLiteral("Image"));
        break;
    case LASER_CUT:
        p(paramnr::laserMode)->setValue(3, QStringLiteral("Cut"));
        break;
    case LASER_MANUAL:
        p(paramnr::laserMode)->setValue(2, QStringLiteral("Manual"));
        break;
    default:
        return; // not a laser mode: nothing to store or announce
    }
    emitAfterUnlock(&Params::laserModeChanged_SIG, mode);
}

double Params::getLaserManualOut() const
{
    StoreLock lock(this);
    return val(paramnr::laserManualOut);
}

void Params::setLaserManualOut(double v)
{
    StoreLock lock(this);
    p(paramnr::laserManualOut)->setValue(v);
    emitAfterUnlock(&Params::laserManualOutChanged_SIG, v);
}

double Params::getPathOptXYZMaxDeviation() const
{
    StoreLock lock(this);
    return val(paramnr::pathOptXYZMaxDeviation);
}

// Unlike setFeedrate, this announces only an accepted value. After a refusal the old deviation
// stays in force, no signal is sent and the caller learns of it from the false result. The ABC
// variant follows the same rule.
bool Params::setPathOptXYZMaxDeviation(double v)
{
    StoreLock lock(this);
    const bool ok = p(paramnr::pathOptXYZMaxDeviation)->setValue(v);
    if (ok)
        emitAfterUnlock(&Params::maxDeviationXYZChanged_SIG, v);
    return ok;
}

double Params::getPathOptABCMaxDeviation() const
{
    StoreLock lock(this);
    return val(paramnr::pathOptABCMaxDeviation);
}

bool Params::setPathOptABCMaxDeviation(double v)
{
    StoreLock lock(this);
    const bool ok = p(paramnr::pathOptABCMaxDeviation)->setValue(v);
    if (ok)
        emitAfterUnlock(&Params::maxDeviationABCChanged_SIG, v);
    return ok;
}

bool Params::isMakeSegDbgFile() const
{
    syncHotValues();
    return m_hotMakeSegDbgFile.load();
}

void Params::setMakeSegDbgFile(bool on)
{
    StoreLock lock(this);
    // This flag has a hot copy as well, which must not outlive the value written on the next line.
    m_hotStale.store(true);
    p(paramnr::makeSegDbgFile)->setValue(on ? 1 : 0);
    emitAfterUnlock(&Params::makeExecSegDbgFileChanged_SIG, on);
}

// ---------------------------------------------------------------- canned cycles

double Params::getCannedCycleRPlane() const
{
    StoreLock lock(this);
    return val(paramnr::cannedCycleRPlane);
}

void Params::setCannedCycleRPlane(double v)
{
    StoreLock lock(this);
    p(paramnr::cannedCycleRPlane)->setValue(v);
    emitAfterUnlock(&Params::cannedCycleRPlaneChanged_SIG, val(paramnr::cannedCycleRPlane));
}

double Params::getCannedCyclePos() const
{
    StoreLock lock(this);
    return val(paramnr::cannedCyclePos);
}

void Params::setCannedCyclePos(double v)
{
    StoreLock lock(this);
    p(paramnr::cannedCyclePos)->setValue(v);
    emitAfterUnlock(&Params::cannedCyclePosChanged_SIG, v);
}

double Params::getCannedCycleWaitTime() const
{
    StoreLock lock(this);
    return val(paramnr::cannedCycleWaitTime);
}

void Params::setCannedCycleWaitTime(double v)
{
    StoreLock lock(this);
    p(paramnr::cannedCycleWaitTime)->setValue(v);
    emitAfterUnlock(&Params::cannedCycleWaitTimeChanged_SIG, v);
}

double Params::getCannedCyclePeck() const
{
    StoreLock lock(this);
    return val(paramnr::cannedCyclePeck);
}

void Params::setCannedCyclePeck(double v)
{
    StoreLock lock(this);
    p(paramnr::cannedCyclePeck)->setValue(v);
    emitAfterUnlock(&Params::cannedCyclePeckChanged_SIG, v);
}

double Params::getCannedCyclePeckTolerance() const
{
    StoreLock lock(this);
    return val(paramnr::cannedCyclePeckTolerance);
}

bool Params::setCannedCyclePeckTolerance(double v)
{
    StoreLock lock(this);
    const bool ok = p(paramnr::cannedCyclePeckTolerance)->setValue(v);
    emitAfterUnlock(&Params::cannedCyclePeckToleranceChanged_SIG, v);
    return ok;
}

double Params::getCannedCycleInitPlane() const
{
    StoreLock lock(this);
    return val(paramnr::cannedCycleInitPlane);
}

void Params::setCannedCycleInitPlane(double v)
{
    StoreLock lock(this);
    p(paramnr::cannedCycleInitPlane)->setValue(v);
    emitAfterUnlock(&Params::cannedCycleInitPlaneChanged_SIG, val(paramnr::cannedCycleInitPlane));
}

// ---------------------------------------------------------------- G68

bool Params::isG68Active() const
{
    StoreLock lock(this);
    return equals(paramnr::g68Active, 68);
}

// The state is held as a G number, 68 for active and 69 for not active, rather than as 0 or 1.
// isG68Active tests for 68, so any other content counts as not active.
void Params::setG68Active(bool active)
{
    StoreLock lock(this);
    if (active)
        p(paramnr::g68Active)->setValue(68, QStringLiteral("active"));
    else
        p(paramnr::g68Active)->setValue(69, QStringLiteral("non active"));
    emitAfterUnlock(&Params::G68ActiveChanged_SIG, isG68Active());
}

Vector3 Params::getG68Center() const
{
    StoreLock lock(this);
    return Vector3(val(paramnr::g68CenterX), val(paramnr::g68CenterX + 1), val(paramnr::g68CenterX + 2));
}

void Params::setG68Center(const Vector3 &c)
{
    StoreLock lock(this);
    // The centre occupies three consecutive parameters from g68CenterX. One lock spans the three
    // writes, so a reader that takes the lock, as getG68Center does, can't see a mix of old and
    // new coordinates.
    for (int a = 0; a < 3; ++a)
        p(paramnr::g68CenterX + a)->setValue(c.value(a));
    emitAfterUnlock(&Params::G68CenterChanged_SIG, c);
}

double Params::getG68Angle() const
{
    StoreLock lock(this);
    return val(paramnr::g68Angle);
}

void Params::setG68Angle(double degrees)
{
    StoreLock lock(this);
    p(paramnr::g68Angle)->setValue(degrees);
    emitAfterUnlock(&Params::G68AngleChanged_SIG, val(paramnr::g68Angle));
}

Plane Params::getG68Plane() const
{
    return readPlane(paramnr::g68Plane);
}

void Params::setG68Plane(Plane plane)
{
    StoreLock lock(this);
    writePlane(paramnr::g68Plane, plane);
    emitAfterUnlock(&Params::G68PlaneChanged, plane);
}

// ---------------------------------------------------------------- probing

Vector6 Params::getProbeProgPos() const
{
    StoreLock lock(this);
    return readVector(paramnr::probeProgPosX);
}

void Params::setProbeProgPos(const Vector6 &pos)
{
    StoreLock lock(this);
    writeVector(paramnr::probeProgPosX, pos);
    emitAfterUnlock(&Params::probePosChanged_SIG, pos);
}

Vector6 Params::getProbeAbsPos() const
{
    StoreLock lock(this);
    return readVector(paramnr::probeAbsPosX);
}

void Params::setProbeAbsPos(const Vector6 &pos)
{
    StoreLock lock(this);
    writeVector(paramnr::probeAbsPosX, pos);
    emitAfterUnlock(&Params::probePosChanged_SIG, pos);
}

bool Params::isProbeSuccess() const
{
    StoreLock lock(this);
    // The setter writes exactly 1 or 0. The threshold makes the test independent of exact
    // floating-point equality: 0.9 counts as success, 0.4 does not.
    return val(paramnr::probeSuccess) > 0.5;
}

void Params::setProbeSuccess(bool success)
{
    StoreLock lock(this);
    p(paramnr::probeSuccess)->setValue(success ? 1 : 0);
    emitAfterUnlock(&Params::probeSuccessChanged_SIG, success);
}

// ---------------------------------------------------------------- debug points

int Params::getDbgPtParamNr(DbgPtType kind, int axis)
{
    // Each kind has a block of 20 numbers and each axis three of them: value, segment type and
    // line. Kind 2, axis 3 starts at dbgPoints + 40 + 9 = dbgPoints + 49, with the type at + 50
    // and the line at + 51. Six axes use 18 numbers, so the last two of a block stay free. There
    // is no range check here; callers check first.
    return paramnr::dbgPoints + 20 * static_cast<int>(kind) + 3 * axis;
}

namespace {
// Relies on the enum order, with DBG_GEN_POS_MAX as the lowest and DBG_SENT_VEL_MIN as the highest
// kind. Without this check an axis of 7 would give offset 21, which belongs to the next kind.
bool isDbgPt(DbgPtType kind, int axis)
{
    return kind >= DBG_GEN_POS_MAX && kind <= DBG_SENT_VEL_MIN && axis >= 0 && axis <= 5;
}
} // namespace

// An unknown kind or axis is dropped silently, before the lock is taken. Value, segment type and
// line are written under one lock so that they describe the same point.
void Params::setDbgPoint(DbgPtType kind, int axis, double value, int segType, int line)
{
    if (!isDbgPt(kind, axis))
        return;
    StoreLock lock(this);
    const int nr = getDbgPtParamNr(kind, axis);
    p(nr)->setValue(value);
    p(nr + 1)->setValue(segType, pathSegmentTypeName(segType));
    p(nr + 2)->setValue(line);
    emitAfterUnlock(&Params::dbgPtChanged_SIG, kind, axis, value);
}

double Params::getDbgPtValue(DbgPtType kind, int axis) const
{
    if (!isDbgPt(kind, axis))
        return 0.0;
    StoreLock lock(this);
    return val(getDbgPtParamNr(kind, axis));
}

// Fills the caller's array, first index kind and second index axis. The single lock makes the 24
// values one consistent snapshot. No isDbgPt check is needed as the loops stay within kinds 0 to 3
// and axes 0 to 5.
void Params::getDbgPtValues(double values[4][6]) const
{
    StoreLock lock(this);
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 6; ++i)
            values[k][i] = val(getDbgPtParamNr(static_cast<DbgPtType>(k), i));
    }
}

// Holds one lock around the whole batch, so getDbgPtValues sees either none or all of it. Entries
// with an invalid kind or axis are skipped by setDbgPoint and the others are still written. A
// count of 0 or less writes nothing.
void Params::setDbgPoints(const DbgPointWrite *writes, int count)
{
    StoreLock lock(this);
    for (int n = 0; n < count; ++n)
        setDbgPoint(writes[n].kind, writes[n].axis, writes[n].value, writes[n].segType, writes[n].line);
}

int Params::getDbgPtSegType(DbgPtType kind, int axis) const
{
    if (!isDbgPt(kind, axis))
        return TP_EMPTY;
    StoreLock lock(this);
    int type = TP_EMPTY;
    // roundedToInt runs as the condition, before the branch reads type, so type is already filled
    // there. A stored value without a matching integer gives TP_EMPTY. getDbgPtLine does the same
    // with 0 as its fallback.
    return roundedToInt(val(getDbgPtParamNr(kind, axis) + 1), &type) ? type : TP_EMPTY;
}

int Params::getDbgPtLine(DbgPtType kind, int axis) const
{
    if (!isDbgPt(kind, axis))
        return 0;
    StoreLock lock(this);
    int line = 0;
    return roundedToInt(val(getDbgPtParamNr(kind, axis) + 2), &line) ? line : 0;
}

// ---------------------------------------------------------------- the general write's routing

Params::SpecialWrite Params::applySpecialParam(int nr, double x)
{
    // Codes are compared with a tolerance, since they arrive as double: 17.000001 still selects
    // XY, while 17.4 matches neither 17 nor 18.
    auto is = [x](double v) {
        return std::fabs(x - v) < 1e-5;
    };
    // The numbers held as integers take the nearest one; a value that has none is refused.
    int rounded = 0;
    // Computed for every number, but only the integer cases below look at the result. The other
    // cases must not depend on it, since their values may have fractions.
    const bool integral = roundedToInt(x, &rounded);
    auto refuse = [nr, x]() {
        qCWarning(lcParams) << "Param nr" << nr << "takes an integer, not" << x;
        return SpecialWrite::Refused;
    };

    switch (nr) {
    case paramnr::plane:
        // Values other than 17 and 18 fall through to YZ, the same rule as in readPlane.
        setPlane(is(17) ? PLANE_XY : is(18) ? PLANE_XZ : PLANE_YZ);
        return SpecialWrite::Applied;
    case paramnr::distanceMode:
        setDistanceMode(is(91) ? 1 : 0);
        return SpecialWrite::Applied;
    case paramnr::units:
        setUnits(is(21) ? UNITS_MM : UNITS_INCH);
        return SpecialWrite::Applied;
    case paramnr::cannedCycleReturn:
        setCannedCycleReturnMode(is(98) ? 1 : 0);
        return SpecialWrite::Applied;
    case paramnr::cannedCycleRPlane:
        setCannedCycleRPlane(x);
        return SpecialWrite::Applied;
    case paramnr::cannedCyclePos:
        setCannedCyclePos(x);
        return SpecialWrite::Applied;
    case paramnr::cannedCycleWaitTime:
        setCannedCycleWaitTime(x);
        return SpecialWrite::Applied;
    case paramnr::cannedCyclePeck:
        setCannedCyclePeck(x);
        return SpecialWrite::Applied;
    case paramnr::cannedCyclePeckTolerance:
        setCannedCyclePeckTolerance(x);
        return SpecialWrite::Applied;
    case paramnr::cannedCycleInitPlane:
        setCannedCycleInitPlane(x);
        return SpecialWrite::Applied;
    case paramnr::g68Active:
        setG68Active(is(68));
        return SpecialWrite::Applied;
    case paramnr::g68Angle:
        setG68Angle(x);
        return SpecialWrite::Applied;
    case paramnr::g68Plane:
        setG68Plane(is(17) ? PLANE_XY : is(18) ? PLANE_XZ : PLANE_YZ);
        return SpecialWrite::Applied;
    case paramnr::probeSuccess:
        // Flags written as numbers count as set unless they are 0 within the tolerance, so 2 or -1
        // also means true.
        setProbeSuccess(!is(0));
        return SpecialWrite::Applied;
    case paramnr::g92Active:
        if (!integral)
            return refuse();
        // Works on the rounded number: 2 switches it on, while 0 and negative values switch it
        // off.
        setG92Active(rounded >= 1);
        return SpecialWrite::Applied;
    case paramnr::workOffsetNr:
        if (!integral)
            return refuse();
        setWorkOffsetNr(rounded);
        return SpecialWrite::Applied;
    case paramnr::selectedTool:
        if (!integral)
            return refuse();
        setSelectedToolNr_SLOT(rounded);
        return SpecialWrite::Applied;
    case paramnr::spindleTool:
        if (!integral)
            return refuse();
        setSpindleToolNr(rounded);
        return SpecialWrite::Applied;
    case paramnr::toolNrOffset:
        if (!integral)
            return refuse();
        setToolNrOffset(rounded);
        return SpecialWrite::Applied;
    case paramnr::nativeUnits:
        // Writing this parameter by number always resets the wear, so the wear of the whole tool
        // table is lost even if the units stay the same.
        setNativeUnits(is(21) ? UNITS_MM : UNITS_INCH, true);
        return SpecialWrite::Applied;
    case paramnr::precision:
        setPrecision(x);
        return SpecialWrite::Applied;
    case paramnr::feedrate:
        setFeedrate(x);
        return SpecialWrite::Applied;
    case paramnr::spindleSpeed:
        setSpindleSpeed(x);
        return SpecialWrite::Applied;
    case paramnr::ijkMode:
        setIjkMode(!is(0));
        return SpecialWrite::Applied;
    case paramnr::dispPosType:
        setDispPosType(!is(1));
        return SpecialWrite::Applied;
    case paramnr::makeSegDbgFile:
        setMakeSegDbgFile(!is(0));
        return SpecialWrite::Applied;
    default:
        // Not one of the single numbers. The checks below handle the blocks, where the position
        // within the block selects an axis or a field.
        break;
    }

    // The setter takes the whole centre, so the current one is read, the addressed component
    // replaced and the result written back. The vector blocks below use the same pattern; one
    // numbered write thus announces the complete vector.
    if (nr >= paramnr::g68CenterX && nr <= paramnr::g68CenterX + 2) {
        Vector3 c = getG68Center();
        c.at(nr - paramnr::g68CenterX) = x;
        setG68Center(c);
        return SpecialWrite::Applied;
    }
    if ((nr >= paramnr::probeProgPosX && nr <= paramnr::probeProgPosX + 5)
        || (nr >= paramnr::probeAbsPosX && nr <= paramnr::probeAbsPosX + 5)) {
        // The outer condition already limits nr to one of the two blocks, so one comparison tells
        // them apart. This holds only while the program block lies below the absolute one. The G28
        // and G30 blocks below rely on the same order.
        const bool prog = nr <= paramnr::probeProgPosX + 5;
        Vector6 v = prog ? getProbeProgPos() : getProbeAbsPos();
        v.at(nr - (prog ? paramnr::probeProgPosX : paramnr::probeAbsPosX)) = x;
        if (prog)
            setProbeProgPos(v);
        else
            setProbeAbsPos(v);
        return SpecialWrite::Applied;
    }
    if ((nr >= paramnr::g28HomeX && nr <= paramnr::g28HomeX + 5)
        || (nr >= paramnr::g30HomeX && nr <= paramnr::g30HomeX + 5)) {
        const bool g28 = nr <= paramnr::g28HomeX + 5;
        Vector6 v = g28 ? getG28HomePos() : getG30HomePos();
        v.at(nr - (g28 ? paramnr::g28HomeX : paramnr::g30HomeX)) = x;
        if (g28)
            setG28HomePos(v);
        else
            setG30HomePos(v);
        return SpecialWrite::Applied;
    }
    if (nr >= paramnr::g92OffsetX && nr <= paramnr::g92OffsetX + 5) {
        Vector6 v = getActiveG92Offset();
        v.at(nr - paramnr::g92OffsetX) = x;
        setG92Offset(v);
        return SpecialWrite::Applied;
    }
    // Work offsets 1 to 9 each own 20 numbers, of which the first six are axes. workOffsetBase +
    // 45 gives n = 2 and a = 5, the last axis of offset 2.
    if (nr >= paramnr::workOffsetBase + 20 && nr <= paramnr::workOffsetBase + 20 * 9 + 5) {
        const int n = (nr - paramnr::workOffsetBase) / 20;
        const int a = (nr - paramnr::workOffsetBase) % 20;
        if (a <= 5) {
            Vector6 v = getOffsetBase(n);
            v.at(a) = x;
            setOffsetBase(n, v);
            return SpecialWrite::Applied;
        }
        // Numbers between the axes of two offsets, such as workOffsetBase + 47 with a = 7, have no
        // typed setter and are handed back to the caller.
        return SpecialWrite::NotSpecial;
    }
    // Starts at tool 1 and ends with the last field of tool m_toolCount. The numbers of tool 0,
    // toolTable to toolTable + 7, are left out, since the tool setters refuse that tool.
    if (nr >= paramnr::toolTable + 8 && nr <= paramnr::toolTable + 7 + 8 * m_toolCount) {
        const int t = (nr - paramnr::toolTable) / 8;
        // toolTable + 21 gives tool 2, field 5, which is the wear of axis 1. Using the setters
        // matters here: a new offset or diameter also clears the wear that belongs to it.
        const int field = (nr - paramnr::toolTable) % 8;
        switch (field) {
        case 0:
            // Field 0 is the length, which the setters address as axis 2. X and Y follow in fields
            // 2 and 3, hence the subtraction of 2 there.
            setToolAxisOffset(2, t, x);
            break;
        case 1:
            setToolDiameter(t, x);
            break;
        case 2:
        case 3:
            setToolAxisOffset(field - 2, t, x);
            break;
        case 4:
        case 5:
        case 6:
            setToolAxisWearOffset(field - 4, t, x);
            break;
        default:
            // The remainder can't exceed 7, so only field 7 ends up here.
            setToolDiameterWear(t, x);
            break;
        }
        return SpecialWrite::Applied;
    }
    return SpecialWrite::NotSpecial;
}

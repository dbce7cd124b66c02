// Typed accessors of the modal G-code state and machine values, and the general write's routing
// of those numbers to them.
#include "params/params.h"

#include "segments/pathsegment.h"

#include <QMutexLocker>
#include <cmath>

// ---------------------------------------------------------------- modal state

void Params::setMotionMode(GCode kind)
{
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
    QMutexLocker lock(&m_mutex);
    p(4001)->setValue(g, QStringLiteral("G") + QString::number(g));
    Q_EMIT actualGChanged_SIG(kind);
}

Plane Params::readPlane(int nr) const
{
    QMutexLocker lock(&m_mutex);
    return equals(nr, 17) ? PLANE_XY : equals(nr, 18) ? PLANE_XZ : PLANE_YZ;
}

void Params::writePlane(int nr, Plane plane)
{
    QMutexLocker lock(&m_mutex);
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
    return readPlane(4002);
}

void Params::setPlane(Plane plane)
{
    QMutexLocker lock(&m_mutex);
    writePlane(4002, plane);
    Q_EMIT planeChanged_SIG(plane);
}

MoveType Params::getDistanceMode() const
{
    QMutexLocker lock(&m_mutex);
    return equals(4003, 91) ? MOVE_INCREMENTAL : MOVE_ABSOLUTE;
}

void Params::setDistanceMode(int mode)
{
    QMutexLocker lock(&m_mutex);
    if (mode == 1)
        p(4003)->setValue(91, QStringLiteral("incr"));
    else
        p(4003)->setValue(90, QStringLiteral("abs"));
    Q_EMIT moveTypeChanged_SIG(getDistanceMode());
}

UnitType Params::getUnits() const
{
    QMutexLocker lock(&m_mutex);
    return equals(4006, 21) ? UNITS_MM : UNITS_INCH;
}

void Params::setUnits(UnitType units)
{
    QMutexLocker lock(&m_mutex);
    if (units != UNITS_MM)
        p(4006)->setValue(20, QStringLiteral("inch"));
    else
        p(4006)->setValue(21, QStringLiteral("mm"));
    Q_EMIT unitsChanged_SIG(units);
    emitDispPositions();
    emitProgPositions();
}

UnitType Params::getNativeUnits() const
{
    QMutexLocker lock(&m_mutex);
    return equals(9000, 21) ? UNITS_MM : UNITS_INCH;
}

void Params::setNativeUnits(UnitType units, bool resetWear)
{
    QMutexLocker lock(&m_mutex);
    if (units == UNITS_INCH)
        p(9000)->setValue(20, QStringLiteral("inch"));
    else
        p(9000)->setValue(21, QStringLiteral("mm"));
    Q_EMIT baseUnitsChanged_SIG(units);
    emitDispPositions();
    emitProgPositions();
    if (!resetWear)
        return;
    const double w = getWearOffsetLimit();
    for (int t = 1; t <= m_toolCount; ++t) {
        for (int axis = 0; axis < 3; ++axis)
            setToolAxisWearOffset(axis, t, 0.0);
        setToolDiameterWear(t, 0.0);
        for (int nr = 6014 + 8 * t; nr <= 6017 + 8 * t; ++nr) {
            p(nr)->setMin(-w);
            p(nr)->setMax(w);
        }
    }
}

CannedCycleReturn Params::getCannedCycleReturnMode() const
{
    QMutexLocker lock(&m_mutex);
    return equals(4007, 98) ? CCR_INIT_LEVEL : CCR_R_PLANE;
}

void Params::setCannedCycleReturnMode(int mode)
{
    QMutexLocker lock(&m_mutex);
    if (mode == 1)
        p(4007)->setValue(98, QStringLiteral("init level"));
    else
        p(4007)->setValue(99, QStringLiteral("r-plane"));
    Q_EMIT cannedCycleReturnChanged_SIG(getCannedCycleReturnMode());
}

IJKMode Params::getIjkMode() const
{
    QMutexLocker lock(&m_mutex);
    return equals(9006, 0) ? IJK_RELATIVE : IJK_ABSOLUTE;
}

void Params::setIjkMode(bool absolute)
{
    QMutexLocker lock(&m_mutex);
    if (absolute)
        p(9006)->setValue(1, QStringLiteral("abs"));
    else
        p(9006)->setValue(0, QStringLiteral("rel"));
    Q_EMIT ijkModeChanged_SIG(absolute ? IJK_ABSOLUTE : IJK_RELATIVE);
}

bool Params::isFro100() const
{
    QMutexLocker lock(&m_mutex);
    return equals(9007, 1);
}

void Params::setFro100(bool on)
{
    QMutexLocker lock(&m_mutex);
    if (on)
        p(9007)->setValue(1, QStringLiteral("yes"));
    else
        p(9007)->setValue(0, QStringLiteral("no"));
    Q_EMIT fro100Changed_SIG(on);
}

XAxisMode Params::getXAxisMode() const
{
    QMutexLocker lock(&m_mutex);
    return equals(9008, 1) ? X_AXIS_DIAMETER : X_AXIS_RADIUS;
}

void Params::setXAxisMode(int mode)
{
    QMutexLocker lock(&m_mutex);
    if (mode == 1)
        p(9008)->setValue(1, QStringLiteral("diameter mode"));
    else
        p(9008)->setValue(0, QStringLiteral("radius mode"));
    Q_EMIT xAxisModeChanged_SIG(mode == 1 ? X_AXIS_DIAMETER : X_AXIS_RADIUS);
    Q_EMIT dispPositionChanged_SIG(getDispPosition());
}

double Params::getPrecision() const
{
    QMutexLocker lock(&m_mutex);
    return val(9001);
}

void Params::setPrecision(double v)
{
    QMutexLocker lock(&m_mutex);
    p(9001)->setValue(v);
    Q_EMIT precisionChanged_SIG(val(9001));
}

double Params::getFeedrate() const
{
    QMutexLocker lock(&m_mutex);
    return val(9002);
}

bool Params::setFeedrate(double v)
{
    QMutexLocker lock(&m_mutex);
    const bool ok = p(9002)->setValue(v);
    Q_EMIT feedrateChanged_SIG(val(9002));
    return ok;
}

double Params::getSpindleSpeed() const
{
    QMutexLocker lock(&m_mutex);
    return val(9003);
}

bool Params::setSpindleSpeed(double v)
{
    QMutexLocker lock(&m_mutex);
    p(9003)->setValue(v);
    Q_EMIT spindleSpeedChanged_SIG(val(9003));
    return true;
}

float Params::getJogVelPerc() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<float>(val(9004));
}

void Params::setJogVelPerc(float v)
{
    QMutexLocker lock(&m_mutex);
    p(9004)->setValue(v);
    Q_EMIT jogVelPercChanged_SIG(static_cast<float>(val(9004)));
}

double Params::getJogVelLim() const
{
    QMutexLocker lock(&m_mutex);
    return val(9005);
}

void Params::setJogVelLim(double v)
{
    QMutexLocker lock(&m_mutex);
    p(9005)->setValue(v);
    Q_EMIT jogVelLimChanged_SIG(val(9005));
}

LaserMode Params::getLaserMode() const
{
    QMutexLocker lock(&m_mutex);
    if (equals(4020, 1))
        return LASER_IMAGE;
    if (equals(4020, 2))
        return LASER_MANUAL;
    if (equals(4020, 3))
        return LASER_CUT;
    return LASER_OFF;
}

void Params::setLaserMode(LaserMode mode)
{
    QMutexLocker lock(&m_mutex);
    switch (mode) {
    case LASER_OFF:
        p(4020)->setValue(0, QStringLiteral("Off"));
        break;
    case LASER_IMAGE:
        p(4020)->setValue(1, QStringLiteral("Image"));
        break;
    case LASER_CUT:
        p(4020)->setValue(3, QStringLiteral("Cut"));
        break;
    case LASER_MANUAL:
        p(4020)->setValue(2, QStringLiteral("Manual"));
        break;
    default:
        return; // not a laser mode: nothing to store or announce
    }
    Q_EMIT laserModeChanged_SIG(mode);
}

double Params::getLaserManualOut() const
{
    QMutexLocker lock(&m_mutex);
    return val(4021);
}

void Params::setLaserManualOut(double v)
{
    QMutexLocker lock(&m_mutex);
    p(4021)->setValue(v);
    Q_EMIT laserManualOutChanged_SIG(v);
}

double Params::getPathOptXYZMaxDeviation() const
{
    QMutexLocker lock(&m_mutex);
    return val(4150);
}

bool Params::setPathOptXYZMaxDeviation(double v)
{
    QMutexLocker lock(&m_mutex);
    const bool ok = p(4150)->setValue(v);
    if (ok)
        Q_EMIT maxDeviationXYZChanged_SIG(v);
    return ok;
}

double Params::getPathOptABCMaxDeviation() const
{
    QMutexLocker lock(&m_mutex);
    return val(4151);
}

bool Params::setPathOptABCMaxDeviation(double v)
{
    QMutexLocker lock(&m_mutex);
    const bool ok = p(4151)->setValue(v);
    if (ok)
        Q_EMIT maxDeviationABCChanged_SIG(v);
    return ok;
}

bool Params::isMakeSegDbgFile() const
{
    QMutexLocker lock(&m_mutex);
    return val(10200) > 0.5;
}

void Params::setMakeSegDbgFile(bool on)
{
    QMutexLocker lock(&m_mutex);
    p(10200)->setValue(on ? 1 : 0);
    Q_EMIT makeExecSegDbgFileChanged_SIG(on);
}

// ---------------------------------------------------------------- canned cycles

double Params::getCannedCycleRPlane() const
{
    QMutexLocker lock(&m_mutex);
    return val(4008);
}

void Params::setCannedCycleRPlane(double v)
{
    QMutexLocker lock(&m_mutex);
    p(4008)->setValue(v);
    Q_EMIT cannedCycleRPlaneChanged_SIG(val(4008));
}

double Params::getCannedCyclePos() const
{
    QMutexLocker lock(&m_mutex);
    return val(4009);
}

void Params::setCannedCyclePos(double v)
{
    QMutexLocker lock(&m_mutex);
    p(4009)->setValue(v);
    Q_EMIT cannedCyclePosChanged_SIG(v);
}

double Params::getCannedCycleWaitTime() const
{
    QMutexLocker lock(&m_mutex);
    return val(4010);
}

void Params::setCannedCycleWaitTime(double v)
{
    QMutexLocker lock(&m_mutex);
    p(4010)->setValue(v);
    Q_EMIT cannedCycleWaitTimeChanged_SIG(v);
}

double Params::getCannedCyclePeck() const
{
    QMutexLocker lock(&m_mutex);
    return val(4011);
}

void Params::setCannedCyclePeck(double v)
{
    QMutexLocker lock(&m_mutex);
    p(4011)->setValue(v);
    Q_EMIT cannedCyclePeckChanged_SIG(v);
}

double Params::getCannedCyclePeckTolerance() const
{
    QMutexLocker lock(&m_mutex);
    return val(4012);
}

bool Params::setCannedCyclePeckTolerance(double v)
{
    QMutexLocker lock(&m_mutex);
    const bool ok = p(4012)->setValue(v);
    Q_EMIT cannedCyclePeckToleranceChanged_SIG(v);
    return ok;
}

double Params::getCannedCycleInitPlane() const
{
    QMutexLocker lock(&m_mutex);
    return val(4013);
}

void Params::setCannedCycleInitPlane(double v)
{
    QMutexLocker lock(&m_mutex);
    p(4013)->setValue(v);
    Q_EMIT cannedCycleInitPlaneChanged_SIG(val(4013));
}

// ---------------------------------------------------------------- G68

bool Params::isG68Active() const
{
    QMutexLocker lock(&m_mutex);
    return equals(4030, 68);
}

void Params::setG68Active(bool active)
{
    QMutexLocker lock(&m_mutex);
    if (active)
        p(4030)->setValue(68, QStringLiteral("active"));
    else
        p(4030)->setValue(69, QStringLiteral("non active"));
    Q_EMIT G68ActiveChanged_SIG(isG68Active());
}

Vector3 Params::getG68Center() const
{
    QMutexLocker lock(&m_mutex);
    return Vector3(val(4031), val(4032), val(4033));
}

void Params::setG68Center(const Vector3 &c)
{
    QMutexLocker lock(&m_mutex);
    for (int a = 0; a < 3; ++a)
        p(4031 + a)->setValue(c.value(a));
    Q_EMIT G68CenterChanged_SIG(c);
}

double Params::getG68Angle() const
{
    QMutexLocker lock(&m_mutex);
    return val(4034);
}

void Params::setG68Angle(double degrees)
{
    QMutexLocker lock(&m_mutex);
    p(4034)->setValue(degrees);
    Q_EMIT G68AngleChanged_SIG(val(4034));
}

Plane Params::getG68Plane() const
{
    return readPlane(4035);
}

void Params::setG68Plane(Plane plane)
{
    QMutexLocker lock(&m_mutex);
    writePlane(4035, plane);
    Q_EMIT G68PlaneChanged(plane);
}

// ---------------------------------------------------------------- probing

Vector6 Params::getProbeProgPos() const
{
    QMutexLocker lock(&m_mutex);
    return readVector(5061);
}

void Params::setProbeProgPos(const Vector6 &pos)
{
    QMutexLocker lock(&m_mutex);
    writeVector(5061, pos);
    Q_EMIT probePosChanged_SIG(pos);
}

Vector6 Params::getProbeAbsPos() const
{
    QMutexLocker lock(&m_mutex);
    return readVector(5081);
}

void Params::setProbeAbsPos(const Vector6 &pos)
{
    QMutexLocker lock(&m_mutex);
    writeVector(5081, pos);
    Q_EMIT probePosChanged_SIG(pos);
}

bool Params::isProbeSuccess() const
{
    QMutexLocker lock(&m_mutex);
    return val(5060) > 0.5;
}

void Params::setProbeSuccess(bool success)
{
    QMutexLocker lock(&m_mutex);
    p(5060)->setValue(success ? 1 : 0);
    Q_EMIT probeSuccessChanged_SIG(success);
}

// ---------------------------------------------------------------- debug points

int Params::getDbgPtParamNr(DbgPtType kind, int axis)
{
    return 10220 + 20 * static_cast<int>(kind) + 3 * axis;
}

namespace {
bool isDbgPt(DbgPtType kind, int axis)
{
    return kind >= DBG_GEN_POS_MAX && kind <= DBG_SENT_VEL_MIN && axis >= 0 && axis <= 5;
}
} // namespace

void Params::setDbgPoint(DbgPtType kind, int axis, double value, int segType, int line)
{
    if (!isDbgPt(kind, axis))
        return;
    QMutexLocker lock(&m_mutex);
    const int nr = getDbgPtParamNr(kind, axis);
    p(nr)->setValue(value);
    p(nr + 1)->setValue(segType, PathSegment::typeName(segType));
    p(nr + 2)->setValue(line);
    Q_EMIT dbgPtChanged_SIG(kind, axis, value);
}

double Params::getDbgPtValue(DbgPtType kind, int axis) const
{
    if (!isDbgPt(kind, axis))
        return 0.0;
    QMutexLocker lock(&m_mutex);
    return val(getDbgPtParamNr(kind, axis));
}

int Params::getDbgPtSegType(DbgPtType kind, int axis) const
{
    if (!isDbgPt(kind, axis))
        return TP_EMPTY;
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(roundHalfUp(val(getDbgPtParamNr(kind, axis) + 1)));
}

int Params::getDbgPtLine(DbgPtType kind, int axis) const
{
    if (!isDbgPt(kind, axis))
        return 0;
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(roundHalfUp(val(getDbgPtParamNr(kind, axis) + 2)));
}

// ---------------------------------------------------------------- the general write's routing

bool Params::applySpecialParam(int nr, double x)
{
    auto is = [x](double v) {
        return std::fabs(x - v) < 1e-5;
    };
    const int rounded = static_cast<int>(roundHalfUp(x));

    switch (nr) {
    case 4002:
        setPlane(is(17) ? PLANE_XY : is(18) ? PLANE_XZ : PLANE_YZ);
        return true;
    case 4003:
        setDistanceMode(is(91) ? 1 : 0);
        return true;
    case 4006:
        setUnits(is(21) ? UNITS_MM : UNITS_INCH);
        return true;
    case 4007:
        setCannedCycleReturnMode(is(98) ? 1 : 0);
        return true;
    case 4008:
        setCannedCycleRPlane(x);
        return true;
    case 4009:
        setCannedCyclePos(x);
        return true;
    case 4010:
        setCannedCycleWaitTime(x);
        return true;
    case 4011:
        setCannedCyclePeck(x);
        return true;
    case 4012:
        setCannedCyclePeckTolerance(x);
        return true;
    case 4013:
        setCannedCycleInitPlane(x);
        return true;
    case 4030:
        setG68Active(is(68));
        return true;
    case 4034:
        setG68Angle(x);
        return true;
    case 4035:
        setG68Plane(is(17) ? PLANE_XY : is(18) ? PLANE_XZ : PLANE_YZ);
        return true;
    case 5060:
        setProbeSuccess(!is(0));
        return true;
    case 5210:
        setG92Active(rounded >= 1);
        return true;
    case 5220:
        setWorkOffsetNr(rounded);
        return true;
    case 6000:
        setSelectedToolNr_SLOT(rounded);
        return true;
    case 6002:
        setSpindleToolNr(rounded);
        return true;
    case 6003:
        setToolNrOffset(rounded);
        return true;
    case 9000:
        setNativeUnits(is(21) ? UNITS_MM : UNITS_INCH, true);
        return true;
    case 9001:
        setPrecision(x);
        return true;
    case 9002:
        setFeedrate(x);
        return true;
    case 9003:
        setSpindleSpeed(x);
        return true;
    case 9006:
        setIjkMode(!is(0));
        return true;
    case 10120:
        setDispPosType(!is(1));
        return true;
    case 10200:
        setMakeSegDbgFile(!is(0));
        return true;
    default:
        break;
    }

    if (nr >= 4031 && nr <= 4033) {
        Vector3 c = getG68Center();
        c.at(nr - 4031) = x;
        setG68Center(c);
        return true;
    }
    if ((nr >= 5061 && nr <= 5066) || (nr >= 5081 && nr <= 5086)) {
        const bool prog = nr <= 5066;
        Vector6 v = prog ? getProbeProgPos() : getProbeAbsPos();
        v.at(nr - (prog ? 5061 : 5081)) = x;
        if (prog)
            setProbeProgPos(v);
        else
            setProbeAbsPos(v);
        return true;
    }
    if ((nr >= 5161 && nr <= 5166) || (nr >= 5181 && nr <= 5186)) {
        const bool g28 = nr <= 5166;
        Vector6 v = g28 ? getG28HomePos() : getG30HomePos();
        v.at(nr - (g28 ? 5161 : 5181)) = x;
        if (g28)
            setG28HomePos(v);
        else
            setG30HomePos(v);
        return true;
    }
    if (nr >= 5211 && nr <= 5216) {
        Vector6 v = getActiveG92Offset();
        v.at(nr - 5211) = x;
        setG92Offset(v);
        return true;
    }
    if (nr >= 5221 && nr <= 5386) {
        const int n = (nr - 5201) / 20;
        const int a = (nr - 5201) % 20;
        if (a <= 5) {
            Vector6 v = getOffsetBase(n);
            v.at(a) = x;
            setOffsetBase(n, v);
            return true;
        }
        return false;
    }
    if (nr >= 6010 + 8 && nr <= 6017 + 8 * m_toolCount) {
        const int t = (nr - 6010) / 8;
        const int field = (nr - 6010) % 8;
        switch (field) {
        case 0:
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
            setToolDiameterWear(t, x);
            break;
        }
        return true;
    }
    return false;
}

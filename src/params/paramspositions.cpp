// Reference, program and displayed positions, work offsets, G92 and the home positions.
#include "params/params.h"

#include "params/paramslog.h"
#include "device/devicedelegat.h"

#include <QDebug>
#include <QMutexLocker>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;

int workOffsetNr(int n, int axis)
{
    return 5201 + 20 * n + axis;
}
} // namespace

Vector6 Params::readVector(int firstNr) const
{
    Vector6 v;
    for (int a = 0; a < 6; ++a)
        v.at(a) = val(firstNr + a);
    return v;
}

void Params::writeVector(int firstNr, const Vector6 &v)
{
    for (int a = 0; a < 6; ++a)
        p(firstNr + a)->setValue(v.value(a));
}

// ---------------------------------------------------------------- positions

Vector6 Params::getRefPosition() const
{
    QMutexLocker lock(&m_mutex);
    return readVector(10021);
}

void Params::setRefPosition(const Vector6 &ref)
{
    QMutexLocker lock(&m_mutex);
    writeVector(10021, ref);
    Q_EMIT refPositionChanged_SIG(readVector(10021));
    emitDispPositions();
    emitProgPositions();
}

Vector6 Params::getTotalOffset() const
{
    QMutexLocker lock(&m_mutex);
    return getToolOffset(-1).plus(getWorkOffset()).plus(getActiveG92Offset()).plus(getToolWearOffset(-1));
}

double Params::getAxisOffset(int axis) const
{
    if (axis < 0 || axis > 5)
        return 0.0;
    return getTotalOffset().value(axis);
}

Vector6 Params::getProgPosition() const
{
    QMutexLocker lock(&m_mutex);
    return readVector(10021).minus(getTotalOffset());
}

double Params::getProgPositionAxis(int axis) const
{
    if (axis < 0 || axis > 5)
        return 0.0;
    return getProgPosition().value(axis);
}

Vector6 Params::refToProg(const Vector6 &ref) const
{
    return ref.minus(getTotalOffset());
}

double Params::refToProgAxis(int axis, double x) const
{
    if (axis < 0 || axis > 5)
        return 0.0;
    return x - getAxisOffset(axis);
}

Vector6 Params::progToRef(const Vector6 &prog) const
{
    return prog.plus(getTotalOffset());
}

double Params::progToRefAxis(int axis, double x) const
{
    if (axis < 0 || axis > 5)
        return 0.0;
    return x + getAxisOffset(axis);
}

DispPosType Params::getDispPosType() const
{
    QMutexLocker lock(&m_mutex);
    return equals(10120, 1) ? DISP_POS_REF : DISP_POS_PROG;
}

bool Params::isDispPosProg() const
{
    return getDispPosType() == DISP_POS_PROG;
}

bool Params::isDispPosRef() const
{
    return getDispPosType() == DISP_POS_REF;
}

void Params::setDispPosType(bool program)
{
    QMutexLocker lock(&m_mutex);
    if (program)
        p(10120)->setValue(0, QStringLiteral("prog"));
    else
        p(10120)->setValue(1, QStringLiteral("ref"));
    const DispPosType d = getDispPosType();
    Q_EMIT dispPosTypeChanged_SIG(d);
    Q_EMIT dispPosTypeChangedToRef_SIG(d == DISP_POS_REF);
    Q_EMIT dispPosTypeChangedToProg_SIG(d == DISP_POS_PROG);
    emitDispPositions();
}

void Params::setDispPosToRef_SLOT(bool ref)
{
    setDispPosType(!ref);
}

void Params::setDispPosToProg_SLOT(bool prog)
{
    setDispPosType(prog);
}

Vector6 Params::getDispPosition() const
{
    QMutexLocker lock(&m_mutex);
    Vector6 d;
    if (getDispPosType() == DISP_POS_PROG) {
        d = getProgPosition();
        if (equals(9008, 1))
            d.at(0) *= 2.0;
    } else {
        d = readVector(10021);
    }
    for (int a = 0; a < 6; ++a)
        d.at(a) = toCurrentUnitsAxis(a, d.value(a));
    return d;
}

double Params::getDispPositionAxis(int axis) const
{
    if (axis < 0 || axis > 5)
        return 0.0;
    return getDispPosition().value(axis);
}

// ---------------------------------------------------------------- coordinate systems

int Params::getWorkOffsetNr() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(roundHalfUp(val(5220)));
}

Vector6 Params::getOffsetBase(int n, bool *ok) const
{
    QMutexLocker lock(&m_mutex);
    const bool valid = checkMinMax(5220, n);
    if (ok)
        *ok = valid;
    if (!valid)
        return Vector6();
    return readVector(workOffsetNr(n, 0));
}

Vector6 Params::getWorkOffset() const
{
    QMutexLocker lock(&m_mutex);
    return getOffsetBase(getWorkOffsetNr());
}

double Params::getWorkOffsetAxis(int axis) const
{
    if (axis < 0 || axis > 5)
        return 0.0;
    return getWorkOffset().value(axis);
}

void Params::emitWorkOffsets()
{
    const Vector6 w = getWorkOffset();
    Q_EMIT workOffsetChanged_SIG(w);
    for (int a = 0; a < 6; ++a)
        Q_EMIT workOffsetChanged_SIG(a, w.value(a));
}

bool Params::setOffsetBase(int n, const Vector6 &offset)
{
    QMutexLocker lock(&m_mutex);
    if (!checkMinMax(5220, n))
        return false;
    if (!m_deviceDelegat) {
        qCWarning(lcParams) << Q_FUNC_INFO << "Device delegat not set";
        return false;
    }
    writeVector(workOffsetNr(n, 0), offset);
    Q_EMIT offsetBaseChanged_SIG(n, readVector(workOffsetNr(n, 0)));
    if (n == getWorkOffsetNr()) {
        emitWorkOffsets();
        emitDispPositions();
        emitProgPositions();
    }
    return true;
}

bool Params::setCurrentWorkOffsetBase(const Vector6 &offset)
{
    QMutexLocker lock(&m_mutex);
    return setOffsetBase(getWorkOffsetNr(), offset);
}

bool Params::setCurrentWorkOffset(int axis, double v)
{
    if (axis < 0 || axis > 5)
        return false;
    QMutexLocker lock(&m_mutex);
    Vector6 w = getWorkOffset();
    w.at(axis) = v;
    return setOffsetBase(getWorkOffsetNr(), w);
}

bool Params::setWorkOffsetNr(int n)
{
    QMutexLocker lock(&m_mutex);
    if (!p(5220)->setValue(n))
        return false;
    Q_EMIT offsetBaseNrChanged_SIG(n);
    emitWorkOffsets();
    emitDispPositions();
    emitProgPositions();
    Q_EMIT workNrOffsetChanged_SIG(n);
    return true;
}

bool Params::setWorkNrOffset(int n)
{
    QMutexLocker lock(&m_mutex);
    const bool ok = p(5220)->setValue(n);
    Q_EMIT workNrOffsetChanged_SIG(getWorkOffsetNr());
    emitWorkOffsets();
    emitDispPositions();
    emitProgPositions();
    return ok;
}

QString Params::getOffsetName(int n) const
{
    if (n < 1 || n > 9)
        return QString();
    QMutexLocker lock(&m_mutex);
    return m_offsetNames[n];
}

void Params::setOffsetName(int n, const QString &name)
{
    if (n < 1 || n > 9)
        return;
    QMutexLocker lock(&m_mutex);
    m_offsetNames[n] = name;
    Q_EMIT offsetNameChanged_SIG(n, name);
    Q_EMIT savedParamChanged_SIG();
}

double Params::getWorkOffsetNeededToReceiveProgPos(int axis, double progValue, bool inProgramUnits) const
{
    if (axis < 0 || axis > 5) {
        qCCritical(lcParams) << Q_FUNC_INFO << "axisNr: " << axis;
        return 0.0;
    }
    QMutexLocker lock(&m_mutex);
    // A rotary axis is touched off in degrees, whatever the program's length units.
    if (inProgramUnits)
        progValue = toNativeUnitsAxis(axis, progValue);
    // The wear is part of the total offset too; leaving it out would make the axis show the
    // requested value minus its wear.
    return readVector(10021).value(axis) - getToolOffset(-1).value(axis) - getActiveG92Offset().value(axis)
           - getToolWearOffset(-1).value(axis) - progValue;
}

bool Params::setProgPositionFromGui_SLOT(int axis, double value)
{
    QMutexLocker lock(&m_mutex);
    if (axis < 0 || axis > 5) {
        getWorkOffsetNeededToReceiveProgPos(axis, value, true);
        return false;
    }
    Vector6 w = getWorkOffset();
    w.at(axis) = getWorkOffsetNeededToReceiveProgPos(axis, value, true);
    return setOffsetBase(getWorkOffsetNr(), w);
}

// ---------------------------------------------------------------- G92

bool Params::isG92Active() const
{
    QMutexLocker lock(&m_mutex);
    return equals(5210, 1);
}

Vector6 Params::getG92Offset() const
{
    QMutexLocker lock(&m_mutex);
    return readVector(5211);
}

Vector6 Params::getActiveG92Offset() const
{
    QMutexLocker lock(&m_mutex);
    return isG92Active() ? readVector(5211) : Vector6();
}

void Params::setG92Active(bool active)
{
    QMutexLocker lock(&m_mutex);
    if (active)
        p(5210)->setValue(1, QStringLiteral("active"));
    else
        p(5210)->setValue(0, QStringLiteral("non active"));
    Q_EMIT G92OffsetActiveChanged_SIG(isG92Active());
    Q_EMIT G92OffsetChanged_SIG(getActiveG92Offset());
    emitDispPositions();
    emitProgPositions();
}

void Params::setG92Offset(const Vector6 &offset)
{
    QMutexLocker lock(&m_mutex);
    writeVector(5211, offset);
    Q_EMIT G92OffsetChanged_SIG(getActiveG92Offset());
    emitDispPositions();
    emitProgPositions();
}

// ---------------------------------------------------------------- G28 and G30

Vector6 Params::getG28HomePos() const
{
    QMutexLocker lock(&m_mutex);
    return readVector(5161);
}

Vector6 Params::getG30HomePos() const
{
    QMutexLocker lock(&m_mutex);
    return readVector(5181);
}

void Params::setHomePos(int firstNr, const Vector6 &pos)
{
    for (int a = 0; a < 6; ++a) {
        double x = pos.value(a);
        const QSharedPointer<MotionKitDescriptor> kit = m_deviceDelegat->getAxisMasterMotionKit(a);
        if (kit) {
            // The drive counts in its own unit: degrees on an angular axis.
            const bool angular = m_deviceDelegat->getAxisType(a) == axAngular;
            if (angular)
                x = x * 180.0 / kPi;
            const double s = roundHalfUp(m_deviceDelegat->getMotionKitStepsPerUnit(*kit));
            if (s > 0)
                x = roundHalfUp(s * x) / s;
            if (angular)
                x = x * kPi / 180.0;
        }
        p(firstNr + a)->setValue(x);
    }
}

void Params::setG28HomePos(const Vector6 &pos)
{
    QMutexLocker lock(&m_mutex);
    if (!m_deviceDelegat) {
        qCWarning(lcParams) << Q_FUNC_INFO << "Device delegat not set";
        return;
    }
    setHomePos(5161, pos);
    Q_EMIT G28HomePosChanged_SIG(readVector(5161));
}

void Params::setG30HomePos(const Vector6 &pos)
{
    QMutexLocker lock(&m_mutex);
    if (!m_deviceDelegat) {
        qCWarning(lcParams) << Q_FUNC_INFO << "Device delegat not set";
        return;
    }
    setHomePos(5181, pos);
    Q_EMIT G30HomePosChanged_SIG(readVector(5181));
}

// Reference, program and displayed positions, work offsets, G92 and the home positions.
#include "base/mathconstants.h"
#include "params/paramnumbers.h"
#include "params/params.h"
#include "params/paramslog.h"

#include "machine/axisfacts.h"

#include <QDebug>
#include <cmath>

namespace {

// System 3, axis 2 gives workOffsetBase + 62. Nothing is checked here, so n has to be tested by
// the caller. This is the number of an offset entry, not paramnr::workOffsetNr, which holds the
// selected system.
int workOffsetNr(int n, int axis)
{
    return paramnr::workOffsetBase + 20 * n + axis;
}
} // namespace

// Reads six consecutive parameters, X first. It takes no lock itself; the callers here hold it so
// that the six values belong together.
Vector6 Params::readVector(int firstNr) const
{
    Vector6 v;
    for (int a = 0; a < 6; ++a)
        v.at(a) = val(firstNr + a);
    return v;
}

// The results of setValue are dropped, so an axis whose value is refused is not reported. That is
// why the setters below read the vector back before they announce it.
void Params::writeVector(int firstNr, const Vector6 &v)
{
    for (int a = 0; a < 6; ++a)
        p(firstNr + a)->setValue(v.value(a));
}

// ---------------------------------------------------------------- positions

Vector6 Params::getRefPosition() const
{
    StoreLock lock(this);
    return readVector(paramnr::refPositionX);
}

// The displayed and the program position both derive from this one, so they are announced too,
// after the new values are stored.
void Params::setRefPosition(const Vector6 &ref)
{
    StoreLock lock(this);
    writeVector(paramnr::refPositionX, ref);
    emitAfterUnlock(&Params::refPositionChanged_SIG, readVector(paramnr::refPositionX));
    emitDispPositions();
    emitProgPositions();
}

// The single sum behind every conversion between reference and program positions. With tool 10,
// work offset 100, G92 5 and wear 0.1 it is 115.1, so reference 120 is program position 4.9. A
// further kind of offset also has to go into getWorkOffsetNeededToReceiveProgPos, which subtracts
// the parts one by one.
Vector6 Params::getTotalOffset() const
{
    StoreLock lock(this);
    return getToolOffset(-1).plus(getWorkOffset()).plus(getActiveG92Offset()).plus(getToolWearOffset(-1));
}

double Params::getAxisOffset(int axis) const
{
    if (axis < 0 || axis > 5)
        return 0.0;
    return getTotalOffset().value(axis);
}

// One lock covers both reads; otherwise the offsets could change between them and the result would
// mix two states.
Vector6 Params::getProgPosition() const
{
    StoreLock lock(this);
    return readVector(paramnr::refPositionX).minus(getTotalOffset());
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

// An axis outside 0 to 5 yields 0.0, not the unchanged x. progToRefAxis does the same.
double Params::refToProgAxis(int axis, double x) const
{
    if (axis < 0 || axis > 5)
        return 0.0;
    return x - getAxisOffset(axis);
}

// The inverse of refToProg as long as the offsets stay the same between the two calls.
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
    StoreLock lock(this);
    return equals(paramnr::dispPosType, 1) ? DISP_POS_REF : DISP_POS_PROG;
}

bool Params::isDispPosProg() const
{
    return getDispPosType() == DISP_POS_PROG;
}

bool Params::isDispPosRef() const
{
    return getDispPosType() == DISP_POS_REF;
}

// Only the displayed position is announced again, since the program position does not depend on
// this choice.
void Params::setDispPosType(bool program)
{
    StoreLock lock(this);
    if (program)
        p(paramnr::dispPosType)->setValue(0, QStringLiteral("prog"));
    else
        p(paramnr::dispPosType)->setValue(1, QStringLiteral("ref"));
    const DispPosType d = getDispPosType();
    emitAfterUnlock(&Params::dispPosTypeChanged_SIG, d);
    emitAfterUnlock(&Params::dispPosTypeChangedToRef_SIG, d == DISP_POS_REF);
    emitAfterUnlock(&Params::dispPosTypeChangedToProg_SIG, d == DISP_POS_PROG);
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
    StoreLock lock(this);
    return dispPositionAt(readVector(paramnr::refPositionX));
}

// Works for any reference position, not just the current one. In diameter mode X is doubled in the
// program display only, after the offsets are removed: reference 30 with offset 10 shows 40, while
// the reference display shows 30. The conversion to the current units comes last and applies to
// both.
Vector6 Params::dispPositionAt(const Vector6 &ref) const
{
    StoreLock lock(this);
    Vector6 d;
    if (getDispPosType() == DISP_POS_PROG) {
        d = refToProg(ref);
        if (equals(paramnr::xAxisMode, 1))
            d.at(0) *= 2.0;
    } else {
        d = ref;
    }
    for (int a = 0; a < 6; ++a)
        d.at(a) = toCurrentUnitsAxis(a, d.value(a));
    return d;
}

// Ignores the display choice and does not double X in diameter mode, which sets it apart from
// dispPositionAt.
Vector6 Params::progPositionForScreens(const Vector6 &ref) const
{
    StoreLock lock(this);
    Vector6 prog = refToProg(ref);
    for (int a = 0; a < 6; ++a)
        prog.at(a) = toCurrentUnitsAxis(a, prog.value(a));
    return prog;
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
    StoreLock lock(this);
    // Parameters are stored as doubles. Rounding before the cast keeps a value such as 2.9999 from
    // being cut down to 2.
    return static_cast<int>(roundHalfUp(val(paramnr::workOffsetNr)));
}

// An invalid number gives a zero vector, which looks just like a real zero offset; pass ok to tell
// them apart. It may be null.
Vector6 Params::getOffsetBase(int n, bool *ok) const
{
    StoreLock lock(this);
    const bool valid = checkMinMax(paramnr::workOffsetNr, n);
    if (ok)
        *ok = valid;
    if (!valid)
        return Vector6();
    return readVector(workOffsetNr(n, 0));
}

Vector6 Params::getWorkOffset() const
{
    StoreLock lock(this);
    return getOffsetBase(getWorkOffsetNr());
}

double Params::getWorkOffsetAxis(int axis) const
{
    if (axis < 0 || axis > 5)
        return 0.0;
    return getWorkOffset().value(axis);
}

// Sends the whole vector once and then each axis by itself. QOverload picks between the two
// signals of the same name.
void Params::emitWorkOffsets()
{
    const Vector6 w = getWorkOffset();
    emitAfterUnlock(QOverload<const Vector6 &>::of(&Params::workOffsetChanged_SIG), w);
    for (int a = 0; a < 6; ++a)
        emitAfterUnlock(QOverload<int, double>::of(&Params::workOffsetChanged_SIG), a, w.value(a));
}

// Both checks come before the write, so a refused call changes nothing. The offset signal goes out
// for any system, but the work offset and the positions are announced only when n is the selected
// one, as other systems do not affect them.
bool Params::setOffsetBase(int n, const Vector6 &offset)
{
    StoreLock lock(this);
    if (!checkMinMax(paramnr::workOffsetNr, n))
        return false;
    if (!m_deviceDelegat) {
        qCWarning(lcParams) << Q_FUNC_INFO << "Device delegat not set";
        return false;
    }
    writeVector(workOffsetNr(n, 0), offset);
    emitAfterUnlock(&Params::offsetBaseChanged_SIG, n, readVector(workOffsetNr(n, 0)));
    if (n == getWorkOffsetNr()) {
        emitWorkOffsets();
        emitDispPositions();
        emitProgPositions();
    }
    return true;
}

bool Params::setCurrentWorkOffsetBase(const Vector6 &offset)
{
    StoreLock lock(this);
    return setOffsetBase(getWorkOffsetNr(), offset);
}

bool Params::setCurrentWorkOffset(int axis, double v)
{
    if (axis < 0 || axis > 5)
        return false;
    StoreLock lock(this);
    // Starts from the present offset, so the other five axes keep their values.
    Vector6 w = getWorkOffset();
    w.at(axis) = v;
    return setOffsetBase(getWorkOffsetNr(), w);
}

bool Params::setWorkOffsetNr(int n)
{
    StoreLock lock(this);
    // A refused number ends the call without a signal, unlike setWorkNrOffset below.
    if (!p(paramnr::workOffsetNr)->setValue(n))
        return false;
    emitAfterUnlock(&Params::offsetBaseNrChanged_SIG, n);
    emitWorkOffsets();
    emitDispPositions();
    emitProgPositions();
    emitAfterUnlock(&Params::workNrOffsetChanged_SIG, n);
    return true;
}

bool Params::setWorkNrOffset(int n)
{
    StoreLock lock(this);
    const bool ok = p(paramnr::workOffsetNr)->setValue(n);
    // Sent even when the number was refused, with the number really in force, so a control that
    // already shows the refused one is put right.
    emitAfterUnlock(&Params::workNrOffsetChanged_SIG, getWorkOffsetNr());
    emitWorkOffsets();
    emitDispPositions();
    emitProgPositions();
    return ok;
}

QString Params::getOffsetName(int n) const
{
    // The number is used directly as an array index, so this check also guards the access; the
    // array has to reach index 9.
    if (n < 1 || n > 9)
        return QString();
    StoreLock lock(this);
    return m_offsetNames[n];
}

void Params::setOffsetName(int n, const QString &name)
{
    if (n < 1 || n > 9)
        return;
    StoreLock lock(this);
    m_offsetNames[n] = name;
    emitAfterUnlock(&Params::offsetNameChanged_SIG, n, name);
    emitAfterUnlock(&Params::savedParamChanged_SIG);
}

// Solves program = reference - total offset for the work offset. With reference 120, tool 10, G92
// 5, wear 0.1 and a wanted program value of 0, the result is 104.9. It only calculates; storing
// the result is up to the caller.
double Params::getWorkOffsetNeededToReceiveProgPos(int axis, double progValue, bool inProgramUnits) const
{
    if (axis < 0 || axis > 5) {
        qCCritical(lcParams) << Q_FUNC_INFO << "axisNr: " << axis;
        return 0.0;
    }
    StoreLock lock(this);
    // A rotary axis is touched off in degrees, whatever the program's length units.
    if (inProgramUnits)
        progValue = toNativeUnitsAxis(axis, progValue);
    // The wear is part of the total offset too; leaving it out would make the axis show the
    // requested value minus its wear.
    return readVector(paramnr::refPositionX).value(axis) - getToolOffset(-1).value(axis)
           - getActiveG92Offset().value(axis) - getToolWearOffset(-1).value(axis) - progValue;
}

bool Params::setProgPositionFromGui_SLOT(int axis, double value)
{
    StoreLock lock(this);
    if (axis < 0 || axis > 5) {
        // Called only for its log message about the bad axis; the returned 0.0 is not used.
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
    StoreLock lock(this);
    return equals(paramnr::g92Active, 1);
}

Vector6 Params::getG92Offset() const
{
    StoreLock lock(this);
    return readVector(paramnr::g92OffsetX);
}

// The G92 registers count only while the flag is on. Offset sums and signals use this function,
// whereas getG92Offset returns the registers regardless.
Vector6 Params::getActiveG92Offset() const
{
    StoreLock lock(this);
    return isG92Active() ? readVector(paramnr::g92OffsetX) : Vector6();
}

// Changes the flag but not the registers, so switching G92 on again brings the earlier offset
// back. When it is off, the offset signal carries zeros.
void Params::setG92Active(bool active)
{
    StoreLock lock(this);
    if (active)
        p(paramnr::g92Active)->setValue(1, QStringLiteral("active"));
    else
        p(paramnr::g92Active)->setValue(0, QStringLiteral("non active"));
    emitAfterUnlock(&Params::G92OffsetActiveChanged_SIG, isG92Active());
    emitAfterUnlock(&Params::G92OffsetChanged_SIG, getActiveG92Offset());
    emitDispPositions();
    emitProgPositions();
}

// Stores the registers without switching G92 on; while it is off, the total offset stays as it
// was.
void Params::setG92Offset(const Vector6 &offset)
{
    StoreLock lock(this);
    writeVector(paramnr::g92OffsetX, offset);
    emitAfterUnlock(&Params::G92OffsetChanged_SIG, getActiveG92Offset());
    emitDispPositions();
    emitProgPositions();
}

// ---------------------------------------------------------------- G28 and G30

Vector6 Params::getG28HomePos() const
{
    StoreLock lock(this);
    return readVector(paramnr::g28HomeX);
}

Vector6 Params::getG30HomePos() const
{
    StoreLock lock(this);
    return readVector(paramnr::g30HomeX);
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
            // The step count is itself rounded to a whole number first. If that gives 0, the
            // position is left unrounded, which also avoids a division by zero.
            const double s = roundHalfUp(m_deviceDelegat->getMotionKitStepsPerUnit(*kit));
            if (s > 0)
                x = roundHalfUp(s * x) / s;
            // Angles are stored in radians, so the rounded degrees are converted back.
            if (angular)
                x = x * kPi / 180.0;
        }
        p(firstNr + a)->setValue(x);
    }
}

void Params::setG28HomePos(const Vector6 &pos)
{
    StoreLock lock(this);
    if (!m_deviceDelegat) {
        qCWarning(lcParams) << Q_FUNC_INFO << "Device delegat not set";
        return;
    }
    setHomePos(paramnr::g28HomeX, pos);
    // Announces the stored position, after rounding to steps, and not the one passed in.
    emitAfterUnlock(&Params::G28HomePosChanged_SIG, readVector(paramnr::g28HomeX));
}

void Params::setG30HomePos(const Vector6 &pos)
{
    StoreLock lock(this);
    if (!m_deviceDelegat) {
        qCWarning(lcParams) << Q_FUNC_INFO << "Device delegat not set";
        return;
    }
    setHomePos(paramnr::g30HomeX, pos);
    emitAfterUnlock(&Params::G30HomePosChanged_SIG, readVector(paramnr::g30HomeX));
}

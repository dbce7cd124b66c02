// The tool table: eight parameters per tool from 6010 + 8 t, plus the three tool numbers.
#include "params/paramnumbers.h"
#include "params/params.h"
#include "params/paramslog.h"

#include <QDebug>
#include <cmath>

namespace {

// Smallest change of a diameter or offset that counts as a new value and therefore clears the
// matching wear.
constexpr double kChangeTolerance = 1e-5;

// First of the tool's eight numbers. Tool 0 has a row as well, starting at toolTable itself; it
// can be read but not changed.
int toolBase(int t)
{
    return paramnr::toolTable + 8 * t;
}

// Offset of axis 0 (X), 1 (Y) or 2 (length).
int offsetNr(int axis, int t)
{
    // Length sits in field 0 and the diameter in field 1, so X and Y are shifted to fields 2 and
    // 3. For tool 1, axis 1 this gives toolTable + 8 + 3 = toolTable + 11.
    return axis == 2 ? toolBase(t) : toolBase(t) + 2 + axis;
}

int wearNr(int axis, int t)
{
    // The wear fields run in plain axis order, X, Y, length in fields 4 to 6, unlike the offsets.
    return toolBase(t) + 4 + axis;
}

// The diameter fields have no axis; the readers pass axis 0.
int diameterNr(int, int t)
{
    return toolBase(t) + 1;
}

// The unused first argument gives this the same signature as the other field functions, so that
// readToolField can take any of them as a pointer.
int diameterWearNr(int, int t)
{
    return toolBase(t) + 7;
}

bool isToolAxis(int axis)
{
    return axis >= 0 && axis <= 2;
}

} // namespace

// Uses the limits of the spindle tool parameter as the range of tool numbers and additionally
// rules out 0. The setters below call it with the lock already held.
bool Params::isValidToolForChange(int t) const
{
    return checkMinMax(paramnr::spindleTool, t) && t > 0;
}

// The limit follows the native units, not the units selected by the program.
double Params::getWearOffsetLimit() const
{
    StoreLock lock(this);
    return getNativeUnits() == UNITS_INCH ? m_toolWearLimitInch : m_toolWearLimitMm;
}

// ---------------------------------------------------------------- tool numbers

int Params::getSelectedToolNr() const
{
    StoreLock lock(this);
    return static_cast<int>(roundHalfUp(val(paramnr::selectedTool)));
}

int Params::getSpindleToolNr() const
{
    StoreLock lock(this);
    return static_cast<int>(roundHalfUp(val(paramnr::spindleTool)));
}

int Params::getToolNrOffset() const
{
    StoreLock lock(this);
    return static_cast<int>(roundHalfUp(val(paramnr::toolNrOffset)));
}

// The signal goes out even after a refusal and carries the number read back, so a widget connected
// to this slot returns to the valid selection.
bool Params::setSelectedToolNr_SLOT(int n)
{
    StoreLock lock(this);
    const bool ok = p(paramnr::selectedTool)->setValue(n);
    emitAfterUnlock(&Params::selectedToolNrChanged_SIG, getSelectedToolNr());
    return ok;
}

bool Params::setSpindleToolNr(int n)
{
    StoreLock lock(this);
    // Checked against the table size before the parameter is touched; 0 passes. A number out of
    // range returns without a signal, unlike a refusal by the parameter itself.
    if (n < 0 || n > m_toolCount)
        return false;
    const bool ok = p(paramnr::spindleTool)->setValue(n);
    emitAfterUnlock(&Params::spindleToolNrChanged_SIG, getSpindleToolNr());
    return ok;
}

bool Params::setToolNrOffset(int h)
{
    StoreLock lock(this);
    const bool ok = p(paramnr::toolNrOffset)->setValue(h);
    // Refused or not, the current tool is announced as it now stands.
    emitAfterUnlock(&Params::toolNrOffsetChanged_SIG, getToolNrOffset());
    // -1 stands for the current tool, which is looked up through the parameter just written. These
    // values must therefore be gathered after the write.
    emitAfterUnlock(QOverload<const Vector6 &>::of(&Params::toolOffsetChanged_SIG), getToolOffset(-1));
    for (int axis = 0; axis < 3; ++axis)
        emitAfterUnlock(QOverload<int, double>::of(&Params::toolOffsetChanged_SIG), axis,
                        getCurrentToolOffsetAxis(axis));
    emitAfterUnlock(&Params::currentToolDiameterChanged_SIG, getCurrentToolDiameter());
    for (int axis = 0; axis < 3; ++axis)
        emitAfterUnlock(QOverload<int, double>::of(&Params::toolWearOffsetChanged_SIG), axis,
                        getCurrentToolWearAxis(axis));
    emitAfterUnlock(&Params::currentToolDiameterWearChanged_SIG, getCurrentToolDiameterWear());
    emitDispPositions();
    emitProgPositions();
    return ok;
}

// ---------------------------------------------------------------- reading tools

double Params::readToolField(int (*fieldNr)(int axis, int t), int axis, int t, bool *ok) const
{
    // Tool 0 is valid for reading, but -1 is not accepted as the current tool here; only
    // readToolAxes knows that. An invalid request returns 0.0, which only ok can tell from a
    // stored zero.
    const bool valid = t >= 0 && t <= m_toolCount && isToolAxis(axis);
    if (ok)
        *ok = valid;
    if (!valid)
        return 0.0;
    StoreLock lock(this);
    return val(fieldNr(axis, t));
}

// fieldNr selects the offsets or the wear. Only components 0 to 2 are filled. -1 is resolved under
// the same lock as the reads, so the tool can't change between the two steps.
Vector6 Params::readToolAxes(int (*fieldNr)(int axis, int t), int t, bool *ok) const
{
    StoreLock lock(this);
    if (t == -1)
        t = getToolNrOffset();
    Vector6 v;
    const bool valid = t >= 0 && t <= m_toolCount;
    if (ok)
        *ok = valid;
    if (valid) {
        for (int axis = 0; axis < 3; ++axis)
            v.at(axis) = val(fieldNr(axis, t));
    }
    return v;
}

double Params::getToolDiameter(int t, bool *ok) const
{
    return readToolField(diameterNr, 0, t, ok);
}

double Params::getToolDiameterWear(int t, bool *ok) const
{
    return readToolField(diameterWearNr, 0, t, ok);
}

double Params::getToolAxisOffset(int axis, int t, bool *ok) const
{
    return readToolField(offsetNr, axis, t, ok);
}

double Params::getToolAxisWearOffset(int axis, int t, bool *ok) const
{
    return readToolField(wearNr, axis, t, ok);
}

Vector6 Params::getToolOffset(int t, bool *ok) const
{
    return readToolAxes(offsetNr, t, ok);
}

Vector6 Params::getToolWearOffset(int t, bool *ok) const
{
    return readToolAxes(wearNr, t, ok);
}

double Params::getCurrentToolOffsetAxis(int i) const
{
    // Indices 3 to 5 are accepted although tools have no offset there; they return the components
    // readToolAxes leaves untouched.
    if (i < 0 || i > 5)
        return 0.0;
    return getToolOffset(-1).value(i);
}

double Params::getCurrentToolWearAxis(int axis) const
{
    // The lock covers both the lookup of the current tool and the read of its field. Two separate
    // locks would allow a tool change in between.
    StoreLock lock(this);
    return getToolAxisWearOffset(axis, getToolNrOffset());
}

double Params::getCurrentToolDiameter() const
{
    StoreLock lock(this);
    return getToolDiameter(getToolNrOffset());
}

double Params::getCurrentToolDiameterWear() const
{
    StoreLock lock(this);
    return getToolDiameterWear(getToolNrOffset());
}

// ---------------------------------------------------------------- changing tools

bool Params::setToolDiameter(int t, double v)
{
    StoreLock lock(this);
    // A value the parameter would refuse (not a finite number) must not clear the wear first
    // nor be announced as the tool's new diameter.
    if (!isValidToolForChange(t) || !checkMinMax(toolBase(t) + 1, v))
        return false;
    // A new diameter makes the old wear meaningless.
    if (std::fabs(v - val(toolBase(t) + 1)) >= kChangeTolerance)
        setToolDiameterWear(t, 0.0);
    // Must follow the comparison above, which needs the old diameter. Going from 6.0 to 6.000001
    // keeps the wear, as the change is below 1e-5; going to 6.1 clears it.
    p(toolBase(t) + 1)->setValue(v);
    emitAfterUnlock(&Params::toolDiameterChanged_SIG, t, v);
    if (t == getToolNrOffset())
        emitAfterUnlock(&Params::currentToolDiameterChanged_SIG, v);
    return true;
}

// Called directly and also by setToolDiameter with 0.0. The value must lie within the limits that
// setNativeUnits puts on this field.
bool Params::setToolDiameterWear(int t, double v)
{
    StoreLock lock(this);
    if (!isValidToolForChange(t) || !checkMinMax(toolBase(t) + 7, v))
        return false;
    p(toolBase(t) + 7)->setValue(v);
    emitAfterUnlock(&Params::toolDiameterWearChanged_SIG, t, v);
    if (t == getToolNrOffset())
        emitAfterUnlock(&Params::currentToolDiameterWearChanged_SIG, v);
    return true;
}

bool Params::setToolAxisOffset(int axis, int t, double v)
{
    StoreLock lock(this);
    if (!isToolAxis(axis)) {
        // Any other axis index would land on a neighbouring tool field.
        qCWarning(lcParams) << Q_FUNC_INFO << "no tool offset for axis" << axis;
        return false;
    }
    if (!isValidToolForChange(t) || !checkMinMax(offsetNr(axis, t), v))
        return false;
    // Only the wear of the changed axis is cleared, and the old offset must still be stored for
    // this comparison. Writing the same offset again keeps the wear.
    if (std::fabs(v - val(offsetNr(axis, t))) >= kChangeTolerance)
        setToolAxisWearOffset(axis, t, 0.0);
    p(offsetNr(axis, t))->setValue(v);
    emitAfterUnlock(QOverload<int, int, double>::of(&Params::toolOffsetChanged_SIG), axis, t, v);
    // The current tool's offset enters the positions, so those are announced again only if t is
    // the current tool.
    if (t == getToolNrOffset()) {
        emitAfterUnlock(QOverload<const Vector6 &>::of(&Params::toolOffsetChanged_SIG), getToolOffset(-1));
        emitDispPositions();
        emitProgPositions();
    }
    emitAfterUnlock(QOverload<int, double>::of(&Params::toolOffsetChanged_SIG), axis, getCurrentToolOffsetAxis(axis));
    return true;
}

bool Params::setToolAxisWearOffset(int axis, int t, double v)
{
    StoreLock lock(this);
    // Without this check axis 3 would address field 7, the diameter wear.
    if (!isToolAxis(axis)) {
        qCWarning(lcParams) << Q_FUNC_INFO << "no tool wear for axis" << axis;
        return false;
    }
    if (!isValidToolForChange(t) || !checkMinMax(wearNr(axis, t), v))
        return false;
    p(wearNr(axis, t))->setValue(v);
    emitAfterUnlock(QOverload<int, int, double>::of(&Params::toolWearOffsetChanged_SIG), axis, t, v);
    if (t == getToolNrOffset()) {
        emitAfterUnlock(QOverload<const Vector6 &>::of(&Params::toolWearOffsetChanged_SIG), getToolWearOffset(-1));
        emitAfterUnlock(&Params::dispPositionChanged_SIG, getDispPosition());
        emitAfterUnlock(QOverload<int, double>::of(&Params::toolWearOffsetChanged_SIG), axis, v);
    }
    return true;
}

bool Params::setToolOffset(const Vector6 &o, int t)
{
    StoreLock lock(this);
    if (t == -1)
        t = getToolNrOffset();
    // Tool 0 is refused, also when -1 resolved to it because no tool offset is selected.
    if (t < 1 || t > m_toolCount)
        return false;
    // Offsets refuse only values that are no number at all. Refuse those before the first axis
    // is written: writing an axis clears its wear, and the roll-back could not bring it back.
    for (int axis = 0; axis < 3; ++axis) {
        if (!checkMinMax(offsetNr(axis, t), o.value(axis)))
            return false;
    }
    const Vector6 old = getToolOffset(t);
    for (int axis = 0; axis < 3; ++axis) {
        if (!setToolAxisOffset(axis, t, o.value(axis))) {
            // Restores all three axes, including those not yet changed. For these the old value
            // equals the stored one, so the tolerance check keeps their wear.
            for (int back = 0; back < 3; ++back)
                setToolAxisOffset(back, t, old.value(back));
            return false;
        }
    }
    return true;
}

bool Params::setToolWearOffset(const Vector6 &w, int t)
{
    StoreLock lock(this);
    if (t == -1)
        t = getToolNrOffset();
    if (t < 1 || t > m_toolCount)
        return false;
    const Vector6 old = getToolWearOffset(t);
    for (int axis = 0; axis < 3; ++axis) {
        // Limits can refuse an axis after earlier ones are written. With a limit of 2, the wear
        // (0.1, 9, 0) stores X and fails at Y, so the old three values are put back and the result
        // is false. Writing wear clears no other field, so this restores the tool completely.
        if (!setToolAxisWearOffset(axis, t, w.value(axis))) {
            for (int back = 0; back < 3; ++back)
                setToolAxisWearOffset(back, t, old.value(back));
            return false;
        }
    }
    return true;
}

// Like the three methods below, this resolves the current tool and writes it under one lock. With
// tool 0 current nothing is written and the result is false.
bool Params::setCurrentToolDiameter(double v)
{
    StoreLock lock(this);
    return setToolDiameter(getToolNrOffset(), v);
}

bool Params::setCurrentToolOffset(int axis, double v)
{
    StoreLock lock(this);
    return setToolAxisOffset(axis, getToolNrOffset(), v);
}

bool Params::setCurrentToolDiameterWear(double v)
{
    StoreLock lock(this);
    return setToolDiameterWear(getToolNrOffset(), v);
}

bool Params::setCurrentToolWearOffset(int axis, double v)
{
    StoreLock lock(this);
    return setToolAxisWearOffset(axis, getToolNrOffset(), v);
}

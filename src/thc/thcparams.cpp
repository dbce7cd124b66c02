/*
 * Converts between the plain double a parameter stores and the enumerations used by the
 * torch-height code. Reads and change notifications in each class go through its fromDouble(), so
 * a getter and a signal receiver get the same member for the same number. Writes go the other way
 * through setValue(), which stores a member's number. The limits come from one shared helper and
 * differ only in the top number and the read-only flag.
 */
#include "thc/thcparams.h"

namespace {
// The nearest integer, a half going up; NaN and out-of-range values give a value no
// enumeration uses.
int nearestInt(double value)
{
    // The fallback -1 is outside the ranges tested for modes and directions, so those read as
    // their zero member; the state compares with 0 only and reads it as On.
    int result = -1;
    if (!roundedToInt(value, &result))
        return -1;
    return result;
}

void setEnumLimits(Param *param, double max, bool readOnly)
{
    param->setMin(0.0);
    param->setMax(max);
    param->setReadOnly(readOnly);
    param->setIntegerOnly(true);
}
} // namespace

// ---------------------------------------------------------------- ThcModeParam

ThcModeParam::ThcModeParam(int nr) : SpecificParam(nr)
{
    // Runs in this constructor's body because virtual calls made from the base constructor would
    // not reach the overrides below.
    init();
}

ThcMode ThcModeParam::fromDouble(double value)
{
    const int v = nearestInt(value);
    // For example 2.5 rounds to 3 and gives mode 3, while 4.6 rounds to 5 and gives Off.
    return (v >= 1 && v <= 4) ? ThcMode(v) : ThcMode::Off;
}

ThcMode ThcModeParam::getValue() const
{
    return fromDouble(getParamValue());
}

bool ThcModeParam::setValue(ThcMode mode)
{
    const int v = int(mode);
    // A number outside 1..4 cast to ThcMode is stored as 0, so the parameter holds Off and not a
    // stray number.
    return setParamValue((v >= 1 && v <= 4) ? double(v) : 0.0);
}

void ThcModeParam::emitValueChanged(double value)
{
    Q_EMIT valueChanged_SIG(fromDouble(value));
}

void ThcModeParam::setParamLimits()
{
    setEnumLimits(m_param.data(), 4.0, false);
}

void ThcModeParam::setDefaultValue()
{
    m_param->setValue(0.0);
}

// ---------------------------------------------------------------- ThcStateParam

ThcStateParam::ThcStateParam(int nr) : SpecificParam(nr)
{
    init();
}

ThcState ThcStateParam::fromDouble(double value)
{
    // 0.4 rounds to 0 and reads as Off; 0.5 rounds to 1 and reads as On.
    return nearestInt(value) == 0 ? ThcState::Off : ThcState::On;
}

ThcState ThcStateParam::getValue() const
{
    return fromDouble(getParamValue());
}

bool ThcStateParam::setValue(ThcState state)
{
    return setParamValue(state == ThcState::On ? 1.0 : 0.0);
}

void ThcStateParam::emitValueChanged(double value)
{
    Q_EMIT valueChanged_SIG(fromDouble(value));
}

void ThcStateParam::setParamLimits()
{
    setEnumLimits(m_param.data(), 1.0, false);
}

void ThcStateParam::setDefaultValue()
{
    m_param->setValue(0.0);
}

// ---------------------------------------------------------------- ThcTorchOnModeParam

ThcTorchOnModeParam::ThcTorchOnModeParam(int nr) : SpecificParam(nr)
{
    init();
}

ThcTorchOnMode ThcTorchOnModeParam::fromDouble(double value)
{
    const int v = nearestInt(value);
    return (v == 1 || v == 2) ? ThcTorchOnMode(v) : ThcTorchOnMode::Off;
}

ThcTorchOnMode ThcTorchOnModeParam::getValue() const
{
    return fromDouble(getParamValue());
}

bool ThcTorchOnModeParam::setValue(ThcTorchOnMode mode)
{
    const int v = int(mode);
    return setParamValue((v == 1 || v == 2) ? double(v) : 0.0);
}

void ThcTorchOnModeParam::emitValueChanged(double value)
{
    Q_EMIT valueChanged_SIG(fromDouble(value));
}

void ThcTorchOnModeParam::setParamLimits()
{
    // Writable at this level; TorchOnViewer makes its own instance read-only afterwards.
    setEnumLimits(m_param.data(), 2.0, false);
}

void ThcTorchOnModeParam::setDefaultValue()
{
    m_param->setValue(0.0);
}

// ---------------------------------------------------------------- MovementDirectionParam

MovementDirectionParam::MovementDirectionParam(int nr) : SpecificParam(nr)
{
    init();
}

MovementDirection MovementDirectionParam::fromDouble(double value)
{
    const int v = nearestInt(value);
    return (v == 1 || v == 2) ? MovementDirection(v) : MovementDirection::None;
}

MovementDirection MovementDirectionParam::getValue() const
{
    return fromDouble(getParamValue());
}

bool MovementDirectionParam::setValue(MovementDirection direction)
{
    const int v = int(direction);
    return setParamValue((v == 1 || v == 2) ? double(v) : 0.0);
}

void MovementDirectionParam::emitValueChanged(double value)
{
    Q_EMIT valueChanged_SIG(fromDouble(value));
}

void MovementDirectionParam::setParamLimits()
{
    setEnumLimits(m_param.data(), 2.0, true);
}

void MovementDirectionParam::setDefaultValue()
{
    m_param->setValue(0.0);
}

/*
 * Ties one numbered parameter to a typed Qt face for bool, double or int use. A write goes to the
 * parameter as a double; its change signal comes back through the base slot, which lets the
 * subclass convert and emit the typed signal, then emits the untyped one. Construction has two
 * stages: the base makes and connects the parameter, then the subclass sets the limits and the
 * initial value.
 */
#include "params/paramview.h"

#include <limits>

SpecificParam::SpecificParam(int nr, QObject *parent) : QObject(parent), m_param(QSharedPointer<Param>::create(nr))
{
    registerParamMetaTypes();
    connect(m_param.data(), &Param::paramChanged_SIG, this, &SpecificParam::paramChanged_SLOT);
}

SpecificParam::~SpecificParam() = default;

// The two calls are pure virtual here, so the base constructor cannot make them; each subclass
// constructor does so once its own overrides are in force.
void SpecificParam::init()
{
    setParamLimits();
    setDefaultValue();
}

void SpecificParam::paramChanged_SLOT(const Param &p)
{
    emitValueChanged(p.getValue());
    Q_EMIT paramValueChanged_SIG();
}

// ---------------------------------------------------------------- BoolParam

BoolParam::BoolParam(int nr, QObject *parent) : SpecificParam(nr, parent)
{
    init();
}

bool BoolParam::getValue() const
{
    return roundHalfUp(getParamValue()) != 0.0;
}

bool BoolParam::setValue(bool b)
{
    return setParamValue(b ? 1.0 : 0.0);
}

void BoolParam::emitValueChanged(double value)
{
    Q_EMIT valueChanged_SIG(roundHalfUp(value) != 0.0);
}

void BoolParam::setParamLimits()
{
    m_param->setMin(0.0);
    m_param->setMax(1.0);
    m_param->setReadOnly(false);
    m_param->setIntegerOnly(true);
}

void BoolParam::setDefaultValue()
{
    m_param->setValue(0.0);
}

// ---------------------------------------------------------------- DoubleParam

DoubleParam::DoubleParam(int nr, QObject *parent) : SpecificParam(nr, parent)
{
    init();
}

void DoubleParam::emitValueChanged(double value)
{
    Q_EMIT valueChanged_SIG(value);
}

void DoubleParam::setParamLimits()
{
    // The lowest double is max() negated; min() for double would be the smallest positive normal
    // value.
    m_param->setMin(-std::numeric_limits<double>::max());
    m_param->setMax(std::numeric_limits<double>::max());
    m_param->setReadOnly(false);
    m_param->setIntegerOnly(false);
}

void DoubleParam::setDefaultValue()
{
    m_param->setValue(0.0);
}

// ---------------------------------------------------------------- IntParam

IntParam::IntParam(int nr, QObject *parent) : SpecificParam(nr, parent)
{
    init();
}

int IntParam::getValue() const
{
    return static_cast<int>(roundHalfUp(getParamValue()));
}

void IntParam::emitValueChanged(double value)
{
    Q_EMIT valueChanged_SIG(static_cast<int>(roundHalfUp(value)));
}

void IntParam::setParamLimits()
{
    // Both int limits are exact in a double, so the bounds lose nothing in the conversion.
    m_param->setMin(std::numeric_limits<int>::min());
    m_param->setMax(std::numeric_limits<int>::max());
    m_param->setReadOnly(false);
    m_param->setIntegerOnly(true);
}

void IntParam::setDefaultValue()
{
    m_param->setValue(0.0);
}

/*
 * Ties one widget event to an output id and sends the event's value to the UI adapter as the
 * request that id stands for. rebind classifies the id and stores its target, the widget then adds
 * its connections, and writeRecord stores the result. Later each send compares the stored target
 * with its own kind and looks the adapter signal up again by id. The record lives in the widget's
 * JSON store and is read, changed and put back as a whole.
 */
#include "screen/valueoutputbinding.h"

#include "params/param.h"
#include "screen/engineuiadapter.h"
#include "screen/inputbinding.h"

#include <QJsonObject>
#include <climits>
#include <cmath>

// The first lookup that answers decides the kind. The pin and parameter writes are tied to their
// single ids as well, since they need a target besides the value.
OutputTarget outputTargetOf(int id)
{
    if (id == 660 && EngineUiAdapter::getIOPinSlot(id))
        return OutputTarget::IoPin;
    if (id == 1210 && EngineUiAdapter::getParamSlot(id))
        return OutputTarget::Param;
    if (EngineUiAdapter::getTriggerSlot(id))
        return OutputTarget::Trigger;
    if (EngineUiAdapter::getIntSlot(id))
        return OutputTarget::Int;
    if (EngineUiAdapter::getFloatSlot(id))
        return OutputTarget::Float;
    if (EngineUiAdapter::getDoubleSlot(id))
        return OutputTarget::Double;
    if (EngineUiAdapter::getBoolSlot(id))
        return OutputTarget::Bool;
    return OutputTarget::None;
}

double pinNumber(const IOPinDescVal &v)
{
    if (v.pin.port.portType == AnalogPort)
        return static_cast<double>(v.value.toFloat());
    return static_cast<double>(v.value.toInt());
}

// For example, the word 1 gives 1.0 as a state, while an analog level of 1.0 has other bits and is
// read as a float. An analog 0.0 has the word 0 and gives 0 either way.
double signalNumber(const IOSigDescVal &v)
{
    if (v.value.raw() == 0u || v.value.raw() == 1u)
        return static_cast<double>(v.value.toInt());
    return static_cast<double>(v.value.toFloat());
}

int controlIntOf(double v, int current)
{
    // NaN fails both limit comparisons below and would reach the cast, which is undefined for it,
    // as for values outside int. So -2.7 gives -2, 3e9 gives INT_MAX, and infinities end at the
    // limits.
    if (std::isnan(v))
        return current;
    v = std::trunc(v);
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(v);
}

ValueOutputBinding::ValueOutputBinding(WidgetBase *widget, QString event) : m_widget(widget), m_event(std::move(event))
{ }

IOPinDescriptor ValueOutputBinding::pinFromText(const QString &text)
{
    // A pin text the constructor rejects by throwing becomes a default descriptor, so loading a
    // record goes on.
    try {
        return IOPinDescriptor(text);
    } catch (...) {
        return IOPinDescriptor();
    }
}

bool ValueOutputBinding::isConnected() const
{
    // A kept handle turns false once its connection is gone, for instance when the sender was
    // destroyed, so a list that is not empty proves nothing by itself.
    for (const auto &c : m_connections)
        if (c)
            return true;
    return false;
}

OutputTarget ValueOutputBinding::rebind(int id, bool init, const IOPinDescriptor &pinDesc, int paramNr)
{
    // Dropping the handles alone would leave the old connections active, and one event would then
    // send twice.
    for (const auto &c : m_connections)
        QObject::disconnect(c);
    m_connections.clear();
    m_id = id;
    m_target = outputTargetOf(id);
    // Only the field of the chosen kind changes. After a switch from a pin write to an int id,
    // m_pinDesc keeps the old pin and writeRecord stores it again.
    if (m_target == OutputTarget::IoPin)
        m_pinDesc = init ? pinDesc : m_widget->choosePinDesc(1, m_event);
    else if (m_target == OutputTarget::Param)
        m_paramNr = init ? paramNr : m_widget->chooseParamNr(1, m_event);
    return m_target;
}

QJsonObject ValueOutputBinding::record() const
{
    return m_widget->getJsonValue(bindingkeys::outputs).toObject().value(m_event).toObject();
}

void ValueOutputBinding::writeRecord()
{
    QJsonObject outputs = m_widget->getJsonValue(bindingkeys::outputs).toObject();
    QJsonObject rec = outputs.value(m_event).toObject();
    rec.insert(bindingkeys::id, m_id);
    rec.insert(bindingkeys::scriptName, QString());
    rec.insert(bindingkeys::scriptLocation, QStringLiteral("profile"));
    rec.insert(bindingkeys::pinDesc, m_pinDesc.toString());
    rec.insert(bindingkeys::paramNr, m_paramNr);
    // The JSON objects are copies, so the changed record must go back into the outputs and these
    // back into the store. An event without a record starts from an empty object.
    outputs.insert(m_event, rec);
    m_widget->setJsonValue(bindingkeys::outputs, outputs);
}

void ValueOutputBinding::setSsosb(bool ssosb)
{
    // The flag goes to the store at once, without waiting for writeRecord, which leaves this field
    // as it is.
    m_ssosb = ssosb;
    QJsonObject outputs = m_widget->getJsonValue(bindingkeys::outputs).toObject();
    QJsonObject rec = outputs.value(m_event).toObject();
    rec.insert(bindingkeys::ssosb, ssosb);
    outputs.insert(m_event, rec);
    m_widget->setJsonValue(bindingkeys::outputs, outputs);
}

namespace {
template<class Slot, class... Args>
void emitRequest(Slot slot, Args &&...args)
{
    // Without an adapter or a signal for the id the request is dropped silently.
    EngineUiAdapter *a = InputBinding::adapter();
    if (a && slot)
        Q_EMIT(a->*slot)(std::forward<Args>(args)...);
}
} // namespace

void ValueOutputBinding::trigger() const
{
    if (m_target == OutputTarget::Trigger)
        emitRequest(EngineUiAdapter::getTriggerSlot(m_id));
}

void ValueOutputBinding::sendInt(int v) const
{
    if (m_target == OutputTarget::Int)
        emitRequest(EngineUiAdapter::getIntSlot(m_id), v);
}

void ValueOutputBinding::sendFloat(float v) const
{
    if (m_target == OutputTarget::Float)
        emitRequest(EngineUiAdapter::getFloatSlot(m_id), v);
}

void ValueOutputBinding::sendDouble(double v) const
{
    if (m_target == OutputTarget::Double)
        emitRequest(EngineUiAdapter::getDoubleSlot(m_id), v);
}

void ValueOutputBinding::sendBool(bool v) const
{
    if (m_target == OutputTarget::Bool)
        emitRequest(EngineUiAdapter::getBoolSlot(m_id), v);
}

void ValueOutputBinding::sendPinNumber(double v) const
{
    // Infinities stop here too, before controlIntOf could limit them, so its fallback 0 is never
    // used. A digital pin handed 2.9 gets 2.
    if (m_target != OutputTarget::IoPin || !std::isfinite(v))
        return;
    // The pin's own form: a digital pin's state is an integer word, an analog pin's level a float.
    const IOPinVal value = m_pinDesc.port.portType == AnalogPort ? IOPinVal::fromFloat(static_cast<float>(v))
                                                                 : IOPinVal(controlIntOf(v, 0));
    emitRequest(EngineUiAdapter::getIOPinSlot(m_id), IOPinDescVal(m_pinDesc, value));
}

void ValueOutputBinding::sendParam(double v) const
{
    if (m_target == OutputTarget::Param)
        emitRequest(EngineUiAdapter::getParamSlot(m_id), Param(m_paramNr, v));
}

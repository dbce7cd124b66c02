/*
 * Ties an analog gauge to the program's inputs and outputs and to its JSON record. Property
 * setters change the widget and, when toJson is true, the record as well; values and texts
 * arriving through the two input bindings change just what is shown. A change of the gauge leaves
 * by valueChanged, which sendValue turns into the form the bound output takes. The setters block
 * the control's signals while they work, so a value set by code is not sent out as if it were
 * entered at the gauge.
 */
#include "screen/analogiocontrol.h"

#include "screen/sheetpictures.h"
#include "screen/widgetkeys.h"

#include <QSignalBlocker>
#include <climits>
#include <cmath>

namespace {

using widgetkeys::kClickable;
using widgetkeys::kColor;
using widgetkeys::kDisplayFormat;
using widgetkeys::kMaximum;
using widgetkeys::kText;
using widgetkeys::kValue;
using widgetkeys::kValueChanged;

} // namespace

AnalogIOControl::AnalogIOControl(QWidget *parent) : AnalogIOWidgetProxy(parent), m_output(this, kValueChanged)
{
    blockKeyEventsDefault = false;
    m_textInput = std::make_unique<InputBinding>(this, this, kText, kText, InputKind::Text, textInputTargets(this));
    InputTargets targets;
    // The argument type of each lambda selects the matching setValueInput overload, so pins,
    // signals and parameters are reduced to a number there and not here.
    targets.integer = [this](int v) {
        setValueInput(v);
    };
    targets.real = [this](float v) {
        setValueInput(v);
    };
    targets.dbl = [this](double v) {
        setValueInput(v);
    };
    targets.pin = [this](const IOPinDescVal &v) {
        setValueInput(v);
    };
    targets.signal = [this](const IOSigDescVal &v) {
        setValueInput(v);
    };
    targets.param = [this](const Param &v) {
        setValueInput(v);
    };
    m_valueInput = std::make_unique<InputBinding>(this, this, kValue, kValue, InputKind::Value, targets);
    makeUniqueId();
    // Passing true puts these defaults into the record too, so that it agrees with the widget from
    // the start.
    setColor(QColor(128, 0, 0, 255), true);
    setText(QString(), true);
    setClickable(true, true);
}

AnalogIOControl::~AnalogIOControl() = default;

void AnalogIOControl::initJson()
{
    WidgetBase::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("AnalogIOControl"));
    setJsonValue(kMaximum, 10);
}

// Members absent from json do not keep their former values: the text becomes empty, the value and
// the maximum 0, and clickable false, although a newly built control is clickable.
void AnalogIOControl::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    setText(json.value(kText).toString(), true);
    setDisplayFormat(json.value(kDisplayFormat).toString(), true);
    {
        // The value is stored as read; the gauge shows it as a float.
        const double v = json.value(kValue).toDouble(0);
        const QSignalBlocker blocker(this);
        AnalogIOWidget::setValue(static_cast<float>(v));
        setJsonValue(kValue, v);
    }
    setClickable(json.value(kClickable).toBool(false), true);
    setColor(colorFromJson(json.value(kColor)), true);
    setMaximum(jsonNumberToInt(json.value(kMaximum).toDouble(0), INT_MIN, INT_MAX, 0), true);
    // The binding records come from the object: their members the control does not use stay.
    setJsonValue(bindingkeys::inputs, json.value(bindingkeys::inputs));
    setJsonValue(bindingkeys::outputs, json.value(bindingkeys::outputs));
    // The bindings load from the store, so this has to follow the two lines that put the records
    // there. The output's callback goes through setValueChangedOutput, which gives a loaded
    // binding the same connection as one set later.
    m_textInput->loadFromStore();
    m_valueInput->loadFromStore();
    m_output.loadFromStore([this](int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor pin,
                                  int paramNr) { setValueChangedOutput(id, init, script, pin, paramNr); });
}

void AnalogIOControl::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("AnalogIOControl_"));
}

void AnalogIOControl::setTextId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr)
{
    m_textInput->setId(id, init, sigDesc, pinDesc, paramNr);
}

void AnalogIOControl::setValueId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr)
{
    m_valueInput->setId(id, init, sigDesc, pinDesc, paramNr);
}

void AnalogIOControl::setValueChangedOutput(int id, bool init, const ScriptNameAndLocation &, IOPinDescriptor pinDesc,
                                            int paramNr)
{
    // The control runs no scripts: whatever script comes, the record keeps none.
    switch (m_output.rebind(id, init, pinDesc, paramNr)) {
    case OutputTarget::Int:
    case OutputTarget::Float:
    case OutputTarget::Double:
    case OutputTarget::IoPin:
    case OutputTarget::Param:
        // A direct connection runs sendValue inside the emission, so getValue there still returns
        // the value that was announced.
        m_output.addConnection(connect(
                this, &AnalogIOWidget::valueChanged, this, [this] { sendValue(); }, Qt::DirectConnection));
        break;
    default:
        break;
    }
    m_output.writeRecord();
}

void AnalogIOControl::setValueChangedSsosb(bool ssosb)
{
    m_output.setSsosb(ssosb);
}

void AnalogIOControl::sendValue()
{
    // The gauge's value is a float, so even a Double output gets single precision: 0.1 leaves as
    // about 0.100000001.
    const float v = getValue();
    switch (m_output.target()) {
    case OutputTarget::Int:
        m_output.sendInt(controlIntOf(static_cast<double>(v), 0));
        break;
    case OutputTarget::Float:
        m_output.sendFloat(v);
        break;
    case OutputTarget::Double:
        m_output.sendDouble(static_cast<double>(v));
        break;
    case OutputTarget::IoPin: {
        // Only an output pin takes a write; an unset pin (a cancelled choice) sends nothing.
        const IOPinDescriptor &pin = m_output.getPinDesc();
        if (pin.isAssigned() && pin.port.portDirection == OutputPort)
            m_output.sendPinNumber(static_cast<double>(v));
        break;
    }
    case OutputTarget::Param:
        m_output.sendParam(static_cast<double>(v));
        break;
    default:
        break;
    }
}

void AnalogIOControl::setText(const QString &data, bool toJson)
{
    const QSignalBlocker blocker(this);
    // Its caption is a label, which shows a rich text: its pictures pass their check first.
    IOWidget::setText(SheetPictures::textFor(this, data));
    // The record keeps the text as given, not the checked form that is shown.
    if (toJson)
        setJsonValue(kText, data);
}

void AnalogIOControl::setDisplayFormat(const QString &data, bool toJson)
{
    const QSignalBlocker blocker(this);
    // The setTextInput overloads ask for the format at each call, so a new one applies from the
    // next input on.
    parseDisplayFormat(data);
    if (toJson)
        setJsonValue(kDisplayFormat, data);
}

void AnalogIOControl::setValue(double data, bool toJson)
{
    const QSignalBlocker blocker(this);
    // The qualified name reaches the base's setter; a plain setValue would find this class's own.
    // The record below keeps the full double.
    AnalogIOWidget::setValue(static_cast<float>(data));
    if (toJson)
        setJsonValue(kValue, data);
}

void AnalogIOControl::setClickable(bool data, bool toJson)
{
    const QSignalBlocker blocker(this);
    AnalogIOWidgetClickable::setClickable(data);
    if (toJson)
        setJsonValue(kClickable, data);
}

void AnalogIOControl::setColor(const QColor &data, bool toJson)
{
    const QSignalBlocker blocker(this);
    setLedColor(data);
    if (toJson)
        setJsonValue(kColor, colorToJson(data));
}

void AnalogIOControl::setMaximum(int data, bool toJson)
{
    const QSignalBlocker blocker(this);
    IOWidget::setMaximum(data);
    if (toJson)
        setJsonValue(kMaximum, data);
}

// Shows a text from an input without storing it, so the configured caption in the record survives
// whatever the input delivers.
void AnalogIOControl::showCaption(const QString &text)
{
    const QSignalBlocker blocker(this);
    IOWidget::setText(SheetPictures::textFor(this, text));
}

void AnalogIOControl::setTextInput(const QString &data)
{
    showCaption(displayFormat().show(data));
}

void AnalogIOControl::setTextInput(int data)
{
    showCaption(displayFormat().show(data));
}

void AnalogIOControl::setTextInput(float data)
{
    showCaption(displayFormat().show(data));
}

void AnalogIOControl::setTextInput(double data)
{
    showCaption(displayFormat().show(data));
}

void AnalogIOControl::setTextInput(const IOPinDescVal &data)
{
    showCaption(displayFormat().show(data));
}

void AnalogIOControl::setTextInput(const IOSigDescVal &data)
{
    showCaption(displayFormat().show(data));
}

void AnalogIOControl::setTextInput(const Param &data)
{
    showCaption(displayFormat().show(data));
}

// Common end of the setValueInput overloads. The blocker matters most here: a valueChanged raised
// by an incoming value would run sendValue and write that value to the bound output. The record's
// value stays as it was.
void AnalogIOControl::showValue(float v)
{
    const QSignalBlocker blocker(this);
    AnalogIOWidget::setValue(v);
}

void AnalogIOControl::setValueInput(double data)
{
    showValue(static_cast<float>(data));
}

void AnalogIOControl::setValueInput(int data)
{
    // A float holds whole numbers exactly up to 16777216; 16777217 would be shown as 16777216.
    showValue(static_cast<float>(data));
}

void AnalogIOControl::setValueInput(float data)
{
    showValue(data);
}

void AnalogIOControl::setValueInput(const IOPinDescVal &data)
{
    // A digital pin shows 0 or 1, an analog one its level.
    showValue(static_cast<float>(pinNumber(data)));
}

void AnalogIOControl::setValueInput(const IOSigDescVal &data)
{
    showValue(static_cast<float>(signalNumber(data)));
}

void AnalogIOControl::setValueInput(const Param &data)
{
    // Narrowed for the gauge alone; the parameter itself is not changed.
    showValue(static_cast<float>(data.getValue()));
}

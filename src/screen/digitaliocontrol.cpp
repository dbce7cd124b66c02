/*
 * Shows a lamp state and a caption, each fed by its own input binding, and sends the state out
 * through m_output. Incoming values reach the setTextInput and setStateInput overloads, which
 * reduce them to a text or a bool and show it with signals blocked and the store untouched. The
 * property setters block signals too but can also write the store. A state change that does emit
 * stateChanged runs sendState, which converts the bool to the type of the bound target.
 */
#include "screen/digitaliocontrol.h"

#include "screen/sheetpictures.h"
#include "screen/widgetkeys.h"

#include <QSignalBlocker>
#include <climits>
#include <cmath>

namespace {

using widgetkeys::kText;
const QString kState = QStringLiteral("state");
using widgetkeys::kClickable;
using widgetkeys::kColor;
using widgetkeys::kDisplayFormat;
using widgetkeys::kStateChanged;

} // namespace

DigitalIOControl::DigitalIOControl(QWidget *parent) : DigitalIOWidgetProxy(parent), m_output(this, kStateChanged)
{
    blockKeyEventsDefault = false;
    // Both input bindings must exist before fromJson runs, since it uses them without a null
    // check.
    m_textInput = std::make_unique<InputBinding>(this, this, kText, kText, InputKind::Text, textInputTargets(this));
    // Each entry hands its value to the setStateInput overload of the same type, so the rule for
    // what counts as on is chosen by the type that arrives.
    InputTargets targets;
    targets.boolean = [this](bool v) {
        setStateInput(v);
    };
    targets.string = [this](const QString &v) {
        setStateInput(v);
    };
    targets.integer = [this](int v) {
        setStateInput(v);
    };
    targets.real = [this](float v) {
        setStateInput(v);
    };
    targets.dbl = [this](double v) {
        setStateInput(v);
    };
    targets.pin = [this](const IOPinDescVal &v) {
        setStateInput(v);
    };
    targets.signal = [this](const IOSigDescVal &v) {
        setStateInput(v);
    };
    targets.param = [this](const Param &v) {
        setStateInput(v);
    };
    m_stateInput = std::make_unique<InputBinding>(this, this, kState, kState, InputKind::State, targets);
    makeUniqueId();
    setText(QString(), true);
    setColor(QColor(0, 255, 0, 255), true);
    // A new control starts clickable, but fromJson reads a missing key as false, so an object
    // without it loads as not clickable.
    setClickable(true, true);
}

DigitalIOControl::~DigitalIOControl() = default;

void DigitalIOControl::initJson()
{
    WidgetBase::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("DigitalIOControl"));
}

void DigitalIOControl::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    setText(json.value(kText).toString(), true);
    setState(json.value(kState).toBool(false), true);
    // The format is parsed before the text binding loads, so a bound value that arrives during
    // loading is already shown through it.
    setDisplayFormat(json.value(kDisplayFormat).toString(), true);
    setClickable(json.value(kClickable).toBool(false), true);
    setColor(colorFromJson(json.value(kColor)), true);
    // The binding records come from the object: their members the control does not use stay.
    setJsonValue(bindingkeys::inputs, json.value(bindingkeys::inputs));
    setJsonValue(bindingkeys::outputs, json.value(bindingkeys::outputs));
    // The bindings load from the store, not from the json argument, so the records have to be
    // copied into it first.
    m_textInput->loadFromStore();
    m_stateInput->loadFromStore();
    m_output.loadFromStore([this](int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor pin,
                                  int paramNr) { setStateChangedOutput(id, init, script, pin, paramNr); });
}

void DigitalIOControl::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("DigitalIOControl_"));
}

void DigitalIOControl::setTextId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr)
{
    m_textInput->setId(id, init, sigDesc, pinDesc, paramNr);
}

void DigitalIOControl::setStateId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr)
{
    m_stateInput->setId(id, init, sigDesc, pinDesc, paramNr);
}

void DigitalIOControl::setStateChangedOutput(int id, bool init, const ScriptNameAndLocation &, IOPinDescriptor pinDesc,
                                             int paramNr)
{
    // The control runs no scripts: whatever script comes, the record keeps none.
    switch (m_output.rebind(id, init, pinDesc, paramNr)) {
    case OutputTarget::Int:
    case OutputTarget::Float:
    case OutputTarget::Double:
    case OutputTarget::Bool:
    case OutputTarget::IoPin:
    case OutputTarget::Param:
        // Only targets that sendState can serve are connected, so a target added to one switch
        // needs its case in the other. The direct connection makes the send finish before the emit
        // of stateChanged returns. The connection is handed to m_output, which holds the binding
        // it belongs to.
        m_output.addConnection(connect(
                this, &DigitalIOWidget::stateChanged, this, [this] { sendState(); }, Qt::DirectConnection));
        break;
    default:
        break;
    }
    // Written for every target, including those that get no connection.
    m_output.writeRecord();
}

void DigitalIOControl::setStateChangedSsosb(bool ssosb)
{
    m_output.setSsosb(ssosb);
}

void DigitalIOControl::sendState()
{
    // Reads the state at the time of sending, as the connection passes no argument along.
    const bool on = getState();
    switch (m_output.target()) {
    case OutputTarget::Int:
        m_output.sendInt(on ? 1 : 0);
        break;
    case OutputTarget::Float:
        m_output.sendFloat(on ? 1.0f : 0.0f);
        break;
    case OutputTarget::Double:
        m_output.sendDouble(on ? 1.0 : 0.0);
        break;
    case OutputTarget::Bool:
        m_output.sendBool(on);
        break;
    case OutputTarget::IoPin: {
        // Only an output pin takes a write; an unset pin (a cancelled choice) sends nothing. The
        // pin gets its own form of 1 or 0: a digital pin's state word, an analog pin's level.
        const IOPinDescriptor &pin = m_output.getPinDesc();
        if (pin.isAssigned() && pin.port.portDirection == OutputPort)
            m_output.sendPinNumber(on ? 1.0 : 0.0);
        break;
    }
    case OutputTarget::Param:
        m_output.sendParam(on ? 1.0 : 0.0);
        break;
    default:
        break;
    }
}

// Shows the text as it is, without the display format, and stores the given text rather than the
// result of the picture check.
void DigitalIOControl::setText(const QString &data, bool toJson)
{
    const QSignalBlocker blocker(this);
    // Its caption is a label, which shows a rich text: its pictures pass their check first.
    IOWidget::setText(SheetPictures::textFor(this, data));
    if (toJson)
        setJsonValue(kText, data);
}

void DigitalIOControl::setState(bool data, bool toJson)
{
    const QSignalBlocker blocker(this);
    DigitalIOWidget::setState(data);
    if (toJson)
        setJsonValue(kState, data);
}

void DigitalIOControl::setDisplayFormat(const QString &data, bool toJson)
{
    const QSignalBlocker blocker(this);
    parseDisplayFormat(data);
    if (toJson)
        setJsonValue(kDisplayFormat, data);
}

void DigitalIOControl::setClickable(bool data, bool toJson)
{
    const QSignalBlocker blocker(this);
    DigitalIOWidgetClickable::setClickable(data);
    if (toJson)
        setJsonValue(kClickable, data);
}

void DigitalIOControl::setColor(const QColor &data, bool toJson)
{
    const QSignalBlocker blocker(this);
    setLedColor(data);
    if (toJson)
        setJsonValue(kColor, colorToJson(data));
}

// The caption path for bound values: the same picture check as setText, but nothing is stored, so
// the saved caption survives whatever the binding shows.
void DigitalIOControl::showCaption(const QString &text)
{
    const QSignalBlocker blocker(this);
    IOWidget::setText(SheetPictures::textFor(this, text));
}

void DigitalIOControl::setTextInput(const QString &data)
{
    showCaption(displayFormat().show(data));
}

// The number's type has to match the conversion in the format. With "%d mm" the integer 5 shows as
// 5 mm; with "%.2f" it does not match and shows as plain 5.
void DigitalIOControl::setTextInput(int data)
{
    showCaption(displayFormat().show(data));
}

void DigitalIOControl::setTextInput(float data)
{
    showCaption(displayFormat().show(data));
}

void DigitalIOControl::setTextInput(double data)
{
    showCaption(displayFormat().show(data));
}

void DigitalIOControl::setTextInput(const IOPinDescVal &data)
{
    showCaption(displayFormat().show(data));
}

void DigitalIOControl::setTextInput(const IOSigDescVal &data)
{
    showCaption(displayFormat().show(data));
}

// A parameter counts as a real number, so "%d" does not apply to it and the fallback prints six
// significant digits: 1234567 shows as 1.23457e+06.
void DigitalIOControl::setTextInput(const Param &data)
{
    showCaption(displayFormat().show(data));
}

// The block keeps a bound state from running sendState, which would write the value just received
// back out to the output. Unlike setState, this has no store step.
void DigitalIOControl::showState(bool on)
{
    const QSignalBlocker blocker(this);
    DigitalIOWidget::setState(on);
}

void DigitalIOControl::setStateInput(bool data)
{
    showState(data);
}

// The match is exact and case-sensitive: "Active", "1" and an empty text all show off.
void DigitalIOControl::setStateInput(const QString &data)
{
    showState(data == QLatin1String("active"));
}

void DigitalIOControl::setStateInput(int data)
{
    showState(data != 0);
}

// A NaN compares unequal to 0 and so shows on; -0.0 equals 0.
void DigitalIOControl::setStateInput(float data)
{
    showState(data != 0.0f);
}

void DigitalIOControl::setStateInput(double data)
{
    showState(data != 0.0);
}

// Only exactly 1 is on for pins and signals, while the plain integer overload takes any nonzero
// number: 2 is on there and off here.
void DigitalIOControl::setStateInput(const IOPinDescVal &data)
{
    showState(data.value.toInt() == 1);
}

void DigitalIOControl::setStateInput(const IOSigDescVal &data)
{
    showState(data.value.toInt() == 1);
}

// Any nonzero value is on, so 0.5 and -1 both light the lamp; nothing is rounded first.
void DigitalIOControl::setStateInput(const Param &data)
{
    showState(data.getValue() != 0.0);
}

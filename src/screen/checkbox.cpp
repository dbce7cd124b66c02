/*
 * Shows machine values as a check mark and a caption, and sends the operator's toggles back out.
 * Incoming values pass through the input bindings to an overload for their type, which ends in
 * showState or showCaption; these block the box's signals and store nothing. The setters with a
 * store flag use the same two helpers for the state and the text, then write the JSON store. A
 * toggle by the operator does emit stateChanged, and that drives the output connection.
 */
#include "screen/checkbox.h"

#include "base/ui/fonttext.h"
#include "screen/widgetkeys.h"

#include <QLabel>
#include <QSignalBlocker>

namespace {

using widgetkeys::kCheckboxState;
using widgetkeys::kDisplayFormat;
using widgetkeys::kFont;
using widgetkeys::kStateChanged;
using widgetkeys::kText;
} // namespace

CheckBox::CheckBox(QWidget *parent) : QCheckBox(parent), m_stateChanged(this, kStateChanged)
{
    // One callback for each value type the binding can deliver; the argument's type picks the
    // overload of setCheckboxStateInput.
    InputTargets state;
    state.boolean = [this](bool v) {
        setCheckboxStateInput(v);
    };
    state.string = [this](const QString &v) {
        setCheckboxStateInput(v);
    };
    state.integer = [this](int v) {
        setCheckboxStateInput(v);
    };
    state.real = [this](float v) {
        setCheckboxStateInput(v);
    };
    state.dbl = [this](double v) {
        setCheckboxStateInput(v);
    };
    state.pin = [this](const IOPinDescVal &v) {
        setCheckboxStateInput(v);
    };
    state.signal = [this](const IOSigDescVal &v) {
        setCheckboxStateInput(v);
    };
    state.param = [this](const Param &v) {
        setCheckboxStateInput(v);
    };
    m_stateInput = std::make_unique<InputBinding>(this, this, QStringLiteral("checkboxState"), kCheckboxState,
                                                  InputKind::State, std::move(state));
    // A separate set of targets, since the first one was moved into the state binding.
    InputTargets text;
    text.string = [this](const QString &v) {
        setTextInput(v);
    };
    text.integer = [this](int v) {
        setTextInput(v);
    };
    text.real = [this](float v) {
        setTextInput(v);
    };
    text.dbl = [this](double v) {
        setTextInput(v);
    };
    text.pin = [this](const IOPinDescVal &v) {
        setTextInput(v);
    };
    text.signal = [this](const IOSigDescVal &v) {
        setTextInput(v);
    };
    text.param = [this](const Param &v) {
        setTextInput(v);
    };
    m_textInput = std::make_unique<InputBinding>(this, this, kText, kText, InputKind::Text, std::move(text));
    // The qualified call sets the caption on the box alone; the class's own setText with one
    // argument would also write the store.
    QCheckBox::setText(QStringLiteral("checkbox"));
    setTristate(false);
    setFocusPolicy(Qt::NoFocus);
    blockKeyEventsDefault = false;
    makeUniqueId();
}

void CheckBox::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("CheckBox_"));
}

void CheckBox::showState(bool checked)
{
    // Without the blocker, showing a machine value would emit stateChanged and the output
    // connection would send that value straight back to the machine.
    const QSignalBlocker block(this);
    QCheckBox::setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CheckBox::showCaption(const QString &text)
{
    const QSignalBlocker block(this);
    QCheckBox::setText(text);
}

void CheckBox::setText(const QString &data, bool toJson)
{
    showCaption(data);
    if (toJson)
        setJsonValue(kText, data);
}

void CheckBox::setCheckboxState(const bool &data, bool toJson)
{
    showState(data);
    if (toJson)
        setJsonValue(kCheckboxState, data);
}

void CheckBox::setDisplayFormat(const QString &data, bool toJson)
{
    {
        const QSignalBlocker block(this);
        // The blocker ends with the inner scope, so signals flow again before the store is
        // written.
        parseDisplayFormat(data);
    }
    if (toJson)
        setJsonValue(kDisplayFormat, data);
}

void CheckBox::setFont(const QFont &data, bool toJson)
{
    {
        const QSignalBlocker block(this);
        // The box shows the font shownFont returns; the store below keeps the font that was asked
        // for.
        QCheckBox::setFont(shownFont(data));
    }
    if (toJson)
        setJsonValue(kFont, data.toString());
}

void CheckBox::setCheckboxStateInput(const bool &data)
{
    // Shown but not stored, so a live value does not replace the state saved with the screen.
    showState(data);
}

void CheckBox::setCheckboxStateInput(const QString &data)
{
    // An exact, case-sensitive match: "Active" or "1" unchecks the box.
    showState(data == QLatin1String("active"));
}

void CheckBox::setCheckboxStateInput(const int &data)
{
    // Any non-zero number checks, negative ones too: -1 checks.
    showState(data != 0);
}

void CheckBox::setCheckboxStateInput(const float &data)
{
    // A NaN is not 0: it checks.
    showState(!(data == 0.0f));
}

void CheckBox::setCheckboxStateInput(const double &data)
{
    showState(!(data == 0.0));
}

void CheckBox::setCheckboxStateInput(const IOPinDescVal &data)
{
    // Stricter than the plain integer input: a pin value of 2 unchecks here, while the integer 2
    // checks.
    showState(data.value.toInt() == 1);
}

void CheckBox::setCheckboxStateInput(const IOSigDescVal &data)
{
    showState(data.value.toInt() == 1);
}

void CheckBox::setCheckboxStateInput(const Param &data)
{
    // Written as a negated comparison for the same reason as the float input: a NaN parameter
    // checks.
    showState(!(data.getValue() == 0.0));
}

void CheckBox::setTextInput(const QString &data)
{
    // The format is read at each update, so a changed display format takes effect with the next
    // value, not at once.
    showCaption(shownText(displayFormat(), data));
}

void CheckBox::setTextInput(const int &data)
{
    showCaption(shownText(displayFormat(), data));
}

void CheckBox::setTextInput(const float &data)
{
    showCaption(shownText(displayFormat(), data));
}

void CheckBox::setTextInput(const double &data)
{
    showCaption(shownText(displayFormat(), data));
}

void CheckBox::setTextInput(const IOPinDescVal &data)
{
    showCaption(shownText(displayFormat(), data));
}

void CheckBox::setTextInput(const IOSigDescVal &data)
{
    showCaption(shownText(displayFormat(), data));
}

void CheckBox::setTextInput(const Param &data)
{
    showCaption(shownText(displayFormat(), data));
}

void CheckBox::setCheckboxStateId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr)
{
    m_stateInput->setId(id, init, sigDesc, pinDesc, paramNr);
}

void CheckBox::setTextId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr)
{
    m_textInput->setId(id, init, sigDesc, pinDesc, paramNr);
}

void CheckBox::setStateChangedSsosb(bool ssosb)
{
    m_stateChanged.setSsosb(ssosb);
}

void CheckBox::setStateChangedId(int id, bool init, const ScriptNameAndLocation &, IOPinDescriptor pinDesc, int paramNr)
{
    // The returned target decides whether a toggle needs a connection. The script argument has no
    // name because this output does not use it.
    const OutputTarget target = m_stateChanged.rebind(id, init, pinDesc, paramNr);
    switch (target) {
    case OutputTarget::Int:
    case OutputTarget::Float:
    case OutputTarget::Double:
    case OutputTarget::Bool:
    case OutputTarget::IoPin:
    case OutputTarget::Param:
        // The sending code asks the box whether it is checked now; the signal's argument is not used.
        m_stateChanged.addConnection(QObject::connect(
                this, &QCheckBox::stateChanged, this,
                [this](int) {
                    const bool on = isChecked();
                    // Every send method is called whichever target was chosen, so one connection
                    // serves all six cases. A checked box sends 1, 1.0 or true, an unchecked one
                    // 0, 0.0 or false.
                    m_stateChanged.sendInt(on ? 1 : 0);
                    m_stateChanged.sendFloat(on ? 1.0f : 0.0f);
                    m_stateChanged.sendDouble(on ? 1.0 : 0.0);
                    m_stateChanged.sendBool(on);
                    m_stateChanged.sendPinNumber(on ? 1.0 : 0.0);
                    m_stateChanged.sendParam(on ? 1.0 : 0.0);
                },
                Qt::DirectConnection));
        break;
    default:
        break;
    }
    // Runs for the default case too, so an output that got no connection still has its record
    // written.
    m_stateChanged.writeRecord();
}

void CheckBox::initJson()
{
    // The base writes its keys first, so the type name and the values set below stand if both
    // write the same key.
    WidgetBase::initJson();
    setJsonValue(kText, QCheckBox::text());
    setJsonValue(kCheckboxState, isChecked());
    setJsonValue(kDisplayFormat, getDisplayFormat());
    setJsonValue(kFont, QWidget::font().toString());
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("CheckBox"));
}

void CheckBox::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    setText(json.value(kText).toString(), true);
    // A missing or non-boolean state loads as unchecked.
    setCheckboxState(json.value(kCheckboxState).toBool(false), true);
    // Has to come before the text input is loaded, because a value arriving through that binding
    // is formatted with the current display format.
    setDisplayFormat(json.value(kDisplayFormat).toString(), true);
    QFont font;
    if (fontFromText(json.value(kFont).toString(), font))
        setFont(font, true);
    // The records are copied into this widget's store first, as the three loadFromStore calls
    // below take their bindings from there.
    setJsonValue(bindingkeys::inputs, json.value(bindingkeys::inputs));
    setJsonValue(bindingkeys::outputs, json.value(bindingkeys::outputs));
    m_stateInput->loadFromStore();
    m_textInput->loadFromStore();
    // Hands over setStateChangedId as the callback, so a loaded output gets its toggle connection
    // in the same way as one set later.
    m_stateChanged.loadFromStore([this](int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor pin,
                                        int nr) { setStateChangedId(id, init, script, pin, nr); });
}

/*
 * Joins a Qt button to the shared button core and to its bindings. Text, font and icon setters
 * forward to the core, while the display format is kept here and applied to each live value before
 * the core shows it. In the other direction, the mouse handlers emit the pressed, released and
 * clicked signals, to which the core's three outputs are tied.
 */
#include "screen/pushbutton.h"

#include <QSignalBlocker>

PushButton::PushButton(const QString &text, QWidget *parent) : QPushButton(text, parent), m_core(this, this)
{
    // Created in the body, after m_core, because a value it delivers goes through setTextInput to
    // m_core. setTextId and fromJson use the pointer without a check, so it must be set before
    // either is called.
    m_textInput = std::make_unique<InputBinding>(this, this, QStringLiteral("text"), QStringLiteral("text"),
                                                 InputKind::Text, textInputTargets(this));
    blockKeyEventsDefault = false;
    makeUniqueId();
}

PushButton::~PushButton() = default;

void PushButton::initJson()
{
    WidgetBase::initJson();
    m_core.initJson(getDisplayFormat());
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("PushButton"));
}

void PushButton::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    // The core reads the keys but does not own the display format, so it hands that string back
    // through this callback, which parses and stores it.
    m_core.applyKeys(json, [this](const QString &f) { setDisplayFormat(f, true); });
    // The binding records come from the object: their members the button does not use stay.
    setJsonValue(bindingkeys::inputs, json.value(bindingkeys::inputs));
    // Both records go into the store before any binding is loaded: the text input reads from
    // there, while the outputs get their object passed in. If the key is missing or not an object,
    // toObject gives an empty one.
    setJsonValue(bindingkeys::outputs, json.value(bindingkeys::outputs));
    m_textInput->loadFromStore();
    const QJsonObject outputs = json.value(bindingkeys::outputs).toObject();
    m_core.clicked.load(this, &PushButton::clicked_SIG, outputs);
    m_core.pressed.load(this, &PushButton::pressed_SIG, outputs);
    m_core.released.load(this, &PushButton::released_SIG, outputs);
}

void PushButton::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("PushButton_"));
}

void PushButton::setTextId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr)
{
    m_textInput->setId(id, init, sigDesc, pinDesc, paramNr);
}

// The pin descriptor and the last number are left unnamed because they are not used: an output is
// set from its id and script alone.
void PushButton::setClickedOutput(int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor, int)
{
    m_core.clicked.setOutput(this, &PushButton::clicked_SIG, id, init, script);
}

void PushButton::setPressedOutput(int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor, int)
{
    m_core.pressed.setOutput(this, &PushButton::pressed_SIG, id, init, script);
}

void PushButton::setReleasedOutput(int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor, int)
{
    m_core.released.setOutput(this, &PushButton::released_SIG, id, init, script);
}

void PushButton::setClickedSsosb(bool ssosb)
{
    m_core.clicked.setSsosb(ssosb);
}

void PushButton::setPressedSsosb(bool ssosb)
{
    m_core.pressed.setSsosb(ssosb);
}

void PushButton::setReleasedSsosb(bool ssosb)
{
    m_core.released.setSsosb(ssosb);
}

void PushButton::setText(const QString &data, bool toJson)
{
    m_core.setText(data, toJson);
}

void PushButton::setDisplayFormat(const QString &data, bool toJson)
{
    // Lasts to the end of the method, so the store write below also runs with this button's
    // signals blocked.
    const QSignalBlocker blocker(this);
    parseDisplayFormat(data);
    if (toJson)
        setJsonValue(QStringLiteral("display format"), data);
}

void PushButton::setFont(const QFont &data, bool toJson)
{
    m_core.setFont(data, toJson);
}

void PushButton::setIcon(const QIcon &data, bool toJson)
{
    m_core.setIcon(data, toJson);
}

void PushButton::setIconWidth(int data, bool toJson)
{
    m_core.setIconWidth(data, toJson);
}

void PushButton::setIconHeight(int data, bool toJson)
{
    m_core.setIconHeight(data, toJson);
}

void PushButton::setTextInput(const QString &data)
{
    // The format is applied to the value in its own type, through the matching show overload, so a
    // number is still a number when it is formatted. The overloads below do the same for the other
    // types.
    m_core.showText(displayFormat().show(data));
}

void PushButton::setTextInput(int data)
{
    m_core.showText(displayFormat().show(data));
}

void PushButton::setTextInput(float data)
{
    m_core.showText(displayFormat().show(data));
}

void PushButton::setTextInput(double data)
{
    m_core.showText(displayFormat().show(data));
}

void PushButton::setTextInput(const IOPinDescVal &data)
{
    m_core.showText(displayFormat().show(data));
}

void PushButton::setTextInput(const IOSigDescVal &data)
{
    m_core.showText(displayFormat().show(data));
}

void PushButton::setTextInput(const Param &data)
{
    m_core.showText(displayFormat().show(data));
}

void PushButton::mousePressEvent(QMouseEvent *event)
{
    // Emitted before Qt handles the press, so directly connected slots run while the button is not
    // yet drawn as down.
    Q_EMIT pressed_SIG();
    QPushButton::mousePressEvent(event);
}

void PushButton::mouseReleaseEvent(QMouseEvent *event)
{
    // One press and release gives pressed_SIG, released_SIG, clicked_SIG, in that order.
    // clicked_SIG comes from this handler, not from QPushButton's own clicked signal, and both go
    // out before the base class handles the release.
    Q_EMIT released_SIG();
    Q_EMIT clicked_SIG();
    QPushButton::mouseReleaseEvent(event);
}

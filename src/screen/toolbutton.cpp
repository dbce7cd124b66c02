/*
 * Connects a QToolButton to the screen's JSON store, a text input and three outputs: clicked,
 * pressed and released. Text, font and icon settings go through m_core, while the display format
 * and button style are applied and stored here. Incoming values pass through the display format
 * before they are shown, and mouse events are turned into the signals that the outputs are bound
 * to.
 */
#include "screen/toolbutton.h"

#include <QSignalBlocker>

namespace {
const QString kToolButtonStyle = QStringLiteral("tool button style");

Qt::ToolButtonStyle styleFromJson(const QJsonValue &v)
{
    // A missing or non-numeric value reads as 0, which is Qt::ToolButtonIconOnly. A stored 2 gives
    // text beside the icon; a stored 7 lies beyond ToolButtonFollowStyle and falls back to the
    // icon alone.
    const int style = jsonNumberToInt(v.toDouble(), INT_MIN, INT_MAX, 0);
    // A style Qt does not know shows the icon only.
    return style >= Qt::ToolButtonIconOnly && style <= Qt::ToolButtonFollowStyle ? Qt::ToolButtonStyle(style)
                                                                                 : Qt::ToolButtonIconOnly;
}
} // namespace

ToolButton::ToolButton(QWidget *parent) : QToolButton(parent), m_core(this, this)
{
    m_textInput = std::make_unique<InputBinding>(this, this, QStringLiteral("text"), QStringLiteral("text"),
                                                 InputKind::Text, textInputTargets(this));
    // The qualified call sets the label directly on the Qt button, past this class's own setText
    // and m_core.
    QToolButton::setText(QStringLiteral("Tool Button"));
    blockKeyEventsDefault = false;
    makeUniqueId();
}

ToolButton::~ToolButton() = default;

void ToolButton::initJson()
{
    WidgetBase::initJson();
    m_core.initJson(getDisplayFormat());
    // Reads the style from the live button, so the stored default matches what is shown.
    setJsonValue(kToolButtonStyle, static_cast<int>(toolButtonStyle()));
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("ToolButton"));
}

void ToolButton::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    m_core.applyKeys(json, [this](const QString &f) { setDisplayFormat(f, true); });
    setToolButtonStyle(styleFromJson(json.value(kToolButtonStyle)), true);
    // The binding records come from the object: their members the button does not use stay.
    setJsonValue(bindingkeys::inputs, json.value(bindingkeys::inputs));
    setJsonValue(bindingkeys::outputs, json.value(bindingkeys::outputs));
    // Must follow the storing of the inputs above: the binding is handed no JSON and loads from
    // the store. The outputs below get their object passed in instead; a file without one gives
    // them an empty object.
    m_textInput->loadFromStore();
    const QJsonObject outputs = json.value(bindingkeys::outputs).toObject();
    m_core.clicked.load(this, &ToolButton::clicked_SIG, outputs);
    m_core.pressed.load(this, &ToolButton::pressed_SIG, outputs);
    m_core.released.load(this, &ToolButton::released_SIG, outputs);
}

void ToolButton::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("ToolButton_"));
}

void ToolButton::setTextId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr)
{
    m_textInput->setId(id, init, sigDesc, pinDesc, paramNr);
}

// The three output setters differ only in the output they address and the signal they pair it
// with, the same pairs as in fromJson; a mismatch would run a script on the wrong event. The pin
// descriptor and the last number are ignored.
void ToolButton::setClickedOutput(int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor, int)
{
    m_core.clicked.setOutput(this, &ToolButton::clicked_SIG, id, init, script);
}

void ToolButton::setPressedOutput(int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor, int)
{
    m_core.pressed.setOutput(this, &ToolButton::pressed_SIG, id, init, script);
}

void ToolButton::setReleasedOutput(int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor, int)
{
    m_core.released.setOutput(this, &ToolButton::released_SIG, id, init, script);
}

void ToolButton::setClickedSsosb(bool ssosb)
{
    m_core.clicked.setSsosb(ssosb);
}

void ToolButton::setPressedSsosb(bool ssosb)
{
    m_core.pressed.setSsosb(ssosb);
}

void ToolButton::setReleasedSsosb(bool ssosb)
{
    m_core.released.setSsosb(ssosb);
}

void ToolButton::setText(const QString &data, bool toJson)
{
    m_core.setText(data, toJson);
}

void ToolButton::setDisplayFormat(const QString &data, bool toJson)
{
    // Holds back this button's signals until the method returns, so also during the JSON write.
    const QSignalBlocker blocker(this);
    // Parsed whether or not it is stored, because the setTextInput overloads format through
    // displayFormat().
    parseDisplayFormat(data);
    if (toJson)
        setJsonValue(QStringLiteral("display format"), data);
}

void ToolButton::setFont(const QFont &data, bool toJson)
{
    m_core.setFont(data, toJson);
}

void ToolButton::setIcon(const QIcon &data, bool toJson)
{
    m_core.setIcon(data, toJson);
}

void ToolButton::setIconWidth(int data, bool toJson)
{
    m_core.setIconWidth(data, toJson);
}

void ToolButton::setIconHeight(int data, bool toJson)
{
    m_core.setIconHeight(data, toJson);
}

void ToolButton::setToolButtonStyle(Qt::ToolButtonStyle data, bool toJson)
{
    const QSignalBlocker blocker(this);
    QToolButton::setToolButtonStyle(data);
    // The enum is stored as its number, the form styleFromJson reads back.
    if (toJson)
        setJsonValue(kToolButtonStyle, static_cast<int>(data));
}

// One overload for each type a bound source can deliver. Each formats the value with the display
// format in force when it arrives; unlike setText there is no toJson choice, as this is a running
// value and not a setting.
void ToolButton::setTextInput(const QString &data)
{
    m_core.showText(displayFormat().show(data));
}

void ToolButton::setTextInput(int data)
{
    m_core.showText(displayFormat().show(data));
}

void ToolButton::setTextInput(float data)
{
    m_core.showText(displayFormat().show(data));
}

void ToolButton::setTextInput(double data)
{
    m_core.showText(displayFormat().show(data));
}

void ToolButton::setTextInput(const IOPinDescVal &data)
{
    m_core.showText(displayFormat().show(data));
}

void ToolButton::setTextInput(const IOSigDescVal &data)
{
    m_core.showText(displayFormat().show(data));
}

void ToolButton::setTextInput(const Param &data)
{
    m_core.showText(displayFormat().show(data));
}

void ToolButton::mousePressEvent(QMouseEvent *event)
{
    // Sent before Qt handles the press, so a directly connected slot runs while isDown() does not
    // yet reflect it.
    Q_EMIT pressed_SIG();
    QToolButton::mousePressEvent(event);
}

void ToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The order is fixed: released, then clicked, then Qt's own handling. Slots connected directly
    // to either signal finish before QToolButton updates its pressed state.
    Q_EMIT released_SIG();
    Q_EMIT clicked_SIG();
    QToolButton::mouseReleaseEvent(event);
}

/*
 * Lights, darkens or blinks a lamp band that is painted over the finished tool button. Machine
 * values come in through two input bindings: the state overloads reduce theirs to lit or dark and
 * meet in showInput, which ends blinking, while intervals go to applyInterval, which starts or
 * stops the blink timer. The timer flips m_lit, and paintEvent reads it together with m_color.
 * m_visible gates nearly all of this, so the lamp has to be shown before a state or an interval
 * can take effect. Setters called with toJson also write the widget's JSON, which the input path
 * leaves alone.
 */
#include "screen/toolbuttonwithled.h"

#include "screen/bottomband.h"
#include "screen/widgetkeys.h"

#include <QPainter>
#include <QSignalBlocker>
#include <cmath>

namespace {
const QString kVisible = QStringLiteral("LED visible");
using widgetkeys::kLedState;
const QString kInterval = QStringLiteral("LED interval");
using widgetkeys::kColor;
} // namespace

ToolButtonWithLed::ToolButtonWithLed(QWidget *parent) : ToolButton(parent)
{
    // The argument type of each lambda picks the setLedStateInput overload, and with it the rule
    // for lit: the integer 2 lights the lamp, while a pin or signal value of 2 leaves it dark.
    InputTargets state;
    state.boolean = [this](bool v) {
        setLedStateInput(v);
    };
    state.string = [this](const QString &v) {
        setLedStateInput(v);
    };
    state.integer = [this](int v) {
        setLedStateInput(v);
    };
    state.real = [this](float v) {
        setLedStateInput(v);
    };
    state.dbl = [this](double v) {
        setLedStateInput(v);
    };
    state.pin = [this](const IOPinDescVal &v) {
        setLedStateInput(v);
    };
    state.signal = [this](const IOSigDescVal &v) {
        setLedStateInput(v);
    };
    state.param = [this](const Param &v) {
        setLedStateInput(v);
    };
    m_stateInput = std::make_unique<InputBinding>(this, this, QStringLiteral("LEDState"), kLedState, InputKind::State,
                                                  state);
    // Only the whole-number target is set for the interval; the other targets stay empty.
    InputTargets interval;
    interval.integer = [this](int v) {
        setLedIntervalInput(v);
    };
    m_intervalInput = std::make_unique<InputBinding>(this, this, QStringLiteral("LEDInterval"), kInterval,
                                                     InputKind::Interval, interval);
    setColor(QColor(0, 255, 0), true);
    connect(&m_blinkTimer, &QTimer::timeout, this, &ToolButtonWithLed::blinkTimer_SLOT);
    setLedVisible(false, true);
    setText(QStringLiteral("Tool Button with LED"), true);
    makeUniqueId();
}

ToolButtonWithLed::~ToolButtonWithLed() = default;

void ToolButtonWithLed::initJson()
{
    ToolButton::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("ToolButtonWithLed"));
}

void ToolButtonWithLed::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("ToolButtonWithLed_"));
}

void ToolButtonWithLed::fromJson(const QJsonObject &json)
{
    ToolButton::fromJson(json);
    // Visibility goes first, because a hidden lamp drops the state and the interval. The interval
    // follows the state, since setLedState stops the blink timer that setLedInterval may start. A
    // file without an interval gives 0, which means no blinking.
    setLedVisible(json.value(kVisible).toBool(false), true);
    setLedState(json.value(kLedState).toBool(false), true);
    setLedInterval(jsonNumberToInt(json.value(kInterval).toDouble(0), INT_MIN, INT_MAX, 0), true);
    // A file without a colour keeps the green of a new lamp.
    setColor(json.contains(kColor) ? colorFromJson(json.value(kColor)) : QColor(0, 255, 0), true);
    setText(json.value(QStringLiteral("text")).toString(), true);
    // The bindings are loaded after the stored values, so that a bound source's present value
    // replaces the saved one on screen.
    m_stateInput->loadFromStore();
    m_intervalInput->loadFromStore();
    loadTextInput();
}

void ToolButtonWithLed::setLedStateId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc,
                                      int paramNr)
{
    m_stateInput->setId(id, init, sigDesc, pinDesc, paramNr);
}

void ToolButtonWithLed::setLedIntervalId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc,
                                         int paramNr)
{
    m_intervalInput->setId(id, init, sigDesc, pinDesc, paramNr);
}

void ToolButtonWithLed::setupIOSignalLed(const IOSignalDescriptor *signal)
{
    if (!signal)
        return;
    m_followed = std::make_unique<IOSignalDescriptor>(*signal);
    // The pin is not known yet. It is filled in by ioSignalChanged_SLOT, and until then value
    // notifications are compared with a default descriptor.
    m_followedPin = IOPinDescriptor();
    m_followedInverted = false;
    const QJsonValue record = getJsonValue(bindingkeys::inputs);
    m_stateInput->setId(inputids::ioSignal, true, *signal);
    // Following a signal is not part of the screen file.
    setJsonValue(bindingkeys::inputs, record);
    m_stateInput->showCurrentValue();
}

void ToolButtonWithLed::setLedVisible(bool visible, bool toJson)
{
    // Silences this button's own signals until the method returns. The blink timer is a separate
    // object and is not affected.
    const QSignalBlocker blocker(this);
    m_visible = visible;
    // Showing the lamp stops the timer just as hiding it does, so blinking needs an interval
    // applied afterwards.
    m_blinkTimer.stop();
    repaint();
    if (toJson)
        setJsonValue(kVisible, visible);
}

void ToolButtonWithLed::setLedState(bool lit, bool toJson)
{
    const QSignalBlocker blocker(this);
    if (m_visible) {
        m_blinkTimer.stop();
        m_lit = lit;
        repaint();
    }
    if (toJson)
        setJsonValue(kLedState, lit);
}

void ToolButtonWithLed::applyInterval(int interval)
{
    if (!m_visible)
        return;
    m_interval = interval;
    // At 50 ms the timer runs; at 49, 0 or a negative number it stops and the lamp keeps the state
    // it had at that moment.
    if (interval >= kMinBlinkInterval)
        m_blinkTimer.start(interval);
    else
        m_blinkTimer.stop();
}

void ToolButtonWithLed::setLedInterval(int interval, bool toJson)
{
    const QSignalBlocker blocker(this);
    applyInterval(interval);
    if (toJson)
        setJsonValue(kInterval, interval);
}

void ToolButtonWithLed::setColor(const QColor &color, bool toJson)
{
    const QSignalBlocker blocker(this);
    m_color = color;
    if (m_visible) {
        m_blinkTimer.stop();
        repaint();
        if (m_interval >= kMinBlinkInterval)
            m_blinkTimer.start(m_interval);
    }
    if (toJson)
        setJsonValue(kColor, colorToJson(color));
}

void ToolButtonWithLed::setText(const QString &text, bool toJson)
{
    ToolButton::setText(text, toJson);
}

void ToolButtonWithLed::showInput(bool lit)
{
    const QSignalBlocker blocker(this);
    if (!m_visible)
        return;
    m_blinkTimer.stop();
    m_lit = lit;
    repaint();
}

void ToolButtonWithLed::setLedStateInput(bool data)
{
    showInput(data);
}

void ToolButtonWithLed::setLedStateInput(const QString &data)
{
    // The match is exact and case-sensitive: "Active" or "1" gives a dark lamp.
    showInput(data == QLatin1String("active"));
}

void ToolButtonWithLed::setLedStateInput(int data)
{
    showInput(data != 0);
}

// NaN compares unequal to 0 and so lights the lamp; -0.0 equals 0.
void ToolButtonWithLed::setLedStateInput(float data)
{
    showInput(data != 0.0f);
}

void ToolButtonWithLed::setLedStateInput(double data)
{
    showInput(data != 0.0);
}

void ToolButtonWithLed::setLedStateInput(const IOPinDescVal &data)
{
    showInput(data.value.toInt() == 1);
}

void ToolButtonWithLed::setLedStateInput(const IOSigDescVal &data)
{
    showInput(data.value.toInt() == 1);
}

void ToolButtonWithLed::setLedStateInput(const Param &data)
{
    showInput(data.getValue() != 0.0);
}

void ToolButtonWithLed::setLedIntervalInput(int data)
{
    const QSignalBlocker blocker(this);
    applyInterval(data);
}

void ToolButtonWithLed::setTextInput(const QString &data)
{
    ToolButton::setTextInput(data);
}

void ToolButtonWithLed::setTextInput(int data)
{
    ToolButton::setTextInput(data);
}

void ToolButtonWithLed::setTextInput(float data)
{
    ToolButton::setTextInput(data);
}

void ToolButtonWithLed::setTextInput(double data)
{
    ToolButton::setTextInput(data);
}

void ToolButtonWithLed::setTextInput(const IOPinDescVal &data)
{
    ToolButton::setTextInput(data);
}

void ToolButtonWithLed::setTextInput(const IOSigDescVal &data)
{
    ToolButton::setTextInput(data);
}

void ToolButtonWithLed::setTextInput(const Param &data)
{
    ToolButton::setTextInput(data);
}

void ToolButtonWithLed::blinkTimer_SLOT()
{
    if (!m_visible)
        return;
    m_lit = !m_lit;
    repaint();
}

void ToolButtonWithLed::ioSignalReset_SLOT(const IOSignalDescriptor &signal)
{
    if (!m_followed || !(*m_followed == signal))
        return;
    // Forgets the pin but keeps m_followed, so a later change notification for the same signal can
    // bind it to a pin again.
    m_followedPin = IOPinDescriptor();
    showInput(false);
}

void ToolButtonWithLed::ioSignalChanged_SLOT(const IOSignalDescriptor &signal, const IOPinDescriptor &pin,
                                             bool inverted)
{
    if (!m_followed || !(*m_followed == signal))
        return;
    m_followedPin = pin;
    m_followedInverted = inverted;
}

void ToolButtonWithLed::ioPinValueChanged_SLOT(const IOPinDescriptor *pin, const IOPinVal *value)
{
    if (!pin || !value || !m_followed || !(*pin == m_followedPin))
        return;
    // The comparison works as an exclusive or. A pin value of 1 lights the lamp on a normal signal
    // and darkens it on an inverted one; a value of 0 does the reverse.
    showInput((value->toInt() == 1) != m_followedInverted);
}

void ToolButtonWithLed::paintEvent(QPaintEvent *event)
{
    ToolButton::paintEvent(event);
    if (!m_visible)
        return;
    QPainter p(this);
    // Leaves one pixel free at each side: a button 100 pixels wide gets a band from x = 1 to x =
    // 98.
    const QRect band(1, height() - bottomband::kHeight, width() - 2, bottomband::kHeight);
    if (m_lit)
        p.fillRect(band, bottomband::gradient(m_color, height()));
    else
        p.fillRect(band, QColor(0, 0, 0, 50));
}

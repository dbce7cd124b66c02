/*
 * Paints a progress band over the finished tool button, its length worked out from a value and a
 * range. Input values of every supported kind are turned into a double and meet in showValue,
 * which keeps the number and asks for a repaint; paintEvent then gets the length from fillWidth.
 * The setters called with toJson also write the widget's JSON, so a saved file holds set values
 * and not the live ones. The range setters keep the minimum from passing the maximum, and
 * fillWidth relies on a span of at least 1 to draw.
 */
#include "screen/toolbuttonwithprogress.h"

#include "screen/bottomband.h"
#include "screen/valueoutputbinding.h"
#include "screen/widgetkeys.h"

#include <QPainter>
#include <QSignalBlocker>
#include <cmath>

namespace {
using widgetkeys::kColor;
using widgetkeys::kMaximum;
using widgetkeys::kMinimum;
using widgetkeys::kValue;
} // namespace

ToolButtonWithProgress::ToolButtonWithProgress(QWidget *parent) : ToolButtonProxy(parent)
{
    InputTargets t;
    // The targets cover numbers, pins, signals and parameters; none is set for text or for a plain
    // bool.
    t.dbl = [this](double v) {
        setValueInput(v);
    };
    t.integer = [this](int v) {
        setValueInput(v);
    };
    t.real = [this](float v) {
        setValueInput(v);
    };
    t.pin = [this](const IOPinDescVal &v) {
        setValueInput(v);
    };
    t.signal = [this](const IOSigDescVal &v) {
        setValueInput(v);
    };
    t.param = [this](const Param &v) {
        setValueInput(v);
    };
    m_valueInput = std::make_unique<InputBinding>(this, this, kValue, kValue, InputKind::Value, t);
    setColor(QColor(0, 255, 0), true);
    // Stored at once, so that a saved new button loads with the range it shows.
    setJsonValue(kValue, m_value);
    // Stored as whole numbers, the type that setMinimum and setMaximum take when the file is
    // loaded.
    setJsonValue(kMinimum, static_cast<int>(m_minimum));
    setJsonValue(kMaximum, static_cast<int>(m_maximum));
    makeUniqueId();
}

ToolButtonWithProgress::~ToolButtonWithProgress() = default;

void ToolButtonWithProgress::initJson()
{
    ToolButton::initJson();
    // Written after the base has filled its fields, so that this type name is the one that stands.
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("ToolButtonWithProgress"));
}

void ToolButtonWithProgress::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("ToolButtonWithProgress_"));
}

void ToolButtonWithProgress::fromJson(const QJsonObject &json)
{
    ToolButton::fromJson(json);
    setValue(json.value(kValue).toDouble(0), true);
    setMinimum(jsonRangeValue(json.value(kMinimum)), true);
    setMaximum(jsonRangeValue(json.value(kMaximum)), true);
    setColor(colorFromJson(json.value(kColor)), true);
    setText(json.value(QStringLiteral("text")).toString(), true);
    // Loaded after the stored value, so that a bound source's present value is what the band ends
    // up showing.
    m_valueInput->loadFromStore();
    loadTextInput();
}

void ToolButtonWithProgress::setValueId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc,
                                        int paramNr)
{
    m_valueInput->setId(id, init, sigDesc, pinDesc, paramNr);
}

int ToolButtonWithProgress::getValue() const
{
    // Truncated toward zero; values beyond int (and NaN) are kept within it.
    if (!(std::fabs(m_value) < 2147483647.0))
        return std::isnan(m_value) ? 0 : (m_value < 0 ? INT_MIN : INT_MAX);
    return static_cast<int>(m_value);
}

void ToolButtonWithProgress::setValue(double data, bool toJson)
{
    const QSignalBlocker blocker(this);
    m_value = data;
    update();
    if (toJson)
        setJsonValue(kValue, data);
}

void ToolButtonWithProgress::setMinimum(int data, bool toJson)
{
    const QSignalBlocker blocker(this);
    data = boundedRangeValue(data);
    // With a maximum of 100, a request for 150 puts 99 in use while 150 goes to the store. A
    // request for 100 is accepted as it is; the two bounds are then equal and fillWidth returns 0.
    m_minimum = data > m_maximum ? m_maximum - 1 : data;
    if (toJson)
        setJsonValue(kMinimum, data);
}

void ToolButtonWithProgress::setMaximum(int data, bool toJson)
{
    const QSignalBlocker blocker(this);
    data = boundedRangeValue(data);
    // The mirror case: with a minimum of 20, a request for 10 puts 21 in use, which keeps a span
    // of 1.
    m_maximum = m_minimum > data ? m_minimum + 1 : data;
    if (toJson)
        setJsonValue(kMaximum, data);
}

void ToolButtonWithProgress::setColor(const QColor &data, bool toJson)
{
    const QSignalBlocker blocker(this);
    m_color = data;
    if (toJson)
        setJsonValue(kColor, colorToJson(data));
}

void ToolButtonWithProgress::setText(const QString &data, bool toJson)
{
    ToolButton::setText(data, toJson);
}

void ToolButtonWithProgress::showValue(double v)
{
    // Nothing is written to the JSON here, so a stream of live values does not change what a save
    // would hold.
    const QSignalBlocker blocker(this);
    m_value = v;
    update();
}

void ToolButtonWithProgress::setValueInput(double data)
{
    showValue(data);
}

void ToolButtonWithProgress::setValueInput(int data)
{
    showValue(data);
}

void ToolButtonWithProgress::setValueInput(float data)
{
    showValue(static_cast<double>(data));
}

// A digital pin's or signal's state (0 or 1), an analog one's level: the value widgets' one
// reading of a pin and of a signal.
void ToolButtonWithProgress::setValueInput(const IOPinDescVal &data)
{
    showValue(pinNumber(data));
}

void ToolButtonWithProgress::setValueInput(const IOSigDescVal &data)
{
    showValue(signalNumber(data));
}

void ToolButtonWithProgress::setValueInput(const Param &data)
{
    showValue(data.getValue());
}

void ToolButtonWithProgress::setTextInput(const QString &data)
{
    ToolButton::setTextInput(data);
}

void ToolButtonWithProgress::setTextInput(int data)
{
    ToolButton::setTextInput(data);
}

void ToolButtonWithProgress::setTextInput(float data)
{
    ToolButton::setTextInput(data);
}

void ToolButtonWithProgress::setTextInput(double data)
{
    ToolButton::setTextInput(data);
}

void ToolButtonWithProgress::setTextInput(const IOPinDescVal &data)
{
    ToolButton::setTextInput(data);
}

void ToolButtonWithProgress::setTextInput(const IOSigDescVal &data)
{
    ToolButton::setTextInput(data);
}

void ToolButtonWithProgress::setTextInput(const Param &data)
{
    ToolButton::setTextInput(data);
}

int ToolButtonWithProgress::fillWidth() const
{
    // Clamps a copy, so m_value keeps the real number for getValue and value() even when it lies
    // outside the range.
    double v = m_value > m_maximum ? m_maximum : m_value;
    if (m_minimum > v)
        v = m_minimum;
    const double span = m_maximum - m_minimum;
    // A NaN value compares false everywhere and so fills nothing.
    if (!(span >= 1) || std::isnan(v))
        return 0;
    // The 2 pixels taken off are the free pixel at each side of the band. At a width of 200 and a
    // range of 0 to 100, a value of 50 gives 98 and 100 gives the full 198, while a value of 1
    // gives 0 and draws nothing.
    const double length = (v - m_minimum) * width() / span - 2;
    if (!(length > 0))
        return 0;
    return static_cast<int>(std::floor(length + 0.5));
}

void ToolButtonWithProgress::paintEvent(QPaintEvent *event)
{
    ToolButton::paintEvent(event);
    QPainter p(this);
    const int top = height() - bottomband::kHeight;
    // The rectangle is as high as the whole button, but painting is clipped at the widget's lower
    // edge, so only the band shows. The dark track goes first and the fill is drawn on top of it.
    p.fillRect(QRect(1, top, width() - 2, height()), QColor(0, 0, 0, 50));
    const int fill = fillWidth();
    if (fill > 0)
        p.fillRect(QRect(1, top, fill, height()), bottomband::gradient(m_color, height()));
}

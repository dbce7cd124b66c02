/*
 * Connects a QDial to the widget's JSON store and to its value bindings. Property setters change
 * the dial with its signals blocked and then, if asked, write the store; values, whether set or
 * arriving from a binding, go through m_bindings instead. Wrapping is held twice, as asked for in
 * m_wrapping and as applied in QDial, and sliderChange brings the two together whenever the range
 * changes. Loading depends on order: wrapping first, then the range, then the value, and the
 * bindings last.
 */
#include "screen/dial.h"

#include "screen/widgetkeys.h"

#include <QLabel>
#include <QSignalBlocker>
#include <cmath>

namespace {
using widgetkeys::kInvertedAppearance;
using widgetkeys::kInvertedControls;
using widgetkeys::kMaximum;
using widgetkeys::kMinimum;
using widgetkeys::kNotchesVisible;
using widgetkeys::kNotchTarget;
using widgetkeys::kPageStep;
using widgetkeys::kSingleStep;
using widgetkeys::kValue;
using widgetkeys::kValueChanged;
using widgetkeys::kWrapping;

// The notch spacing a dial draws with; one that is no finite positive number would make the
// drawing's notch count meaningless, so it is kept within the drawable range.
double drawableNotchTarget(double v)
{
    // qBound cannot order a NaN, so values that are not finite are sorted out first and drawn as
    // 0.
    if (!std::isfinite(v))
        return 0.0;
    return qBound(0.0, v, 1e6);
}

// The dial is passed twice, once as the QDial whose signals are blocked and once as the WidgetBase
// that owns the store. The block covers only the setter, so a property change, or a value moved by
// a new range, emits nothing from the dial; it is lifted before the store is written.
template<class T, class Set>
void applyProperty(QDial *dial, WidgetBase *widget, const QString &key, const T &data, bool toJson, Set set)
{
    {
        const QSignalBlocker block(dial);
        set(data);
    }
    if (toJson)
        widget->setJsonValue(key, data);
}
} // namespace

Dial::Dial(QWidget *parent) : QDial(parent), m_bindings(this, this)
{
    setFocusPolicy(Qt::NoFocus);
    blockKeyEventsDefault = false;
    makeUniqueId();
}

void Dial::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("Dial_"));
}

void Dial::setValueId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr)
{
    m_bindings.setValueId(id, init, sigDesc, pinDesc, paramNr);
}

void Dial::setValueChangedId(int id, bool init, const ScriptNameAndLocation &, IOPinDescriptor pinDesc, int paramNr)
{
    m_bindings.setValueChangedId(id, init, pinDesc, paramNr);
}

void Dial::setValueChangedSsosb(bool ssosb)
{
    m_bindings.setValueChangedSsosb(ssosb);
}

// Remembers the request even when it cannot be applied yet. With a range of 0 to 0 the dial stays
// unwrapped while m_wrapping is true; once the maximum becomes 100, sliderChange turns wrapping on
// without another call.
void Dial::showWrapping(bool wrapping)
{
    m_wrapping = wrapping;
    QDial::setWrapping(wrapping && maximum() > minimum());
}

void Dial::sliderChange(SliderChange change)
{
    // A true result from either check ends the handling of this change here, so the base class
    // does not see it.
    if ((change == SliderRangeChange && keepRangeWithinBound(this))
        || (change == SliderStepsChange && keepStepsWithinBound(this)))
        return;
    // Before the dial takes its value into the new range.
    if (change == SliderRangeChange)
        QDial::setWrapping(m_wrapping && maximum() > minimum());
    QDial::sliderChange(change);
}

void Dial::setWrapping(const bool &data, bool toJson)
{
    applyProperty(this, this, kWrapping, data, toJson, [this](bool v) { showWrapping(v); });
}

void Dial::setNotchesVisible(const bool &data, bool toJson)
{
    applyProperty(this, this, kNotchesVisible, data, toJson, [this](bool v) { QDial::setNotchesVisible(v); });
}

// The store keeps the number as given while the dial draws with the limited one: 2e6 is stored as
// 2e6 and drawn as 1e6.
void Dial::setNotchTarget(const double &data, bool toJson)
{
    applyProperty(this, this, kNotchTarget, data, toJson,
                  [this](double v) { QDial::setNotchTarget(drawableNotchTarget(v)); });
}

void Dial::setValue(const double &data, bool toJson)
{
    m_bindings.showValue(data);
    if (toJson)
        setJsonValue(kValue, data);
}

// Unlike the notch target, the range and step setters limit the number first, so the store and the
// dial get the same value. The call inside the lambda must stay qualified with QDial, since a
// plain setMinimum(v) would find this class's own overload and recurse without end.
void Dial::setMinimum(const int &data, bool toJson)
{
    applyProperty(this, this, kMinimum, boundedRangeValue(data), toJson, [this](int v) { QDial::setMinimum(v); });
}

void Dial::setMaximum(const int &data, bool toJson)
{
    applyProperty(this, this, kMaximum, boundedRangeValue(data), toJson, [this](int v) { QDial::setMaximum(v); });
}

void Dial::setSingleStep(const int &data, bool toJson)
{
    applyProperty(this, this, kSingleStep, boundedRangeValue(data), toJson, [this](int v) { QDial::setSingleStep(v); });
}

void Dial::setPageStep(const int &data, bool toJson)
{
    applyProperty(this, this, kPageStep, boundedRangeValue(data), toJson, [this](int v) { QDial::setPageStep(v); });
}

void Dial::setInvertedAppearance(const bool &data, bool toJson)
{
    applyProperty(this, this, kInvertedAppearance, data, toJson, [this](bool v) { QDial::setInvertedAppearance(v); });
}

void Dial::setInvertedControls(const bool &data, bool toJson)
{
    applyProperty(this, this, kInvertedControls, data, toJson, [this](bool v) { QDial::setInvertedControls(v); });
}

// The setValueInput overloads are the way in for bound values. Each reduces its type to a number
// and shows it without writing the store, so following a machine value does not alter the saved
// screen.
void Dial::setValueInput(const double &data)
{
    m_bindings.showValue(data);
}

void Dial::setValueInput(const int &data)
{
    m_bindings.showValue(data);
}

void Dial::setValueInput(const float &data)
{
    m_bindings.showValue(static_cast<double>(data));
}

void Dial::setValueInput(const IOPinDescVal &data)
{
    m_bindings.showValue(pinNumber(data));
}

void Dial::setValueInput(const IOSigDescVal &data)
{
    m_bindings.showValue(signalNumber(data));
}

void Dial::setValueInput(const Param &data)
{
    m_bindings.showValue(data.getValue());
}

void Dial::initJson()
{
    WidgetBase::initJson();
    // Stores the wrapping asked for, because wrapping() reads false while the range is empty and
    // the request would be lost on saving.
    setJsonValue(kWrapping, m_wrapping);
    setJsonValue(kNotchesVisible, notchesVisible());
    setJsonValue(kNotchTarget, notchTarget());
    setJsonValue(kValue, value());
    setJsonValue(kMinimum, minimum());
    setJsonValue(kMaximum, maximum());
    setJsonValue(kSingleStep, singleStep());
    setJsonValue(kPageStep, pageStep());
    setJsonValue(kInvertedAppearance, invertedAppearance());
    setJsonValue(kInvertedControls, invertedControls());
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("Dial"));
}

void Dial::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    // Safe to set before the range is known, as each later range change applies the request again.
    // A missing key gives false here, and 0 for the notch target.
    setWrapping(json.value(kWrapping).toBool(false), true);
    setNotchesVisible(json.value(kNotchesVisible).toBool(false), true);
    setNotchTarget(json.value(kNotchTarget).toDouble(0), true);
    // The stored range goes in before the stored value, so a value inside its stored range loads
    // as stored (a value outside it is limited by it).
    m_bindings.applyIntKey(json, kMinimum, &QAbstractSlider::setMinimum);
    m_bindings.applyIntKey(json, kMaximum, &QAbstractSlider::setMaximum);
    m_bindings.applyValueKey(json);
    m_bindings.applyIntKey(json, kSingleStep, &QAbstractSlider::setSingleStep);
    m_bindings.applyIntKey(json, kPageStep, &QAbstractSlider::setPageStep);
    m_bindings.applyBoolKey(json, kInvertedAppearance, &QAbstractSlider::setInvertedAppearance);
    m_bindings.applyBoolKey(json, kInvertedControls, &QAbstractSlider::setInvertedControls);
    // Goes through setValueChangedId, which drops the script and passes on the pin and parameter
    // number.
    m_bindings.loadBindings(json, [this](int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor pin,
                                         int nr) { setValueChangedId(id, init, script, pin, nr); });
}

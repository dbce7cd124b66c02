/*
 * Drives a Qt progress bar from two sides: configured properties, which are also written to the
 * widget's JSON store, and live values from the input binding, which change just the bar. Numbers
 * of other types are reduced to a double and go through showValue, while an int goes to the bar
 * directly. Changes to the bar are made with its signals blocked, so showing a value does not emit
 * valueChanged.
 */
#include "screen/progressbar.h"

#include "screen/valueoutputbinding.h"
#include "screen/widgetkeys.h"

#include <QLabel>
#include <QSignalBlocker>
#include <climits>

namespace {
using widgetkeys::kDisplayFormat;
using widgetkeys::kInvertedAppearance;
using widgetkeys::kMaximum;
using widgetkeys::kMinimum;
using widgetkeys::kOrientation;
using widgetkeys::kTextVisible;
using widgetkeys::kValue;

// Only the two orientations the bar knows; any other number is drawn horizontally.
Qt::Orientation orientationOf(int v)
{
    return v == Qt::Vertical ? Qt::Vertical : Qt::Horizontal;
}
} // namespace

ProgressBar::ProgressBar(QWidget *parent) : QProgressBar(parent)
{
    // One callback for each value type the binding can deliver; the lambda's parameter type picks
    // the matching setValueInput overload. They capture this, and the binding that holds them is
    // owned by this object.
    InputTargets targets;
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
    targets.param = [this](const Param &p) {
        setValueInput(p);
    };
    m_valueInput = std::make_unique<InputBinding>(this, this, kValue, kValue, InputKind::Value, std::move(targets));
    blockKeyEventsDefault = false;
    // A virtual call in a constructor runs this class's version, so the prefix here is the
    // progress bar's own even when a derived class overrides makeUniqueId.
    makeUniqueId();
}

void ProgressBar::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("ProgressBar_"));
}

void ProgressBar::setValueId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr)
{
    m_valueInput->setId(id, init, sigDesc, pinDesc, paramNr);
}

void ProgressBar::showValue(double v)
{
    const QSignalBlocker block(this);
    // A value outside the range is ignored by the bar itself.
    QProgressBar::setValue(controlIntOf(v, value()));
}

void ProgressBar::setTextVisible(const bool &data, bool toJson)
{
    {
        // The inner scope ends the block before the store is written, so only the Qt call runs
        // with signals off.
        const QSignalBlocker block(this);
        QProgressBar::setTextVisible(data);
    }
    if (toJson)
        setJsonValue(kTextVisible, data);
}

void ProgressBar::setOrientation(const Qt::Orientation &data, bool toJson)
{
    {
        const QSignalBlocker block(this);
        QProgressBar::setOrientation(orientationOf(data));
    }
    // The store keeps the number as given, not the orientation drawn: 0 is drawn horizontally and
    // stays 0 in the JSON.
    if (toJson)
        setJsonValue(kOrientation, static_cast<int>(data));
}

void ProgressBar::setInvertedAppearance(const bool &data, bool toJson)
{
    {
        const QSignalBlocker block(this);
        QProgressBar::setInvertedAppearance(data);
    }
    if (toJson)
        setJsonValue(kInvertedAppearance, data);
}

void ProgressBar::setDisplayFormat(const QString &data, bool toJson)
{
    {
        const QSignalBlocker block(this);
        QProgressBar::setFormat(data);
    }
    if (toJson)
        setJsonValue(kDisplayFormat, data);
}

void ProgressBar::setValue(const double &data, bool toJson)
{
    showValue(data);
    // The store gets the double as given, whatever the bar made of it: with a range of 0 to 100, a
    // value of 150 leaves the bar as it was but is stored as 150.
    if (toJson)
        setJsonValue(kValue, data);
}

void ProgressBar::setMinimum(const int &data, bool toJson)
{
    {
        const QSignalBlocker block(this);
        // Qt raises the maximum when the new minimum lies above it: on a 0 to 100 bar, a minimum
        // of 200 gives 200 to 200, and a later maximum of 300 gives 200 to 300. The bar and the
        // store get the same bounded number.
        QProgressBar::setMinimum(boundedRangeValue(data));
    }
    if (toJson)
        setJsonValue(kMinimum, boundedRangeValue(data));
}

void ProgressBar::setMaximum(const int &data, bool toJson)
{
    {
        const QSignalBlocker block(this);
        // Qt lowers the minimum when the new maximum lies below it. That changes the bar alone;
        // the stored minimum is not rewritten here.
        QProgressBar::setMaximum(boundedRangeValue(data));
    }
    if (toJson)
        setJsonValue(kMaximum, boundedRangeValue(data));
}

void ProgressBar::setValueInput(const double &data)
{
    showValue(data);
}

void ProgressBar::setValueInput(const int &data)
{
    // An int needs no conversion, so this skips showValue and must block the signals itself.
    const QSignalBlocker block(this);
    QProgressBar::setValue(data);
}

void ProgressBar::setValueInput(const float &data)
{
    showValue(static_cast<double>(data));
}

void ProgressBar::setValueInput(const IOPinDescVal &data)
{
    showValue(pinNumber(data));
}

void ProgressBar::setValueInput(const IOSigDescVal &data)
{
    showValue(signalNumber(data));
}

void ProgressBar::setValueInput(const Param &data)
{
    showValue(data.getValue());
}

void ProgressBar::initJson()
{
    WidgetBase::initJson();
    // Read back from the bar, so the store starts with what the bar really holds, including Qt's
    // defaults for anything not yet set.
    setJsonValue(kTextVisible, isTextVisible());
    setJsonValue(kOrientation, static_cast<int>(orientation()));
    setJsonValue(kInvertedAppearance, invertedAppearance());
    setJsonValue(kDisplayFormat, QProgressBar::format());
    setJsonValue(kValue, value());
    setJsonValue(kMinimum, minimum());
    setJsonValue(kMaximum, maximum());
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("ProgressBar"));
}

void ProgressBar::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    // A missing key reads as false, although a new QProgressBar shows its text. Passing true for
    // toJson in these calls writes the values used back to the store.
    setTextVisible(json.value(kTextVisible).toBool(false), true);
    setOrientation(
            static_cast<Qt::Orientation>(jsonNumberToInt(json.value(kOrientation).toDouble(0), INT_MIN, INT_MAX, 0)),
            true);
    setInvertedAppearance(json.value(kInvertedAppearance).toBool(false), true);
    setDisplayFormat(json.value(kDisplayFormat).toString(), true);
    // The stored range goes in before the stored value, so a value inside its stored range loads
    // as stored.
    setMinimum(jsonRangeValue(json.value(kMinimum)), true);
    setMaximum(jsonRangeValue(json.value(kMaximum)), true);
    setValue(json.value(kValue).toDouble(0), true);
    // loadFromStore is handed no JSON, so the input records must be in the store before it runs.
    setJsonValue(bindingkeys::inputs, json.value(bindingkeys::inputs));
    m_valueInput->loadFromStore();
}

/*
 * Gives typed access to one widget's JSON store and converts the numbers and colours kept there.
 * The binding getters go through inputRecord and outputRecord, which look up one property's or
 * event's record, and they give a fixed default when a key is missing. The two reset methods edit
 * copies of the nested records and write them back with setJsonValue. The free conversion
 * functions hold no state and bring a number into range before it becomes an int.
 */
#include "screen/widgetbasedelegate.h"

#include "config/descriptor.h"
#include "machine/iosignaldescriptor.h"
#include "screen/screenlog.h"
#include "screen/widgetbase.h"

#include <QJsonValue>
#include <climits>
#include <cmath>

QList<QJsonObject> WidgetBaseDelegate::clipboard;

// Asks a default-made descriptor for its text, so the resets below and the editor's tests for an
// unset target follow whatever the descriptor writes.
QString bindingkeys::unsetPinText()
{
    return IOPinDescriptor().toString();
}

QString bindingkeys::unsetSignalText()
{
    return IOSignalDescriptor().functionString();
}

int jsonNumberToInt(double v, int lo, int hi, int fallback)
{
    // NaN has to be caught first: the comparisons below are false for it and the cast would be
    // undefined. Infinity also gives the fallback and is not clamped.
    if (!std::isfinite(v))
        return fallback;
    v = std::trunc(v);
    // Clamping comes before the cast, since converting a double outside int's range is undefined.
    // With the full int range 3e9 gives 2147483647, and -2.9 has already become -2.
    if (v < static_cast<double>(lo))
        return lo;
    if (v > static_cast<double>(hi))
        return hi;
    return static_cast<int>(v);
}

int boundedRangeValue(int v)
{
    return qBound(-kMaxRangeMagnitude, v, kMaxRangeMagnitude);
}

int jsonRangeValue(const QJsonValue &v)
{
    return jsonNumberToInt(v.toDouble(0), -kMaxRangeMagnitude, kMaxRangeMagnitude, 0);
}

// Opaque red, 0xFFFF0000, is stored as -65536 and white as -1; the colour's own alpha is dropped.
int colorToJson(const QColor &color)
{
    return static_cast<int>(0xFF000000u | (color.rgb() & 0xFFFFFFu));
}

QColor colorFromJson(const QJsonValue &value)
{
    const auto v = static_cast<quint32>(jsonNumberToInt(value.toDouble(0), INT_MIN, INT_MAX, 0));
    return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | (v & 0xFFFFFFu)));
}

QString WidgetBaseDelegate::getString(const QString &key) const
{
    return widget->getJsonValue(key).toString();
}

// A fraction is cut, 12.7 to 12, where QJsonValue::toInt would return its default.
int WidgetBaseDelegate::getInt(const QString &key) const
{
    const QJsonValue v = widget->getJsonValue(key);
    if (!v.isDouble())
        return 0;
    return jsonNumberToInt(v.toDouble(), INT_MIN, INT_MAX, 0);
}

bool WidgetBaseDelegate::getBool(const QString &key) const
{
    return widget->getJsonValue(key).toBool(false);
}

QColor WidgetBaseDelegate::getColor(const QString &key) const
{
    const int v = widget->getJsonValue(key).toInt(0);
    return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | (static_cast<quint32>(v) & 0xFFFFFFu)));
}

QString WidgetBaseDelegate::getId() const
{
    return widget->getId();
}

QJsonObject WidgetBaseDelegate::toJson() const
{
    return widget->toJson();
}

void WidgetBaseDelegate::updateParent() const
{
    widget->updateParent();
}

// A missing store key or property gives an empty object, so the getters built on this fall to
// their own defaults. The result is a copy; changing it leaves the store as it was.
QJsonObject WidgetBaseDelegate::inputRecord(const QString &property) const
{
    return widget->getJsonValue(bindingkeys::inputs).toObject().value(property).toObject();
}

QJsonObject WidgetBaseDelegate::outputRecord(const QString &event) const
{
    return widget->getJsonValue(bindingkeys::outputs).toObject().value(event).toObject();
}

// 0 is also the id of the editor's "(none)" entry.
int WidgetBaseDelegate::getInputId(const QString &property) const
{
    return inputRecord(property).value(bindingkeys::id).toInt(0);
}

int WidgetBaseDelegate::getInputParamNr(const QString &property) const
{
    return inputRecord(property).value(bindingkeys::paramNr).toInt(-1);
}

QString WidgetBaseDelegate::getInputPinDesc(const QString &property) const
{
    return inputRecord(property).value(bindingkeys::pinDesc).toString(bindingkeys::unsetPinText());
}

QString WidgetBaseDelegate::getInputSigDesc(const QString &property) const
{
    const QString text = inputRecord(property).value(bindingkeys::sigDesc).toString(QStringLiteral("None"));
    return IOSignalDescriptor(text).toUserString();
}

int WidgetBaseDelegate::getOutputId(const QString &event) const
{
    return outputRecord(event).value(bindingkeys::id).toInt(0);
}

int WidgetBaseDelegate::getOutputParamNr(const QString &event) const
{
    const int nr = outputRecord(event).value(bindingkeys::paramNr).toInt(-1);
    qCDebug(lcScreen) << Q_FUNC_INFO << nr << event;
    return nr;
}

// Without a stored pin this is empty, while the input side gives the unset pin's text; callers
// have to accept both.
QString WidgetBaseDelegate::getOutputPinDesc(const QString &event) const
{
    return outputRecord(event).value(bindingkeys::pinDesc).toString(QString());
}

ScriptNameAndLocation WidgetBaseDelegate::getOutputScript(const QString &event) const
{
    const QJsonObject rec = outputRecord(event);
    ScriptNameAndLocation s;
    s.scriptName = rec.value(bindingkeys::scriptName).toString(QString());
    // Only the exact text "profile" selects Profile; a missing or different text gives Screen, not
    // the struct's default.
    s.location = rec.value(bindingkeys::scriptLocation).toString() == QLatin1String("profile") ? Profile : Screen;
    return s;
}

bool WidgetBaseDelegate::getOutputSsosb(const QString &event) const
{
    return outputRecord(event).value(bindingkeys::ssosb).toBool(false);
}

// Creates the record if there is none, and leaves its id and parameter number as they are. The
// const covers the pointer only; the widget's store does change.
void WidgetBaseDelegate::resetInputTargets(const QString &property) const
{
    QJsonObject inputs = widget->getJsonValue(bindingkeys::inputs).toObject();
    QJsonObject rec = inputs.value(property).toObject();
    if (rec.value(bindingkeys::sigDesc).toString() != bindingkeys::unsetSignalText())
        rec.insert(bindingkeys::sigDesc, bindingkeys::unsetSignalText());
    if (rec.value(bindingkeys::pinDesc).toString() != bindingkeys::unsetPinText())
        rec.insert(bindingkeys::pinDesc, bindingkeys::unsetPinText());
    // Both levels have to be written back: the record into the copied inputs, and that copy into
    // the store.
    inputs.insert(property, rec);
    widget->setJsonValue(bindingkeys::inputs, inputs);
}

void WidgetBaseDelegate::resetOutputTargets(const QString &event) const
{
    QJsonObject outputs = widget->getJsonValue(bindingkeys::outputs).toObject();
    QJsonObject rec = outputs.value(event).toObject();
    if (rec.value(bindingkeys::scriptName).toString() != QString())
        rec.insert(bindingkeys::scriptName, QString());
    if (rec.value(bindingkeys::sigDesc).toString() != bindingkeys::unsetSignalText())
        rec.insert(bindingkeys::sigDesc, bindingkeys::unsetSignalText());
    if (rec.value(bindingkeys::pinDesc).toString() != bindingkeys::unsetPinText())
        rec.insert(bindingkeys::pinDesc, bindingkeys::unsetPinText());
    outputs.insert(event, rec);
    widget->setJsonValue(bindingkeys::outputs, outputs);
}

/*
 * Shows numbers from several kinds of source on a Qt slider or dial and sends the operator's
 * changes back out. Incoming values of the different input types end in
 * SliderValueBindings::showValue, which limits them to the range and sets the control with its
 * signals blocked, so an incoming value is not echoed to the output. Slider adds the property
 * setters, which change the control first and then, when asked, the stored JSON key. Its
 * sliderChange is the second guard: it catches ranges and steps that arrive through Qt's own
 * setters. On a load the value, range, steps and inversion are applied before the bindings are
 * read.
 */
#include "screen/sliderbase.h"

#include "screen/widgetkeys.h"

#include <QDial>
#include <QLabel>
#include <QSignalBlocker>

namespace {
using widgetkeys::kInvertedAppearance;
using widgetkeys::kInvertedControls;
using widgetkeys::kMaximum;
using widgetkeys::kMinimum;
using widgetkeys::kPageStep;
using widgetkeys::kSingleStep;
using widgetkeys::kValue;
using widgetkeys::kValueChanged;
} // namespace

int valueWithinRange(const QAbstractSlider *control, int v)
{
    // The arithmetic runs in 64 bits because v - lo can leave int: with lo = 100 and v =
    // -2147483648 the difference no longer fits.
    const qint64 lo = control->minimum();
    const qint64 hi = control->maximum();
    if (v >= lo && v <= hi)
        return v;
    const auto *dial = qobject_cast<const QDial *>(control);
    // An empty range must take the qBound path as well, since hi - lo would be a zero divisor
    // below.
    if (!dial || !dial->wrapping() || hi <= lo)
        return int(qBound(lo, qint64(v), hi));
    // The dial's own rule: the ends are one point of the ring, so a turn spans maximum - minimum.
    qint64 w = lo + (qint64(v) - lo) % (hi - lo);
    // The remainder takes the sign of v - lo, so a value below the range comes out under lo and
    // needs one more turn. On a wrapping dial of 0 to 360, 725 becomes 5 directly, while -10 stays
    // -10 and is lifted to 350.
    if (w < lo)
        w += hi - lo;
    return int(w);
}

bool keepRangeWithinBound(QAbstractSlider *control)
{
    const int lo = boundedRangeValue(control->minimum());
    const int hi = boundedRangeValue(control->maximum());
    if (lo == control->minimum() && hi == control->maximum())
        return false;
    const QSignalBlocker block(control);
    // setRange comes back into the control's sliderChange; on that pass both ends equal their
    // bounded values, so the function returns false and the recursion stops there.
    control->setRange(lo, hi);
    return true;
}

bool keepStepsWithinBound(QAbstractSlider *control)
{
    // The control keeps the magnitude of a step; only -2147483648 has none.
    const auto bounded = [](int step) {
        return step < 0 || step > kMaxRangeMagnitude ? kMaxRangeMagnitude : step;
    };
    const int single = bounded(control->singleStep());
    const int page = bounded(control->pageStep());
    if (single == control->singleStep() && page == control->pageStep())
        return false;
    const QSignalBlocker block(control);
    // If both steps are out of bound, this first setter re-enters through sliderChange and the
    // nested pass already corrects the page step. The setter below then finds nothing left to
    // change.
    control->setSingleStep(single);
    control->setPageStep(page);
    return true;
}

// Builds one handler for each type an input can deliver. The handlers capture this, so the
// bindings object must stay at its address as long as the input lives.
SliderValueBindings::SliderValueBindings(QAbstractSlider *c, WidgetBase *w)
    : control(c), widget(w), output(w, kValueChanged)
{
    InputTargets targets;
    targets.integer = [this](int v) {
        showValue(v);
    };
    targets.real = [this](float v) {
        showValue(static_cast<double>(v));
    };
    targets.dbl = [this](double v) {
        showValue(v);
    };
    targets.pin = [this](const IOPinDescVal &v) {
        showValue(pinNumber(v));
    };
    targets.signal = [this](const IOSigDescVal &v) {
        showValue(signalNumber(v));
    };
    targets.param = [this](const Param &p) {
        showValue(p.getValue());
    };
    input = std::make_unique<InputBinding>(w, c, kValue, kValue, InputKind::Value, std::move(targets));
}

void SliderValueBindings::showValue(double v)
{
    // The present value goes along as the answer for a number that has no integer.
    showValue(controlIntOf(v, control->value()));
}

void SliderValueBindings::showValue(int v)
{
    const QSignalBlocker block(control);
    // control is a QAbstractSlider pointer, so this is Qt's own setValue and not Slider's
    // overload: showing a value never writes the stored key.
    control->setValue(valueWithinRange(control, v));
}

void SliderValueBindings::setValueId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc,
                                     int paramNr)
{
    input->setId(id, init, sigDesc, pinDesc, paramNr);
}

void SliderValueBindings::setValueChangedId(int id, bool init, const IOPinDescriptor &pinDesc, int paramNr)
{
    // The kind of target is settled here once and captured by value, so a later change of the
    // control needs no lookup of the id.
    const OutputTarget target = output.rebind(id, init, pinDesc, paramNr);
    // The sending code reads the control when the operator changes it, not the signal's argument.
    const auto send = [this, target](int) {
        const int v = control->value();
        switch (target) {
        case OutputTarget::Int:
            output.sendInt(v);
            break;
        case OutputTarget::Float:
            output.sendFloat(static_cast<float>(v));
            break;
        case OutputTarget::Double:
            output.sendDouble(static_cast<double>(v));
            break;
        case OutputTarget::IoPin:
            output.sendPinNumber(static_cast<double>(v));
            break;
        case OutputTarget::Param:
            output.sendParam(static_cast<double>(v));
            break;
        default:
            break;
        }
    };
    // Any other kind of target gets no connection, but the record is still written below.
    switch (target) {
    case OutputTarget::Int:
    case OutputTarget::Float:
    case OutputTarget::Double:
    case OutputTarget::IoPin:
    case OutputTarget::Param:
        // The direct connection runs send inside the change itself, so control->value() is the
        // value just set. With control as the context object, Qt drops the connection when the
        // control goes.
        output.addConnection(
                QObject::connect(control, &QAbstractSlider::valueChanged, control, send, Qt::DirectConnection));
        break;
    default:
        break;
    }
    output.writeRecord();
}

// The setter is a pointer to a non-virtual QAbstractSlider member, so Slider's overload of the
// same name is bypassed and the key is written once, here. The store gets the number that was
// handed to the control, not the raw JSON value.
void SliderValueBindings::applyIntKey(const QJsonObject &json, const QString &key, void (QAbstractSlider::*set)(int))
{
    // Every int key of a slider or dial is a range end or a step.
    const int v = jsonRangeValue(json.value(key));
    {
        // The blocker ends with this inner scope. For Slider, control and widget are one object,
        // so its signals work again by the time the store is written.
        const QSignalBlocker block(control);
        (control->*set)(v);
    }
    widget->setJsonValue(key, v);
}

void SliderValueBindings::applyBoolKey(const QJsonObject &json, const QString &key, void (QAbstractSlider::*set)(bool))
{
    // A missing key or one that is not a bool counts as false and is stored so.
    const bool v = json.value(key).toBool(false);
    {
        const QSignalBlocker block(control);
        (control->*set)(v);
    }
    widget->setJsonValue(key, v);
}

void SliderValueBindings::applyValueKey(const QJsonObject &json)
{
    const double v = json.value(kValue).toDouble(0);
    showValue(v);
    // The store keeps the fraction the control can't show: 7.9 in a range of 0 to 99 shows 7 and
    // stays 7.9 here.
    widget->setJsonValue(kValue, v);
}

Slider::Slider(Qt::Orientation orientation, QWidget *parent) : QSlider(orientation, parent), m_bindings(this, this)
{
    setFocusPolicy(Qt::NoFocus);
    blockKeyEventsDefault = false;
    // Inside a constructor the virtual call resolves to Slider's version, even when a derived
    // slider overrides it.
    makeUniqueId();
}

void Slider::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("Slider_"));
}

void Slider::setValueId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr)
{
    m_bindings.setValueId(id, init, sigDesc, pinDesc, paramNr);
}

void Slider::setValueChangedId(int id, bool init, const ScriptNameAndLocation &, IOPinDescriptor pinDesc, int paramNr)
{
    m_bindings.setValueChangedId(id, init, pinDesc, paramNr);
}

void Slider::setValueChangedSsosb(bool ssosb)
{
    m_bindings.setValueChangedSsosb(ssosb);
}

namespace {
// Runs a setter of the control with its signals blocked and writes its key when asked.
template<class Control, class T, class Set>
void applyProperty(Control *control, WidgetBase *widget, const QString &key, const T &data, bool toJson, Set set)
{
    {
        const QSignalBlocker block(control);
        set(data);
    }
    if (toJson)
        widget->setJsonValue(key, data);
}
} // namespace

// When a guard returns true, its correction has already passed through this function again and
// reached QSlider, so the outer call has nothing left to report.
void Slider::sliderChange(SliderChange change)
{
    if ((change == SliderRangeChange && keepRangeWithinBound(this))
        || (change == SliderStepsChange && keepStepsWithinBound(this)))
        return;
    QSlider::sliderChange(change);
}

void Slider::setValue(const double &data, bool toJson)
{
    // The control may truncate or limit the number, while the key below takes data as it was
    // given.
    m_bindings.showValue(data);
    if (toJson)
        setJsonValue(kValue, data);
}

void Slider::setMinimum(const int &data, bool toJson)
{
    // The value is bounded before both uses, so control and store receive the same number. The
    // QSlider qualifier is needed: a plain setMinimum(v) would pick this class's one-argument
    // overload and recurse.
    applyProperty(this, this, kMinimum, boundedRangeValue(data), toJson, [this](int v) { QSlider::setMinimum(v); });
}

void Slider::setMaximum(const int &data, bool toJson)
{
    applyProperty(this, this, kMaximum, boundedRangeValue(data), toJson, [this](int v) { QSlider::setMaximum(v); });
}

void Slider::setSingleStep(const int &data, bool toJson)
{
    applyProperty(this, this, kSingleStep, boundedRangeValue(data), toJson,
                  [this](int v) { QSlider::setSingleStep(v); });
}

void Slider::setPageStep(const int &data, bool toJson)
{
    applyProperty(this, this, kPageStep, boundedRangeValue(data), toJson, [this](int v) { QSlider::setPageStep(v); });
}

void Slider::setInvertedAppearance(const bool &data, bool toJson)
{
    applyProperty(this, this, kInvertedAppearance, data, toJson, [this](bool v) { QSlider::setInvertedAppearance(v); });
}

void Slider::setInvertedControls(const bool &data, bool toJson)
{
    applyProperty(this, this, kInvertedControls, data, toJson, [this](bool v) { QSlider::setInvertedControls(v); });
}

// Unlike setValue, the setValueInput overloads only show the number; the stored "value" key stays
// as it is.
void Slider::setValueInput(const double &data)
{
    m_bindings.showValue(data);
}

void Slider::setValueInput(const int &data)
{
    m_bindings.showValue(data);
}

void Slider::setValueInput(const float &data)
{
    m_bindings.showValue(static_cast<double>(data));
}

void Slider::setValueInput(const IOPinDescVal &data)
{
    m_bindings.showValue(pinNumber(data));
}

void Slider::setValueInput(const IOSigDescVal &data)
{
    m_bindings.showValue(signalNumber(data));
}

void Slider::setValueInput(const Param &data)
{
    m_bindings.showValue(data.getValue());
}

void Slider::initJson()
{
    WidgetBase::initJson();
    // The defaults are read back from the control, so the store starts out with what the control
    // really holds.
    setJsonValue(kValue, value());
    setJsonValue(kMinimum, minimum());
    setJsonValue(kMaximum, maximum());
    setJsonValue(kSingleStep, singleStep());
    setJsonValue(kPageStep, pageStep());
    setJsonValue(kInvertedAppearance, invertedAppearance());
    setJsonValue(kInvertedControls, invertedControls());
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("Slider"));
}

void Slider::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    // The value goes first, against the range the control has now; the horizontal and vertical
    // sliders apply it once more after their load, once the stored range is in force.
    m_bindings.applyValueKey(json);
    // Qt keeps the range ordered at each step. Loading 200 to 300 into a control at 0 to 99 gives
    // 200 to 200 here and 200 to 300 after the maximum. A stored value of 250 was first held at 99
    // and is then pushed to 200, which is why it must be applied again later.
    m_bindings.applyIntKey(json, kMinimum, &QAbstractSlider::setMinimum);
    m_bindings.applyIntKey(json, kMaximum, &QAbstractSlider::setMaximum);
    m_bindings.applyIntKey(json, kSingleStep, &QAbstractSlider::setSingleStep);
    m_bindings.applyIntKey(json, kPageStep, &QAbstractSlider::setPageStep);
    m_bindings.applyBoolKey(json, kInvertedAppearance, &QAbstractSlider::setInvertedAppearance);
    m_bindings.applyBoolKey(json, kInvertedControls, &QAbstractSlider::setInvertedControls);
    // The bindings come last, so that the input's current value meets the loaded range and steps.
    m_bindings.loadBindings(json, [this](int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor pin,
                                         int nr) { setValueChangedId(id, init, script, pin, nr); });
}

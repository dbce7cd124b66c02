/*
 * Shows bound values in a line edit and sends typed text to a bound output. Incoming values pass
 * from the input binding to the setTextInput overload for their type, are formatted and shown, and
 * do not touch the stored JSON. The property setters change the widget with its signals blocked
 * and write the JSON only when asked. Binding the Return output connects handlers chosen by the
 * target's type; sendTyped converts the text, and refresh brings back the value in force.
 */
#include "screen/lineedit.h"

#include "base/ui/fonttext.h"
#include "screen/engineuiadapter.h"
#include "screen/widgetkeys.h"

#include <QLabel>
#include <QSignalBlocker>
#include <climits>
#include <cmath>

namespace {

using widgetkeys::kDisplayFormat;
using widgetkeys::kFont;
using widgetkeys::kHAlign;
using widgetkeys::kReadOnly;
using widgetkeys::kReturnPressed;
using widgetkeys::kText;
using widgetkeys::kVAlign;

// The horizontal bits of Qt::Alignment. They share no bit with the vertical mask, so either half
// can be replaced without touching the other.
constexpr int kHorizontalMask = 0x1f;
constexpr int kVerticalMask = 0x1e0;

Qt::Alignment alignmentFromJson(const QJsonValue &v)
{
    // A missing or non-numeric value reads as 0, which is an alignment with no flags set.
    return Qt::Alignment(jsonNumberToInt(v.toDouble(0), INT_MIN, INT_MAX, 0));
}
} // namespace

LineEdit::LineEdit(QWidget *parent) : QLineEdit(parent), m_returnPressed(this, kReturnPressed)
{
    // One callback per value type, so that overload resolution picks the matching setTextInput.
    // They capture this, which holds because the binding that receives them is owned by the field.
    InputTargets targets;
    targets.string = [this](const QString &v) {
        setTextInput(v);
    };
    targets.integer = [this](int v) {
        setTextInput(v);
    };
    targets.real = [this](float v) {
        setTextInput(v);
    };
    targets.dbl = [this](double v) {
        setTextInput(v);
    };
    targets.pin = [this](const IOPinDescVal &v) {
        setTextInput(v);
    };
    targets.signal = [this](const IOSigDescVal &v) {
        setTextInput(v);
    };
    targets.param = [this](const Param &v) {
        setTextInput(v);
    };
    m_textInput = std::make_unique<InputBinding>(this, this, kText, kText, InputKind::Text, std::move(targets));
    // Keys typed into the field are the operator's text, not the screen's key functions.
    blockKeyEventsDefault = true;
    makeUniqueId();
}

void LineEdit::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("LineEdit_"));
}

// Shows a text without emitting textChanged and without storing it. The name hides QWidget::show()
// for calls made through LineEdit; those need a QWidget pointer or a qualified call.
void LineEdit::show(const QString &text)
{
    const QSignalBlocker block(this);
    QLineEdit::setText(text);
}

void LineEdit::setText(const QString &data, bool toJson)
{
    show(data);
    if (toJson)
        setJsonValue(kText, data);
}

void LineEdit::setDisplayFormat(const QString &data, bool toJson)
{
    {
        const QSignalBlocker block(this);
        parseDisplayFormat(data);
    }
    if (toJson)
        setJsonValue(kDisplayFormat, data);
}

void LineEdit::setFont(const QFont &data, bool toJson)
{
    {
        const QSignalBlocker block(this);
        // The widget gets the font shownFont returns, while the JSON keeps the font as it was
        // passed in.
        QLineEdit::setFont(shownFont(data));
    }
    if (toJson)
        setJsonValue(kFont, data.toString());
}

void LineEdit::setHorizontalAlignment(const Qt::Alignment &data, bool toJson)
{
    {
        const QSignalBlocker block(this);
        // Takes the horizontal bits from the argument and keeps the current vertical ones: 0x84
        // set over 0x21 gives 0x04 | 0x20 = 0x24. The JSON below stores the argument unmasked.
        setAlignment(Qt::Alignment((int(data) & kHorizontalMask) | (int(alignment()) & kVerticalMask)));
    }
    if (toJson)
        setJsonValue(kHAlign, static_cast<int>(data));
}

void LineEdit::setVerticalAlignment(const Qt::Alignment &data, bool toJson)
{
    {
        const QSignalBlocker block(this);
        setAlignment(Qt::Alignment((int(data) & kVerticalMask) | (int(alignment()) & kHorizontalMask)));
    }
    if (toJson)
        setJsonValue(kVAlign, static_cast<int>(data));
}

void LineEdit::setReadOnly(const bool &data, bool toJson)
{
    {
        const QSignalBlocker block(this);
        QLineEdit::setReadOnly(data);
    }
    if (toJson)
        setJsonValue(kReadOnly, data);
}

// Like the other overloads, formats the value with the display format and goes through show, so a
// machine value never replaces the stored text.
void LineEdit::setTextInput(const QString &data)
{
    show(shownText(displayFormat(), data));
}

void LineEdit::setTextInput(const int &data)
{
    show(shownText(displayFormat(), data));
}

void LineEdit::setTextInput(const float &data)
{
    show(shownText(displayFormat(), data));
}

void LineEdit::setTextInput(const double &data)
{
    show(shownText(displayFormat(), data));
}

void LineEdit::setTextInput(const IOPinDescVal &data)
{
    show(shownText(displayFormat(), data));
}

void LineEdit::setTextInput(const IOSigDescVal &data)
{
    show(shownText(displayFormat(), data));
}

void LineEdit::setTextInput(const Param &data)
{
    show(shownText(displayFormat(), data));
}

void LineEdit::setTextId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr)
{
    m_textInput->setId(id, init, sigDesc, pinDesc, paramNr);
}

void LineEdit::setReturnPressedSsosb(bool ssosb)
{
    m_returnPressed.setSsosb(ssosb);
}

// Rebinds the output first, because the target it returns decides which handlers are connected.
// The record is written at the end for every target, also when no handler was connected.
void LineEdit::setReturnPressedId(int id, bool init, const ScriptNameAndLocation &, IOPinDescriptor pinDesc,
                                  int paramNr)
{
    const OutputTarget target = m_returnPressed.rebind(id, init, pinDesc, paramNr);
    switch (target) {
    case OutputTarget::Trigger:
        // The action ignores the text and leaves it as typed.
        m_returnPressed.addConnection(
                QObject::connect(this, &QLineEdit::returnPressed, this, [this] { m_returnPressed.trigger(); }));
        break;
    case OutputTarget::Int:
    case OutputTarget::Float:
    case OutputTarget::Double:
    case OutputTarget::IoPin:
    case OutputTarget::Param:
        // On Return, QLineEdit emits returnPressed before editingFinished, so with direct
        // connections the value is sent first and refresh runs afterwards.
        m_returnPressed.addConnection(QObject::connect(
                this, &QLineEdit::returnPressed, this, [this] { sendTyped(); }, Qt::DirectConnection));
        // Leaving the field (and the end of a Return) shows the value in force, so a text that was
        // not sent does not stay as if it had been.
        m_returnPressed.addConnection(QObject::connect(
                this, &QLineEdit::editingFinished, this, [this] { refresh(); }, Qt::DirectConnection));
        break;
    default:
        break;
    }
    m_returnPressed.writeRecord();
}

void LineEdit::sendTyped()
{
    const QString typed = QLineEdit::text();
    bool ok = false;
    switch (m_returnPressed.target()) {
    case OutputTarget::Int: {
        // Accepts whole decimal numbers only: "1.5", "0x10" and an empty field fail and bring back
        // the current value.
        const int v = typed.toInt(&ok, 10);
        if (ok)
            m_returnPressed.sendInt(v);
        break;
    }
    case OutputTarget::Float: {
        const float v = typed.toFloat(&ok);
        // The conversion also accepts "inf" and "nan", so the finite test is what keeps them from
        // being sent.
        ok = ok && std::isfinite(v);
        if (ok)
            m_returnPressed.sendFloat(v);
        break;
    }
    case OutputTarget::Double: {
        const double v = typed.toDouble(&ok);
        ok = ok && std::isfinite(v);
        if (ok)
            m_returnPressed.sendDouble(v);
        break;
    }
    case OutputTarget::IoPin: {
        // The text is read in single precision even though a double is sent: "0.1" goes out as
        // about 0.100000001.
        const float v = typed.toFloat(&ok);
        ok = ok && std::isfinite(v);
        if (ok)
            m_returnPressed.sendPinNumber(static_cast<double>(v));
        break;
    }
    case OutputTarget::Param: {
        const double v = typed.toDouble(&ok);
        ok = ok && std::isfinite(v);
        if (ok)
            m_returnPressed.sendParam(v);
        break;
    }
    default:
        // Other targets take no typed value, so the text is left alone and not refreshed.
        return;
    }
    if (!ok)
        refresh();
}

void LineEdit::refresh()
{
    // Without an adapter there is no value to ask for, and the text stays.
    EngineUiAdapter *a = InputBinding::adapter();
    if (!a)
        return;
    const int id = m_returnPressed.getId();
    const IOPinDescriptor &pin = m_returnPressed.getPinDesc();
    const int nr = m_returnPressed.getParamNr();
    try {
        switch (m_returnPressed.target()) {
        case OutputTarget::Int:
            // The getter's return type selects the setTextInput overload, so the value is
            // formatted the same way as one arriving through the input binding.
            setTextInput(a->getIntOutputValue(id, pin, nr));
            break;
        // A value that is no number (a position no controller has given yet) leaves the text.
        case OutputTarget::Float:
            if (const float v = a->getFloatOutputValue(id, pin, nr); std::isfinite(v))
                setTextInput(v);
            break;
        case OutputTarget::Double:
            if (const double v = a->getDoubleOutputValue(id, pin, nr); std::isfinite(v))
                setTextInput(v);
            break;
        case OutputTarget::IoPin:
            setTextInput(a->getIOPinOutputValue(id, pin, nr));
            break;
        case OutputTarget::Param:
            setTextInput(a->getParamOutputValue(id, pin, nr));
            break;
        default:
            break;
        }
    } catch (...) {
        // No value to show: the text stays.
    }
}

void LineEdit::initJson()
{
    WidgetBase::initJson();
    setJsonValue(kText, QLineEdit::text());
    setJsonValue(kDisplayFormat, getDisplayFormat());
    setJsonValue(kFont, QWidget::font().toString());
    setJsonValue(kHAlign, static_cast<int>(alignment()));
    // Both keys hold the complete flags; on loading, each setter masks out its own half.
    setJsonValue(kVAlign, static_cast<int>(alignment()));
    setJsonValue(kReadOnly, isReadOnly());
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("LineEdit"));
}

void LineEdit::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    setText(json.value(kText).toString(), true);
    // Set before the text input is bound further down, since arriving values are formatted with
    // it.
    setDisplayFormat(json.value(kDisplayFormat).toString(), true);
    QFont font;
    // A font text that cannot be read leaves the widget's font and the stored entry as they are.
    if (fontFromText(json.value(kFont).toString(), font))
        setFont(font, true);
    setHorizontalAlignment(alignmentFromJson(json.value(kHAlign)), true);
    setVerticalAlignment(alignmentFromJson(json.value(kVAlign)), true);
    setReadOnly(json.value(kReadOnly).toBool(false), true);
    // The bindings load from this object's own store, so both sections have to be copied there
    // before the loadFromStore calls.
    setJsonValue(bindingkeys::inputs, json.value(bindingkeys::inputs));
    setJsonValue(bindingkeys::outputs, json.value(bindingkeys::outputs));
    m_textInput->loadFromStore();
    // Loading runs through setReturnPressedId, so a stored output gets the same connections as one
    // set by a direct call.
    m_returnPressed.loadFromStore([this](int id, bool init, const ScriptNameAndLocation &script, IOPinDescriptor pin,
                                         int nr) { setReturnPressedId(id, init, script, pin, nr); });
}

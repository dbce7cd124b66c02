/*
 * Turns a fixed list of parameter numbers into one line of text: each number gives a word made of
 * a prefix, its value and a trailing space, joined in list order. The constructor connects to the
 * parameters on that same list, and a change to one of them rebuilds the whole line. The font and
 * alignment setters change the label and, when toJson is set, record the value they were given in
 * the widget's JSON store.
 */
#include "screen/currentgcodeswidget.h"

#include "base/ui/fonttext.h"
#include "engine/engine.h"
#include "params/params.h"
#include "screen/widgetkeys.h"

#include <QSignalBlocker>
#include <cmath>

namespace {
using widgetkeys::kFont;
using widgetkeys::kHAlign;
using widgetkeys::kHMask;
using widgetkeys::kVAlign;
using widgetkeys::kVMask;
constexpr int kToolOffsetNr = 6003;

QString prefixOf(int nr)
{
    switch (nr) {
    case 6000:
        return QStringLiteral("T");
    case kToolOffsetNr:
        return QStringLiteral("G43H");
    case 9001:
        return QStringLiteral("G64P");
    case 9002:
        return QStringLiteral("F");
    case 9003:
        return QStringLiteral("S");
    default:
        return QStringLiteral("G");
    }
}
} // namespace

CurrentGcodesWidget::CurrentGcodesWidget(QWidget *parent, Engine *engine)
    : QLabel(parent), m_engine(engine ? engine : Engine::getInstance())
{
    blockKeyEventsDefault = false;
    makeUniqueId();
    // With the engine stopped there is no parameter store: nothing is connected here, and the line
    // reads G0 G0 G0 G0 T0 G49 G64P0 F0 S0.
    Params *params = m_engine->isStopped() ? nullptr : m_engine->getParams();
    for (int nr : shownParams()) {
        if (Param *p = params ? params->getParamObject(nr) : nullptr)
            connect(p, &Param::paramChanged_SIG, this, [this] { updateText(); });
    }
    updateText();
}

const QList<int> &CurrentGcodesWidget::shownParams()
{
    static const QList<int> params = {4001, 4002, 4003, 4006, 6000, 6003, 9001, 9002, 9003};
    return params;
}

void CurrentGcodesWidget::initJson()
{
    WidgetBase::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("CurrentGcodesWidget"));
}

void CurrentGcodesWidget::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("CurrentGcode_"));
}

// Prints four decimals, then strips zeros from the end. The decimal point stops the stripping, so
// 100 goes from 100.0000 to 100. and then 100, keeping its own zeros. A tiny negative such as
// -0.00001 ends as -0 and is shown as 0.
QString CurrentGcodesWidget::numberText(double v)
{
    if (!std::isfinite(v))
        return QString::number(v);
    QString t = QString::number(v, 'f', 4);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

QString CurrentGcodesWidget::paramToText(int nr) const
{
    Params *params = m_engine->isStopped() ? nullptr : m_engine->getParams();
    const double v = params ? params->getParam(nr).getValue() : 0.0;
    const QString number = numberText(v);
    // The test is on the rounded text, so an offset of 0.00004 also reads as G49.
    if (nr == kToolOffsetNr && number == QLatin1String("0"))
        return QStringLiteral("G49 ");
    return prefixOf(nr) + number + QLatin1Char(' ');
}

void CurrentGcodesWidget::updateText()
{
    QString text;
    for (int nr : shownParams())
        text += paramToText(nr);
    QLabel::setText(text);
}

void CurrentGcodesWidget::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    QFont f;
    if (fontFromText(json.value(kFont).toString(), f))
        setFont(f, true);
    setHorizontalAlignment(Qt::Alignment(jsonNumberToInt(json.value(kHAlign).toDouble(0), INT_MIN, INT_MAX, 0)), true);
    setVerticalAlignment(Qt::Alignment(jsonNumberToInt(json.value(kVAlign).toDouble(0), INT_MIN, INT_MAX, 0)), true);
}

void CurrentGcodesWidget::setFont(const QFont &data, bool toJson)
{
    const QSignalBlocker blocker(this);
    QLabel::setFont(shownFont(data));
    if (toJson)
        setJsonValue(kFont, data.toString());
}

// Qt keeps both axes in one flag word, so the vertical bits are carried over: AlignRight (0x2) on
// a centred 0x80 gives 0x82.
void CurrentGcodesWidget::setHorizontalAlignment(Qt::Alignment data, bool toJson)
{
    const QSignalBlocker blocker(this);
    setAlignment(Qt::Alignment((int(data) & kHMask) | (int(alignment()) & kVMask)));
    if (toJson)
        setJsonValue(kHAlign, static_cast<int>(data));
}

void CurrentGcodesWidget::setVerticalAlignment(Qt::Alignment data, bool toJson)
{
    const QSignalBlocker blocker(this);
    setAlignment(Qt::Alignment((int(data) & kVMask) | (int(alignment()) & kHMask)));
    if (toJson)
        setJsonValue(kVAlign, static_cast<int>(data));
}

#include "screen/frame.h"

#include "screen/widgetkeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVariant>
#include <cmath>

namespace {
using widgetkeys::kLineWidth;
using widgetkeys::kMidLineWidth;
using widgetkeys::kShadow;
using widgetkeys::kShape;

// Line widths beyond what any screen draws are kept at the editor's limit, so that no width
// arithmetic in the frame's drawing overflows.
constexpr int kMaxLineWidth = 1000000;

int frameEnumFromJson(const QJsonValue &v)
{
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    return (std::isfinite(d) && std::fabs(d) < 1e9) ? QVariant(d).toInt() : 0;
}

int widthFromJson(const QJsonValue &v)
{
    // Whole numbers only; anything else reads as 0.
    const int w = v.toInt(0);
    return qBound(0, w, kMaxLineWidth);
}
} // namespace

Frame::Frame(QWidget *parent) : QFrame(parent, Qt::WindowFlags())
{
    blockKeyEventsDefault = false;
    makeUniqueId();
    QWidget *layout = innerlayouts::makeLayout(FreeLayoutKind, this);
    if (auto *inner = dynamic_cast<InnerLayout *>(layout))
        inner->setContainerDelegate(getContainerDelegate());
    m_frameLayout = new QHBoxLayout(this);
    m_frameLayout->addWidget(layout);
    m_frameLayout->setContentsMargins(0, 0, 0, 0);
    layoutType = FreeLayoutKind;
    updateLayoutName();
    QFrame::setFrameShape(QFrame::Panel);
}

void Frame::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("Frame_"));
}

QWidget *Frame::getLayout()
{
    if (!m_frameLayout || m_frameLayout->count() == 0)
        return nullptr;
    QWidget *w = m_frameLayout->itemAt(0)->widget();
    return dynamic_cast<InnerLayout *>(w) ? w : nullptr;
}

void Frame::replaceLayout(QWidget *oldLayout, QWidget *newLayout)
{
    if (oldLayout)
        m_frameLayout->removeWidget(oldLayout);
    if (newLayout) {
        newLayout->setParent(this);
        m_frameLayout->addWidget(newLayout);
        newLayout->show();
    }
    delete oldLayout;
}

void Frame::layoutFromJson(const QJsonObject &json)
{
    const QJsonValue layout = json.value(QStringLiteral("layout"));
    if (!layout.isObject())
        return;
    // Built aside first: a description that cannot be built leaves the frame's layout in place.
    QWidget *built = buildLayoutFrom(layout.toObject(), this);
    if (built)
        replaceLayout(getLayout(), built);
}

void Frame::setShadow(const QFrame::Shadow &data, bool toJson)
{
    const QSignalBlocker block(this);
    setFrameShadow(data);
    if (toJson)
        setJsonValue(kShadow, static_cast<int>(data));
}

void Frame::setShape(const QFrame::Shape &data, bool toJson)
{
    const QSignalBlocker block(this);
    setFrameShape(data);
    if (toJson)
        setJsonValue(kShape, static_cast<int>(data));
}

void Frame::setLineWidth(const int &data, bool toJson)
{
    const QSignalBlocker block(this);
    QFrame::setLineWidth(data);
    if (toJson)
        setJsonValue(kLineWidth, data);
}

void Frame::setMidLineWidth(const int &data, bool toJson)
{
    const QSignalBlocker block(this);
    QFrame::setMidLineWidth(data);
    if (toJson)
        setJsonValue(kMidLineWidth, data);
}

void Frame::initJson()
{
    LayoutContainer::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("Frame"));
    setJsonValue(kShadow, static_cast<int>(frameShadow()));
    setJsonValue(kShape, static_cast<int>(frameShape()));
    setJsonValue(kLineWidth, lineWidth());
    setJsonValue(kMidLineWidth, midLineWidth());
}

void Frame::fromJson(const QJsonObject &json)
{
    LayoutContainer::fromJson(json);
    setShadow(static_cast<QFrame::Shadow>(frameEnumFromJson(json.value(kShadow))), true);
    setShape(static_cast<QFrame::Shape>(frameEnumFromJson(json.value(kShape))), true);
    setLineWidth(widthFromJson(json.value(kLineWidth)), true);
    setMidLineWidth(widthFromJson(json.value(kMidLineWidth)), true);
}

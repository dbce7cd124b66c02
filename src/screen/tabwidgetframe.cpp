/*
 * Holds a tab page's title in its JSON and announces changes by titleChanged_SIG, sent with the
 * page's number so that the holder can find the tab.
 */
#include "screen/tabwidgetframe.h"

#include "screen/widgetkeys.h"

namespace {
using widgetkeys::kTitle;
}

TabWidgetFrame::TabWidgetFrame(QWidget *parent) : Frame(parent)
{
    blockKeyEventsDefault = false;
    makeUniqueId();
}

void TabWidgetFrame::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("TabWidgetFrame_"));
}

QString TabWidgetFrame::getTitle() const
{
    return getJsonValue(kTitle).toString();
}

bool TabWidgetFrame::hasWidgets()
{
    InnerLayout *inner = innerLayout();
    // A page without an inner layout counts as empty, so the tab widget may remove it unforced.
    return inner && inner->hasWidgets();
}

void TabWidgetFrame::setTitle(const QString &data, bool toJson)
{
    // Without toJson the tab is renamed but getTitle still returns the stored title.
    if (toJson)
        setJsonValue(kTitle, data);
    Q_EMIT titleChanged_SIG(index, data);
}

void TabWidgetFrame::initJson()
{
    Frame::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("TabWidgetFrame"));
    setJsonValue(kTitle, QStringLiteral("Tab"));
}

void TabWidgetFrame::fromJson(const QJsonObject &json)
{
    Frame::fromJson(json);
    const QJsonValue title = json.value(kTitle);
    if (title.isString()) {
        setJsonValue(kTitle, title);
        Q_EMIT titleChanged_SIG(index, title.toString());
    }
}

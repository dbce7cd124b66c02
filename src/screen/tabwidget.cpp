/*
 * Keeps a tab widget's pages, their count and the shown tab in step with the stored JSON and the
 * editor's two boxes. A page, whether new or built from a file, enters through addPage, which ties
 * its title signal to its tab, and leaves through removePage; both then refresh the current tab
 * row. Tab numbers in the JSON, the boxes and the title signal count from 1, Qt's indexes from 0,
 * hence the conversions by one.
 */
#include "screen/tabwidget.h"

#include "screen/boxlayout.h"
#include "screen/tabwidgetframe.h"
#include "screen/widgetfactory.h"

#include <QJsonArray>

namespace {
const QString kTabsQuantity = QStringLiteral("tabs quantity");
const QString kCurrentTab = QStringLiteral("current tab");
} // namespace

TabWidget::TabWidget(QWidget *parent) : QTabWidget(parent)
{
    addPage(newPage());
    for (int n = 1; n > 0; ++n)
        if (WidgetBase::setId(QStringLiteral("TabWidget_") + QString::number(n), true))
            break;
}

void TabWidget::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("TabWidget_"));
}

TabWidgetFrame *TabWidget::newPage()
{
    auto *p = new TabWidgetFrame(nullptr);
    p->initJson();
    return p;
}

TabWidgetFrame *TabWidget::page(int index) const
{
    return qobject_cast<TabWidgetFrame *>(widget(index));
}

void TabWidget::addPage(TabWidgetFrame *p)
{
    p->setTabWidget(this);
    connect(p, &TabWidgetFrame::titleChanged_SIG, this, &TabWidget::titleChanged_SLOT);
    // Read before addTab, so the first page gets 1. removePage does not renumber the pages left,
    // so taking out a middle one would make later title changes rename the wrong tab.
    p->setIndex(count() + 1);
    addTab(p, p->getTitle());
    addChild(p);
    updateCurrentTabRow();
}

bool TabWidget::removePage(int index, bool force)
{
    if (index < 0 || index >= count())
        return false;
    TabWidgetFrame *p = page(index);
    // Without force, a page that still holds widgets stays and the caller gets false.
    if (!force && p && p->hasWidgets())
        return false;
    if (p)
        removeChild(p);
    removeTab(index);
    // removeTab only takes the page off the tab bar; the widget itself lives on until deleted
    // here.
    delete p;
    updateCurrentTabRow();
    return true;
}

void TabWidget::setTabsQuantity(int n, bool toJson)
{
    n = qBound(0, n, kMaxLayoutIndex);
    while (count() < n)
        addPage(newPage());
    while (count() > n) {
        // Shrinking stops at the first page from the end that holds widgets: going from 4 pages to
        // 1 with widgets on page 3 leaves 3, and that real count is what gets stored and shown.
        if (!removePage(count() - 1, false))
            break;
    }
    if (toJson)
        setJsonValue(kTabsQuantity, count());
    if (tabsQuantityBox) {
        const QSignalBlocker block(tabsQuantityBox);
        tabsQuantityBox->setValue(count());
    }
}

void TabWidget::setCurrentTab(int n, bool toJson)
{
    if (n >= 1 && n <= count())
        setCurrentIndex(n - 1);
    if (toJson)
        setJsonValue(kCurrentTab, n);
}

void TabWidget::updateCurrentTabRow()
{
    if (!currentTabBox)
        return;
    currentTabBox->setMaximum(count());
    currentTabBox->setMinimum(count() > 0 ? 1 : 0);
    // With no pages currentIndex() is -1, so 0 is stored, matching the box's range of 0 to 0.
    if (getJsonValue(kCurrentTab).toInt() != currentIndex() + 1)
        setJsonValue(kCurrentTab, currentIndex() + 1);
}

void TabWidget::titleChanged_SLOT(int number, QString title)
{
    if (number >= 1 && number <= count())
        setTabText(number - 1, title);
}

void TabWidget::initJson()
{
    WidgetBase::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("TabWidget"));
}

void TabWidget::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    // Forced, because the pages of the file replace whatever is there, the constructor's first
    // page included.
    while (count() > 0)
        removePage(count() - 1, true);
    const QJsonValue children = json.value(QStringLiteral("children"));
    if (children.isArray()) {
        const WidgetFactory factory;
        for (const QJsonValue &v : children.toArray()) {
            if (count() >= kMaxLayoutIndex)
                break;
            const QJsonObject o = v.toObject();
            QWidget *w = factory.createWidget(o.value(QStringLiteral("typeStr")).toString(), this, o);
            if (auto *p = qobject_cast<TabWidgetFrame *>(w)) {
                addPage(p);
                setTabText(count() - 1, p->getTitle());
            } else {
                delete w;
            }
        }
    }
    if (count() == 0)
        addPage(newPage());
    // The count comes from the pages just built, not from the file's number: a file saying 5 with
    // 3 pages stores 3.
    if (json.value(kTabsQuantity).isDouble())
        setTabsQuantity(count(), true);
    // Taken from json rather than the store, since addPage above may have overwritten the stored
    // number while the editor's box is set.
    if (json.value(kCurrentTab).isDouble()) {
        const int n = json.value(kCurrentTab).toInt();
        if (n >= 1 && n <= count())
            setCurrentIndex(n - 1);
        setJsonValue(kCurrentTab, n);
    }
}

QJsonObject TabWidget::toJson()
{
    QJsonObject json = WidgetBase::toJson();
    QJsonArray children;
    for (int i = 0; i < count(); ++i)
        if (TabWidgetFrame *p = page(i))
            children.append(p->toJson());
    json.insert(QStringLiteral("children"), children);
    return json;
}

void TabWidget::setEditMode(bool on)
{
    if (!on) {
        tabsQuantityBox = nullptr;
        currentTabBox = nullptr;
    }
    const QJsonValue stored = getJsonValue(kCurrentTab);
    if (!stored.isUndefined()) {
        const int n = stored.toInt();
        if (n >= 1 && n <= count())
            setCurrentIndex(n - 1);
    }
    for (int i = 0; i < count(); ++i)
        if (TabWidgetFrame *p = page(i))
            p->LayoutContainer::setEditMode(on);
}

void TabWidget::setPropertyRecursive(const char *name, const QVariant &value)
{
    for (int i = 0; i < count(); ++i)
        if (TabWidgetFrame *p = page(i))
            p->LayoutContainer::setPropertyRecursive(name, value);
}

/*
 * Builds a tab widget from the entries that a subclass returns, stacking each entry's widgets from
 * the top of its own page; until createTabWidget has run, the tab count is 0.
 */
#include "settings/tabwidgetbase.h"

#include <QTabWidget>
#include <QVBoxLayout>

TabWidgetBase::TabWidgetBase(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

int TabWidgetBase::tabCount() const
{
    return m_tabs ? m_tabs->count() : 0;
}

void TabWidgetBase::createTabWidget()
{
    m_tabs = new QTabWidget(this);
    m_layout->addWidget(m_tabs);
    fillTabs();
}

void TabWidgetBase::fillTabs()
{
    const QList<TabEntry> entries = getTabs();
    for (const TabEntry &entry : entries) {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setAlignment(Qt::AlignTop);
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding a widget to the page's layout makes the page its parent.
        for (QWidget *w : entry.widgets)
            layout->addWidget(w);
        m_tabs->addTab(page, entry.title);
    }
}

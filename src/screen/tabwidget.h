#pragma once

#include "screen/widgetbase.h"

#include <QJsonObject>
#include <QPointer>
#include <QSpinBox>
#include <QTabWidget>

class TabWidgetFrame;

// The screen widget of several pages under a tab bar; every page is a TabWidgetFrame with a
// layout of its own. Pages are added and removed only at the end.
class TabWidget : public QTabWidget, public WidgetBase
{
    Q_OBJECT
public:
    explicit TabWidget(QWidget *parent = nullptr);

    void initJson() override;
    QJsonObject toJson() override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;

    void addPage(TabWidgetFrame *page);
    bool removePage(int index, bool force);
    void updateCurrentTabRow();
    void setEditMode(bool on);
    void setPropertyRecursive(const char *name, const QVariant &value);
    TabWidgetFrame *page(int index) const;
    // The editor's "tabs quantity" and "current tab" boxes while its rows show this widget.
    void setEditorBoxes(QSpinBox *quantity, QSpinBox *current)
    {
        tabsQuantityBox = quantity;
        currentTabBox = current;
        updateCurrentTabRow();
    }

public Q_SLOTS:
    void fromJson(const QJsonObject &json) override;
    void setTabsQuantity(int n, bool toJson);
    void setTabsQuantity(int n) { setTabsQuantity(n, true); }
    void setCurrentTab(int n, bool toJson);
    void setCurrentTab(int n) { setCurrentTab(n, true); }
    void titleChanged_SLOT(int number, QString title);

private:
    TabWidgetFrame *newPage();

    QPointer<QSpinBox> tabsQuantityBox;
    QPointer<QSpinBox> currentTabBox;
};

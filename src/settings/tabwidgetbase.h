#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QTabWidget;
class QVBoxLayout;

// A page of tabs whose list comes from a subclass: the subclass's constructor calls
// createTabWidget once it can answer getTabs.
class TabWidgetBase : public QWidget
{
    Q_OBJECT
public:
    struct TabEntry
    {
        QString title;
        QList<QWidget *> widgets;
    };

    explicit TabWidgetBase(QWidget *parent = nullptr);

    int tabCount() const;
    QTabWidget *tabWidget() const { return m_tabs; }

protected:
    virtual QList<TabEntry> getTabs() = 0;
    void createTabWidget();
    void fillTabs();

private:
    QVBoxLayout *m_layout;
    QTabWidget *m_tabs = nullptr;
};

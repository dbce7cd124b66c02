#pragma once

#include <QList>
#include <QTableWidget>

class TableWidgetsFactory;
class WidgetBase;

// The screen editor's property table: for the selected widgets, one row per editable property,
// its name and its editor. One widget shows all its rows under class headings; several widgets
// show the properties they all have, each with one merged editor. The editor window builds a new
// table for every change of the selection; a table is filled once.
class TableWidget : public QTableWidget
{
    Q_OBJECT
public:
    explicit TableWidget(QWidget *parent = nullptr);

    virtual void setWidget(const TableWidgetsFactory &factory, WidgetBase *widget);
    virtual void setWidgets(const TableWidgetsFactory &factory, QList<WidgetBase *> widgets);

    // The look the editor window gives every table it shows.
    void applyLook();

Q_SIGNALS:
    void showScriptEditor_SIG(QString path);
};

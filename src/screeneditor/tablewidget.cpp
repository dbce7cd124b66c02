/*
 * Fills a two-column table with property names and their editors. setWidget shows all rows of one
 * widget, headings included; setWidgets keeps the names that each selected widget has and shows
 * the editor mergeWidgets returns for them. Both take the rows from getEditorRows, with this table
 * as the parent.
 */
#include "screeneditor/tablewidget.h"

#include "screen/widgetbase.h"
#include "screeneditor/bindingconfwidgets.h"
#include "screeneditor/tablewidgetsfactory.h"

#include <QHeaderView>
#include <QLabel>

namespace {
const QString kClassLabel = QStringLiteral("classLabel");
} // namespace

TableWidget::TableWidget(QWidget *parent) : QTableWidget(parent) { }

void TableWidget::applyLook()
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    resizeColumnsToContents();
    resizeRowsToContents();
}

void TableWidget::setWidget(const TableWidgetsFactory &factory, WidgetBase *widget)
{
    const QList<EditorRow> rows = widget->getEditorRows(factory, this);
    setRowCount(rows.size());
    setColumnCount(2);
    for (int i = 0; i < rows.size(); ++i) {
        const EditorRow &row = rows.at(i);
        if (row.first == kClassLabel) {
            row.second->setStyleSheet(QStringLiteral("QWidget { background-color : #66ffcc; }"));
            setCellWidget(i, 0, row.second);
            setSpan(i, 0, 1, 2);
            continue;
        }
        setCellWidget(i, 0, new QLabel(row.first, this));
        setCellWidget(i, 1, row.second);
        if (auto *binding = qobject_cast<InOutConfWidget *>(row.second)) {
            // Queued, so the rows are measured after the chooser has finished handling its new
            // index.
            connect(
                    binding, &InOutConfWidget::currentIndexChanged, this, [this](int) { resizeRowsToContents(); },
                    Qt::QueuedConnection);
            connect(binding, &InOutConfWidget::showScriptEditor_SIG, this, &TableWidget::showScriptEditor_SIG,
                    Qt::QueuedConnection);
        }
    }
    resizeRowsToContents();
}

void TableWidget::setWidgets(const TableWidgetsFactory &factory, QList<WidgetBase *> widgets)
{
    struct Entry
    {
        QString name;
        QList<QWidget *> editors;
    };
    QList<Entry> common;
    bool firstWidget = true;
    for (WidgetBase *widget : widgets) {
        const QList<EditorRow> rows = widget->getEditorRows(factory, this);
        for (const EditorRow &row : rows) {
            // Editors that no row takes stay hidden children of the table, freed with it.
            if (!row.second->parent())
                row.second->setParent(this);
            row.second->hide();
        }
        if (firstWidget) {
            for (const EditorRow &row : rows)
                common.append({row.first, {row.second}});
            firstWidget = false;
            continue;
        }
        // Runs backwards so that removeAt shifts only entries already handled. If the first widget
        // has rows a, b and c and the next has a and c, b goes and the other two gain an editor
        // each. The order stays that of the first widget.
        for (int i = common.size() - 1; i >= 0; --i) {
            QWidget *match = nullptr;
            for (const EditorRow &row : rows) {
                if (row.first == common.at(i).name) {
                    match = row.second;
                    break;
                }
            }
            if (match)
                common[i].editors.append(match);
            else
                common.removeAt(i);
        }
    }
    setRowCount(common.size());
    setColumnCount(2);
    int row = 0;
    for (const Entry &entry : common) {
        // Headings and ids are not offered for common editing.
        if (entry.name == kClassLabel || entry.name == QLatin1String("id"))
            continue;
        // Gets nullptr when the editors cannot be joined; they then stay hidden.
        QWidget *editor = factory.mergeWidgets(entry.editors);
        if (!editor)
            continue;
        setCellWidget(row, 0, new QLabel(entry.name, this));
        setCellWidget(row, 1, editor);
        editor->show();
        ++row;
    }
    // Cuts the rows that skipped entries left over at the end: 10 common names with 3 skipped
    // leave 7 rows.
    setRowCount(row);
    resizeRowsToContents();
}

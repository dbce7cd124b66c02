/*
 * Declares a layout widget that places its children through a QGridLayout and keeps beside it a
 * table of GridCell records for editing. Code that knows only the PolyBoxLayout base inserts,
 * takes and restores children, reads row and column bounds and runs a drop through the overrides.
 * The outcome of a drop is held in flags and spans, and a resize drag has its own fields, so both
 * kinds of state last from one call to the next.
 */
#pragma once

#include "screen/boxlayout.h"

#include <QPointer>
#include <QSize>

class QGridLayout;

// One cell of the grid's edit table: which edges of the covering widget lie in it.
struct GridCell
{
    bool topEdge = false;
    bool bottomEdge = false;
    bool innerRow = false;
    bool leftEdge = false;
    bool rightEdge = false;
    bool innerColumn = false;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    bool hidden = false;
    // Starts true, unlike the other flags, so cells added to the table by default construction
    // count as empty until code marks them otherwise.
    bool empty = true;
};

// The screen layout that places children in the cells of a grid (row, column, spans). A drop
// goes into a free cell, a new row, a new column or both; several dropped widgets are wrapped
// into one AutoFrame; rows and columns no child covers are removed after every change.
class GridBoxLayout : public PolyBoxLayout
{
    Q_OBJECT
public:
    explicit GridBoxLayout(QWidget *parent = nullptr);

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QJsonObject toJson() override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;

    void insertWidget(QWidget *w) override;
    QVector<QWidget *> insertWidgets(QVector<QWidget *> widgets) override;
    QVector<QWidget *> appendWidgets(QVector<QWidget *> widgets) override;
    QWidget *takeWidget(QWidget *w) override;
    QVector<int> getWidgetPosition(QWidget *w) override;
    void insertWidgetAtPosition(const QVector<int> &path, QWidget *w) override;
    QMap<QString, QVector<int>> getWidgetsPositions() override;
    void restoreWidgetPosition(QMap<QString, QVector<int>> positions, QWidget *w) override;
    void deleteWidgetAtPosition(const QVector<int> &path) override;
    void deleteWidget(QWidget *w) override;

    QVector<QWidget *> takeAllWidgets() override;
    // Constant for the class: a change of kind needs another layout widget, which a container
    // takes in through its replaceLayout.
    BoxLayoutEnum layoutType() const override { return GridLayoutKind; }
    bool hasVisibleWidgets() const override;
    int columnCount() const override;
    int rowCount() const override;
    bool isRowHidden(int row) const override;
    bool isColumnHidden(int column) const override;
    bool isEmpty() const override;
    int rowTop(int row, int fallback) const override;
    int rowBottom(int row, int fallback) const override;
    int columnLeft(int column, int fallback) const override;
    int columnRight(int column, int fallback) const override;
    void prepareDropIndicator() override;
    void locateDrop(QPoint p) override;
    void finishDropIndicator() override;
    void compactLayout() override;

    int horizontalSpacing() const override;
    void setHorizontalSpacing(int value, bool writeJson) override;
    int verticalSpacing() const override;
    void setVerticalSpacing(int value, bool writeJson) override;

    QString columnStretchText() const;
    bool setColumnStretchText(const QString &text, bool writeJson);
    QString rowStretchText() const;
    bool setRowStretchText(const QString &text, bool writeJson);

    // The layout stays owned by this widget. It knows nothing of the cell table, so a change made
    // directly through it does not by itself update cells.
    QGridLayout *qtLayout() const { return gridLayout; }
    // The widget covering cell (row, column), or null.
    QWidget *widgetAt(int row, int column) const;
    // Refers to the live table: references and iterators into it may not outlast a change of the
    // grid, so copy the table to keep a state.
    const QVector<QVector<GridCell>> &cellTable() const { return cells; }
    bool getPlaceInCell() const { return placeInCell; }
    bool getInsertColumn() const { return insertColumn; }
    bool getInsertRowAndColumn() const { return insertRowAndColumn; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void shiftRowsDown();
    void shiftColumnsRight();
    void registerWidget(QWidget *w);
    void addItem(QWidget *w, int row, int column, int rowSpan, int columnSpan);
    bool cellFree(int row, int column, QWidget *except) const;
    QWidget *wrapInAutoFrame(const QVector<QWidget *> &widgets);

    QGridLayout *gridLayout = nullptr;
    bool insertColumn = false;
    // The start state is a drop into a cell. A new row has no flag of its own among these three.
    bool placeInCell = true;
    bool insertRowAndColumn = false;
    int resizeHandle = 0;
    // The keys are plain pointers and, unlike resizeTarget, do not turn null when their widget is
    // destroyed.
    QMap<QWidget *, QVector<QRect>> resizeHandles;
    QPointer<QWidget> resizeTarget;
    bool resizing = false;
    QPoint pressPosition;
    QSize startSize;
    QPoint startTopLeft;
    QPoint grabOffset;
    // Spans count the first cell, as in QGridLayout: from row 1, a span of 2 covers rows 1 and 2.
    int insertionRowSpan = 1;
    int insertionColumnSpan = 1;
    QVector<QVector<GridCell>> cells;
};

/*
 * Lets one implementation serve both directions: the shared class works on the Qt box layout and
 * asks its subclass for the insertion index, the direction and the number of children. A subclass
 * constructor has to create the Qt layout before any shared method runs.
 */
#pragma once

#include "screen/boxlayout.h"

class QBoxLayout;

// The horizontal and vertical screen layouts on a Qt box layout; a child's position path is its
// index in the line.
class LineBoxLayout : public BoxLayout
{
    Q_OBJECT
public:
    // Leaves boxLayout null, so the shared methods must not be called until the subclass
    // constructor has set it.
    explicit LineBoxLayout(QWidget *parent) : BoxLayout(parent) { }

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
    void deleteWidgetAtPosition(const QVector<int> &path) override;
    void deleteWidget(QWidget *w) override;

    QVector<QWidget *> takeAllWidgets() override;
    bool hasVisibleWidgets() const override;
    bool isRowHidden(int i) const override;
    // Rows and columns are both looked up by the index in the line, so one test answers for either
    // direction.
    bool isColumnHidden(int i) const override { return isRowHidden(i); }
    bool isEmpty() const override;

    virtual int count() const = 0;

    void setSpacing(int spacing, bool writeJson);
    // False when the text does not parse, with nothing changed. A text with fewer factors than
    // children is repeated from its start, and writeJson stores it as given, not expanded.
    bool setStretch(const QString &text, bool writeJson);
    QString stretchText() const;
    // The widget keeps ownership of the returned layout.
    QBoxLayout *qtLayout() const { return boxLayout; }

protected:
    // The insertion index along the line (-1 appends).
    virtual int &index() = 0;
    // Selects the coordinate, x or y, by which insertWidgets orders its widgets.
    virtual bool horizontal() const = 0;
    QWidget *itemWidget(int i) const;

    QBoxLayout *boxLayout = nullptr;
};

// Each child is a column of a single row, so the child count is the column count.
class HBoxLayout : public LineBoxLayout
{
    Q_OBJECT
public:
    explicit HBoxLayout(QWidget *parent = nullptr);
    void initJson() override;
    BoxLayoutEnum layoutType() const override { return HorizontalLayoutKind; }
    int columnCount() const override;
    int rowCount() const override { return 1; }
    int columnLeft(int i, int fallback) const override;
    int columnRight(int i, int fallback) const override;
    void locateDrop(QPoint pos) override;
    int count() const override { return columnCount(); }

protected:
    // Returned by reference, so the shared code reads and moves the very index that locateDrop
    // sets.
    int &index() override { return insertionColumn; }
    bool horizontal() const override { return true; }
};

// Each child is a row of a single column; the insertion index is the row.
class VBoxLayout : public LineBoxLayout
{
    Q_OBJECT
public:
    explicit VBoxLayout(QWidget *parent = nullptr);
    void initJson() override;
    BoxLayoutEnum layoutType() const override { return VerticalLayoutKind; }
    int columnCount() const override { return 1; }
    int rowCount() const override;
    int rowTop(int i, int fallback) const override;
    int rowBottom(int i, int fallback) const override;
    void locateDrop(QPoint pos) override;
    int count() const override { return rowCount(); }

protected:
    int &index() override { return insertionRow; }
    bool horizontal() const override { return false; }
};

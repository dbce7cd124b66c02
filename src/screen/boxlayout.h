#pragma once

#include "screen/layoutorganizer.h"

#include <QLine>
#include <QPainterPath>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSharedPointer>
#include <QVector>
#include <QWidget>

class TableWidgetsFactory;

// The widget base of every screen layout except the splitter. Beside the child management each
// layout supplies, it holds what they share: the editor's direct manipulation in edit mode
// (click and rubber-band selection, dragging the selection to move or copy it, palette drops,
// each change recorded as one undoable edit), the drop indicator computed from a few questions
// the concrete layout answers (rows, columns, their edges, which are hidden), and the frames
// edit mode draws.
class BoxLayout : public QWidget, public LayoutOrganizer, public InnerLayout
{
    Q_OBJECT
public:
    explicit BoxLayout(QWidget *parent);
    ~BoxLayout() override;

    void initJson() override;
    bool setId(const QString &id, bool toJson = true) override;
    void setPropertyRecursive(const char *name, const QVariant &value) override;
    void setEditMode(bool on) override;
    QVector<QWidget *> insertWidgets(QVector<QWidget *> widgets) override;
    QVector<QWidget *> appendWidgets(QVector<QWidget *> widgets) override;
    QWidget *takeWidget(QWidget *w) override;
    void hideSelectedWidgets() override;
    bool isEditMode() const override { return editMode; }
    int organizerKind() const override { return layoutType(); }

    QVector<QWidget *> takeAllWidgets() override = 0;
    // The container's side: the widgets placed behind those placed already, in this order.
    void addWidgets(const QVector<QWidget *> &placed) override;
    bool hasWidgets() const override { return !isEmpty(); }
    virtual BoxLayoutEnum layoutType() const = 0;
    virtual bool hasVisibleWidgets() const = 0;
    virtual int columnCount() const = 0;
    virtual int rowCount() const = 0;
    virtual bool isRowHidden(int) const { return false; }
    virtual bool isColumnHidden(int) const { return false; }
    virtual bool isEmpty() const = 0;
    virtual int rowTop(int, int) const { return 0; }
    virtual int rowBottom(int, int) const { return 0; }
    virtual int columnLeft(int, int) const { return 0; }
    virtual int columnRight(int, int) const { return 0; }
    virtual void updateDropIndicator(QPoint pos);
    virtual void clearDropIndicator();
    virtual void prepareDropIndicator() { }
    virtual void locateDrop(QPoint) { }
    virtual void buildBorderZones();
    virtual void finishDropIndicator() { }
    virtual void buildColumnSeparators();
    virtual void buildRowSeparators();
    virtual void buildSeparatorZones();
    virtual void addColumnSeparator(QLine line);
    virtual void addRowSeparator(QLine line);
    virtual void compactLayout() { }

    static void setCopyDragKeyHeld(bool held);
    // Ends the copy mode a press left: a drag that offers no copy (the splitter's) never drops as
    // one, whatever the last press of a layout sampled.
    static void clearCopyDrag() { copyDrag = false; }
    // The picture of a drag that a press at `press` (in `container`'s coordinates) on its child
    // `hit` of `layout` begins: a press on one of several selected widgets drags the whole
    // selection (every selected widget of every layout at its place within their bounding box);
    // any other press selects `hit` alone, which is shown translucent and lets the mouse through
    // while it is dragged. hotSpot receives the press point's place in the picture.
    static QPixmap dragPixmap(LayoutOrganizer *layout, QWidget *container, QWidget *hit, QPoint press, QPoint *hotSpot);
    static QPoint pressPointValue() { return pressPoint; }
    static void setPressPointValue(QPoint p) { pressPoint = p; }

    QTreeWidgetItem *treeParentItem();
    void adoptWidget(QWidget *w);
    void setChildGeometry(QWidget *w, const QRect &r);
    void addDropArrow(QPoint tip, int kind);
    void paintDropIndicator();
    void setContainerDelegate(const QSharedPointer<LayoutContainerDelegate> &holderDelegate) override;
    void fromJsonBase(const QJsonObject &json);
    QJsonObject toJsonBase();

    // Read access for the editor and tests.
    QRect getDropMark() const { return dropMark; }
    QPainterPath getDropArrow() const { return dropArrow; }
    QRect getInnerRect() const { return innerRect; }
    const QVector<QRect> &getCellMarks() const { return cellMarks; }
    const QVector<QRect> &getRowSeparators() const { return rowSeparators; }
    const QVector<QRect> &getColumnSeparators() const { return columnSeparators; }
    int getInsertionRow() const { return insertionRow; }
    int getInsertionColumn() const { return insertionColumn; }

    // The widgets of the tree parent's items, in tree order.
    QList<QWidget *> treeChildren();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // Picks the first id "<prefix>n", n = 1, 2, ..., that setId accepts.
    void takeIdWithPrefix(const QString &prefix);
    // Inserts w's tree item at index (appends for a negative or too large index).
    void insertTreeItem(QWidget *w, int index);
    void removeTreeItem(QWidget *w);
    void repaintMainLayout();

    bool dragOver = false;
    int insertionRow = -1;
    int insertionColumn = -1;
    QPoint dropPos;
    bool dropping = false;
    QSharedPointer<LayoutContainerDelegate> containerDelegate;
    QRect dropMark{QPoint(0, 0), QPoint(0, 0)};
    QPainterPath dropArrow;
    QRect innerRect{QPoint(0, 0), QPoint(0, 0)};
    QVector<QRect> borderZones;
    QVector<QRect> rowSeparators;
    QVector<QRect> columnSeparators;
    QVector<QRect> rowZones;
    QVector<QRect> columnZones;
    QVector<int> rowSeparatorY;
    QVector<int> columnSeparatorX;
    QVector<QRect> cellMarks;
    bool editMode = true;
    int arrowSize = 100;
    int borderWidth = 5;
    int separatorWidth = 5;
    bool rubberBandActive = false;
    QRect rubberBand;

    static QPoint pressPoint;
    static bool copyDragKeyHeld;
    static bool copyDrag;
};

// The base of the grid and form layouts: the horizontal and vertical spacing.
class PolyBoxLayout : public BoxLayout
{
    Q_OBJECT
public:
    explicit PolyBoxLayout(QWidget *parent) : BoxLayout(parent) { }
    void initJson() override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;

    virtual int horizontalSpacing() const = 0;
    virtual void setHorizontalSpacing(int value, bool writeJson) = 0;
    virtual int verticalSpacing() const = 0;
    virtual void setVerticalSpacing(int value, bool writeJson) = 0;

    void fromJsonBase(const QJsonObject &json);
};

// Screen files come from other machines: cell indexes, spans, rows and counts read from them are
// held to this bound, and a child placed beyond it is skipped.
inline constexpr int kMaxLayoutIndex = 999;
bool layoutIndexInRange(qint64 v);

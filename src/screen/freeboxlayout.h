#pragma once

#include "screen/boxlayout.h"

#include <QMap>
#include <QPointer>
#include <QSize>

// The screen layout without a Qt layout: each child keeps its own geometry (its "geometry" key)
// and may overlap others. In edit mode a selected child shows eight resize handles.
class FreeBoxLayout : public BoxLayout
{
    Q_OBJECT
public:
    explicit FreeBoxLayout(QWidget *parent = nullptr);

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QJsonObject toJson() override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;

    void insertWidget(QWidget *w) override;
    QVector<QWidget *> insertWidgets(QVector<QWidget *> widgets) override;
    QVector<QWidget *> appendWidgets(QVector<QWidget *> widgets) override;
    QVector<int> getWidgetPosition(QWidget *w) override;
    void insertWidgetAtPosition(const QVector<int> &path, QWidget *w) override;
    QMap<QString, QVector<int>> getWidgetsPositions() override;
    void deleteWidgetAtPosition(const QVector<int> &path) override;
    void deleteWidget(QWidget *w) override;

    QVector<QWidget *> takeAllWidgets() override;
    BoxLayoutEnum layoutType() const override { return FreeLayoutKind; }
    bool hasVisibleWidgets() const override;
    int columnCount() const override { return 1; }
    int rowCount() const override { return 1; }
    bool isEmpty() const override;

    // The eight 6 x 6 handle squares of a child geometry, in handle order.
    static QVector<QRect> handleRects(const QRect &g);
    // The rectangle a resize gesture gives, held to the minimum size.
    static QRect resizedRect(int handle, QPoint eventPos, QPoint pressPosition, QPoint startTopLeft, QSize startSize,
                             QSize minimum);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int resizeHandle = 0;
    QMap<QWidget *, QVector<QRect>> resizeHandles;
    QPointer<QWidget> resizeTarget;
    bool resizing = false;
    QPoint pressPosition;
    QSize startSize;
    QPoint startTopLeft;
    QPoint grabOffset;
};

// The cursor of a resize handle (0 top-left clockwise to 7 left).
Qt::CursorShape resizeHandleCursor(int handle);
// The order in which handles are tested under the pointer.
inline constexpr int kHandleTestOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

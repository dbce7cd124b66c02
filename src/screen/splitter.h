#pragma once

#include "screen/layoutorganizer.h"

#include <QFrame>
#include <QLine>
#include <QRect>
#include <QSplitter>

class TableWidgetsFactory;

// The screen container that shows its children side by side (or one above the other) with
// handles between them. A child's position path is [index, all current sizes].
class Splitter : public QSplitter, public LayoutOrganizer
{
    Q_OBJECT
public:
    explicit Splitter(QWidget *parent = nullptr);
    ~Splitter() override;

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QJsonObject toJson() override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;

    void setPropertyRecursive(const char *name, const QVariant &value) override;
    void setEditMode(bool on) override;
    void insertWidget(QWidget *w) override;
    QVector<QWidget *> insertWidgets(QVector<QWidget *> widgets) override;
    QVector<QWidget *> appendWidgets(QVector<QWidget *> widgets) override;
    QWidget *takeWidget(QWidget *w) override;
    QVector<int> getWidgetPosition(QWidget *w) override;
    void insertWidgetAtPosition(const QVector<int> &path, QWidget *w) override;
    QMap<QString, QVector<int>> getWidgetsPositions() override;
    void deleteWidgetAtPosition(const QVector<int> &path) override;
    void deleteWidget(QWidget *w) override;
    void hideSelectedWidgets() override;
    bool isEditMode() const override { return editMode; }

    QMap<QString, QVector<int>> currentPositions() const;
    void updateDropLine(QPoint p);
    QLine getDropLine() const { return dropLine; }
    int getInsertIndex() const { return insertIndex; }

public Q_SLOTS:
    void fromJsonSlot(const QJsonObject &json) { fromJson(json); }
    void setOrientation(Qt::Orientation o, bool writeJson);
    void setOrientation(Qt::Orientation o) { setOrientation(o, true); }
    void setShadow(QFrame::Shadow s, bool writeJson);
    void setShadow(QFrame::Shadow s) { setShadow(s, true); }
    void setShape(QFrame::Shape s, bool writeJson);
    void setShape(QFrame::Shape s) { setShape(s, true); }
    void setLineWidth(int w, bool writeJson);
    void setLineWidth(int w) { setLineWidth(w, true); }
    void setMidLineWidth(int w, bool writeJson);
    void setMidLineWidth(int w) { setMidLineWidth(w, true); }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QWidget *> treeChildren();
    void childrenFromJson(const QJsonObject &widgets);
    // A pane taken out leaves the positions kept from before a drag.
    void forgetSavedPosition(QWidget *w);

    bool editMode = true;
    bool dragOver = false;
    int insertIndex = 0;
    QLine dropLine{QPoint(0, 0), QPoint(0, 0)};
    bool rubberBandActive = false;
    QRect rubberBand;
    // The panes' positions from before a drag hid the dragged ones (their sizes then), for the
    // moves the drop records.
    QMap<QString, QVector<int>> savedPositions;
};

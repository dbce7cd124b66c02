#pragma once

#include "settings/enginestatewidgets.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QProxyStyle>
#include <QVector>

class DeviceDelegat;
class QLabel;
class QTableView;

// The axes by home order: rows 0 to 11 hold the axes of that order, row 12 the axes left out of
// "home all". A drop of an axis onto another row becomes the device model's requests; the table
// follows the model's reports. An axis whose home-with-all flag is off stays in the last row.
class HomingOrderModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kOrderRows = 12;
    static constexpr int kDisabledRow = 12;
    static const char kMimeType[];

    explicit HomingOrderModel(Engine *engine = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

    // The axes of a row, in the order they were placed there.
    const QList<int> &rowAxes(int row) const { return m_rows[row]; }

Q_SIGNALS:
    void itemDroppedToCell_SIG(int row, int column);

public Q_SLOTS:
    void axisHomeOrderChanged_SLOT(int axis, int order);
    void axisHomeWithAllChanged_SLOT(int axis, bool withAll);

private:
    void setGeometry();
    void remove(int axis);
    void append(int row, int axis);

    QPointer<DeviceDelegat> m_device;
    QVector<QList<int>> m_rows;
    int m_columns = 1;
};

// Draws the drop indicator of a table as the outline of the cell a drop would land in.
class TableStyle : public QProxyStyle
{
public:
    TableStyle();
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

class ConfigHomeOrderWidget : public EnableWhenEstopWidget
{
    Q_OBJECT
public:
    explicit ConfigHomeOrderWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~ConfigHomeOrderWidget() override;

    HomingOrderModel *model() { return &m_model; }
    QTableView *table() const { return m_table; }

public Q_SLOTS:
    void cornerResize();
    void itemDroppedToCell_SLOT(int row, int column);

private:
    HomingOrderModel m_model;
    QTableView *m_table;
    QLabel *m_corner;
    TableStyle *m_style;
};

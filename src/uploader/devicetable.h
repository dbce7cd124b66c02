#pragma once

#include "bootloader/bootloaderdevice.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QSortFilterProxyModel>
#include <QVector>

class QDialogButtonBox;
class QLabel;
class QTableView;

namespace uploader {

// The controllers the last discovery found, one row each, with a tick per row. Only rows of the
// controller kind the chosen firmware is made for can be ticked; the others are shown disabled.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { TypeColumn = 0, AddressColumn = 1, SerialColumn = 2, MacColumn = 3, ColumnCount = 4 };

    explicit TableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The tick of column 0 inverts on each call (a view sends one per click); a row that cannot be
    // ticked refuses it.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Empties the table.
    void clear();
    // Replaces the rows with these devices, none ticked.
    void setDevices(const DeviceVector &devices);
    // The controller kind the chosen firmware is made for; rows of that kind become tickable.
    void setFirmwareType(int kind);
    bool isFirmwareTypeSet() const { return m_firmwareTypeSet; }
    int firmwareType() const { return m_firmwareType; }
    // The ticked devices of the firmware's kind, in row order.
    DeviceVector selectedDevices() const;

private:
    bool isTickable(int row) const;

    DeviceVector m_devices;
    QVector<bool> m_checked;
    int m_firmwareType = -1;
    bool m_firmwareTypeSet = false;
};

// The filter in front of the table: no row until a firmware type is set, then every row.
class ProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit ProxyModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *model) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    TableModel *m_table = nullptr;
};

// The modal dialog in which the user ticks the controllers to update.
class DeviceListDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DeviceListDialog(QWidget *parent = nullptr);

    // Shows this model (after a reset of the view).
    void setModel(QAbstractItemModel *model);
    QTableView *tableView() const { return m_table; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *m_label = nullptr;
    QTableView *m_table = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};

} // namespace uploader

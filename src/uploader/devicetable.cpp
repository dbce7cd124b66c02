#include "uploader/devicetable.h"

#include "bootloader/firmwareimage.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <limits>

namespace uploader {

namespace {

constexpr quint64 kNoSerial = std::numeric_limits<quint64>::max();

QString tableText(const char *text)
{
    return QCoreApplication::translate("TableModel", text);
}

} // namespace

TableModel::TableModel(QObject *parent) : QAbstractTableModel(parent) { }

// A flat table: its cells have no children.
int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_devices.size();
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_devices.size() || index.column() >= ColumnCount)
        return QVariant();
    const BootloaderDevicePtr &device = m_devices.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case TypeColumn:
            return firmwareModelName(device->getModel());
        case AddressColumn:
            return QHostAddress(device->getAddress().toIPv4Address()).toString();
        case SerialColumn:
            return device->getSerialNumber() == kNoSerial ? tableText("empty")
                                                          : QString::number(device->getSerialNumber());
        default:
            return device->getMac();
        }
    case Qt::CheckStateRole:
        if (index.column() != TypeColumn)
            return QVariant();
        return m_checked.at(index.row()) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return QVariant();
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case TypeColumn:
        return tableText("Device Type");
    case AddressColumn:
        return tableText("IP Address");
    case SerialColumn:
        return tableText("Serial Number");
    case MacColumn:
        return tableText("MAC");
    default:
        return QVariant();
    }
}

bool TableModel::isTickable(int row) const
{
    return m_firmwareTypeSet && row >= 0 && row < m_devices.size() && m_devices.at(row)->getModel() == m_firmwareType;
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.row() < 0 || index.column() < 0)
        return result;
    if (index.column() == TypeColumn)
        result |= Qt::ItemIsUserCheckable;
    if (!isTickable(index.row()))
        return Qt::NoItemFlags;
    return result;
}

bool TableModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    if (!index.isValid() || index.column() != TypeColumn || role != Qt::CheckStateRole || !isTickable(index.row()))
        return false;
    m_checked[index.row()] = !m_checked.at(index.row());
    Q_EMIT dataChanged(index, index);
    return true;
}

void TableModel::clear()
{
    beginResetModel();
    m_devices.clear();
    m_checked.clear();
    endResetModel();
}

void TableModel::setDevices(const DeviceVector &devices)
{
    beginResetModel();
    m_devices = devices;
    m_checked = QVector<bool>(devices.size(), false);
    endResetModel();
}

void TableModel::setFirmwareType(int kind)
{
    m_firmwareTypeSet = true;
    m_firmwareType = kind;
    if (!m_devices.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(m_devices.size() - 1, ColumnCount - 1));
}

DeviceVector TableModel::selectedDevices() const
{
    DeviceVector result;
    for (int row = 0; row < m_devices.size(); ++row)
        if (m_checked.at(row) && isTickable(row))
            result.append(m_devices.at(row));
    return result;
}

ProxyModel::ProxyModel(QObject *parent) : QSortFilterProxyModel(parent) { }

void ProxyModel::setSourceModel(QAbstractItemModel *model)
{
    QSortFilterProxyModel::setSourceModel(model);
    m_table = qobject_cast<TableModel *>(model);
}

bool ProxyModel::filterAcceptsRow(int, const QModelIndex &) const
{
    return m_table && m_table->isFirmwareTypeSet();
}

DeviceListDialog::DeviceListDialog(QWidget *parent) : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DeviceListDialog"));
    resize(659, 218);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tvDeviceList"));
    m_table->horizontalHeader()->setMinimumSectionSize(25);
    m_table->horizontalHeader()->setDefaultSectionSize(150);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setMinimumSectionSize(0);
    m_table->verticalHeader()->setDefaultSectionSize(30);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_buttons = new QDialogButtonBox(this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    m_buttons->setOrientation(Qt::Horizontal);
    m_buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(m_label);
    layout->addWidget(m_table);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    retranslate();
}

void DeviceListDialog::retranslate()
{
    setWindowTitle(QCoreApplication::translate("DeviceListDialog", "Device List"));
    m_label->setText(QCoreApplication::translate("DeviceListDialog", "Select Devices:"));
}

void DeviceListDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void DeviceListDialog::setModel(QAbstractItemModel *model)
{
    m_table->reset();
    m_table->setModel(model);
}

} // namespace uploader

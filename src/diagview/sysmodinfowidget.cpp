/*
 * Fills a table with the modules of a device and keeps its status and version cells current.
 * setupWidget rebuilds the rows and records in m_rows which descriptor each row shows; the two
 * report slots find their row through rowOf and ignore modules that have none. A state report also
 * refreshes the version, by calling the version slot. The raw state is stored beside the status
 * text, so that the text can be rebuilt when the language changes.
 */
#include "diagview/sysmodinfowidget.h"

#include "base/ui/languagechange.h"

#include "device/devicedelegat.h"
#include "diagnostics/ui/iowidget.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Changes just the enabled flag and leaves the other item flags as they are, so a row can be
// switched back and forth. Cells without an item are skipped.
void setRowEnabled(QTableWidget *table, int row, bool enabled)
{
    for (int c = 0; c < table->columnCount(); ++c) {
        QTableWidgetItem *item = table->item(row, c);
        if (!item)
            continue;
        Qt::ItemFlags f = item->flags();
        item->setFlags(enabled ? (f | Qt::ItemIsEnabled) : (f & ~Qt::ItemIsEnabled));
    }
}

} // namespace

// Takes a plain int because the state comes back as one from the status cell's UserRole data.
QString SysModInfoWidget::statusText(int state)
{
    if (state == smsActive)
        return tr("Active");
    if (state == smsBootLoader)
        return tr("Bootloader");
    return QStringLiteral("-");
}

SysModInfoWidget::SysModInfoWidget(QWidget *parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("SysModInfoWidget"));
    resize(453, 368);
    setTitle(tr("Zerbin System Modules"));
    auto *layout = new QVBoxLayout(this);
    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setAlternatingRowColors(true);
    m_table->horizontalHeader()->setVisible(true);
    m_table->setHorizontalHeaderLabels({tr("Name"), tr("Bus"), tr("Firmware"), tr("Status")});
    layout->addWidget(m_table);
    m_scale = IOWidget::screenScale();
    // The title is the window's to give.
    languagechange::follow(this, [this] {
        // Five columns mean that setupWidget has run; until then the table has the four from the
        // constructor.
        if (m_table->columnCount() == 5)
            m_table->setHorizontalHeaderLabels({tr("Name"), tr("Bus"), tr("Index"), tr("Status"), tr("Version")});
        else
            m_table->setHorizontalHeaderLabels({tr("Name"), tr("Bus"), tr("Firmware"), tr("Status")});
        for (int r = 0; r < m_table->rowCount(); ++r) {
            // The text is derived again from the stored state, since a text already translated
            // says nothing reliable about which state it stood for.
            if (QTableWidgetItem *status = m_table->item(r, 3))
                status->setText(statusText(status->data(Qt::UserRole).toInt()));
        }
    });
}

QString SysModInfoWidget::versionText(SysModuleType type, uint16_t version)
{
    if (version == 0)
        return QStringLiteral("-");
    // The remainder is padded with zeros: 3007 reads 3.007 here, and 210 for another type reads
    // 2.10. Without the padding 3007 would read 3.7.
    if (type == SysModuleIP)
        return QString::asprintf("%d.%03d", version / 1000, version % 1000);
    return QString::asprintf("%d.%02d", version / 100, version % 100);
}

// A linear search in ascending row order; among equal descriptors the topmost row is the one
// found.
int SysModInfoWidget::rowOf(const ModuleDescriptor &module) const
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        if (it.value() == module)
            return it.key();
    return -1;
}

void SysModInfoWidget::setupWidget(DeviceDelegat *device)
{
    m_device = device;
    // Connected before the states are read: a report the device thread sends after the read
    // reaches the rows (queued behind this set-up), one sent before it is in the read. Read
    // first, a report sent between the read and the connection was lost, and its row stayed "-".
    if (device) {
        connect(device, &DeviceDelegat::moduleStateChanged_SIG, this, &SysModInfoWidget::moduleStateChanged_SLOT,
                Qt::UniqueConnection);
        connect(device, &DeviceDelegat::moduleFmwVersionChanged_SIG, this,
                &SysModInfoWidget::moduleFmwVersionChanged_SLOT, Qt::UniqueConnection);
    }
    // Without a device the list is empty, so the loop below, which uses the pointer unchecked,
    // does not run and the table keeps its headers alone.
    const QList<ModuleDescriptor> modules = device ? device->getModules() : QList<ModuleDescriptor>();
    // clear() also drops the header labels but keeps the dimensions, so the columns, labels and
    // row count are set again afterwards. m_rows is emptied with it, or rowOf could return a row
    // of the previous binding.
    m_table->clear();
    m_rows.clear();
    m_table->setColumnCount(5);
    m_table->setHorizontalHeaderLabels({tr("Name"), tr("Bus"), tr("Index"), tr("Status"), tr("Version")});
    m_table->horizontalHeader()->setDefaultSectionSize(int(m_scale * 100));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // The rows have to exist before setItem can fill them.
    m_table->setRowCount(modules.size());
    for (int r = 0; r < modules.size(); ++r) {
        const ModuleDescriptor &m = modules.at(r);
        const SysModuleState state = device->getModuleState(m);
        const QString status = statusText(state);
        // A module in state 0 is not asked for its version; the 0 reads as "-".
        const uint16_t version = state == 0 ? 0 : device->getModuleFmwVersion(m);
        // Listed in column order. The report slots address the status as column 3 and the version
        // as column 4, so a reordering has to be carried over to them, to the header labels and to
        // the language callback.
        const QString cells[] = {moduleKindName(m.moduleType),
                                 m.moduleType == SysModuleIP ? QStringLiteral("Ethernet") : QStringLiteral("CANOpen"),
                                 QString::number(m.moduleIndex), status, versionText(m.moduleType, version)};
        for (int c = 0; c < 5; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (state == 0)
                item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            // The status cell carries the raw state for the language callback.
            if (c == 3)
                item->setData(Qt::UserRole, int(state));
            m_table->setItem(r, c, item);
        }
        m_rows.insert(r, m);
    }
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    QFont headerFont = m_table->horizontalHeader()->font();
    headerFont.setPointSize(11);
    m_table->horizontalHeader()->setFont(headerFont);
}

// Serves the device's version reports and moduleStateChanged_SLOT, which passes 0 to blank the
// cell. A 0 is not replaced by the facade's version, so it does end up as "-".
void SysModInfoWidget::moduleFmwVersionChanged_SLOT(ModuleDescriptor module, uint16_t version)
{
    const int row = rowOf(module);
    if (row < 0)
        return;
    // The controller's own version is the one the facade reports for it (as at set-up), not the
    // module record's raw number, so the row never changes its reading on a report.
    if (module.moduleType == SysModuleIP && version != 0 && m_device)
        version = m_device->getModuleFmwVersion(module);
    if (QTableWidgetItem *item = m_table->item(row, 4))
        item->setText(versionText(module.moduleType, version));
}

void SysModInfoWidget::moduleStateChanged_SLOT(ModuleDescriptor module, SysModuleState state)
{
    const int row = rowOf(module);
    if (row < 0)
        return;
    if (QTableWidgetItem *item = m_table->item(row, 3)) {
        // A state reported later shows active or not, as it always did.
        const int shown = state == smsActive ? int(smsActive) : 0;
        // Number and text are written together; otherwise the next language change would bring
        // back the former status.
        item->setData(Qt::UserRole, shown);
        item->setText(statusText(shown));
    }
    // A module that is not active loses its version with its state; an active one is asked for it
    // afresh, as it may have changed in the meantime.
    const uint16_t version = (state == smsActive && m_device) ? m_device->getModuleFmwVersion(module) : 0;
    moduleFmwVersionChanged_SLOT(module, version);
    setRowEnabled(m_table, row, state == smsActive);
}

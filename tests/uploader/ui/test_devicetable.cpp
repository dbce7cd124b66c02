/*
 * Builds devices by hand and drives the device table, the proxy that filters it and the dialog
 * that shows it. Devices and the firmware kind are set on the table. The proxy lists no rows until
 * a kind is set, and the dialog's view sees only the proxy. Ticks arrive through the table's check
 * state role, stay in the table and are read back with selectedDevices(), which counts only rows
 * of the current kind. Each test carries its state from step to step, so the expected values
 * depend on the order of the calls.
 */
#include "support/testutil.h"
#include "uploader/devicetable.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <limits>

using uploader::DeviceListDialog;
using uploader::ProxyModel;
using uploader::TableModel;

namespace {

// Leaving out the MAC passes a null string, which the table shows as an empty cell.
BootloaderDevicePtr device(int kind, const char *address, quint64 serial, const QString &mac = QString())
{
    return BootloaderDevicePtr(new UdpBootloaderDevice(kind, QHostAddress(QLatin1String(address)), serial, false, mac));
}

// A table with its proxy and Qt's consistency checker on both, so a model that announces its
// changes wrongly fails here.
struct TableRig
{
    // Runs after the member initialisers, so both checkers are already attached and the proxy's
    // change of source model is checked too.
    TableRig() { proxy.setSourceModel(&table); }
    TableModel table;
    ProxyModel proxy;
    // In Fatal mode a broken model rule aborts the whole test program through qFatal instead of
    // failing a single expectation.
    QAbstractItemModelTester tableCheck{&table, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester proxyCheck{&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

// The largest 64-bit value marks a device without a serial number and is shown as "empty". Zero is
// an ordinary serial and is shown as "0".
constexpr quint64 kNoSerial = std::numeric_limits<quint64>::max();

} // namespace

TEST(UploaderDeviceTable, RowsShowModelAddressSerialAndMac)
{
    TableRig rig;
    // No firmware kind is set here: the table itself lists every device, and only the proxy holds
    // them back. Kind 7 has no name, so its number appears in the text.
    rig.table.setDevices({device(0, "10.0.0.5", 123456789012ULL, QStringLiteral("A1:B2:C3:D4:E5:F6")),
                          device(4, "192.168.1.20", kNoSerial, QStringLiteral("firmware too old")),
                          device(7, "127.0.0.9", 0)});
    ASSERT_EQ(rig.table.rowCount(), 3);
    EXPECT_EQ(rig.table.columnCount(), 4);
    const QStringList expected[] = {
            {"Zerbin/IP-K", "10.0.0.5", "123456789012", "A1:B2:C3:D4:E5:F6"},
            {"Zerbin/IP-T", "192.168.1.20", "empty", "firmware too old"},
            {"unknown (7)", "127.0.0.9", "0", ""},
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            const QModelIndex index = rig.table.index(row, column);
            EXPECT_EQ(index.data().toString(), expected[row].at(column)) << row << column;
            EXPECT_EQ(index.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
            EXPECT_FALSE(index.data(Qt::ToolTipRole).isValid());
            // A valid check state is what makes a view draw a tick box, so only the first column
            // may return one.
            EXPECT_EQ(index.data(Qt::CheckStateRole).isValid(), column == 0);
        }
    const char *headers[] = {"Device Type", "IP Address", "Serial Number", "MAC"};
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(rig.table.headerData(column, Qt::Horizontal).toString(), QLatin1String(headers[column]));
    EXPECT_FALSE(rig.table.headerData(0, Qt::Vertical).isValid());
    // Column 4 is one past the last and must give an invalid value.
    EXPECT_FALSE(rig.table.headerData(4, Qt::Horizontal).isValid());
    EXPECT_FALSE(rig.table.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

TEST(UploaderDeviceTable, OnlyRowsOfTheFirmwaresKindCanBeTicked)
{
    TableRig rig;
    const DeviceVector devices
            = {device(2, "10.0.0.1", 1), device(0, "10.0.0.2", 2), device(2, "10.0.0.3", 3), device(7, "10.0.0.4", 4)};
    rig.table.setDevices(devices);

    // No firmware chosen yet: every row disabled, nothing shown through the proxy.
    EXPECT_FALSE(rig.table.isFirmwareTypeSet());
    EXPECT_EQ(rig.proxy.rowCount(), 0);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(rig.table.flags(rig.table.index(row, 0)), Qt::NoItemFlags);
        // The model refuses the tick itself, so code that calls setData() without looking at the
        // flags can't mark a row either.
        EXPECT_FALSE(rig.table.setData(rig.table.index(row, 0), Qt::Checked, Qt::CheckStateRole));
    }

    rig.table.setFirmwareType(2);
    EXPECT_EQ(rig.proxy.rowCount(), 4); // every row is listed, the others greyed out
    for (int row = 0; row < 4; ++row) {
        // The kinds are 2, 0, 2 and 7, so firmware kind 2 fits rows 0 and 2.
        const bool fits = row == 0 || row == 2;
        const Qt::ItemFlags first = rig.table.flags(rig.table.index(row, 0));
        const Qt::ItemFlags other = rig.table.flags(rig.table.index(row, 3));
        EXPECT_EQ(first.testFlag(Qt::ItemIsUserCheckable), fits) << row;
        EXPECT_EQ(first.testFlag(Qt::ItemIsEnabled), fits) << row;
        EXPECT_FALSE(other.testFlag(Qt::ItemIsUserCheckable)) << row;
        EXPECT_EQ(other.testFlag(Qt::ItemIsEnabled), fits) << row;
    }

    // Each tick inverts the mark; other columns, roles and rows refuse.
    EXPECT_TRUE(rig.table.setData(rig.table.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(rig.table.selectedDevices(), DeviceVector{devices.at(2)});
    EXPECT_TRUE(rig.table.setData(rig.table.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    // Checked is passed again, yet row 2 loses its mark: the call toggles and doesn't store the
    // value it is given. The marked rows go from {2} to {2, 0} to {0}.
    EXPECT_TRUE(rig.table.setData(rig.table.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(rig.table.index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_FALSE(rig.table.setData(rig.table.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(rig.table.setData(rig.table.index(3, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(rig.table.setData(rig.table.index(0, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(rig.table.setData(rig.table.index(0, 0), QStringLiteral("x"), Qt::EditRole));
    EXPECT_EQ(rig.table.selectedDevices(), DeviceVector{devices.at(0)});

    // A firmware of another kind: the ticked row no longer counts.
    rig.table.setFirmwareType(0);
    // Row 1 is of kind 0 but was never ticked, and row 0 is ticked but of kind 2, so nothing is
    // left. The mark on row 0 is only left out, not erased, and counts again once kind 2 returns.
    EXPECT_TRUE(rig.table.selectedDevices().isEmpty());
    rig.table.setFirmwareType(2);
    EXPECT_EQ(rig.table.selectedDevices(), DeviceVector{devices.at(0)});

    // A new device list starts with no row ticked; clearing empties the table and the proxy.
    rig.table.setDevices(devices);
    // Even the same devices handed over again lose their marks.
    EXPECT_TRUE(rig.table.selectedDevices().isEmpty());
    EXPECT_EQ(rig.proxy.rowCount(), 4);
    rig.table.clear();
    EXPECT_EQ(rig.table.rowCount(), 0);
    EXPECT_EQ(rig.proxy.rowCount(), 0);
    EXPECT_TRUE(rig.table.selectedDevices().isEmpty());
    // Clearing drops the devices but keeps the firmware kind, so a later list is filtered at once.
    EXPECT_TRUE(rig.table.isFirmwareTypeSet());
    rig.table.setDevices({});
    EXPECT_EQ(rig.proxy.rowCount(), 0);
}

TEST(UploaderDeviceTable, ProxyNeedsATableModelAndFollowsTheFirmwareType)
{
    TableModel table;
    ProxyModel proxy;
    proxy.setSourceModel(&table);
    table.setDevices({device(1, "10.0.0.1", 1)});
    EXPECT_EQ(proxy.rowCount(), 0);
    table.setFirmwareType(1); // reported as changed data: the dynamic filter lets the row in
    EXPECT_EQ(proxy.rowCount(), 1);

    QStringListModel other;
    other.setStringList({QStringLiteral("a")});
    proxy.setSourceModel(&other);
    // The string list has a row, but the proxy accepts rows only from a TableModel.
    EXPECT_EQ(proxy.rowCount(), 0);
    proxy.setSourceModel(&table);
    // The firmware kind is held by the table, so it still applies after the detour through another
    // model.
    EXPECT_EQ(proxy.rowCount(), 1);
}

TEST(UploaderDeviceTable, ClickingTheTickBoxInTheDialogTogglesOnlyFittingRows)
{
    TableModel table;
    ProxyModel proxy;
    table.setFirmwareType(5);
    // Declared after both models, so it is destroyed first and its view never outlives the model
    // it shows.
    DeviceListDialog dialog;
    proxy.setSourceModel(&table);
    dialog.setModel(&proxy);
    // Set after the view has its model, so the rows reach the dialog through the models' change
    // signals.
    table.setDevices({device(5, "10.0.0.1", 11), device(1, "10.0.0.2", 12)});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    QTableView *view = dialog.findChild<QTableView *>(QStringLiteral("tvDeviceList"));
    ASSERT_EQ(view, dialog.tableView());
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(view->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(view->horizontalHeader()->defaultSectionSize(), 150);
    EXPECT_EQ(view->verticalHeader()->defaultSectionSize(), 30);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Device List"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Select Devices:"));
    EXPECT_EQ(dialog.size(), QSize(659, 218));
    ASSERT_EQ(proxy.rowCount(), 2);

    // The check box sits at the left of the first cell.
    const auto clickBox = [&](int row) {
        // The view shows the proxy, so the index must come from the proxy; visualRect() answers in
        // viewport coordinates, which is why the click goes to the viewport.
        const QRect cell = view->visualRect(proxy.index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(cell.left() + 10, cell.center().y()));
    };
    const auto clickText = [&](int row) {
        const QRect cell = view->visualRect(proxy.index(row, 2));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    };
    clickBox(0);
    EXPECT_EQ(table.selectedDevices().size(), 1);
    clickText(0); // the text changes nothing
    EXPECT_EQ(table.selectedDevices().size(), 1);
    EXPECT_TRUE(view->selectionModel()->selectedIndexes().isEmpty());
    clickBox(1); // greyed out
    EXPECT_EQ(table.selectedDevices().size(), 1);
    clickBox(0);
    EXPECT_TRUE(table.selectedDevices().isEmpty());
    // Ticks row 0 again, for the picture and for the count checked after Cancel.
    clickBox(0);
    dialog.grab().save(testutil::artefactPath("uploader-devicelist.png"));

    // OK accepts, Cancel rejects; the marks stay in the model after a cancel.
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    // exec() blocks in its own event loop, so the click is queued beforehand and runs once that
    // loop starts.
    QTimer::singleShot(0, &dialog, [buttons] { buttons->button(QDialogButtonBox::Cancel)->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // A caller must look at the result of exec(), since the marks alone don't tell Cancel from OK.
    EXPECT_EQ(table.selectedDevices().size(), 1);
    QTimer::singleShot(0, &dialog, [buttons] { buttons->button(QDialogButtonBox::Ok)->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

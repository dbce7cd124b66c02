// The controller selection dialog with discovery results given by the test: column texts, the
// merge of results, selection across rebuilds, the default controller's automatic choice and
// what hiding the dialog requests.
#include "mainwindow/deviceselectiondialog.h"
#include "mainwindow/ui/dialogtestutil.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

ZerbinDescriptor controller(const char *ip, uint8_t macLast, const char *model, uint16_t version = 0x3406,
                            uint64_t serial = 100, uint64_t bodySerial = 100)
{
    ZerbinDescriptor d;
    d.address = QHostAddress(QLatin1String(ip));
    d.mac = {0x02, 0x5A, 0x52, 0x42, 0x53, macLast};
    d._details.setModelText(QLatin1String(model));
    d.fmwVersion = version;
    d.serialNumber = serial;
    d._details.setSerialNumber(bodySerial);
    d.invalid = false;
    return d;
}

QStringList rowTexts(const QTableWidget *t, int row)
{
    QStringList texts;
    for (int c = 0; c < t->columnCount(); ++c)
        texts << (t->item(row, c) ? t->item(row, c)->text() : QString());
    return texts;
}

QList<int> selectedRows(const QTableWidget *t)
{
    QList<int> rows;
    for (const QTableWidgetItem *item : t->selectedItems()) {
        if (!rows.contains(item->row()))
            rows << item->row();
    }
    return rows;
}

TEST(DeviceSelectionTexts, ColumnsOfOneController)
{
    ZerbinDescriptor d = controller("192.168.1.7", 0x4D, "ZERBIN/IP-K", 0x3406, 4711);
    EXPECT_EQ(DeviceSelectionDialog::deviceNameText(d), QStringLiteral("ZERBIN/IP-K"));
    // The serial number discovery reported, in decimal without leading zeros, all 64 bits.
    EXPECT_EQ(DeviceSelectionDialog::serialText(d), QStringLiteral("4711"));
    d.serialNumber = 123456789012ull;
    EXPECT_EQ(DeviceSelectionDialog::serialText(d), QStringLiteral("123456789012"));
    d.serialNumber = 0xFFFFFFFFFFFFFFFFull;
    EXPECT_EQ(DeviceSelectionDialog::serialText(d), QStringLiteral("18446744073709551615"));
    d.serialNumber = 0;
    EXPECT_EQ(DeviceSelectionDialog::serialText(d), QStringLiteral("0"));
    EXPECT_EQ(DeviceSelectionDialog::ipText(d), QStringLiteral("192.168.1.7"));
    EXPECT_EQ(DeviceSelectionDialog::macText(d), QStringLiteral("02:5A:52:42:53:4D"));
    d.mac = {0x0a, 0x0b, 0x00, 0xff, 0x01, 0x10};
    EXPECT_EQ(DeviceSelectionDialog::macText(d), QStringLiteral("0A:0B:00:FF:01:10"));

    const struct
    {
        uint16_t version;
        const char *text;
        bool update;
    } versions[] = {{0x3406, "3.406", false}, {0x34FF, "3.4255", false}, {0x0000, "0.000", true},
                    {0x2105, "2.105", true},  {0x3000, "3.000", false},  {0xF1FF, "15.1255", false}};
    for (const auto &v : versions) {
        d.fmwVersion = v.version;
        EXPECT_EQ(DeviceSelectionDialog::firmwareText(d), QLatin1String(v.text)) << v.version;
        EXPECT_EQ(DeviceSelectionDialog::needsFirmwareUpdate(d), v.update) << v.version;
    }
    // A name filling its whole field is read to the field's end.
    d._details.setModelText(QStringLiteral("0123456789ABCDEFGH"));
    EXPECT_EQ(DeviceSelectionDialog::deviceNameText(d), QStringLiteral("0123456789ABCDEF"));
}

TEST(DeviceSelectionMerge, Cases)
{
    using List = QList<ZerbinDescriptor>;
    const ZerbinDescriptor a = controller("10.0.0.1", 1, "A");
    const ZerbinDescriptor b = controller("10.0.0.2", 2, "B");
    const ZerbinDescriptor c = controller("10.0.0.3", 3, "C");
    const auto addresses = [](const List &l) {
        QStringList out;
        for (const ZerbinDescriptor &d : l)
            out << d.address.toString();
        return out;
    };

    {
        SCOPED_TRACE("one controller twice in a result: one entry, the first address");
        List stored;
        ZerbinDescriptor a2 = a;
        a2.address = QHostAddress(QStringLiteral("10.0.0.9"));
        DeviceSelectionDialog::mergeDiscoveredDevices(stored, {a, b, a2});
        EXPECT_EQ(addresses(stored), QStringList({"10.0.0.1", "10.0.0.2"}));
    }
    {
        SCOPED_TRACE("an answer at a new address or with new firmware keeps the first-seen entry");
        List stored{a};
        ZerbinDescriptor moved = a;
        moved.address = QHostAddress(QStringLiteral("10.0.0.50"));
        moved.fmwVersion = 0x3500;
        DeviceSelectionDialog::mergeDiscoveredDevices(stored, {moved});
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.at(0).address, a.address);
        EXPECT_EQ(stored.at(0).fmwVersion, 0x3406);
    }
    {
        SCOPED_TRACE("a new non-zero serial number is taken over, zero is not");
        List stored{a};
        ZerbinDescriptor renumbered = a;
        renumbered._details.setSerialNumber(555);
        renumbered.serialNumber = 1;
        DeviceSelectionDialog::mergeDiscoveredDevices(stored, {renumbered});
        EXPECT_EQ(stored.at(0).serialNumber, 555u);
        EXPECT_EQ(stored.at(0)._details.serialNumber(), 555u);
        ZerbinDescriptor zero = a;
        zero._details.setSerialNumber(0);
        DeviceSelectionDialog::mergeDiscoveredDevices(stored, {zero});
        EXPECT_EQ(stored.at(0).serialNumber, 555u);
    }
    {
        SCOPED_TRACE("same MAC, other name: another controller");
        List stored{a};
        ZerbinDescriptor other = a;
        other._details.setModelText(QStringLiteral("A2"));
        DeviceSelectionDialog::mergeDiscoveredDevices(stored, {a, other});
        EXPECT_EQ(stored.size(), 2);
    }
    {
        SCOPED_TRACE("a missing controller goes and returns as the last entry");
        List stored;
        DeviceSelectionDialog::mergeDiscoveredDevices(stored, {a, b, c});
        DeviceSelectionDialog::mergeDiscoveredDevices(stored, {a, c});
        EXPECT_EQ(addresses(stored), QStringList({"10.0.0.1", "10.0.0.3"}));
        DeviceSelectionDialog::mergeDiscoveredDevices(stored, {b, a, c});
        EXPECT_EQ(addresses(stored), QStringList({"10.0.0.1", "10.0.0.3", "10.0.0.2"}));
        DeviceSelectionDialog::mergeDiscoveredDevices(stored, {});
        EXPECT_TRUE(stored.isEmpty());
    }
    {
        SCOPED_TRACE("the entry that did not answer is the one removed, even when another shares its address");
        // The controller at 10.0.0.1 was swapped for another one at the same address.
        ZerbinDescriptor swapped = controller("10.0.0.1", 7, "A");
        List stored{a, swapped};
        DeviceSelectionDialog::mergeDiscoveredDevices(stored, {swapped});
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.at(0).mac, swapped.mac);
    }
}

// The connect requests of a dialog (QHostAddress is no meta-type, so no QSignalSpy).
class ConnectRecorder
{
public:
    explicit ConnectRecorder(DeviceSelectionDialog *dialog)
    {
        QObject::connect(dialog, &DeviceSelectionDialog::connectToDevice_SIG, &m_receiver,
                         [this](const QHostAddress &a, const QString &n) {
                             m_requests.append({a, n});
                         });
    }
    int count() const { return m_requests.size(); }
    void clear() { m_requests.clear(); }
    QHostAddress address(int i) const { return m_requests.at(i).first; }
    QString name(int i) const { return m_requests.at(i).second; }

private:
    QObject m_receiver;
    QList<QPair<QHostAddress, QString>> m_requests;
};

class DeviceSelectionTest : public ::testing::Test
{
protected:
    DeviceSelectionDialog dialog{nullptr};
    ConnectRecorder connects{&dialog};
    QSignalSpy screens{&dialog, &DeviceSelectionDialog::openCurrentScreen_SIG};
    QSignalSpy defaults{&dialog, &DeviceSelectionDialog::setDefaultDeviceMac_SIG};
    QSignalSpy discovers{&dialog, &DeviceSelectionDialog::startDeviceDiscover_SIG};
    QSignalSpy macRequests{&dialog, &DeviceSelectionDialog::requestDefaultDeviceMac_SIG};

    QTableWidget *table() const { return dialog.deviceList(); }

    void showWithDefault(const QString &mac, bool blocked = false)
    {
        dialog.setDefaultDeviceBlocked(blocked);
        dialog.clearDevices();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.setDefaultDeviceMac_SLOT(mac);
    }
};

TEST_F(DeviceSelectionTest, FormAndShowCycle)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Motion Controller Selection"));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_FALSE(dialog.copyButton()->isEnabled());
    EXPECT_EQ(table()->columnCount(), 5);
    EXPECT_GE(dialog.scaleFactor(), 1.0);

    // A show asks for the default text; discovery starts 100 ms after it arrives.
    showWithDefault(QString());
    EXPECT_EQ(macRequests.count(), 1);
    EXPECT_FALSE(dialog.defaultDeviceCheckBox()->isChecked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return discovers.count() == 1; }, 30000));
    EXPECT_EQ(dialog.busyIndicator()->maximum(), 0); // busy
    EXPECT_FALSE(dialog.isDiscoveryTimerActive());
    dialog.deviceDiscoveryFinished_SLOT();
    EXPECT_EQ(dialog.busyIndicator()->maximum(), 10);
    EXPECT_FALSE(dialog.busyIndicator()->isEnabled());
    EXPECT_TRUE(dialog.isDiscoveryTimerActive()); // the next run after the pause

    // Rows for the result, a grey update text for old firmware.
    dialog.updateDeviceList(
            {controller("10.0.0.1", 1, "virt ZERBIN/IP-K", 0x3406, 77), controller("10.0.0.2", 2, "OLD", 0x2101)});
    ASSERT_EQ(table()->rowCount(), 2);
    EXPECT_EQ(rowTexts(table(), 0), QStringList({"virt ZERBIN/IP-K", "77", "10.0.0.1", "02:5A:52:42:53:01", "3.406"}));
    EXPECT_EQ(table()->item(1, 3)->text(), QStringLiteral("update firmware first..."));
    EXPECT_EQ(table()->item(1, 3)->foreground().color(), QColor(160, 160, 160));
    EXPECT_FALSE(table()->item(0, 0)->flags() & Qt::ItemIsEditable);
    dialogtest::saveScreenshot(&dialog, QStringLiteral("device_selection_given_list"));

    // A hidden dialog ignores a late result; a late default text still starts one discovery.
    dialog.hide();
    const int discoveries = discovers.count();
    dialog.setDefaultDeviceMac_SLOT(QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return discovers.count() == discoveries + 1; }, 30000));
    dialog.deviceDiscoveryFinished_SLOT();
    EXPECT_FALSE(dialog.isDiscoveryTimerActive());
    EXPECT_EQ(rowTexts(table(), 0).at(0), QStringLiteral("virt ZERBIN/IP-K")); // result ignored
    // The next show empties the cells; the rows stay until the next rebuild.
    dialog.show();
    EXPECT_EQ(table()->rowCount(), 2);
    EXPECT_EQ(table()->item(0, 0), nullptr);
}

TEST_F(DeviceSelectionTest, SelectionSurvivesRebuildUnlessTheRowChanged)
{
    showWithDefault(QString());
    const ZerbinDescriptor a = controller("10.0.0.1", 1, "A");
    const ZerbinDescriptor b = controller("10.0.0.2", 2, "B");
    dialog.updateDeviceList({a, b});
    table()->selectRow(1);
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_TRUE(dialog.copyButton()->isEnabled());
    dialog.updateDeviceList({a, b});
    EXPECT_EQ(selectedRows(table()), QList<int>({1}));
    // A dropped row before it: the selection follows the controller to its new row.
    dialog.updateDeviceList({b});
    EXPECT_EQ(selectedRows(table()), QList<int>({0}));
    // Its serial number changed: its text differs, so it is no longer selected.
    ZerbinDescriptor renumbered = b;
    renumbered._details.setSerialNumber(999);
    dialog.updateDeviceList({renumbered});
    EXPECT_EQ(table()->item(0, 1)->text(), QStringLiteral("999"));
    EXPECT_TRUE(selectedRows(table()).isEmpty());
    EXPECT_FALSE(dialog.okButton()->isEnabled());
}

TEST_F(DeviceSelectionTest, DefaultControllerIsConfirmedByItself)
{
    const ZerbinDescriptor a = controller("10.0.0.1", 1, "A");
    const ZerbinDescriptor b = controller("10.0.0.2", 2, "B");
    showWithDefault(b.macText());
    EXPECT_TRUE(dialog.defaultDeviceCheckBox()->isChecked());
    dialog.updateDeviceList({a, b});
    EXPECT_EQ(selectedRows(table()), QList<int>({1}));
    EXPECT_FALSE(dialog.isDiscoveryTimerActive());
    EXPECT_EQ(connects.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 30000));
    ASSERT_EQ(defaults.count(), 1);
    EXPECT_EQ(defaults.at(0).at(0).toString(), b.macText());
    ASSERT_EQ(connects.count(), 1);
    EXPECT_EQ(connects.address(0), b.address);
    EXPECT_EQ(connects.name(0), QStringLiteral("B"));
    EXPECT_EQ(screens.count(), 0);
}

TEST_F(DeviceSelectionTest, DelayedConfirmationFindsItsRowByMac)
{
    const ZerbinDescriptor a = controller("10.0.0.1", 1, "A");
    const ZerbinDescriptor b = controller("10.0.0.2", 2, "B");
    showWithDefault(b.macText());
    dialog.updateDeviceList({a, b}); // b chosen in row 1
    // Before the confirmation fires, a drops out: b moves to row 0.
    dialog.updateDeviceList({b});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 30000));
    ASSERT_EQ(connects.count(), 1);
    EXPECT_EQ(connects.address(0), b.address);
}

TEST_F(DeviceSelectionTest, DelayedConfirmationWithTheControllerGoneKeepsDiscovering)
{
    const ZerbinDescriptor a = controller("10.0.0.1", 1, "A");
    const ZerbinDescriptor b = controller("10.0.0.2", 2, "B");
    showWithDefault(b.macText());
    dialog.updateDeviceList({a, b});
    dialog.updateDeviceList({a}); // b gone before its confirmation
    QTest::qWait(DeviceSelectionDialog::AutoConfirmDelayMs * 3);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(defaults.count(), 0);
    EXPECT_TRUE(dialog.isDiscoveryTimerActive());
}

TEST_F(DeviceSelectionTest, NoAutomaticChoiceWhenTheDefaultIsAmbiguousOrBlocked)
{
    const ZerbinDescriptor b = controller("10.0.0.2", 2, "B");
    ZerbinDescriptor twin = b; // same MAC under another name: a second entry with the default MAC
    twin._details.setModelText(QStringLiteral("B2"));
    twin.address = QHostAddress(QStringLiteral("10.0.0.3"));
    showWithDefault(b.macText());
    dialog.updateDeviceList({b, twin});
    EXPECT_EQ(table()->rowCount(), 2);
    EXPECT_TRUE(selectedRows(table()).isEmpty());
    QTest::qWait(DeviceSelectionDialog::AutoConfirmDelayMs * 3);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(defaults.count(), 0);
    dialog.hide();

    // Blocked: the box is unticked and disabled, nothing is chosen, and a confirmed row clears
    // the stored default.
    connects.clear();
    showWithDefault(b.macText(), true);
    EXPECT_FALSE(dialog.defaultDeviceCheckBox()->isChecked());
    EXPECT_FALSE(dialog.defaultDeviceCheckBox()->isEnabled());
    dialog.updateDeviceList({b});
    QTest::qWait(DeviceSelectionDialog::AutoConfirmDelayMs * 3);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(selectedRows(table()).isEmpty());
    dialog.listItemDoubleClick(table()->item(0, 2));
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(defaults.count(), 1);
    EXPECT_EQ(defaults.at(0).at(0).toString(), QString());
    ASSERT_EQ(connects.count(), 1);
    EXPECT_EQ(connects.address(0), b.address);

    // Unblocked again: the box is enabled and keeps its (cleared) tick.
    dialog.setDefaultDeviceBlocked(false);
    EXPECT_TRUE(dialog.defaultDeviceCheckBox()->isEnabled());
    EXPECT_FALSE(dialog.defaultDeviceCheckBox()->isChecked());
}

TEST_F(DeviceSelectionTest, OldFirmwareRowStillConnectsAndItsDefaultTextUnticksTheBox)
{
    const ZerbinDescriptor old = controller("10.0.0.4", 4, "OLD", 0x2101);
    showWithDefault(QString());
    dialog.updateDeviceList({old});
    dialog.defaultDeviceCheckBox()->setChecked(true);
    table()->selectRow(0);
    dialog.okButtonClick();
    ASSERT_EQ(connects.count(), 1);
    EXPECT_EQ(connects.address(0), old.address);
    ASSERT_EQ(defaults.count(), 1);
    const QString stored = defaults.at(0).at(0).toString();
    EXPECT_EQ(stored, QStringLiteral("update firmware first..."));
    // Next show: the stored text is not a MAC, so the box comes up unticked.
    showWithDefault(stored);
    EXPECT_FALSE(dialog.defaultDeviceCheckBox()->isChecked());
}

TEST_F(DeviceSelectionTest, HidingRequestsTheSelectedControllerOrTheScreen)
{
    const ZerbinDescriptor a = controller("10.0.0.1", 1, "A");
    const struct
    {
        bool select;
        std::function<void(DeviceSelectionDialog &)> hide;
        const char *what;
    } cases[] = {
            {true, [](DeviceSelectionDialog &d) { d.cancelButtonClick(); }, "Cancel with a row"},
            {false, [](DeviceSelectionDialog &d) { d.cancelButtonClick(); }, "Cancel without a row"},
            {true, [](DeviceSelectionDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }, "Escape with a row"},
            {false, [](DeviceSelectionDialog &d) { d.close(); }, "close control without a row"},
            {true, [](DeviceSelectionDialog &d) { d.okButton()->click(); }, "OK with a row"},
    };
    for (const auto &c : cases) {
        connects.clear();
        screens.clear();
        defaults.clear();
        showWithDefault(QStringLiteral("AA:BB:CC:DD:EE:FF"));
        dialog.updateDeviceList({a});
        if (c.select)
            table()->selectRow(0);
        c.hide(dialog);
        EXPECT_FALSE(dialog.isVisible()) << c.what;
        EXPECT_EQ(connects.count(), c.select ? 1 : 0) << c.what;
        EXPECT_EQ(screens.count(), c.select ? 0 : 1) << c.what;
        EXPECT_FALSE(dialog.isDiscoveryTimerActive()) << c.what;
        // Only a confirmation (OK, double-click) touches the default text.
        const bool confirmed = QLatin1String(c.what).startsWith(QLatin1String("OK"));
        EXPECT_EQ(defaults.count(), confirmed ? 1 : 0) << c.what;
        // The box was ticked by the 17-character text: a confirmation makes the row the default.
        EXPECT_EQ(dialog.defaultDeviceMac(), confirmed ? a.macText() : QStringLiteral("AA:BB:CC:DD:EE:FF")) << c.what;
    }
}

TEST_F(DeviceSelectionTest, CopiesTheSelectedControllerToTheClipboard)
{
    showWithDefault(QString());
    dialog.updateDeviceList({controller("10.0.0.1", 1, "A", 0x3406, 31)});
    table()->selectRow(0);
    dialog.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Clipboard),
              QStringLiteral("A, SN: 31, MAC: 02:5A:52:42:53:01\n"));
}

} // namespace

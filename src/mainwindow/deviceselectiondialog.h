#pragma once

#include "link/zerbindescriptor.h"

#include <QDialog>
#include <QHostAddress>
#include <QList>
#include <QTimer>

class DeviceDelegat;
class Engine;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// "Motion Controller Selection": while it is shown, controller discovery repeats (one run at a
// time, 2500 ms after the previous result) and every controller found is listed with its name,
// serial number, address, MAC and firmware version. A default controller (by MAC) is chosen by
// itself as soon as discovery finds it. Hiding the dialog, by whatever means, asks the engine to
// connect to the selected controller or, with none selected, to open the profile's screen
// without one.
//
// The owner relays requestDefaultDeviceMac_SIG and setDefaultDeviceMac_SIG to the engine's
// signals of the same names and connects Engine::emitDefaultDeviceMac_SIG to
// setDefaultDeviceMac_SLOT; discovery starts only once the default controller text has arrived.
// Before every show it calls setDefaultDeviceBlocked and clearDevices.
//
// The default controller is confirmed by itself only when exactly one listed controller carries
// its MAC and, once a controller has been connected in this run, only at that controller's
// address; otherwise the operator chooses.
class DeviceSelectionDialog : public QDialog
{
    Q_OBJECT
public:
    // The column texts of the table.
    enum Column { ColDevice = 0, ColSerial = 1, ColIp = 2, ColMac = 3, ColFirmware = 4, ColumnCount = 5 };

    static constexpr int DiscoveryPauseMs = 2500;
    static constexpr int DefaultMacDelayMs = 100;
    static constexpr int AutoConfirmDelayMs = 100;

    // 'engine' may be null (no discovery, no requests reach an engine).
    DeviceSelectionDialog(Engine *engine, QWidget *parent = nullptr);
    ~DeviceSelectionDialog() override;

    // True: the default-device box is unticked and disabled, and no controller is chosen by
    // itself. False: the box is enabled, its tick unchanged.
    void setDefaultDeviceBlocked(bool blocked);
    bool isDefaultDeviceBlocked() const { return m_blocked; }
    // Empties the stored list; the table is emptied at the next show.
    void clearDevices();

    // Merges a discovery result into the stored list and rebuilds the table from it.
    void updateDeviceList(const QList<ZerbinDescriptor> &discovered);
    // The merge alone: entries with equal MAC and device name are the same controller; a
    // controller already listed keeps its first-seen entry (a new non-zero serial number is
    // taken over), a new one is appended, one missing from the result is removed.
    static void mergeDiscoveredDevices(QList<ZerbinDescriptor> &stored, const QList<ZerbinDescriptor> &discovered);

    // Column texts of one entry.
    static QString deviceNameText(const ZerbinDescriptor &d);
    static QString serialText(const ZerbinDescriptor &d);
    static QString ipText(const ZerbinDescriptor &d);
    static QString macText(const ZerbinDescriptor &d);
    static QString firmwareText(const ZerbinDescriptor &d);
    static bool needsFirmwareUpdate(const ZerbinDescriptor &d) { return (d.fmwVersion >> 12) < 3; }

    QList<ZerbinDescriptor> storedDevices() const { return m_devices; }
    QString defaultDeviceMac() const { return m_defaultMac; }
    QTableWidget *deviceList() const { return m_deviceList; }
    QCheckBox *defaultDeviceCheckBox() const { return m_cbSetDefaultDevice; }
    QPushButton *okButton() const;
    QPushButton *copyButton() const { return m_btnCopyDevData; }
    QProgressBar *busyIndicator() const { return m_busyIndicator; }
    bool isDiscoveryTimerActive() const { return m_timer.isActive(); }
    double scaleFactor() const { return m_scale; }

    // "<device>, SN: <serial>, MAC: <mac>\n" of the selection, also put on the clipboard.
    QString copyDeviceData();

Q_SIGNALS:
    void requestDefaultDeviceMac_SIG();
    void setDefaultDeviceMac_SIG(QString mac);
    void startDeviceDiscover_SIG();
    void connectToDevice_SIG(QHostAddress address, QString name);
    void openCurrentScreen_SIG();

public Q_SLOTS:
    void setDefaultDeviceMac_SLOT(QString mac);
    void listItemDoubleClick(QTableWidgetItem *item);
    void itemSelectionChanged();
    void okButtonClick();
    void cancelButtonClick();
    void devListCtxMenuRequest_SLOT(QPoint position);
    void btnCopyDevDataClicked_SLOT();
    void discoverTimer_SLOT();
    void deviceDiscoveryFinished_SLOT();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // The dialog is made with the main window, before the start language is applied: it takes
    // every language change, that one too.
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void retranslate();
    void confirmDefaultDevice();
    // Rows whose MAC column (or, for the update text, the MAC itself) equals 'mac'.
    QList<int> rowsWithMac(const QString &mac) const;

    double m_scale = 1.0;
    double m_dpi = 0.0;
    QLabel *m_lbLogo = nullptr;
    QLabel *m_lbDevSelect = nullptr;
    QTableWidget *m_deviceList = nullptr;
    QProgressBar *m_busyIndicator = nullptr;
    QCheckBox *m_cbSetDefaultDevice = nullptr;
    QPushButton *m_btnCopyDevData = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QString m_defaultMac;
    QList<ZerbinDescriptor> m_devices;
    QTimer m_timer;
    int m_pause = DiscoveryPauseMs;
    DeviceDelegat *m_facade = nullptr;
    bool m_blocked = false;
    // The address of the controller connected last in this run (null: none yet).
    QHostAddress m_lastConnected;
};

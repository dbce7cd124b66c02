#pragma once

#include "link/udpclient.h"
#include "link/zerbindescriptor.h"
#include "machine/devicetypes.h"
#include "protocol/linktypes.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <functional>

class DeviceDelegat;
class DeviceSelectionDialog;
class Engine;
class OperatorMessages;

// What the main window does with the outcome of a connect and with the link's reports: a failed
// connect or a lost link offers a reconnect, a refused enable names the emergency condition, a
// firmware version mismatch asks whether to upload the program's firmware, runs the upload and
// reconnects (or, with no image for the controller's model, says how to update it instead); the operator can drop the current controller and choose another. The main window
// owns one and connects the engine's and the facade's signals to these slots (or forwards its
// own like-named slots).
//
// A reconnect goes to the controller of the latest connect attempt. When that controller was
// never found (its descriptor has no address) it goes to the address and name of the last connect
// request seen, and without one the controller selection opens again: a Retry is never a no-op.
class ControllerConnectionReports : public QObject
{
    Q_OBJECT
public:
    // Runs the firmware upload for a controller (modal); true when it succeeded.
    using FirmwareUploader = std::function<bool(const ZerbinDescriptor &)>;
    // Whether the program holds a firmware image for a controller, to upload.
    using FirmwareImageCheck = std::function<bool(const ZerbinDescriptor &)>;

    ControllerConnectionReports(Engine *engine, OperatorMessages *messages, QObject *parent = nullptr);

    // The selection dialog shown to choose another controller, and by a reconnect that has no
    // controller to go to. Its connect requests are remembered for later reconnects.
    void setSelectionDialog(DeviceSelectionDialog *dialog);
    // Without an uploader every upload counts as failed.
    void setFirmwareUploader(FirmwareUploader uploader) { m_uploader = std::move(uploader); }
    // A version mismatch offers the upload only for a controller this check finds an image for
    // (by default the program's own images, firmwareImageInstalled); otherwise it says that there
    // is none and how the controller is brought up to date, and the connect ends as refused.
    void setFirmwareImageCheck(FirmwareImageCheck check) { m_hasImage = std::move(check); }

    // The address and device name of the last connect request seen (null address: none yet).
    QHostAddress lastRequestAddress() const { return m_lastAddress; }
    QString lastRequestName() const { return m_lastName; }

    // How long the choice of another controller waits for the disconnection.
    static constexpr int DisconnectWaitMs = 1000;

public Q_SLOTS:
    void connectionFailed_SLOT(ConnectionResult cr);
    void connectionLost_SLOT(UdpClientStatus status);
    void ctrlEnableResultReceived_SLOT(EmcyConditionsCheckResult emcyCheckResult);
    void verMismatchMsgBoxShow_SLOT();
    void uploadFirmware_SLOT();
    void deviceSelectionActionTriggered_SLOT();
    // Remembers a connect request (the selection dialog's, the engine's).
    void connectRequested_SLOT(QHostAddress address, QString name);

Q_SIGNALS:
    void verMismatchMsgBoxResult_SIG(bool uploadFirmware);
    void firmwareUploadFailed_SIG(ConnectionResult cr);

private:
    // Sends the reconnect request (see the class comment).
    void reconnect();
    void showSelectionDialog(bool defaultDeviceBlocked);

    Engine *m_engine = nullptr;
    DeviceDelegat *m_facade = nullptr;
    QPointer<OperatorMessages> m_messages;
    QPointer<DeviceSelectionDialog> m_dialog;
    FirmwareUploader m_uploader;
    FirmwareImageCheck m_hasImage;
    QHostAddress m_lastAddress;
    QString m_lastName;
};

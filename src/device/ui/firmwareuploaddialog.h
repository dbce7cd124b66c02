#pragma once

#include "bootloader/bootloaderconnector.h"
#include "link/zerbindescriptor.h"

#include <QByteArray>
#include <QDialog>
#include <QSharedPointer>
#include <QThread>

class QLabel;
class QProgressBar;

// Replaces the application firmware of the connected controller with the image the program carries
// for its model. exec() picks and checks the image, runs one upload job of the bootloader client in
// a worker thread and waits until the controller is back; it returns 1 only when it came back.
class FirmwareUploadDialog : public QDialog
{
    Q_OBJECT
public:
    // The settings reach the bootloader client (ports and waits); the defaults are the controller's.
    explicit FirmwareUploadDialog(const ZerbinDescriptor &descriptor,
                                  const BootloaderSettings &settings = BootloaderSettings());
    ~FirmwareUploadDialog() override;

    // The image resource and controller kind for a model text (case ignored); false for a model
    // the program carries no firmware for.
    static bool imageFor(const QString &model, QString *resource, int *kind);
    // Whether the image for the model is there to upload: the model has one in the table and the
    // program holds its resource (or the image folder its file, when one is set).
    bool hasImage() const;
    static bool isImageInstalled(const QString &model);
    // The failure message's text for the controller at ipv4.
    static QString failureText(uint ipv4, bool isNAck, NAckReason_t reason);

    // Images are read from this folder (file named as the resource) instead of the resources.
    void setImageFolder(const QString &folder) { m_imageFolder = folder; }

    bool isWorkerRunning() const { return m_worker.isRunning(); }
    QLabel *label() const { return m_label; }
    QProgressBar *progressBar() const { return m_progressBar; }

public Q_SLOTS:
    int exec() override;

    void switchingToBootMode_SLOT();
    void firmwareUploading_SLOT();
    void progressUpdated_SLOT(float value);
    void firmwareUpdated_SLOT();
    void toBootFailed_SLOT(uint ip);
    void updateFailed_SLOT(uint ip, bool isNAck, NAckReason_t nackReason);
    void deviceFound_SLOT(uint ip);
    void cleanUp_SLOT();

Q_SIGNALS:
    void uploadDevices_SIG(DeviceVector devices);
    void uploadStart_SIG();
    void waitForReset_SIG(qulonglong serial);
    void cleanUp_SIG();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    quint64 descriptorSerial() const;
    // Where the image of a resource name is read from: the resource, or the image folder's file.
    QString imagePath(const QString &resource) const;
    // Asks the worker to end and waits for it, so the connector never outlives its thread's run.
    void stopWorker();

    QLabel *m_label = nullptr;
    QProgressBar *m_progressBar = nullptr;
    UdpBootloaderConnector *m_connector = nullptr; // ends with its thread (stopWorker)
    ZerbinDescriptor m_descriptor;
    QThread m_worker;
    bool m_success = false;
    QString m_imageFolder;
};

// The upload the main window runs when the operator agrees to update the controller's firmware
// (ControllerConnectionReports::setFirmwareUploader): modal, true when the controller came back.
bool runFirmwareUpload(const ZerbinDescriptor &descriptor);
// Whether the program holds a firmware image for the controller's model: what decides whether a
// version mismatch offers the upload (ControllerConnectionReports::setFirmwareImageCheck).
bool firmwareImageInstalled(const ZerbinDescriptor &descriptor);

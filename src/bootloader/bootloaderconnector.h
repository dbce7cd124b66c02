#pragma once

#include "bootloader/bootloaderdevice.h"
#include "bootloader/bootloaderframes.h"
#include "protocol/holdpoint.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QTimer>

// Orchestrates one firmware upload job and owns the list of controllers found by a discovery.
// The connector and all its devices live in one thread; user interfaces reach it through queued
// signals.
// The stages of the connector's device list run, each ended by its first wait that passes in
// silence.
enum class DeviceListStage {
    Identify, // the identify request is out on every searched address
    Board,    // the bootloader board query is out
    Query,    // the serial number and MAC queries of the bootloaders found are out
};

// Passed by the connector's thread once a stage's requests are sent, before it waits for their
// answers. An answer that comes after the stage's silence is not taken, so a test whose fake
// controllers answer from threads of a busy machine holds the run here until they have answered.
// The program installs nothing.
HoldPoint &deviceListAnswersHold(DeviceListStage stage);

class BootloaderConnector : public QObject
{
    Q_OBJECT
public:
    explicit BootloaderConnector(QObject *parent = nullptr);

    // Keeps a copy of the image; call before triggering uploadFirmware_SLOT.
    void setFirmware(const QByteArray &image);
    // A copy of the found-device list, taken under the mutex.
    QList<BootloaderDevicePtr> getDevices();
    // A copy of the current job's devices, in upload order.
    QList<BootloaderDevicePtr> getUploadDevices();

public Q_SLOTS:
    virtual void cleanUp_SLOT();
    virtual void firmwareUploaded_SLOT(bool status, bool isNAck, NAckReason_t nackReason) = 0;
    virtual void progressUpdated_SLOT(float progress) = 0;
    virtual void swToBootloaderMode_SLOT(bool success) = 0;
    virtual void updateDeviceList_SLOT() = 0;
    virtual void uploadDevices_SLOT(DeviceVector vector) = 0;
    virtual void uploadFirmware_SLOT() = 0;

Q_SIGNALS:
    void switchingToBootMode_SIG();
    void toBootFailed_SIG(uint address);
    void firmwareUploading_SIG();
    void progressUpdated_SIG(float progress);
    void updateFailed_SIG(uint address, bool isNAck, NAckReason_t nackReason);
    void firmwareUploaded_SIG();
    void deviceListUpdated_SIG();
    void deviceFound_SIG(uint address);
    void cleanUp_SIG();

protected:
    QList<BootloaderDevicePtr> m_devices;       // found by the last discovery
    QList<BootloaderDevicePtr> m_uploadDevices; // the current job, in upload order
    QSharedPointer<QByteArray> m_firmware;
    QMutex m_mutex;
    quint16 m_currentIndex = 0;
};

class UdpBootloaderConnector : public BootloaderConnector
{
    Q_OBJECT
public:
    static constexpr quint8 kCheckLimit = 8;

    explicit UdpBootloaderConnector(const BootloaderSettings &settings = BootloaderSettings(),
                                    QObject *parent = nullptr);

    // Every broadcast address of the host's interfaces, loopback entries and duplicates left out.
    static QList<QHostAddress> broadcastAddresses();
    // The addresses this connector searches: the fixed test list, or broadcastAddresses().
    QList<QHostAddress> searchAddresses() const;
    // Datagrams the discoveries threw away (malformed, foreign or not asked for).
    quint32 droppedDatagramCount() const { return m_dropped; }

public Q_SLOTS:
    void cleanUp_SLOT() override;
    void firmwareUploaded_SLOT(bool status, bool isNAck, NAckReason_t nackReason) override;
    void progressUpdated_SLOT(float progress) override;
    void swToBootloaderMode_SLOT(bool success) override;
    void updateDeviceList_SLOT() override;
    void uploadDevices_SLOT(DeviceVector vector) override;
    void uploadFirmware_SLOT() override;

    void waitForReset_SLOT(qulonglong serial);
    void checkIfFound_SLOT();
    void timeout_SLOT();

Q_SIGNALS:
    void updateDeviceList_SIG();

private Q_SLOTS:
    void resetTimerExpired_SLOT();

private:
    void startSwitching(const BootloaderDevicePtr &device);
    void startUpload(const BootloaderDevicePtr &device);
    void retire(const BootloaderDevicePtr &device);
    void resetWaitExpired(bool warn);

    BootloaderSettings m_settings;
    QTimer *m_resetTimer;
    quint8 m_checkLimit = kCheckLimit;
    quint8 m_checkCount = 0;
    quint64 m_awaitedSerial = 0;
    // Devices dropped from the job while one of their own handlers may still be on the stack.
    QList<BootloaderDevicePtr> m_retired;
    quint32 m_dropped = 0;
};

#pragma once

#include "bootloader/bootloaderframes.h"
#include "protocol/holdpoint.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSharedPointer>
#include <QTimer>
#include <QUdpSocket>
#include <QVector>
#include <cstdint>

// One controller taking part in a bootloader discovery or upload job.
class BootloaderDevice : public QObject
{
    Q_OBJECT
public:
    enum State { StateIdle = 0, StateSwitching = 1, StateUploading = 2, StateCancelled = 3 };

    BootloaderDevice(int kind, const QHostAddress &address, quint64 serialNumber, bool inBootloader, const QString &mac,
                     QObject *parent = nullptr);

    QHostAddress getAddress() const { return m_address; }
    quint64 getSerialNumber() const { return m_serialNumber; }
    void setSerialNumber(quint64 serial) { m_serialNumber = serial; }
    bool isInBootloader() const { return m_inBootloader; }
    int getModel() const { return m_kind; }
    QString getMac() const { return m_mac; }
    void setMac(const uint8_t *mac);
    void setFirmware(const QSharedPointer<QByteArray> &firmware) { m_firmware = firmware; }
    int state() const { return m_state; }

    // Stops whatever the device is doing.
    virtual void cancel();

public Q_SLOTS:
    virtual void toBootloaderMode_SLOT() = 0;
    virtual void uploadFirmware_SLOT() = 0;

Q_SIGNALS:
    void updateProgress_SIG(float progress);
    void swToBootloaderMode_SIG(bool inBootloader);
    void firmwareUploaded_SIG(bool status, bool isNAck, NAckReason_t nackReason);

protected:
    int m_state = StateIdle;
    int m_kind = 0;
    QHostAddress m_address;
    quint64 m_serialNumber = 0;
    bool m_inBootloader = false;
    QSharedPointer<QByteArray> m_firmware;
    QString m_mac;
};

// Passed by a device's thread when an upload's wait for an answer ends, before the device takes
// what arrived and repeats its frame or gives up. An answer that comes later than the wait counts
// as lost, so a test whose fake controllers answer from threads of a busy machine holds the device
// here until they have answered. The program installs nothing.
HoldPoint &uploadAnswersHold();

using BootloaderDevicePtr = QSharedPointer<BootloaderDevice>;
using DeviceVector = QVector<BootloaderDevicePtr>;
Q_DECLARE_METATYPE(BootloaderDevicePtr)
Q_DECLARE_METATYPE(DeviceVector)

// A controller reached over UDP: text commands on the command port, frames on the frame port.
class UdpBootloaderDevice : public BootloaderDevice
{
    Q_OBJECT
public:
    static constexpr quint16 kPollLimit = 180;
    static constexpr quint8 kRepeatLimit = 5;

    UdpBootloaderDevice(int kind, const QHostAddress &address, quint64 serialNumber, bool inBootloader,
                        const QString &mac, const BootloaderSettings &settings = BootloaderSettings(),
                        QObject *parent = nullptr);

    void cancel() override;

    int chunkIndex() const { return m_chunkIndex; }
    // Datagrams thrown away: from another sender or failing the reply check.
    quint32 droppedDatagramCount() const { return m_dropped; }
    int chunkCount() const { return m_chunkCount; }

public Q_SLOTS:
    void toBootloaderMode_SLOT() override;
    void uploadFirmware_SLOT() override;
    void socketReadyRead_SLOT();
    void timerTimeout_SLOT();

private:
    void sendFrame(quint16 port);
    void sendBare(uint32_t type);
    void sendChunk();
    // Takes every datagram in the socket, ending with a read that finds none; the read notices and
    // the time-outs both take the answers through it. Returns the number of datagrams read.
    int takeAnswers();
    void handleReply(const char *data, int size);
    void finishUpload(bool status, bool isNAck, NAckReason_t reason);
    void ensureBound();

    BootloaderSettings m_settings;
    quint16 m_pollLimit = kPollLimit;
    quint16 m_pollCount = 0;
    QTimer m_timer;
    int32_t m_chunkIndex = -1;
    int32_t m_chunkCount = 0;
    QUdpSocket m_socket;
    quint8 m_repeatLimit = kRepeatLimit;
    quint8 m_repeatCount = 0;
    uint8_t m_frame[kBootMaxRequestSize] = {};
    quint16 m_commandPort;
    quint16 m_framePort;
    quint32 m_dropped = 0;
};

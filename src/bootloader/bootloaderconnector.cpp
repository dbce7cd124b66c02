#include "bootloader/bootloaderconnector.h"

#include "bootloader/bootloaderlog.h"
#include "bootloader/firmware2xreply.h"

#include <QHash>
#include <QMutexLocker>
#include <QNetworkInterface>
#include <QThread>
#include <QUdpSocket>
#include <QtEndian>

HoldPoint &deviceListAnswersHold(DeviceListStage stage)
{
    static HoldPoint points[int(DeviceListStage::Query) + 1];
    return points[int(stage)];
}

BootloaderConnector::BootloaderConnector(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<NAckReason_t>("NAckReason_t");
    qRegisterMetaType<BootloaderDevicePtr>("BootloaderDevicePtr");
    qRegisterMetaType<DeviceVector>("DeviceVector");
}

void BootloaderConnector::setFirmware(const QByteArray &image)
{
    m_firmware = QSharedPointer<QByteArray>::create(image);
}

QList<BootloaderDevicePtr> BootloaderConnector::getDevices()
{
    QMutexLocker lock(&m_mutex);
    return m_devices;
}

QList<BootloaderDevicePtr> BootloaderConnector::getUploadDevices()
{
    QMutexLocker lock(&m_mutex);
    return m_uploadDevices;
}

void BootloaderConnector::cleanUp_SLOT()
{
    QList<BootloaderDevicePtr> devices;
    {
        QMutexLocker lock(&m_mutex);
        devices = m_devices;
        // Devices of a running job are stopped too, or they would keep polling or uploading
        // after their owner has been told the client is cleaned up.
        for (const auto &device : qAsConst(m_uploadDevices))
            if (!devices.contains(device))
                devices.append(device);
    }
    for (const auto &device : qAsConst(devices))
        device->cancel();
    Q_EMIT cleanUp_SIG();
}

UdpBootloaderConnector::UdpBootloaderConnector(const BootloaderSettings &settings, QObject *parent)
    : BootloaderConnector(parent), m_settings(settings), m_resetTimer(new QTimer(this))
{ }

QList<QHostAddress> UdpBootloaderConnector::broadcastAddresses()
{
    QList<QHostAddress> result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            const QHostAddress broadcast = entry.broadcast();
            if (broadcast.isNull())
                continue;
            if (entry.ip() == QHostAddress(QHostAddress::LocalHost))
                continue;
            if (result.contains(broadcast))
                continue;
            result.append(broadcast);
        }
    }
    return result;
}

QList<QHostAddress> UdpBootloaderConnector::searchAddresses() const
{
    return m_settings.useFixedAddresses ? m_settings.addresses : broadcastAddresses();
}

void UdpBootloaderConnector::retire(const BootloaderDevicePtr &device)
{
    // The device may be emitting the signal we are handling; keep it alive until control is
    // back in the event loop.
    if (m_retired.isEmpty())
        QTimer::singleShot(0, this, [this] { m_retired.clear(); });
    m_retired.append(device);
}

void UdpBootloaderConnector::uploadDevices_SLOT(DeviceVector vector)
{
    QMutexLocker lock(&m_mutex);
    for (const BootloaderDevicePtr &device : qAsConst(vector)) {
        if (!device)
            continue;
        if (device->thread() == thread()) {
            m_uploadDevices.append(device);
        } else {
            m_uploadDevices.append(BootloaderDevicePtr(
                    new UdpBootloaderDevice(device->getModel(), device->getAddress(), device->getSerialNumber(),
                                            device->isInBootloader(), QString(), m_settings)));
        }
    }
    QList<BootloaderDevicePtr> unique;
    for (const auto &device : qAsConst(m_uploadDevices))
        if (!unique.contains(device))
            unique.append(device);
    m_uploadDevices = unique;
}

void UdpBootloaderConnector::startSwitching(const BootloaderDevicePtr &device)
{
    connect(device.data(), &BootloaderDevice::swToBootloaderMode_SIG, this,
            &UdpBootloaderConnector::swToBootloaderMode_SLOT, Qt::QueuedConnection);
    connect(device.data(), &BootloaderDevice::updateProgress_SIG, this, &UdpBootloaderConnector::progressUpdated_SLOT,
            Qt::UniqueConnection);
    device->toBootloaderMode_SLOT();
}

void UdpBootloaderConnector::startUpload(const BootloaderDevicePtr &device)
{
    connect(device.data(), &BootloaderDevice::firmwareUploaded_SIG, this,
            &UdpBootloaderConnector::firmwareUploaded_SLOT);
    device->setFirmware(m_firmware);
    device->uploadFirmware_SLOT();
}

void UdpBootloaderConnector::uploadFirmware_SLOT()
{
    BootloaderDevicePtr first;
    {
        QMutexLocker lock(&m_mutex);
        if (m_uploadDevices.isEmpty()) {
            lock.unlock();
            Q_EMIT firmwareUploaded_SIG();
            return;
        }
        m_currentIndex = 0;
        first = m_uploadDevices.first();
    }
    Q_EMIT switchingToBootMode_SIG();
    startSwitching(first);
}

void UdpBootloaderConnector::swToBootloaderMode_SLOT(bool success)
{
    QMutexLocker lock(&m_mutex);
    // The list may have been emptied by a discovery while the answer was queued.
    if (m_currentIndex >= m_uploadDevices.size())
        return;
    BootloaderDevicePtr device = m_uploadDevices.at(m_currentIndex);
    disconnect(device.data(), &BootloaderDevice::swToBootloaderMode_SIG, this,
               &UdpBootloaderConnector::swToBootloaderMode_SLOT);
    if (success) {
        ++m_currentIndex;
    } else {
        lock.unlock();
        Q_EMIT toBootFailed_SIG(device->getAddress().toIPv4Address());
        device->cancel();
        lock.relock();
        m_uploadDevices.removeAt(m_currentIndex);
        retire(device);
    }
    if (m_currentIndex < m_uploadDevices.size()) {
        BootloaderDevicePtr next = m_uploadDevices.at(m_currentIndex);
        lock.unlock();
        startSwitching(next);
        return;
    }
    if (m_uploadDevices.isEmpty()) {
        lock.unlock();
        Q_EMIT firmwareUploaded_SIG();
        return;
    }
    m_currentIndex = 0;
    BootloaderDevicePtr first = m_uploadDevices.first();
    lock.unlock();
    Q_EMIT firmwareUploading_SIG();
    startUpload(first);
}

void UdpBootloaderConnector::firmwareUploaded_SLOT(bool status, bool isNAck, NAckReason_t nackReason)
{
    QMutexLocker lock(&m_mutex);
    if (m_currentIndex >= m_uploadDevices.size())
        return;
    BootloaderDevicePtr device = m_uploadDevices.at(m_currentIndex);
    disconnect(device.data(), &BootloaderDevice::firmwareUploaded_SIG, this,
               &UdpBootloaderConnector::firmwareUploaded_SLOT);
    if (status) {
        ++m_currentIndex;
    } else {
        lock.unlock();
        Q_EMIT updateFailed_SIG(device->getAddress().toIPv4Address(), isNAck, nackReason);
        lock.relock();
        m_uploadDevices.removeAll(device);
        retire(device);
    }
    if (m_currentIndex >= m_uploadDevices.size()) {
        lock.unlock();
        Q_EMIT progressUpdated_SIG(1.0f);
        Q_EMIT firmwareUploaded_SIG();
        return;
    }
    BootloaderDevicePtr next = m_uploadDevices.at(m_currentIndex);
    lock.unlock();
    startUpload(next);
}

void UdpBootloaderConnector::progressUpdated_SLOT(float progress)
{
    int count;
    int index;
    {
        QMutexLocker lock(&m_mutex);
        count = m_uploadDevices.size();
        index = m_currentIndex;
    }
    if (count == 0) {
        Q_EMIT progressUpdated_SIG(1.0f);
        return;
    }
    Q_EMIT progressUpdated_SIG(static_cast<float>(index) / count + progress / count);
}

void UdpBootloaderConnector::cleanUp_SLOT()
{
    m_resetTimer->stop();
    BootloaderConnector::cleanUp_SLOT();
}

void UdpBootloaderConnector::updateDeviceList_SLOT()
{
    qCDebug(lcBootloader) << "Updating device list (discover)";
    {
        QMutexLocker lock(&m_mutex);
        m_devices.clear();
        m_uploadDevices.clear();
        const QList<QHostAddress> addresses = searchAddresses();
        const int wait = m_settings.discoveryWaitMs;

        QUdpSocket socket;
        socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0);

        // Identify stage: controllers running their application firmware.
        for (const QHostAddress &address : addresses)
            socket.writeDatagram(kBootCmdIdentify, address, m_settings.commandPort);
        deviceListAnswersHold(DeviceListStage::Identify).pass();
        while (waitForDatagram(socket, wait)) {
            QByteArray data(Firmware2xReply::kMaxSize, '\0');
            QHostAddress sender;
            const qint64 size = socket.readDatagram(data.data(), data.size(), &sender);
            if (size < 0)
                continue;
            data.truncate(static_cast<int>(size));
            Firmware2xReply record;
            if (!Firmware2xReply::fromBytes(data, record) || (record.recordKind != 1 && record.recordKind != 2)) {
                ++m_dropped;
                continue;
            }
            qCDebug(lcBootloader) << "reply from" << sender.toString() << record.name;
            QString mac;
            if (record.recordVersion < 2)
                mac = tr("firmware too old");
            else if (record.hasMac)
                mac = formatBootloaderMac(record.mac);
            m_devices.append(BootloaderDevicePtr(new UdpBootloaderDevice(static_cast<int>(record.deviceType), sender,
                                                                         record.serialNumber, false, mac, m_settings)));
        }

        // Board stage: controllers waiting in their bootloader.
        const QByteArray boardQuery = makeBootloaderRequest(blReqBoardQuery);
        for (const QHostAddress &address : addresses)
            socket.writeDatagram(boardQuery, address, m_settings.framePort);
        deviceListAnswersHold(DeviceListStage::Board).pass();
        QHash<quint32, BootloaderDevicePtr> inBootloader;
        QList<quint32> order;
        while (waitForDatagram(socket, wait)) {
            char buffer[kBootMaxReplySize];
            QHostAddress sender;
            const qint64 size = socket.readDatagram(buffer, sizeof(buffer), &sender);
            if (size < 0 || !checkBootloaderFrame(buffer, static_cast<int>(size))
                || bootloaderFrameType(buffer) != blRplBoard) {
                ++m_dropped;
                continue;
            }
            const QString boardId = bootloaderBoardIdFromFrame(buffer, static_cast<int>(size));
            qCDebug(lcBootloader) << "reply from" << sender.toString() << boardId;
            const int kind = bootloaderKindFromBoardId(boardId);
            if (kind < 0) {
                ++m_dropped;
                continue;
            }
            const quint32 key = sender.toIPv4Address();
            if (!inBootloader.contains(key))
                order.append(key);
            // The MAC text stays empty until the MAC answer arrives.
            inBootloader.insert(
                    key, BootloaderDevicePtr(new UdpBootloaderDevice(kind, sender, 0, true, QString(), m_settings)));
        }

        // Query stage: serial number and MAC of every bootloader found.
        const QByteArray serialQuery = makeBootloaderRequest(blReqSerialQuery);
        const QByteArray macQuery = makeBootloaderRequest(blReqMacQuery);
        for (quint32 key : qAsConst(order)) {
            const QHostAddress address(key);
            socket.writeDatagram(serialQuery, address, m_settings.framePort);
            socket.writeDatagram(macQuery, address, m_settings.framePort);
        }
        if (!order.isEmpty())
            deviceListAnswersHold(DeviceListStage::Query).pass();
        while (!inBootloader.isEmpty() && waitForDatagram(socket, wait)) {
            char buffer[kBootMaxReplySize];
            QHostAddress sender;
            const qint64 size = socket.readDatagram(buffer, sizeof(buffer), &sender);
            const BootloaderDevicePtr device = inBootloader.value(sender.toIPv4Address());
            if (size < 0 || !checkBootloaderFrame(buffer, static_cast<int>(size)) || !device) {
                ++m_dropped;
                continue;
            }
            const uint32_t type = bootloaderFrameType(buffer);
            if (type == blRplSerial) {
                qCDebug(lcBootloader) << "sn reply from" << sender.toString();
                device->setSerialNumber(
                        qFromLittleEndian<quint64>(reinterpret_cast<const uchar *>(buffer + kBootFrameHeadSize)));
                if (!m_devices.contains(device))
                    m_devices.append(device);
            } else if (type == blRplMac) {
                qCDebug(lcBootloader) << "mac reply from" << sender.toString();
                if (m_devices.contains(device))
                    device->setMac(reinterpret_cast<const uint8_t *>(buffer + kBootFrameHeadSize));
            }
        }
    }
    Q_EMIT deviceListUpdated_SIG();
}

void UdpBootloaderConnector::waitForReset_SLOT(qulonglong serial)
{
    m_resetTimer->setInterval(m_settings.resetCheckIntervalMs);
    m_checkCount = 0;
    m_awaitedSerial = serial;
    connect(this, &BootloaderConnector::deviceListUpdated_SIG, this, &UdpBootloaderConnector::checkIfFound_SLOT,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    connect(this, &UdpBootloaderConnector::updateDeviceList_SIG, this, &UdpBootloaderConnector::updateDeviceList_SLOT,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    connect(m_resetTimer, &QTimer::timeout, this, &UdpBootloaderConnector::resetTimerExpired_SLOT,
            Qt::UniqueConnection);
    m_resetTimer->start();
    Q_EMIT updateDeviceList_SIG();
}

void UdpBootloaderConnector::checkIfFound_SLOT()
{
    const QList<BootloaderDevicePtr> devices = getDevices();
    qCDebug(lcBootloader) << Q_FUNC_INFO << devices.size();
    if (!m_resetTimer->isActive())
        return; // the wait has already ended
    for (const BootloaderDevicePtr &device : devices) {
        qCDebug(lcBootloader) << QStringLiteral("found addr: %1, sn: %2, boot: %3")
                                         .arg(device->getAddress().toString())
                                         .arg(device->getSerialNumber())
                                         .arg(device->isInBootloader() ? 1 : 0);
        if (device->getSerialNumber() == m_awaitedSerial && !device->isInBootloader()) {
            m_resetTimer->stop();
            QThread::msleep(static_cast<unsigned long>(qMax(0, m_settings.foundDelayMs)));
            qCDebug(lcBootloader) << "device found, IP:" << device->getAddress().toString();
            Q_EMIT deviceFound_SIG(device->getAddress().toIPv4Address());
            return;
        }
    }
}

void UdpBootloaderConnector::resetWaitExpired(bool warn)
{
    if (warn)
        qCWarning(lcBootloader) << "UdpBootloaderConnector::waitForReset_SLOT (timeout!)";
    if (m_checkCount++ >= m_checkLimit) {
        m_resetTimer->stop();
        Q_EMIT deviceFound_SIG(0);
        return;
    }
    Q_EMIT updateDeviceList_SIG();
    m_resetTimer->start();
}

void UdpBootloaderConnector::resetTimerExpired_SLOT()
{
    resetWaitExpired(true);
}

void UdpBootloaderConnector::timeout_SLOT()
{
    resetWaitExpired(false);
}

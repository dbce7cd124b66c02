#pragma once

// A device model connected over loopback to the link tests' fake controller, and helpers the
// device tests share.

#include "controllermodel.h"
#include "device/device.h"
#include "device/devicedelegat.h"
#include "engine/devicewiring.h"
#include "fakecontroller.h"
#include "link/discoveryhold.h"
#include "link/udpclient.h"
#include "machine/machinetypes.h"
#include "support/testutil.h"
#include "support/threadsafespy.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace devicetest {

// Discovery that asks only the given address and gives the bootloader and old-firmware probes
// almost no time: the tests' controllers answer at once or not at all.
inline ControllerDiscoverySettings fixedDiscovery(const QHostAddress &address)
{
    ControllerDiscoverySettings settings;
    settings.useFixedAddresses = true;
    settings.addresses = {address};
    settings.bootloaderPort = 9;
    settings.bootloaderReplyTimeoutMs = 10;
    settings.bootloaderAttempts = 1;
    settings.oldFirmware.port = 9;
    settings.oldFirmware.waitMs = 10;
    settings.oldFirmware.useFixedAddresses = true;
    settings.oldFirmware.addresses = {address};
    return settings;
}

inline const QHostAddress &fakeAddress()
{
    static const QHostAddress a(QStringLiteral("127.0.0.1"));
    return a;
}

// The controller's discovery answer: serial, firmware version, MAC, name, server name.
inline QByteArray answerRecord(quint16 fmwVersion, const QByteArray &name = "ZerbinFake")
{
    QByteArray r(48, '\0');
    auto *p = reinterpret_cast<uchar *>(r.data());
    qToLittleEndian<quint64>(1234, p);
    qToLittleEndian<quint16>(fmwVersion, p + 8);
    r.replace(10, 6, QByteArray::fromHex("020000000042"));
    r.replace(16, qMin(16, name.size()), name.left(16));
    r.replace(32, 6, QByteArray("server"));
    return r;
}

// One IO module with a digital input, a digital output and an analog output port, and kits.
inline ControllerModel::ModuleSpec ioModule(int index, int kits = 2)
{
    ControllerModel::ModuleSpec m;
    m.type = 1;
    m.index = index;
    m.ports = {{0, 0, 8}, {0, 1, 8}, {1, 1, 2}};
    m.kits = kits;
    return m;
}

inline IOPortDescriptor port(int module, IOPortType type, IOPortDir dir)
{
    return IOPortDescriptor(ModuleDescriptor(SysModuleIO, module), type, dir);
}
inline IOPinDescriptor digitalIn(int nr, int module = 0)
{
    return IOPinDescriptor(port(module, DigitalPort, InputPort), nr);
}
inline IOPinDescriptor digitalOut(int nr, int module = 0)
{
    return IOPinDescriptor(port(module, DigitalPort, OutputPort), nr);
}
inline IOPinDescriptor analogOut(int nr, int module = 0)
{
    return IOPinDescriptor(port(module, AnalogPort, OutputPort), nr);
}
inline MotionKitDescriptor kit(int nr, int module = 0)
{
    return MotionKitDescriptor(ModuleDescriptor(SysModuleIO, module), nr);
}

// The reassembled request payloads the fake received that hold a record of the opcode, split
// into records with the controller model's lengths.
inline QList<QByteArray> requestRecords(const FakeController &fake, int opcode)
{
    QList<QByteArray> out;
    for (const QByteArray &payload : fake.dataRequests()) {
        int pos = 0;
        while (pos < payload.size()) {
            const int len = ControllerModel::requestLength(payload.constData() + pos, payload.size() - pos);
            if (len == 0)
                break;
            if (static_cast<uint8_t>(payload.at(pos)) == opcode)
                out.append(payload.mid(pos, len));
            pos += len;
        }
    }
    return out;
}

inline float f32At(const QByteArray &record, int offset)
{
    float v = 0.0f;
    std::memcpy(&v, record.constData() + offset, 4);
    return v;
}

// Collects log messages (any thread) while it lives.
class MessageLog
{
public:
    MessageLog() : m_previous(qInstallMessageHandler(&MessageLog::handler)) { instance() = this; }
    ~MessageLog()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    int count(const QString &text) const
    {
        QMutexLocker lock(&m_mutex);
        int n = 0;
        for (const QString &m : m_messages)
            n += m.contains(text) ? 1 : 0;
        return n;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_messages.clear();
    }

private:
    // Read by the handler in whichever thread logs.
    static std::atomic<MessageLog *> &instance()
    {
        static std::atomic<MessageLog *> p{nullptr};
        return p;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &msg)
    {
        if (MessageLog *c = instance()) {
            QMutexLocker lock(&c->m_mutex);
            c->m_messages.append(msg);
        }
    }
    QtMessageHandler m_previous;
    mutable QMutex m_mutex;
    QStringList m_messages;
};

// Runs f in the device thread and waits for it.
template<class F>
void inDeviceThread(Device *device, F f)
{
    QMetaObject::invokeMethod(device, f, Qt::BlockingQueuedConnection);
}

// The device model of a test, its fake controller and the engine's command wiring.
class Rig
{
public:
    explicit Rig(quint16 fmwVersion = 0x3406, bool answerDiscovery = true)
    {
        registerMachineMetaTypes();
        fake.setResponder([this](const QByteArray &r) { return model.respond(r); });
        model.setModuleList({ioModule(0)});
        model.setMotionKits(2); // the descriptor's kit limit: kits 0 and 1 may join an axis
        if (answerDiscovery)
            fake.setDiscoverAnswer(answerRecord(fmwVersion));
        // A pass sends the discover message twice to the fake and then takes what came within its
        // wait. The fake answers from a thread of its own, which a busy machine may leave without
        // the processor for longer than that: the pass is held, in the link's thread, until the
        // fake has handled both, so every pass finds what the fake says.
        discoveryAnswersHold(DiscoveryStage::LinkDiscover).set([this] {
            m_discoversSent += 2;
            const QDeadlineTimer deadline(30000);
            while (fake.discoversHandled() < m_discoversSent && !deadline.hasExpired())
                QThread::msleep(1);
        });
        // Every exchange of the link (the descriptor queries, the connect, the cycle) waits a few
        // tens of milliseconds for its reply; the fake's thread may get the processor later than
        // that. A wait that ends without a reply holds the link until the fake has answered what
        // it was sent, so an exchange fails only where the fake means it to.
        replyWaitEndHold().set([this] { fake.answerWhatArrived(); });
        device = std::make_unique<Device>(nullptr, fake.port());
        facade = device->getDeviceDelegat();
        wired = connectDeviceCommands(facade, device.get(), &gate);
        driver()->configureLinkDiscovery(fixedDiscovery(fakeAddress()), 200);
        // The fake answers at once; the wait for its module and port reports is generous all the
        // same, as a sanitizer build on a loaded machine can take seconds to pass them on.
        inDeviceThread(device.get(), [this] { driver()->setModulesWaitMs(4000); });
    }
    ~Rig()
    {
        shutDown();
        discoveryAnswersHold(DiscoveryStage::LinkDiscover).clear();
        replyWaitEndHold().clear();
    }

    Driverx *driver() { return device->getDriver(); }
    HardwareConnector *link() { return device->getDriver()->getHardwareConnector(); }

    // One connect attempt; returns its one result (or -1 when none came in time).
    int connect(const QHostAddress &address = fakeAddress(), int timeoutMs = 10000)
    {
        // The facade relays from the device's thread: the result is collected in this thread
        // (queued to a receiver living here), never read while that thread writes it.
        QObject receiver;
        QList<ConnectionResult> results;
        QObject::connect(facade, &DeviceDelegat::connectionFinished_SIG, &receiver,
                         [&results](ConnectionResult r) { results.append(r); });
        Q_EMIT device->connectToDevice_SIG(address);
        if (!testutil::waitUntil([&] { return results.size() >= 1; }, timeoutMs))
            return -1;
        return results.first();
    }
    // Connects, then finishes the configuration as the engine does; true when the link sends
    // full frames.
    bool connectAndConfigure()
    {
        if (connect() != crOk)
            return false;
        Q_EMIT facade->configurationFinished_SIG();
        return testutil::waitUntil([&] { return !requestRecords(fake, 34).isEmpty(); }, 30000);
    }
    bool disconnect()
    {
        QObject receiver; // collected in this thread, as above
        int gone = 0;
        QObject::connect(facade, &DeviceDelegat::deviceDisconnected_SIG, &receiver, [&gone] { ++gone; });
        Q_EMIT facade->disconnectDevice_SIG();
        return testutil::waitUntil([&] { return gone >= 1; }, 30000);
    }
    void shutDown()
    {
        if (!device)
            return;
        if (device->thread() != QThread::currentThread())
            QMetaObject::invokeMethod(device.get(), &Device::cleanup_SLOT, Qt::BlockingQueuedConnection);
        // As in the program, this thread's loop runs before the model is deleted: the objects
        // that moved here take over their timers, and the cleanup reaches the link.
        QCoreApplication::sendPostedEvents();
        device.reset();
    }

    int m_discoversSent = 0; // by the passes held so far (the link's thread)
    ControllerModel model;   // outlives the fake's answering thread
    FakeController fake;
    DeviceCommandGate gate;
    std::unique_ptr<Device> device;
    DeviceDelegat *facade = nullptr;
    bool wired = false;
};

} // namespace devicetest

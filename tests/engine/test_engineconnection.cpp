// The engine's side of the controller connection against the built-in simulator: what a
// connection sets up and publishes, what a failed configuration read, a lost link and a
// disconnection take back, and that a reconnection keeps the operator's own power setting.
#include "enginerig.h"

#include "config/configlist.h"
#include "config/configmanager.h"
#include "device/driverx.h"
#include "diagnostics/powerplatform.h"
#include "engine/enginelog.h"
#include "link/hardwareconnector.h"
#include "link/udpserverhdr.h"
#include "scripting/kestrindebugger.h"
#include "scripting/remotedebugger.h"
#include "simulator/zerbinexternaltrajctrl.h"
#include "support/holdgate.h"
#include "support/shippeddata.h"
#include "support/threadsafespy.h"

#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace enginetest;

namespace {

// What the engine asked of the platform; shared, so it can be read after the engine is gone.
struct PowerCalls
{
    QMutex mutex;
    QList<int> setPercents;
    int keepAwake = 0;
    int inForce = 40; // the operator's own setting until the engine changes it
    bool failSet = false;
};

class RecordingPowerPlatform : public PowerPlatform
{
public:
    explicit RecordingPowerPlatform(std::shared_ptr<PowerCalls> calls) : m_calls(std::move(calls)) { }
    bool setMinCpuPercent(int percent, int &previous) override
    {
        QMutexLocker lock(&m_calls->mutex);
        m_calls->setPercents << percent;
        previous = m_calls->inForce;
        if (m_calls->failSet)
            return false;
        m_calls->inForce = percent;
        return true;
    }
    void keepAwake() override
    {
        QMutexLocker lock(&m_calls->mutex);
        ++m_calls->keepAwake;
    }

private:
    std::shared_ptr<PowerCalls> m_calls;
};

// The engine's connection signals, collected in the test thread.
struct ConnectionSignals
{
    QList<bool> support;
    QStringList dumps;
    int uploads = 0;
    int mismatch = 0;

    void attach(Engine *e, QObject *receiver)
    {
        QObject::connect(e, &Engine::debugEstablishConnection_SIG, receiver, [this](bool on) { support << on; });
        QObject::connect(e, &Engine::makePointsDbgFile_SIG, receiver, [this](const QString &t) { dumps << t; });
        QObject::connect(e, &Engine::uploadFirmware_SIG, receiver, [this] { ++uploads; });
        QObject::connect(e, &Engine::verMismatchMsgBoxShow_SIG, receiver, [this] { ++mismatch; });
    }
};

// The last step of a connection (the power setting) has been asked for n times.
bool waitForRaises(PowerCalls &calls, int n)
{
    return testutil::waitUntil(
            [&] {
                QMutexLocker lock(&calls.mutex);
                return calls.setPercents.size() >= n;
            },
            30000);
}

int savedPercent(Engine *e)
{
    int saved = 0;
    QMetaObject::invokeMethod(
            e, [&] { saved = e->getSavedMinCpuPercent(); }, Qt::BlockingQueuedConnection);
    return saved;
}

// The engine's logging hub as the script host made it.
Kestrin::Debugger *hubOf(Engine *e)
{
    return static_cast<Kestrin::Debugger *>(e->getDebugger());
}

QJsonObject infoFrame(Engine *e)
{
    return hubOf(e)->remoteDebugger()->infoFrame();
}

template<typename F>
void inEngineThread(Engine *e, F f)
{
    QMetaObject::invokeMethod(e, f, Qt::BlockingQueuedConnection);
}

// The support server, played by the test on loopback: keeps what its one client sends.
class SupportStandIn
{
public:
    SupportStandIn()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *next = server.nextPendingConnection())
                socket = next;
        });
    }
    quint16 port() const { return server.serverPort(); }
    bool receivedWhen(const QByteArray &needle, int timeoutMs = 10000)
    {
        return testutil::waitUntil(
                [&] {
                    if (socket)
                        received += socket->readAll();
                    return received.contains(needle);
                },
                timeoutMs);
    }

    QTcpServer server;
    QTcpSocket *socket = nullptr;
    QByteArray received;
};

// Messages that reach the handler in force before the engine's: they prove it was put back.
struct EarlierHandler
{
    static QStringList &messages()
    {
        static QStringList m;
        return m;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        QMutexLocker lock(&mutex());
        messages() << message;
    }
    static bool saw(const QString &text)
    {
        QMutexLocker lock(&mutex());
        return messages().contains(text);
    }
};

const QString kReadError = QStringLiteral(
        "Read configuration error. Use backup to restore configuration (Configuration -> Backup -> LoadBackup).");

} // namespace

TEST(EngineConnectionRecord, InfoRecordOfTheDescriptor)
{
    ZerbinDescriptor d;
    d.invalid = false;
    d.address = QHostAddress(QStringLiteral("10.1.2.3"));
    d.mac = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
    d.serialNumber = 123;
    d.fmwVersion = 0x3406;
    d._details.fpgaVersion = 0x0102;
    d._details.bootloaderVersion = 7;
    d._details.setModelText(QStringLiteral("ZB-4"));
    const auto record = Engine::deviceInfoRecord(d);
    QStringList keys;
    for (const auto &e : record)
        keys << e.first;
    EXPECT_EQ(keys,
              (QStringList{"software_n", "software_v", "driver_t", "driver_m", "cpu_m", "firmware_v", "bootloader_v",
                           "hardware_v", "fpga_v", "mac", "ip", "serial", "test_date", "test_res"}));
    const auto value = [&](const char *key) {
        for (const auto &e : record) {
            if (e.first == QLatin1String(key))
                return e.second;
        }
        return QStringLiteral("<missing>");
    };
    EXPECT_EQ(value("software_n"), "Kestrin");
    EXPECT_EQ(value("software_v"), "3.406");
    EXPECT_EQ(value("driver_t"), "ZB-4");
    EXPECT_EQ(value("firmware_v"), "3.406");
    EXPECT_EQ(value("bootloader_v"), "7");
    EXPECT_EQ(value("fpga_v"), "258");
    EXPECT_EQ(value("mac"), "0A:1B:2C:3D:4E:5F");
    EXPECT_EQ(value("ip"), "10.1.2.3");
    EXPECT_EQ(value("serial"), "00000000123");
    EXPECT_EQ(value("hardware_v"), "");

    d.fmwVersion = 0x1A05;
    d.serialNumber = ~0ull;
    const auto second = Engine::deviceInfoRecord(d);
    EXPECT_EQ(second.at(5).second, "1.1005");
    EXPECT_EQ(second.at(11).second, "NOT-SET");

    // No descriptor body from the controller: nothing at all.
    d.invalid = true;
    EXPECT_TRUE(Engine::deviceInfoRecord(d).isEmpty());
}

TEST(EngineConnectionRecord, NamesOfResultsAndStatuses)
{
    const QList<QPair<int, const char *>> results = {{0, "crOk"},
                                                     {2, "crErrVersionMismatch"},
                                                     {3, "crErrDevAddress"},
                                                     {4, "crErrAlreadyConnected"},
                                                     {5, "crErrNotConnected"},
                                                     {1, "unknown"},
                                                     {77, "unknown"},
                                                     {-1, "unknown"}};
    for (const auto &r : results)
        EXPECT_EQ(Engine::connectionResultName(ConnectionResult(r.first)), QLatin1String(r.second)) << r.first;
    const QList<QPair<int, const char *>> statuses = {{0, "ucsOk"},           {1, "ucsAlreadyConnected"},
                                                      {2, "ucsNotConnected"}, {3, "ucsConnectionLimitExceeded"},
                                                      {4, "ucsError"},        {6, "ucsHigherLayerReplyParseError"},
                                                      {5, "unknown"},         {42, "unknown"}};
    for (const auto &s : statuses)
        EXPECT_EQ(Engine::udpClientStatusName(UdpClientStatus(s.first)), QLatin1String(s.second)) << s.first;
}

// One connection sets everything up; a disconnection takes the support link back; a second
// connection publishes again but keeps the operator's power setting, which the stop restores.
namespace {

// A loopback relay between the link and the simulator that passes every datagram at once except
// the link's first connect request (the first after the discovery's), which it holds until the
// link's 250 ms wait for the answer is over and the connect is repeated: the simulator thread of a
// crowded machine that was not scheduled in time.
class LateConnectRelay
{
public:
    explicit LateConnectRelay(quint16 simulatorPort) : m_simulatorPort(simulatorPort)
    {
        QUdpSocket probe;
        probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
        m_port = probe.localPort();
        probe.close();
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
        testutil::waitUntil([this] { return m_ready.load(); }, 10000);
    }
    ~LateConnectRelay()
    {
        m_running.store(false);
        m_thread->wait();
    }
    quint16 port() const { return m_port; }
    std::atomic<int> connectsSeen{0};

private:
    void run()
    {
        QUdpSocket front;
        QUdpSocket back;
        front.bind(QHostAddress(QHostAddress::LocalHost), m_port);
        back.bind(QHostAddress(QHostAddress::LocalHost), 0);
        m_ready.store(true);
        QHostAddress client;
        quint16 clientPort = 0;
        QByteArray held;
        while (m_running.load()) {
            front.waitForReadyRead(2);
            while (front.hasPendingDatagrams()) {
                QByteArray d(static_cast<int>(front.pendingDatagramSize()), Qt::Uninitialized);
                front.readDatagram(d.data(), d.size(), &client, &clientPort);
                const int type = d.isEmpty() ? -1 : static_cast<uint8_t>(d.at(0));
                // The discovery connects and disconnects first; the next connect is the link's.
                if (type == smtDisconnect)
                    m_discoveryEnded = true;
                if (type == smtConnect && m_discoveryEnded && connectsSeen++ == 0) {
                    held = d;
                    continue;
                }
                if (!held.isEmpty()) {
                    // The late request reaches the simulator just before the repeated one: the
                    // simulator takes it as this socket's connection, and its late answer waits in
                    // the link's socket ahead of the answer to the repeated connect.
                    back.writeDatagram(held, QHostAddress(QHostAddress::LocalHost), m_simulatorPort);
                    held.clear();
                    back.waitForReadyRead(5000);
                    while (back.hasPendingDatagrams()) {
                        QByteArray r(static_cast<int>(back.pendingDatagramSize()), Qt::Uninitialized);
                        back.readDatagram(r.data(), r.size());
                        front.writeDatagram(r, client, clientPort);
                    }
                }
                back.writeDatagram(d, QHostAddress(QHostAddress::LocalHost), m_simulatorPort);
            }
            while (back.hasPendingDatagrams()) {
                QByteArray d(static_cast<int>(back.pendingDatagramSize()), Qt::Uninitialized);
                back.readDatagram(d.data(), d.size());
                front.writeDatagram(d, client, clientPort);
            }
        }
    }

    quint16 m_simulatorPort;
    quint16 m_port = 0;
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_running{true};
    bool m_discoveryEnded = false; // relay thread only
    std::unique_ptr<QThread> m_thread;
};

} // namespace

// The link makes one connect exchange; an answer that comes too late ends that connect as "not
// connected" and the operator's next connect succeeds, although the simulator took the late
// request as a connection of this very socket and the late answer still waits in it.
TEST(EngineConnection, AConnectAnsweredTooLateFailsAndTheNextConnectSucceeds)
{
    const quint16 simulatorPort = freeLoopbackPort();
    LateConnectRelay relay(simulatorPort);
    EngineRig rig(relay.port(), simulatorPort);
    ASSERT_TRUE(rig.connect());
    // On a crowded machine the discovery's own connect may be late as well (it tries again by
    // itself), so the held request is at least the second connect the relay saw.
    EXPECT_GE(relay.connectsSeen.load(), 2);
    EXPECT_EQ(rig.connectRetries, rig.rec.failed.size());
    for (int cr : qAsConst(rig.rec.failed))
        EXPECT_EQ(cr, int(crErrNotConnected));
    EXPECT_TRUE(rig.engine->isConnected());
    // The connection carries the machine's settings like any other.
    EXPECT_TRUE(rig.configureMachine());
}

TEST(EngineConnection, ConnectSetsUpDisconnectTakesBackAndReconnectKeepsTheSavedPowerSetting)
{
    auto calls = std::make_shared<PowerCalls>();
    EngineRig rig;
    rig.engine->setPowerPlatform(std::make_unique<RecordingPowerPlatform>(calls));
    QObject receiver;
    ConnectionSignals sig;
    sig.attach(rig.engine.get(), &receiver);

    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(waitForRaises(*calls, 1));
    ASSERT_TRUE(testutil::waitUntil([&] { return !sig.support.isEmpty(); }, 30000));
    EXPECT_EQ(sig.support, QList<bool>{true});
    EXPECT_EQ(rig.engine->getState(), EStop);
    Kestrin::Debugger *hub = hubOf(rig.engine.get());
    EXPECT_TRUE(testutil::waitUntil([&] { return hub->isDeviceConnected(); }, 30000));
    const QJsonObject info = infoFrame(rig.engine.get());
    EXPECT_EQ(info.size(), 14);
    EXPECT_EQ(info.value("software_n").toString(), "Kestrin");
    EXPECT_EQ(info.value("ip").toString(), "127.0.0.1");
    {
        QMutexLocker lock(&calls->mutex);
        EXPECT_EQ(calls->keepAwake, 1);
        EXPECT_EQ(calls->setPercents, QList<int>{100});
    }
    EXPECT_EQ(savedPercent(rig.engine.get()), 40);
    EXPECT_TRUE(rig.rec.warnings.isEmpty()) << rig.rec.warnings.join('\n').toStdString();

    ASSERT_TRUE(rig.disconnect());
    ASSERT_TRUE(testutil::waitUntil([&] { return sig.support.size() == 2; }, 30000));
    EXPECT_FALSE(sig.support.last());
    EXPECT_TRUE(testutil::waitUntil([&] { return !hub->isDeviceConnected(); }, 30000));

    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(waitForRaises(*calls, 2));
    ASSERT_TRUE(testutil::waitUntil([&] { return sig.support.size() == 3; }, 30000));
    EXPECT_TRUE(sig.support.last());
    {
        QMutexLocker lock(&calls->mutex);
        EXPECT_EQ(calls->keepAwake, 2);
        EXPECT_EQ(calls->setPercents, (QList<int>{100, 100}));
    }
    // The second raise read back our own 100 %: the saved value is still the operator's.
    EXPECT_EQ(savedPercent(rig.engine.get()), 40);

    rig.shutDown();
    QMutexLocker lock(&calls->mutex);
    EXPECT_EQ(calls->setPercents, (QList<int>{100, 100, 40}));
    EXPECT_EQ(calls->inForce, 40);
}

TEST(EngineConnection, PowerSettingRefusedIsReportedAndTheConnectionStays)
{
    auto calls = std::make_shared<PowerCalls>();
    calls->failSet = true;
    EngineRig rig;
    rig.engine->setPowerPlatform(std::make_unique<RecordingPowerPlatform>(calls));
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(testutil::waitUntil([&] { return !rig.rec.warnings.isEmpty(); }, 30000));
    EXPECT_EQ(rig.rec.warnings.first(),
              "Application can't change minimum processor state to 100%. It is recommended to do it manually.\n"
              " Power and sleep settings -> change plan settings -> change advanced power settings -> set Minimum "
              "processor state to 100%");
    EXPECT_TRUE(rig.engine->isConnected());
    rig.shutDown();
    // Nothing was changed, so nothing is put back beyond the operator's own value.
    QMutexLocker lock(&calls->mutex);
    EXPECT_EQ(calls->inForce, 40);
}

// A profile whose file cannot be read: the connection ends, and none of the steps that belong to
// a working connection run.
TEST(EngineConnection, UnreadableConfigurationEndsDisconnectedWithoutTheConnectedSteps)
{
    auto calls = std::make_shared<PowerCalls>();
    EngineRig rig;
    rig.engine->setPowerPlatform(std::make_unique<RecordingPowerPlatform>(calls));
    ASSERT_TRUE(testutil::writeFile(profileConfigPath(), "<Engine><params>"));
    QObject receiver;
    ConnectionSignals sig;
    sig.attach(rig.engine.get(), &receiver);

    Q_EMIT rig.engine->connectToDevice_SIG(QHostAddress(QHostAddress::LocalHost), QString());
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.configured > 0; }, 30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return !rig.engine->isConnected(); }, 30000));
    EXPECT_TRUE(rig.rec.warnings.contains(kReadError)) << rig.rec.warnings.join('\n').toStdString();
    EXPECT_TRUE(rig.waitState(EStop));
    // Give any stray step time to show itself.
    QTest::qWait(300);
    EXPECT_FALSE(sig.support.contains(true));
    EXPECT_TRUE(infoFrame(rig.engine.get()).isEmpty());
    EXPECT_FALSE(hubOf(rig.engine.get())->isDeviceConnected());
    QMutexLocker lock(&calls->mutex);
    EXPECT_EQ(calls->keepAwake, 0);
    EXPECT_TRUE(calls->setPercents.isEmpty());
    lock.unlock();
    EXPECT_EQ(savedPercent(rig.engine.get()), -1);
}

TEST(EngineConnection, LostLinkNamesItsStatusTellsTheSupportLinkAndResets)
{
    EngineRig rig;
    QObject receiver;
    ConnectionSignals sig;
    sig.attach(rig.engine.get(), &receiver);
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(testutil::waitUntil([&] { return sig.support.size() == 1; }, 30000));

    inEngineThread(rig.engine.get(), [&] { rig.engine->connectionLost_SLOT(UdpClientStatus(4)); });
    inEngineThread(rig.engine.get(), [&] { rig.engine->connectionLost_SLOT(UdpClientStatus(99)); });
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.lost == 2 && sig.dumps.size() == 2; }, 30000));
    EXPECT_EQ(sig.dumps, (QStringList{"Connection lost: ucsError", "Connection lost: unknown"}));
    EXPECT_EQ(sig.support, (QList<bool>{true, false, false}));
    EXPECT_TRUE(rig.waitState(EStop));
    // A loss warns nobody by itself: the main window reports it.
    EXPECT_TRUE(rig.rec.warnings.isEmpty());
}

TEST(EngineConnection, VersionMismatchAnswersAndNullAddress)
{
    EngineRig rig;
    QObject receiver;
    ConnectionSignals sig;
    sig.attach(rig.engine.get(), &receiver);

    // A null address sends nothing to the device model.
    Q_EMIT rig.engine->connectToDevice_SIG(QHostAddress(), QStringLiteral("ZB-4"));
    QTest::qWait(500);
    EXPECT_EQ(rig.rec.configured, 0);
    EXPECT_TRUE(rig.rec.failed.isEmpty());
    EXPECT_FALSE(rig.engine->isConnected());

    inEngineThread(rig.engine.get(), [&] { rig.engine->connectionFinished_SLOT(crErrVersionMismatch); });
    inEngineThread(rig.engine.get(), [&] { rig.engine->verMismatchMsgBoxResult_SLOT(true); });
    ASSERT_TRUE(testutil::waitUntil([&] { return sig.mismatch == 1 && sig.uploads == 1; }, 30000));
    EXPECT_TRUE(rig.rec.failed.isEmpty());
    inEngineThread(rig.engine.get(), [&] { rig.engine->verMismatchMsgBoxResult_SLOT(false); });
    ASSERT_TRUE(testutil::waitUntil([&] { return !rig.rec.failed.isEmpty(); }, 30000));
    EXPECT_EQ(rig.rec.failed, QList<int>{int(crErrVersionMismatch)});
    EXPECT_EQ(sig.uploads, 1);
    EXPECT_EQ(rig.engine->getState(), EStop);
}

TEST(EngineConnection, GeneralFrameAndProfileFolderRequests)
{
    EngineRig rig;
    QObject receiver;
    int sent = 0;
    QStringList folders;
    QObject::connect(rig.engine.get(), &Engine::debugSendGeneralFrame_SIG, &receiver, [&] { ++sent; });
    QObject::connect(rig.engine.get(), &Engine::profileDirectory_SIG, &receiver,
                     [&](const QString &f) { folders << f; });
    ASSERT_TRUE(rig.connect());
    inEngineThread(rig.engine.get(), [&] { rig.engine->debugGeneralFrameRequest_SLOT(); });
    inEngineThread(rig.engine.get(), [&] { rig.engine->getProfileDirectory_SLOT(); });
    ASSERT_TRUE(testutil::waitUntil([&] { return sent == 1 && folders.size() == 1; }, 30000));
    const QJsonObject general = hubOf(rig.engine.get())->remoteDebugger()->generalFrame();
    EXPECT_EQ(general.keys(), (QStringList{"24v", "5v", "cpu_t", "enc_err_c", "fpga_err_c"}));
    EXPECT_EQ(general.value("enc_err_c").toString(), "0");
    EXPECT_EQ(folders.first(), profileDir());
}

// The whole engine's tree, written at a disconnection and read at the next connection.
TEST(EngineConnection, ConfigurationRoundTripsThroughTheProfileFileInItsOrder)
{
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    Engine *e = rig.engine.get();
    inEngineThread(e, [&] { e->setDefaultFro_SLOT(250); });
    ASSERT_TRUE(rig.disconnect()); // writes the file
    ConfigList read;
    ASSERT_TRUE(read.read(profileConfigPath()));
    QStringList names;
    for (int i = 0; i < read.childCount(); ++i)
        names << read.getChild(i)->getName();
    EXPECT_EQ(names,
              (QStringList{"params", "configuration", "device", "trajectoryManager", "interpreter", "pyActions",
                           "debugger", "laserManager", "startTrajManager", "ExtMsgController", "PasswordsManager",
                           "KeyEventsManager", "defaultValues", "jog", "froRegulator", "gCodeFileManager",
                           "defaultDeviceMacString", "lastGCodePathString", "MdiHistoryStrList"}));
    // The next connection reads the file: a value changed in it meanwhile is what it then holds.
    QByteArray file = testutil::readFile(profileConfigPath());
    ASSERT_TRUE(file.contains("<defaultFro>250</defaultFro>"));
    ASSERT_TRUE(testutil::writeFile(profileConfigPath(),
                                    file.replace("<defaultFro>250</defaultFro>", "<defaultFro>260</defaultFro>")));
    ASSERT_TRUE(rig.connect());
    EXPECT_EQ(e->getDefaultFro(), 260);
    // The default reached the override at the connection.
    EXPECT_TRUE(testutil::waitUntil([&] { return e->getFro() == 260; }, 30000));
}

namespace {

// The text of the first <key> in the profile's config.xml.
QString profileFileValue(const char *key)
{
    const QString xml = QString::fromUtf8(testutil::readFile(profileConfigPath()));
    const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(key))).match(xml);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("(none)");
}

} // namespace

// The shipped template read at the start, no controller yet (the Python check failed, or the
// controller selection was cancelled): the settings show the profile's values, the device model's
// among them, and the operator's changes are kept through the connection's read of the file and
// written then, while the axes the connection builds take the file's values. Changes made without
// a connection that a profile change leaves behind are said.
TEST(EngineConnection, SettingsChangedBeforeAConnectionAreKeptThroughItsReadAndSaved)
{
    EngineRig rig;
    Engine *e = rig.engine.get();
    DeviceDelegat *f = rig.facade();
    ASSERT_TRUE(QFile::remove(profileConfigPath()));
    ASSERT_TRUE(QFile::copy(testutil::shippedPath(QStringLiteral("profiles/Template_mill/config.xml")),
                            profileConfigPath()));
    QFile::setPermissions(profileConfigPath(), QFile::ReadOwner | QFile::WriteOwner);
    const int configured = rig.rec.configured;
    Q_EMIT e->setConfigurationFromConfigXml_SIG();
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.configured > configured; }, 30000));
    ASSERT_FALSE(e->isConnected());
    // The template's values, not the facade's defaults for a model without a connection.
    EXPECT_TRUE(f->getDereferenceEnable());
    EXPECT_DOUBLE_EQ(f->getSpindleMaxSpeed(), 18000.0);
    EXPECT_FLOAT_EQ(e->getDefaultJogSpeed(), 10.0f);

    // The operator's changes; the settings window's close asks for a write, which is refused.
    inEngineThread(e, [&] { e->setDefaultJogSpeed_SLOT(25.0f); });
    Q_EMIT f->setDereferenceEnable_SIG(false);
    Q_EMIT f->setSpindleMaxSpeed_SIG(12000.0);
    ASSERT_TRUE(testutil::waitUntil([&] { return !f->getDereferenceEnable() && f->getSpindleMaxSpeed() == 12000.0; }));
    const QByteArray shipped = testutil::readFile(profileConfigPath());
    inEngineThread(e, [&] { e->writeConfigurationToConfigXml_SLOT(); });
    EXPECT_EQ(testutil::readFile(profileConfigPath()), shipped);

    ASSERT_TRUE(rig.connect());
    EXPECT_FLOAT_EQ(e->getDefaultJogSpeed(), 25.0f);
    EXPECT_FALSE(f->getDereferenceEnable());
    EXPECT_DOUBLE_EQ(f->getSpindleMaxSpeed(), 12000.0);
    // The axes the connection built have the file's settings.
    EXPECT_TRUE(f->getAxisEnable(0));
    EXPECT_DOUBLE_EQ(f->getAxisHomingSpeed(0), 10.0);
    EXPECT_EQ(f->getAxisMotionKits(2), QList<MotionKitDescriptor>{simKit(2)});
    // Written at the connection's read, before any disconnection.
    EXPECT_EQ(profileFileValue("defaultJogSpeed"), QStringLiteral("25"));
    EXPECT_EQ(profileFileValue("dereferenceEnable"), QStringLiteral("false"));
    EXPECT_EQ(profileFileValue("maxSpeed"), QStringLiteral("12000"));
    EXPECT_EQ(profileFileValue("homingSpeed"), QStringLiteral("10"));

    // Without a connection again, a change the profile change leaves behind is said.
    ASSERT_TRUE(rig.disconnect());
    inEngineThread(e, [&] { e->setDefaultFro_SLOT(55); });
    const int warningsBefore = rig.rec.warnings.size();
    inEngineThread(e, [&] { e->changeProfile_SLOT(false); });
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.warnings.size() > warningsBefore; }, 30000));
    EXPECT_TRUE(rig.rec.warnings.last().startsWith(
            QStringLiteral("Settings changed while no controller was connected are not saved")))
            << qPrintable(rig.rec.warnings.last());
    EXPECT_EQ(profileFileValue("defaultFro"), QStringLiteral("100"));
}

// A disconnection asked for while a write's file work runs (a save that takes long on a busy
// machine, the write timer's, when the operator disconnects, changes the profile or closes the
// program): the disconnection ends only once that file work has ended, so nothing of the profile's
// saves lands after it (in a profile folder that may go next), and its own save is not dropped:
// a value set after the running write took its values reaches the file. The next connection reads
// it; a file that cannot be written or read then warns and ends the connection.
TEST(EngineConnection, ADisconnectionDuringARunningWriteWaitsForItAndSavesWhatChangedMeanwhile)
{
    for (const bool fileGoesBad : {false, true}) {
        SCOPED_TRACE(fileGoesBad ? "the file cannot be written or read" : "the write succeeds");
        EngineRig rig;
        Engine *e = rig.engine.get();
        ASSERT_TRUE(rig.connect());
        inEngineThread(e, [&] { e->setDefaultFro_SLOT(250); });
        const int configuredBefore = rig.rec.configured;

        testutil::HoldGate gate(ConfigManager::writeHoldPoint());
        QMetaObject::invokeMethod(e, "writeConfigurationToConfigXml_SLOT", Qt::QueuedConnection);
        ASSERT_TRUE(gate.waitHeld(30000));
        if (fileGoesBad) {
            // A folder in the file's place: the write fails and so does the read after it.
            ASSERT_TRUE(QFile::remove(profileConfigPath()));
            ASSERT_TRUE(QDir().mkpath(profileConfigPath()));
        }
        // Set while the held write waits, which took its values before.
        inEngineThread(e, [&] { e->setDefaultFro_SLOT(300); });
        std::atomic<bool> disconnected{false};
        std::atomic<bool> heldAtItsEnd{true};
        QMetaObject::invokeMethod(
                e,
                [&] {
                    e->disconnectDevice();
                    heldAtItsEnd = gate.isHeld();
                    disconnected = true;
                },
                Qt::QueuedConnection);
        // While the write's file work is held, the disconnection does not end.
        EXPECT_FALSE(testutil::waitUntil([&] { return disconnected.load(); }, 1000));
        gate.release();
        ASSERT_TRUE(testutil::waitUntil([&] { return disconnected.load(); }, 60000));
        EXPECT_FALSE(heldAtItsEnd);
        // The engine waits for the device model's report of the disconnection a bounded time only;
        // on a crowded machine the report comes after that wait.
        EXPECT_TRUE(testutil::waitUntil([&] { return !e->isConnected(); }, 60000));
        if (!fileGoesBad) {
            // The disconnection's save, after the held one, holds the value set in between.
            ConfigList read;
            ASSERT_TRUE(read.read(profileConfigPath()));
            const ConfigList *configuration = read.findChild(QStringLiteral("configuration"));
            ASSERT_NE(configuration, nullptr);
            const ConfigList *fro = configuration->findChild(QStringLiteral("defaultFro"));
            ASSERT_NE(fro, nullptr);
            EXPECT_EQ(fro->getValue(), QStringLiteral("300"));
        }

        if (!fileGoesBad) {
            // Changed in the file meanwhile: what the next connection's read gives.
            QByteArray file = testutil::readFile(profileConfigPath());
            ASSERT_TRUE(testutil::writeFile(
                    profileConfigPath(), file.replace("<defaultFro>300</defaultFro>", "<defaultFro>260</defaultFro>")));
        }
        Q_EMIT e->connectToDevice_SIG(QHostAddress(QHostAddress::LocalHost), QString());
        ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.configured > configuredBefore; }, 60000));
        if (!fileGoesBad) {
            ASSERT_TRUE(testutil::waitUntil([&] { return e->isConnected(); }, 60000));
            EXPECT_TRUE(rig.rec.warnings.isEmpty()) << rig.rec.warnings.join('\n').toStdString();
            EXPECT_EQ(e->getDefaultFro(), 260);
        } else {
            ASSERT_TRUE(testutil::waitUntil([&] { return !e->isConnected(); }, 30000));
            // The warning, with the reason the file was refused.
            ASSERT_EQ(rig.rec.warnings.size(), 1) << rig.rec.warnings.join('\n').toStdString();
            EXPECT_TRUE(rig.rec.warnings.first().startsWith(kReadError + '\n'));
        }
        EXPECT_EQ(rig.rec.configured, configuredBefore + 1);
    }
}

// The program's log: once connected, with "debugToFile" on, every thread's messages are appended
// to the log file under the data root, one whole line each, and reach the support link; the
// engine's stop puts the earlier message handler back and feeds nothing any more.
TEST(EngineConnection, LogFileAndSupportLinkGetTheProgramsMessagesOnceConnected)
{
    SupportStandIn support;
    const QtMessageHandler before = qInstallMessageHandler(&EarlierHandler::handler);
    {
        EngineRig rig;
        ConfigList tree(QStringLiteral("Engine"));
        auto *node = new ConfigList(QStringLiteral("debugger"));
        node->addChild(new ConfigList(QStringLiteral("debugInConsole"), QStringLiteral("false")));
        node->addChild(new ConfigList(QStringLiteral("debugToFile"), QStringLiteral("true")));
        node->addChild(new ConfigList(QStringLiteral("debugByTcp"), QStringLiteral("true")));
        node->addChild(new ConfigList(QStringLiteral("debugByTcpHost"), QStringLiteral("127.0.0.1")));
        tree.addChild(node);
        ASSERT_TRUE(tree.write(profileConfigPath()));
        Kestrin::Debugger *hub = hubOf(rig.engine.get());
        hub->remoteDebugger()->setServer(QStringLiteral("127.0.0.1"), support.port());
        EXPECT_EQ(Kestrin::Debugger::logFilePath(), logFilePath());
        // Under the rig's data root.
        EXPECT_TRUE(logFilePath().startsWith(QDir::toNativeSeparators(rig.root.path())));

        // Before any connection the program's own handler is in force and no file is written.
        qWarning("before the connection");
        EXPECT_TRUE(EarlierHandler::saw(QStringLiteral("before the connection")));
        EXPECT_FALSE(QFile::exists(logFilePath()));

        ASSERT_TRUE(rig.connect());
        EXPECT_TRUE(Kestrin::Debugger::isMessageHandlerInstalled());
        EXPECT_TRUE(Kestrin::Debugger::isDebugToFile());
        ASSERT_TRUE(testutil::waitUntil([&] { return hub->isLinkConnected(); }, 30000));

        qWarning("from the test thread");
        QMetaObject::invokeMethod(
                rig.engine.get(), [] { qCWarning(lcEngine) << "from the engine thread"; },
                Qt::BlockingQueuedConnection);
        // Several threads at once: every line arrives whole.
        constexpr int kThreads = 4;
        constexpr int kLines = 100;
        std::vector<std::unique_ptr<QThread>> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back(QThread::create([t] {
                for (int i = 0; i < kLines; ++i)
                    qWarning("writer %d line %d of a longer message to mix with the others", t, i);
            }));
            writers.back()->start();
        }
        for (auto &w : writers)
            ASSERT_TRUE(w->wait(20000));
        EXPECT_FALSE(EarlierHandler::saw(QStringLiteral("from the test thread")));

        const QByteArray file = testutil::readFile(logFilePath());
        EXPECT_TRUE(file.contains(" : from the test thread\r\n"));
        EXPECT_TRUE(file.contains(" : from the engine thread\r\n"));
        int writerLines = 0;
        for (const QByteArray &line : file.split('\n')) {
            if (!line.contains("writer "))
                continue;
            ++writerLines;
            EXPECT_TRUE(line.endsWith("of a longer message to mix with the others\r")) << line.constData();
            EXPECT_EQ(line.count(" : "), 1) << line.constData();
        }
        EXPECT_EQ(writerLines, kThreads * kLines);

        // The support link gets the records (warnings are forwarded from the start).
        ASSERT_TRUE(support.receivedWhen("from the engine thread"));
        EXPECT_TRUE(support.received.contains("\"msg\":\"from the test thread\""));
        EXPECT_TRUE(support.received.contains("\"type\":\"War\""));

        // A reconnection keeps one handler in force, and the earlier one is still what comes back.
        ASSERT_TRUE(rig.disconnect());
        ASSERT_TRUE(rig.connect());
        EXPECT_TRUE(Kestrin::Debugger::isMessageHandlerInstalled());

        rig.shutDown();
        EXPECT_FALSE(Kestrin::Debugger::isMessageHandlerInstalled());
        EXPECT_FALSE(Kestrin::Debugger::hasInstance());
        qWarning("after the stop");
        EXPECT_TRUE(EarlierHandler::saw(QStringLiteral("after the stop")));
        EXPECT_FALSE(testutil::readFile(logFilePath()).contains("after the stop"));
    }
    qInstallMessageHandler(before);
    // The switches are program-wide: back to what the other tests expect.
    Kestrin::Debugger().setDebugToFile(false);
    Kestrin::Debugger::setLogFilePath(QString());
}

// An engine stopped and a new one made in the same process, as the tests and a profile change
// do: the new engine's log file gets the messages once it is connected, and each stop gives the
// earlier handler back.
TEST(EngineConnection, ANewEngineAfterAStoppedOneLogsAgain)
{
    const QtMessageHandler before = qInstallMessageHandler(&EarlierHandler::handler);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EngineRig rig;
        ConfigList tree(QStringLiteral("Engine"));
        auto *node = new ConfigList(QStringLiteral("debugger"));
        node->addChild(new ConfigList(QStringLiteral("debugInConsole"), QStringLiteral("false")));
        node->addChild(new ConfigList(QStringLiteral("debugToFile"), QStringLiteral("true")));
        tree.addChild(node);
        ASSERT_TRUE(tree.write(profileConfigPath()));
        EXPECT_EQ(Kestrin::Debugger::logFilePath(), logFilePath());
        ASSERT_TRUE(rig.connect());
        // The profile is read from a pool thread once the connection stands; the handler comes
        // with its debugger node.
        EXPECT_TRUE(testutil::waitUntil([] { return Kestrin::Debugger::isMessageHandlerInstalled(); }, 30000));
        EXPECT_TRUE(Kestrin::Debugger::hasInstance());
        const QByteArray text = QByteArray("engine round ") + QByteArray::number(round);
        qWarning("%s", text.constData());
        EXPECT_TRUE(testutil::readFile(logFilePath()).contains(" : " + text + "\r\n"));
        EXPECT_FALSE(EarlierHandler::saw(QString::fromLatin1(text)));
        rig.shutDown();
        EXPECT_FALSE(Kestrin::Debugger::isMessageHandlerInstalled());
        const QByteArray after = text + " after the stop";
        qWarning("%s", after.constData());
        EXPECT_TRUE(EarlierHandler::saw(QString::fromLatin1(after)));
    }
    qInstallMessageHandler(before);
    Kestrin::Debugger().setDebugToFile(false);
    Kestrin::Debugger::setLogFilePath(QString());
}

namespace {

// Counts the enables (not the disables) a sender's enableCtrl_SIG carries, in the sender's thread.
template<typename Sender>
std::shared_ptr<std::atomic<int>> countEnables(Sender *sender, void (Sender::*signal)(bool), QObject *receiver)
{
    auto count = std::make_shared<std::atomic<int>>(0);
    QObject::connect(
            sender, signal, receiver,
            [count](bool on) {
                if (on)
                    ++*count;
            },
            Qt::DirectConnection);
    return count;
}

int simulatedCtrlState(EngineRig &rig)
{
    int state = -1;
    ZerbinSimulator *sim = rig.engine->getSimulatorManager()->getSimulator();
    QMetaObject::invokeMethod(
            sim, [&] { state = int(sim->getDevice()->getCtrlState()); }, Qt::BlockingQueuedConnection);
    return state;
}

} // namespace

// An E-stop followed at once by a deliberate disconnection (the profile change, a plain
// disconnection) leaves the controller disabled, and the next connection enables it again.
TEST(EngineConnection, DisconnectionRightAfterAnEstopLeavesTheControllerDisabled)
{
    EngineRig rig;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(rig.connect()) << round;
        ASSERT_TRUE(rig.configureMachine()) << round;
        ASSERT_EQ(rig.enable(), int(EngineError::NoError)) << round;
        ASSERT_EQ(simulatedCtrlState(rig), 3) << round;
        Q_EMIT rig.engine->setEstopState_SIG(true);
        if (round == 0) {
            Q_EMIT rig.engine->changeProfile_SIG(true);
            ASSERT_TRUE(testutil::waitUntil([&] { return !rig.engine->isConnected(); }, 30000));
        } else {
            ASSERT_TRUE(rig.disconnect());
        }
        EXPECT_EQ(rig.engine->getState(), EStop);
        EXPECT_NE(simulatedCtrlState(rig), 3) << round;
    }
    // Disconnected in E-stop and not enabled: a later disconnection waits for nothing.
    EXPECT_TRUE(rig.disconnect());
}

// The controller selection drops the link without disabling the controller: the next connection
// finds it still running, disables it first, and sends its configuration. An E-stop release that
// comes before that disable has gone out (forced: the link is held where the connection's
// configuration ends until the release has reached it) neither cancels the disable nor is
// answered by the controller's report from before it: the controller passes through its disabled
// state, and the engine turns Idle on its new enabled report and stays there.
TEST(EngineConnection, AnEnableRightAfterAReconnectionToARunningControllerWaitsForItsNewEnable)
{
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_EQ(rig.enable(), int(EngineError::NoError));
    ASSERT_EQ(simulatedCtrlState(rig), 3);

    DeviceDelegat *f = rig.facade();
    QObject receiver;
    // As the controller selection disconnects.
    Q_EMIT f->disconnectDevice_SIG();
    ASSERT_TRUE(testutil::waitUntil([&] { return !rig.engine->isConnected(); }, 30000));
    ASSERT_EQ(simulatedCtrlState(rig), 3) << "the selection's disconnection leaves the controller running";

    HardwareConnector *link = rig.engine->getDevice()->getDriver()->getHardwareConnector();
    testutil::HoldGate gate(link->configuredHoldPoint());
    // The driver core queues the link's request as it emits this.
    const auto enables = countEnables(rig.engine->getDevice()->getDriver(), &Driverx::enableCtrl_SIG, &receiver);
    // Every state the controller reports from here on, in order.
    auto reported = std::make_shared<testutil::Collected<int>>();
    QObject::connect(
            f, &DeviceDelegat::ctrlStateChanged_SIG, &receiver,
            [reported](ZerbinCtrlState s) { reported->add(int(s)); }, Qt::DirectConnection);
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(gate.waitHeld(30000));
    ASSERT_EQ(rig.engine->getState(), EStop);
    ASSERT_EQ(simulatedCtrlState(rig), 3);
    const int resultsBefore = rig.rec.enableResults.size();
    Q_EMIT rig.engine->setZerbinEnable_SIG(true);
    ASSERT_TRUE(testutil::waitUntil([&] { return enables->load() > 0; }, 30000));
    gate.release();

    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.enableResults.size() > resultsBefore; }, 30000));
    EXPECT_EQ(rig.rec.enableResults.last(), int(EngineError::NoError)) << rig.rec.warnings.join('\n').toStdString();
    EXPECT_TRUE(rig.waitState(Idle));
    EXPECT_TRUE(reported->values().contains(1)) << "the controller never reported its disabled state";
    EXPECT_EQ(simulatedCtrlState(rig), 3);
    // Still Idle once the reports have settled: no late drop to E-stop.
    EXPECT_TRUE(testutil::waitUntil([&] { return !reported->values().isEmpty() && reported->values().last() == 3; },
                                    30000));
    QTest::qWait(300);
    EXPECT_EQ(rig.engine->getState(), Idle);
    EXPECT_EQ(simulatedCtrlState(rig), 3);
    EXPECT_FALSE(rig.rec.warnings.contains(QStringLiteral("Can't enable. Check configuration.")));
}

namespace {

// What the simulated controller has taken into its trajectory buffer so far, and what it holds.
struct SimulatedBuffer
{
    quint64 accepted = 0;
    int queued = 0;
};

SimulatedBuffer simulatedBuffer(EngineRig &rig)
{
    SimulatedBuffer b;
    ZerbinSimulator *sim = rig.engine->getSimulatorManager()->getSimulator();
    QMetaObject::invokeMethod(
            sim,
            [&] {
                const ZerbinExternalTrajCtrl *traj = sim->getDevice()->getExternalTrajCtrl();
                b.accepted = traj->getAcceptedPoints();
                b.queued = traj->getQueuedPoints();
            },
            Qt::BlockingQueuedConnection);
    return b;
}

template<class F>
auto inLinkThread(HardwareConnector *link, F f) -> decltype(f())
{
    decltype(f()) v{};
    QMetaObject::invokeMethod(
            link, [&] { v = f(); }, Qt::BlockingQueuedConnection);
    return v;
}

} // namespace

// A new connection's first points stand where the controller stands. Once the connection's
// motion-kit reset has gone out the link sends a synchronisation point, and the connection's
// defaults make the points maker send a laser volt point; both carry the positions the program
// holds. Until the controller's first report of this connection has reached the device model
// (its thread is held here, as a loaded machine delays it) those are the zeros the last
// connection's end left, and the controller, standing at X 7.25, would be sent to 0 at once.
// Both wait for the report; the controller does not move.
TEST(EngineConnection, ANewConnectionsFirstPointsStandWhereTheControllerStands)
{
    EngineRig rig;
    const Vector6 at(7.25, 0, 0, 0, 0, 0);
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_EQ(rig.enable(), int(EngineError::NoError));
    Q_EMIT rig.engine->executeGCodes_SIG({QStringLiteral("G90 G0 X7.25")}, 1, kMdiLine);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.standsAt(at); }, 30000));
    ASSERT_TRUE(rig.disconnect());
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.engine->getParams()->getRefPosition().value(0) == 0.0; }, 30000));

    Driverx *driver = rig.engine->getDevice()->getDriver();
    HardwareConnector *link = driver->getHardwareConnector();
    // The model's first kit report once the new connection's configuration has given X its kit.
    testutil::HoldGate model(driver->motionKitReportHoldPoint(),
                             [driver] { return !driver->getAxisMotionKits(0).isEmpty(); });
    // The link's cycles, counted in its thread.
    QObject receiver;
    std::atomic<int> cycles{0};
    QObject::connect(
            link, &HardwareConnector::deviceDataUpdated_SIG, &receiver, [&cycles] { ++cycles; }, Qt::DirectConnection);
    const quint64 acceptedBefore = simulatedBuffer(rig).accepted;
    // As the rig connects: a connect answered too late is repeated.
    for (int attempt = 0; attempt < 5 && !model.isHeld(); ++attempt) {
        const int failedBefore = rig.rec.failed.size();
        Q_EMIT rig.engine->connectToDevice_SIG(QHostAddress(QHostAddress::LocalHost), QString());
        ASSERT_TRUE(testutil::waitUntil([&] { return model.isHeld() || rig.rec.failed.size() > failedBefore; }, 60000));
        if (!model.isHeld()) {
            ASSERT_EQ(rig.rec.failed.last(), int(crErrNotConnected));
        }
    }
    ASSERT_TRUE(model.isHeld());

    // The link has the controller's report (the model has not): the reset goes out in the next
    // cycle, the synchronisation request in the one after, the volt point's six reports pass.
    ASSERT_TRUE(testutil::waitUntil([&] { return inLinkThread(link, [link] { return link->isStatusReceived(); }); },
                                    30000));
    const int from = cycles.load();
    ASSERT_TRUE(testutil::waitUntil([&] { return cycles.load() >= from + 20; }, 30000));
    EXPECT_TRUE(rig.standsAt(at)) << rig.simulatedPosition().value(0);
    EXPECT_EQ(simulatedBuffer(rig).accepted, acceptedBefore);
    EXPECT_EQ(inLinkThread(link, [link] { return link->getSyncEventsPending(); }), 1);

    // The model takes the report: the synchronisation point goes out at X 7.25, and the volt point
    // once the store holds the model's position.
    model.release();
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                return inLinkThread(link,
                                    [link] { return link->getSyncEventsPending() + link->getSyncEventsInFlight(); })
                               == 0
                       && rig.engine->getParams()->getRefPosition().value(0) == 7.25;
            },
            30000));
    const int after = cycles.load();
    ASSERT_TRUE(testutil::waitUntil([&] { return cycles.load() >= after + 20; }, 30000));
    const SimulatedBuffer b = simulatedBuffer(rig);
    EXPECT_GE(b.accepted, acceptedBefore + 1);
    EXPECT_EQ(b.queued, 0);
    EXPECT_TRUE(rig.standsAt(at)) << rig.simulatedPosition().value(0);
    EXPECT_EQ(inLinkThread(link, [link] { return link->getPendingPoints() == nullptr; }), true);
}

// An enable the controller does not answer in time is refused, and the engine sends a disable.
// The reports of that enable's sequence (Prepare, Init, Run) that reach the engine after the
// disable was asked are from before it took effect: forced here by holding the device model's
// thread while the controller runs its whole sequence and the engine gives up, so those reports
// and the disable leave it only after the next enable has been asked. That enable must not take
// them for its answer: it waits for the controller's disabled report and then for the enabled
// one of its own sequence, so the engine turns Idle once and stays Idle with the controller
// running, instead of going Idle on the old report and back to E-stop on the disable.
TEST(EngineConnection, AnEnableAfterARefusedOneWaitsPastTheRefusedSequencesReports)
{
    EngineRig rig;
    DeviceDelegat *f = rig.facade();
    Driverx *driver = rig.engine->getDevice()->getDriver();
    QObject receiver;
    // The link's answers to the disables it sent (the connection's own first).
    auto answers = std::make_shared<std::atomic<int>>(0);
    QObject::connect(
            f, &DeviceDelegat::ctrlDisableAnswered_SIG, &receiver, [answers](ZerbinCtrlState) { ++*answers; },
            Qt::DirectConnection);
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.controllerAtRestDisabled() && answers->load() > 0; }, 30000));
    // Enables the engine asks of the facade (its thread), and those the driver core has passed
    // on to the link (the device model's thread).
    const auto asked = countEnables(f, &DeviceDelegat::enableCtrl_SIG, &receiver);
    const auto passedOn = countEnables(driver, &Driverx::enableCtrl_SIG, &receiver);
    auto reported = std::make_shared<testutil::Collected<int>>();
    QObject::connect(
            f, &DeviceDelegat::ctrlStateChanged_SIG, &receiver,
            [reported](ZerbinCtrlState s) { reported->add(int(s)); }, Qt::DirectConnection);
    // The device model's thread stops at its first data update after the enable has gone on to
    // the link: the link and the controller go on, the controller's reports wait there.
    testutil::HoldGate gate(driver->positionReportHoldPoint(), [passedOn] { return passedOn->load() > 0; });

    const int resultsBefore = rig.rec.enableResults.size();
    Q_EMIT rig.engine->setZerbinEnable_SIG(true);
    ASSERT_TRUE(gate.waitHeld(30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return simulatedCtrlState(rig) == 3; }, 30000));
    // The engine heard nothing in its 5 s and gave up.
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.enableResults.size() > resultsBefore; }, 30000));
    ASSERT_EQ(rig.rec.enableResults.last(), int(EngineError::EnableControllerProblem));
    ASSERT_EQ(rig.engine->getState(), EStop);

    const int statesBefore = rig.rec.states.size();
    Q_EMIT rig.engine->setZerbinEnable_SIG(true);
    ASSERT_TRUE(testutil::waitUntil([&] { return asked->load() >= 2; }, 30000));
    // Only the connection's own disabled reports may have come through before the hold.
    const int reportsBefore = reported->count();
    EXPECT_EQ(reported->values().count(1), reportsBefore) << "a report of the sequence came through early";
    gate.release();
    const auto reportsSince = [&] {
        return reported->values().mid(reportsBefore);
    };
    const auto listText = [](const QList<int> &l) {
        return ::testing::PrintToString(std::vector<int>(l.begin(), l.end()));
    };

    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.enableResults.size() > resultsBefore + 1; }, 30000));
    EXPECT_EQ(rig.rec.enableResults.last(), int(EngineError::NoError)) << rig.rec.warnings.join('\n').toStdString();
    // The controller passed through its disabled state and ran its own sequence again.
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                const QList<int> r = reportsSince();
                return r.contains(1) && r.lastIndexOf(3) > r.indexOf(1);
            },
            30000))
            << "reports:" << listText(reportsSince());
    QTest::qWait(300);
    EXPECT_EQ(rig.engine->getState(), Idle);
    EXPECT_EQ(simulatedCtrlState(rig), 3);
    // Idle once, no E-stop after it.
    EXPECT_EQ(rig.rec.states.mid(statesBefore), QList<int>{int(Idle)}) << "reports:" << listText(reportsSince());
}

namespace {

void estopInsideTheEnablesWait(const std::function<void(Engine *)> &estop)
{
    EngineRig rig;
    Driverx *driver = rig.engine->getDevice()->getDriver();
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.controllerAtRestDisabled(); }, 30000));
    QObject receiver;
    const auto passedOn = countEnables(driver, &Driverx::enableCtrl_SIG, &receiver);
    // The E-stop's first step, which shows it has been taken (the engine's state is E-stop all along).
    auto spindleOffs = std::make_shared<std::atomic<int>>(0);
    QObject::connect(
            rig.facade(), &DeviceDelegat::spindleOff_SIG, &receiver, [spindleOffs] { ++*spindleOffs; },
            Qt::DirectConnection);
    testutil::HoldGate gate(driver->positionReportHoldPoint(), [passedOn] { return passedOn->load() > 0; });

    const int resultsBefore = rig.rec.enableResults.size();
    const int statesBefore = rig.rec.states.size();
    Q_EMIT rig.engine->setZerbinEnable_SIG(true);
    ASSERT_TRUE(gate.waitHeld(30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return simulatedCtrlState(rig) == 3; }, 30000));
    const int offsBefore = spindleOffs->load();
    estop(rig.engine.get());
    // Taken inside the wait, well before the enable's own 5 s bound ends it.
    ASSERT_TRUE(testutil::waitUntil([&] { return spindleOffs->load() > offsBefore; }, 30000));
    // The controller's reports of the enable come through now.
    gate.release();
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.enableResults.size() > resultsBefore; }, 30000));
    EXPECT_EQ(rig.rec.enableResults.last(), int(EngineError::EnableControllerProblem));
    // The controller, enabled before the E-stop, goes back to rest.
    EXPECT_TRUE(
            testutil::waitUntil([&] { return simulatedCtrlState(rig) != 3 && rig.controllerAtRestDisabled(); }, 30000))
            << "controller state " << simulatedCtrlState(rig);
    // The model has passed on what it held by now; nothing that follows may turn the engine Idle.
    QTest::qWait(300);
    EXPECT_EQ(rig.engine->getState(), EStop);
    EXPECT_FALSE(rig.rec.states.mid(statesBefore).contains(int(Idle)));
    EXPECT_NE(simulatedCtrlState(rig), 3);
}

} // namespace

// The operator's E-stop inside an enable's wait for the controller's report: the controller has
// carried out the enable, its report is held in the device model's thread, and the engine, still in
// E-stop, takes the E-stop in its wait. The E-stop wins: the enable fails, the engine never goes
// Idle and the controller ends disabled, also once the held report of the enable comes through.
TEST(EngineConnection, AnEStopInsideTheEnablesWaitWinsOverTheEnable)
{
    const struct
    {
        const char *what;
        std::function<void(Engine *)> estop;
    } cases[] = {
            {"the E-stop request",
             [](Engine *e) {
                 Q_EMIT e->setEstopState_SIG(true);
             }},
            // The screen's E-stop button toggles: pressed again while the enable waits.
            {"the E-stop button's toggle",
             [](Engine *e) {
                 QMetaObject::invokeMethod(e, "toggleEstopState_SLOT", Qt::QueuedConnection);
             }},
            {"the controller's E-stop input",
             [](Engine *e) {
                 QMetaObject::invokeMethod(e, "emcyEStop_SLOT", Qt::QueuedConnection);
             }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        estopInsideTheEnablesWait(c.estop);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

namespace {

// Where the new connection's result reaches the engine: inside the first connection's profile
// read (which runs an event loop), or inside its pause.
enum class NewResultIn { TheRead, ThePause };

void connectionLostInItsPause(NewResultIn where)
{
    {
        QMutexLocker lock(&EarlierHandler::mutex());
        EarlierHandler::messages().clear();
    }
    const QtMessageHandler before = qInstallMessageHandler(&EarlierHandler::handler);
    struct RestoreHandler
    {
        QtMessageHandler handler;
        ~RestoreHandler() { qInstallMessageHandler(handler); }
    } restoreHandler{before};
    EngineRig rig;
    Engine *e = rig.engine.get();
    DeviceDelegat *f = rig.facade();
    Driverx *driver = e->getDevice()->getDriver();
    HardwareConnector *link = driver->getHardwareConnector();
    QObject receiver;
    // Link connections made, and connect sequences the driver core has ended.
    auto linkConnects = std::make_shared<std::atomic<int>>(0);
    auto results = std::make_shared<std::atomic<int>>(0);
    QObject::connect(
            link, &HardwareConnector::connectionToDeviceFinished_SIG, &receiver, [linkConnects] { ++*linkConnects; },
            Qt::DirectConnection);
    QObject::connect(
            driver, &Driverx::connectionFinished_SIG, &receiver, [results](ConnectionResult) { ++*results; },
            Qt::DirectConnection);
    // Each time the link is told its connection is configured: how many sequences had ended then.
    auto configuredAt = std::make_shared<testutil::Collected<int>>();
    link->configuredHoldPoint().set([configuredAt, results] { configuredAt->add(results->load()); });
    struct ClearHook
    {
        HoldPoint &point;
        ~ClearHook() { point.clear(); }
    } clearHook{link->configuredHoldPoint()};

    testutil::HoldGate pause(e->connectPauseHoldPoint());
    const int configuredBefore = rig.rec.configured;
    Q_EMIT e->connectToDevice_SIG(QHostAddress(QHostAddress::LocalHost), QString());
    ASSERT_TRUE(pause.waitHeld(60000));
    ASSERT_EQ(results->load(), 1);
    ASSERT_TRUE(f->isConnected());

    // As the controller selection disconnects; then Connect.
    Q_EMIT f->disconnectDevice_SIG();
    ASSERT_TRUE(testutil::waitUntil([&] { return !f->isConnected(); }, 30000));
    if (where == NewResultIn::ThePause) {
        // The device model connects while the engine's thread stands at the pause's start: the
        // new result waits in the engine's queue and comes inside the pause.
        Q_EMIT e->getDevice()->connectToDevice_SIG(QHostAddress(QHostAddress::LocalHost));
        ASSERT_TRUE(testutil::waitUntil([&] { return results->load() == 2; }, 60000));
        pause.release();
    } else {
        // Connect, which the engine takes in the pause. The new connection's sequence is held in
        // the device model's thread once its link has connected, until the first connection's
        // pause has ended and its configuration has begun.
        testutil::HoldGate sequence(driver->positionReportHoldPoint(),
                                    [linkConnects] { return linkConnects->load() >= 2; });
        Q_EMIT e->connectToDevice_SIG(QHostAddress(QHostAddress::LocalHost), QString());
        pause.release();
        ASSERT_TRUE(sequence.waitHeld(60000));
        ASSERT_EQ(results->load(), 1) << "the new connection's sequence ended before its hold";
        ASSERT_TRUE(testutil::waitUntil([&] { return EarlierHandler::saw(QStringLiteral("setting configuration")); },
                                        30000));
        sequence.release();
    }

    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                return results->load() == 2 && rig.rec.configured > configuredBefore
                       && !configuredAt->values().isEmpty();
            },
            60000));
    ASSERT_TRUE(testutil::waitUntil([&] { return e->isConnected() && rig.rec.sequenceEnds.load() > 0; }, 60000));
    // The first connection's handling has given way (and so has ended): nothing of it comes later.
    const QString dropped = where == NewResultIn::ThePause
                                    ? QStringLiteral("a newer connection came before this one's configuration")
                                    : QStringLiteral("a newer connection came during this one's configuration");
    EXPECT_TRUE(testutil::waitUntil([&] { return EarlierHandler::saw(dropped); }, 60000));
    // What the engine announced until then has reached this thread.
    QMetaObject::invokeMethod(
            e, [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_EQ(configuredAt->values(), QList<int>{2}) << "the link was told configured before the new connection's end";
    EXPECT_EQ(rig.rec.configured, configuredBefore + 1);
    EXPECT_EQ(rig.rec.sequenceEnds.load(), 1);
    EXPECT_TRUE(rig.rec.warnings.isEmpty()) << rig.rec.warnings.join('\n').toStdString();
    link->configuredHoldPoint().clear();

    // The new connection stands as any other.
    ASSERT_TRUE(rig.configureMachine());
    EXPECT_EQ(rig.enable(), int(EngineError::NoError)) << rig.rec.warnings.join('\n').toStdString();
    EXPECT_TRUE(rig.waitState(Idle));
    // And a disconnection and a reconnection after it configure once more.
    ASSERT_TRUE(rig.disconnect());
    const int endsBefore = rig.rec.sequenceEnds.load();
    ASSERT_TRUE(rig.connect());
    EXPECT_EQ(rig.rec.sequenceEnds.load(), endsBefore + 1);
    EXPECT_EQ(rig.rec.configured, configuredBefore + 2);
}

} // namespace

// A connection that ends inside the pause before its configuration (the engine is held at the
// pause's start while the controller selection drops the link) leaves that configuration without
// a connection, and the next connection's result may reach the engine inside that pause or inside
// the profile read that follows it, both of which run event loops. Either way the first
// connection, gone, is not configured: the new one is, once the first one's handling has
// returned. The link is told "configured" once, after the new connection's sequence has ended;
// the profile read is announced once, the new connection's sequence ends once, and the new
// connection then takes its settings and enables as any other.
TEST(EngineConnection, AConnectionLostInItsPauseNeverConfiguresTheNextOne)
{
    for (NewResultIn where : {NewResultIn::TheRead, NewResultIn::ThePause}) {
        SCOPED_TRACE(where == NewResultIn::TheRead ? "the new result inside the read" : "inside the pause");
        connectionLostInItsPause(where);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

#include "config/configlist.h"
#include "config/defaultconfig.h"
#include "scripting/kestrindebugger.h"
#include "scripting/remotedebugger.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "scripting/scripttestutil.h"

using Kestrin::Debugger;

namespace {

// The maker's support server, played by the test on loopback.
class SupportServer
{
public:
    SupportServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *next = server.nextPendingConnection())
                socket = next;
        });
    }
    quint16 port() const { return server.serverPort(); }
    bool waitConnected()
    {
        return testutil::waitUntil([this] { return socket != nullptr; });
    }
    void request(quint8 byte) { request(QByteArray(1, char(byte))); }
    void request(const QByteArray &bytes)
    {
        socket->write(bytes);
        socket->flush();
    }
    // Everything received so far, after waiting until it holds the text (or the time is up).
    QByteArray receivedWhen(const QByteArray &needle, int timeoutMs = 5000)
    {
        testutil::waitUntil(
                [&] {
                    if (socket)
                        received += socket->readAll();
                    return received.contains(needle);
                },
                timeoutMs);
        return received;
    }

    QTcpServer server;
    QTcpSocket *socket = nullptr;
    QByteArray received;
};

// A handler of the test's own, counting what reaches it.
std::atomic<int> g_ownHandlerCalls{0};
void ownHandler(QtMsgType, const QMessageLogContext &, const QString &)
{
    ++g_ownHandlerCalls;
}
void otherHandler(QtMsgType, const QMessageLogContext &, const QString &) { }

// The JSON objects of a stream of frames written back to back, told apart by their braces.
QList<QJsonObject> records(const QByteArray &stream)
{
    QList<QJsonObject> out;
    int depth = 0;
    int start = 0;
    bool inString = false;
    for (int i = 0; i < stream.size(); ++i) {
        const char c = stream.at(i);
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' && depth++ == 0) {
            start = i;
        } else if (c == '}' && --depth == 0) {
            out.append(QJsonDocument::fromJson(stream.mid(start, i - start + 1)).object());
        }
    }
    return out;
}

class DebuggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RemoteDebugger::clearPendingFrames();
        hub = std::make_unique<Debugger>();
        hub->setDebugInConsole(false);
        hub->setDebugToFile(false);
        hub->sendLogMask_SLOT(0x20 | 0x1C); // the program-start type switches
    }
    void TearDown() override
    {
        Debugger::uninstallMessageHandler();
        qInstallMessageHandler(nullptr);
        Debugger::releaseInstance(hub.get());
        hub->setDebugByTcp(false);
        hub.reset();
    }

    // The hub's link connected to the test's support server.
    void connectLink()
    {
        hub->remoteDebugger()->setServer(QStringLiteral("127.0.0.1"), support.port());
        hub->setDebugByTcp(true);
        hub->setDeviceConnected_SLOT(true);
        ASSERT_TRUE(support.waitConnected());
        ASSERT_TRUE(testutil::waitUntil([this] { return hub->isLinkConnected(); }));
    }

    SupportServer support;
    std::unique_ptr<Debugger> hub;
};

} // namespace

TEST_F(DebuggerTest, LogMaskSwitchesTheForwardedTypes)
{
    const QtMsgType types[] = {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg, QtFatalMsg};
    const struct
    {
        uchar mask;
        bool on[5];
    } cases[] = {
            {0x3F, {true, true, true, true, true}},
            {0x1F, {true, true, true, true, true}}, // no bit 0x20: no change
            {0x20, {false, false, false, false, false}},
            {0x24, {false, false, true, false, false}},
            {0x0F, {false, false, true, false, false}},
    };
    for (const auto &c : cases) {
        hub->sendLogMask_SLOT(c.mask);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Debugger::isTypeForwarded(types[i]), c.on[i]) << int(c.mask) << " type " << i;
    }
}

TEST_F(DebuggerTest, LinkIsWantedOnlyWithTheSwitchOnAndAControllerConnected)
{
    QSignalSpy connects(hub.get(), &Debugger::connect_SIG);
    QSignalSpy disconnects(hub.get(), &Debugger::disconnect_SIG);
    hub->setDebugByTcp(true);
    EXPECT_EQ(disconnects.count(), 1);
    hub->setDeviceConnected_SLOT(true);
    EXPECT_EQ(connects.count(), 1);
    hub->setDebugByTcp(false);
    EXPECT_EQ(disconnects.count(), 2);
    hub->setDeviceConnected_SLOT(false);
    EXPECT_EQ(disconnects.count(), 3);
    EXPECT_EQ(connects.count(), 1);
}

TEST_F(DebuggerTest, OffAndWithoutServerByDefault)
{
    std::unique_ptr<ConfigList> defaults(makeDefaultConfig(QStringLiteral("Engine"), 6));
    hub->setDebugByTcp(true);
    hub->setConfig(defaults.get());
    EXPECT_FALSE(Debugger::isDebugByTcp());
    EXPECT_FALSE(Debugger::isDebugInConsole());
    EXPECT_TRUE(hub->supportHost().isEmpty());
    // Switched on with a controller connected but no server set: nothing connects.
    hub->setDebugByTcp(true);
    hub->setDeviceConnected_SLOT(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(hub->remoteDebugger()->port(), RemoteDebugger::kDefaultPort);
    EXPECT_FALSE(hub->remoteDebugger()->isRetryTimerActive());
    EXPECT_EQ(support.socket, nullptr);
}

TEST_F(DebuggerTest, ConfigurationRoundTrip)
{
    auto tree = std::make_unique<ConfigList>(QStringLiteral("Engine"));
    auto *node = new ConfigList(QStringLiteral("debugger"));
    node->addChild(new ConfigList(QStringLiteral("debugInConsole"), QStringLiteral("True")));
    node->addChild(new ConfigList(QStringLiteral("debugToFile"), QStringLiteral("true")));
    node->addChild(new ConfigList(QStringLiteral("debugByTcpHost"), QStringLiteral(" support.example ")));
    node->addChild(new ConfigList(QStringLiteral("debugByTcpProfileExport"), QStringLiteral("true")));
    tree->addChild(node);
    QSignalSpy tcp(hub.get(), &Debugger::debugByTcpChanged_SIG);
    hub->setConfig(tree.get());
    EXPECT_FALSE(Debugger::isDebugInConsole());
    EXPECT_TRUE(Debugger::isDebugToFile());
    EXPECT_EQ(tcp.count(), 0); // no "debugByTcp": unchanged
    EXPECT_EQ(hub->supportHost(), QStringLiteral("support.example"));
    EXPECT_TRUE(hub->isProfileExportAllowed());
    std::unique_ptr<ConfigList> written(hub->getConfig());
    QStringList names;
    QStringList values;
    for (int i = 0; i < written->childCount(); ++i) {
        names << written->getChild(i)->getName();
        values << written->getChild(i)->getValue();
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("debugInConsole"), QStringLiteral("debugToFile"),
                                  QStringLiteral("debugByTcp"), QStringLiteral("debugByTcpHost"),
                                  QStringLiteral("debugByTcpProfileExport")}));
    EXPECT_EQ(values, (QStringList{QStringLiteral("false"), QStringLiteral("true"), QStringLiteral("false"),
                                   QStringLiteral("support.example"), QStringLiteral("true")}));
    hub->setDebugToFile(false);
}

TEST_F(DebuggerTest, MessagesBecomeUtf8RecordsOnTheLink)
{
    connectLink();
    Debugger::createInstance(hub.get());
    qInstallMessageHandler(&Debugger::messageHandler);
    qDebug("not forwarded yet");
    qWarning("gr\xc3\xbc\xc3\x9f \xf0\x9f\x98\x80");
    const QByteArray received = support.receivedWhen("\"War\"");
    qInstallMessageHandler(nullptr);
    EXPECT_FALSE(received.contains("not forwarded yet"));
    QJsonObject record;
    for (const QJsonObject &r : records(received)) {
        if (r.value(QStringLiteral("type")).toString() == QLatin1String("War"))
            record = r;
    }
    EXPECT_EQ(record.value(QStringLiteral("msg")).toString(),
              QStringLiteral("gr\u00fc\u00df ") + QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(record.value(QStringLiteral("type")).toString(), QStringLiteral("War"));
    EXPECT_EQ(record.keys(), (QStringList{QStringLiteral("file"), QStringLiteral("func"), QStringLiteral("line"),
                                          QStringLiteral("msg"), QStringLiteral("type")}));
}

TEST_F(DebuggerTest, UnwritableLogFileSuppressesTheRecord)
{
    connectLink();
    QTemporaryDir dir;
    Debugger::createInstance(hub.get());
    qInstallMessageHandler(&Debugger::messageHandler);
    hub->setDebugToFile(true);
    Debugger::setLogFilePath(dir.filePath(QStringLiteral("missing/kestrin.log")));
    qWarning("first");
    Debugger::setLogFilePath(dir.filePath(QStringLiteral("kestrin.log")));
    qWarning("s\xc3\xa9"
             "cond");
    const QByteArray received = support.receivedWhen("cond");
    qInstallMessageHandler(nullptr);
    hub->setDebugToFile(false);
    Debugger::setLogFilePath(QString());
    EXPECT_FALSE(received.contains("first"));
    const QByteArray file = testutil::readFile(dir.filePath(QStringLiteral("kestrin.log")));
    EXPECT_TRUE(file.endsWith(" : s\xc3\xa9"
                              "cond\r\n"))
            << file.constData();
}

TEST_F(DebuggerTest, SupportServerRequests)
{
    connectLink();
    hub->setInfoValue(QStringLiteral("software_n"), QStringLiteral("Kestrin"));
    hub->setGeneralValue(QStringLiteral("24v"), QStringLiteral("24.1"));
    // Requests from the support server are announced from the link's thread.
    testutil::ThreadSafeSpy general(hub.get(), &Debugger::generalFrameRequest_SIG);
    testutil::ThreadSafeSpy profile(hub.get(), &Debugger::getProfileDirectory_SIG);
    RemoteDebugger::enqueueFrame("{\"queued\":\"1\"}");
    // 0x60 and 0xA0 are log masks only, 0x0F is nothing, 0xC0 an info request.
    support.request(QByteArray("\x60\xA0\x0F\xC0", 4));
    const QByteArray info = support.receivedWhen("queued");
    EXPECT_EQ(info, "{\"software_n\":\"Kestrin\"}{\"queued\":\"1\"}");
    // 0xA0 switched every type off (applied in the hub's thread).
    EXPECT_TRUE(testutil::waitUntil([] { return !Debugger::isTypeForwarded(QtWarningMsg); }));
    support.request(0x90);
    ASSERT_TRUE(general.wait(30000));
    hub->sendGeneralFrame_SLOT();
    EXPECT_TRUE(support.receivedWhen("24.1").endsWith("{\"24v\":\"24.1\"}"));
    support.request(0x10); // export not allowed: the request goes nowhere
    QTest::qWait(200);
    EXPECT_EQ(profile.count(), 0);
    hub->setProfileExportAllowed(true);
    support.request(0x10);
    EXPECT_TRUE(profile.wait(30000));
}

TEST_F(DebuggerTest, ProfileExportLeavesOutEncipheredSectionsHiddenEntriesAndLinks)
{
    QTemporaryDir dir;
    const QDir profile(dir.path());
    profile.mkpath(QStringLiteral("my.dir"));
    ASSERT_TRUE(testutil::writeFile(profile.filePath(QStringLiteral("my.dir/a.py")), "print(1)\n"));
    ASSERT_TRUE(testutil::writeFile(profile.filePath(QStringLiteral(".secret")), "x"));
    ASSERT_TRUE(testutil::writeFile(profile.filePath(QStringLiteral("broken.xml")), "<not xml"));
    ASSERT_TRUE(testutil::writeFile(
            profile.filePath(QStringLiteral("config.xml")),
            "<Engine><configuration><screen>default</screen></configuration>"
            "<PasswordsManager encrypted=\"true\">CIPHERTEXT</PasswordsManager>"
            "<ExtMsgController><password encrypted=\"true\">MORECIPHER</password><ExtConnEnable>false</ExtConnEnable>"
            "</ExtMsgController></Engine>"));
    QFile::link(QDir::rootPath(), profile.filePath(QStringLiteral("escape")));

    const QJsonObject tree = Debugger::directoryToJson(dir.path());
    EXPECT_EQ(tree.keys(), (QStringList{QStringLiteral("config.xml"), QStringLiteral("my")}));
    EXPECT_EQ(tree.value(QStringLiteral("my")).toObject().keys(), QStringList{QStringLiteral("a.py")});
    const QByteArray config = QByteArray::fromBase64(tree.value(QStringLiteral("config.xml")).toString().toLatin1());
    EXPECT_TRUE(config.contains("<screen>default</screen>"));
    EXPECT_TRUE(config.contains("ExtConnEnable"));
    EXPECT_FALSE(config.contains("CIPHER"));
    EXPECT_FALSE(config.contains("PasswordsManager"));
    EXPECT_TRUE(Debugger::directoryToJson(profile.filePath(QStringLiteral("none"))).isEmpty());

    // Through the link, only while allowed.
    connectLink();
    hub->getProfileDirectory_SLOT(dir.path());
    EXPECT_EQ(RemoteDebugger::pendingFramesCount(), 0);
    hub->setProfileExportAllowed(true);
    hub->getProfileDirectory_SLOT(dir.path());
    const QByteArray frame = support.receivedWhen("compressDir");
    const QJsonObject sent = QJsonDocument::fromJson(frame).object();
    const QByteArray packed = QByteArray::fromBase64(sent.value(QStringLiteral("compressDir")).toString().toLatin1());
    EXPECT_EQ(QJsonDocument::fromJson(qUncompress(packed)).object(), tree);
}

TEST_F(DebuggerTest, FailedConnectionRetriesOnceUntilDisconnected)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    RemoteDebugger link;
    link.establishConnection_SLOT(); // no server: nothing happens
    QCoreApplication::processEvents();
    EXPECT_FALSE(link.isRetryTimerActive());
    link.setServer(QStringLiteral("127.0.0.1"), port);
    link.establishConnection_SLOT();
    ASSERT_TRUE(testutil::waitUntil([&] { return link.isRetryTimerActive(); }));
    link.disconnect_SLOT();
    EXPECT_FALSE(link.isRetryTimerActive());
}

TEST_F(DebuggerTest, HandlerIsInstalledOnceAndTheEarlierOneComesBack)
{
    qInstallMessageHandler(&ownHandler);
    Debugger::installMessageHandler();
    Debugger::installMessageHandler(); // a reconnection: still the one earlier handler kept
    EXPECT_TRUE(Debugger::isMessageHandlerInstalled());
    g_ownHandlerCalls = 0;
    qWarning("through the hub's handler");
    EXPECT_EQ(g_ownHandlerCalls.load(), 0);
    Debugger::uninstallMessageHandler();
    EXPECT_FALSE(Debugger::isMessageHandlerInstalled());
    qWarning("through the test's own again");
    EXPECT_EQ(g_ownHandlerCalls.load(), 1);
    Debugger::uninstallMessageHandler(); // nothing to take out

    // A handler installed over the hub's stays in place when the hub's is taken out.
    Debugger::installMessageHandler();
    qInstallMessageHandler(&otherHandler);
    Debugger::uninstallMessageHandler();
    EXPECT_EQ(qInstallMessageHandler(nullptr), &otherHandler);
}

// The forwarder is replaced and released while other threads log through the handler: no record
// is emitted on a deleted forwarder, and a release for another hub leaves it alone.
TEST_F(DebuggerTest, ForwarderReleasedWhileThreadsLog)
{
    connectLink();
    Debugger::installMessageHandler();
    Debugger other;
    std::atomic<bool> running{true};
    std::vector<std::unique_ptr<QThread>> loggers;
    for (int t = 0; t < 3; ++t) {
        loggers.emplace_back(QThread::create([&running, t] {
            while (running)
                qWarning("logger %d", t);
        }));
        loggers.back()->start();
    }
    for (int i = 0; i < 30; ++i) {
        Debugger::createInstance(hub.get());
        Debugger::releaseInstance(&other);
        EXPECT_TRUE(Debugger::hasInstance());
        QThread::msleep(2);
        Debugger::releaseInstance(hub.get());
        EXPECT_FALSE(Debugger::hasInstance());
    }
    Debugger::createInstance(hub.get());
    running = false;
    for (auto &l : loggers)
        ASSERT_TRUE(l->wait(10000));
    // Records still reach the link through the last forwarder.
    qWarning("the last record");
    EXPECT_TRUE(support.receivedWhen("the last record").contains("the last record"));
}

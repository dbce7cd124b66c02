#include "engine/engine.h"
#include "protocol/crc32.h"
#include "scripting/extmsgcontroller.h"
#include "scripting/scriptframe.h"
#include "scripting/tcpserver.h"
#include "support/holdgate.h"

#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "scripting/scripttestutil.h"

using scripttest::Collected;
using scripttest::RawClient;

namespace {

// A frame written out by hand, so the test does not lean on the encoder it checks.
QByteArray handFrame(const QByteArray &lengthDigits, const QByteArray &payloadUtf8)
{
    const QByteArray body = lengthDigits + ':' + payloadUtf8;
    return QByteArray::number(crc32(body), 16).rightJustified(8, '0') + body;
}

class ScriptServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scripttest::sharedEngine(); // lives in the test's thread, as the real one lives in its own
        controller = std::make_unique<ExtMsgController>(0, 0);
        ASSERT_TRUE(testutil::waitUntil([this] { return controller->tcpPort() != 0; }));
        port = controller->tcpPort();
        QObject::connect(
                controller.get(), &ExtMsgController::connectionEstablished_SIG, controller.get(),
                [this](int appNr, IpPort ipPort) { established.add(qMakePair(appNr, ipPort)); }, Qt::DirectConnection);
        QObject::connect(
                controller.get(), &ExtMsgController::pyConsoleChanged_SIG, controller.get(),
                [this](QString text) { console.add(text); }, Qt::DirectConnection);
        QObject::connect(
                controller.get(), &ExtMsgController::commandExecutorsCountChanged, controller.get(),
                [this](int count) { events.add(QStringLiteral("count %1").arg(count)); }, Qt::DirectConnection);
        QObject::connect(
                controller.get(), qOverload<IpPort, bool>(&ExtMsgController::scriptFinished_SIG), controller.get(),
                [this](IpPort, bool success) { events.add(QStringLiteral("finished ipport %1").arg(success)); },
                Qt::DirectConnection);
        QObject::connect(
                controller.get(), qOverload<StopActSource, bool>(&ExtMsgController::scriptFinished_SIG),
                controller.get(),
                [this](StopActSource stop, bool success) {
                    events.add(QStringLiteral("finished %1 %2").arg(actStopReasonText(stop.reason)).arg(success));
                },
                Qt::DirectConnection);
    }

    void enableExternal(const QString &password)
    {
        controller->setPassword(password);
        Q_EMIT controller->setExtConnEnable_SIG(true);
        ASSERT_TRUE(testutil::waitUntil([this] { return controller->isListeningExternal(); }));
        ASSERT_TRUE(
                testutil::waitUntil([this, &password] { return controller->isPasswordSet() == !password.isEmpty(); }));
        // The system-chosen port is kept, unless a parallel test's socket took it on another
        // address meanwhile; the server then lets the system choose again.
        port = controller->tcpPort();
    }

    // Connects, sends the request and waits until it is accepted.
    void connectAccepted(RawClient &client, int appNr = 0, int instance = 1, const QString &password = QString())
    {
        const int before = established.count();
        ASSERT_TRUE(client.connectTo(port));
        client.sendRequest(instance, appNr, QStringLiteral("externalProgram 0"), password);
        ASSERT_TRUE(established.waitCount(before + 1));
    }

    // The collectors are filled from the controller's thread: declared first, they outlive it.
    Collected<QPair<int, IpPort>> established;
    Collected<QString> console;
    Collected<QString> events;
    std::unique_ptr<ExtMsgController> controller;
    quint16 port = 0;
};

} // namespace

TEST_F(ScriptServerTest, FramesAreByteExactInBothDirections)
{
    RawClient client;
    connectAccepted(client);
    EXPECT_EQ(established.values().first().first, 0);
    EXPECT_EQ(established.values().first().second.port, client.localPort());

    client.sendRaw(handFrame("12", "isConnected:"));
    ASSERT_FALSE(client.nextReply().isNull());
    EXPECT_EQ(client.received(), handFrame("24", "commandExecuted:ok:False"));

    // é is one UTF-16 unit (two bytes), U+1D11E two units (four bytes); the unknown order comes
    // back in the reply, then the connection closes.
    const QByteArray order = "\xc3\xa9\xf0\x9d\x84\x9e";
    RawClient other;
    connectAccepted(other);
    other.sendRaw(handFrame("4", order + ":"));
    ASSERT_TRUE(other.waitClosed());
    EXPECT_EQ(other.received(), handFrame("43", "commandExecuted:Command not recognized: " + order));
    EXPECT_TRUE(events.waitCount(5));
    EXPECT_TRUE(events.values().contains(QStringLiteral("finished unknownPythonFunction 0")));
}

TEST_F(ScriptServerTest, FrameSentOneByteAtATimeIsAnswered)
{
    RawClient client;
    ASSERT_TRUE(client.connectTo(port));
    const QByteArray bytes = encodeScriptFrame(QStringLiteral("connectionRequest:1:0:externalProgram 0:"))
                             + encodeScriptFrame(QStringLiteral("getState:"));
    for (char byte : bytes) {
        client.sendRaw(QByteArray(1, byte));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(client.nextReply(), QStringLiteral("commandExecuted:ok:EStop"));
}

TEST_F(ScriptServerTest, WrongChecksumClosesTheConnectionUnanswered)
{
    RawClient client;
    connectAccepted(client);
    QByteArray frame = encodeScriptFrame(QStringLiteral("getState:"));
    frame[0] = frame.at(0) == '0' ? '1' : '0';
    client.sendRaw(frame);
    ASSERT_TRUE(client.waitClosed());
    EXPECT_TRUE(client.received().isEmpty());
}

TEST_F(ScriptServerTest, OversizedFrameClosesTheConnection)
{
    RawClient client;
    connectAccepted(client);
    client.sendRaw("00000000" + QByteArray::number(kMaxScriptFrameLength + 1) + ":");
    ASSERT_TRUE(client.waitClosed());
    EXPECT_TRUE(client.received().isEmpty());
}

TEST_F(ScriptServerTest, CommandBeforeRequestIsDroppedAndConnectionStaysOpen)
{
    RawClient client;
    ASSERT_TRUE(client.connectTo(port));
    client.send(QStringLiteral("connectionRequest:1:0:none 0")); // four parts: an ordinary command
    client.send(QStringLiteral("getState:"));
    EXPECT_TRUE(client.nextReply(500).isNull());
    EXPECT_FALSE(client.closed());
    client.sendRequest();
    ASSERT_TRUE(established.waitCount(1));
    client.send(QStringLiteral("getState:"));
    EXPECT_EQ(client.nextReply(), QStringLiteral("commandExecuted:ok:EStop"));
}

TEST_F(ScriptServerTest, ConsoleTextIsRelayedWithoutReply)
{
    RawClient client;
    connectAccepted(client);
    client.send(QStringLiteral("console:hello w\u00f6rld"));
    ASSERT_TRUE(console.waitCount(1));
    EXPECT_EQ(console.values().first(), QStringLiteral("hello w\u00f6rld"));
    EXPECT_TRUE(client.nextReply(300).isNull());
    client.send(QStringLiteral("isConnected:"));
    EXPECT_EQ(client.nextReply(), QStringLiteral("commandExecuted:ok:False"));
}

TEST_F(ScriptServerTest, ConsoleTextDoesNotHoldBackTheRemovalOfAnEndedConnection)
{
    // The main connection of a script slot: a closed socket alone does not end its executor,
    // the slot clears it once the script's process has ended.
    controller->scriptSlotStarted(7, ActSource(ActSourceType::scriptsEditorRunButton, 0));
    RawClient client;
    connectAccepted(client, 7, 1);
    const IpPort ipPort = established.values().first().second;
    client.send(QStringLiteral("console:last words"));
    ASSERT_TRUE(console.waitCount(1));
    client.socket().disconnectFromHost();
    ASSERT_TRUE(client.waitClosed());
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->getCommandExecutorsCount(), 1);
    Q_EMIT controller->scriptFinishedWithoutEndMessage_SIG(ipPort);
    ASSERT_TRUE(testutil::waitUntil([this] { return controller->getCommandExecutorsCount() == 0; }));
}

TEST_F(ScriptServerTest, SlotsMainConnectionEndsOnceBothItsSocketAndItsRunAreGone)
{
    for (bool socketFirst : {true, false}) {
        controller->scriptSlotStarted(8, ActSource(ActSourceType::scriptsEditorRunButton, 0));
        RawClient client;
        connectAccepted(client, 8, 1);
        if (socketFirst) {
            client.socket().disconnectFromHost();
            ASSERT_TRUE(client.waitClosed());
            QTest::qWait(200);
            EXPECT_EQ(controller->getCommandExecutorsCount(), 1); // the running slot ends it
            controller->scriptSlotEnded(8);
        } else {
            controller->scriptSlotEnded(8);
            QTest::qWait(200);
            EXPECT_EQ(controller->getCommandExecutorsCount(), 1); // its script may still talk
            client.socket().disconnectFromHost();
        }
        EXPECT_TRUE(testutil::waitUntil([this] { return controller->getCommandExecutorsCount() == 0; }))
                << (socketFirst ? "socket first" : "run first");
    }
}

TEST_F(ScriptServerTest, EndMessageFinishesClosesAndReportsInOrder)
{
    RawClient client;
    connectAccepted(client);
    client.send(QStringLiteral("scriptFinished"));
    ASSERT_TRUE(client.waitClosed());
    EXPECT_TRUE(client.received().isEmpty());
    ASSERT_TRUE(events.waitCount(4));
    EXPECT_EQ(events.values(),
              (QList<QString>{QStringLiteral("count 1"), QStringLiteral("count 0"), QStringLiteral("finished ipport 1"),
                              QStringLiteral("finished scriptFinishedCorrectly 1")}));
}

TEST_F(ScriptServerTest, ClosedSocketStopsAnOutsideProgramsExecutor)
{
    RawClient client;
    connectAccepted(client);
    client.socket().abort();
    ASSERT_TRUE(events.waitCount(4));
    EXPECT_EQ(events.values().at(1), QStringLiteral("count 0"));
    EXPECT_EQ(events.values().at(3), QStringLiteral("finished tcpSocketDisconnected 0"));
}

// Commands that wait without limit fill every pool thread; their connections close. Ending
// them must not need a pool thread of its own (there is none), and the next connection's
// command is answered.
TEST_F(ScriptServerTest, ClosedConnectionsReleaseTheWaitsThatFillThePool)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int oldMax = pool->maxThreadCount();
    constexpr int kWaits = 4;
    pool->setMaxThreadCount(kWaits);
    struct Restore
    {
        QThreadPool *pool;
        int max;
        ~Restore() { pool->setMaxThreadCount(max); }
    } restore{pool, oldMax};

    std::vector<std::unique_ptr<RawClient>> waiting;
    for (int i = 0; i < kWaits; ++i) {
        waiting.push_back(std::make_unique<RawClient>());
        connectAccepted(*waiting.back());
        waiting.back()->send(QStringLiteral("waitForSpindleSetSpeed:-1"));
    }
    ASSERT_TRUE(testutil::waitUntil([pool] { return pool->activeThreadCount() >= kWaits; }));
    for (auto &client : waiting)
        client->socket().abort();
    ASSERT_TRUE(testutil::waitUntil([this] { return controller->getCommandExecutorsCount() == 0; }, 30000));

    RawClient next;
    connectAccepted(next);
    next.send(QStringLiteral("getState:"));
    EXPECT_TRUE(next.nextReply().startsWith(QStringLiteral("commandExecuted:ok:")));
    // The waits did end, each with its connection.
    EXPECT_TRUE(testutil::waitUntil([pool] { return pool->activeThreadCount() == 0; }));
}

// The program-wide controller is stopped at the application's end from outside its threads:
// its connections close, nothing listens any more, and a second stop and the destruction after
// it change nothing.
TEST_F(ScriptServerTest, ShutdownClosesEveryConnectionAndStopsListening)
{
    RawClient client;
    connectAccepted(client);
    controller->shutdown();
    EXPECT_TRUE(client.waitClosed());
    RawClient late;
    EXPECT_TRUE(!late.connectTo(port) || late.waitClosed());
    controller->shutdown();
    controller.reset();
}

TEST_F(ScriptServerTest, TwoClientsOfOneHostAreToldApartByPort)
{
    RawClient first;
    RawClient second;
    connectAccepted(first);
    connectAccepted(second);
    EXPECT_NE(established.values().at(0).second, established.values().at(1).second);
    second.send(QStringLiteral("getProfileName:"));
    first.send(QStringLiteral("getState:"));
    EXPECT_EQ(first.nextReply(), QStringLiteral("commandExecuted:ok:EStop"));
    EXPECT_EQ(second.nextReply(), QStringLiteral("commandExecuted:ok:"));
    EXPECT_EQ(controller->getCommandExecutorsCount(), 2);
}

TEST_F(ScriptServerTest, LocalPeersNeedNoPassword)
{
    enableExternal(QStringLiteral("secret"));
    RawClient client;
    connectAccepted(client, 0, 1, QStringLiteral("anything"));
}

TEST_F(ScriptServerTest, OtherHostIsRefusedWhileExternalConnectionsAreOff)
{
    if (!scripttest::secondLoopbackUsable())
        GTEST_SKIP() << "127.0.0.2 is not usable here";
    controller->setPassword(QStringLiteral("secret"));
    ASSERT_TRUE(testutil::waitUntil([this] { return controller->isPasswordSet(); }));
    RawClient client(QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(client.connectTo(port));
    client.sendRequest(1, 0, QStringLiteral("externalProgram 0"), QStringLiteral("secret"));
    ASSERT_TRUE(client.waitClosed());
    EXPECT_TRUE(client.received().isEmpty());
    EXPECT_EQ(established.count(), 0);
}

TEST_F(ScriptServerTest, OtherHostNeedsTheRightNonEmptyPassword)
{
    if (!scripttest::secondLoopbackUsable())
        GTEST_SKIP() << "127.0.0.2 is not usable here";
    const QHostAddress otherHost(QStringLiteral("127.0.0.2"));
    const auto attempt = [&](const QString &password) {
        RawClient client(otherHost);
        EXPECT_TRUE(client.connectTo(port));
        client.sendRequest(1, 0, QStringLiteral("externalProgram 0"), password);
        client.send(QStringLiteral("getState:"));
        const QString reply = client.nextReply();
        return reply == QStringLiteral("commandExecuted:ok:EStop");
    };
    // Switched on without a password: still refused, also with an empty password.
    enableExternal(QString());
    EXPECT_FALSE(attempt(QString()));
    enableExternal(QStringLiteral("s\u00e9cret"));
    EXPECT_FALSE(attempt(QString()));
    EXPECT_FALSE(attempt(QStringLiteral("S\u00e9cret")));
    EXPECT_FALSE(attempt(QStringLiteral("s\u00e9cret ")));
    EXPECT_TRUE(attempt(QStringLiteral("s\u00e9cret")));
    EXPECT_EQ(established.count(), 1);
    Q_EMIT controller->setExtConnEnable_SIG(false);
    ASSERT_TRUE(testutil::waitUntil([this] { return !controller->isListeningExternal(); }));
    EXPECT_FALSE(attempt(QStringLiteral("s\u00e9cret")));
}

// The password of another host is checked off the thread that carries every message: while a
// row of wrong attempts waits for its checks, a local script's command is answered. The second
// check is held until the local answer has come, so the row is still waiting then however fast
// the checks run.
TEST_F(ScriptServerTest, RefusedAttemptsOfOtherHostsDoNotHoldUpLocalCommands)
{
    if (!scripttest::secondLoopbackUsable())
        GTEST_SKIP() << "127.0.0.2 is not usable here";
    enableExternal(QStringLiteral("secret"));
    std::atomic<int> checks{0};
    testutil::HoldGate secondCheck(controller->passwordCheckHoldPoint(), [&checks] { return ++checks == 2; });
    constexpr int kAttempts = 20;
    std::vector<std::unique_ptr<RawClient>> remote;
    for (int i = 0; i < kAttempts; ++i) {
        remote.push_back(std::make_unique<RawClient>(QHostAddress(QStringLiteral("127.0.0.2"))));
        ASSERT_TRUE(remote.back()->connectTo(port));
        remote.back()->sendRequest(1, 0, QStringLiteral("externalProgram 0"), QStringLiteral("wrong"));
        remote.back()->send(QStringLiteral("getState:"));
    }
    // One attempt has been checked, the others queue behind the held second check.
    ASSERT_TRUE(secondCheck.waitHeld(30000));

    RawClient local;
    connectAccepted(local);
    local.send(QStringLiteral("getState:"));
    ASSERT_TRUE(local.nextReply(30000).startsWith(QStringLiteral("commandExecuted:ok:")));
    int stillOpen = 0;
    for (auto &client : remote) {
        client->received();
        stillOpen += client->closed() ? 0 : 1;
    }
    // Checked on the message thread, the held check would have held the local request too.
    EXPECT_GE(stillOpen, kAttempts - 1);
    EXPECT_TRUE(secondCheck.isHeld());
    secondCheck.release();

    for (auto &client : remote) {
        EXPECT_TRUE(client->waitClosed(30000));
        EXPECT_TRUE(client->received().isEmpty()); // nothing they sent was answered
    }
    EXPECT_EQ(established.count(), 1);
}

// Password checks still queued when external connections are switched off, or when the
// controller itself goes: a right password behind a row of wrong ones is refused all the same,
// and the controller's end waits only for the check that runs, not for the queue.
TEST_F(ScriptServerTest, QueuedPasswordChecksEndWithTheSwitchOffAndTheController)
{
    if (!scripttest::secondLoopbackUsable())
        GTEST_SKIP() << "127.0.0.2 is not usable here";
    const QHostAddress otherHost(QStringLiteral("127.0.0.2"));
    for (const bool shutDown : {false, true}) {
        SCOPED_TRACE(shutDown ? "controller ends" : "external connections off");
        enableExternal(QStringLiteral("secret"));
        std::vector<std::unique_ptr<RawClient>> remote;
        for (int i = 0; i < 20; ++i) {
            remote.push_back(std::make_unique<RawClient>(otherHost));
            ASSERT_TRUE(remote.back()->connectTo(port));
            remote.back()->sendRequest(1, 0, QStringLiteral("externalProgram 0"), QStringLiteral("wrong"));
        }
        RawClient right(otherHost);
        ASSERT_TRUE(right.connectTo(port));
        right.sendRequest(1, 0, QStringLiteral("externalProgram 0"), QStringLiteral("secret"));
        right.send(QStringLiteral("getState:"));
        ASSERT_TRUE(remote.front()->waitClosed(30000));
        if (shutDown) {
            controller.reset();
        } else {
            Q_EMIT controller->setExtConnEnable_SIG(false);
            ASSERT_TRUE(testutil::waitUntil([this] { return !controller->isListeningExternal(); }));
        }
        EXPECT_TRUE(right.waitClosed(30000));
        EXPECT_TRUE(right.received().isEmpty());
        for (auto &client : remote)
            EXPECT_TRUE(client->waitClosed(30000));
        EXPECT_EQ(established.count(), 0);
    }
}

// A connection that goes while its password is checked leaves nothing behind, and one whose
// request is accepted afterwards has what it sent meanwhile answered in order.
TEST_F(ScriptServerTest, MessagesSentDuringThePasswordCheckFollowIt)
{
    if (!scripttest::secondLoopbackUsable())
        GTEST_SKIP() << "127.0.0.2 is not usable here";
    enableExternal(QStringLiteral("secret"));
    const QHostAddress otherHost(QStringLiteral("127.0.0.2"));
    {
        RawClient gone(otherHost);
        ASSERT_TRUE(gone.connectTo(port));
        gone.sendRequest(1, 0, QStringLiteral("externalProgram 0"), QStringLiteral("secret"));
        gone.socket().abort();
    }
    RawClient client(otherHost);
    ASSERT_TRUE(client.connectTo(port));
    client.sendRequest(1, 0, QStringLiteral("externalProgram 0"), QStringLiteral("secret"));
    client.send(QStringLiteral("console:one"));
    client.send(QStringLiteral("getProfileName:"));
    const QString reply = client.nextReply(30000);
    EXPECT_TRUE(reply.startsWith(QStringLiteral("commandExecuted:"))) << qPrintable(reply);
    EXPECT_EQ(console.values(), QList<QString>{QStringLiteral("one")});
    client.send(QStringLiteral("getState:"));
    EXPECT_TRUE(client.nextReply(30000).startsWith(QStringLiteral("commandExecuted:ok:")));
    EXPECT_TRUE(testutil::waitUntil([this] { return controller->getCommandExecutorsCount() == 1; }));
}

TEST_F(ScriptServerTest, SlotNumberIsClaimedOnlyForARunningSlotFromThisHost)
{
    RawClient early;
    ASSERT_TRUE(early.connectTo(port));
    early.sendRequest(2, 5, QStringLiteral("pyAction 9"));
    ASSERT_TRUE(early.waitClosed());

    const ActSource slotSource(ActSourceType::scriptsEditorRunButton, 0);
    controller->scriptSlotStarted(5, slotSource);
    RawClient claimed;
    ASSERT_TRUE(claimed.connectTo(port));
    claimed.sendRequest(2, 5, QStringLiteral("pyAction 9"));
    ASSERT_TRUE(established.waitCount(1));
    EXPECT_EQ(established.values().first().first, 5);
    const auto acts = controller->getCommandExecutorsActs();
    ASSERT_EQ(acts.size(), 1);
    EXPECT_EQ(acts.first()->getStartSource(), slotSource); // the slot's own record, not the request's

    if (scripttest::secondLoopbackUsable()) {
        enableExternal(QStringLiteral("secret"));
        RawClient remote(QHostAddress(QStringLiteral("127.0.0.2")));
        ASSERT_TRUE(remote.connectTo(port));
        remote.sendRequest(3, 5, QStringLiteral("python 5"), QStringLiteral("secret"));
        EXPECT_TRUE(remote.waitClosed());
    }

    controller->scriptSlotEnded(5);
    RawClient late;
    ASSERT_TRUE(late.connectTo(port));
    late.sendRequest(4, 5, QStringLiteral("python 5"));
    EXPECT_TRUE(late.waitClosed());
    EXPECT_EQ(established.count(), 1);
}

TEST_F(ScriptServerTest, RepeatedRequestIsHeldThenRefused)
{
    RawClient client;
    connectAccepted(client);
    QElapsedTimer clock;
    clock.start();
    client.sendRequest();
    ASSERT_TRUE(client.waitClosed(ExtMsgController::kHoldBackMs + 3000));
    EXPECT_GE(clock.elapsed(), ExtMsgController::kHoldBackMs - 200);
    EXPECT_EQ(established.count(), 1);
}

TEST_F(ScriptServerTest, RepeatedRequestEndsWithTheConnectionWhenTheExecutorGoesFirst)
{
    RawClient client;
    connectAccepted(client);
    QElapsedTimer clock;
    clock.start();
    client.sendRequest();
    client.send(QStringLiteral("scriptFinished"));
    ASSERT_TRUE(client.waitClosed());
    // Before the hold-back would have ended it (with room for a loaded machine).
    EXPECT_LT(clock.elapsed(), ExtMsgController::kHoldBackMs);
    // The held request came over the connection that has ended: it makes no new executor.
    QCoreApplication::processEvents();
    EXPECT_EQ(established.count(), 1);
    EXPECT_TRUE(testutil::waitUntil([this] { return controller->getCommandExecutorsCount() == 0; }));
}

TEST_F(ScriptServerTest, ListensOnLoopbackOnlyUntilExternalConnectionsAreOn)
{
    QHostAddress external;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
            external = address;
            break;
        }
    }
    RawClient v6;
    if (v6.connectTo(port, QHostAddress::LocalHostIPv6)) {
        v6.sendRequest();
        ASSERT_TRUE(established.waitCount(1));
        EXPECT_EQ(established.values().first().second.address, QHostAddress(QHostAddress::LocalHostIPv6));
    }
    if (external.isNull())
        GTEST_SKIP() << "no address other than loopback on this host";
    RawClient refused(external);
    EXPECT_FALSE(refused.connectTo(port, external));
    enableExternal(QStringLiteral("secret"));
    RawClient accepted(external);
    EXPECT_TRUE(accepted.connectTo(port, external));
    RawClient loopback; // listening on every address includes the loopback
    EXPECT_TRUE(loopback.connectTo(port));
}

TEST_F(ScriptServerTest, SystemChosenPortTakenElsewhereIsChosenAgainWhenListeningOnEveryAddress)
{
    if (!scripttest::secondLoopbackUsable())
        GTEST_SKIP() << "127.0.0.2 is not usable here";
    // Another program holds the loopback port on another address: listening on every address
    // cannot keep it, and the server takes a new port instead of listening nowhere.
    // A socket of a test running beside this one may hold the port there for a moment (an outgoing
    // connection's own port comes from the same range): that holder may go at any time, so the
    // case is only set up once this test holds the port itself.
    QTcpSocket holder;
    const bool held = testutil::waitUntil(
            [&] {
                return holder.bind(QHostAddress(QStringLiteral("127.0.0.2")), port, QAbstractSocket::DontShareAddress);
            },
            5000);
    if (!held) {
        ASSERT_EQ(holder.error(), QAbstractSocket::AddressInUseError) << holder.errorString().toStdString();
        GTEST_SKIP() << "port " << port << " stayed taken on 127.0.0.2 by another program";
    }
    const quint16 loopbackPort = port;
    enableExternal(QStringLiteral("secret"));
    EXPECT_NE(port, 0);
    EXPECT_NE(port, loopbackPort);
    RawClient client;
    connectAccepted(client, 0, 1, QStringLiteral("secret"));
}

/*
 * Exercises KestrinFinder over real UDP sockets on the loopback interface. The finder is driven by
 * emitting its own signals (bind, listen, external connections), and these take effect some time
 * later, so tests poll until the change shows. The ask helper plays the other program: it sends
 * one datagram and collects the replies. Tests that expect silence first wait for a valid question
 * to be answered, or have not switched listening on yet.
 */
#include "scripting/kestrinfinder.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <memory>

#include "scripting/scripttestutil.h"

namespace {

class FinderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        finder = std::make_unique<KestrinFinder>();
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The chosen
        // port is remembered, which lets a later test see that it has not moved.
        Q_EMIT finder->bind_SIG(0);
        ASSERT_TRUE(testutil::waitUntil([this] { return finder->boundPort() != 0; }));
        port = finder->boundPort();
    }

    // Sends the bytes from the given address and returns what comes back within the time.
    static QList<QByteArray> ask(quint16 port, const QByteArray &bytes,
                                 const QHostAddress &from = QHostAddress::LocalHost, int waitMs = 400)
    {
        QUdpSocket asker;
        EXPECT_TRUE(asker.bind(from, 0));
        asker.writeDatagram(bytes, QHostAddress::LocalHost, port);
        QList<QByteArray> answers;
        // The predicate returns false on purpose, so the wait lasts the full waitMs and gathers
        // late or repeated answers too. An empty list therefore means silence for that long, and
        // each call costs the whole time.
        testutil::waitUntil(
                [&] {
                    while (asker.hasPendingDatagrams())
                        answers.append(asker.receiveDatagram().data());
                    return false;
                },
                waitMs);
        return answers;
    }

    std::unique_ptr<KestrinFinder> finder;
    quint16 port = 0;
};

} // namespace

TEST_F(FinderTest, AnswersTheExactQuestionWithTheExactAnswer)
{
    // A datagram is eight checksum characters followed directly by the text. Both are written out
    // here, so a change of format cannot go unnoticed by altering sender and receiver together.
    const QByteArray question = "Is there Kestrin on this network";
    const QByteArray answer = "I am Kestrin";
    // The datagrams as another program on the network writes them.
    EXPECT_EQ(KestrinFinder::questionDatagram(), "52b9b33a" + question);
    EXPECT_EQ(KestrinFinder::answerDatagram(), "37a69d03" + answer);

    EXPECT_TRUE(ask(port, KestrinFinder::questionDatagram()).isEmpty()); // not answering yet
    Q_EMIT finder->listen_SIG(true);
    QList<QByteArray> answers;
    ASSERT_TRUE(testutil::waitUntil([&] {
        answers = ask(port, KestrinFinder::questionDatagram(), QHostAddress::LocalHost, 200);
        return !answers.isEmpty();
    }));
    // Compared as a list of one, so a second copy of the answer would fail as well.
    EXPECT_EQ(answers, QList<QByteArray>{KestrinFinder::answerDatagram()});
}

TEST_F(FinderTest, IgnoresMalformedDatagrams)
{
    Q_EMIT finder->listen_SIG(true);
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return !ask(port, KestrinFinder::questionDatagram(), QHostAddress::LocalHost, 200).isEmpty(); }));
    const QByteArray question = KestrinFinder::questionDatagram();
    // Each entry breaks one rule. The first turns 52b9b33a into 52B9B33A: the same number, but not
    // the same text, and that is enough to be ignored.
    const QByteArray malformed[] = {
            question.left(8).toUpper() + question.mid(8), // checksum digits must be lowercase
            "00000000" + question.mid(8),                 // wrong checksum
            question + "!",                               // other text
            question.left(7),                             // shorter than a checksum
            QByteArray(),
            KestrinFinder::answerDatagram(), // an answer is no question
    };
    for (const QByteArray &datagram : malformed)
        EXPECT_TRUE(ask(port, datagram).isEmpty()) << datagram.constData();
    // Still answering after all that.
    EXPECT_FALSE(ask(port, question).isEmpty());
}

TEST_F(FinderTest, AnswersOtherHostsOnlyWhileExternalConnectionsAreOn)
{
    if (!scripttest::secondLoopbackUsable())
        GTEST_SKIP() << "127.0.0.2 is not usable here";
    const QHostAddress otherHost(QStringLiteral("127.0.0.2"));
    Q_EMIT finder->listen_SIG(true);
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return !ask(port, KestrinFinder::questionDatagram(), QHostAddress::LocalHost, 200).isEmpty(); }));
    EXPECT_TRUE(ask(port, KestrinFinder::questionDatagram(), otherHost).isEmpty());
    Q_EMIT finder->setExtConnEnable_SIG(true);
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return !ask(port, KestrinFinder::questionDatagram(), otherHost, 200).isEmpty(); }));
}

TEST_F(FinderTest, AnnouncesAnAnswerWithItsSender)
{
    QHostAddress found;
    QObject::connect(
            finder.get(), &KestrinFinder::kestrinFound_SIG, finder.get(), [&found](QHostAddress host) { found = host; },
            Qt::DirectConnection);
    // listen_SIG is not emitted in this test: an incoming answer is announced even while the
    // finder does not reply to questions.
    ask(port, KestrinFinder::answerDatagram(), QHostAddress::LocalHost, 50);
    EXPECT_TRUE(testutil::waitUntil([&] { return !found.isNull(); }));
    EXPECT_TRUE(found.isEqual(QHostAddress::LocalHost, QHostAddress::ConvertV4MappedToIPv4));
}

TEST_F(FinderTest, SecondBindChangesNothing)
{
    // SetUp has already bound the socket. The questions below go to the remembered port, so a move
    // to a new one would leave them unanswered.
    Q_EMIT finder->bind_SIG(0);
    Q_EMIT finder->listen_SIG(true);
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return !ask(port, KestrinFinder::questionDatagram(), QHostAddress::LocalHost, 200).isEmpty(); }));
    EXPECT_EQ(finder->boundPort(), port);
}

#include "link/fakelogsource.h"
#include "link/ui/hnlogreceiver.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace testpeer;

namespace {

QStringList column(const QTableWidget *t, int c)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << t->item(r, c)->text();
    return out;
}

void click(HNLogReceiver &w, const char *name)
{
    QTest::mouseClick(w.findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
}

} // namespace

TEST(HNLogReceiverTest, StreamsFiltersAndSwitchesControllers)
{
    FakeUdpPeer probe(QHostAddress("127.0.0.9"), 0);
    ASSERT_TRUE(probe.isBound());
    FakeLogSource a("127.0.0.2", probe.port(), "a", 3); // types 0, 1, 2 at 1.000 .. 1.002 s
    FakeLogSource b("127.0.0.3", probe.port(), "b", 1);
    HNLogReceiver w(nullptr, probe.port());
    w.receiver()->setDiscoverAddresses({QHostAddress("127.0.0.2"), QHostAddress("127.0.0.3")});
    w.show();

    // Start with nothing listed goes to a null address: nothing reaches the controllers.
    click(w, "btnStart");
    click(w, "btnDiscover");
    ASSERT_TRUE(testutil::waitUntil([&] { return w.hostCombo()->count() == 2; }, AnswerWaitMs));
    w.hostCombo()->setCurrentIndex(w.hostCombo()->findText("127.0.0.3"));
    click(w, "btnStart");
    ASSERT_TRUE(testutil::waitUntil([&] { return w.logView()->rowCount() == 1; }, AnswerWaitMs));
    w.hostCombo()->setCurrentIndex(w.hostCombo()->findText("127.0.0.2"));
    EXPECT_EQ(w.logView()->rowCount(), 0); // a's stored messages only: none yet
    click(w, "btnStart");
    ASSERT_TRUE(testutil::waitUntil([&] { return w.logView()->rowCount() == 3; }, AnswerWaitMs));
    EXPECT_EQ(column(w.logView(), 0), QStringList({"1.000", "1.001", "1.002"}));
    EXPECT_EQ(column(w.logView(), 1), QStringList({"INF", "WRN", "ERR"}));
    EXPECT_EQ(column(w.logView(), 2), QStringList({"motion_task", "motion_task", "motion_task"}));
    EXPECT_EQ(w.logView()->item(1, 3)->background().color(), QColor(255, 255, 220));
    EXPECT_EQ(w.logView()->item(2, 0)->background().color(), QColor(255, 220, 220));
    EXPECT_EQ(w.logView()->item(0, 2)->background().color(), QColor(220, 255, 220));
    EXPECT_EQ(a.texts().count("LogStart"), 1);

    // More messages from a, sent to where a's stream goes.
    const Datagram start = a.peer.received().last();
    auto send = [&](quint32 time, quint8 type, const QByteArray &text) {
        a.peer.sendTo(logDatagram(time, type, "f", text), start.from, start.fromPort);
    };
    QTest::mouseClick(w.findChild<QCheckBox *>("cbLogWarn"), Qt::LeftButton);
    EXPECT_EQ(column(w.logView(), 1), QStringList({"INF", "ERR"}));
    send(123456, 1, "late warning");
    send(123457, 3, "type three");
    send(123458, 0, "info");
    ASSERT_TRUE(testutil::waitUntil([&] { return w.logView()->rowCount() == 3; }, AnswerWaitMs));
    EXPECT_EQ(column(w.logView(), 3).last(), "info");
    QList<LogMsg> stored;
    ASSERT_TRUE(w.receiver()->getHostMessages(QHostAddress("127.0.0.2"), stored));
    EXPECT_EQ(stored.size(), 6); // the type-3 message is stored but never shown
    QTest::mouseClick(w.findChild<QCheckBox *>("cbLogWarn"), Qt::LeftButton);
    EXPECT_EQ(column(w.logView(), 3), QStringList({"message 0", "message 1", "message 2", "late warning", "info"}));
    EXPECT_EQ(column(w.logView(), 0).at(3), "123.456");
    EXPECT_TRUE(w.grab().save(testutil::artefactPath("devicelogwindow.png")));

    // Clear empties the table and a's stored messages, not b's.
    click(w, "btnClear");
    EXPECT_EQ(w.logView()->rowCount(), 0);
    ASSERT_TRUE(w.receiver()->getHostMessages(QHostAddress("127.0.0.2"), stored));
    EXPECT_TRUE(stored.isEmpty());
    w.hostCombo()->setCurrentIndex(w.hostCombo()->findText("127.0.0.3"));
    EXPECT_EQ(column(w.logView(), 3), QStringList({"message 0"}));

    click(w, "btnStop");
    ASSERT_TRUE(testutil::waitUntil([&] { return a.texts().contains("LogStop"); }, AnswerWaitMs));
}

TEST(HNLogReceiverTest, TableKeepsTheNewestRows)
{
    HNLogReceiver w(nullptr, 9);
    w.hostCombo()->addItem("127.0.0.2");
    LogDeviceDescriptor device;
    device.address = QHostAddress("127.0.0.2");
    LogDeviceDescriptor other;
    other.address = QHostAddress("127.0.0.3");
    LogMsg m;
    w.newLogMessage_SLOT(&other, m); // another controller's message is not shown
    EXPECT_EQ(w.logView()->rowCount(), 0);
    for (int i = 0; i <= HNLogReceiver::kMaxRows; ++i) {
        m.timeMs = static_cast<uint32_t>(i);
        w.newLogMessage_SLOT(&device, m);
    }
    EXPECT_EQ(w.logView()->rowCount(), HNLogReceiver::kMaxRows);
    EXPECT_EQ(w.logView()->item(0, 0)->text(), "0.001");
}

// The MDI line on the whole engine: what it sends for a typed line, when its run button runs,
// which keys it takes from the field, and the history popup above the field; end to end, a typed
// line moves the simulated axes and comes back from the history.
#include "engine/mdihistory.h"
#include "machinewidgetrig.h"
#include "screen/mdihistorylistview.h"
#include "screen/mdilinewidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <gtest/gtest.h>

using machinewidgets::Rig;

namespace {

class MdiLineTest : public ::testing::Test
{
protected:
    Rig rig;
    // The MDI requests the widget sends (the engine takes them too).
    QSignalSpy sent{rig.engine(), &Engine::executeGCodes_SIG};
};

void type(MdiLineWidget &w, const QString &text)
{
    w.lineEdit()->setText(text);
}

TEST_F(MdiLineTest, FormIdsAndStoredDefaults)
{
    MdiLineWidget a(nullptr, rig.engine());
    MdiLineWidget b(nullptr, rig.engine());
    EXPECT_EQ(a.getId(), QStringLiteral("MdiLine_1"));
    EXPECT_EQ(b.getId(), QStringLiteral("MdiLine_2"));
    a.initJson();
    EXPECT_EQ(a.toJson().value("typeStr").toString(), QStringLiteral("MdiLineWidget"));
    EXPECT_TRUE(a.toJson().value("blockKeyEvents").toBool());
    EXPECT_EQ(a.objectName(), QStringLiteral("MdiLineWidget"));
    EXPECT_EQ(a.windowTitle(), QStringLiteral("Form"));

    auto *layout = qobject_cast<QHBoxLayout *>(a.layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->objectName(), QStringLiteral("horizontalLayout"));
    EXPECT_EQ(layout->contentsMargins().left(), 0);
    EXPECT_EQ(layout->contentsMargins().right(), 0);
    ASSERT_EQ(layout->count(), 3);
    EXPECT_EQ(layout->itemAt(0)->widget()->objectName(), QStringLiteral("label"));
    EXPECT_EQ(layout->itemAt(1)->widget(), a.lineEdit());
    EXPECT_EQ(layout->itemAt(2)->widget(), a.runButton());
    EXPECT_EQ(layout->stretch(0), 0);
    EXPECT_EQ(layout->stretch(1), 1);
    EXPECT_EQ(layout->stretch(2), 0);
    EXPECT_EQ(qobject_cast<QLabel *>(layout->itemAt(0)->widget())->text(), QStringLiteral("MDI"));
    EXPECT_EQ(a.lineEdit()->objectName(), QStringLiteral("mdiLE"));
    EXPECT_EQ(a.runButton()->objectName(), QStringLiteral("runMdiB"));
    EXPECT_TRUE(a.runButton()->text().isEmpty());
    EXPECT_FALSE(a.historyPopup()->isVisible());
    EXPECT_TRUE(a.historyPopup()->windowFlags() & Qt::Popup);
    const QMetaObject &mo = MdiLineWidget::staticMetaObject;
    QStringList slots;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        slots << QString::fromLatin1(mo.method(i).methodSignature());
    EXPECT_EQ(slots, (QStringList{"fromJson(QJsonObject)", "runMdiButtonClicked_SLOT()", "engineStateChanged_SLOT()",
                                  "itemSelected_SLOT(int)"}));
    const QMetaObject &popupMo = MdiHistoryListView::staticMetaObject;
    ASSERT_EQ(popupMo.methodCount() - popupMo.methodOffset(), 1);
    EXPECT_EQ(popupMo.method(popupMo.methodOffset()).methodSignature(), QByteArray("itemSelected_SIG(int)"));

    // A destroyed line gives its number back.
    {
        MdiLineWidget c(nullptr, rig.engine());
        EXPECT_EQ(c.getId(), QStringLiteral("MdiLine_3"));
    }
    MdiLineWidget d(nullptr, rig.engine());
    EXPECT_EQ(d.getId(), QStringLiteral("MdiLine_3"));
}

// The trimmed line goes out as a list of one line, operation -1, source kind 17 index 0, by the
// button and by Return or Enter; blank lines go nowhere; the field keeps the text as typed, all
// of it selected.
TEST_F(MdiLineTest, SendsTheTrimmedLineOnceAndSelectsTheField)
{
    MdiLineWidget w(nullptr, rig.engine());
    const struct
    {
        const char *typed;
        const char *sent; // null: nothing sent
    } rows[] = {
            {"", nullptr},
            {"    ", nullptr},
            {"\t \t", nullptr},
            {"G0 X1", "G0 X1"},
            {"  G1 X2 F100  ", "G1 X2 F100"},
            {"\tM3 S100\t", "M3 S100"},
    };
    for (int how = 0; how < 3; ++how) {
        for (const auto &r : rows) {
            SCOPED_TRACE(std::string(r.typed) + " by " + std::to_string(how));
            sent.clear();
            type(w, QString::fromLatin1(r.typed));
            if (how == 0)
                QTest::mouseClick(w.runButton(), Qt::LeftButton);
            else
                QTest::keyClick(w.lineEdit(), how == 1 ? Qt::Key_Return : Qt::Key_Enter);
            if (!r.sent) {
                EXPECT_TRUE(sent.isEmpty());
                continue;
            }
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent.at(0).at(0).toStringList(), QStringList{QString::fromLatin1(r.sent)});
            EXPECT_EQ(sent.at(0).at(1).toInt(), -1);
            const auto source = sent.at(0).at(2).value<ActSource>();
            EXPECT_EQ(int(source.type), 17);
            EXPECT_EQ(source.index, 0);
            EXPECT_EQ(w.lineEdit()->text(), QString::fromLatin1(r.typed));
            EXPECT_EQ(w.lineEdit()->selectedText(), QString::fromLatin1(r.typed));
        }
    }
    // The engine keeps what the MDI line sent as its history, newest last, each once.
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                return rig.engine()->getMdiHistory()->getLines() == QStringList({"G0 X1", "G1 X2 F100", "M3 S100"});
            },
            30000))
            << rig.engine()->getMdiHistory()->getLines().join('|').toStdString();
}

// The button runs only in E-stop and Idle and follows every state change; Return does nothing
// while it is disabled; the field stays enabled.
TEST_F(MdiLineTest, RunButtonFollowsTheEngineState)
{
    MdiLineWidget w(nullptr, rig.engine());
    EXPECT_EQ(rig.engine()->getState(), EStop);
    EXPECT_TRUE(w.runButton()->isEnabled());
    const struct
    {
        EngineState state;
        bool enabled;
    } rows[] = {{Idle, true}, {Trajectory, false}, {Idle, true}, {JOG, false}, {Idle, true}, {EStop, true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(int(r.state));
        ASSERT_TRUE(rig.setState(r.state));
        EXPECT_EQ(w.runButton()->isEnabled(), r.enabled);
        EXPECT_TRUE(w.lineEdit()->isEnabled());
        EXPECT_EQ(w.runButton()->toolTip().isEmpty(), r.enabled);
        if (!r.enabled) {
            sent.clear();
            type(w, QStringLiteral("G0 X1"));
            QTest::keyClick(w.lineEdit(), Qt::Key_Return);
            EXPECT_TRUE(sent.isEmpty());
        }
    }
}

// Down is swallowed; held-down keys (auto-repeat) reach the field unfiltered; other keys type.
TEST_F(MdiLineTest, KeyFilterTakesOnlyItsKeysAndNoRepeats)
{
    MdiLineWidget w(nullptr, rig.engine());
    // An Up with an empty history opens nothing. (Checked first: the Return below sends a line,
    // which the engine adds to the history in its own thread.)
    QTest::keyClick(w.lineEdit(), Qt::Key_Up);
    EXPECT_FALSE(w.historyPopup()->isVisible());

    type(w, QStringLiteral("G0 X1"));
    w.lineEdit()->setCursorPosition(2);
    QTest::keyClick(w.lineEdit(), Qt::Key_Down);
    EXPECT_EQ(w.lineEdit()->text(), QStringLiteral("G0 X1"));
    EXPECT_EQ(w.lineEdit()->cursorPosition(), 2);

    // A repeated Return is the field's own: it says returnPressed and nothing is sent.
    QSignalSpy returned(w.lineEdit(), &QLineEdit::returnPressed);
    sent.clear();
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(w.lineEdit(), &repeat);
    EXPECT_EQ(returned.size(), 1);
    EXPECT_TRUE(sent.isEmpty());
    // A first Return is the widget's: sent, and the field never sees it.
    QTest::keyClick(w.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(returned.size(), 1);
    EXPECT_EQ(sent.size(), 1);
}

// Up opens the history directly above the field, one row per line, the newest current; Escape
// closes it and leaves the field alone; Return copies the current row without running it.
TEST_F(MdiLineTest, HistoryPopupSitsAboveTheFieldWithTheNewestCurrent)
{
    MdiHistoryStrList *history = rig.engine()->getMdiHistory();
    for (const char *line : {"G0 X1", "G1 Y2 F100", "M5"})
        history->addLine(QString::fromLatin1(line));
    QWidget screen;
    screen.setGeometry(100, 300, 400, 60);
    auto *w = new MdiLineWidget(&screen, rig.engine());
    w->QWidget::setGeometry(10, 10, 380, 40);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    type(*w, QStringLiteral("typed"));
    EXPECT_FALSE(machinewidgets::saveShot(&screen, QStringLiteral("mdiline")).isEmpty());

    QTest::keyClick(w->lineEdit(), Qt::Key_Up);
    MdiHistoryListView *popup = w->historyPopup();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->model(), w->historyModel());
    EXPECT_EQ(w->historyModel()->stringList(), QStringList({"G0 X1", "G1 Y2 F100", "M5"}));
    EXPECT_EQ(popup->currentIndex().row(), 2);
    const QRect field = w->lineEdit()->geometry();
    const QPoint fieldTopLeft = w->mapToGlobal(field.topLeft());
    const int h = 3 * popup->sizeHintForRow(0) + 2 * popup->frameWidth();
    EXPECT_EQ(popup->geometry(), QRect(fieldTopLeft.x(), fieldTopLeft.y() - h, field.width() - 1, h));
    EXPECT_EQ(popup->geometry().bottom() + 1, fieldTopLeft.y());
    EXPECT_FALSE(machinewidgets::saveShot(popup, QStringLiteral("mdiline-history")).isEmpty());

    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(w->lineEdit()->text(), QStringLiteral("typed"));

    QTest::keyClick(w->lineEdit(), Qt::Key_Up);
    ASSERT_TRUE(popup->isVisible());
    QTest::keyClick(popup, Qt::Key_Up); // the list's own handling moves the current row
    sent.clear();
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(w->lineEdit()->text(), QStringLiteral("G1 Y2 F100"));
    EXPECT_TRUE(sent.isEmpty());

    // Rows outside the model only close the popup.
    QTest::keyClick(w->lineEdit(), Qt::Key_Up);
    w->itemSelected_SLOT(3);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(w->lineEdit()->text(), QStringLiteral("G1 Y2 F100"));
}

// The engine keeps the newest 20 lines; the popup shows all of them with the newest current.
TEST_F(MdiLineTest, HistoryOfTwentyWithTheNewestCurrent)
{
    MdiLineWidget w(nullptr, rig.engine());
    for (int i = 1; i <= 25; ++i) {
        type(w, QStringLiteral("G0 X%1").arg(i));
        QTest::keyClick(w.lineEdit(), Qt::Key_Return);
    }
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                return rig.engine()->getMdiHistory()->getLines().size() == 20
                       && rig.engine()->getMdiHistory()->getLines().last() == "G0 X25";
            },
            // Each line is a whole MDI request in the engine's thread: under a sanitizer on a
            // loaded machine the 25 take tens of seconds.
            120000));
    w.show();
    QTest::keyClick(w.lineEdit(), Qt::Key_Up);
    ASSERT_TRUE(w.historyPopup()->isVisible());
    ASSERT_EQ(w.historyModel()->rowCount(), 20);
    EXPECT_EQ(w.historyModel()->stringList().first(), QStringLiteral("G0 X6"));
    EXPECT_EQ(w.historyPopup()->currentIndex().data().toString(), QStringLiteral("G0 X25"));
    w.itemSelected_SLOT(-1);
    EXPECT_FALSE(w.historyPopup()->isVisible());
}

// On the simulator: a line typed and run moves the axes; the history brings it back; run again
// it is still one line of the history.
TEST_F(MdiLineTest, TypedLineMovesTheSimulatedAxesAndComesBackFromTheHistory)
{
    ASSERT_TRUE(rig.readyToRun());
    MdiLineWidget w(nullptr, rig.engine());
    w.show();
    EXPECT_TRUE(w.runButton()->isEnabled());
    type(w, QStringLiteral("  G0 X1 Y0.5  "));
    QTest::mouseClick(w.runButton(), Qt::LeftButton);
    // While the line runs the button waits.
    ASSERT_TRUE(testutil::waitUntil([&] { return !w.runButton()->isEnabled(); }, 30000));
    ASSERT_TRUE(rig.rig.waitState(Idle, 30000));
    // The engine's state is read at once; the widget hears of it through a queued signal.
    EXPECT_TRUE(testutil::waitUntil([&] { return w.runButton()->isEnabled(); }, 30000));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.rig.standsAt(Vector6(1, 0.5, 0, 0, 0, 0)); }, 30000));

    type(w, QStringLiteral("G0 X0"));
    QTest::keyClick(w.lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rig.standsAt(Vector6(0, 0.5, 0, 0, 0, 0)); }, 30000));
    ASSERT_TRUE(rig.rig.waitState(Idle, 30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return w.runButton()->isEnabled(); }, 30000));

    // Up, then Up once more in the popup, then Return: the first line, which Return runs again.
    QTest::keyClick(w.lineEdit(), Qt::Key_Up);
    ASSERT_TRUE(w.historyPopup()->isVisible());
    QTest::keyClick(w.historyPopup(), Qt::Key_Up);
    QTest::keyClick(w.historyPopup(), Qt::Key_Return);
    EXPECT_EQ(w.lineEdit()->text(), QStringLiteral("G0 X1 Y0.5"));
    QTest::keyClick(w.lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.rig.standsAt(Vector6(1, 0.5, 0, 0, 0, 0)); }, 30000));
    EXPECT_EQ(rig.engine()->getMdiHistory()->getLines(), QStringList({"G0 X0", "G0 X1 Y0.5"}));
}

} // namespace

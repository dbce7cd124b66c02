// Where the operator's messages and questions open, on a virtual display with a window manager
// (ctest MessagePlaces_*: tests/support/run-with-window-manager.sh starts Xvfb and openbox). The
// places are the X server's, read with xwininfo and xprop: the frame the window manager drew
// around the window where it stands, not what the program believes. Offscreen these tests skip.
#include "engine/enginerig.h"

#include "base/ui/windowfit.h"
#include "engine/engine.h"
#include "mainwindow/deviceselectiondialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "screen/screenmanager.h"
#include "support/programwindows.h"
#include "support/testutil.h"
#include "support/windowmanager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

using namespace enginetest;

namespace messageplaces {

using wmtest::rectText;
using wmtest::underWindowManager;
using wmtest::XPlace;
using wmtest::xPlace;

// Waits until the window manager manages the shown window, then gives it and the program the
// time to have their say (the program's screen guard moved new windows in the first tenth of a
// second) and reads where the window stands.
XPlace settledPlace(const QWidget *w)
{
    if (!testutil::waitUntil([w] { return w->isVisible() && xPlace(w).managed; }, 30000))
        return XPlace();
    QTest::qWait(500);
    return xPlace(w);
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The next main window stands away from the screen's corner, two thirds of its size.
void storeMainWindowPlace(QPoint pos)
{
    const QRect area = available();
    QSettings().setValue(QStringLiteral("MainWindow/size"), QSize(area.width() * 2 / 3, area.height() * 2 / 3));
    QSettings().setValue(QStringLiteral("MainWindow/pos"), pos);
}

// The message collector opens over the main window, at the top of its contents below the menus,
// across its middle. It opened at the screen's top-left corner, over the File and Configuration
// menus, every time after the operator had closed it once.
void expectOverTheMainWindowsTop(const XPlace &collector, const XPlace &main, int menuHeight)
{
    const QRect frame = collector.frameRect();
    EXPECT_TRUE(main.frameRect().contains(frame))
            << "collector " << rectText(frame) << " outside the main window " << rectText(main.frameRect());
    EXPECT_LE(std::abs(frame.center().x() - main.contents.center().x()), 2)
            << "collector " << rectText(frame) << " not across the middle of " << rectText(main.contents);
    EXPECT_EQ(collector.contents.top() - collector.frame.top(), main.contents.top() + menuHeight)
            << "collector " << rectText(frame) << " not below the menus of " << rectText(main.contents);
}

} // namespace messageplaces

namespace mp = messageplaces;

TEST(MessagePlaces, TheMessageWindowOpensOverTheMainWindowEachTimeItIsOpened)
{
    if (!mp::underWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    EngineRig rig;
    const QRect area = mp::available();
    mp::storeMainWindowPlace(QPoint(area.width() / 6, area.height() / 8));
    MainWindow main(nullptr, rig.engine.get());
    programwindows::answerQuietly(main);
    main.show();
    main.setEnabled(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const mp::XPlace window = mp::settledPlace(&main);
    ASSERT_TRUE(window.managed) << "the main window was not framed";
    ASSERT_GT(window.contents.left() - window.frame.left(), 0);

    // The first message, and the messages after each close of the window.
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE(opening);
        main.warningMB(QStringLiteral("Warning"), QStringLiteral("message %1").arg(opening));
        QPointer<MultiMessageBox> collector = main.messageCollector();
        ASSERT_TRUE(collector);
        const mp::XPlace place = mp::settledPlace(collector);
        ASSERT_TRUE(place.managed) << "the message window was not framed";
        mp::expectOverTheMainWindowsTop(place, mp::xPlace(&main), main.menuWidget()->height());
        EXPECT_TRUE(
                collector->grab().save(testutil::artefactPath(QStringLiteral("message-place-%1.png").arg(opening))));
        collector->close();
        ASSERT_TRUE(testutil::waitUntil([&] { return !collector; }, 30000));
    }
}

// At Change Profile the main window is hidden while the profile is chosen, and the engine says
// that settings changed without a controller are not saved; the controller selection comes up
// over the main window afterwards. The message window opens where the main window was, as wide as
// its text needs at a readable line length, and leaves the controller selection's rows free: on a
// 1366 x 768 screen it was the whole screen wide and covered them.
TEST(MessagePlaces, AtAProfileChangeTheMessageIsNoWiderThanItsTextAndLeavesTheControllerSelectionFree)
{
    if (!mp::underWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    EngineRig rig;
    // The first start's window: the screen's size.
    MainWindow main(nullptr, rig.engine.get());
    programwindows::answerQuietly(main);
    main.show();
    main.setEnabled(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const mp::XPlace window = mp::settledPlace(&main);
    ASSERT_TRUE(window.managed) << "the main window was not framed";

    main.hide();
    main.warning_SLOT(Engine::unsavedSettingsText());
    QPointer<MultiMessageBox> collector = main.messageCollector();
    ASSERT_TRUE(collector);
    const mp::XPlace place = mp::settledPlace(collector);
    ASSERT_TRUE(place.managed) << "the message window was not framed";
    mp::expectOverTheMainWindowsTop(place, window, main.menuWidget()->height());
    // No wider than its text needs: the text breaks into lines of at most 80 characters, and the
    // window has no room beside its message.
    auto *scroll = collector->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    QList<QLabel *> labels = scroll->widget()->findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 2);
    QLabel *text = labels.at(1);
    EXPECT_GT(text->height(), 3 * text->fontMetrics().lineSpacing()) << "the text is not broken into lines";
    EXPECT_LE(text->width(), 80 * text->fontMetrics().averageCharWidth() + 2 * text->margin());
    EXPECT_LE(scroll->viewport()->width(), scroll->widget()->sizeHint().width())
            << "a message " << scroll->widget()->sizeHint().width() << " wide in a window of "
            << mp::rectText(collector->geometry());
    // Whole, without scrolling.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);

    // The profile chosen: the main window comes back and the controller selection opens over it.
    main.show();
    DeviceSelectionDialog *selection = main.deviceSelectionDialog();
    selection->show();
    const mp::XPlace selectionPlace = mp::settledPlace(selection);
    ASSERT_TRUE(selectionPlace.managed) << "the controller selection was not framed";
    auto *table = selection->findChild<QTableWidget *>();
    ASSERT_NE(table, nullptr);
    QWidget *rows = table->viewport();
    const QRect rowsOnScreen(selectionPlace.contents.topLeft() + rows->mapTo(selection, QPoint(0, 0)), rows->size());
    const mp::XPlace messages = mp::xPlace(collector);
    EXPECT_FALSE(messages.frameRect().intersects(rowsOnScreen))
            << "the message window " << mp::rectText(messages.frameRect()) << " covers the controller selection's rows "
            << mp::rectText(rowsOnScreen);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
            testutil::artefactPath(QStringLiteral("message-at-profile-change-%1x%2.png")
                                           .arg(mp::available().width())
                                           .arg(mp::available().height()))));
    selection->reject();
    collector->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The close question ("Close Kestrin ?") stands over the main window at every close: it came at the
// screen's top-left corner in 7 of 16 closes.
TEST(MessagePlaces, TheCloseQuestionOpensOverTheMainWindowAtEveryClose)
{
    if (!mp::underWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    EngineRig rig;
    const QRect area = mp::available();
    mp::storeMainWindowPlace(QPoint(area.width() / 5, area.height() / 6));
    MainWindow main(nullptr, rig.engine.get());
    programwindows::answerQuietly(main);
    qApp->installEventFilter(&main);
    main.show();
    main.setEnabled(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const mp::XPlace window = mp::settledPlace(&main);
    ASSERT_TRUE(window.managed) << "the main window was not framed";

    // Each question is read once the window manager has framed it and half a second has passed,
    // then answered No: the program stays.
    QList<mp::XPlace> questions;
    QPointer<QMessageBox> asked;
    QElapsedTimer managedSince;
    QTimer answerer;
    answerer.setInterval(50);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible() || !box->button(QMessageBox::No))
                continue;
            if (asked != box) {
                asked = box;
                managedSince.invalidate();
            }
            if (!managedSince.isValid()) {
                if (mp::xPlace(box).managed)
                    managedSince.start();
                return;
            }
            if (managedSince.elapsed() < 500)
                return;
            questions << mp::xPlace(box);
            box->button(QMessageBox::No)->click();
            return;
        }
    });
    answerer.start();
    constexpr int kCloses = 16;
    for (int close = 0; close < kCloses; ++close) {
        const int answered = questions.size();
        QTimer::singleShot(0, &main, [&main] { main.close(); });
        ASSERT_TRUE(testutil::waitUntil([&] { return questions.size() > answered; }, 60000)) << "close " << close;
        ASSERT_TRUE(testutil::waitUntil([&] { return !asked; }, 30000));
        ASSERT_TRUE(main.isVisible());
    }
    answerer.stop();
    qApp->removeEventFilter(&main);
    int over = 0;
    for (const mp::XPlace &question : qAsConst(questions)) {
        const QRect frame = question.frameRect();
        const bool centred = window.frameRect().contains(frame)
                             && (frame.center() - window.contents.center()).manhattanLength() <= 40;
        if (centred)
            ++over;
        else
            ADD_FAILURE() << "question at " << mp::rectText(frame) << ", the main window at "
                          << mp::rectText(window.frameRect());
    }
    EXPECT_EQ(over, kCloses);
}

// The screen guard moves a window into the screen from where it stands, not from where the window
// manager reports it for a moment while it places it (around the place the window was made at, its
// frame past the screen's corner; under load the moment outlasted a turn of the guard's timer): a
// dialog the program placed and that is reported elsewhere is left to the window manager and ends
// where it was asked to stand; one asked to stand past the screen's edge is moved inside.
TEST(MessagePlaces, TheScreenGuardJudgesAWindowPlacedByTheProgramByThePlaceItWasGiven)
{
    if (!mp::underWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    EngineRig rig;
    MainWindow main(nullptr, rig.engine.get());
    programwindows::answerQuietly(main);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(mp::settledPlace(&main).managed);
    const QRect area = mp::available();
    QDialog question(&main);
    question.resize(240, 120);
    const QRect asked = windowfit::placeOver(&question, main.geometry(), Qt::AlignCenter);
    ASSERT_TRUE(area.contains(asked));
    question.show();
    // Reported elsewhere before the guard has seen the window where it was asked to stand, as in
    // the window manager's moment, past the screen's corner.
    const QPoint elsewhere = area.topLeft() + QPoint(-5, -5);
    question.setGeometry(QRect(elsewhere, question.size()));
    mp::XPlace place = mp::settledPlace(&question);
    ASSERT_TRUE(place.managed);
    EXPECT_EQ(place.contents.topLeft(), question.geometry().topLeft());
    EXPECT_EQ(question.geometry().topLeft(), elsewhere) << "the guard moved the window from the reported place";
    // The window manager's word: the window stands where it was asked to.
    question.setGeometry(asked);
    place = mp::settledPlace(&question);
    EXPECT_EQ(place.contents, asked) << mp::rectText(place.contents);
    question.hide();

    // Asked to stand past the screen's right edge: moved inside, frame and all.
    QDialog wide(&main);
    wide.setGeometry(QRect(area.right() - 50, area.top() + 100, 240, 120));
    wide.show();
    ASSERT_TRUE(testutil::waitUntil([&] { return area.contains(mp::xPlace(&wide).frameRect()); }, 30000))
            << mp::rectText(mp::xPlace(&wide).frameRect());
    EXPECT_EQ(wide.size(), QSize(240, 120));
}

// What the operator must answer or read stands in front and whole, on a virtual display with a
// window manager (ctest WindowsInFront_*: tests/support/run-with-window-manager.sh starts Xvfb and
// openbox). The settings window is held above the other windows; every window opened while it is
// up comes in front of it, as the window manager stacks them (_NET_CLIENT_LIST_STACKING), the
// pointer over it reaches it and the operator's click and Escape answer it; the settings window
// leaves the screen's E-stop in sight; the message window is as wide as its widest message; the
// settings window takes the room its pages need in another language. Offscreen these tests skip.
#include "engine/enginerig.h"

#include "base/ui/windowfit.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "engine/engine.h"
#include "mainwindow/deviceselectiondialog.h"
#include "mainwindow/languagemenu.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "screen/screenmanager.h"
#include "settings/configwindow.h"
#include "settings/workoffsets.h"
#include "support/programwindows.h"
#include "support/shippeddata.h"
#include "support/testutil.h"
#include "support/windowmanager.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace enginetest;

namespace infront {

using wmtest::idOf;
using wmtest::rectText;
using wmtest::run;
using wmtest::underWindowManager;

QString screenSize()
{
    const QSize s = QGuiApplication::primaryScreen()->geometry().size();
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// The managed windows from the bottom of the stack to its top, as the window manager keeps them.
QList<WId> stacking()
{
    QList<WId> ids;
    const QString out
            = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("0x[0-9a-fA-F]+")).globalMatch(out);
    while (it.hasNext())
        ids << WId(it.next().captured(0).toULongLong(nullptr, 16));
    return ids;
}

bool stackedAbove(const QWidget *upper, const QWidget *lower)
{
    const QList<WId> order = stacking();
    const int u = order.indexOf(idOf(upper)), l = order.indexOf(idOf(lower));
    return u >= 0 && l >= 0 && u > l;
}

// The window manager manages the window: it has put its frame around it.
bool managed(const QWidget *w)
{
    return w && w->isVisible() && idOf(w) && wmtest::xPlace(w).managed;
}

// The frame around the window as the X server has it.
QRect xFrame(const QWidget *w)
{
    return wmtest::xPlace(w).frameRect();
}

WId hexOrDecimal(const QString &text)
{
    return WId(text.startsWith(QLatin1String("0x")) ? text.mid(2).toULongLong(nullptr, 16) : text.toULongLong());
}

// The window of the root's children that holds `id`: the window manager's frame around a client.
WId topOf(WId id)
{
    for (int depth = 0; id && depth < 16; ++depth) {
        const QString tree = run(QStringLiteral("xwininfo"),
                                 {QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(id)});
        const QRegularExpressionMatch root
                = QRegularExpression(QStringLiteral("Root window id: (0x[0-9a-fA-F]+)")).match(tree);
        const QRegularExpressionMatch parent
                = QRegularExpression(QStringLiteral("Parent window id: (0x[0-9a-fA-F]+)")).match(tree);
        if (!root.hasMatch() || !parent.hasMatch())
            return 0;
        if (parent.captured(1) == root.captured(1))
            return id;
        id = hexOrDecimal(parent.captured(1));
    }
    return 0;
}

// The pointer moved to `at` (screen coordinates): the frame of the window a click there reaches.
WId reachedAt(QPoint at)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("WINDOW=(\\d+)"))
                                              .match(run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"),
                                                                                     QStringLiteral("--shell")}));
    return m.hasMatch() ? m.captured(1).toULongLong() : 0;
}

bool reaches(const QWidget *w, QPoint at)
{
    const WId frame = topOf(idOf(w));
    return frame && reachedAt(at) == frame;
}

// The operator's click (through the X server, where the window manager's stacking decides who
// gets it) and key.
void click(QPoint at)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                    QStringLiteral("click"), QStringLiteral("1")});
}

void key(const QString &name)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
}

QPoint globalCentre(const QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}

// The screen's E-stop as the operator sees it: the part of it not clipped away, on the screen.
QRect estopOnScreen(MainWindow &main)
{
    const QList<QWidget *> buttons = main.screenManager()->estopButtons();
    if (buttons.isEmpty() || !buttons.first()->isVisible())
        return QRect();
    QWidget *estop = buttons.first();
    const QRect seen = estop->visibleRegion().boundingRect();
    return seen.isEmpty() ? QRect() : QRect(estop->mapToGlobal(seen.topLeft()), seen.size());
}

// A window the operator opens while the settings window is up, watched from a timer (so also from
// inside a dialog's own event loop): once the window manager manages it, whether it is stacked
// above the settings window and whether the pointer over its middle reaches it; then the
// operator's answer, and whether the window went with it.
class FrontCheck : public QObject
{
public:
    FrontCheck(QWidget *settings, std::function<QWidget *()> find, std::function<void(QWidget *)> answer)
        : m_settings(settings), m_find(std::move(find)), m_answer(std::move(answer))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start(50);
    }

    bool seen = false, inFront = false, reached = false, answered = false;
    QString name;

private:
    void tick()
    {
        if (seen) {
            answered = !m_window || !m_window->isVisible();
            if (answered)
                m_timer.stop();
            return;
        }
        QWidget *w = m_find ? m_find() : nullptr;
        if (!w || !managed(w))
            return;
        seen = true;
        m_window = w;
        name = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->windowTitle();
        // The window manager stacks the window as it maps it; a window beneath stays beneath.
        inFront = testutil::waitUntil([&] { return m_window && stackedAbove(m_window, m_settings); }, 10000);
        if (!m_window)
            return;
        reached = reaches(m_window, globalCentre(m_window));
        m_window->grab().save(
                testutil::artefactPath(QStringLiteral("in-front-%1-%2.png")
                                               .arg(screenSize(), QString::fromLatin1(w->metaObject()->className()))));
        m_answer(m_window);
    }

    QPointer<QWidget> m_settings;
    std::function<QWidget *()> m_find;
    std::function<void(QWidget *)> m_answer;
    QPointer<QWidget> m_window;
    QTimer m_timer;
};

template<class T>
std::function<QWidget *()> visibleWindowOf()
{
    return []() -> QWidget * {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<T *>(w) && w->isVisible())
                return w;
        }
        return nullptr;
    };
}

// The operator's way to close a window with the keyboard: a click into it (inside its contents'
// corner, where no control of these windows acts on a click), then Escape.
void clickIntoAndEscape(QWidget *w)
{
    click(w->mapToGlobal(QPoint(3, 3)));
    QTest::qWait(200);
    key(QStringLiteral("Escape"));
}

// A click on the button of a question.
std::function<void(QWidget *)> clickButton(QMessageBox::StandardButton which)
{
    return [which](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (QAbstractButton *button = box ? box->button(which) : nullptr)
            click(globalCentre(button));
    };
}

// A main window on the engine rig, shown and managed by the window manager, with the settings
// window as the operator opens it.
struct Program
{
    Program()
    {
        qRegisterMetaType<QList<QString>>("QList<QString>");
        main = std::make_unique<MainWindow>(nullptr, rig.engine.get());
        qApp->installEventFilter(main.get());
        programwindows::answerQuietly(*main);
        main->show();
        main->setEnabled(true);
        shown = QTest::qWaitForWindowExposed(main.get())
                && testutil::waitUntil([&] { return managed(main.get()); }, 30000);
    }
    ~Program()
    {
        qApp->removeEventFilter(main.get());
        if (ConfigWindow *w = settings())
            w->close();
        if (MultiMessageBox *box = main->messageCollector())
            box->close();
        main->deviceSelectionDialog()->hide();
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ConfigWindow *settings() const
    {
        for (ConfigWindow *w : main->findChildren<ConfigWindow *>()) {
            if (!w->isClosed() && w->isVisible())
                return w;
        }
        return nullptr;
    }
    ConfigWindow *openSettings()
    {
        main->action(QStringLiteral("actionSettings"))->trigger();
        ConfigWindow *w = settings();
        if (!w || !testutil::waitUntil([&] { return managed(w); }, 30000))
            return nullptr;
        // Stacked where the window manager puts it before anything opens over it.
        testutil::waitUntil([&] { return stackedAbove(w, main.get()); }, 10000);
        return w;
    }

    EngineRig rig;
    std::unique_ptr<MainWindow> main;
    bool shown = false;
};

// Opens a window with `open` while the settings window is up; the window `find` gives must come
// in front of the settings window and take the operator's answer. Returns the check.
std::unique_ptr<FrontCheck> expectInFront(Program &p, ConfigWindow *settings, const char *what,
                                          const std::function<void()> &open, std::function<QWidget *()> find,
                                          std::function<void(QWidget *)> answer)
{
    SCOPED_TRACE(what);
    auto check = std::make_unique<FrontCheck>(settings, std::move(find), std::move(answer));
    // A modal dialog's own loop runs inside the call: the check answers it from there.
    QTimer::singleShot(0, p.main.get(), open);
    EXPECT_TRUE(testutil::waitUntil([&] { return check->answered; }, 90000))
            << what << ": seen " << check->seen << ", answered " << check->answered;
    EXPECT_TRUE(check->inFront) << what << ": " << check->name.toStdString() << " beneath the settings window";
    EXPECT_TRUE(check->reached) << what << ": " << check->name.toStdString()
                                << " does not take the pointer over its middle";
    EXPECT_TRUE(settings->isVisible()) << what << ": the answer went to the settings window";
    EXPECT_TRUE(stackedAbove(settings, p.main.get())) << what << ": the settings window went beneath the main window";
    return check;
}

} // namespace infront

namespace inf = infront;

// With the settings window open, before a connection and then with a controller connected: the
// controller selection (after the question whether to disconnect), the file dialog of File > Open,
// Work offsets and Backup open in front of it and take the operator's click and Escape. They came
// beneath it: a modal one left the settings window taking no click and no key, the program as if
// frozen.
TEST(WindowsInFront, WhatOpensWhileTheSettingsWindowIsUpComesInFrontAndTakesTheAnswer)
{
    if (!inf::underWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    inf::Program p;
    ASSERT_TRUE(p.shown);
    // The real file dialog.
    p.main->programFileChooser = nullptr;
    ConfigWindow *settings = p.openSettings();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(inf::stackedAbove(settings, p.main.get()));
    QAction *selection = p.main->action(QStringLiteral("actionDevice_Selection"));
    QAction *open = p.main->action(QStringLiteral("actionLoad_G_Code"));
    QAction *offsets = p.main->action(QStringLiteral("actionWorkOffsets"));
    QAction *backup = p.main->action(QStringLiteral("actionBackup"));
    ASSERT_TRUE(selection && open && offsets && backup);

    inf::expectInFront(
            p, settings, "controller selection", [&] { selection->trigger(); },
            inf::visibleWindowOf<DeviceSelectionDialog>(), inf::clickIntoAndEscape);
    inf::expectInFront(
            p, settings, "File > Open", [&] { open->trigger(); }, inf::visibleWindowOf<QFileDialog>(),
            inf::clickIntoAndEscape);
    inf::expectInFront(
            p, settings, "Work offsets", [&] { offsets->trigger(); }, inf::visibleWindowOf<OffsetsConfigWidget>(),
            inf::clickIntoAndEscape);
    inf::expectInFront(
            p, settings, "Backup", [&] { backup->trigger(); },
            []() -> QWidget * {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (w->isVisible() && w->metaObject()->className() == QByteArray("BackupDialog"))
                        return w;
                }
                return nullptr;
            },
            inf::clickIntoAndEscape);
    // Work offsets again: the same window, in front again.
    inf::expectInFront(
            p, settings, "Work offsets again", [&] { offsets->trigger(); }, inf::visibleWindowOf<OffsetsConfigWidget>(),
            inf::clickIntoAndEscape);

    // Connected: Device Selection first asks whether to disconnect; Yes, then the selection.
    ASSERT_TRUE(p.rig.connect());
    auto selectionCheck = std::make_unique<inf::FrontCheck>(settings, inf::visibleWindowOf<DeviceSelectionDialog>(),
                                                            inf::clickIntoAndEscape);
    inf::expectInFront(
            p, settings, "the question to disconnect", [&] { selection->trigger(); },
            []() -> QWidget * {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    auto *box = qobject_cast<QMessageBox *>(w);
                    if (box && box->isVisible() && box->button(QMessageBox::Yes))
                        return box;
                }
                return nullptr;
            },
            inf::clickButton(QMessageBox::Yes));
    EXPECT_TRUE(testutil::waitUntil([&] { return selectionCheck->answered; }, 90000));
    EXPECT_TRUE(selectionCheck->inFront) << "the controller selection beneath the settings window";
    EXPECT_TRUE(selectionCheck->reached);
    EXPECT_FALSE(p.rig.engine->isConnected());
    EXPECT_TRUE(settings->isVisible());
}

// Every window the program's menus open while the settings window is up stands in front of it
// when it opens: the modal ones (each answered No or cancelled) and the windows of their own. A
// window held above the others itself (the controller diagnostics, the message window) stands
// beside it as its equal, the one opened last in front.
TEST(WindowsInFront, EveryWindowTheMenusOpenWhileTheSettingsWindowIsUpOpensInFrontOfIt)
{
    if (!inf::underWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    inf::Program p;
    ASSERT_TRUE(p.shown);
    ASSERT_TRUE(p.rig.connect());
    ConfigWindow *settings = p.openSettings();
    ASSERT_NE(settings, nullptr);
    QStringList beneath, checked;
    const auto check = [&](QWidget *w, const QString &what) {
        if (!w || w == settings || w == p.main.get())
            return;
        if (!testutil::waitUntil([&] { return !w || inf::managed(w); }, 30000) || !w)
            return;
        checked << what;
        if (!testutil::waitUntil([&] { return w && inf::stackedAbove(w, settings); }, 10000))
            beneath << what;
    };
    programwindows::ModalCloser boxes(check);
    const QList<QAction *> entries = programwindows::windowEntries(*p.main);
    for (QAction *entry : entries) {
        // The settings entry shows the window that is open (Change Profile is refused while it is,
        // in a message).
        if (!entry->isEnabled() || entry->objectName() == QLatin1String("actionSettings"))
            continue;
        programwindows::checkWhatOpens(
                *p.main, programwindows::entryName(entry), [&] { entry->trigger(); }, check);
        if (p.main->screenManager()->isEditMode())
            p.main->guiEditingCloseRequest_SLOT();
        ASSERT_TRUE(settings->isVisible()) << programwindows::entryName(entry).toStdString();
    }
    EXPECT_GE(checked.size(), 12) << checked.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(beneath.join(QStringLiteral("; ")).toStdString(), "");
}

// The settings window leaves the screen's E-stop in sight, opened with a controller connected
// (on a 1024 x 600 screen its pages wanted the whole screen) and grown by a connection while it is
// open, and stays above the main window: the pointer over the E-stop reaches the main window.
TEST(WindowsInFront, TheSettingsWindowLeavesTheEStopInSight)
{
    if (!inf::underWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    inf::Program p;
    ASSERT_TRUE(p.shown);
    // The shipped screen, as the program shows it.
    const QString folder = screenDir(QStringLiteral("default"));
    QDir(folder).removeRecursively();
    FilesManager::copyDir(testutil::shippedPath(QStringLiteral("screens/default")), folder);
    p.main->screenManager()->executeScreen(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(testutil::waitUntil([&] { return inf::estopOnScreen(*p.main).isValid(); }, 30000));
    const auto expectEstopInSight = [&](const char *when) {
        SCOPED_TRACE(when);
        ConfigWindow *settings = p.settings();
        ASSERT_NE(settings, nullptr);
        const QRect estop = inf::estopOnScreen(*p.main);
        ASSERT_TRUE(estop.isValid());
        // Where the window manager has it, once it stands still.
        QRect frame;
        testutil::waitUntil(
                [&] {
                    const QRect now = inf::xFrame(settings);
                    const bool still = now == frame;
                    frame = now;
                    QTest::qWait(200);
                    return still && !frame.intersects(estop);
                },
                15000);
        EXPECT_FALSE(frame.intersects(estop))
                << "the settings window " << inf::rectText(frame) << " covers the E-stop " << inf::rectText(estop);
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(frame)) << inf::rectText(frame);
        EXPECT_TRUE(inf::reaches(p.main.get(), estop.center())) << "the pointer over the E-stop";
        EXPECT_TRUE(inf::stackedAbove(settings, p.main.get()));
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
                testutil::artefactPath(QStringLiteral("settings-estop-%1-%2.png").arg(inf::screenSize(), when))));
    };

    // Opened before a connection, then a connection makes its pages.
    ASSERT_NE(p.openSettings(), nullptr);
    expectEstopInSight("before");
    ASSERT_TRUE(p.rig.connect());
    ASSERT_TRUE(testutil::waitUntil([&] { return p.settings()->findChildren<QTabWidget *>().size() > 1; }, 30000));
    QTest::qWait(300);
    expectEstopInSight("connected");
    p.settings()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Opened with the controller connected.
    ASSERT_NE(p.openSettings(), nullptr);
    expectEstopInSight("opened-connected");
    p.settings()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The message window, held above the main window too, grown by a message as wide as the
    // screen (a path): beside the E-stop.
    p.main->warningMB(QStringLiteral("Warning"), QStringLiteral("/") + QString(600, QLatin1Char('p')));
    QPointer<MultiMessageBox> box = p.main->messageCollector();
    ASSERT_TRUE(box);
    ASSERT_TRUE(testutil::waitUntil([&] { return inf::managed(box); }, 30000));
    const QRect estop = inf::estopOnScreen(*p.main);
    EXPECT_TRUE(testutil::waitUntil([&] { return !inf::xFrame(box).intersects(estop); }, 10000))
            << "the message window " << inf::rectText(inf::xFrame(box)) << " covers the E-stop "
            << inf::rectText(estop);
    EXPECT_TRUE(inf::reaches(p.main.get(), estop.center())) << "the pointer over the E-stop";
}

namespace infront {

QList<QLabel *> messageTexts(MultiMessageBox *box)
{
    QList<QLabel *> texts;
    for (int i = 0; i < box->messageList()->count(); ++i) {
        QWidget *row = box->messageList()->itemAt(i)->widget();
        const QList<QLabel *> labels
                = row ? row->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly) : QList<QLabel *>();
        if (labels.size() == 2)
            texts << labels.at(1);
    }
    return texts;
}

// Every message of the window whole: no horizontal scroll bar, each text as wide as it needs,
// inside the window's visible part, and the window within the screen.
void expectEveryMessageWhole(MultiMessageBox *box, const char *when)
{
    SCOPED_TRACE(when);
    auto *scroll = box->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // The layouts and the window manager have had their say.
    QRect frame;
    testutil::waitUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                const QRect now = xFrame(box);
                const bool still = now == frame && scroll->horizontalScrollBar()->maximum() == 0;
                frame = now;
                QTest::qWait(100);
                return still;
            },
            10000);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0)
            << "a horizontal scroll bar in a window of " << rectText(box->geometry());
    for (QLabel *text : messageTexts(box)) {
        EXPECT_GE(text->width(), text->sizeHint().width()) << text->text().toStdString();
        const QRect inViewport(text->mapTo(scroll->viewport(), QPoint(0, 0)), text->size());
        EXPECT_GE(scroll->viewport()->width(), inViewport.right() + 1) << text->text().toStdString();
    }
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(xFrame(box))) << rectText(xFrame(box));
}

} // namespace infront

// Messages of different widths, as the program's slots bring them: each one shows whole, the
// window as wide as its widest message needs within the screen. A window opened by a short
// message grew only in height for a longer one, which it cut with a horizontal scroll bar.
TEST(WindowsInFront, TheMessageWindowIsAsWideAsItsWidestMessageForEveryMessage)
{
    if (!inf::underWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    inf::Program p;
    ASSERT_TRUE(p.shown);
    // Diagnostic > Make objects debug file, with the debugger off: a short message.
    p.main->action(QStringLiteral("actionMakeObjectsDebugFile"))->trigger();
    QPointer<MultiMessageBox> box = p.main->messageCollector();
    ASSERT_TRUE(box);
    ASSERT_TRUE(testutil::waitUntil([&] { return inf::managed(box); }, 30000));
    inf::expectEveryMessageWhole(box, "a short message");
    const int first = box->width();

    // File > Open of a device: the loader's refusal, longer.
    p.main->programFileChooser = [](const QString &, const QString &, const QString &, QString *) {
        return QStringLiteral("/dev/null");
    };
    p.main->action(QStringLiteral("actionLoad_G_Code"))->trigger();
    ASSERT_TRUE(testutil::waitUntil([&] { return inf::messageTexts(box).size() == 2; }, 60000));
    inf::expectEveryMessageWhole(box, "a longer message");
    EXPECT_GT(box->width(), first);
    const int second = box->width();

    // A longer one still, of several lines; then a short one, which shrinks nothing.
    p.main->warningMB(QStringLiteral("Warning"),
                      QStringLiteral("A restore replaces the whole profile: the previous profile was saved in the "
                                     "backups folder of the program, under the name of the profile and the date.\n"
                                     "Connect again to take it."));
    inf::expectEveryMessageWhole(box, "a longer message of lines");
    EXPECT_GE(box->width(), second);
    const QSize widest = box->size();
    p.main->infoMB(QStringLiteral("Info"), QStringLiteral("Backup ready"));
    inf::expectEveryMessageWhole(box, "a short message after them");
    EXPECT_EQ(box->size().width(), widest.width());
    EXPECT_TRUE(
            box->grab().save(testutil::artefactPath(QStringLiteral("messages-whole-%1.png").arg(inf::screenSize()))));

    // One longer than the screen is wide (a path): the window takes the screen's width, no more,
    // and scrolls it.
    p.main->warningMB(QStringLiteral("Warning"), QStringLiteral("/") + QString(600, QLatin1Char('p')));
    QTest::qWait(300);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(inf::xFrame(box)))
            << inf::rectText(inf::xFrame(box));
}

namespace infront {

QAction *languageEntry(MainWindow &w, const char *code)
{
    for (QAction *a : w.languageMenu()->group()->actions()) {
        if (a->data().toString() == QLatin1String(code))
            return a;
    }
    return nullptr;
}

// No page of the settings window scrolls sideways.
QStringList pagesScrollingSideways(ConfigWindow *settings)
{
    QStringList sideways;
    QTabWidget *tabs = settings->tabWidget();
    const int current = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        auto *scroll = qobject_cast<QScrollArea *>(tabs->widget(i));
        if (scroll && scroll->horizontalScrollBar()->maximum() > 0)
            sideways << tabs->tabText(i);
    }
    tabs->setCurrentIndex(current);
    return sideways;
}

} // namespace infront

// Before a connection, the settings window open at Language > Deutsch is made again where it stood
// and takes the width its German pages need: whole, as a fresh German opening, no page scrolling
// sideways; back to English it keeps that size. It kept its English width, words cut and a
// horizontal scroll bar.
TEST(WindowsInFront, TheSettingsWindowMadeAgainInAnotherLanguageTakesTheRoomItsPagesNeed)
{
    if (!inf::underWindowManager())
        GTEST_SKIP() << "needs a window manager on a virtual display";
    inf::Program p;
    ASSERT_TRUE(p.shown);
    QAction *german = inf::languageEntry(*p.main, "de");
    QAction *english = inf::languageEntry(*p.main, "en");
    ASSERT_TRUE(german && english);

    // A fresh German opening: the width the German pages need.
    german->trigger();
    ConfigWindow *settings = p.openSettings();
    ASSERT_NE(settings, nullptr);
    const int germanWidth = settings->width();
    settings->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    english->trigger();

    settings = p.openSettings();
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->tabWidget()->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(inf::pagesScrollingSideways(settings), QStringList());
    const QRect before = settings->geometry();
    german->trigger();
    ASSERT_TRUE(
            testutil::waitUntil([&] { return settings->tabWidget()->tabText(0) != QLatin1String("General"); }, 30000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_GE(settings->width(), germanWidth) << "a fresh German opening is " << germanWidth << " wide";
    EXPECT_EQ(inf::pagesScrollingSideways(settings), QStringList());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(inf::xFrame(settings)))
            << inf::rectText(inf::xFrame(settings));
    // Where it stood: only as far to the left as its new width needs to stay on the screen.
    EXPECT_EQ(settings->geometry().top(), before.top());
    EXPECT_TRUE(settings->grab().save(
            testutil::artefactPath(QStringLiteral("settings-de-after-a-change-%1.png").arg(inf::screenSize()))));

    const QSize made = settings->size();
    english->trigger();
    ASSERT_TRUE(
            testutil::waitUntil([&] { return settings->tabWidget()->tabText(0) == QLatin1String("General"); }, 30000));
    EXPECT_EQ(settings->size(), made);
    EXPECT_EQ(inf::pagesScrollingSideways(settings), QStringList());
}

// The main window's operator tools on an engine of the test's own with its simulator: homing and
// probing slots, program files (open, recent files, change on disk, load), the Language menu with
// the translation the build compiles, the Python interpreter path, the windows of the menus, the
// PID tuning menus, the dark palette, and the planner test, debug console and log windows.
#include "engine/enginerig.h"

#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "config/ui/backupdialog.h"
#include "diagnostics/objectsdebugger.h"
#include "diagnostics/ui/modfmwuploaddialog.h"
#include "diagview/diaggraph.h"
#include "diagview/diagnosticwindow.h"
#include "engine/engine.h"
#include "lasercam/ui/laserimagedialog.h"
#include "link/ui/hnlogreceiver.h"
#include "machine/angleconversion.h"
#include "mainwindow/aboutwindow.h"
#include "mainwindow/actdialog.h"
#include "mainwindow/debugconsolewindow.h"
#include "mainwindow/deviceselectiondialog.h"
#include "mainwindow/languagemenu.h"
#include "mainwindow/loadgcodestatusdialog.h"
#include "mainwindow/logreceiverwindow.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "mainwindow/pythonpath.h"
#include "mainwindow/teststatusdialog.h"
#include "mainwindow/ui/dialogtestutil.h"
#include "outside/outsidemanager.h"
#include "params/params.h"
#include "params/ui/paramsdialog.h"
#include "params/ui/toolstabledialog.h"
#include "screen/boxlayout.h"
#include "screen/openfiletoolbuttonmanager.h"
#include "screen/screenmanager.h"
#include "screen/screensdialog.h"
#include "screen/widgetbase.h"
#include "settings/configwindow.h"
#include "support/holdgate.h"
#include "support/shippeddata.h"
#include "support/testutil.h"
#include "support/threadsafespy.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>

using namespace enginetest;

namespace {

// Answers every question box that opens with the given button and records its title and text;
// 'during' runs while a box is open, before the answer.
class Questions : public QObject
{
public:
    explicit Questions(QMessageBox::StandardButton answer, std::function<void()> during = {})
        : m_answer(answer), m_during(std::move(during))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible() || box->property("answered").toBool() || !box->button(m_answer))
                    continue;
                box->setProperty("answered", true);
                asked << box->windowTitle() + QLatin1Char('|') + box->text();
                if (m_during)
                    m_during();
                box->button(m_answer)->click();
                return;
            }
        });
        m_timer.start();
    }
    QStringList asked;

private:
    QMessageBox::StandardButton m_answer;
    std::function<void()> m_during;
    QTimer m_timer;
};

// The texts of the message collector's rows, joined.
QString collected(MainWindow &w)
{
    return dialogtest::collectedMessages(w);
}

template<typename T>
QList<T *> openChildren(QWidget *parent)
{
    QList<T *> open;
    for (T *child : parent->findChildren<T *>()) {
        if (child->isVisible())
            open << child;
    }
    return open;
}

// A main window on the rig's engine; the message collector is closed at the end.
struct WindowRig
{
    // idleFirst: the simulated machine is connected, configured and enabled before the window is made.
    explicit WindowRig(bool idleFirst = false)
    {
        qRegisterMetaType<QList<QString>>("QList<QString>");
        if (idleFirst)
            idle = idleOnSimulator();
        window = std::make_unique<MainWindow>(nullptr, rig.engine.get());
        // The engine's screen announcements set the screen up; its boxes stay out of the way.
        window->screenManager()->warn = [](const QString &, const QString &) {
        };
        window->screenManager()->ask = [](const QString &, const QString &, int) {
            return int(QMessageBox::No);
        };
        window->passwordCheck = [this](PasswordType type) {
            passwordsAsked << int(type);
            return passwordGiven;
        };
    }
    ~WindowRig()
    {
        if (MultiMessageBox *box = window ? window->messageCollector() : nullptr)
            box->close();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool idleOnSimulator()
    {
        if (!rig.connect()) {
            ADD_FAILURE() << "no connection to the simulator";
            return false;
        }
        if (!rig.configureMachine()) {
            ADD_FAILURE() << "machine not configured";
            return false;
        }
        const int enabled = rig.enable();
        if (enabled != int(EngineError::NoError)) {
            ADD_FAILURE() << "enable answered " << enabled;
            return false;
        }
        return rig.waitState(Idle);
    }

    EngineRig rig;
    std::unique_ptr<MainWindow> window;
    QList<int> passwordsAsked;
    bool passwordGiven = true;
    bool idle = false;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Homing and probing

TEST(OperatorHoming, OutsideIdleHomingAllAndProbingWarnAndSendNothing)
{
    WindowRig r;
    MainWindow &w = *r.window;
    ASSERT_EQ(r.rig.engine->getState(), EStop);
    QSignalSpy all(r.rig.engine.get(), &Engine::executeHomingOnAllAxes_SIG);
    QSignalSpy probe(r.rig.engine.get(), &Engine::runProbingScript_SIG);
    Questions never(QMessageBox::No);
    w.executeHomingOnAllAxes_SLOT();
    w.onProbeClicked();
    QCoreApplication::processEvents();
    EXPECT_TRUE(never.asked.isEmpty());
    EXPECT_EQ(all.count(), 0);
    EXPECT_EQ(probe.count(), 0);
    const QString text = collected(w);
    EXPECT_TRUE(text.contains(QStringLiteral("Warning"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Probing"))) << qPrintable(text);
    EXPECT_EQ(text.count(QStringLiteral("Device is not in idle state.")), 2) << qPrintable(text);

    // One axis is requested in any state, without a question, with its number and the source.
    QSignalSpy axis(r.rig.engine.get(), &Engine::executeHomingOnAxis_SIG);
    const std::vector<void (MainWindow::*)()> slots
            = {&MainWindow::executeHomingOnAxisX_SLOT, &MainWindow::executeHomingOnAxisY_SLOT,
               &MainWindow::executeHomingOnAxisZ_SLOT, &MainWindow::executeHomingOnAxisA_SLOT,
               &MainWindow::executeHomingOnAxisB_SLOT, &MainWindow::executeHomingOnAxisC_SLOT};
    for (auto slot : slots)
        (w.*slot)();
    ASSERT_EQ(axis.count(), 6);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(axis.at(k).at(0).toInt(), k);
        const auto source = axis.at(k).at(1).value<ActSource>();
        EXPECT_EQ(source.type, ActSourceType::mainWindowHomeAxisButton);
        EXPECT_EQ(source.index, 0);
    }
    EXPECT_TRUE(never.asked.isEmpty());
}

TEST(OperatorHoming, InIdleNoSendsNothingAndYesHomesTheSimulatedMachine)
{
    WindowRig r(true);
    MainWindow &w = *r.window;
    ASSERT_TRUE(r.idle);
    QSignalSpy all(r.rig.engine.get(), &Engine::executeHomingOnAllAxes_SIG);
    {
        Questions no(QMessageBox::No);
        w.executeHomingOnAllAxes_SLOT();
        EXPECT_EQ(no.asked, QStringList{"Homing|Execute homing on all axes?"});
    }
    EXPECT_EQ(all.count(), 0);
    {
        Questions no(QMessageBox::No);
        w.onProbeClicked();
        EXPECT_EQ(no.asked, QStringList{"Probing|Execute probing?"});
    }
    const int statesBefore = r.rig.rec.states.size();
    {
        Questions yes(QMessageBox::Yes);
        w.executeHomingOnAllAxes_SLOT();
    }
    ASSERT_EQ(all.count(), 1);
    EXPECT_EQ(all.at(0).at(0).value<ActSource>().type, ActSourceType::mainWindowHomeAllButton);
    // The simulator homes: the engine passes through Homing and leaves it again.
    ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.rec.states.mid(statesBefore).contains(int(Homing)); }, 30000));
    EXPECT_TRUE(testutil::waitUntil([&] { return r.rig.engine->getState() != Homing; }, 60000));
}

TEST(OperatorHoming, AxisStatePublishedUnderTheAxisLetter)
{
    WindowRig r;
    MainWindow &w = *r.window;
    const struct
    {
        int axis;
        int status;
        const char *name;
        bool value;
    } cases[] = {{0, 1, "axisXReferenced", true},
                 {2, 1, "axisZReferenced", true},
                 {2, 0, "axisZReferenced", false},
                 {5, 7, "axisCReferenced", false},
                 {3, -1, "axisAReferenced", false}};
    for (const auto &c : cases) {
        w.axisHomingStatusChanged_SLOT(c.axis, HomingStatus(c.status));
        EXPECT_EQ(w.screenProperty(QString::fromLatin1(c.name)), QVariant(c.value)) << c.name << " " << c.status;
    }
    w.axisEnableChanged_SLOT(1, true);
    EXPECT_EQ(w.screenProperty(QStringLiteral("axisYEnabled")), QVariant(true));
    w.axisEnableChanged_SLOT(1, false);
    EXPECT_EQ(w.screenProperty(QStringLiteral("axisYEnabled")), QVariant(false));
}

// ---------------------------------------------------------------------------------------------
// Program files

TEST(OperatorFiles, ImagesAreNotLoadedAndEveryOpenedFileEntersTheRecentFiles)
{
    WindowRig r;
    MainWindow &w = *r.window;
    QTemporaryDir dir;
    QString chosen;
    w.programFileChooser = [&chosen](const QString &caption, const QString &, const QString &filters, QString *) {
        EXPECT_EQ(caption, QStringLiteral("Open file"));
        EXPECT_TRUE(filters.startsWith(QStringLiteral("G-Code (*.nc *.ngc *.tap);;Image"))) << qPrintable(filters);
        return chosen;
    };
    QSignalSpy reset(r.rig.engine.get(), &Engine::resetCoordTrans_SIG);
    QSignalSpy added(r.rig.engine.get(), &Engine::addNewLastUsedGCodeFile_SIG);
    QSignalSpy load(r.rig.engine.get(), &Engine::loadGCodeFile_SIG);
    QSignalSpy lastPath(r.rig.engine.get(), &Engine::setLastGCodePath_SIG);
    const struct
    {
        const char *name;
        bool loaded;
    } cases[] = {{"a.PNG", false},   {"b.Jpeg", false},  {"c.gif", false}, {"d.nc", true},
                 {"noSuffix", true}, {"e.png.nc", true}, {"f.txt", true}};
    for (const auto &c : cases) {
        chosen = dir.filePath(QString::fromLatin1(c.name));
        testutil::writeFile(chosen, "G0 X1\n");
        reset.clear();
        added.clear();
        load.clear();
        lastPath.clear();
        w.onOpenGCodeClicked();
        EXPECT_EQ(reset.count(), 1) << c.name;
        EXPECT_EQ(reset.value(0).value(0).toInt(), 0);
        ASSERT_EQ(added.count(), 1) << c.name;
        EXPECT_EQ(added.at(0).at(0).toString(), chosen);
        EXPECT_EQ(load.count(), c.loaded ? 1 : 0) << c.name;
        if (c.loaded) {
            EXPECT_EQ(lastPath.value(0).value(0).toString(), QFileInfo(chosen).absoluteFilePath());
        }
    }
    // Cancelled: the coordinate translation is reset all the same, nothing else happens.
    chosen.clear();
    reset.clear();
    added.clear();
    load.clear();
    w.onOpenGCodeClicked();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(load.count(), 0);
}

TEST(OperatorFiles, RecentFilesMenuListsExistingFilesAndReopensThem)
{
    WindowRig r;
    MainWindow &w = *r.window;
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("part.ngc"));
    const QString image = dir.filePath(QStringLiteral("logo.png"));
    testutil::writeFile(program, "G0 X1\n");
    testutil::writeFile(image, "not really an image");
    w.lastUsedGCodeList_SLOT({image, dir.filePath(QStringLiteral("gone.nc")), program});
    QMenu *menu = OpenFileToolButtonManager::getInstance()->menu();
    ASSERT_EQ(w.action(QStringLiteral("actionRecentFiles"))->menu(), menu);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("logo.png"));
    EXPECT_EQ(menu->actions().at(0)->data().toString(), QFileInfo(image).absoluteFilePath());
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("part.ngc"));

    QSignalSpy added(r.rig.engine.get(), &Engine::addNewLastUsedGCodeFile_SIG);
    QSignalSpy load(r.rig.engine.get(), &Engine::loadGCodeFile_SIG);
    w.lastSelectedGCodeFileChosen_SLOT(menu->actions().at(1));
    EXPECT_EQ(added.count(), 2);
    ASSERT_EQ(load.count(), 1);
    EXPECT_EQ(load.at(0).at(0).toString(), QFileInfo(program).absoluteFilePath());
    // The image entry enters the list again and loads nothing.
    w.lastSelectedGCodeFileChosen_SLOT(menu->actions().at(0));
    EXPECT_EQ(added.count(), 4);
    EXPECT_EQ(load.count(), 1);
    // A new list replaces the entries.
    w.lastUsedGCodeList_SLOT({});
    EXPECT_TRUE(menu->actions().isEmpty());
}

TEST(OperatorFiles, OpeningAPictureShowsTheLaserImageDialog)
{
    WindowRig r;
    MainWindow &w = *r.window;
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("logo.PNG"));
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    ASSERT_TRUE(image.save(picture, "PNG"));
    w.programFileChooser = [&](const QString &, const QString &, const QString &, QString *) {
        return picture;
    };
    QSignalSpy load(r.rig.engine.get(), &Engine::loadGCodeFile_SIG);
    QSignalSpy pictures(r.rig.engine.get(), &Engine::loadLaserImage_SIG);
    w.onOpenGCodeClicked();
    QList<LaserImageDialog *> dialogs = openChildren<LaserImageDialog>(&w);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs.first()->isModal());
    EXPECT_TRUE(dialogs.first()->isImageLoaded());
    ASSERT_EQ(pictures.count(), 1);
    EXPECT_EQ(pictures.at(0).at(0).toString(), picture);
    EXPECT_EQ(load.count(), 0);
    // Cancel closes it and it goes.
    QPointer<LaserImageDialog> first = dialogs.first();
    first->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // The recent-files entry of the picture opens the dialog again.
    QAction entry(QStringLiteral("logo.PNG"));
    entry.setData(picture);
    w.lastSelectedGCodeFileChosen_SLOT(&entry);
    dialogs = openChildren<LaserImageDialog>(&w);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs.first()->isImageLoaded());
    EXPECT_EQ(load.count(), 0);
    dialogs.first()->close();
}

TEST(OperatorFiles, AChangeOnDiskAsksOnceAndReloadsOnYes)
{
    WindowRig r;
    MainWindow &w = *r.window;
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("part.ngc"));
    testutil::writeFile(program, "G0 X1\n");
    QSignalSpy load(r.rig.engine.get(), &Engine::loadGCodeFile_SIG);
    {
        // A second notification while the question is open is dropped.
        Questions no(QMessageBox::No, [&] { w.fileChanged_SLOT(program); });
        w.fileChanged_SLOT(program);
        EXPECT_EQ(no.asked, QStringList{"GCode file modified|GCode file modified outside Kestrin.\nDo you want to "
                                        "reload the GCode file?"});
    }
    EXPECT_EQ(load.count(), 0);
    {
        Questions yes(QMessageBox::Yes);
        w.fileChanged_SLOT(program);
        EXPECT_EQ(yes.asked.size(), 1);
    }
    ASSERT_EQ(load.count(), 1);
    EXPECT_EQ(load.at(0).at(0).toString(), program);
    {
        // A deleted file and an empty path are ignored silently.
        Questions never(QMessageBox::Yes);
        w.fileChanged_SLOT(dir.filePath(QStringLiteral("gone.ngc")));
        w.fileChanged_SLOT(QString());
        QCoreApplication::processEvents();
        EXPECT_TRUE(never.asked.isEmpty());
    }
    EXPECT_EQ(load.count(), 1);
    w.gcodeFileClosed_SLOT(true);
    EXPECT_FALSE(collected(w).contains(QStringLiteral("Can't close file")));
    w.gcodeFileClosed_SLOT(false);
    EXPECT_TRUE(collected(w).contains(QStringLiteral("Can't close file")));
}

TEST(OperatorFiles, OpenLoadsAProgramIntoTheEngine)
{
    WindowRig r;
    MainWindow &w = *r.window;
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("square.ngc"));
    testutil::writeFile(program, "G1 F600 X2\nY2\nX0\nY0\nM30\n");
    w.programFileChooser = [&](const QString &, const QString &, const QString &, QString *) {
        return program;
    };
    const int loadedBefore = r.rig.rec.loadedFiles.size();
    w.onOpenGCodeClicked();
    ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.rec.loadedFiles.size() > loadedBefore; }, 30000));
    EXPECT_EQ(r.rig.rec.loadedFiles.last(), program);
    EXPECT_TRUE(r.rig.engine->isGCodeFileLoaded());
    EXPECT_EQ(r.rig.engine->getGCodeLinesCount(), 5);
    // A rebuild shows a progress dialog just as a load does; a stop of the dialog reaches the engine.
    w.loadingGCodeFileStarted_SLOT(false);
    const QList<LoadGCodeStatusDialog *> dialogs = openChildren<LoadGCodeStatusDialog>(&w);
    ASSERT_FALSE(dialogs.isEmpty());
    // The engine relays the stop in its own thread: counted here through a queued connection.
    QObject counter;
    int stops = 0;
    QObject::connect(
            r.rig.engine.get(), &Engine::stopLoadingGCode_SIG, &counter, [&] { ++stops; }, Qt::QueuedConnection);
    Q_EMIT dialogs.last()->stopLoadingGCode_SIG(StopActSource());
    EXPECT_TRUE(testutil::waitUntil([&] { return stops == 1; }));
    dialogs.last()->close();
}

namespace {

// Steps run one after another while a modal box waits in its own event loop: each step runs on
// a timer tick of that loop until it answers true. Steps that have not all passed within the
// bound (far above any plausible delay) answer the box No, so that a failing test ends.
class StepsInTheBoxLoop : public QObject
{
public:
    explicit StepsInTheBoxLoop(QList<std::function<bool()>> steps)
        : m_steps(std::move(steps)), m_bound(qint64(kBoundMs) * waitScale())
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            while (m_done < m_steps.size() && m_steps.at(m_done)())
                ++m_done;
            if (m_done < m_steps.size() && m_bound.hasExpired()) {
                m_timer.stop();
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    box->reject();
            }
        });
        m_timer.start();
    }
    int done() const { return m_done; }

private:
    static constexpr int kBoundMs = 120000;
    // The sanitizer runs' stretch of every bound, as the condition waits take it.
    static int waitScale()
    {
        bool ok = false;
        const int v = qEnvironmentVariableIntValue("KESTRIN_TEST_WAIT_SCALE", &ok);
        return ok && v >= 1 && v <= 20 ? v : 1;
    }
    QList<std::function<bool()>> m_steps;
    int m_done = 0;
    QDeadlineTimer m_bound;
    QTimer m_timer;
};

QMessageBox *visibleQuestion(const QString &text)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->isVisible() && box->text() == text)
            return box;
    }
    return nullptr;
}

} // namespace

// The "GCode file modified outside Kestrin" question comes while a window that closes itself at
// its operation's end stands in front: a load's window (its file was rewritten just before the
// load), or the planner test's window. That window closes and is deleted while the question waits
// in its own event loop; a second load opens and deletes its window meanwhile. The question is
// made for the main window, never for such a window, so it stays open until the operator answers
// it, and Yes reloads the file.
TEST(OperatorFiles, WindowsThatCloseThemselvesWhileTheChangedFileQuestionIsOpenLeaveItStanding)
{
    const QString question
            = QStringLiteral("GCode file modified outside Kestrin.\nDo you want to reload the GCode file?");
    for (const bool loadWindow : {true, false}) {
        SCOPED_TRACE(loadWindow ? "a load's window" : "the planner test's window");
        WindowRig r;
        MainWindow &w = *r.window;
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("part.ngc"));
        const QString second = dir.filePath(QStringLiteral("second.ngc"));
        QByteArray text = "G21 G90 F600\n";
        for (int i = 0; i < 3000; ++i)
            text += "G1 X" + QByteArray::number(i % 50) + " Y" + QByteArray::number(i % 7) + "\n";
        ASSERT_TRUE(testutil::writeFile(program, text));
        ASSERT_TRUE(testutil::writeFile(second, "G21 G90\nG1 X1 F600\n"));
        QStringList &loaded = r.rig.rec.loadedFiles;
        const int loadedBefore = loaded.size();

        auto task = std::make_unique<testutil::HoldGate>(r.rig.engine->loadTaskStartHoldPoint());
        QPointer<QDialog> front;
        if (loadWindow) {
            Q_EMIT r.rig.engine->loadGCodeFile_SIG(program);
            ASSERT_TRUE(task->waitHeld(60000));
            QList<LoadGCodeStatusDialog *> dialogs = openChildren<LoadGCodeStatusDialog>(&w);
            if (dialogs.isEmpty()) {
                // A window not wired to this engine (another one is): opened as the wiring would.
                w.loadingGCodeFileStarted_SLOT(true);
                dialogs = openChildren<LoadGCodeStatusDialog>(&w);
            }
            ASSERT_EQ(dialogs.size(), 1);
            front = dialogs.first();
        } else {
            task.reset();
            w.generatingTestPointsStarted_SLOT(TestTimeWithPreview);
            const QList<TestStatusDialog *> dialogs = openChildren<TestStatusDialog>(&w);
            ASSERT_EQ(dialogs.size(), 1);
            front = dialogs.first();
        }
        QApplication::setActiveWindow(front);

        QPointer<QMessageBox> box;
        QPointer<QWidget> madeFor;
        QPointer<QDialog> secondWindow;
        const StepsInTheBoxLoop steps({
                [&] {
                    box = visibleQuestion(question);
                    if (!box)
                        return false;
                    madeFor = box->parentWidget();
                    // The operation in front ends: its window closes.
                    if (loadWindow) {
                        task->release();
                    } else {
                        QMetaObject::invokeMethod(r.rig.engine.get(), [e = r.rig.engine.get()] {
                            Q_EMIT e->generatingTestPointsFinished_SIG(TestTimeWithPreview, false);
                        });
                    }
                    return true;
                },
                [&] {
                    // Gone, deleted in the question's own loop.
                    if (!front.isNull() || (loadWindow && loaded.size() <= loadedBefore))
                        return false;
                    Q_EMIT r.rig.engine->loadGCodeFile_SIG(second);
                    return true;
                },
                [&] {
                    if (!secondWindow) {
                        const QList<LoadGCodeStatusDialog *> open = openChildren<LoadGCodeStatusDialog>(&w);
                        if (!open.isEmpty())
                            secondWindow = open.first();
                    }
                    return loaded.contains(second);
                },
                [&] {
                    // The second load's window, if it opened, has gone too; the question stands.
                    if (secondWindow)
                        return false;
                    if (box && box->isVisible())
                        box->button(QMessageBox::Yes)->click();
                    return true;
                },
        });
        w.fileChanged_SLOT(program);
        ASSERT_EQ(steps.done(), 4);
        EXPECT_TRUE(box.isNull()) << "the answered question is gone";
        EXPECT_FALSE(madeFor.isNull());
        EXPECT_EQ(madeFor.data(), static_cast<QWidget *>(&w)) << "the question is made for the main window";
        // Yes reloads the changed file.
        ASSERT_TRUE(testutil::waitUntil([&] { return loaded.size() >= loadedBefore + (loadWindow ? 3 : 2); }, 60000));
        EXPECT_EQ(loaded.last(), program);
        EXPECT_TRUE(testutil::waitUntil([&] { return openChildren<LoadGCodeStatusDialog>(&w).isEmpty(); }, 30000));
    }
}

// The operator opens a long program and cancels the load window at once, with Escape, before
// the load's task has begun (held at its start, as a busy pool holds it): the load is
// announced as stopped, no program is loaded, the window is gone; the next open loads.
TEST(OperatorFiles, CancelOfTheLoadWindowBeforeTheLoadBeginsStopsIt)
{
    WindowRig r;
    MainWindow &w = *r.window;
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("long.ngc"));
    QByteArray text = "G21 G90 F600\n";
    for (int i = 0; i < 30000; ++i)
        text += "G1 X" + QByteArray::number(i % 50) + " Y" + QByteArray::number(i % 7) + "\n";
    ASSERT_TRUE(testutil::writeFile(program, text));
    w.programFileChooser = [&](const QString &, const QString &, const QString &, QString *) {
        return program;
    };
    QObject receiver;
    QList<int> codes;
    int stopsTaken = 0;
    QObject::connect(r.rig.engine.get(), &Engine::gcodeDataLoaded_SIG, &receiver,
                     [&](EngineError::Code c, const QStringList &, bool) { codes << int(c); });
    QObject::connect(r.rig.engine.get(), &Engine::loadingGCodeStopped_SIG, &receiver, [&] { ++stopsTaken; });
    const int loadedBefore = r.rig.rec.loadedFiles.size();
    {
        testutil::HoldGate task(r.rig.engine->loadTaskStartHoldPoint());
        w.onOpenGCodeClicked();
        ASSERT_TRUE(task.waitHeld(60000));
        QList<LoadGCodeStatusDialog *> dialogs = openChildren<LoadGCodeStatusDialog>(&w);
        // The window's engine wiring is made once per program: a window made after another one in
        // this test program is not wired, and opens the load window as the wiring would have.
        if (dialogs.isEmpty()) {
            w.loadingGCodeFileStarted_SLOT(true);
            dialogs = openChildren<LoadGCodeStatusDialog>(&w);
        }
        ASSERT_EQ(dialogs.size(), 1);
        QPointer<LoadGCodeStatusDialog> dialog = dialogs.first();
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Closed here, outside any event loop, its deletion waits for the next loop (the program
        // always runs one): delivered as that loop would.
        ASSERT_TRUE(testutil::waitUntil(
                [&] {
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    return dialog.isNull() && stopsTaken == 1;
                },
                30000));
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.rec.loadedFiles.size() > loadedBefore; }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(r.rig.rec.loadedFiles.last(), QString());
    EXPECT_EQ(codes, QList<int>{int(EngineError::FunctionStopped)});
    EXPECT_FALSE(r.rig.engine->isGCodeFileLoaded());
    EXPECT_EQ(r.rig.engine->getGCodeLinesCount(), 0);
    EXPECT_TRUE(openChildren<LoadGCodeStatusDialog>(&w).isEmpty());

    w.onOpenGCodeClicked();
    ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.rec.loadedFiles.size() > loadedBefore + 1; }, 60000));
    EXPECT_EQ(r.rig.rec.loadedFiles.last(), program);
    EXPECT_EQ(r.rig.engine->getGCodeLinesCount(), 30001);
    // The load window closes itself at the load's end.
    EXPECT_TRUE(testutil::waitUntil([&] { return openChildren<LoadGCodeStatusDialog>(&w).isEmpty(); }, 30000));
}

// ---------------------------------------------------------------------------------------------
// Language

namespace {

QString builtGermanTranslation()
{
    return QDir(translationsDir()).filePath(QStringLiteral("Kestrin_de.qm"));
}

QStringList menuTitles(MainWindow &w)
{
    QStringList titles;
    for (QMenu *menu : w.menus())
        titles << menu->title();
    return titles;
}

} // namespace

TEST(OperatorLanguage, EntriesFromTheFolderNamedInTheirOwnLanguage)
{
    ASSERT_TRUE(QFile::exists(builtGermanTranslation())) << "the build compiles translations/Kestrin_de.ts";
    QTemporaryDir dir;
    for (const char *code : {"de", "en", "pl"})
        QFile::copy(builtGermanTranslation(), dir.filePath(QStringLiteral("Kestrin_%1.qm").arg(code)));
    testutil::writeFile(dir.filePath(QStringLiteral("other.qm")), "");
    QMenu menu;
    {
        LanguageMenu languages(&menu, dir.path());
        languages.build(QStringLiteral("xx"));
        QStringList names;
        for (QAction *a : menu.actions())
            names << a->data().toString() + QLatin1Char('=') + a->text();
        names.sort();
        EXPECT_EQ(names, (QStringList{"de=Deutsch", "en=English",
                                      "pl=" + QLocale(QStringLiteral("pl")).nativeLanguageName()}));
        // A start code without a file applies nothing and checks nothing.
        EXPECT_TRUE(languages.currentLanguage().isEmpty());
        for (QAction *a : menu.actions())
            EXPECT_FALSE(a->isChecked());
        EXPECT_TRUE(languages.group()->isExclusive());
    }
    EXPECT_EQ(LanguageMenu::displayName(QStringLiteral("es")), QString::fromUtf8("español"));
    EXPECT_EQ(LanguageMenu::displayName(QStringLiteral("de_AT")), QStringLiteral("Deutsch"));
    EXPECT_EQ(LanguageMenu::displayName(QStringLiteral("en_GB")), QStringLiteral("English"));
}

TEST(OperatorLanguage, GermanSwitchesTheMenusAtOnceAndComesBackAtTheNextStart)
{
    ASSERT_TRUE(QFile::exists(builtGermanTranslation()));
    WindowRig r;
    QSettings().remove(QStringLiteral("language"));
    {
        MainWindow &w = *r.window;
        EXPECT_EQ(menuTitles(w).first(), QStringLiteral("File"));
        QAction *german = nullptr;
        for (QAction *a : w.languageMenu()->group()->actions()) {
            if (a->data().toString() == QLatin1String("de"))
                german = a;
        }
        ASSERT_NE(german, nullptr);
        EXPECT_EQ(german->text(), QStringLiteral("Deutsch"));
        german->trigger();
        // The windows retranslate on the language change the application posts them.
        EXPECT_TRUE(testutil::waitUntil([&] { return menuTitles(w).first() == QLatin1String("Datei"); }));
        EXPECT_EQ(menuTitles(w), (QStringList{"Datei", "Konfiguration", "Makro", "Diagnose", "Sprache", "Hilfe"}));
        EXPECT_EQ(w.action(QStringLiteral("actionLoad_G_Code"))->text(), QString::fromUtf8("Öffnen"));
        EXPECT_TRUE(german->isChecked());
        EXPECT_EQ(currentLanguage(), QStringLiteral("de"));
        r.window.reset();
    }
    EXPECT_EQ(QSettings().value(QStringLiteral("language")).toString(), QStringLiteral("de"));
    // The next window comes up in German.
    MainWindow again(nullptr, r.rig.engine.get());
    EXPECT_TRUE(testutil::waitUntil([&] { return menuTitles(again).first() == QLatin1String("Datei"); }));
    // Leave English for what follows.
    QSettings().remove(QStringLiteral("language"));
}

TEST(OperatorLanguage, AChoiceWhoseFileIsGoneKeepsTheCurrentLanguage)
{
    QTemporaryDir dir;
    const QString german = dir.filePath(QStringLiteral("Kestrin_de.qm"));
    const QString polish = dir.filePath(QStringLiteral("Kestrin_pl.qm"));
    ASSERT_TRUE(QFile::copy(builtGermanTranslation(), german));
    ASSERT_TRUE(QFile::copy(builtGermanTranslation(), polish));
    QMenu menu;
    LanguageMenu languages(&menu, dir.path());
    languages.build(QStringLiteral("de"));
    ASSERT_EQ(languages.currentLanguage(), QStringLiteral("de"));
    QAction *pl = nullptr;
    for (QAction *a : menu.actions()) {
        if (a->data().toString() == QLatin1String("pl"))
            pl = a;
    }
    ASSERT_NE(pl, nullptr);
    ASSERT_TRUE(QFile::remove(polish));
    pl->trigger();
    EXPECT_EQ(languages.currentLanguage(), QStringLiteral("de"));
    EXPECT_FALSE(pl->isChecked());
    EXPECT_EQ(QCoreApplication::translate("MainWindow", "File"), QStringLiteral("Datei"));
}

// ---------------------------------------------------------------------------------------------
// Python interpreter

TEST(OperatorPython, SettingThePathAsksThePasswordAndTakesOnlyAnExecutable)
{
    WindowRig r;
    MainWindow &w = *r.window;
    const QString file = pythonInstallationPathFile();
    QDir().mkpath(QFileInfo(file).path());
    testutil::writeFile(file, "/old/python");
    int chooserCalls = 0;
    QString chosen;
    w.pythonPathChooser = [&] {
        ++chooserCalls;
        return chosen;
    };
    // Password refused: nothing is asked for or written.
    r.passwordGiven = false;
    w.setPythonPathButtonClicked_SLOT();
    EXPECT_EQ(r.passwordsAsked, QList<int>{int(PASSWORD_CONFIGURATION)});
    EXPECT_EQ(chooserCalls, 0);
    r.passwordGiven = true;
    // Cancelled, a folder, a file that is not executable, a missing file: the old path stays.
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("python"));
    testutil::writeFile(plain, "#!/bin/sh\n");
    for (const QString &candidate : {QString(), dir.path(), plain, dir.filePath(QStringLiteral("missing"))}) {
        chosen = candidate;
        w.setPythonPathButtonClicked_SLOT();
        EXPECT_EQ(testutil::readFile(file), QByteArray("/old/python")) << qPrintable(candidate);
    }
    EXPECT_EQ(collected(w).count(QStringLiteral("The chosen file is not an executable program.")), 3);
    // An executable, but the data root has no test script: written, the check fails with one
    // message that says so, and the window stays usable.
    ASSERT_TRUE(QFile::setPermissions(plain, QFile::permissions(plain) | QFileDevice::ExeOwner | QFileDevice::ExeUser));
    chosen = plain;
    w.setEnabled(false);
    const int configured = r.rig.rec.configured;
    {
        Questions close(QMessageBox::Close);
        w.setPythonPathButtonClicked_SLOT();
        ASSERT_EQ(close.asked.size(), 1);
        EXPECT_TRUE(
                close.asked.first().startsWith(QStringLiteral("Python|The program's Python test script is missing")))
                << qPrintable(close.asked.first());
    }
    EXPECT_EQ(testutil::readFile(file), QDir::toNativeSeparators(plain).toUtf8());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(r.rig.rec.configured, configured);
}

TEST(OperatorPython, AWorkingInterpreterChosenAfterAFailedStartRunsTheWholeStart)
{
    // The start failed (no interpreter where the path file points) after the profile's
    // configuration was loaded; the operator then chooses the program's python3: the screen is set
    // up and the controller selection shown, as at a start that passed the check, on the
    // configuration loaded at the start (not loaded again).
    const QByteArray interpreter
            = testutil::readFile(testutil::shippedPath(QStringLiteral("python/pythonInstallationPath"))).trimmed();
    if (interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    WindowRig r;
    MainWindow &w = *r.window;
    const QString file = pythonInstallationPathFile();
    QDir().mkpath(QFileInfo(file).path());
    testutil::writeFile(file, "/no/such/python");
    ASSERT_TRUE(QFile::copy(testutil::shippedPath(QStringLiteral("python/test.py")), testScriptPath()));
    const bool hadScreens = QDir(screensDir()).exists();
    QDir().mkpath(screensDir());
    w.setEnabled(false);
    const int configured = r.rig.rec.configured;
    {
        Questions close(QMessageBox::Close);
        w.start_SLOT();
        ASSERT_EQ(close.asked.size(), 1);
        EXPECT_TRUE(close.asked.first().contains(QStringLiteral("not found: /no/such/python")))
                << qPrintable(close.asked.first());
    }
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(r.rig.rec.configured, configured + 1);

    QSignalSpy screenSetUp(w.screenManager(), &ScreenManager::setScreenStarted_SIG);
    w.pythonPathChooser = [&] {
        return QString::fromUtf8(interpreter);
    };
    {
        const dialogtest::PythonCheckTimeOutRetry busyMachine;
        Questions none(QMessageBox::Close);
        w.setPythonPathButtonClicked_SLOT();
        EXPECT_TRUE(none.asked.isEmpty()) << qPrintable(none.asked.join('\n'));
    }
    EXPECT_EQ(r.rig.rec.configured, configured + 1);
    EXPECT_GE(screenSetUp.count(), 1);
    EXPECT_FALSE(w.action("actionSetPythonPath")->isEnabled());
    ASSERT_TRUE(w.deviceSelectionDialog()->isVisible());
    w.deviceSelectionDialog()->reject();
    EXPECT_TRUE(w.isEnabled());
    QFile::remove(testScriptPath());
    if (!hadScreens)
        QDir(screensDir()).removeRecursively();
}

TEST(OperatorPython, AMissingPathFileIsWrittenWithTheDefaultAtTheCheck)
{
    WindowRig r;
    const QString file = pythonInstallationPathFile();
    QDir().mkpath(QFileInfo(file).path());
    QFile::remove(file);
    Questions close(QMessageBox::Close);
    EXPECT_FALSE(r.window->checkPython());
    EXPECT_EQ(testutil::readFile(file), pythonpath::defaultInterpreter().toUtf8());
    // The modules every script imports are in the default scripts folder.
    EXPECT_TRUE(QFile::exists(defaultScriptsDir() + QStringLiteral("/___INIT.py")));
}

TEST(OperatorPython, PathFileWrittenWhole)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pythonInstallationPath"));
    EXPECT_TRUE(pythonpath::ensurePathFile(file, QStringLiteral("/default/python")));
    EXPECT_TRUE(pythonpath::ensurePathFile(file, QStringLiteral("/other")));
    EXPECT_EQ(testutil::readFile(file), QByteArray("/default/python"));
    EXPECT_TRUE(pythonpath::writePathFile(file, QStringLiteral("/usr/bin/python3")));
    EXPECT_EQ(testutil::readFile(file), QByteArray("/usr/bin/python3"));
    // A folder that does not exist: nothing written, and the answer says so.
    EXPECT_FALSE(pythonpath::writePathFile(dir.filePath(QStringLiteral("no/such/file")), QStringLiteral("/x")));
    EXPECT_FALSE(pythonpath::isExecutableFile(QString()));
    EXPECT_FALSE(pythonpath::isExecutableFile(dir.path()));
}

// ---------------------------------------------------------------------------------------------
// Windows of the menus

TEST(OperatorWindows, TablesAndConsoleOpenOnceAndAgainAfterTheyClosed)
{
    WindowRig r;
    MainWindow &w = *r.window;
    w.action(QStringLiteral("actionParameters_table"))->trigger();
    ParamsDialog *params = w.paramsDialog();
    ASSERT_NE(params, nullptr);
    w.action(QStringLiteral("actionParameters_table"))->trigger();
    EXPECT_EQ(w.paramsDialog(), params);
    EXPECT_EQ(openChildren<ParamsDialog>(&w).size(), 1);
    params->close();
    EXPECT_EQ(w.paramsDialog(), nullptr);
    w.action(QStringLiteral("actionParameters_table"))->trigger();
    EXPECT_NE(w.paramsDialog(), nullptr);
    w.paramsDialog()->accept();
    EXPECT_EQ(w.paramsDialog(), nullptr);

    w.action(QStringLiteral("actionActions_table"))->trigger();
    ActDialog *acts = w.actDialog();
    ASSERT_NE(acts, nullptr);
    w.action(QStringLiteral("actionActions_table"))->trigger();
    EXPECT_EQ(w.actDialog(), acts);
    EXPECT_EQ(openChildren<ActDialog>(&w).size(), 1);
    w.actDialog()->close();
    EXPECT_EQ(w.actDialog(), nullptr);
    w.action(QStringLiteral("actionActions_table"))->trigger();
    EXPECT_NE(w.actDialog(), nullptr);

    w.action(QStringLiteral("actionShowDebugConsole"))->trigger();
    DebugConsoleWindow *console = w.debugConsoleWindow();
    ASSERT_NE(console, nullptr);
    w.action(QStringLiteral("actionShowDebugConsole"))->trigger();
    EXPECT_EQ(w.debugConsoleWindow(), console);
    console->showInConsole_SLOT(QStringLiteral("kept"));
    console->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.debugConsoleWindow(), nullptr);
    w.action(QStringLiteral("actionShowDebugConsole"))->trigger();
    ASSERT_NE(w.debugConsoleWindow(), nullptr);
    EXPECT_TRUE(w.debugConsoleWindow()->console()->toPlainText().isEmpty());

    w.actionAboutClicked_SLOT();
    w.actionAboutClicked_SLOT();
    EXPECT_EQ(AboutWindow::getInstancesCount(), 1);
    AboutWindow::getInstance()->close();
}

// Clicks, in the objects debug file's choice box, the button whose text starts with 'prefix'.
void answerObjectsChoice(const QString &prefix, QStringList *seen)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, prefix, seen] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible() || box->objectName() != QLatin1String("objectsDebugFileChoice"))
                continue;
            for (QAbstractButton *b : box->buttons())
                *seen << b->text();
            for (QAbstractButton *b : box->buttons()) {
                if (b->text().startsWith(prefix)) {
                    timer->deleteLater();
                    b->click();
                    return;
                }
            }
        }
    });
    timer->start();
}

QStringList objectsFiles()
{
    return QDir(dbgDir()).entryList({QStringLiteral("Dbg_Objects_*.txt")}, QDir::Files);
}

TEST(OperatorWindows, ObjectsDebugFileEntryWritesTheChosenRecordsOnlyWhileOn)
{
    WindowRig r;
    MainWindow &w = *r.window;
    QAction *entry = w.action(QStringLiteral("actionMakeObjectsDebugFile"));
    ASSERT_NE(entry, nullptr);
    w.stateChanged_SLOT(EStop);
    EXPECT_TRUE(entry->isEnabled());

    ObjectsDebugger::setOn(false);
    entry->trigger();
    EXPECT_TRUE(testutil::waitUntil([&] { return collected(w).contains(QStringLiteral("Objects Debugget is off.")); }));
    EXPECT_TRUE(objectsFiles().isEmpty());

    ObjectsDebugger::setOn(true);
    ObjectDebugData *alive = ObjectsDebugger::createDebugData(QStringLiteral("entry-alive"), ObjectDebugPython);
    ObjectDebugData *gone = ObjectsDebugger::createDebugData(QStringLiteral("entry-gone"), ObjectDebugPython);
    gone->deactivate();

    QStringList seen;
    answerObjectsChoice(QStringLiteral("Close"), &seen);
    entry->trigger();
    EXPECT_TRUE(seen.filter(QStringLiteral("All (")).size() > 0) << qPrintable(seen.join(QLatin1Char('|')));
    QCoreApplication::processEvents();
    EXPECT_TRUE(objectsFiles().isEmpty());

    // The writer's message goes to the operator through the engine's information signal.
    testutil::ThreadSafeSpy told(r.rig.engine.get(), &Engine::info_SIG);
    answerObjectsChoice(QStringLiteral("Just active ("), &seen);
    entry->trigger();
    ASSERT_TRUE(testutil::waitUntil([&] { return told.count() == 1; })) << qPrintable(seen.join(QLatin1Char('|')));
    const QString message = told.all().first().first().toString();
    ASSERT_TRUE(message.startsWith(QStringLiteral("File created: "))) << qPrintable(message);
    ASSERT_EQ(objectsFiles().size(), 1);
    const QByteArray text = testutil::readFile(message.mid(int(qstrlen("File created: "))));
    EXPECT_TRUE(text.contains("name: entry-alive\r\n"));
    EXPECT_FALSE(text.contains("entry-gone"));
    EXPECT_FALSE(text.contains("NOT ACTIVE OBJECTS:"));

    alive->deactivate();
    ObjectsDebugger::setOn(false);
    ObjectsDebugger::deleteInactiveDebugs();
}

// The screen's script access keeps its records in the object-lifetime debugger: a script's read
// and write of a label, made from a pool thread as the script commands make them, show in the
// objects debug file the menu entry writes, under the outside manager and the executor.
TEST(OperatorWindows, ObjectsDebugFileListsTheScreensScriptAccessWithItsRequests)
{
    WindowRig r;
    MainWindow &w = *r.window;
    FilesManager::copyDir(testutil::shippedPath(QStringLiteral("screens/default")),
                          screenDir(QStringLiteral("default")));
    int setUps = 0;
    QObject::connect(w.screenManager(), &ScreenManager::setScreenFinished_SIG, [&] { ++setUps; });
    w.screenManager()->executeScreen(true);
    ASSERT_TRUE(testutil::waitUntil([&] { return setUps == 1; }));
    // A caption of the positions box, bound to nothing.
    const QString labelId = QStringLiteral("posHeadAxis");
    ASSERT_EQ(OutsideManager::getInstance().getWidgetType(labelId), QStringLiteral("Label"));
    WidgetBase *label = WidgetBase::findById(labelId);
    ASSERT_TRUE(label);
    ObjectsDebugger::setOn(true);

    std::atomic<bool> done{false};
    QMutex resultLock;
    QVariant read;
    QThreadPool::globalInstance()->start([&] {
        OutsideManager &outside = OutsideManager::getInstance();
        const QVariant v = outside.getAttribute(labelId, QStringLiteral("Text"));
        Q_EMIT outside.setAttribute_SIG(labelId, QStringLiteral("Text"), QStringLiteral("from a script"));
        {
            QMutexLocker lock(&resultLock);
            read = v;
        }
        done = true;
    });
    ASSERT_TRUE(testutil::waitUntil([&] { return done.load(); }));
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return label->qwidget()->property("text").toString() == QLatin1String("from a script"); }));
    {
        QMutexLocker lock(&resultLock);
        EXPECT_EQ(read.type(), QVariant::String);
    }

    QStringList seen;
    testutil::ThreadSafeSpy told(r.rig.engine.get(), &Engine::info_SIG);
    answerObjectsChoice(QStringLiteral("All ("), &seen);
    w.action(QStringLiteral("actionMakeObjectsDebugFile"))->trigger();
    ASSERT_TRUE(testutil::waitUntil([&] { return told.count() == 1; })) << qPrintable(seen.join(QLatin1Char('|')));
    const QString message = told.all().first().first().toString();
    ASSERT_TRUE(message.startsWith(QStringLiteral("File created: "))) << qPrintable(message);
    const QString text = QString::fromUtf8(testutil::readFile(message.mid(int(qstrlen("File created: ")))));
    EXPECT_TRUE(text.contains(QStringLiteral("name: OutsideManager\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("name: OutsideExecutor\r\n")));
    // The read's way through both, and the write's through the executor.
    for (const QString &entry :
         {QStringLiteral("indicator: start\r\ninfo: id: ") + labelId + QStringLiteral(", attrib: Text\r\n"),
          QStringLiteral("indicator: wait\r\n"), QStringLiteral("indicator: return attrib\r\n"),
          QStringLiteral("indicator: finish\r\n"), QStringLiteral("indicator: get type: Label\r\n"),
          QStringLiteral("indicator: set type: Label\r\n"),
          QStringLiteral("info: id: ") + labelId + QStringLiteral(", attrib: Text, valuefrom a script\r\n")})
        EXPECT_TRUE(text.contains(entry)) << qPrintable(entry);

    ObjectsDebugger::setOn(false);
    ObjectsDebugger::deleteInactiveDebugs();
}

TEST(OperatorWindows, SettingsRequestedOutsideEStopIsRefused)
{
    WindowRig r(true);
    MainWindow &w = *r.window;
    ASSERT_TRUE(r.idle);
    w.showSettingsWindow();
    EXPECT_TRUE(collected(w).contains(QStringLiteral("Device is not in E-STOP state."))) << qPrintable(collected(w));
}

TEST(OperatorWindows, SettingsInEStopAskThePasswordOnceAndOpenOneWindow)
{
    WindowRig r;
    MainWindow &w = *r.window;
    ASSERT_EQ(r.rig.engine->getState(), EStop);
    // A refused password opens nothing.
    r.passwordGiven = false;
    w.action(QStringLiteral("actionSettings"))->trigger();
    EXPECT_EQ(r.passwordsAsked, QList<int>{int(PASSWORD_CONFIGURATION)});
    EXPECT_TRUE(w.findChildren<ConfigWindow *>().isEmpty());
    // Given, the window opens; asking again shows the same window without a second question.
    r.passwordGiven = true;
    w.action(QStringLiteral("actionSettings"))->trigger();
    const QList<ConfigWindow *> open = w.findChildren<ConfigWindow *>();
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open.first()->isVisible());
    EXPECT_FALSE(open.first()->isModal());
    w.showSettingsWindow();
    EXPECT_EQ(w.findChildren<ConfigWindow *>().size(), 1);
    EXPECT_EQ(r.passwordsAsked.size(), 2);
    // Closed, the next request asks again and makes a fresh window.
    open.first()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.showSettingsWindow();
    EXPECT_EQ(r.passwordsAsked.size(), 3);
    const QList<ConfigWindow *> again = w.findChildren<ConfigWindow *>();
    ASSERT_FALSE(again.isEmpty());
    EXPECT_TRUE(again.last()->isVisible());
    again.last()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(OperatorWindows, ScreenCommandsWaitForTheEditorAndProfileAndScriptCommandsReachTheEngine)
{
    WindowRig r;
    MainWindow &w = *r.window;
    QAction *editor = w.action(QStringLiteral("actionOpenEdit_GUI"));
    // A refused password leaves the editor closed and the entry unchecked.
    r.passwordGiven = false;
    editor->trigger();
    EXPECT_EQ(r.passwordsAsked, QList<int>{int(PASSWORD_GUI_EDITOR)});
    EXPECT_FALSE(editor->isChecked());
    // While the entry is checked, setting or reloading the screen only says to finish editing.
    editor->setChecked(true);
    w.setScreenButtonClicked_SLOT();
    w.reloadScreenButtonClicked_SLOT();
    EXPECT_EQ(collected(w).count(QStringLiteral("Finish edit GUI mode first.")), 2);
    EXPECT_TRUE(w.findChildren<ScreensDialog *>().isEmpty());
    // The close request sets the check mark from the screen manager's edit mode.
    w.guiEditingCloseRequest_SLOT();
    EXPECT_FALSE(editor->isChecked());

    QSignalSpy profile(r.rig.engine.get(), &Engine::changeProfile_SIG);
    {
        Questions no(QMessageBox::No);
        w.action(QStringLiteral("actionChangeProfile"))->trigger();
        EXPECT_EQ(no.asked, QStringList{"Change profile|Change profile?"});
    }
    EXPECT_EQ(profile.count(), 0);
    {
        Questions yes(QMessageBox::Yes);
        w.changeProfileButtonClicked_SLOT();
    }
    ASSERT_EQ(profile.count(), 1);
    EXPECT_FALSE(profile.at(0).at(0).toBool());

    QSignalSpy stop(r.rig.engine.get(), &Engine::stopAct_SIG);
    w.action(QStringLiteral("actionStopAllScripts"))->trigger();
    ASSERT_EQ(stop.count(), 1);
    const auto source = stop.at(0).at(0).value<StopActSource>();
    EXPECT_EQ(source.stopEmitter.type, ActSourceType::stopAllScriptsButton);
    EXPECT_EQ(source.reason, ActStopReason::none);
}

// Change Profile while the settings window is open: the settings belong to the profile in use, so
// the command is refused with its warning (shown although the settings silence other messages),
// no question is asked and the engine is not asked to change; another profile's file stays as it
// was, also when the settings window then closes and writes the configuration. Closed, the
// command asks again.
TEST(OperatorWindows, ChangeProfileWithTheSettingsOpenIsRefusedAndReachesNoOtherProfile)
{
    WindowRig r;
    MainWindow &w = *r.window;
    ASSERT_EQ(r.rig.engine->getState(), EStop);
    const QString other = QDir(profilesDir()).filePath(QStringLiteral("P2"));
    ASSERT_TRUE(QDir().mkpath(other));
    const QByteArray otherConfig = "<Engine>\n <defaultFro>100</defaultFro>\n</Engine>\n";
    ASSERT_TRUE(testutil::writeFile(QDir(other).filePath(QStringLiteral("config.xml")), otherConfig));
    const QString profile = r.rig.engine->getProfileName();

    w.action(QStringLiteral("actionSettings"))->trigger();
    const QList<ConfigWindow *> settings = openChildren<ConfigWindow>(&w);
    ASSERT_EQ(settings.size(), 1);
    // What the engine reports while the settings are open stays held back.
    w.warning_SLOT(QStringLiteral("held back"));
    QSignalSpy change(r.rig.engine.get(), &Engine::changeProfile_SIG);
    QSignalSpy profilesDialog(r.rig.engine.get(), &Engine::showProfilesDialog_SIG);
    {
        Questions yes(QMessageBox::Yes);
        w.action(QStringLiteral("actionChangeProfile"))->trigger();
        QTest::qWait(100);
        EXPECT_TRUE(yes.asked.isEmpty()) << qPrintable(yes.asked.join(QLatin1Char('\n')));
    }
    EXPECT_EQ(change.count(), 0);
    const QString text = collected(w);
    EXPECT_TRUE(text.contains(QStringLiteral("Close settings window first."))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Warning"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("held back"))) << qPrintable(text);
    EXPECT_TRUE(settings.first()->isVisible());

    // The settings close and write the configuration: into the profile in use only.
    QPointer<ConfigWindow> closing = settings.first();
    closing->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(testutil::waitUntil([&] { return closing.isNull(); }, 30000));
    QTest::qWait(200);
    EXPECT_EQ(profilesDialog.count(), 0);
    EXPECT_EQ(r.rig.engine->getProfileName(), profile);
    EXPECT_EQ(testutil::readFile(QDir(other).filePath(QStringLiteral("config.xml"))), otherConfig);

    // With the settings closed the command asks as before.
    {
        Questions no(QMessageBox::No);
        w.action(QStringLiteral("actionChangeProfile"))->trigger();
        EXPECT_EQ(no.asked, QStringList{"Change profile|Change profile?"});
    }
    EXPECT_EQ(change.count(), 0);
}

// A screen file that does not load, through the engine and the whole window: the operator's
// messages name the file and the reason, and the engine is switched to the default screen, which
// the window then shows. The engine announces screens once a connection has been made.
TEST(OperatorWindows, ADamagedScreenIsSaidAmongTheMessagesAndTheDefaultScreenShown)
{
    WindowRig r(true);
    MainWindow &w = *r.window;
    QDir().mkpath(screenDir(QStringLiteral("default")));
    testutil::writeFile(screenGuiPRth(QStringLiteral("default")),
                        "{\"typeStr\": \"Vertical Layout\", \"id\": \"defaultRoot\"}");
    QDir().mkpath(screenDir(QStringLiteral("damaged")));
    testutil::writeFile(screenGuiPRth(QStringLiteral("damaged")), "{\"typeStr\": \"Vertical Layout\", \"children\": [");
    Q_EMIT r.rig.engine->setScreen_SIG(QStringLiteral("damaged"));
    const QString expected = QStringLiteral("The screen file %1 could not be loaded: ")
                                     .arg(QDir::toNativeSeparators(screenGuiPRth(QStringLiteral("damaged"))));
    ASSERT_TRUE(testutil::waitUntil([&] { return collected(w).contains(expected); }, 30000))
            << qPrintable(collected(w));
    EXPECT_TRUE(collected(w).contains(QStringLiteral("The default screen is shown instead.")));
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                BoxLayout *root = w.screenManager()->rootLayout();
                return root && root->getId() == QStringLiteral("defaultRoot");
            },
            30000));
    EXPECT_EQ(r.rig.engine->getScreenName(), QStringLiteral("default"));
    // Inside the main window, where the screen host shows it.
    EXPECT_TRUE(w.centralWidget()->isAncestorOf(w.screenManager()->screenWidget()));
}

// Screens past their limits through the engine and the whole window, with the shipped default
// screen: the report's file of 290,599 labels is refused before any widget is built, said among
// the messages with the file and the limit, and the default screen with its E-stop takes its place;
// a screen holding a picture of 16000 x 16000 pixels is shown without it, the label and the limit
// said.
TEST(OperatorWindows, ScreensPastTheirLimitsAreSaidAndTheDefaultScreenShown)
{
    WindowRig r(true);
    MainWindow &w = *r.window;
    FilesManager::copyDir(testutil::shippedPath(QStringLiteral("screens/default")),
                          screenDir(QStringLiteral("default")));
    QByteArray many = "{\"typeStr\": \"Vertical Layout\", \"id\": \"many\", \"children\": [";
    for (int i = 0; i < 290599; ++i)
        many += (i ? ",{\"typeStr\":\"Label\",\"id\":\"l" : "{\"typeStr\":\"Label\",\"id\":\"l") + QByteArray::number(i)
                + "\",\"text\":\"x\"}";
    many += "]}";
    ASSERT_LT(many.size(), 16 * 1024 * 1024);
    QDir().mkpath(screenDir(QStringLiteral("many")));
    testutil::writeFile(screenGuiPRth(QStringLiteral("many")), many);
    Q_EMIT r.rig.engine->setScreen_SIG(QStringLiteral("many"));
    const QString refused = QStringLiteral("The screen file %1 could not be loaded: it describes 290600 widgets, more "
                                           "than the limit of 5000.")
                                    .arg(QDir::toNativeSeparators(screenGuiPRth(QStringLiteral("many"))));
    ASSERT_TRUE(testutil::waitUntil([&] { return collected(w).contains(refused); }, 60000)) << qPrintable(collected(w));
    EXPECT_TRUE(collected(w).contains(QStringLiteral("The default screen is shown instead.")));
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                BoxLayout *root = w.screenManager()->rootLayout();
                return root && root->getId() == QStringLiteral("mainLayout");
            },
            60000));
    EXPECT_EQ(r.rig.engine->getScreenName(), QStringLiteral("default"));
    WidgetBase *estop = WidgetBase::findById(QStringLiteral("btnEstop"));
    ASSERT_NE(estop, nullptr);
    EXPECT_TRUE(w.centralWidget()->isAncestorOf(estop->qwidget()));
    EXPECT_EQ(WidgetBase::findById(QStringLiteral("l0")), nullptr);

    QByteArray picture;
    {
        QDataStream out(&picture, QIODevice::WriteOnly);
        out << qint32(1);
        const QByteArray png = testutil::blackPng(16000, 16000);
        out.writeRawData(png.constData(), png.size());
    }
    const QJsonObject withPicture{
            {"typeStr", "Vertical Layout"},
            {"id", "withPicture"},
            {"children",
             QJsonArray{QJsonObject{
                     {"typeStr", "Label"}, {"id", "photo"}, {"pixmap", QString::fromLatin1(picture.toBase64())}}}}};
    QDir().mkpath(screenDir(QStringLiteral("pictures")));
    testutil::writeFile(screenGuiPRth(QStringLiteral("pictures")), QJsonDocument(withPicture).toJson());
    Q_EMIT r.rig.engine->setScreen_SIG(QStringLiteral("pictures"));
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                BoxLayout *root = w.screenManager()->rootLayout();
                return root && root->getId() == QStringLiteral("withPicture");
            },
            60000));
    const QString pictureRefused = QStringLiteral("The screen file %1: the pictures of photo are not shown")
                                           .arg(QDir::toNativeSeparators(screenGuiPRth(QStringLiteral("pictures"))));
    ASSERT_TRUE(testutil::waitUntil([&] { return collected(w).contains(pictureRefused); }, 30000))
            << qPrintable(collected(w));
    EXPECT_TRUE(collected(w).contains(QStringLiteral("the limit of 8388608 pixels (4096 x 2048)")));
    ASSERT_NE(w.messageCollector(), nullptr);
    w.messageCollector()->grab().save(testutil::artefactPath(QStringLiteral("screens-past-their-limits.png")));
}

TEST(OperatorWindows, BackupRestoreAsksTheConfigurationPassword)
{
    WindowRig r;
    MainWindow &w = *r.window;
    QSignalSpy write(r.rig.engine.get(), &Engine::writeConfigurationToConfigXml_SIG);
    w.action(QStringLiteral("actionBackup"))->trigger();
    EXPECT_EQ(write.count(), 1);
    const QList<BackupDialog *> dialogs = openChildren<BackupDialog>(&w);
    ASSERT_EQ(dialogs.size(), 1);
    ASSERT_TRUE(bool(dialogs.first()->restorePermitted));
    r.passwordGiven = false;
    EXPECT_FALSE(dialogs.first()->restorePermitted());
    EXPECT_EQ(r.passwordsAsked, QList<int>{int(PASSWORD_CONFIGURATION)});
    // A restore changes the profile: with the settings window open it is refused as Change Profile
    // is, before the password.
    r.passwordGiven = true;
    w.action(QStringLiteral("actionSettings"))->trigger();
    ASSERT_EQ(openChildren<ConfigWindow>(&w).size(), 1);
    r.passwordsAsked.clear();
    EXPECT_FALSE(dialogs.first()->restorePermitted());
    EXPECT_TRUE(r.passwordsAsked.isEmpty());
    EXPECT_TRUE(collected(w).contains(QStringLiteral("Close settings window first."))) << qPrintable(collected(w));
    openChildren<ConfigWindow>(&w).first()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialogs.first()->restorePermitted());
    EXPECT_EQ(r.passwordsAsked, QList<int>{int(PASSWORD_CONFIGURATION)});
    dialogs.first()->close();
}

// ---------------------------------------------------------------------------------------------
// PID menus and dark mode

TEST(OperatorPid, MenusBuiltAfterAConnectionRebuiltNotDuplicatedAndDisabledWhileTuning)
{
    WindowRig r;
    MainWindow &w = *r.window;
    // Before any connection: no menus, and the end of an autotuning changes nothing.
    w.autotuningComplete_SLOT(0, true);
    EXPECT_EQ(w.pidManualTuningMenu(), nullptr);
    ASSERT_TRUE(r.rig.connect());
    const int kits = r.rig.facade()->getMotionKits().size();
    for (int round = 0; round < 2; ++round) {
        w.createPidManualTuningMenu(true);
        w.createPidAutoTuningMenu(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QMenu *configuration = w.menus().at(1);
        const QList<QAction *> entries = configuration->actions();
        ASSERT_GE(entries.size(), 2);
        EXPECT_EQ(entries.at(entries.size() - 2)->menu(), w.pidManualTuningMenu()) << round;
        EXPECT_EQ(entries.last()->menu(), w.pidAutoTuningMenu()) << round;
        int pidMenus = 0;
        for (QAction *a : entries)
            pidMenus += a->menu() ? 1 : 0;
        EXPECT_EQ(pidMenus, 2) << round;
        EXPECT_EQ(w.pidManualTuningMenu()->title(), QStringLiteral("PID Manual Tuning"));
        EXPECT_EQ(w.pidManualTuningMenu()->actions().size(), kits);
        const QList<QAction *> axes = w.pidAutoTuningMenu()->actions();
        ASSERT_EQ(axes.size(), 12);
        EXPECT_EQ(axes.first()->text(), QStringLiteral("Axis X PID Auto-Tuning"));
        EXPECT_EQ(axes.last()->text(), QStringLiteral("Axis E5 PID Auto-Tuning"));
        EXPECT_EQ(axes.last()->data().toInt(), 11);
    }
    if (kits > 0) {
        const QAction *first = w.pidManualTuningMenu()->actions().first();
        EXPECT_TRUE(first->data().canConvert<MotionKitDescriptor>());
        EXPECT_EQ(first->text(),
                  QStringLiteral("MotionKit %1 PID").arg(first->data().value<MotionKitDescriptor>().mkNr));
    }
    w.executeAutotuning_SLOT(1, 1.0, 10.0);
    EXPECT_FALSE(w.pidManualTuningMenu()->isEnabled());
    EXPECT_FALSE(w.pidAutoTuningMenu()->isEnabled());
    w.autotuningComplete_SLOT(1, false);
    EXPECT_TRUE(w.pidManualTuningMenu()->isEnabled());
    EXPECT_TRUE(w.pidAutoTuningMenu()->isEnabled());
    // Without the capability both menus go.
    w.createPidManualTuningMenu(false);
    w.createPidAutoTuningMenu(false);
    EXPECT_EQ(w.pidManualTuningMenu(), nullptr);
    EXPECT_EQ(w.pidAutoTuningMenu(), nullptr);
    // A finished connection builds them as the controller's capability says.
    w.deviceConnectionFinished_SLOT(crOk);
    const bool capable = r.rig.facade()->getDeviceDescriptor().features.pidTuning != 0;
    EXPECT_EQ(w.pidManualTuningMenu() != nullptr, capable);
    EXPECT_EQ(w.pidAutoTuningMenu() != nullptr, capable);
}

TEST(OperatorDarkMode, PaletteAndStyleSheetFollowTheEngine)
{
    WindowRig r;
    MainWindow &w = *r.window;
    const QPalette before = QApplication::palette();
    const QString sheetBefore = qApp->styleSheet();
    Q_EMIT r.rig.engine->setForceDarkMode_SIG(true);
    ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.engine->isDarkMode(); }));
    w.forceDarkModeChanged_SLOT(true);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(45, 45, 45));
    EXPECT_EQ(QApplication::palette().color(QPalette::Disabled, QPalette::Text), QColor(127, 127, 127));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(42, 130, 218));
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QToolTip"))) << qPrintable(qApp->styleSheet());
    EXPECT_EQ(w.screenProperty(QStringLiteral("darkTheme")), QVariant(true));
    Q_EMIT r.rig.engine->setForceDarkMode_SIG(false);
    ASSERT_TRUE(testutil::waitUntil([&] { return !r.rig.engine->isDarkMode(); }));
    w.forceDarkModeChanged_SLOT(false);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_NE(QApplication::palette().color(QPalette::Window), QColor(45, 45, 45));
    EXPECT_EQ(w.screenProperty(QStringLiteral("darkTheme")), QVariant(false));
    QApplication::setPalette(before);
    qApp->setStyleSheet(sheetBefore);
}

// ---------------------------------------------------------------------------------------------
// Planner test status, debug console, controller log window

TEST(TestStatus, SecondsFromPointsDotsAndTheTestTypesThatOpenIt)
{
    WindowRig r;
    MainWindow &w = *r.window;
    w.generatingTestPointsStarted_SLOT(TestTime);
    EXPECT_TRUE(openChildren<TestStatusDialog>(&w).isEmpty());
    w.generatingTestPointsStarted_SLOT(TestPlanner);
    const QList<TestStatusDialog *> open = openChildren<TestStatusDialog>(&w);
    ASSERT_EQ(open.size(), 1);
    TestStatusDialog *d = open.first();
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Tester"));
    EXPECT_EQ(d->secondsLabel()->text(), QStringLiteral("0 s"));
    for (int i = 0; i < 1999; ++i)
        d->testerTrajpointPut_SLOT(1, 0.0);
    EXPECT_EQ(d->secondsLabel()->text(), QStringLiteral("0 s"));
    d->testerTrajpointPut_SLOT(1, 0.0);
    EXPECT_EQ(d->secondsLabel()->text(), QStringLiteral("1 s"));
    for (int i = 0; i < 2000; ++i)
        d->testerTrajpointPut_SLOT(1, 0.0);
    EXPECT_EQ(d->secondsLabel()->text(), QStringLiteral("2 s"));
    // The tester's own total shows as whole seconds; NaN and infinity are not shown.
    d->testTimeChanged_SLOT(7.9, TestPlanner, false);
    EXPECT_EQ(d->secondsLabel()->text(), QStringLiteral("7 s"));
    d->testTimeChanged_SLOT(std::numeric_limits<double>::quiet_NaN(), TestPlanner, false);
    d->testTimeChanged_SLOT(std::numeric_limits<double>::infinity(), TestPlanner, false);
    EXPECT_EQ(d->secondsLabel()->text(), QStringLiteral("7 s"));
    for (int i = 0; i < 22; ++i)
        d->addDot_SLOT();
    EXPECT_EQ(d->dotsLabel()->text(), QString(22, QLatin1Char('.')));
    d->addDot_SLOT();
    EXPECT_TRUE(d->dotsLabel()->text().isEmpty());
    // "Show" asks the engine to end the generation; the dialog stays until the engine reports the end.
    QTest::mouseClick(d->showButton(), Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    QPointer<TestStatusDialog> guard(d);
    QMetaObject::invokeMethod(r.rig.engine.get(), [e = r.rig.engine.get()] {
        Q_EMIT e->generatingTestPointsFinished_SIG(TestPlanner, true);
    });
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return guard.isNull();
            },
            30000));
}

TEST(DebugConsole, TextsFollowEachOtherAsReceivedAndClearStartsAtTheTop)
{
    EngineRig rig;
    DebugConsoleWindow console(nullptr, rig.engine.get());
    Engine *e = rig.engine.get();
    // From the engine's thread, as the engine publishes.
    QMetaObject::invokeMethod(e, [e] {
        Q_EMIT e->showInConsoleTextField_SIG(QStringLiteral("first"));
        Q_EMIT e->showInConsoleTextField_SIG(QStringLiteral(" second\n"));
        Q_EMIT e->showInConsoleTextField_SIG(QStringLiteral("third"));
    });
    ASSERT_TRUE(testutil::waitUntil([&] { return console.console()->toPlainText().endsWith(QLatin1String("third")); },
                                    30000));
    EXPECT_EQ(console.console()->toPlainText(), QStringLiteral("first second\nthird"));
    // Markup is text.
    console.showInConsole_SLOT(QStringLiteral("<b>x</b>"));
    EXPECT_TRUE(console.console()->toPlainText().endsWith(QStringLiteral("<b>x</b>")));
    QTest::mouseClick(console.clearButton(), Qt::LeftButton);
    EXPECT_TRUE(console.console()->toPlainText().isEmpty());
    console.showInConsole_SLOT(QStringLiteral("again"));
    EXPECT_EQ(console.console()->toPlainText(), QStringLiteral("again"));
}

TEST(LogReceiverWindow, ClosingAnnouncesOnceDeletesAndAReopenBuildsANewOne)
{
    WindowRig r;
    MainWindow &w = *r.window;
    w.openLogReceiverWindow_SLOT();
    QPointer<ZerbinLogReceiverWindow> first(w.logReceiverWindow());
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->parentWidget(), nullptr);
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(first->receiverWidget()->title(), QStringLiteral("Zerbin/IP Log"));
    QPointer<HNLogReceiver> receiver(first->receiverWidget());
    w.openLogReceiverWindow_SLOT();
    EXPECT_EQ(w.logReceiverWindow(), first.data());
    QSignalSpy closed(first.data(), &ZerbinLogReceiverWindow::closed_SIG);
    first->close();
    first->close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(w.logReceiverWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(receiver.isNull());
    w.openLogReceiverWindow_SLOT();
    ASSERT_NE(w.logReceiverWindow(), nullptr);
    EXPECT_NE(w.logReceiverWindow()->receiverWidget(), nullptr);
}

// The diagnostic window from the Diagnostic menu: one at a time, the entry raises it, its debug
// shortcut opens the controller log, and after it closed the entry builds a new one.
TEST(DiagnosticWindowEntry, OneWindowAtATimeAndItsDebugShortcut)
{
    WindowRig r;
    MainWindow &w = *r.window;
    QAction *entry = w.action(QStringLiteral("actionZERBIN_IP_Monitor"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    auto diagnosticWindows = [] {
        QList<DiagnosticWindow *> found;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<DiagnosticWindow *>(top))
                found << d;
        return found;
    };
    entry->trigger();
    ASSERT_EQ(diagnosticWindows().size(), 1);
    QPointer<DiagnosticWindow> first = diagnosticWindows().first();
    EXPECT_TRUE(first->isVisible());
    entry->trigger();
    EXPECT_EQ(diagnosticWindows().size(), 1);

    QMetaObject::invokeMethod(first.data(), "keyShDebugWindowOpen_SLOT");
    ASSERT_NE(w.logReceiverWindow(), nullptr);
    w.logReceiverWindow()->close();

    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    entry->trigger();
    ASSERT_EQ(diagnosticWindows().size(), 1);
    // The top-level window goes with the main window.
    QPointer<DiagnosticWindow> second = diagnosticWindows().first();
    r.window.reset();
    EXPECT_TRUE(second.isNull());
}

// Ctrl+Shift+G opens one counters graph; a second request does nothing; the window's stop signal
// (a script's request) stops its sampling.
TEST(CountersGraphEntry, OneDialogAndTheScriptStop)
{
    WindowRig r;
    MainWindow &w = *r.window;
    ASSERT_FALSE(isDiagGraphOpen());
    w.showGraphDbg_SLOT();
    ASSERT_EQ(w.findChildren<DiagGraph *>().size(), 1);
    QPointer<DiagGraph> g = w.findChild<DiagGraph *>();
    w.showGraphDbg_SLOT();
    EXPECT_EQ(w.findChildren<DiagGraph *>().size(), 1);
    QTest::mouseClick(g->runButton(), Qt::LeftButton);
    EXPECT_TRUE(g->isSampling());
    Q_EMIT w.stopDbgGraph_SIG();
    EXPECT_FALSE(g->isSampling());
    g->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(g.isNull());
    EXPECT_FALSE(isDiagGraphOpen());
}

// A module upload shows the progress dialog, modal and without a close button; a second start
// while it is open continues in it.
TEST(ModuleUploadEntry, StartShowsTheProgressDialogOnce)
{
    WindowRig r;
    MainWindow &w = *r.window;
    const ModuleDescriptor io(SysModuleIO, 0);
    w.modFmwUploadStarted_SLOT(io, 105);
    auto *d = w.findChild<ModFmwUploadDialog *>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isModal());
    EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
    w.modFmwUploadStarted_SLOT(io, 106);
    EXPECT_EQ(w.findChildren<ModFmwUploadDialog *>().size(), 1);
    Q_EMIT r.rig.engine->getDeviceDelegat()->modUploadFinished_SIG(io, 105);
    ASSERT_TRUE(testutil::waitUntil([&] { return !d->isVisible(); }));
}

// ---------------------------------------------------------------------------------------------
// The window made before the connection; angular axes in degrees

// Two rounds: the second connection of the same window and engine behaves as the first. Each
// connection reads the configuration once, and the enable that follows brings the engine to Idle.
// The window's screen set-up after the configuration starts the screen update script as an act
// in the engine's thread; in this profile the script is missing and its start fails only after a
// while, nested inside the engine's wait for the controller's enable report. The report must win
// over the wait's time bound that expires meanwhile.
TEST(WindowBeforeConnection, ConnectConfigureEnableReachesIdleEveryTime)
{
    WindowRig w; // the window is made before anything connects, as in the program
    EngineRig &rig = w.rig;
    for (int round = 0; round < 2; ++round) {
        const int configuredBefore = rig.rec.configured;
        ASSERT_TRUE(rig.connect()) << round;
        ASSERT_TRUE(rig.configureMachine()) << round;
        EXPECT_EQ(rig.enable(), int(EngineError::NoError))
                << round << ": " << rig.rec.warnings.join('\n').toStdString();
        EXPECT_TRUE(rig.waitState(Idle)) << round << " state " << int(rig.engine->getState());
        // Nothing else arrives late and reads the configuration again.
        QTest::qWait(300);
        EXPECT_EQ(rig.rec.configured, configuredBefore + 1) << round;
        EXPECT_EQ(rig.engine->getState(), Idle) << round;
        ASSERT_TRUE(rig.disconnect()) << round;
    }
}

// The engine registers its facade for the angle conversions: with X made angular, the main
// window's tool table shows the stored π/2 as 90 degrees, and Y (linear) as stored. The test
// registers nothing itself.
TEST(AngularAxisDisplay, ToolTableOfTheWindowShowsDegrees)
{
    WindowRig w;
    EngineRig &rig = w.rig;
    MainWindow &window = *w.window;
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    DeviceDelegat *facade = rig.facade();
    Q_EMIT facade->setAxisType_SIG(0, axAngular);
    ASSERT_TRUE(testutil::waitUntil([&] { return facade->getAxisType(0) == axAngular; }));
    Params *params = rig.engine->getParams();
    ASSERT_TRUE(params->setToolAxisOffset(0, 4, M_PI / 2));
    ASSERT_TRUE(params->setToolAxisOffset(1, 4, M_PI / 2));

    window.showToolTableWindow();
    const QList<ToolsTableDialog *> open = window.findChildren<ToolsTableDialog *>();
    ASSERT_EQ(open.size(), 1);
    QTableWidget *t = open.first()->table();
    EXPECT_EQ(t->item(4, ToolsTableDialog::ColX)->text(), QStringLiteral("90.0000"));
    EXPECT_EQ(t->item(4, ToolsTableDialog::ColY)->text(), QString::number(M_PI / 2, 'f', 4));
    open.first()->close();

    // Back to linear: the next table shows the stored value as it is.
    Q_EMIT facade->setAxisType_SIG(0, axLinear);
    ASSERT_TRUE(testutil::waitUntil([&] { return facade->getAxisType(0) == axLinear; }));
    ToolsTableDialog again(nullptr, rig.engine.get());
    EXPECT_EQ(again.table()->item(4, ToolsTableDialog::ColX)->text(), QString::number(M_PI / 2, 'f', 4));
}

// The conversions follow the engine's facade while the engine lives, and forget it when the engine
// goes: an angular axis converts, and after the engine's end every axis passes through unchanged
// (no read of a facade that is gone).
TEST(AngularAxisDisplay, ConversionsEndWithTheEngine)
{
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    DeviceDelegat *facade = rig.facade();
    Q_EMIT facade->setAxisType_SIG(0, axAngular);
    ASSERT_TRUE(testutil::waitUntil([&] { return facade->getAxisType(0) == axAngular; }));
    EXPECT_DOUBLE_EQ(axisRadToDeg(0, M_PI), 180.0);
    EXPECT_DOUBLE_EQ(axisDegToRad(0, 90.0), M_PI / 2);
    EXPECT_EQ(axisRadToDeg(1, M_PI), M_PI); // Y stays linear

    rig.shutDown();
    EXPECT_EQ(axisRadToDeg(0, M_PI), M_PI);
    EXPECT_EQ(axisDegToRad(0, 90.0), 90.0);
}

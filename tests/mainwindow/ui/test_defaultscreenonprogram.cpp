// The shipped default screen as a new user meets it: the program's main window on the program's
// engine, started the way the program starts (Python check, the template profile's configuration,
// the controller selection), with the shipped template profile and screen copied as shipped
// into a data root of the test's own, connected to the built-in simulator. The screen's own
// controls are clicked: the positions follow the controller across a connection, its loss and a
// reconnection; the key control switch turns keyboard jogging on; Home all homes; Rewind lets a
// finished program run again; the G-code list keeps a long program's current row in sight through
// a run's start and end; a Start during a load is refused and never runs later; a Start that
// waits for the last run's end macros is shown in the status bar until it runs or Stop cancels it.
// Pictures of the screen are kept as artefacts.
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "device/device.h"
#include "device/devicedelegat.h"
#include "device/driverx.h"
#include "engine/actmanager.h"
#include "engine/actsnapshot.h"
#include "engine/engine.h"
#include "keys/jogkeys.h"
#include "keys/keyrouting.h"
#include "link/discovery.h"
#include "link/hardwareconnector.h"
#include "machine/axes.h"
#include "machine/motionkits.h"
#include "mainwindow/deviceselectiondialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/statusbarwidget.h"
#include "mainwindow/ui/dialogtestutil.h"
#include "params/params.h"
#include "params/ui/toolstabledialog.h"
#include "pathview/simglwidget.h"
#include "screen/gcodelist.h"
#include "screen/mdilinewidget.h"
#include "screen/screenmanager.h"
#include "screen/widgetbase.h"
#include "scripting/extmsgcontroller.h"
#include "scripting/pythonmodules.h"
#include "settings/axespage.h"
#include "simulator/zerbinsimulator.h"
#include "simulator/zerbinvirtualdevice.h"
#include "support/currentrowwatch.h"
#include "support/holdgate.h"
#include "support/shippeddata.h"
#include "support/testutil.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>

#include <dirent.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Answers every message box that opens: Yes to a question, Abort to the connection-lost prompt,
// OK to a message, Retry to the Python check's failure (on a busy machine its first try may
// run out of time); keeps the texts.
class DefaultScreenBoxes : public QObject
{
public:
    DefaultScreenBoxes()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible())
                    continue;
                texts << box->text();
                for (QMessageBox::StandardButton b :
                     {QMessageBox::Yes, QMessageBox::Abort, QMessageBox::Ok, QMessageBox::Retry}) {
                    if (QAbstractButton *button = box->button(b)) {
                        button->click();
                        return;
                    }
                }
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// Answers one question Yes as it is shown, however late that is: the click is posted to the box's
// own event loop when its show event passes, so it does not depend on a poll that may not run
// while the question stands.
class QuestionAnswerer : public QObject
{
public:
    explicit QuestionAnswerer(const QString &text) : m_text(text) { qApp->installEventFilter(this); }
    ~QuestionAnswerer() override { qApp->removeEventFilter(this); }
    int asked() const { return m_asked; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *box = qobject_cast<QMessageBox *>(watched);
            if (box && box->text() == m_text) {
                ++m_asked;
                if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                    QMetaObject::invokeMethod(yes, &QAbstractButton::click, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_text;
    int m_asked = 0;
};

// The program started on the shipped template profile and screen, its controller not chosen yet.
class DefaultScreenProgram
{
public:
    DefaultScreenProgram()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("KestrinDefaultScreenTest"));
        QCoreApplication::setApplicationName(QStringLiteral("defaultscreen"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        const QDir shipped(testutil::shippedPath(QString()));
        interpreter = testutil::readFile(shipped.filePath(QStringLiteral("python/pythonInstallationPath"))).trimmed();
        QDir().mkpath(root.filePath(QStringLiteral("python")));
        testutil::writeFile(root.filePath(QStringLiteral("python/pythonInstallationPath")), interpreter);
        testutil::writeFile(root.filePath(QStringLiteral("python/test.py")), "");
        FilesManager::copyDir(shipped.filePath(QStringLiteral("screens/default")),
                              screenDir(QStringLiteral("default")));
        FilesManager::copyDir(shipped.filePath(QStringLiteral("profiles/Template_mill")),
                              QDir(profilesDir()).filePath(QStringLiteral("Template_mill")));
        // What the profile selection does with the operator's choice.
        setCurrentProfileName(QStringLiteral("Template_mill"));
        engine = Engine::getInstance();
        // The test's network is loopback only: discovery asks there, as it asks the local
        // network in the program.
        ControllerDiscoverySettings d;
        d.useFixedAddresses = true;
        d.addresses = {QHostAddress(QHostAddress::LocalHost)};
        d.bootloaderPort = 9;
        d.bootloaderReplyTimeoutMs = 10;
        d.bootloaderAttempts = 1;
        d.oldFirmware.port = 9;
        d.oldFirmware.waitMs = 10;
        d.oldFirmware.useFixedAddresses = true;
        d.oldFirmware.addresses = {QHostAddress(QHostAddress::LocalHost)};
        engine->getDevice()->getDriver()->configureLinkDiscovery(d, 200);
        QObject::connect(engine, &Engine::warning_SIG, &m_receiver, [this](const QString &t) { warnings << t; });
        QObject::connect(engine, &Engine::setConfigFromXmlCompleted_SIG, &m_receiver, [this] { ++configured; });
        // The end of the engine's connection sequence (after its reset to E-stop), counted in the
        // engine's thread as it is announced.
        QObject::connect(
                engine->getDeviceDelegat(), &DeviceDelegat::configurationFinished_SIG, &m_receiver,
                [ends = sequenceEnds] { ++*ends; }, Qt::DirectConnection);
        window = std::make_unique<MainWindow>();
        qApp->installEventFilter(window.get());
    }
    ~DefaultScreenProgram()
    {
        // The program's engine outlives the test: what the test's screen asked of it (the screen's
        // update script after a connection, for one) ends before the test's data root goes, or it
        // would run from a removed folder and be refused in the next test.
        testutil::waitUntil([this] { return actsIdle(); }, 120000);
        qApp->removeEventFilter(window.get());
        window->hide();
        // The engine disconnects (and writes the profile's configuration, after any save still
        // running) while the data root and the profile are there: no save of the test's profile
        // lands after its folder went, or in the next test's.
        if (engine->isConnected())
            QMetaObject::invokeMethod(
                    engine, [this] { engine->disconnectDevice(); }, Qt::BlockingQueuedConnection);
        setCurrentProfileName(QString());
    }

    // The window's start, up to the controller selection, which the operator leaves without a
    // choice: the screen opens without a controller. The screen's set-up started its update
    // script (___GUIUPD.py), which the program gives a start limit of its own (10 s to connect):
    // on a busy machine the test's next steps (a connection, with its discovery, configuration
    // and second screen set-up) would race that limit. The start ends once the script has run.
    bool startWithoutController()
    {
        window->show();
        window->start_SLOT();
        DeviceSelectionDialog *selection = window->deviceSelectionDialog();
        if (!testutil::waitUntil([&] { return configured > 0 && selection->isVisible(); }, 30000))
            return false;
        selection->reject();
        // The size of a 1366x768 screen.
        window->resize(1366, 768);
        return testutil::waitUntil(
                       [] {
                           WidgetBase *rewind = WidgetBase::findById(QStringLiteral("btnRewind"));
                           return rewind && rewind->qwidget()->isVisible();
                       },
                       30000)
               && testutil::waitUntil([&] { return actsIdle(); }, 120000);
    }

    // Configuration > Device Selection, the built-in simulator chosen from the list and OK.
    bool connect()
    {
        const int before = configured;
        const int endsBefore = sequenceEnds->load();
        window->action(QStringLiteral("actionDevice_Selection"))->trigger();
        DeviceSelectionDialog *selection = window->deviceSelectionDialog();
        if (!testutil::waitUntil([&] { return selection->isVisible(); }, 30000))
            return false;
        int row = -1;
        const auto simulatorRow = [&] {
            QTableWidget *t = selection->deviceList();
            for (int r = 0; r < t->rowCount(); ++r) {
                const QTableWidgetItem *name = t->item(r, DeviceSelectionDialog::ColDevice);
                const QTableWidgetItem *ip = t->item(r, DeviceSelectionDialog::ColIp);
                if (name && ip && name->text() == QLatin1String("virt ZERBIN/IP-K")
                    && ip->text() == QLatin1String("127.0.0.1")) {
                    row = r;
                    return true;
                }
            }
            return false;
        };
        if (!testutil::waitUntil(simulatorRow, 30000))
            return false;
        selection->deviceList()->selectRow(row);
        selection->okButton()->click();
        // The configuration's announcement comes before the rest of the sequence: until its
        // reset to E-stop the engine may still show the state of the connection before.
        return testutil::waitUntil(
                [&] { return configured > before && sequenceEnds->load() > endsBefore && engine->isConnected(); },
                60000);
    }

    // The screen's E-stop button, which leaves E-stop on a connected machine. The operator
    // presses it once the controller has the profile's axes (the link sends them after the
    // connection).
    bool leaveEstop()
    {
        if (!testutil::waitUntil([&] { return simulatedAxesConfigured(); }, 30000))
            return false;
        // The screen's update script, which the connection started, has ended: the release stops
        // every script still running (on a busy machine python3 may take that long to start).
        if (!testutil::waitUntil([&] { return actsIdle(); }, 60000))
            return false;
        clickButton(QStringLiteral("btnEstop"));
        return testutil::waitUntil([&] { return engine->getState() == Idle; }, 60000);
    }

    // A press and release of the mouse on a screen button, as the operator's click.
    static void clickButton(const QString &id)
    {
        QAbstractButton *b = button(id);
        ASSERT_NE(b, nullptr) << id.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    static QAbstractButton *button(const QString &id)
    {
        WidgetBase *w = WidgetBase::findById(id);
        return w ? qobject_cast<QAbstractButton *>(w->qwidget()) : nullptr;
    }
    static QString text(const QString &id)
    {
        WidgetBase *w = WidgetBase::findById(id);
        return w ? w->qwidget()->property("text").toString() : QString();
    }

    // X, Y and Z of the simulated controller are enabled and have their kits.
    bool simulatedAxesConfigured() const
    {
        bool ready = true;
        ZerbinSimulator *sim = engine->getSimulatorManager()->getSimulator();
        QMetaObject::invokeMethod(
                sim,
                [&] {
                    const Axes *axes = sim->getDevice()->getAxes();
                    for (int a = 0; a < 3; ++a)
                        ready = ready && axes->getAxisEnable(a) && !axes->getAxisMotionKits(a).isEmpty();
                },
                Qt::BlockingQueuedConnection);
        return ready;
    }

    // The simulated controller's own state (3: enabled), read in the simulator's thread.
    int simulatedCtrlState() const
    {
        int state = -1;
        ZerbinSimulator *sim = engine->getSimulatorManager()->getSimulator();
        QMetaObject::invokeMethod(
                sim, [&] { state = int(sim->getDevice()->getCtrlState()); }, Qt::BlockingQueuedConnection);
        return state;
    }

    // The simulated controller's axis positions, read in the simulator's thread.
    Vector6 simulatedPosition() const
    {
        double at[3] = {};
        ZerbinSimulator *sim = engine->getSimulatorManager()->getSimulator();
        QMetaObject::invokeMethod(
                sim,
                [&] {
                    for (int k = 0; k < 3; ++k)
                        at[k] = sim->getDevice()->getMotionKits()->getRefPosition(
                                MotionKitDescriptor(ModuleDescriptor(SysModuleIP, 0), k));
                },
                Qt::BlockingQueuedConnection);
        return Vector6(at[0], at[1], at[2], 0, 0, 0);
    }

    // The six position labels show these X, Y, Z (program and machine alike: the template's
    // offsets are 0) with three decimals.
    static bool positionsShown(double x, double y, double z)
    {
        const double v[3] = {x, y, z};
        const char *axes[3] = {"X", "Y", "Z"};
        for (int i = 0; i < 3; ++i) {
            const QString expected = QString::asprintf("%.3f", v[i]);
            if (text(QStringLiteral("prog") + QLatin1String(axes[i])) != expected
                || text(QStringLiteral("mach") + QLatin1String(axes[i])) != expected)
                return false;
        }
        return true;
    }
    static QString shownPositions()
    {
        QStringList out;
        for (const char *id : {"progX", "progY", "progZ", "machX", "machY", "machZ"})
            out << QLatin1String(id) + QLatin1Char('=') + text(QLatin1String(id));
        return out.join(QLatin1Char(' '));
    }

    // No act runs: neither a run, an MDI or a script that holds the planner (a run's end is
    // followed by its stop macros), nor the acts of leaving E-stop, which a busy machine may still
    // run after the state has turned Idle and which refuse an MDI meanwhile.
    bool actsIdle() const
    {
        QList<ActRecord> records;
        if (!engine->getActRecords(records, 1000))
            return false;
        for (const ActRecord &r : records) {
            if (r.state != ActState::Idle)
                return false;
        }
        return true;
    }

    // Started, connected to the simulator and out of E-stop with no act running, as the operator
    // has the machine before a program; says which step failed.
    testing::AssertionResult startConnectedAndIdle(const DefaultScreenBoxes &boxes)
    {
        if (!startWithoutController())
            return testing::AssertionFailure() << "start: " << boxes.texts.join('\n').toStdString();
        if (!connect())
            return testing::AssertionFailure() << "connection";
        if (!leaveEstop())
            return testing::AssertionFailure() << "E-stop: " << warnings.join(" | ").toStdString();
        if (!testutil::waitUntil([&] { return actsIdle(); }, 60000))
            return testing::AssertionFailure() << "acts still running";
        return testing::AssertionSuccess();
    }
    // File > Open, the file chosen as the operator chooses it.
    void fileOpen(const QString &path)
    {
        window->programFileChooser = [path](const QString &, const QString &, const QString &, QString *) {
            return path;
        };
        window->action(QStringLiteral("actionLoad_G_Code"))->trigger();
    }
    // A program of these lines in a file of its own, opened through File > Open, and its load
    // ended; false when it did not end.
    bool openProgram(const QTemporaryDir &folder, const QByteArray &lines)
    {
        const QString program = folder.filePath(QStringLiteral("program.ngc"));
        if (!testutil::writeFile(program, lines))
            return false;
        QObject receiver;
        QStringList loaded;
        QObject::connect(engine, &Engine::gcodeFileLoaded_SIG, &receiver, [&](const QString &f) { loaded << f; });
        fileOpen(program);
        return testutil::waitUntil([&] { return loaded.contains(program) && programWorkDone(); }, 60000);
    }

    // No load, close or rebuild of the program is under way in the engine, asked in its thread
    // after every request sent before. The window's thread goes on with its events meanwhile: the
    // engine waits for the window at a load's or rebuild's start.
    bool programWorkDone() const
    {
        auto answer = std::make_shared<std::atomic<int>>(-1);
        QMetaObject::invokeMethod(
                engine, [e = engine, answer] { answer->store(e->programWorkText().isEmpty() ? 1 : 0); },
                Qt::QueuedConnection);
        return testutil::waitUntil([&] { return answer->load() != -1; }, 60000) && answer->load() == 1;
    }
    // The screen's Rewind, and the rebuild of the program from its first line ended, as the
    // operator sees the load window close: a Start pressed during the rebuild is refused.
    bool rewind() const
    {
        clickButton(QStringLiteral("btnRewind"));
        return testutil::waitUntil([&] { return programWorkDone() && engine->getGCodeLineNr() == 0; }, 60000);
    }
    // Returns once the engine thread has taken every request sent before (without blocking the
    // window's thread, as above), and what it reported meanwhile has arrived here.
    void takenByTheEngine() const
    {
        auto taken = std::make_shared<std::atomic<bool>>(false);
        QMetaObject::invokeMethod(
                engine, [taken] { taken->store(true); }, Qt::QueuedConnection);
        EXPECT_TRUE(testutil::waitUntil([&] { return taken->load(); }, 60000));
        QCoreApplication::processEvents();
    }

    // The screen's Start, pressed once; true when the run starts. (Right after a run the
    // profile's stop macros (M5, M9) still hold the planner: the start waits for them.)
    bool pressStart(const QList<int> &states)
    {
        const int refused = warnings.filter(QStringLiteral("can't be executed")).size();
        clickButton(QStringLiteral("btnStart"));
        testutil::waitUntil(
                [&] {
                    return states.contains(int(Trajectory))
                           || warnings.filter(QStringLiteral("can't be executed")).size() > refused;
                },
                60000);
        return states.contains(int(Trajectory));
    }

    // The screen's Home all, and Yes to its question "Execute homing on all axes?", whenever the
    // question comes; false when it never came.
    static bool homeAll()
    {
        QuestionAnswerer answerer(QStringLiteral("Execute homing on all axes?"));
        clickButton(QStringLiteral("btnHomeAll"));
        return testutil::waitUntil([&] { return answerer.asked() > 0; }, 120000);
    }

    // Every axis of the template machine (all home with "home all") is referenced, and the
    // machine is Idle.
    bool homedAndIdle() const
    {
        const DeviceDelegat *f = engine->getDeviceDelegat();
        return engine->getState() == Idle && f->getAxisHomingStatus(0) != 0 && f->getAxisHomingStatus(1) != 0
               && f->getAxisHomingStatus(2) != 0;
    }

    // A script outside the program, on the script link, that asks for one move and prints what
    // it was told and whether it is still connected. The screen's module generator, which the
    // screen's set-up runs, holds the planner for a moment: a move refused meanwhile is asked for
    // again, as the operator would.
    bool startMoveScript(QProcess &process, const QString &folder, const QString &move) const
    {
        ExtMsgController *host = ExtMsgController::getInstance();
        if (!testutil::waitUntil([host] { return host->tcpPort() != 0; }, 30000) || !guardPythonModules(folder))
            return false;
        const QString script = QDir(folder).filePath(QStringLiteral("move.py"));
        const QByteArray text = "import sys, time\n"
                                "sys.path.insert(0, sys.argv[1])\n"
                                "from ___DEVICE import *\n"
                                "d = Device()\n"
                                "for attempt in range(300):\n"
                                "    try:\n"
                                "        d.executeGCode('"
                                + move.toUtf8()
                                + "')\n"
                                  "        told = 'ok'\n"
                                  "    except KestrinException as e:\n"
                                  "        told = e.value\n"
                                  "    if told == 'Function stopped' or told == 'ok':\n"
                                  "        break\n"
                                  "    time.sleep(0.2)\n"
                                  "print('told', told)\n"
                                  "print('then', d.isConnected())\n";
        if (!testutil::writeFile(script, text))
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KESTRIN_SCRIPT_PORT"), QString::number(host->tcpPort()));
        process.setProcessEnvironment(environment);
        process.start(QString::fromUtf8(interpreter), {script, folder});
        return process.waitForStarted(60000);
    }

    bool runMdi(const QString &line)
    {
        if (!testutil::waitUntil([&] { return actsIdle(); }, 60000))
            return false;
        QObject receiver;
        QList<int> finished;
        QObject::connect(engine, &Engine::mdiFinished_SIG, &receiver,
                         [&](int, EngineError::Code code) { finished << int(code); });
        Q_EMIT engine->executeGCodes_SIG({line}, 1, ActSource(ActSourceType::mdiLineRunButton, 0));
        const bool done = testutil::waitUntil([&] { return !finished.isEmpty() && engine->getState() == Idle; }, 60000);
        EXPECT_TRUE(done && finished.first() == int(EngineError::NoError))
                << line.toStdString() << " answered " << (finished.isEmpty() ? -1 : finished.first()) << " "
                << warnings.join(QStringLiteral(" | ")).toStdString();
        return done && finished.first() == int(EngineError::NoError);
    }

    testutil::TempDataRoot root;
    QByteArray interpreter;
    Engine *engine = nullptr;
    std::unique_ptr<MainWindow> window;
    QStringList warnings;
    int configured = 0;
    // Shared with the connection: the engine's thread may announce while the test ends.
    std::shared_ptr<std::atomic<int>> sequenceEnds = std::make_shared<std::atomic<int>>(0);

private:
    QTemporaryDir m_settings;
    QObject m_receiver;
};

bool defaultScreenSimStandsAt(const DefaultScreenProgram &p, double x, double y, double z)
{
    const Vector6 at = p.simulatedPosition();
    return std::fabs(at.value(0) - x) < 1e-6 && std::fabs(at.value(1) - y) < 1e-6 && std::fabs(at.value(2) - z) < 1e-6;
}

bool showsNoNumber(const QString &text)
{
    return !text.contains(QRegularExpression(QStringLiteral("[0-9]")));
}

} // namespace

// The positions show what the program knows: nothing before a controller has given positions
// (the store's start value, 1000 on every axis, is no position), the controller's positions while
// it is connected, the last ones it gave after the connection is lost, greyed, and the new
// controller's after a reconnection.
TEST(DefaultScreenOnProgram, PositionsFollowTheControllerAcrossConnectLossAndReconnect)
{
    DefaultScreenProgram p;
    if (p.interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    DefaultScreenBoxes boxes;
    ASSERT_TRUE(p.startWithoutController()) << boxes.texts.join('\n').toStdString();
    WidgetBase *progX = WidgetBase::findById(QStringLiteral("progX"));
    ASSERT_NE(progX, nullptr);

    // Not connected: the store still holds its start value; no label shows a number.
    ASSERT_EQ(p.engine->getParams()->getRefPosition().value(0), 1000.0);
    QTest::qWait(300);
    for (const char *id : {"progX", "progY", "progZ", "machX", "machY", "machZ"})
        EXPECT_TRUE(showsNoNumber(DefaultScreenProgram::text(QLatin1String(id))))
                << id << " shows " << DefaultScreenProgram::text(QLatin1String(id)).toStdString();
    EXPECT_EQ(progX->qwidget()->property("connected"), QVariant(false));
    EXPECT_TRUE(p.window->grab().save(testutil::artefactPath("default-screen-not-connected.png")));

    // Connected: the simulator's positions, and the machine moved by the program's MDI.
    ASSERT_TRUE(p.connect());
    const Vector6 start = p.simulatedPosition();
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return DefaultScreenProgram::positionsShown(start.value(0), start.value(1), start.value(2)); },
            30000))
            << DefaultScreenProgram::shownPositions().toStdString();
    EXPECT_EQ(progX->qwidget()->property("connected"), QVariant(true));
    ASSERT_TRUE(p.leaveEstop()) << p.warnings.join(" | ").toStdString();
    ASSERT_TRUE(p.runMdi(QStringLiteral("G90 G0 X12.5 Y-3 Z4")));
    ASSERT_TRUE(testutil::waitUntil([&] { return defaultScreenSimStandsAt(p, 12.5, -3.0, 4.0); }, 60000));
    EXPECT_TRUE(testutil::waitUntil([&] { return DefaultScreenProgram::positionsShown(12.5, -3.0, 4.0); }, 60000))
            << DefaultScreenProgram::shownPositions().toStdString();

    // The controller goes away: the engine's store gets the removed axes' zeros, the labels keep
    // the last positions the controller gave, in the not-connected look.
    p.engine->getSimulatorManager()->setSimulatorEnable(false);
    ASSERT_TRUE(testutil::waitUntil([&] { return !p.engine->isConnected(); }, 60000));
    ASSERT_TRUE(testutil::waitUntil([&] { return p.engine->getParams()->getRefPosition().value(0) == 0.0; }, 60000));
    QTest::qWait(500);
    EXPECT_TRUE(DefaultScreenProgram::positionsShown(12.5, -3.0, 4.0))
            << DefaultScreenProgram::shownPositions().toStdString();
    EXPECT_EQ(progX->qwidget()->property("connected"), QVariant(false));
    const QImage lost = p.window->grab().toImage();
    EXPECT_TRUE(lost.save(testutil::artefactPath("default-screen-connection-lost.png")));

    // A screen built again meanwhile shows the same.
    QAction *reload = p.window->action(QStringLiteral("actionReloadScreen"));
    ASSERT_TRUE(reload->isEnabled());
    QPointer<QWidget> built = progX->qwidget();
    // From the event loop, as the menu triggers it.
    QMetaObject::invokeMethod(reload, "trigger", Qt::QueuedConnection);
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                WidgetBase *x = WidgetBase::findById(QStringLiteral("progX"));
                return x && x->qwidget() != built.data() && x->qwidget()->isVisible()
                       && DefaultScreenProgram::positionsShown(12.5, -3.0, 4.0);
            },
            30000))
            << DefaultScreenProgram::shownPositions().toStdString();

    // Reconnected to a new simulated controller: its own positions, connected look again.
    p.engine->getSimulatorManager()->setSimulatorEnable(true);
    ASSERT_TRUE(p.connect());
    const Vector6 fresh = p.simulatedPosition();
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return DefaultScreenProgram::positionsShown(fresh.value(0), fresh.value(1), fresh.value(2)); },
            30000))
            << DefaultScreenProgram::shownPositions().toStdString();
    progX = WidgetBase::findById(QStringLiteral("progX"));
    ASSERT_NE(progX, nullptr);
    EXPECT_EQ(progX->qwidget()->property("connected"), QVariant(true));
}

// The default screen's own controls, bound and working: the key control switch turns keyboard
// jogging on and off, Home all homes the template machine's axes, Start runs a program and,
// once it has ended, Rewind lets Start run it again from its first line.
TEST(DefaultScreenOnProgram, KeyControlHomeAllStartAndRewindWork)
{
    DefaultScreenProgram p;
    if (p.interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    DefaultScreenBoxes boxes;
    ASSERT_TRUE(p.startWithoutController()) << boxes.texts.join('\n').toStdString();
    ASSERT_TRUE(p.connect());
    ASSERT_TRUE(p.leaveEstop()) << p.warnings.join(" | ").toStdString();

    // The switch is the screen's, bound to "Key Control" both ways.
    WidgetBase *keyControl = WidgetBase::findById(QStringLiteral("keyControl"));
    ASSERT_NE(keyControl, nullptr);
    auto *box = qobject_cast<QCheckBox *>(keyControl->qwidget());
    ASSERT_NE(box, nullptr);
    JogKeyControllManager *jogKeys = JogKeyControllManager::getInstance();
    ASSERT_FALSE(jogKeys->isOn()) << "keyboard jogging is off at start";
    EXPECT_FALSE(box->isChecked());
    box->click();
    ASSERT_TRUE(testutil::waitUntil([&] { return jogKeys->isOn(); }, 60000));

    // With the switch on, an arrow key held in the window jogs X.
    QList<int> jogEvents;
    QObject receiver;
    QObject::connect(
            p.engine, &Engine::jogEvent_SIG, &receiver, [&](JOG_EVENT e) { jogEvents << int(e); },
            Qt::DirectConnection);
    QWidget *focus = DefaultScreenProgram::button(QStringLiteral("btnHomeAll"));
    ASSERT_NE(focus, nullptr);
    QApplication::setActiveWindow(p.window.get());
    focus->setFocus();
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                return KeyEventsRouter::getInstance()->getCurrent()
                       == KeyEventsRouter::getInstance()->getDialogKeyEventsManager(KeyEventParent::MainWindow);
            },
            30000));
    // The jog is an act of its own: it starts once the acts of leaving E-stop have ended (on a busy
    // machine they may still run).
    ASSERT_TRUE(testutil::waitUntil([&] { return p.actsIdle(); }, 60000));
    const Vector6 before = p.simulatedPosition();
    QTest::keyPress(focus, Qt::Key_Right);
    EXPECT_EQ(jogEvents, (QList<int>{12})) << "X+ pressed";
    EXPECT_TRUE(testutil::waitUntil([&] { return p.simulatedPosition().value(0) > before.value(0) + 0.01; }, 60000));
    QTest::keyRelease(focus, Qt::Key_Right);
    EXPECT_EQ(jogEvents, (QList<int>{12, 13})) << "X+ released";
    ASSERT_TRUE(testutil::waitUntil([&] { return p.engine->getState() == Idle; }, 60000));

    // Switched off on the screen: the keys jog nothing.
    box->click();
    ASSERT_TRUE(testutil::waitUntil([&] { return !jogKeys->isOn(); }, 60000));
    EXPECT_FALSE(box->isChecked());
    jogEvents.clear();
    QTest::keyPress(focus, Qt::Key_Right);
    QTest::keyRelease(focus, Qt::Key_Right);
    EXPECT_FALSE(jogEvents.contains(12)) << "no X+ press (a release is always sent)";

    // Home all: the question is answered Yes, every axis of the template machine (all home with
    // "home all") ends referenced and the machine is Idle again.
    QList<int> states;
    QObject::connect(p.engine, &Engine::stateChanged_SIG, &receiver, [&](EngineState s) { states << int(s); });
    ASSERT_TRUE(DefaultScreenProgram::homeAll()) << p.warnings.join(" | ").toStdString();
    EXPECT_TRUE(testutil::waitUntil([&] { return states.contains(int(Homing)); }, 30000))
            << boxes.texts.join('\n').toStdString() << p.warnings.join(" | ").toStdString();
    ASSERT_TRUE(testutil::waitUntil([&] { return p.homedAndIdle(); }, 120000))
            << "state " << int(p.engine->getState()) << " homing "
            << p.engine->getDeviceDelegat()->getAxisHomingStatus(0)
            << p.engine->getDeviceDelegat()->getAxisHomingStatus(1)
            << p.engine->getDeviceDelegat()->getAxisHomingStatus(2) << " at " << p.simulatedPosition().value(0) << ", "
            << p.simulatedPosition().value(1) << ", " << p.simulatedPosition().value(2) << " | "
            << boxes.texts.join('\n').toStdString() << " | " << p.warnings.join(" | ").toStdString();

    // Start runs a program to its end; the end leaves the program's last line as the actual one.
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("square.ngc"));
    ASSERT_TRUE(testutil::writeFile(program, "G21 G90\nG0 X0 Y0 Z5\nG1 X10 F1200\nG1 Y10\nG1 X0\nG1 Y0\n"));
    p.window->programFileChooser = [&](const QString &, const QString &, const QString &, QString *) {
        return program;
    };
    QStringList loaded;
    QObject::connect(p.engine, &Engine::gcodeFileLoaded_SIG, &receiver, [&](const QString &f) { loaded << f; });
    p.window->action(QStringLiteral("actionLoad_G_Code"))->trigger();
    ASSERT_TRUE(testutil::waitUntil([&] { return loaded.contains(program); }, 60000));
    states.clear();
    ASSERT_TRUE(p.pressStart(states)) << p.warnings.join(" | ").toStdString();
    ASSERT_TRUE(testutil::waitUntil([&] { return states.contains(int(Trajectory)) && p.engine->getState() == Idle; },
                                    60000))
            << p.warnings.join(" | ").toStdString();
    EXPECT_TRUE(testutil::waitUntil([&] { return defaultScreenSimStandsAt(p, 0.0, 0.0, 5.0); }, 60000));
    EXPECT_EQ(p.engine->getGCodeLineNr(), p.engine->getGCodeLinesCount() - 1);

    // Rewind beside Start takes the program back to its first line; Start then runs it again
    // (no start-from-line dialog): the square is cut once more, out to X10 and back.
    ASSERT_TRUE(p.rewind());
    // The farthest X the controller reported, taken in the device model's thread as each report
    // arrives: the window's thread may see the run only after the tool has left X10 again.
    // (Owned by the connection too: the device thread may still report while the test ends.)
    const auto farthestX = std::make_shared<std::atomic<double>>(-1.0);
    QObject::connect(
            p.engine->getDeviceDelegat(), &DeviceDelegat::axisPositionChanged_SIG, &receiver,
            [farthestX](int axis, double value) {
                double seen = farthestX->load();
                while (axis == 0 && value > seen && !farthestX->compare_exchange_weak(seen, value)) {
                }
            },
            Qt::DirectConnection);
    const auto farthest = [farthestX] {
        return farthestX->load();
    };
    states.clear();
    ASSERT_TRUE(p.pressStart(states)) << p.warnings.join(" | ").toStdString();
    ASSERT_TRUE(testutil::waitUntil([&] { return states.contains(int(Trajectory)) && p.engine->getState() == Idle; },
                                    60000))
            << p.warnings.join(" | ").toStdString();
    EXPECT_GT(farthest(), 9.99) << p.warnings.join(" | ").toStdString();
    EXPECT_TRUE(testutil::waitUntil([&] { return defaultScreenSimStandsAt(p, 0.0, 0.0, 5.0); }, 60000));

    // The screen at 1366x768: every control lies whole inside its box (nothing squeezed or cut
    // off) and keeps at least the room its text needs.
    p.window->resize(1366, 768);
    QTest::qWait(300);
    ASSERT_TRUE(p.window->grab().save(testutil::artefactPath("default-screen-1366x768.png")));
    for (const char *id : {"progX", "machZ", "ledRunning", "ledEnable", "btnStart", "btnRewind", "btnPause", "btnStop",
                           "btnEstop", "jogXminus", "jogZplus", "btnHomeAll", "keyControl", "froSlider", "sroSlider"}) {
        WidgetBase *found = WidgetBase::findById(QLatin1String(id));
        ASSERT_NE(found, nullptr) << id;
        QWidget *w = found->qwidget();
        EXPECT_TRUE(w->isVisible()) << id;
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << id;
        EXPECT_GE(w->height(), w->minimumSizeHint().height()) << id;
        QWidget *group = w->parentWidget();
        while (group && !qobject_cast<QGroupBox *>(group))
            group = group->parentWidget();
        ASSERT_NE(group, nullptr) << id;
        EXPECT_TRUE(group->contentsRect().contains(QRect(w->mapTo(group, QPoint(0, 0)), w->size())))
                << id << " is cut off by its box";
        EXPECT_TRUE(p.window->rect().contains(QRect(w->mapTo(p.window.get(), QPoint(0, 0)), w->size()))) << id;
    }
    // No control asked for something that could not run.
    const QStringList refusals = p.warnings.filter(QStringLiteral("can't be executed"));
    EXPECT_TRUE(refusals.isEmpty()) << refusals.join(" | ").toStdString();
}

// The screen's Stop stops the machine whoever started the move: a move that a script outside the
// program asked for over the script link ends short of its target, the machine is Idle again, and
// the script is told its move was stopped and goes on.
TEST(DefaultScreenOnProgram, StopStopsAMoveAScriptStarted)
{
    DefaultScreenProgram p;
    if (p.interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    DefaultScreenBoxes boxes;
    ASSERT_TRUE(p.startWithoutController()) << boxes.texts.join('\n').toStdString();
    // Connected and Idle, whatever an earlier test left.
    if (!p.engine->isConnected() || p.engine->getState() != Idle) {
        ASSERT_TRUE(p.connect());
        ASSERT_TRUE(p.leaveEstop()) << p.warnings.join(" | ").toStdString();
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return p.actsIdle(); }, 60000));
    // X as the controller reports it.
    DeviceDelegat *f = p.engine->getDeviceDelegat();
    const auto x = [f] {
        return f->getAxisRefPosition(0);
    };
    const double start = x();
    QTemporaryDir work;
    QProcess process;
    ASSERT_TRUE(p.startMoveScript(process, work.path(), QStringLiteral("G91 G1 X300 F3000")));
    ASSERT_TRUE(testutil::waitUntil([&] { return x() > start + 5.0; }, 60000))
            << process.readAllStandardError().toStdString() << p.warnings.join(" | ").toStdString();

    DefaultScreenProgram::clickButton(QStringLiteral("btnStop"));
    ASSERT_TRUE(testutil::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("told Function stopped"), QStringLiteral("then True")}))
            << process.readAllStandardError().toStdString();
    // At rest, short of the target.
    double rest = 0.0;
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                const double before = x();
                QTest::qWait(200);
                rest = x();
                return p.engine->isZeroRefVelocity() && std::fabs(before - rest) < 1e-6;
            },
            30000));
    EXPECT_LT(rest, start + 290.0);
    EXPECT_EQ(p.engine->getState(), Idle);
    EXPECT_TRUE(testutil::waitUntil([&] { return p.actsIdle(); }, 60000));
}

// A new connection through the controller selection to a controller the last one left enabled
// (the selection drops the link without disabling it): the connection disables the controller
// ahead of the motion-kit maps it sends, which the controller refuses while it runs. The
// operator's E-stop release that comes before that disable has gone out (forced here: the link is
// held at the end of its configuration until the release has reached it) must neither cancel the
// disable nor be taken as done by the stale "enabled" report: the axes keep their kits, the
// engine stays Idle, and a script's move and a program after the reconnection really move the
// machine to their targets, as the controller reports them and as the simulator stands.
TEST(DefaultScreenOnProgram, AfterHomingAndAReconnectionAScriptsMoveAndAProgramMoveTheMachine)
{
    DefaultScreenProgram p;
    if (p.interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    DefaultScreenBoxes boxes;
    ASSERT_TRUE(p.startWithoutController()) << boxes.texts.join('\n').toStdString();
    ASSERT_TRUE(p.connect());
    ASSERT_TRUE(p.leaveEstop()) << p.warnings.join(" | ").toStdString();
    ASSERT_TRUE(testutil::waitUntil([&] { return p.actsIdle(); }, 60000));
    QObject homingReceiver;
    QList<int> homingStates;
    QObject::connect(p.engine, &Engine::stateChanged_SIG, &homingReceiver,
                     [&](EngineState s) { homingStates << int(s); });
    ASSERT_TRUE(DefaultScreenProgram::homeAll()) << p.warnings.join(" | ").toStdString();
    ASSERT_TRUE(testutil::waitUntil([&] { return p.homedAndIdle(); }, 120000))
            << "states "
            << QStringList([&] {
                   QStringList t;
                   for (int s : homingStates)
                       t << QString::number(s);
                   return t;
               }())
                       .join(QLatin1Char(' '))
                       .toStdString()
            << " state " << int(p.engine->getState()) << " homing "
            << p.engine->getDeviceDelegat()->getAxisHomingStatus(0)
            << p.engine->getDeviceDelegat()->getAxisHomingStatus(1)
            << p.engine->getDeviceDelegat()->getAxisHomingStatus(2) << " at " << p.simulatedPosition().value(0) << ", "
            << p.simulatedPosition().value(1) << ", " << p.simulatedPosition().value(2) << " | "
            << boxes.texts.join('\n').toStdString() << p.warnings.join(" | ").toStdString();
    ASSERT_EQ(p.simulatedCtrlState(), 3);

    // Reconnected with the link held where the connection's configuration has ended.
    HardwareConnector *link = p.engine->getDevice()->getDriver()->getHardwareConnector();
    testutil::HoldGate gate(link->configuredHoldPoint());
    // The driver core's enable, which queues the link's request as it is emitted.
    auto enablesToLink = std::make_shared<std::atomic<int>>(0);
    QObject receiver;
    QObject::connect(
            p.engine->getDevice()->getDriver(), &Driverx::enableCtrl_SIG, &receiver,
            [enablesToLink](bool on) {
                if (on)
                    ++*enablesToLink;
            },
            Qt::DirectConnection);
    ASSERT_TRUE(p.connect());
    ASSERT_TRUE(gate.waitHeld(60000));
    // The scene of the fault: the engine in E-stop, the controller still running, its disable
    // not sent yet.
    ASSERT_EQ(p.engine->getState(), EStop);
    ASSERT_EQ(p.simulatedCtrlState(), 3);
    DefaultScreenProgram::clickButton(QStringLiteral("btnEstop"));
    ASSERT_TRUE(testutil::waitUntil([&] { return enablesToLink->load() > 0; }, 30000));
    gate.release();
    // The engine's own bound on the enable (5 s from the click) counts the time the test held the
    // link: on a busy machine it may pass first ("Can't enable. Check configuration."), and the
    // operator presses E-stop again. (The fault here is the other way round: Idle too early.)
    const auto refusedEnables = [&] {
        return p.warnings.filter(QStringLiteral("Can't enable. Check configuration.")).size();
    };
    int answeredRefusals = refusedEnables();
    int pressedAgain = 0;
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                if (p.engine->getState() == Idle)
                    return true;
                if (refusedEnables() > answeredRefusals && pressedAgain < 3) {
                    answeredRefusals = refusedEnables();
                    ++pressedAgain;
                    DefaultScreenProgram::clickButton(QStringLiteral("btnEstop"));
                }
                return false;
            },
            120000))
            << p.warnings.join(" | ").toStdString();
    EXPECT_EQ(p.simulatedCtrlState(), 3);
    EXPECT_TRUE(p.simulatedAxesConfigured()) << "the axes lost their motion kits";
    ASSERT_TRUE(testutil::waitUntil([&] { return p.actsIdle(); }, 60000));
    EXPECT_EQ(p.engine->getState(), Idle) << p.warnings.join(" | ").toStdString();

    // A script's move after the reconnection: told ok, and X is 10 mm further, in the
    // controller's report and in the simulator.
    DeviceDelegat *f = p.engine->getDeviceDelegat();
    const Vector6 start = p.simulatedPosition();
    QTemporaryDir work;
    QProcess process;
    ASSERT_TRUE(p.startMoveScript(process, work.path(), QStringLiteral("G91 G1 X10 F3000")));
    ASSERT_TRUE(testutil::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 120000));
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("told ok"), QStringLiteral("then True")}))
            << process.readAllStandardError().toStdString() << p.warnings.join(" | ").toStdString();
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return defaultScreenSimStandsAt(p, start.value(0) + 10.0, start.value(1), start.value(2)); }, 60000))
            << "the simulator stands at X " << p.simulatedPosition().value(0) << " from " << start.value(0);
    // The device model takes a reported position only when it differs from the one it holds by
    // more than 1e-5, so it may keep the last report before the end, within that of the end.
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return std::fabs(f->getAxisRefPosition(0) - (start.value(0) + 10.0)) <= 1e-5; }, 60000))
            << "the controller reports X " << f->getAxisRefPosition(0) << " from " << start.value(0);

    // A program run after it: back along X and on along Y.
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("back.ngc"));
    ASSERT_TRUE(testutil::writeFile(program, "G21 G91\nG1 X-10 F1200\nG1 Y5\nG90\n"));
    p.window->programFileChooser = [&](const QString &, const QString &, const QString &, QString *) {
        return program;
    };
    QStringList loaded;
    QObject::connect(p.engine, &Engine::gcodeFileLoaded_SIG, &receiver, [&](const QString &file) { loaded << file; });
    p.window->action(QStringLiteral("actionLoad_G_Code"))->trigger();
    ASSERT_TRUE(testutil::waitUntil([&] { return loaded.contains(program); }, 60000));
    QList<int> states;
    QObject::connect(p.engine, &Engine::stateChanged_SIG, &receiver, [&](EngineState s) { states << int(s); });
    ASSERT_TRUE(p.pressStart(states)) << p.warnings.join(" | ").toStdString();
    ASSERT_TRUE(testutil::waitUntil([&] { return p.engine->getState() == Idle; }, 60000))
            << p.warnings.join(" | ").toStdString();
    // Within a micrometre: the run starts from the position the controller reports.
    const auto standsNear = [&](double x, double y, double z) {
        const Vector6 at = p.simulatedPosition();
        return std::fabs(at.value(0) - x) < 1e-3 && std::fabs(at.value(1) - y) < 1e-3
               && std::fabs(at.value(2) - z) < 1e-3;
    };
    EXPECT_TRUE(testutil::waitUntil([&] { return standsNear(start.value(0), start.value(1) + 5.0, start.value(2)); },
                                    60000))
            << "the simulator stands at " << p.simulatedPosition().value(0) << ", " << p.simulatedPosition().value(1);
}

// Programs loaded one after another as a script's openGCodeFile loads them, each followed by the
// screen's Rewind and, as soon as its rebuild has ended, Start, and a line on the screen's MDI line
// as soon as the run has ended: every Start runs its program and every MDI line runs, the machine
// Idle with its program loaded. (Right after a run its spindle- and coolant-off macros still hold
// the planner; neither is refused for them.)
TEST(DefaultScreenOnProgram, LoadRewindAndStartRunEachProgramAndAnMdiLineRunsRightAfterIt)
{
    DefaultScreenProgram p;
    if (p.interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    DefaultScreenBoxes boxes;
    ASSERT_TRUE(p.startWithoutController()) << boxes.texts.join('\n').toStdString();
    ASSERT_TRUE(p.connect());
    ASSERT_TRUE(p.leaveEstop()) << p.warnings.join(" | ").toStdString();
    WidgetBase *found = WidgetBase::findById(QStringLiteral("mdiLine"));
    ASSERT_NE(found, nullptr);
    auto *mdiLine = qobject_cast<MdiLineWidget *>(found->qwidget());
    ASSERT_NE(mdiLine, nullptr);

    QObject receiver;
    QList<int> states;
    QObject::connect(p.engine, &Engine::stateChanged_SIG, &receiver, [&](EngineState s) { states << int(s); });
    QMap<int, int> loadAnswers;
    QObject::connect(p.engine, &Engine::gcodeFileLoadAnswer_SIG, &receiver,
                     [&](int number, EngineError::Code code) { loadAnswers.insert(number, int(code)); });
    QList<int> mdiAnswers;
    QObject::connect(p.engine, &Engine::mdiFinished_SIG, &receiver, [&](int number, EngineError::Code code) {
        if (number == -1)
            mdiAnswers << int(code);
    });
    const auto refusals = [&] {
        return p.warnings.filter(QStringLiteral("can't be executed"));
    };
    QTemporaryDir folder;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const QString program = folder.filePath(QStringLiteral("part%1.ngc").arg(i));
        ASSERT_TRUE(testutil::writeFile(program, "G21 G90\nG1 X" + QByteArray::number(1 + i % 3) + " F3000\nG1 X0\n"));
        Q_EMIT p.engine->scriptLoadGCodeFile_SIG(program, 900 + i);
        ASSERT_TRUE(testutil::waitUntil([&] { return loadAnswers.contains(900 + i); }, 60000));
        ASSERT_EQ(loadAnswers.value(900 + i), int(EngineError::NoError));
        states.clear();
        ASSERT_TRUE(p.rewind());
        DefaultScreenProgram::clickButton(QStringLiteral("btnStart"));
        ASSERT_TRUE(
                testutil::waitUntil([&] { return states.contains(int(Trajectory)) || !refusals().isEmpty(); }, 60000));
        ASSERT_TRUE(refusals().isEmpty()) << refusals().join(" | ").toStdString();
        ASSERT_TRUE(testutil::waitUntil([&] { return p.engine->getState() == Idle; }, 60000));
        // The run has ended; the MDI line's button follows the state.
        ASSERT_TRUE(testutil::waitUntil([&] { return mdiLine->runButton()->isEnabled(); }, 60000));
        mdiLine->lineEdit()->setText(QStringLiteral("G91 G1 X0.1 F600"));
        const int answered = mdiAnswers.size();
        QTest::mouseClick(mdiLine->runButton(), Qt::LeftButton);
        ASSERT_TRUE(testutil::waitUntil(
                [&] { return (mdiAnswers.size() > answered && p.engine->getState() == Idle) || !refusals().isEmpty(); },
                60000));
        ASSERT_TRUE(refusals().isEmpty()) << refusals().join(" | ").toStdString();
        EXPECT_EQ(mdiAnswers.value(answered), int(EngineError::NoError));
    }
    EXPECT_TRUE(testutil::waitUntil([&] { return p.actsIdle(); }, 60000));
}

// The screen's G-code list keeps the program and its current row in sight through the operator's
// steps around a run. The program is longer than a batch of the list's rows and its moves come
// after 30,000 comment lines, so the current row of a run lies beyond the rows one batch lays out:
// a new layout of the rows in batches, or a refill, would leave it out of sight or unplaced for
// turns of the event loop. Every step restyles the screen (its state properties) and so gives the
// list its font again. Checked at every turn of the event loop and painted at each step's end:
// Start, Stop, Rewind, a rebuild of the view from a picked line, and the connection lost and made
// again (the screen set up again announces the program the list holds).
TEST(DefaultScreenOnProgram, TheGCodeListShowsItsCurrentRowThroughTheStepsAroundARun)
{
    DefaultScreenProgram p;
    if (p.interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    DefaultScreenBoxes boxes;
    ASSERT_TRUE(p.startWithoutController()) << boxes.texts.join('\n').toStdString();
    ASSERT_TRUE(p.connect());
    ASSERT_TRUE(p.leaveEstop()) << p.warnings.join(" | ").toStdString();
    ASSERT_EQ(GCodeList::instances().size(), 1);
    GCodeList *list = GCodeList::instances().first();

    constexpr int kComments = 30000;
    QByteArray text = "G21 G90 G17 F600\nG0 X0 Y0 Z0\n";
    for (int i = 0; i < kComments; ++i)
        text += "(set-up " + QByteArray::number(i) + ")\n";
    for (int i = 1; i <= 300; ++i)
        text += "G1 X" + QByteArray::number(i % 2) + " Y" + QByteArray::number(i * 0.2, 'f', 1) + "\n";
    const int firstMove = kComments + 2;
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("setup.ngc"));
    ASSERT_TRUE(testutil::writeFile(program, text));
    p.window->programFileChooser = [&](const QString &, const QString &, const QString &, QString *) {
        return program;
    };
    QObject receiver;
    QStringList loaded;
    QObject::connect(p.engine, &Engine::gcodeFileLoaded_SIG, &receiver, [&](const QString &f) { loaded << f; });
    int rebuilt = 0;
    QObject::connect(p.engine, &Engine::loadingGCodeFileFinished_SIG, &receiver, [&] { ++rebuilt; });
    p.window->action(QStringLiteral("actionLoad_G_Code"))->trigger();
    ASSERT_TRUE(testutil::waitUntil([&] { return loaded.contains(program); }, 60000));
    const int rows = p.engine->getGCodeLinesCount();
    ASSERT_GT(rows, firstMove + 200);
    ASSERT_GT(firstMove, GCodeList::kFillBatch) << "the run's rows lie beyond the first batch";
    ASSERT_TRUE(testutil::waitUntil([&] { return !list->isFilling() && list->currentRow() == 0; }, 60000));

    testutil::CurrentRowWatch watch(
            list, [&] { return list->count() == rows ? QString() : QStringLiteral("%1 rows").arg(list->count()); });
    // A step ends with its condition and, at rest, once no act runs any more (a run's end is
    // followed by its stop macros).
    const auto stepEnds = [&](const char *name, const std::function<bool()> &done, bool atRest = true) {
        const bool ended = testutil::waitUntil([&] { return done() && (!atRest || p.actsIdle()); }, 120000);
        // A few turns more: whatever the step's last notices start runs in them.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(testutil::currentRowPainted(list)) << name << ", row " << list->currentRow();
        EXPECT_TRUE(list->grab().save(testutil::artefactPath(QStringLiteral("gcodelist-%1.png").arg(name))));
        return ended;
    };

    watch.step = QStringLiteral("Start");
    DefaultScreenProgram::clickButton(QStringLiteral("btnStart"));
    ASSERT_TRUE(stepEnds(
            "start", [&] { return list->currentRow() >= firstMove + 3; }, false))
            << p.warnings.join(" | ").toStdString();
    EXPECT_EQ(p.engine->getState(), Trajectory);

    watch.step = QStringLiteral("Stop");
    DefaultScreenProgram::clickButton(QStringLiteral("btnStop"));
    ASSERT_TRUE(stepEnds("stop", [&] { return p.engine->getState() == Idle; }));
    const int stoppedAt = list->currentRow();
    EXPECT_GE(stoppedAt, firstMove + 3) << "the list stands where the run stopped";
    EXPECT_EQ(stoppedAt, p.engine->getGCodeLineNr());

    watch.step = QStringLiteral("Rewind");
    const int rebuiltBefore = rebuilt;
    DefaultScreenProgram::clickButton(QStringLiteral("btnRewind"));
    ASSERT_TRUE(stepEnds("rewind", [&] { return list->currentRow() == 0 && rebuilt > rebuiltBefore; }));

    // The operator picks a line beyond the first batch and double-clicks it: the view is rebuilt
    // from there.
    watch.step = QStringLiteral("Rebuild from a line");
    const int picked = firstMove + 100;
    list->scrollToItem(list->item(picked));
    const QRect pickedRect = list->visualItemRect(list->item(picked));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, pickedRect.center());
    ASSERT_TRUE(testutil::waitUntil([&] { return p.engine->getGCodeLineNr() == picked; }, 60000));
    const int rebuiltBeforePick = rebuilt;
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, pickedRect.center());
    ASSERT_TRUE(stepEnds("rebuild", [&] { return rebuilt > rebuiltBeforePick; }));
    EXPECT_EQ(list->currentRow(), picked);

    // The connection lost and made again: E-stop, the screen restyled and set up again, the
    // program announced once more (the engine then stands at its first line).
    watch.step = QStringLiteral("Connection lost");
    p.engine->getSimulatorManager()->setSimulatorEnable(false);
    ASSERT_TRUE(stepEnds("lost", [&] { return !p.engine->isConnected(); }));
    EXPECT_EQ(list->currentRow(), picked);
    watch.step = QStringLiteral("Reconnection");
    p.engine->getSimulatorManager()->setSimulatorEnable(true);
    ASSERT_TRUE(p.connect());
    ASSERT_TRUE(stepEnds("reconnected", [&] { return list->currentRow() == p.engine->getGCodeLineNr(); }));

    EXPECT_EQ(watch.faultTurns, 0) << watch.report().toStdString();
    EXPECT_GT(watch.turns, 100);
}

// File > Open of a program, and a click on the screen's Start while the load is still under way
// (its task held as it begins, as a busy machine holds it): the Start is refused at once, told
// once in the message collector with what holds the planner, and not kept: once the load has
// ended nothing starts, the machine stays where it stood and the screen shows no waiting Start.
// The next Start runs the program the load left.
TEST(DefaultScreenOnProgram, AStartDuringALoadIsRefusedAtOnceAndTheLoadsEndStartsNothing)
{
    DefaultScreenProgram p;
    if (p.interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    DefaultScreenBoxes boxes;
    ASSERT_TRUE(p.startConnectedAndIdle(boxes));

    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("part.ngc"));
    ASSERT_TRUE(testutil::writeFile(program, "G21 G91\nG1 X5 F1200\nG1 Y5\n"));
    QObject receiver;
    QStringList loaded;
    QObject::connect(p.engine, &Engine::gcodeFileLoaded_SIG, &receiver, [&](const QString &f) { loaded << f; });
    QList<int> states;
    QObject::connect(p.engine, &Engine::stateChanged_SIG, &receiver, [&](EngineState s) { states << int(s); });
    const auto refusals = [&] {
        return p.warnings.filter(QStringLiteral("can't be executed"));
    };
    const QString holder = QStringLiteral("The planner is used by: the program's load");
    const Vector6 before = p.simulatedPosition();
    {
        testutil::HoldGate task(p.engine->loadTaskStartHoldPoint());
        p.fileOpen(program);
        ASSERT_TRUE(task.waitHeld(60000));
        DefaultScreenProgram::clickButton(QStringLiteral("btnStart"));
        ASSERT_TRUE(testutil::waitUntil([&] { return !refusals().isEmpty(); }, 60000));
        EXPECT_TRUE(refusals().first().endsWith(holder)) << refusals().first().toStdString();
        EXPECT_TRUE(
                testutil::waitUntil([&] { return dialogtest::collectedMessages(*p.window).contains(holder); }, 30000))
                << dialogtest::collectedMessages(*p.window).toStdString();
        EXPECT_TRUE(task.isHeld()) << "told while the load is under way";
        EXPECT_FALSE(p.window->statusBarWidget()->startWaitShown());
        EXPECT_TRUE(p.window->grab().save(testutil::artefactPath("default-screen-start-during-load.png")));
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return loaded.contains(program); }, 60000));
    ASSERT_TRUE(testutil::waitUntil([&] { return p.programWorkDone(); }, 60000));
    p.takenByTheEngine();
    p.takenByTheEngine();
    EXPECT_FALSE(states.contains(int(Trajectory))) << "the run started by itself after the load";
    EXPECT_EQ(p.engine->getState(), Idle);
    EXPECT_TRUE(defaultScreenSimStandsAt(p, before.value(0), before.value(1), before.value(2)));
    EXPECT_EQ(refusals().size(), 1) << refusals().join(" | ").toStdString();
    EXPECT_EQ(dialogtest::collectedMessages(*p.window).count(holder), 1);
    EXPECT_FALSE(p.window->statusBarWidget()->startWaitShown());

    // Pressed again now that the load has ended, Start runs the new program.
    ASSERT_TRUE(p.pressStart(states)) << p.warnings.join(" | ").toStdString();
    ASSERT_TRUE(testutil::waitUntil([&] { return p.engine->getState() == Idle; }, 60000));
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return defaultScreenSimStandsAt(p, before.value(0) + 5.0, before.value(1) + 5.0, before.value(2)); },
            60000));
    EXPECT_EQ(refusals().size(), 1) << refusals().join(" | ").toStdString();
}

// Right after a run the template's spindle-off macro (made slow here, as a busy machine makes it)
// still holds the planner, the machine Idle: the screen's Start then waits for it. The status bar
// says so beside "State: Idle" for as long as the Start waits, with how to cancel it, and no
// longer once the run it asked for has begun; Stop cancels a waiting Start, which takes the
// notice away, and nothing runs when the macro ends.
TEST(DefaultScreenOnProgram, AStartWaitingForTheRunsEndMacrosIsShownUntilItRunsOrStopCancelsIt)
{
    DefaultScreenProgram p;
    if (p.interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    QTemporaryDir work;
    const QString running = work.filePath(QStringLiteral("m5.running"));
    const QString release = work.filePath(QStringLiteral("m5.release"));
    const QString m5 = QStringLiteral("import os, time\n"
                                      "open(r'%1', 'w').write('1')\n"
                                      "while not os.path.exists(r'%2'):\n"
                                      "    time.sleep(0.02)\n"
                                      "os.remove(r'%2')\n"
                                      "os.remove(r'%1')\n")
                               .arg(running, release);
    ASSERT_TRUE(testutil::writeFile(macroScriptPath(5), m5.toUtf8()));
    const auto letGo = [&] {
        testutil::writeFile(release, "1");
    };
    const auto cleanUp = qScopeGuard(letGo);
    DefaultScreenBoxes boxes;
    ASSERT_TRUE(p.startConnectedAndIdle(boxes));

    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("step.ngc"));
    ASSERT_TRUE(testutil::writeFile(program, "G21 G91\nG1 X1 F1200\n"));
    QObject receiver;
    QStringList loaded;
    QObject::connect(p.engine, &Engine::gcodeFileLoaded_SIG, &receiver, [&](const QString &f) { loaded << f; });
    p.fileOpen(program);
    ASSERT_TRUE(testutil::waitUntil([&] { return loaded.contains(program); }, 60000));
    // What the window shows as each run begins.
    StatusBarWidget *bar = p.window->statusBarWidget();
    QList<int> states;
    QList<bool> noticeAtRunStart;
    QObject::connect(p.engine, &Engine::stateChanged_SIG, &receiver, [&](EngineState s) {
        states << int(s);
        if (s == Trajectory)
            noticeAtRunStart << bar->startWaitShown();
    });
    const auto refusals = [&] {
        return p.warnings.filter(QStringLiteral("can't be executed"));
    };
    const QString notice = QStringLiteral("Start waits for the last run's end macros - Stop cancels it");
    const Vector6 from = p.simulatedPosition();

    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "Stop cancels the waiting Start" : "the waiting Start runs");
        ASSERT_TRUE(p.rewind());
        states.clear();
        ASSERT_TRUE(p.pressStart(states)) << p.warnings.join(" | ").toStdString();
        ASSERT_TRUE(testutil::waitUntil([&] { return QFileInfo::exists(running); }, 60000)) << "the run's M5";
        ASSERT_TRUE(testutil::waitUntil([&] { return p.engine->getState() == Idle; }, 60000));
        EXPECT_FALSE(bar->startWaitShown());

        ASSERT_TRUE(p.rewind());
        states.clear();
        DefaultScreenProgram::clickButton(QStringLiteral("btnStart"));
        ASSERT_TRUE(testutil::waitUntil([&] { return bar->startWaitShown() || !refusals().isEmpty(); }, 60000));
        ASSERT_TRUE(refusals().isEmpty()) << refusals().join(" | ").toStdString();
        EXPECT_EQ(bar->startWaitText(), notice);
        EXPECT_EQ(bar->stateText(), QStringLiteral("State: Idle"));
        EXPECT_TRUE(QFileInfo::exists(running)) << "shown while the macro holds the planner";
        // Whole, even on a screen 1024 wide, where the other texts give way to it.
        auto *shownNotice = bar->findChild<QLabel *>(QStringLiteral("lbStartWait"));
        ASSERT_NE(shownNotice, nullptr);
        p.window->resize(stop ? 1024 : 1366, stop ? 600 : 768);
        EXPECT_TRUE(testutil::waitUntil([&] { return shownNotice->text() == notice; }, 30000))
                << shownNotice->text().toStdString();
        EXPECT_TRUE(p.window->grab().save(testutil::artefactPath(stop ? "default-screen-start-waits-1024.png"
                                                                      : "default-screen-start-waits.png")));
        if (stop) {
            DefaultScreenProgram::clickButton(QStringLiteral("btnStop"));
            ASSERT_TRUE(testutil::waitUntil([&] { return !bar->startWaitShown(); }, 60000));
            letGo();
            ASSERT_TRUE(testutil::waitUntil([&] { return !QFileInfo::exists(running) && p.actsIdle(); }, 60000));
            p.takenByTheEngine();
            EXPECT_FALSE(states.contains(int(Trajectory))) << "the cancelled Start ran";
            EXPECT_EQ(p.engine->getState(), Idle);
        } else {
            letGo();
            ASSERT_TRUE(testutil::waitUntil([&] { return states.contains(int(Trajectory)); }, 60000))
                    << p.warnings.join(" | ").toStdString();
            EXPECT_FALSE(bar->startWaitShown());
            // The run's own M5 at its end.
            ASSERT_TRUE(testutil::waitUntil([&] { return QFileInfo::exists(running); }, 60000));
            letGo();
            ASSERT_TRUE(testutil::waitUntil([&] { return !QFileInfo::exists(running) && p.actsIdle(); }, 60000));
        }
        EXPECT_TRUE(refusals().isEmpty()) << refusals().join(" | ").toStdString();
    }
    // Every run began with no waiting Start shown; three runs moved X by 1 each.
    EXPECT_EQ(noticeAtRunStart, (QList<bool>{false, false, false}));
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return defaultScreenSimStandsAt(p, from.value(0) + 3.0, from.value(1), from.value(2)); }, 60000));
}

// A Start rebuilds the program from its line before the machine moves; on a busy computer that
// takes seconds (held here), the machine Idle meanwhile. The status bar says what the Start waits
// for once it has waited half a second, whole on a screen 1024 wide; Start pressed again is the
// same Start (no refusal, one run); the notice goes as the run begins.
TEST(DefaultScreenOnProgram, AStartWaitingForItsRebuildSaysSoAndASecondPressIsTheSameStart)
{
    DefaultScreenProgram p;
    if (p.interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    DefaultScreenBoxes boxes;
    ASSERT_TRUE(p.startConnectedAndIdle(boxes));
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("step.ngc"));
    ASSERT_TRUE(testutil::writeFile(program, "G21 G91\nG1 X1 F1200\n"));
    QObject receiver;
    QStringList loaded;
    QObject::connect(p.engine, &Engine::gcodeFileLoaded_SIG, &receiver, [&](const QString &f) { loaded << f; });
    p.fileOpen(program);
    ASSERT_TRUE(testutil::waitUntil([&] { return loaded.contains(program); }, 60000));
    ASSERT_TRUE(testutil::waitUntil([&] { return p.programWorkDone(); }, 60000));
    StatusBarWidget *bar = p.window->statusBarWidget();
    QList<int> states;
    QList<bool> noticeAtRunStart;
    QObject::connect(p.engine, &Engine::stateChanged_SIG, &receiver, [&](EngineState s) {
        states << int(s);
        if (s == Trajectory)
            noticeAtRunStart << bar->startWaitShown();
    });
    const auto refusals = [&] {
        return p.warnings.filter(QStringLiteral("can't be executed"));
    };
    const QString notice = QStringLiteral("Start waits for the program's rebuild - Stop cancels it");
    const Vector6 from = p.simulatedPosition();
    {
        testutil::HoldGate rebuild(p.engine->programTaskHoldPoint());
        DefaultScreenProgram::clickButton(QStringLiteral("btnStart"));
        ASSERT_TRUE(rebuild.waitHeld(60000)) << "the Start's rebuild";
        ASSERT_TRUE(testutil::waitUntil([&] { return bar->startWaitShown() || !refusals().isEmpty(); }, 60000));
        EXPECT_EQ(bar->startWaitText(), notice);
        EXPECT_EQ(bar->stateText(), QStringLiteral("State: Idle"));
        DefaultScreenProgram::clickButton(QStringLiteral("btnStart"));
        p.takenByTheEngine();
        EXPECT_TRUE(refusals().isEmpty()) << refusals().join(" | ").toStdString();
        EXPECT_TRUE(bar->startWaitShown());
        auto *shownNotice = bar->findChild<QLabel *>(QStringLiteral("lbStartWait"));
        ASSERT_NE(shownNotice, nullptr);
        p.window->resize(1024, 600);
        EXPECT_TRUE(testutil::waitUntil([&] { return shownNotice->text() == notice; }, 30000))
                << shownNotice->text().toStdString();
        EXPECT_TRUE(p.window->grab().save(testutil::artefactPath("default-screen-start-waits-for-rebuild-1024.png")));
        EXPECT_TRUE(rebuild.isHeld()) << "shown while the rebuild is under way";
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return states.contains(int(Trajectory)); }, 60000))
            << p.warnings.join(" | ").toStdString();
    ASSERT_TRUE(testutil::waitUntil([&] { return p.engine->getState() == Idle && p.actsIdle(); }, 60000));
    p.takenByTheEngine();
    EXPECT_FALSE(bar->startWaitShown());
    EXPECT_EQ(noticeAtRunStart, QList<bool>{false});
    EXPECT_EQ(states.count(int(Trajectory)), 1);
    EXPECT_TRUE(refusals().isEmpty()) << refusals().join(" | ").toStdString();
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return defaultScreenSimStandsAt(p, from.value(0) + 1.0, from.value(1), from.value(2)); }, 60000));
}

namespace {

// Reads the Position box's six labels at every paint of any of them: what the operator sees in
// one picture. Keeps the largest gap between a Program text and its Machine text minus the
// work offset, and the Machine X texts seen.
class PositionPictures : public QObject
{
public:
    explicit PositionPictures(const Vector6 &offset) : m_offset(offset)
    {
        for (const char *id : {"progX", "progY", "progZ", "machX", "machY", "machZ"}) {
            WidgetBase *w = WidgetBase::findById(QLatin1String(id));
            if (w)
                w->qwidget()->installEventFilter(this);
        }
    }
    double worst = 0.0;
    QString worstText;
    QStringList machineX;
    int pictures = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            look();
        return QObject::eventFilter(watched, event);
    }

private:
    void look()
    {
        ++pictures;
        const char *axes[3] = {"X", "Y", "Z"};
        for (int a = 0; a < 3; ++a) {
            const QString prog = DefaultScreenProgram::text(QStringLiteral("prog") + QLatin1String(axes[a]));
            const QString mach = DefaultScreenProgram::text(QStringLiteral("mach") + QLatin1String(axes[a]));
            bool progOk = false;
            bool machOk = false;
            const double p = prog.toDouble(&progOk);
            const double m = mach.toDouble(&machOk);
            if (a == 0 && machOk && (machineX.isEmpty() || machineX.last() != mach))
                machineX << mach;
            if (!progOk && !machOk)
                continue;
            // Both shown to three decimals: each text within half a thousandth of its value.
            const double gap = progOk && machOk ? std::fabs(p - (m - m_offset.value(a))) : 1e9;
            if (gap > worst) {
                worst = gap;
                worstText = QStringLiteral("%1: Program %2, Machine %3").arg(QLatin1String(axes[a]), prog, mach);
            }
        }
    }
    Vector6 m_offset;
};

} // namespace

// The Position box's Program and Machine columns, which the operator reads side by side, show one
// moment in every picture: during a run at F3000 with a work offset each Program text is its
// Machine text minus the offset (to the three decimals shown), and so at rest. They showed two
// moments: the machine position the window was given and the parameter store's program position
// taken later from its own copy, up to 8.5 mm apart at F3000.
TEST(DefaultScreenOnProgram, ProgramAndMachineColumnsOfEveryPictureShowOneMoment)
{
    DefaultScreenProgram p;
    if (p.interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    DefaultScreenBoxes boxes;
    ASSERT_TRUE(p.startConnectedAndIdle(boxes));
    ASSERT_TRUE(p.runMdi(QStringLiteral("G10 L2 P1 X10.5 Y-20.25 Z2")));
    ASSERT_TRUE(p.runMdi(QStringLiteral("G54")));
    const Vector6 offset(10.5, -20.25, 2.0, 0, 0, 0);
    ASSERT_TRUE(testutil::waitUntil([&] {
        const Vector6 total = p.engine->getParams()->getTotalOffset();
        return total.value(0) == 10.5 && total.value(1) == -20.25 && total.value(2) == 2.0;
    }));
    QTemporaryDir folder;
    ASSERT_TRUE(p.openProgram(folder, "G21 G90 G54\nG1 X60 Y30 Z-10 F3000\nG1 X0 Y0 Z0\n"));
    QObject receiver;
    QList<int> states;
    QObject::connect(p.engine, &Engine::stateChanged_SIG, &receiver, [&](EngineState s) { states << int(s); });

    PositionPictures pictures(offset);
    DefaultScreenProgram::clickButton(QStringLiteral("btnStart"));
    ASSERT_TRUE(testutil::waitUntil([&] { return states.contains(int(Trajectory)); }, 60000))
            << p.warnings.join(" | ").toStdString();
    ASSERT_TRUE(testutil::waitUntil([&] { return p.engine->getState() == Idle && p.actsIdle(); }, 60000));
    ASSERT_TRUE(testutil::waitUntil([&] { return defaultScreenSimStandsAt(p, 10.5, -20.25, 2.0); }, 60000));
    // At rest: the last picture shows where the machine stands.
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                return DefaultScreenProgram::text(QStringLiteral("progX")) == QLatin1String("0.000")
                       && DefaultScreenProgram::text(QStringLiteral("machX")) == QLatin1String("10.500");
            },
            30000))
            << DefaultScreenProgram::shownPositions().toStdString();
    p.window->repaint();
    EXPECT_LE(pictures.worst, 0.0011) << pictures.worstText.toStdString();
    // The run was seen under way, picture by picture.
    EXPECT_GE(pictures.machineX.size(), 5) << pictures.pictures << " pictures";
}

namespace {

// Every thread of the test program on one core (the first it may use), with a busy loop of its
// own beside it there, as on a small computer running another program; undone at the end.
class OneCoreBesideABusyLoop
{
public:
    OneCoreBesideABusyLoop()
    {
        CPU_ZERO(&m_before);
        if (sched_getaffinity(0, sizeof(m_before), &m_before) != 0)
            return;
        int core = 0;
        while (core < CPU_SETSIZE && !CPU_ISSET(core, &m_before))
            ++core;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        m_pinned = setAll(one);
        // Started by this (pinned) thread: the loop inherits the core.
        m_loop.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        m_loop.waitForStarted(30000);
    }
    ~OneCoreBesideABusyLoop()
    {
        m_loop.kill();
        m_loop.waitForFinished(30000);
        setAll(m_before);
    }
    bool ready() const { return m_pinned && m_loop.state() == QProcess::Running; }

private:
    // Every thread of the process, those started since included.
    static bool setAll(const cpu_set_t &set)
    {
        DIR *tasks = opendir("/proc/self/task");
        if (!tasks)
            return false;
        bool all = true;
        while (const dirent *entry = readdir(tasks)) {
            const pid_t tid = pid_t(atoi(entry->d_name));
            if (tid > 0 && sched_setaffinity(tid, sizeof(set), &set) != 0)
                all = false;
        }
        closedir(tasks);
        return all;
    }
    cpu_set_t m_before;
    bool m_pinned = false;
    QProcess m_loop;
};

// What the window's thread did from the Start's click until the status bar's Start notice was
// painted: the path view's frames and whether the main window was deactivated.
class UntilTheNoticeIsPainted : public QObject
{
public:
    explicit UntilTheNoticeIsPainted(QWidget *mainWindow) : m_mainWindow(mainWindow) { qApp->installEventFilter(this); }
    ~UntilTheNoticeIsPainted() override { qApp->removeEventFilter(this); }
    bool noticePainted = false;
    int viewFrames = 0;
    bool deactivated = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (noticePainted)
            return false;
        if (event->type() == QEvent::Paint && qobject_cast<SimGLWidget *>(watched))
            ++viewFrames;
        if (event->type() == QEvent::WindowDeactivate && watched == m_mainWindow)
            deactivated = true;
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("lbStartWait")) {
            const auto *label = qobject_cast<QLabel *>(watched);
            noticePainted = label && label->isVisible() && !label->text().isEmpty();
        }
        return false;
    }

private:
    QWidget *m_mainWindow;
};

} // namespace

// The Start's notice that it waits for its rebuild reaches the screen while the wait goes on (the
// rebuild held), with the program on one core beside a busy loop. Between the click and the
// notice's picture the window's thread draws no frame of the path view (nothing in it changed: the
// Start's announcement of the pause the screen holds styled the whole screen again, and the view
// was drawn whole), and the main window stays active (the rebuild's progress window took it, and
// the window was painted inactive and active again): on a software renderer each whole picture of
// the window costs a tenth of a second of the core, which the notice waited behind.
TEST(DefaultScreenOnDisplay, TheStartNoticeIsPaintedWhileItsRebuildWaitsOnOneCoreBesideABusyLoop)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a display with a window manager (ctest StartNoticeOnVirtualDisplay)";
    OneCoreBesideABusyLoop core;
    ASSERT_TRUE(core.ready());
    DefaultScreenProgram p;
    if (p.interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    DefaultScreenBoxes boxes;
    ASSERT_TRUE(p.startConnectedAndIdle(boxes));
    p.window->activateWindow();
    ASSERT_TRUE(testutil::waitUntil([&] { return p.window->isActiveWindow(); }, 30000));
    QTemporaryDir folder;
    ASSERT_TRUE(p.openProgram(folder, "G21 G91\nG1 X1 F1200\n"));
    QObject receiver;
    QList<int> states;
    QObject::connect(p.engine, &Engine::stateChanged_SIG, &receiver, [&](EngineState s) { states << int(s); });
    // The load's own progress window has gone and the main window is active again.
    ASSERT_TRUE(testutil::waitUntil([&] { return p.window->isActiveWindow(); }, 30000));
    StatusBarWidget *bar = p.window->statusBarWidget();
    {
        testutil::HoldGate rebuild(p.engine->programTaskHoldPoint());
        UntilTheNoticeIsPainted watch(p.window.get());
        DefaultScreenProgram::clickButton(QStringLiteral("btnStart"));
        ASSERT_TRUE(rebuild.waitHeld(60000)) << "the Start's rebuild";
        ASSERT_TRUE(testutil::waitUntil([&] { return watch.noticePainted; }, 60000));
        EXPECT_EQ(bar->startWaitText(), QStringLiteral("Start waits for the program's rebuild - Stop cancels it"));
        EXPECT_TRUE(rebuild.isHeld()) << "painted while the Start waits";
        EXPECT_EQ(watch.viewFrames, 0) << "frames of the path view before the notice";
        EXPECT_FALSE(watch.deactivated) << "the main window was deactivated before the notice";
        EXPECT_TRUE(p.window->isActiveWindow());
        EXPECT_TRUE(p.window->grab().save(testutil::artefactPath("default-screen-start-notice-one-core.png")));
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return states.contains(int(Trajectory)); }, 60000))
            << p.warnings.join(" | ").toStdString();
    ASSERT_TRUE(testutil::waitUntil([&] { return p.engine->getState() == Idle && p.actsIdle(); }, 60000));
    EXPECT_FALSE(bar->startWaitShown());
}

// The operator screen and the status bar at the program's start, through the whole window: the
// main window on an engine of the test's own with its built-in simulator, started as the program
// starts (Python check, the profile's configuration, the screen, the controller selection), with
// the shipped default screen copied into a data root of the test's own. A profile
// whose screen file is refused shows the shipped default screen, E-stop included, while the
// controller selection is open; a profile's screen with a wrapping dial of an empty range starts;
// the status bar names the screen on display from the start and the controller with the serial
// number the controller selection lists, whole at 1366x768.
#include "engine/enginerig.h"

#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "mainwindow/deviceselectiondialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "mainwindow/statusbarwidget.h"
#include "mainwindow/ui/dialogtestutil.h"
#include "screen/boxlayout.h"
#include "screen/screenmanager.h"
#include "screen/widgetbase.h"
#include "support/shippeddata.h"
#include "support/testutil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDial>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace screenatstart {

// The profile "Router" of the rig's data root, naming its screen; the shipped default screen; the
// program's Python test script; and the main window on the rig's engine, not started yet.
struct StartRig
{
    explicit StartRig(const QString &screen)
    {
        qRegisterMetaType<QList<QString>>("QList<QString>");
        const QDir shipped(testutil::shippedPath(QString()));
        interpreter = testutil::readFile(shipped.filePath(QStringLiteral("python/pythonInstallationPath"))).trimmed();
        QDir().mkpath(QFileInfo(pythonInstallationPathFile()).path());
        testutil::writeFile(pythonInstallationPathFile(), interpreter);
        QFile::copy(shipped.filePath(QStringLiteral("python/test.py")), testScriptPath());
        FilesManager::copyDir(shipped.filePath(QStringLiteral("screens/default")),
                              screenDir(QStringLiteral("default")));
        testutil::writeFile(profileConfigPath(), QByteArray("<Engine>\n <configuration>\n  <screen>") + screen.toUtf8()
                                                         + "</screen>\n </configuration>\n</Engine>\n");
        window = std::make_unique<MainWindow>(nullptr, rig.engine.get());
        window->screenManager()->warn = [this](const QString &title, const QString &text) {
            boxes << title + QLatin1Char('|') + text;
        };
        window->show();
    }
    ~StartRig()
    {
        if (MultiMessageBox *box = window->messageCollector())
            box->close();
        window->deviceSelectionDialog()->hide();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The texts of the message collector's rows.
    QString messages() const { return dialogtest::collectedMessages(*window); }

    static QWidget *screenWidget(const QString &id)
    {
        WidgetBase *w = WidgetBase::findById(id);
        return w ? w->qwidget() : nullptr;
    }

    QString rootId() const
    {
        BoxLayout *root = window->screenManager()->rootLayout();
        return root ? root->getId() : QString();
    }

    // The status bar's label as the operator reads it (shortened where it does not fit).
    QLabel *statusLabel(const char *name) const
    {
        return window->statusBarWidget()->findChild<QLabel *>(QLatin1String(name));
    }

    enginetest::EngineRig rig;
    QByteArray interpreter;
    // The start's Python check runs the test script, within the program's time limit.
    dialogtest::PythonCheckTimeOutRetry busyMachine;
    std::unique_ptr<MainWindow> window;
    QStringList boxes;
};

} // namespace screenatstart

using screenatstart::StartRig;

// A profile whose screen file is refused: the message says the default screen is shown, and it is,
// with its E-stop, while the controller selection is open, not only once the selection is closed.
// Closing the selection and connecting the simulator later keep it on display.
TEST(ScreenAtStart, ARefusedScreenFileLeavesTheShippedDefaultScreenOnDisplayBeforeTheControllerSelection)
{
    StartRig r(QStringLiteral("machine"));
    if (r.interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    QDir().mkpath(screenDir(QStringLiteral("machine")));
    testutil::writeFile(screenGuiPRth(QStringLiteral("machine")), "{ \"typeStr\": \"Vertical Layout\", ");
    const QString shippedRoot = [] {
        const QJsonDocument doc = QJsonDocument::fromJson(testutil::readFile(screenGuiPRth(QStringLiteral("default"))));
        return doc.object().value(QStringLiteral("id")).toString();
    }();
    ASSERT_FALSE(shippedRoot.isEmpty());

    r.window->start_SLOT();
    DeviceSelectionDialog *selection = r.window->deviceSelectionDialog();
    ASSERT_TRUE(selection->isVisible());
    // Right now, with the selection open: the shipped default screen in the window's central area.
    EXPECT_EQ(r.rootId(), shippedRoot);
    QWidget *estop = StartRig::screenWidget(QStringLiteral("btnEstop"));
    ASSERT_NE(estop, nullptr);
    EXPECT_TRUE(r.window->centralWidget()->isAncestorOf(estop));
    EXPECT_TRUE(estop->isVisible());
    EXPECT_EQ(r.window->screenManager()->screenOnDisplay(), QStringLiteral("default"));
    EXPECT_EQ(r.window->statusBarWidget()->screenText(), QStringLiteral("Screen: default"));
    const QString refused = QStringLiteral("The screen file %1 could not be loaded: ")
                                    .arg(QDir::toNativeSeparators(screenGuiPRth(QStringLiteral("machine"))));
    ASSERT_TRUE(testutil::waitUntil([&] { return r.messages().contains(refused); }, 30000)) << qPrintable(r.messages());
    EXPECT_TRUE(r.messages().contains(QStringLiteral("The default screen is shown instead.")));
    EXPECT_EQ(r.messages().count(refused), 1);
    r.window->resize(1366, 768);
    EXPECT_TRUE(r.window->grab().save(testutil::artefactPath(QStringLiteral("refused-screen-at-start-1366x768.png"))));

    // The selection closed without a controller: the engine announces its screen, the default the
    // window asked it to take; the screen stays as it is, and nothing more is said.
    QPointer<QWidget> shown = r.window->screenManager()->screenWidget();
    selection->reject();
    ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.engine->getScreenName() == QStringLiteral("default"); }, 30000));
    QTest::qWait(200);
    EXPECT_EQ(r.window->screenManager()->screenWidget(), shown.data());
    EXPECT_EQ(r.messages().count(refused), 1);
    EXPECT_EQ(r.window->statusBarWidget()->screenText(), QStringLiteral("Screen: default"));

    // A connection reads the profile again: the screen in force (the default, which took the
    // refused one's place since the file was read) stays over the file's, on display, and the
    // refused file is not tried and told again.
    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(testutil::waitUntil([&] { return r.rootId() == shippedRoot; }, 30000));
    QTest::qWait(200);
    EXPECT_EQ(r.messages().count(refused), 1) << qPrintable(r.messages());
    EXPECT_EQ(r.rig.engine->getScreenName(), QStringLiteral("default"));
    EXPECT_TRUE(StartRig::screenWidget(QStringLiteral("btnEstop"))->isVisible());
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return r.window->statusBarWidget()->screenText() == QStringLiteral("Screen: default"); }, 30000));
    EXPECT_TRUE(r.boxes.isEmpty()) << qPrintable(r.boxes.join('\n'));
}

// The file of the report as a profile's screen (a wrapping dial whose range is empty): the program
// starts and shows it. The status bar names it from the start, and once the simulator is chosen
// from the selection, the controller with the serial number the selection listed; at 1366x768
// every text of the bar is shown whole.
TEST(ScreenAtStart, AWrappingDialWithAnEmptyRangeStartsAndTheStatusBarNamesScreenAndController)
{
    StartRig r(QStringLiteral("machine"));
    if (r.interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    QDir().mkpath(screenDir(QStringLiteral("machine")));
    testutil::writeFile(screenGuiPRth(QStringLiteral("machine")),
                        "{\"typeStr\":\"Vertical Layout\",\"id\":\"root\",\"children\":[{\"typeStr\":\"Dial\",\"id\":"
                        "\"d\",\"wrapping\":true,\"minimum\":5,\"maximum\":5,\"value\":7},{\"typeStr\":\"Dial\","
                        "\"id\":\"z\",\"wrapping\":true,\"minimum\":0,\"maximum\":0,\"value\":1},{\"typeStr\":"
                        "\"ToolButton\",\"id\":\"btnEstop\",\"text\":\"E-STOP\"}]}");
    // What the profile selection hands the window before its start.
    Q_EMIT r.window->setProfile_SIG(QStringLiteral("Router"));

    r.window->start_SLOT();
    DeviceSelectionDialog *selection = r.window->deviceSelectionDialog();
    ASSERT_TRUE(selection->isVisible());
    EXPECT_EQ(r.rootId(), QStringLiteral("root")) << qPrintable(r.messages());
    auto *dial = qobject_cast<QDial *>(StartRig::screenWidget(QStringLiteral("d")));
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->value(), 5);
    EXPECT_TRUE(dial->isVisible());
    EXPECT_EQ(r.window->statusBarWidget()->screenText(), QStringLiteral("Screen: machine"));
    EXPECT_TRUE(r.messages().isEmpty()) << qPrintable(r.messages());

    // The simulator as the selection lists it.
    QString serial;
    int row = -1;
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                QTableWidget *t = selection->deviceList();
                for (int i = 0; i < t->rowCount(); ++i) {
                    const QTableWidgetItem *name = t->item(i, DeviceSelectionDialog::ColDevice);
                    const QTableWidgetItem *ip = t->item(i, DeviceSelectionDialog::ColIp);
                    if (name && ip && name->text().startsWith(QLatin1String("virt "))
                        && ip->text() == QLatin1String("127.0.0.1")) {
                        row = i;
                        serial = t->item(i, DeviceSelectionDialog::ColSerial)->text();
                        return true;
                    }
                }
                return false;
            },
            60000));
    const QString device = selection->deviceList()->item(row, DeviceSelectionDialog::ColDevice)->text();
    selection->deviceList()->selectRow(row);
    selection->okButton()->click();
    // The list shows the serial number as discovery gave it, the status bar in the descriptor's
    // text form (eleven digits at least).
    bool plainDecimal = false;
    ZerbinDescriptor listed;
    listed.serialNumber = serial.toULongLong(&plainDecimal);
    ASSERT_TRUE(plainDecimal) << qPrintable(serial);
    const QString connected = QStringLiteral("Connected device: %1, sn: %2").arg(device, listed.serialNumberText());
    ASSERT_TRUE(testutil::waitUntil([&] { return r.window->statusBarWidget()->connectionText() == connected; }, 60000))
            << qPrintable(r.window->statusBarWidget()->connectionText()) << " | " << qPrintable(connected);
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                return r.window->statusBarWidget()->profileText() == QStringLiteral("Configuration Profile: Router");
            },
            30000));
    EXPECT_EQ(r.window->statusBarWidget()->screenText(), QStringLiteral("Screen: machine"));

    // At 1366x768 the bar has room for every text whole (once its labels have been laid out
    // again for the new width).
    r.window->resize(1366, 768);
    const StatusBarWidget *bar = r.window->statusBarWidget();
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                return r.statusLabel("lbConnection")->text() == bar->connectionText()
                       && r.statusLabel("lbProfileName")->text() == bar->profileText();
            },
            30000));
    const struct
    {
        const char *label;
        QString full;
    } labels[] = {{"lbState", bar->stateText()},
                  {"lbConnection", bar->connectionText()},
                  {"lbProfileName", bar->profileText()},
                  {"lbScreen", bar->screenText()}};
    for (const auto &l : labels) {
        QLabel *label = r.statusLabel(l.label);
        ASSERT_NE(label, nullptr) << l.label;
        EXPECT_EQ(label->text(), l.full) << l.label;
    }
    EXPECT_TRUE(r.window->grab().save(testutil::artefactPath(QStringLiteral("status-bar-connected-1366x768.png"))));

    // A text that does not fit gives way, whole in its tool tip, and never widens the window.
    const QString longName = QStringLiteral("Router_") + QString(200, QLatin1Char('x'));
    Q_EMIT r.window->setProfile_SIG(longName);
    QLabel *profile = r.statusLabel("lbProfileName");
    ASSERT_TRUE(testutil::waitUntil([&] { return profile->toolTip().endsWith(longName); }, 30000));
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                return profile->text().contains(QChar(0x2026))
                       && r.statusLabel("lbConnection")->text() == bar->connectionText();
            },
            30000));
    EXPECT_EQ(r.window->width(), 1366);
    EXPECT_TRUE(profile->text().contains(QChar(0x2026))) << qPrintable(profile->text());
    EXPECT_EQ(r.statusLabel("lbConnection")->text(), bar->connectionText());
    EXPECT_TRUE(r.window->grab().save(testutil::artefactPath(QStringLiteral("status-bar-long-profile-1366x768.png"))));
}

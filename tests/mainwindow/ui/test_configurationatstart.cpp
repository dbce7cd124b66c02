// The chosen profile's configuration is in force from the start on, whatever the Python check
// finds: through the whole main window on an engine of the test's own, a profile with a
// configuration password whose interpreter is gone (python/pythonInstallationPath names
// /nonexistent/python3). After the check's message, Set Python Path, Settings and Backup's
// restore each ask for the profile's configuration password and refuse a wrong one, as Open GUI
// editor asks for its screen-editor password; Settings shows the profile's values and, however it
// is closed, leaves the profile's other values as they were; choosing a working interpreter then
// runs the rest of the start on that configuration, and the simulator chosen in the controller
// selection keeps the operator's edit through the connection's read and saves it.
#include "engine/enginerig.h"

#include "config/backupmanager.h"
#include "config/configlist.h"
#include "config/datapaths.h"
#include "config/passwordsmanager.h"
#include "config/ui/askpassworddialog.h"
#include "config/ui/backupdialog.h"
#include "engine/engine.h"
#include "mainwindow/deviceselectiondialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "mainwindow/ui/dialogtestutil.h"
#include "settings/configwindow.h"
#include "support/shippeddata.h"
#include "support/testutil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString kConfigurationPassword = QStringLiteral("spindle-42");

// Answers the password prompts as they open, one entry each, in order: a wrong entry is typed,
// OK pressed (the prompt stays and says the entry was wrong) and then Cancel; the right one is
// typed and OK pressed. Question boxes are answered Yes, other message boxes closed. Records the
// prompts' texts and what a wrong entry was told.
class StartAnswers : public QObject
{
public:
    StartAnswers()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
        m_timer.start();
    }
    // The entries for the prompts still to come.
    QStringList entries;
    QStringList prompts;
    QStringList toldWrong;
    QStringList boxes;

private:
    void answer()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->property("answered").toBool())
                continue;
            if (auto *prompt = qobject_cast<AskPasswordDialog *>(w)) {
                prompt->setProperty("answered", true);
                const AskPasswordDialogForm &form = prompt->form();
                prompts << form.labInfo->text();
                const QString entry = entries.isEmpty() ? QString() : entries.takeFirst();
                form.lePassword->setText(entry);
                form.bOk->click();
                if (entry != kConfigurationPassword) {
                    toldWrong << form.labError->text();
                    form.bCancel->click();
                }
                return;
            }
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                box->setProperty("answered", true);
                boxes << box->windowTitle() + QLatin1Char('|') + box->text();
                if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->reject();
                return;
            }
        }
    }

    QTimer m_timer;
};

// The profile "Router" of the rig as the shipped template, with a configuration password and a
// screen-editor password set, as Settings > General > "Set configuration password" and the screen
// editor's "Set editor password" leave them in the file.
void writeTemplateWithPassword()
{
    ConfigList tree(QStringLiteral("Engine"));
    ASSERT_TRUE(tree.read(testutil::shippedPath(QStringLiteral("profiles/Template_mill/config.xml"))));
    PasswordsManager passwords;
    passwords.setPassword_SLOT(PASSWORD_CONFIGURATION, kConfigurationPassword);
    passwords.setPassword_SLOT(PASSWORD_GUI_EDITOR, QStringLiteral("editor-7"));
    tree.removeChildren(QStringLiteral("PasswordsManager"));
    tree.addChild(passwords.getConfig());
    ASSERT_TRUE(tree.write(profileConfigPath()));
}

// The General page's values that the template holds otherwise than the built-in defaults.
struct GeneralValues
{
    QString jogSpeed;
    int jogMode = -1;
    bool froForG0 = false;
    bool outputsOffInEstop = false;
    QString fro;
};

GeneralValues shownOn(ConfigWindow *settings)
{
    GeneralValues v;
    v.jogSpeed = settings->findChild<QLineEdit *>(QStringLiteral("edDefaultJOGSpeed"))->text();
    v.jogMode = settings->findChild<QComboBox *>(QStringLiteral("cbDefaultJOGMode"))->currentIndex();
    v.froForG0 = settings->findChild<QCheckBox *>(QStringLiteral("cbFROForG0"))->isChecked();
    v.outputsOffInEstop = settings->findChild<QCheckBox *>(QStringLiteral("estopOuts"))->isChecked();
    v.fro = settings->findChild<QLineEdit *>(QStringLiteral("edDefaultFRO"))->text();
    return v;
}

ConfigWindow *openSettings(MainWindow &w)
{
    for (ConfigWindow *open : w.findChildren<ConfigWindow *>()) {
        if (open->isVisible())
            return open;
    }
    return nullptr;
}

} // namespace

TEST(ConfigurationAtStart, AFailedPythonCheckLeavesTheProfilesPasswordAndValuesInForce)
{
    const QByteArray interpreter
            = testutil::readFile(testutil::shippedPath(QStringLiteral("python/pythonInstallationPath"))).trimmed();
    if (interpreter.isEmpty())
        GTEST_SKIP() << "no Python interpreter was found by the build";
    qRegisterMetaType<QList<QString>>("QList<QString>");
    enginetest::EngineRig rig;
    Engine *engine = rig.engine.get();
    writeTemplateWithPassword();
    QDir().mkpath(rig.root.filePath(QStringLiteral("python")));
    ASSERT_TRUE(testutil::writeFile(pythonInstallationPathFile(), "/nonexistent/python3"));
    ASSERT_TRUE(QFile::copy(testutil::shippedPath(QStringLiteral("python/test.py")), testScriptPath()));
    // A backup of the profile for Backup's restore.
    BackupManager::makeBackup();
    ASSERT_EQ(BackupManager::getBackupDates().size(), 1);
    const QByteArray profileFile = testutil::readFile(profileConfigPath());

    MainWindow w(nullptr, engine);
    w.show();
    // The default FRO as the engine announces it (its thread sets it).
    int announcedFro = -1;
    QObject receiver;
    QObject::connect(engine, &Engine::defaultFroChanged_SIG, &receiver, [&](int value) { announcedFro = value; });
    const int configured = rig.rec.configured;
    StartAnswers answers;
    w.start_SLOT();
    // The check's one message, Close answered: the window is usable, Set Python Path with it, and
    // the profile's configuration has been loaded.
    ASSERT_EQ(answers.boxes.size(), 1) << qPrintable(answers.boxes.join('\n'));
    EXPECT_TRUE(answers.boxes.first().contains(
            QStringLiteral("The Python interpreter was not found: /nonexistent/python3")))
            << qPrintable(answers.boxes.first());
    ASSERT_TRUE(w.isEnabled());
    QAction *setPythonPath = w.action(QStringLiteral("actionSetPythonPath"));
    ASSERT_TRUE(setPythonPath->isEnabled());
    EXPECT_EQ(rig.rec.configured, configured + 1);
    EXPECT_FALSE(w.deviceSelectionDialog()->isVisible());
    const QString prompt = QStringLiteral("Enter configuration password:");

    // Set Python Path: a wrong password chooses nothing and writes nothing.
    int chosen = 0;
    w.pythonPathChooser = [&] {
        ++chosen;
        return QString::fromUtf8(interpreter);
    };
    answers.entries = QStringList{QStringLiteral("wrong")};
    setPythonPath->trigger();
    EXPECT_EQ(answers.prompts, QStringList{prompt});
    EXPECT_EQ(answers.toldWrong, QStringList{QStringLiteral("Invalid password.")});
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(testutil::readFile(pythonInstallationPathFile()), QByteArray("/nonexistent/python3"));

    // Settings: a wrong password opens nothing; the right one opens the profile's values.
    answers.prompts.clear();
    answers.toldWrong.clear();
    answers.entries = QStringList{QStringLiteral("wrong")};
    w.action(QStringLiteral("actionSettings"))->trigger();
    EXPECT_EQ(answers.prompts, QStringList{prompt});
    EXPECT_EQ(answers.toldWrong, QStringList{QStringLiteral("Invalid password.")});
    EXPECT_EQ(openSettings(w), nullptr);
    // Closed with Escape and with its close button: the operator's one edit (the default FRO)
    // stays, the profile's other values are as they were, and the file is untouched (nothing is
    // written before a controller has been connected).
    const std::function<void(ConfigWindow *)> closings[] = {
            [](ConfigWindow *settings) { QTest::keyClick(settings, Qt::Key_Escape); },
            [](ConfigWindow *settings) { settings->close(); },
    };
    int fro = 90;
    for (const auto &close : closings) {
        answers.entries = QStringList{kConfigurationPassword};
        w.action(QStringLiteral("actionSettings"))->trigger();
        ConfigWindow *settings = openSettings(w);
        ASSERT_NE(settings, nullptr);
        const GeneralValues shown = shownOn(settings);
        // The template's own, not the built-in 100 %, Step, off and off.
        EXPECT_EQ(shown.jogSpeed, QStringLiteral("10"));
        EXPECT_EQ(shown.jogMode, 0) << "Continuous";
        EXPECT_TRUE(shown.froForG0);
        EXPECT_TRUE(shown.outputsOffInEstop);
        auto *froField = settings->findChild<QLineEdit *>(QStringLiteral("edDefaultFRO"));
        froField->selectAll();
        QTest::keyClicks(froField, QString::number(fro));
        QTest::keyClick(froField, Qt::Key_Return);
        ASSERT_TRUE(testutil::waitUntil([&] { return announcedFro == fro; }, 30000));
        close(settings);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(openSettings(w), nullptr);
        EXPECT_FLOAT_EQ(engine->getDefaultJogSpeed(), 10.0f);
        EXPECT_EQ(engine->getDefaultJogMode(), 0);
        EXPECT_TRUE(engine->isFroForG0());
        EXPECT_TRUE(engine->getOffOutsInEstop());
        EXPECT_EQ(testutil::readFile(profileConfigPath()), profileFile);
        fro -= 10;
    }

    // The screen editor's entry takes the profile's screen-editor password in this state too.
    answers.prompts.clear();
    answers.toldWrong.clear();
    answers.entries = QStringList{QStringLiteral("wrong")};
    QAction *editor = w.action(QStringLiteral("actionOpenEdit_GUI"));
    editor->trigger();
    EXPECT_EQ(answers.prompts, QStringList{QStringLiteral("Enter gui editor password:")});
    EXPECT_EQ(answers.toldWrong, QStringList{QStringLiteral("Invalid password.")});
    EXPECT_FALSE(editor->isChecked());

    // Backup's restore: a wrong password restores nothing.
    answers.prompts.clear();
    answers.toldWrong.clear();
    answers.boxes.clear();
    w.action(QStringLiteral("actionBackup"))->trigger();
    BackupDialog *backups = w.findChild<BackupDialog *>();
    ASSERT_NE(backups, nullptr);
    auto *table = backups->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    ASSERT_EQ(table->rowCount(), 1);
    Q_EMIT table->cellClicked(0, 0);
    auto *load = backups->findChild<QPushButton *>(QStringLiteral("loadB"));
    ASSERT_TRUE(load->isEnabled());
    answers.entries = QStringList{QStringLiteral("wrong")};
    load->click();
    EXPECT_EQ(answers.prompts, QStringList{prompt});
    EXPECT_EQ(answers.toldWrong, QStringList{QStringLiteral("Invalid password.")});
    EXPECT_EQ(BackupManager::getBackupDates().size(), 1) << "a restore archives the profile first";
    EXPECT_EQ(testutil::readFile(profileConfigPath()), profileFile);
    backups->close();

    // The working interpreter, with the right password: the rest of the start runs on the
    // configuration in force (not loaded again, so the operator's edit stays) up to the
    // controller selection.
    const dialogtest::PythonCheckTimeOutRetry busyMachine;
    answers.prompts.clear();
    answers.entries = QStringList{kConfigurationPassword};
    setPythonPath->trigger();
    EXPECT_EQ(answers.prompts, QStringList{prompt});
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(testutil::readFile(pythonInstallationPathFile()), interpreter);
    ASSERT_TRUE(testutil::waitUntil([&] { return w.deviceSelectionDialog()->isVisible(); }, 60000))
            << qPrintable(answers.boxes.join('\n'));
    EXPECT_EQ(rig.rec.configured, configured + 1);
    EXPECT_EQ(announcedFro, 80);
    EXPECT_FALSE(setPythonPath->isEnabled());

    // The simulator chosen in the selection: the connection reads the profile's file again, and
    // the edit made before it stays in force, goes into the file and shows in Settings.
    DeviceSelectionDialog *selection = w.deviceSelectionDialog();
    ASSERT_TRUE(testutil::waitUntil([&] { return selection->deviceList()->rowCount() > 0; }, 60000));
    const int failed = rig.rec.failed.size();
    selection->listItemDoubleClick(selection->deviceList()->item(0, 0));
    EXPECT_FALSE(selection->isVisible());
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return (engine->isConnected() && rig.rec.sequenceEnds > 0) || rig.rec.failed.size() > failed; },
            60000));
    // A connect answered too late on a busy machine fails; the operator connects again.
    if (!engine->isConnected()) {
        ASSERT_TRUE(rig.connect());
    }
    EXPECT_TRUE(w.isEnabled());
    EXPECT_GT(rig.rec.configured, configured + 1) << "the connection read the profile";
    EXPECT_EQ(engine->getDefaultFro(), 80);
    EXPECT_EQ(announcedFro, 80);
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return testutil::readFile(profileConfigPath()).contains("<defaultFro>80</defaultFro>"); }, 30000))
            << testutil::readFile(profileConfigPath()).left(600).toStdString();
    // The file's other values and its passwords are as they were.
    EXPECT_FLOAT_EQ(engine->getDefaultJogSpeed(), 10.0f);
    answers.entries = QStringList{kConfigurationPassword};
    w.action(QStringLiteral("actionSettings"))->trigger();
    ConfigWindow *settings = openSettings(w);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(shownOn(settings).fro, QStringLiteral("80"));
    EXPECT_EQ(shownOn(settings).jogSpeed, QStringLiteral("10"));
    settings->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (MultiMessageBox *messages = w.messageCollector())
        messages->close();
}

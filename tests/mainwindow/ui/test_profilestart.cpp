// The profile choice at the program's start, with the real dialog and main window on an engine of
// the test's own and real profile folders in a temporary data root: the stored default starts at
// once, a profile change reopens the dialog, a double click starts the chosen row, and closing the
// dialog while the window is hidden stops the engine.
#include "engine/enginerig.h"

#include "config/datapaths.h"
#include "config/ui/profilesdialog.h"
#include "engine/acterror.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "mainwindow/profilestart.h"
#include "mainwindow/pythonpath.h"
#include "support/testutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void makeProfileFolder(const QString &name)
{
    const QString folder = QDir(profilesDir()).filePath(name);
    QDir().mkpath(folder);
    testutil::writeFile(folder + QStringLiteral("/config.xml"), "<Engine/>\n");
}

int profileRow(ProfilesDialog *dialog, const QString &name)
{
    for (int i = 0; i < dialog->table()->rowCount(); ++i)
        if (dialog->table()->item(i, 0)->text() == name)
            return i;
    return -1;
}

void closeCollector(MainWindow &window)
{
    if (MultiMessageBox *collector = window.messageCollector())
        collector->close();
    QCoreApplication::processEvents();
}

} // namespace

TEST(ProfileStart, DefaultStartsAtOnceAChangeReopensTheDialogAndClosingItStopsTheEngine)
{
    testutil::TempDataRoot root;
    // An interpreter that does not exist: the window's start ends after its Python check with the
    // window enabled, which shows that the start ran.
    QDir().mkpath(root.filePath(QStringLiteral("python")));
    testutil::writeFile(root.filePath(QStringLiteral("python/pythonInstallationPath")),
                        root.filePath(QStringLiteral("no-such-python")).toUtf8());
    testutil::writeFile(root.filePath(QStringLiteral("python/test.py")), "");
    enginetest::EngineRig rig;
    makeProfileFolder(QStringLiteral("Mill"));
    makeProfileFolder(QStringLiteral("Template_mill"));
    // The test closes the dialog with no window left open; the test program goes on.
    const bool quitOnLast = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);

    qRegisterMetaType<QList<QString>>("QList<QString>");
    MainWindow window(nullptr, rig.engine.get());
    QSettings().setValue(QLatin1String(ProfilesDialog::defaultProfileKey), QStringLiteral("Mill"));
    std::unique_ptr<ProfilesDialog> dialog = makeProfileStart(&window, rig.engine.get());
    ASSERT_NE(dialog, nullptr);
    QStringList warnings;
    dialog->warn = [&](const QString &title, const QString &) {
        warnings << title;
    };

    // First showing with a valid default: no dialog, the window shows and starts with it.
    dialog->show();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(testutil::waitUntil([] { return currentProfileName() == QLatin1String("Mill"); }, 10000));
    EXPECT_TRUE(window.isEnabled());
    EXPECT_TRUE(warnings.isEmpty());
    // The default stays stored: the dialog did not write the settings.
    EXPECT_EQ(dialog->defaultProfile(), QStringLiteral("Mill"));
    closeCollector(window);

    // The engine's request to change the profile hides the window and opens the dialog, also
    // with the default stored.
    window.showProfilesDialog_SLOT();
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->defaultBox()->isChecked());

    // A double click on a row starts that row's profile, a template with its warning; starting
    // without the box ticked clears the default.
    QTableWidget *table = dialog->table();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    table->selectRow(profileRow(dialog.get(), QStringLiteral("Mill")));
    const int row = profileRow(dialog.get(), QStringLiteral("Template_mill"));
    ASSERT_GE(row, 0);
    const QPoint cell = table->visualItemRect(table->item(row, 0)).center();
    ASSERT_TRUE(table->viewport()->rect().contains(cell));
    // The view takes a double click only on the row its press went to, as a real one is.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Warning!")});
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(testutil::waitUntil([] { return currentProfileName() == QLatin1String("Template_mill"); }, 10000));
    EXPECT_EQ(dialog->defaultProfile(), QString());
    closeCollector(window);

    // Closing the dialog while the window is hidden is how the operator leaves the program here.
    window.showProfilesDialog_SLOT();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_FALSE(rig.engine->isStopping());
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(rig.engine->isStopping());

    dialog.reset();
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
}

namespace {

QString collectorText(MainWindow &window)
{
    QStringList texts;
    if (MultiMessageBox *collector = window.messageCollector())
        for (QLabel *label : collector->findChildren<QLabel *>())
            texts << label->text();
    return texts.join(QLatin1Char('\n'));
}

} // namespace

TEST(PythonCheckAtStart, AMissingInterpreterFileGetsTheDefaultAndAFailureShowsItsActError)
{
    testutil::TempDataRoot root;
    enginetest::EngineRig rig;
    qRegisterMetaType<QList<QString>>("QList<QString>");
    MainWindow window(nullptr, rig.engine.get());

    // "python" is a plain file, so the path file cannot be written there.
    const QString pythonFolder = root.filePath(QStringLiteral("python"));
    QDir(pythonFolder).removeRecursively();
    ASSERT_TRUE(testutil::writeFile(pythonFolder, "not a folder"));
    EXPECT_FALSE(pythonpath::ensurePathFile(pythonInstallationPathFile(), pythonpath::defaultInterpreter()));

    // A missing file gets the default interpreter. Whatever the engine's test script then says, a
    // failure shows its act error text before the path advice.
    ASSERT_TRUE(QFile::remove(pythonFolder));
    ASSERT_TRUE(QDir().mkpath(pythonFolder));
    testutil::writeFile(root.filePath(QStringLiteral("python/test.py")), "");
    const bool usable = window.checkPython();
    EXPECT_EQ(QString::fromUtf8(testutil::readFile(pythonInstallationPathFile())), pythonpath::defaultInterpreter());
    EXPECT_FALSE(pythonpath::defaultInterpreter().isEmpty());
    if (!usable) {
        const QString text = collectorText(window);
        EXPECT_GE(text.indexOf(actErrorText(rig.engine->getPythonCheckResult())), 0) << qPrintable(text);
        EXPECT_LT(text.indexOf(actErrorText(rig.engine->getPythonCheckResult())),
                  text.indexOf(QStringLiteral("Set python path")));
    }
    closeCollector(window);

    // An existing file is never rewritten by the check.
    testutil::writeFile(pythonInstallationPathFile(), "/opt/elsewhere/python3");
    window.checkPython();
    EXPECT_EQ(testutil::readFile(pythonInstallationPathFile()), QByteArray("/opt/elsewhere/python3"));
    closeCollector(window);
}

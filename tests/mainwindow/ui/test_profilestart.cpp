// The profile choice at the program's start, with the real dialog and main window on an engine of
// the test's own and real profile folders in a temporary data root: the stored default starts at
// once, a profile change reopens the dialog, a double click starts the chosen row, and closing the
// dialog while the window is hidden stops the engine.
#include "engine/enginerig.h"

#include "config/datapaths.h"
#include "config/profileoperations.h"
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
#include <QMessageBox>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void makeProfileFolder(const QString &name)
{
    const QString folder = QDir(profilesDir()).filePath(name);
    QDir().mkpath(folder);
    testutil::writeFile(folder + QStringLiteral("/config.xml"), "<Engine/>\n");
}

// Closes every message box that opens while it lives (the Python check's message among them) and
// records their titles and texts.
class BoxCloser : public QObject
{
public:
    BoxCloser()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible() || box->property("closed").toBool())
                    continue;
                box->setProperty("closed", true);
                boxes << box->windowTitle() + QLatin1Char('|') + box->text();
                box->reject();
            }
        });
        m_timer.start();
    }
    QStringList boxes;

private:
    QTimer m_timer;
};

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
    enginetest::EngineRig rig;
    const testutil::TempDataRoot &root = rig.root;
    // An interpreter that does not exist: the window's start ends after its Python check with the
    // window enabled, which shows that the start ran.
    QDir().mkpath(root.filePath(QStringLiteral("python")));
    testutil::writeFile(root.filePath(QStringLiteral("python/pythonInstallationPath")),
                        root.filePath(QStringLiteral("no-such-python")).toUtf8());
    BoxCloser pythonMessages;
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
    // The window's start runs from the event loop, after the dialog's own handling: inside it, the
    // windows the start opens were never painted.
    EXPECT_TRUE(pythonMessages.boxes.isEmpty());
    EXPECT_TRUE(testutil::waitUntil([] { return currentProfileName() == QLatin1String("Mill"); }, 30000));
    EXPECT_TRUE(testutil::waitUntil([&] { return pythonMessages.boxes.size() == 1 && window.isEnabled(); }, 30000));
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
    EXPECT_EQ(pythonMessages.boxes.size(), 1) << "the start ran inside the double click's handling";
    EXPECT_TRUE(testutil::waitUntil([] { return currentProfileName() == QLatin1String("Template_mill"); }, 30000));
    EXPECT_TRUE(testutil::waitUntil([&] { return pythonMessages.boxes.size() == 2; }, 30000));
    EXPECT_EQ(dialog->defaultProfile(), QString());
    closeCollector(window);

    // Closing the dialog while the window is hidden is how the operator leaves the program here.
    window.showProfilesDialog_SLOT();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_FALSE(rig.engine->isStopping());
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(rig.engine->isStopping());
    // Each of the two starts ran the Python check, which said what failed.
    ASSERT_EQ(pythonMessages.boxes.size(), 2) << qPrintable(pythonMessages.boxes.join('\n'));
    for (const QString &box : pythonMessages.boxes)
        EXPECT_TRUE(box.startsWith(QStringLiteral("Python|The Python interpreter was not found"))) << qPrintable(box);

    dialog.reset();
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
}

// A kill in the middle of a profile copy leaves the copy under its hidden part name: the start
// takes every such leftover away before the operator chooses, whether it holds a configuration cut
// short or none, and leaves the profiles and every other entry of the folder as they are. The
// dialog's list never shows a leftover.
TEST(ProfileStart, RemovesWhatAnInterruptedProfileCopyLeftBeforeTheListShows)
{
    enginetest::EngineRig rig;
    makeProfileFolder(QStringLiteral("Mill"));
    const QDir profiles(profilesDir());
    const QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // The rig's profile and the test's: what the list shows and the folder holds before a kill.
    const QStringList whole = profileops::listProfiles();
    ASSERT_TRUE(whole.contains(QStringLiteral("Mill")));
    QStringList kept = profiles.entryList(everything, QDir::Name);
    kept << QStringLiteral(".hidden_notes");
    kept.sort();
    struct Entry
    {
        const char *name;
        QByteArray config; // null: no config.xml
        bool remains;
    };
    const Entry entries[] = {
            {".Mill_copy.part", "<Engine>\n  <Gen", false}, // cut short in the configuration
            {".Lathe.part", QByteArray(), false},           // cut short before it
            {".Plasma.part", "<Engine/>\n", false},         // whole but never renamed
            {".hidden_notes", QByteArray(), true},          // hidden, but no part folder
    };
    for (const Entry &e : entries) {
        const QString folder = profiles.filePath(QLatin1String(e.name));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/scripts")));
        ASSERT_TRUE(testutil::writeFile(folder + QStringLiteral("/scripts/start.py"), "print('start')\n"));
        if (!e.config.isNull()) {
            ASSERT_TRUE(testutil::writeFile(folder + QStringLiteral("/config.xml"), e.config));
        }
    }
    // A part file beside them, as an interrupted write of a single file leaves it.
    ASSERT_TRUE(testutil::writeFile(profiles.filePath(QStringLiteral(".notes.txt.part")), "half"));

    const bool quitOnLast = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    qRegisterMetaType<QList<QString>>("QList<QString>");
    MainWindow window(nullptr, rig.engine.get());
    // No default profile: the start shows the dialog and its list.
    QSettings().remove(QLatin1String(ProfilesDialog::defaultProfileKey));
    std::unique_ptr<ProfilesDialog> dialog = makeProfileStart(&window, rig.engine.get());
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    ASSERT_TRUE(dialog->isVisible());

    QStringList listed;
    for (int i = 0; i < dialog->table()->rowCount(); ++i)
        listed << dialog->table()->item(i, 0)->text();
    EXPECT_EQ(listed, whole);
    for (const Entry &e : entries) {
        EXPECT_EQ(QFileInfo::exists(profiles.filePath(QLatin1String(e.name))), e.remains) << e.name;
    }
    EXPECT_FALSE(QFileInfo::exists(profiles.filePath(QStringLiteral(".notes.txt.part"))));
    QStringList left = profiles.entryList(everything, QDir::Name);
    left.sort();
    EXPECT_EQ(left, kept);
    // The interrupted copy can be made again under its name.
    profileops::copyProfile(QStringLiteral("Mill"), QStringLiteral("Mill_copy"));
    EXPECT_TRUE(profileops::listProfiles().contains(QStringLiteral("Mill_copy")));

    // Hidden, not closed: closing it while the window is hidden would stop the engine.
    dialog->hide();
    dialog.reset();
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
}

TEST(PythonCheckAtStart, AMissingInterpreterFileGetsTheDefaultAndAFailureSaysWhatFailed)
{
    enginetest::EngineRig rig;
    const testutil::TempDataRoot &root = rig.root;
    qRegisterMetaType<QList<QString>>("QList<QString>");
    MainWindow window(nullptr, rig.engine.get());

    // "python" is a plain file, so the path file cannot be written there.
    const QString pythonFolder = root.filePath(QStringLiteral("python"));
    QDir(pythonFolder).removeRecursively();
    ASSERT_TRUE(testutil::writeFile(pythonFolder, "not a folder"));
    EXPECT_FALSE(pythonpath::ensurePathFile(pythonInstallationPathFile(), pythonpath::defaultInterpreter()));

    // A missing file gets the default interpreter. Whatever the engine's test script then says, a
    // failure is one message with its cause before the path advice.
    ASSERT_TRUE(QFile::remove(pythonFolder));
    ASSERT_TRUE(QDir().mkpath(pythonFolder));
    testutil::writeFile(root.filePath(QStringLiteral("python/test.py")), "");
    {
        BoxCloser boxes;
        const bool usable = window.checkPython();
        EXPECT_EQ(QString::fromUtf8(testutil::readFile(pythonInstallationPathFile())),
                  pythonpath::defaultInterpreter());
        EXPECT_FALSE(pythonpath::defaultInterpreter().isEmpty());
        EXPECT_EQ(boxes.boxes.size(), usable ? 0 : 1) << qPrintable(boxes.boxes.join('\n'));
        if (!usable) {
            const QString text = boxes.boxes.value(0);
            EXPECT_GT(text.indexOf(QStringLiteral("Configuration > Set Python Path")),
                      text.indexOf(QLatin1Char('|')) + 1)
                    << qPrintable(text);
        }
    }
    closeCollector(window);

    // An existing file is never rewritten by the check.
    testutil::writeFile(pythonInstallationPathFile(), "/opt/elsewhere/python3");
    {
        BoxCloser boxes;
        EXPECT_FALSE(window.checkPython());
        EXPECT_EQ(boxes.boxes,
                  QStringList{"Python|The Python interpreter was not found: /opt/elsewhere/python3 (named in "
                              + pythonInstallationPathFile()
                              + ").\nInstall Python 3, or choose its interpreter with Configuration > Set "
                                "Python Path."});
    }
    EXPECT_EQ(testutil::readFile(pythonInstallationPathFile()), QByteArray("/opt/elsewhere/python3"));
    closeCollector(window);
}

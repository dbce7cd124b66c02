// The profile selection dialog on real folders in a temporary data root: name entry in its three
// modes, start and default profile, export and import with a clash and the script confirmation.
#include "base/boundedfile.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "config/profileoperations.h"
#include "config/ui/profilesdialog.h"

#include "config/filetestutil.h"
#include "support/testutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

class ProfilesDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        QDir().mkpath(QDir(profilesDir()).filePath(QStringLiteral("Mill")));
        testutil::writeFile(QDir(profilesDir()).filePath(QStringLiteral("Mill/config.xml")), "<Engine/>\n");
        QDir().mkpath(QDir(profilesDir()).filePath(QStringLiteral("Template_mill")));
        testutil::writeFile(QDir(profilesDir()).filePath(QStringLiteral("Template_mill/config.xml")), "<Engine/>\n");
        dialog = std::make_unique<ProfilesDialog>(&mainWindow, nullptr, nullptr);
        dialog->warn = [this](const QString &t, const QString &x) {
            warnings << t + QLatin1Char('|') + x;
        };
        dialog->ask = [this](const QString &t, const QString &) {
            questions << t;
            return answer;
        };
        dialog->warningMessage = [this](const QString &t) {
            messages << QStringLiteral("warning:") + t;
        };
        dialog->infoMessage = [this](const QString &t) {
            messages << QStringLiteral("info:") + t;
        };
        QObject::connect(dialog.get(), &ProfilesDialog::setProfile_SIG,
                         [this](const QString &n) { events << "set " + n; });
        QObject::connect(dialog.get(), &ProfilesDialog::mainWindowStart_SIG, [this] {
            events << QStringLiteral("start, main window %1").arg(mainWindow.isVisible() ? "shown" : "hidden");
        });
    }

    QStringList rows()
    {
        QStringList out;
        for (int i = 0; i < dialog->table()->rowCount(); ++i)
            out << dialog->table()->item(i, 0)->text();
        return out;
    }
    void select(const QString &name) { dialog->table()->selectRow(rows().indexOf(name)); }
    void confirm(const QString &text)
    {
        dialog->nameEdit()->setText(text);
        dialog->edNameEditingFinished_SLOT();
    }

    testutil::TempDataRoot root;
    QTemporaryDir settingsDir;
    QWidget mainWindow;
    std::unique_ptr<ProfilesDialog> dialog;
    QStringList warnings;
    QStringList questions;
    QStringList messages;
    QStringList events;
    int answer = QMessageBox::Yes;
};

TEST_F(ProfilesDialogTest, NamesAreTrimmedCheckedAndClashesNamedPerMode)
{
    EXPECT_EQ(rows(), (QStringList{"Mill", "Template_mill"}));
    EXPECT_FALSE(dialog->button(QStringLiteral("btnStart"))->isEnabled());
    dialog->btnCreateNewClicked_SLOT();
    confirm(QStringLiteral("  Mill_2 "));
    EXPECT_TRUE(rows().contains(QStringLiteral("Mill_2")));
    EXPECT_TRUE(QFileInfo::exists(QDir(profilesDir()).filePath(QStringLiteral("Mill_2/config.xml"))));

    for (const char *bad : {"a b", "a.b", "\xc3\xa9"}) {
        dialog->btnCreateNewClicked_SLOT();
        confirm(QString::fromUtf8(bad));
        EXPECT_EQ(warnings.last(),
                  QStringLiteral("Can't create profile|Wrong profile name.\r\n Allowed signs: 0-9, a-z, A-Z, -, _"));
    }
    select(QStringLiteral("Mill"));
    dialog->btnCopyClicked_SLOT();
    EXPECT_EQ(dialog->nameEdit()->text(), QStringLiteral("Mill_copy"));
    dialog->edNameEditingFinished_SLOT();
    EXPECT_TRUE(rows().contains(QStringLiteral("Mill_copy")));
    select(QStringLiteral("Mill"));
    dialog->btnCopyClicked_SLOT();
    dialog->edNameEditingFinished_SLOT();
    EXPECT_EQ(warnings.last(), QStringLiteral("Can't copy profile|Profile \"Mill_copy\" exists."));

    // An empty name only hides the edit; Escape abandons the entry.
    dialog->btnCreateNewClicked_SLOT();
    confirm(QString());
    EXPECT_TRUE(dialog->nameEdit()->isHidden());
    dialog->btnCreateNewClicked_SLOT();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(dialog->eventFilter(dialog.get(), &escape));
    EXPECT_EQ(dialog->getNameEditMode(), 0);
    EXPECT_TRUE(dialog->nameEdit()->isHidden());
}

// Escape typed into the shown dialog, with the dialog watching the whole application as the
// program installs it: it abandons a name entry and never closes the dialog, from the name edit
// or from the table.
TEST_F(ProfilesDialogTest, EscapeAbandonsTheNameEntryAndNeverClosesTheDialog)
{
    qApp->installEventFilter(dialog.get());
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->activateWindow();
    dialog->btnCreateNewClicked_SLOT();
    ASSERT_TRUE(dialog->nameEdit()->isVisible());
    QTest::keyClicks(dialog->nameEdit(), QStringLiteral("Lathe"));
    QTest::keyClick(dialog->nameEdit(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->nameEdit()->isHidden());
    EXPECT_EQ(dialog->getNameEditMode(), 0);
    EXPECT_FALSE(QFileInfo::exists(QDir(profilesDir()).filePath(QStringLiteral("Lathe"))));
    EXPECT_TRUE(dialog->isVisible());

    dialog->table()->setFocus();
    QTest::keyClick(dialog->table(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(rows(), (QStringList{"Mill", "Template_mill"}));
    qApp->removeEventFilter(dialog.get());
}

// A new profile that cannot be made names the step that failed, and leaves neither a profile nor
// a hidden part folder behind: its folder (a name too long for the part folder's name), the copy
// of the default scripts (the copy's folder removed after the first script), its configuration
// file (a folder in the way once the scripts are in).
TEST_F(ProfilesDialogTest, ACreationThatFailsNamesItsStep)
{
    QDir().mkpath(defaultScriptsDir());
    testutil::writeFile(QDir(defaultScriptsDir()).filePath(QStringLiteral("a.py")), "pass\n");
    testutil::writeFile(QDir(defaultScriptsDir()).filePath(QStringLiteral("b.py")), "pass\n");
    const QString lathePart = FilesManager::partPath(profileops::profileFolder(QStringLiteral("Lathe")));
    int copied = 0;
    struct Case
    {
        const char *what;
        QString name;
        std::function<void()> afterCopy; // run after each script the creation copies
        QString title;                   // "" : the error text, checked by its head
        QString titleHead;
        QString text;
    } cases[] = {
            {"folder",
             QString(251, QLatin1Char('a')),
             {},
             QStringLiteral("Can't create profile"),
             QString(),
             QStringLiteral("No permission.")},
            {"scripts", QStringLiteral("Lathe"),
             [&] {
                 if (++copied == 1)
                     QDir(lathePart + QStringLiteral("/scripts")).removeRecursively();
             },
             QString(), QStringLiteral("Can't copy "), QStringLiteral("Copy profile error")},
            {"configuration", QStringLiteral("Lathe"),
             [&] {
                 if (++copied == 2)
                     QDir().mkpath(lathePart + QStringLiteral("/config.xml"));
             },
             QStringLiteral("Can't make config.xml"), QString(), QStringLiteral("Making config.xml error")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        copied = 0;
        FilesManager::copiedFileHoldPoint().set(c.afterCopy);
        warnings.clear();
        dialog->btnCreateNewClicked_SLOT();
        confirm(c.name);
        FilesManager::copiedFileHoldPoint().clear();
        ASSERT_EQ(warnings.size(), 1);
        const QString title = warnings.first().section(QLatin1Char('|'), 0, 0);
        if (c.title.isEmpty())
            EXPECT_TRUE(title.startsWith(c.titleHead)) << title.toStdString();
        else
            EXPECT_EQ(title, c.title);
        EXPECT_EQ(warnings.first().section(QLatin1Char('|'), 1), c.text);
        EXPECT_EQ(rows(), (QStringList{"Mill", "Template_mill"}));
        EXPECT_EQ(QDir(profilesDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{"Mill", "Template_mill"}));
    }
    // With nothing in the way the same name makes the profile with both scripts.
    dialog->btnCreateNewClicked_SLOT();
    confirm(QStringLiteral("Lathe"));
    EXPECT_TRUE(QFileInfo::exists(QDir(profilesDir()).filePath(QStringLiteral("Lathe/scripts/b.py"))));
    EXPECT_TRUE(rows().contains(QStringLiteral("Lathe")));
}

// A profile folder put there by hand with a name outside the rule for new names is listed, so it
// can be copied under a new name, exported and deleted like any other.
TEST_F(ProfilesDialogTest, AListedProfileOutsideTheNameRuleIsCopiedExportedAndDeleted)
{
    const QString odd = QStringLiteral("Mill 2.old");
    QDir().mkpath(QDir(profilesDir()).filePath(odd));
    testutil::writeFile(QDir(profilesDir()).filePath(odd + QStringLiteral("/config.xml")), "<Engine/>\n");
    dialog->readProfiles();
    ASSERT_TRUE(rows().contains(odd));

    select(odd);
    dialog->btnCopyClicked_SLOT();
    confirm(QStringLiteral("Mill_3"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(testutil::readFile(QDir(profilesDir()).filePath(QStringLiteral("Mill_3/config.xml"))),
              QByteArray("<Engine/>\n"));

    QTemporaryDir out;
    const QString archive = out.filePath(QStringLiteral("old.hnprof"));
    dialog->saveFileName = [&](const QString &, const QString &) {
        return archive;
    };
    select(odd);
    dialog->btnExportClicked_SLOT();
    EXPECT_EQ(messages.last(), QStringLiteral("info:Profile export success."));
    EXPECT_TRUE(QFileInfo(archive).size() > 0);

    answer = QMessageBox::Yes;
    select(odd);
    dialog->btnDeleteClicked_SLOT();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(profilesDir()).filePath(odd)));
    EXPECT_EQ(rows(), (QStringList{"Mill", "Mill_3", "Template_mill"}));
}

// A folder of the profiles folder without a configuration (a dump folder, a profile whose file
// went missing) is no profile: the list leaves it out, also as the stored default.
TEST_F(ProfilesDialogTest, FoldersWithoutAConfigurationAreNotListed)
{
    QDir().mkpath(QDir(profilesDir()).filePath(QStringLiteral("dbg")));
    testutil::writeFile(QDir(profilesDir()).filePath(QStringLiteral("dbg/Dbg_Pt__3_406_20250101000000.txt")), "x");
    QDir().mkpath(QDir(profilesDir()).filePath(QStringLiteral("Lathe/scripts")));
    QSettings().setValue(QLatin1String(ProfilesDialog::defaultProfileKey), QStringLiteral("dbg"));
    ProfilesDialog fresh(&mainWindow, nullptr, nullptr);
    QStringList names;
    for (int i = 0; i < fresh.table()->rowCount(); ++i)
        names << fresh.table()->item(i, 0)->text();
    EXPECT_EQ(names, (QStringList{"Mill", "Template_mill"}));
    EXPECT_EQ(fresh.defaultProfile(), QString());
    EXPECT_EQ(profileops::listProfiles(), (QStringList{"Mill", "Template_mill"}));
    EXPECT_TRUE(fresh.problemsLabel()->isHidden());
}

// A profile whose config.xml cannot be read (a pipe, a link to a device, a folder, a link to
// nothing, a file beyond the limit) stays in the list: its row and the line under the list name
// the reason, the other profiles are listed as before, and as the stored default it is not
// started at the program's start. Building the list never opens the file (a pipe would wait).
TEST_F(ProfilesDialogTest, ProfilesWhoseConfigurationCannotBeReadAreListedWithTheReason)
{
    const auto folder = [](const char *name) {
        const QString path = QDir(profilesDir()).filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        return path + QStringLiteral("/config.xml");
    };
    ASSERT_EQ(mkfifo(QFile::encodeName(folder("Fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), folder("Zero")));
    ASSERT_TRUE(QDir().mkpath(folder("Folder")));
    ASSERT_TRUE(QFile::link(QDir(profilesDir()).filePath(QStringLiteral("nothing")), folder("Dangling")));
    {
        QFile big(folder("Big"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(boundedfile::kMaxConfigFileBytes + 1)); // sparse: nothing is written
    }
    QSettings().setValue(QLatin1String(ProfilesDialog::defaultProfileKey), QStringLiteral("Fifo"));

    ProfilesDialog fresh(&mainWindow, nullptr, nullptr);
    // Shown as a window only: the dialog's own show() is the program's first showing, which
    // another test checks.
    fresh.QWidget::show();
    QStringList names;
    QMap<QString, QString> tips;
    for (int i = 0; i < fresh.table()->rowCount(); ++i) {
        names << fresh.table()->item(i, 0)->text();
        tips.insert(names.last(), fresh.table()->item(i, 0)->toolTip());
    }
    EXPECT_EQ(names, (QStringList{"Big", "Dangling", "Fifo", "Folder", "Mill", "Template_mill", "Zero"}));
    const QString notRegular = QStringLiteral("It is not a regular file (a folder, a device or a pipe).");
    const struct
    {
        const char *name;
        QString reason;
    } cases[] = {
            {"Fifo", notRegular},
            {"Zero", notRegular},
            {"Folder", notRegular},
            {"Dangling", QStringLiteral("The file does not exist.")},
            {"Big", QStringLiteral("It is larger than the limit of 64 MB.")},
    };
    const QString shown = fresh.problemsLabel()->text();
    EXPECT_TRUE(fresh.problemsLabel()->isVisible());
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(tips.value(name), QStringLiteral("Its configuration file config.xml cannot be read. ") + c.reason);
        EXPECT_TRUE(shown.split(QLatin1Char('\n')).contains(name + QStringLiteral(": ") + c.reason))
                << qPrintable(shown);
        EXPECT_FALSE(fresh.table()->item(names.indexOf(name), 0)->icon().isNull()) << c.name;
    }
    for (const char *fine : {"Mill", "Template_mill"}) {
        EXPECT_TRUE(tips.value(QString::fromLatin1(fine)).isEmpty()) << fine;
        EXPECT_FALSE(shown.contains(QString::fromLatin1(fine) + QStringLiteral(": "))) << fine;
    }
    // The stored default cannot be read: the first showing shows the dialog instead of starting it.
    EXPECT_EQ(fresh.defaultProfile(), QString());
    // Every line of the notice is on screen, below a list that keeps its rows.
    QTest::qWait(50);
    EXPECT_GE(fresh.problemsLabel()->height(), fresh.problemsLabel()->heightForWidth(fresh.problemsLabel()->width()));
    QPixmap picture = fresh.grab();
    EXPECT_TRUE(picture.save(testutil::artefactPath(QStringLiteral("profiles-dialog-unreadable.png"))));
    fresh.hide();

    // Many such profiles: five are named under the list, the others counted; each row has its tip.
    for (int i = 0; i < 20; ++i) {
        const QString path = QDir(profilesDir()).filePath(QStringLiteral("Pipe_%1").arg(i, 2, 10, QLatin1Char('0')));
        QDir().mkpath(path);
        ASSERT_EQ(mkfifo(QFile::encodeName(path + QStringLiteral("/config.xml")).constData(), 0600), 0);
    }
    fresh.readProfiles();
    const QStringList lines = fresh.problemsLabel()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines.last(), QStringLiteral("... and 20 more (the tip of each marked row names its reason)."));
    EXPECT_EQ(fresh.table()->rowCount(), 27);
    for (int i = 0; i < fresh.table()->rowCount(); ++i) {
        const QString name = fresh.table()->item(i, 0)->text();
        EXPECT_EQ(fresh.table()->item(i, 0)->toolTip().isEmpty(),
                  name == QLatin1String("Mill") || name == QLatin1String("Template_mill"))
                << qPrintable(name);
    }
}

TEST_F(ProfilesDialogTest, StartingHandsTheNameOverBeforeTheStartAndKeepsTheDefault)
{
    dialog->defaultBox()->setChecked(true);
    dialog->startProfile(QStringLiteral("Template_mill"));
    EXPECT_TRUE(warnings.last().startsWith(QStringLiteral("Warning!|This is a template profile.")));
    EXPECT_EQ(events, (QStringList{"set Template_mill", "start, main window shown"}));
    EXPECT_EQ(dialog->defaultProfile(), QStringLiteral("Template_mill"));
    // Starting without the box clears the default.
    dialog->defaultBox()->setChecked(false);
    dialog->startProfile(QStringLiteral("Mill"));
    EXPECT_EQ(dialog->defaultProfile(), QString());
}

TEST_F(ProfilesDialogTest, DeleteAsksAndExportImportGoThroughAnArchive)
{
    QDir().mkpath(QDir(profilesDir()).filePath(QStringLiteral("Mill/scripts")));
    testutil::writeFile(QDir(profilesDir()).filePath(QStringLiteral("Mill/scripts/m6.py")), "print(6)\n");
    QTemporaryDir out;
    const QString archive = out.filePath(QStringLiteral("mill.hnprof"));
    dialog->saveFileName = [&](const QString &, const QString &) {
        return archive;
    };
    dialog->openFileName = [&](const QString &, const QString &) {
        return archive;
    };
    select(QStringLiteral("Mill"));
    dialog->btnExportClicked_SLOT();
    EXPECT_EQ(messages.last(), QStringLiteral("info:Profile export success."));

    // The stored name exists: the edit proposes "_copy"; confirming imports and lists the scripts.
    dialog->btnImportClicked_SLOT();
    EXPECT_EQ(dialog->nameEdit()->text(), QStringLiteral("Mill_copy"));
    EXPECT_EQ(dialog->getNameEditMode(), 3);
    answer = QMessageBox::Yes;
    dialog->edNameEditingFinished_SLOT();
    EXPECT_TRUE(rows().contains(QStringLiteral("Mill_copy")));
    EXPECT_EQ(questions.last(), QStringLiteral("Import profile"));
    // Refusing the scripts removes the imported profile again.
    dialog->btnImportClicked_SLOT();
    answer = QMessageBox::No;
    confirm(QStringLiteral("Mill_other"));
    EXPECT_FALSE(rows().contains(QStringLiteral("Mill_other")));

    dialog->saveFileName = [](const QString &, const QString &) {
        return QString();
    };
    select(QStringLiteral("Mill"));
    dialog->btnExportClicked_SLOT();
    EXPECT_EQ(messages.last(), QStringLiteral("warning:Profile export failed"));

    answer = QMessageBox::No;
    select(QStringLiteral("Mill_copy"));
    dialog->btnDeleteClicked_SLOT();
    EXPECT_TRUE(rows().contains(QStringLiteral("Mill_copy")));
    answer = QMessageBox::Yes;
    select(QStringLiteral("Mill_copy"));
    dialog->btnDeleteClicked_SLOT();
    EXPECT_FALSE(rows().contains(QStringLiteral("Mill_copy")));
}

TEST_F(ProfilesDialogTest, FirstShowTakesOnlyAnExactlyNamedStoredDefault)
{
    // A stored default that names no folder exactly (only "Mill" exists) is not taken: the
    // dialog is shown and the main window stays hidden.
    QSettings().setValue(QLatin1String(ProfilesDialog::defaultProfileKey), QStringLiteral("mill"));
    dialog->defaultBox()->setChecked(true);
    dialog->show();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->defaultBox()->isChecked());
    EXPECT_FALSE(mainWindow.isVisible());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(QSettings().value(QLatin1String(ProfilesDialog::defaultProfileKey)).toString(), QStringLiteral("mill"));

    // Later showings always show the dialog, also with a valid default.
    dialog->hide();
    QSettings().setValue(QLatin1String(ProfilesDialog::defaultProfileKey), QStringLiteral("Mill"));
    EXPECT_EQ(dialog->defaultProfile(), QStringLiteral("Mill"));
    dialog->show();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(events.isEmpty());
    dialog->hide();
}

} // namespace

// Copy, Export and Import of a profile whose folder holds a link to its own parent, links out of
// it and loops of links: each gives the profile of what every walk of a folder takes
// (filetestutil.h); an export that fails says its cause in plain words.
TEST_F(ProfilesDialogTest, CopyExportAndImportOfAFolderWithLinksTakeTheSameAndSayAFailurePlainly)
{
    QTemporaryDir outside;
    QTemporaryDir archives;
    filetest::makeLinkedFolder(QDir(profilesDir()).filePath(QStringLiteral("Mill")), outside.path());
    ASSERT_FALSE(HasFatalFailure());
    const QString archive = archives.filePath(QStringLiteral("mill.hnprof"));
    dialog->saveFileName = [&](const QString &, const QString &) {
        return archive;
    };
    dialog->openFileName = [&](const QString &, const QString &) {
        return archive;
    };
    dialog->readProfiles();

    select(QStringLiteral("Mill"));
    dialog->btnCopyClicked_SLOT();
    confirm(QStringLiteral("Mill_2"));
    select(QStringLiteral("Mill"));
    dialog->btnExportClicked_SLOT();
    EXPECT_EQ(messages.last(), QStringLiteral("info:Profile export success."));
    EXPECT_FALSE(testutil::readFile(archive).contains("SECRET"));
    dialog->btnImportClicked_SLOT();
    EXPECT_EQ(dialog->getNameEditMode(), 3);
    confirm(QStringLiteral("Mill_3"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    for (const char *made : {"Mill_2", "Mill_3"}) {
        SCOPED_TRACE(made);
        EXPECT_TRUE(rows().contains(QLatin1String(made)));
        EXPECT_EQ(filetest::listTree(QDir(profilesDir()).filePath(QLatin1String(made))),
                  filetest::takenOfLinkedFolder());
    }

    // A folder for the archive that cannot be made.
    dialog->saveFileName = [](const QString &, const QString &) {
        return QStringLiteral("/proc/no-such-folder/mill.hnprof");
    };
    select(QStringLiteral("Mill"));
    dialog->btnExportClicked_SLOT();
    EXPECT_EQ(messages.last(),
              QStringLiteral("warning:Profile export failed. The folder /proc/no-such-folder could not be made."));
}

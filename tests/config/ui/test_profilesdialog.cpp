// The profile selection dialog on real folders in a temporary data root: name entry in its three
// modes, start and default profile, export and import with a clash and the script confirmation.
#include "config/datapaths.h"
#include "config/profileoperations.h"
#include "config/ui/profilesdialog.h"
#include "support/testutil.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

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

// A folder of the profiles folder without a configuration (a dump folder, a profile whose file
// went missing) is no profile: the list leaves it out, also as the stored default.
TEST_F(ProfilesDialogTest, FoldersWithoutAConfigurationAreNotListed)
{
    QDir().mkpath(QDir(profilesDir()).filePath(QStringLiteral("dbg")));
    testutil::writeFile(QDir(profilesDir()).filePath(QStringLiteral("dbg/Dbg_Pt__3_406_20250101000000.txt")), "x");
    QDir().mkpath(QDir(profilesDir()).filePath(QStringLiteral("Lathe/scripts")));
    // A folder named config.xml inside is no configuration either.
    QDir().mkpath(QDir(profilesDir()).filePath(QStringLiteral("Router/config.xml")));
    QSettings().setValue(QLatin1String(ProfilesDialog::defaultProfileKey), QStringLiteral("dbg"));
    ProfilesDialog fresh(&mainWindow, nullptr, nullptr);
    QStringList names;
    for (int i = 0; i < fresh.table()->rowCount(); ++i)
        names << fresh.table()->item(i, 0)->text();
    EXPECT_EQ(names, (QStringList{"Mill", "Template_mill"}));
    EXPECT_EQ(fresh.defaultProfile(), QString());
    EXPECT_EQ(profileops::listProfiles(), (QStringList{"Mill", "Template_mill"}));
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

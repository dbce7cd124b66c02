/*
 * Drives the backup window as an operator would and checks its texts, its buttons and the backups
 * it leaves on disk. The dialog's slots block inside modal message boxes, so a test first arms a
 * timer that will answer the next box and only then calls the slot. Results are read from three
 * places: what the box showed, what the recording sink collected, and the profile and backup
 * folders. The fixture gives each test a data root, a profile named Plasma and a sink whose flags
 * play the state of the machine.
 */
#include "config/archiver.h"
#include "config/backupmanager.h"
#include "config/datapaths.h"
#include "config/recordingsink.h"
#include "config/ui/backupdialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "config/filetestutil.h"
#include "support/testutil.h"

namespace {

// What a message box showed, copied while it was still open, since the box is gone once the slot
// returns. A reused object keeps the values of the previous box until the next one is answered.
struct BoxSeen
{
    QString title;
    QString text;
    // Stays NoButton also for a box that has no default button.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    bool onTop = false;
    bool answered = false;
};

// Answers the next message box with the given button and records what it showed. The poll
// timer is owned by the application and deletes itself once it has answered, or after 10 s
// when no box came, so nothing outlives the test and no wait is unbounded.
void answerNextBox(QMessageBox::StandardButton button, BoxSeen *seen)
{
    auto *poll = new QTimer(QCoreApplication::instance());
    auto *deadline = new QElapsedTimer;
    deadline->start();
    // Tied to the end of the timer, so the clock is freed on both ways out, after an answer and
    // after the time limit.
    QObject::connect(poll, &QObject::destroyed, [deadline] { delete deadline; });
    QObject::connect(poll, &QTimer::timeout, poll, [button, seen, poll, deadline] {
        // Null both when nothing modal is open and when the modal widget is not a message box; in
        // either case the poll goes on.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (deadline->hasExpired(10000))
                poll->deleteLater();
            return;
        }
        // Stopped before the click, so one call answers one box and a second box needs a call of
        // its own. The deletion is deferred, so the timer outlives this handler.
        poll->stop();
        poll->deleteLater();
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        seen->onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen->answered = true;
        // Comes last, because the click closes the box and the values above have to be read before
        // that.
        box->button(button)->click();
    });
    poll->start(10);
}

// Waits for an object to go away after deleteLater. The test body runs outside an event loop, and
// processEvents does not deliver deferred deletions, so they are sent by hand on each try. The
// QPointer turns null once the object is destroyed.
template<typename T>
bool waitDeleted(const QPointer<T> &p)
{
    return testutil::waitUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return p.isNull();
            },
            30000);
}

// Gives the profile one file, config.xml, so that there is something to pack and something to look
// for after a restore.
class BackupDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setCurrentProfileName(QStringLiteral("Plasma"));
        QDir().mkpath(profileDir());
        ASSERT_TRUE(testutil::writeFile(profileDir() + QStringLiteral("/config.xml"), "<Engine/>\n"));
    }
    // The profile name is set through a free function and outlives the fixture, so it is cleared
    // for the next test.
    void TearDown() override { setCurrentProfileName(QString()); }

    // Packs the profile as it is at the time of the call and files it under the given date,
    // whatever the clock says. Files written later are not in the archive, which the restore test
    // uses.
    QDateTime addBackup(const QDateTime &when)
    {
        Archiver::pack(profileDir(), BackupManager::getBackupPath(when));
        return when;
    }

    testutil::TempDataRoot root;
    // Constructing the sink installs it, so the dialogs made later find its flags and send their
    // texts to it.
    RecordingSink sink; // in E-stop, not connected
};

} // namespace

TEST_F(BackupDialogTest, FormListsBackupsNewestFirst)
{
    // The older backup is made first, so a table that just kept the order of creation would fail
    // the row checks below.
    addBackup(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    addBackup(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    BackupDialog dlg;
    EXPECT_EQ(dlg.objectName(), QStringLiteral("BackupDialog"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Backup manager"));
    EXPECT_EQ(dlg.form().makeB->text(), QStringLiteral("Make backup"));
    EXPECT_EQ(dlg.form().loadB->text(), QStringLiteral("Load backup"));
    EXPECT_EQ(dlg.form().dateL->text(), QStringLiteral("Date: ..."));
    EXPECT_FALSE(dlg.form().loadB->isEnabled());
    EXPECT_FALSE(dlg.form().makeB->isEnabled()); // not connected when it opened
    QTableWidget *table = dlg.form().tableWidget;
    EXPECT_FALSE(table->verticalHeader()->isVisible());
    EXPECT_TRUE(table->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("Date"));
    // An ASSERT, because item() returns null for a missing row and the lines below use the result.
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("2024-05-06 07:08:09"));
    EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("2024-01-02 03:04:05"));
    EXPECT_FALSE(table->item(0, 0)->flags().testFlag(Qt::ItemIsEditable));

    // Row 1 is the older backup. Picking a row is what fills the date label and enables the load
    // button.
    dlg.cellClicked_SLOT(1, 0);
    EXPECT_EQ(dlg.form().dateL->text(), QStringLiteral("Date: 2024-01-02 03:04:05"));
    EXPECT_TRUE(dlg.form().loadB->isEnabled());
}

TEST_F(BackupDialogTest, MakeBackupAsksThenReports)
{
    BackupDialog dlg;
    // References, not copies, so texts that reach the sink later show up here too.
    const QStringList &info = sink.infos;
    const QStringList &warning = sink.warnings;

    BoxSeen seen;
    answerNextBox(QMessageBox::No, &seen);
    // The slot is called directly: the button is disabled because the sink was not connected at
    // opening, and a click on it would do nothing.
    dlg.makeBClicked_SLOT();
    EXPECT_TRUE(seen.answered);
    EXPECT_EQ(seen.title, QStringLiteral("Backup Manager"));
    EXPECT_EQ(seen.text, QStringLiteral("Make backup?"));
    EXPECT_EQ(seen.defaultButton, QMessageBox::Yes);
    EXPECT_TRUE(seen.onTop);
    EXPECT_EQ(dlg.form().tableWidget->rowCount(), 0);

    answerNextBox(QMessageBox::Yes, &seen);
    dlg.makeBClicked_SLOT();
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info.at(0), QStringLiteral("Backup ready"));
    EXPECT_EQ(dlg.form().tableWidget->rowCount(), 1);
    EXPECT_TRUE(dlg.form().makeB->isEnabled());

    // A failure goes out as a warning with its cause in plain words (the chain of operations
    // goes to the log); nothing is reported as done.
    setCurrentProfileName(QStringLiteral("Gone"));
    answerNextBox(QMessageBox::Yes, &seen);
    dlg.makeBClicked_SLOT();
    // Still the one text from the successful backup above.
    EXPECT_EQ(info.count(), 1);
    ASSERT_EQ(warning.count(), 1);
    EXPECT_EQ(
            warning.at(0),
            QStringLiteral("The backup was not made. %1 does not exist.").arg(QDir::toNativeSeparators(profileDir())));
}

TEST_F(BackupDialogTest, LoadOutsideEStopOnlyWarns)
{
    const QDateTime when = addBackup(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    QPointer<BackupDialog> dlg = new BackupDialog;
    dlg->cellClicked_SLOT(0, 0);
    // Changed after the dialog was opened, so the check has to be made when loading starts, not
    // when the window is built.
    sink.inEStop = false;
    const QStringList &profile = sink.profileChanges;
    BoxSeen seen;
    answerNextBox(QMessageBox::Ok, &seen);
    dlg->loadBClicked_SLOT();
    EXPECT_EQ(seen.title, QStringLiteral("Warning"));
    EXPECT_EQ(seen.text, QStringLiteral("Device not in estop or idle state."));
    EXPECT_EQ(profile.count(), 0);
    EXPECT_EQ(BackupManager::getBackupDates(), QList<QDateTime>{when});
    // Delivers any pending deletion first. Without this the dialog would still exist even if it
    // had asked to be deleted, and the next check would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dlg.isNull());
    delete dlg;
}

TEST_F(BackupDialogTest, LoadAsksWithNoAsDefaultThenRestoresAndHandsOverToProfileChoice)
{
    const QDateTime when = addBackup(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    // Marks the state after the backup: the file must survive a No and be gone after a Yes, since
    // the archive does not contain it.
    ASSERT_TRUE(testutil::writeFile(profileDir() + QStringLiteral("/later.txt"), "after the backup"));
    QPointer<BackupDialog> dlg = new BackupDialog;
    dlg->cellClicked_SLOT(0, 0);

    BoxSeen seen;
    answerNextBox(QMessageBox::No, &seen);
    dlg->loadBClicked_SLOT();
    EXPECT_EQ(seen.title, QStringLiteral("Backup Manager"));
    EXPECT_EQ(seen.text, QStringLiteral("Replace the current profile with a backup from: 2024-01-02 03:04:05 ?"));
    EXPECT_EQ(seen.defaultButton, QMessageBox::No);
    EXPECT_TRUE(QFileInfo::exists(profileDir() + QStringLiteral("/later.txt")));

    const QStringList &info = sink.infos;
    const QStringList &profile = sink.profileChanges;
    const QStringList &mac = sink.macs;
    answerNextBox(QMessageBox::Yes, &seen);
    // The row picked before the refused question is still selected, so the same dialog can go on.
    dlg->loadBClicked_SLOT();
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info.at(0),
              QStringLiteral("Backup loaded. Previous profile saved in backups. Choose profile one more time."));
    EXPECT_FALSE(QFileInfo::exists(profileDir() + QStringLiteral("/later.txt")));
    EXPECT_EQ(profile, QStringList{QStringLiteral("no save")});
    EXPECT_EQ(mac, QStringList{QString()});
    EXPECT_EQ(BackupManager::getBackupDates().size(), 2); // the safety backup joined
    // After a load the dialog deletes itself, which is why it is made with new and watched through
    // a QPointer.
    EXPECT_TRUE(waitDeleted(dlg));
    Q_UNUSED(when)
}

TEST_F(BackupDialogTest, FailedLoadWarnsAndKeepsTheProfile)
{
    const QDateTime when = addBackup(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    // Corrupt the archive's data section.
    const QString path = BackupManager::getBackupPath(when);
    QByteArray bytes = testutil::readFile(path);
    // Flips the lowest bit of the last byte but one, for example 0x50 to 0x51. The length stays
    // the same, so only the content can give the damage away.
    bytes[bytes.size() - 2] = static_cast<char>(bytes.at(bytes.size() - 2) ^ 0x1);
    QFile::remove(path);
    ASSERT_TRUE(testutil::writeFile(path, bytes));

    QPointer<BackupDialog> dlg = new BackupDialog;
    // The damaged backup is still listed and can be picked; the damage comes to light only on
    // loading.
    dlg->cellClicked_SLOT(0, 0);
    const QStringList &info = sink.infos;
    const QStringList &warning = sink.warnings;
    const QStringList &profile = sink.profileChanges;
    BoxSeen seen;
    answerNextBox(QMessageBox::Yes, &seen);
    dlg->loadBClicked_SLOT();
    EXPECT_EQ(info.count(), 0);
    ASSERT_EQ(warning.count(), 1);
    EXPECT_EQ(warning.at(0),
              QStringLiteral("The backup was not restored. The backup %1 is damaged or no profile archive.")
                      .arg(QDir::toNativeSeparators(path)));
    EXPECT_TRUE(QFileInfo::exists(profileDir() + QStringLiteral("/config.xml")));
    EXPECT_EQ(profile.count(), 1); // the window still hands over to the profile choice
    EXPECT_TRUE(waitDeleted(dlg));
}

TEST_F(BackupDialogTest, MakeBackupButtonFollowsTheConnectionAtOpening)
{
    sink.connected = true;
    BackupDialog connected;
    EXPECT_TRUE(connected.form().makeB->isEnabled());
    sink.connected = false;
    EXPECT_TRUE(connected.form().makeB->isEnabled()); // not updated later
    BackupDialog disconnected;
    EXPECT_FALSE(disconnected.form().makeB->isEnabled());
}

// Make backup of a profile whose folder holds a link to its own parent ("sub/up -> .."), links out
// of it and loops of links: the backup is made at once and holds what every walk of a folder takes
// (filetestutil.h); of a profile whose files add up to more than an archive holds, the operator
// reads the cause in plain words, not the chain of the operations it passed through.
TEST_F(BackupDialogTest, MakeBackupLeavesOutLinksOutAndLoopsAndSaysARefusalInPlainWords)
{
    QTemporaryDir outside;
    filetest::makeLinkedFolder(profileDir(), outside.path());
    // A failed ASSERT inside a helper leaves only the helper, so the test has to stop here itself.
    ASSERT_FALSE(HasFatalFailure());
    BackupDialog dlg;
    BoxSeen seen;
    answerNextBox(QMessageBox::Yes, &seen);
    dlg.makeBClicked_SLOT();
    EXPECT_TRUE(sink.warnings.isEmpty()) << sink.warnings.join('\n').toStdString();
    ASSERT_EQ(sink.infos, QStringList{QStringLiteral("Backup ready")});
    const QList<QDateTime> dates = BackupManager::getBackupDates();
    ASSERT_EQ(dates.size(), 1);
    const QString archive = BackupManager::getBackupPath(dates.first());
    QTemporaryDir scratch;
    // Unpacked into a folder apart from the profile, so the tree compared below comes from the
    // archive alone. The archive holds the profile under its own name, hence the Plasma subfolder.
    Archiver::unpack(archive, scratch.path(), QString());
    EXPECT_EQ(filetest::listTree(scratch.filePath(QStringLiteral("Plasma"))), filetest::takenOfLinkedFolder());
    EXPECT_FALSE(testutil::readFile(archive).contains("SECRET"));

    filetest::fillPastTheArchiveLimit(profileDir());
    ASSERT_FALSE(HasFatalFailure());
    QFile::remove(archive); // a second backup within the same second would find its name taken
    answerNextBox(QMessageBox::Yes, &seen);
    dlg.makeBClicked_SLOT();
    // Still one, from the first backup: the refused one reports nothing as done.
    EXPECT_EQ(sink.infos.size(), 1);
    ASSERT_EQ(sink.warnings.size(), 1);
    EXPECT_EQ(sink.warnings.first(), QStringLiteral("The backup was not made. The files of %1 add up to more than "
                                                    "2047 MB, more than an archive holds.")
                                             .arg(QDir::toNativeSeparators(profileDir())));
    // The first archive was removed by hand above, so an empty list shows that the refused attempt
    // left no backup behind.
    EXPECT_TRUE(BackupManager::getBackupDates().isEmpty());
    // A refusal does not lock the button, so the operator can try again in the same window.
    EXPECT_TRUE(dlg.form().makeB->isEnabled());
}

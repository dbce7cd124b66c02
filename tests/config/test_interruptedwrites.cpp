// A kill in the middle of a profile copy or a backup: this program started again as a child that
// copies a profile (or makes a backup) and is killed at moments spread over the operation, and
// once while it is held in the middle of its writing. After every kill the profiles folder holds
// no folder under the new name or a complete one, the backup folder no archive that fails its
// check; what a kill left is hidden and goes at the next start (or the next backup). Also the
// thinning of a backup folder that holds a cut-short archive.
#include "config/archiver.h"
#include "config/backupmanager.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "config/profileoperations.h"
#include "config/textexception.h"
#include "filetestutil.h"
#include "support/holdgate.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

const QString kSourceProfile = QStringLiteral("Mill");
const QString kCopyName = QStringLiteral("Mill_copy");

// A profile large enough that copying or packing it takes a while: folders of many files, some
// of them large, each with its own content.
void makeLargeProfile(const QString &folder)
{
    filetest::makeFile(folder + QStringLiteral("/config.xml"), "<Engine><a>1</a></Engine>\n");
    for (int d = 0; d < 8; ++d) {
        for (int f = 0; f < 60; ++f) {
            const QByteArray body = QByteArray::number(d * 1000 + f).repeated(f % 10 == 0 ? 40000 : 300);
            filetest::makeFile(folder + QStringLiteral("/scripts/d%1/s%2.py").arg(d).arg(f), body);
        }
    }
}

// The children: one operation each, announced on standard output just before it starts.
int interruptedCopyChild()
{
    std::printf("start\n");
    std::fflush(stdout);
    try {
        profileops::copyProfile(kSourceProfile, kCopyName);
    } catch (const TextException &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 2;
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

int interruptedBackupChild()
{
    setCurrentProfileName(kSourceProfile);
    std::printf("start\n");
    std::fflush(stdout);
    try {
        BackupManager::makeBackup();
    } catch (const TextException &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 2;
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

// The same operations, held in the middle of their writing until they are killed: the profile
// copy after its first file, the backup once its archive's part file holds the index. The child
// says "held" there; it gives up after the longest hold a test allows.
void holdUntilKilled(HoldPoint &point)
{
    point.set([] {
        std::printf("held\n");
        std::fflush(stdout);
        QSemaphore never;
        never.tryAcquire(1, testutil::HoldGate::kMaxHoldMs);
    });
}

int heldCopyChild()
{
    holdUntilKilled(FilesManager::copiedFileHoldPoint());
    return interruptedCopyChild();
}

int heldBackupChild()
{
    holdUntilKilled(Archiver::partWrittenHoldPoint());
    return interruptedBackupChild();
}

const bool kChildrenRegistered = testutil::registerChildWork("interrupted-profile-copy", interruptedCopyChild)
                                 && testutil::registerChildWork("interrupted-backup", interruptedBackupChild)
                                 && testutil::registerChildWork("held-profile-copy", heldCopyChild)
                                 && testutil::registerChildWork("held-backup", heldBackupChild);

// Starts the child, waits until it announces its start, lets it run for the delay (none: it
// runs to its end) and kills it. Returns how long the operation ran: from its start to its own
// announcement of the end, not to the process' end (a sanitizer's checks at exit take long, and
// kills spread over them would miss the writes).
qint64 runChild(const char *name, int killAfterMs)
{
    QProcess child;
    child.setEnvironment(testutil::childEnvironment(name));
    child.start(testutil::childProgram(), QStringList());
    if (!child.waitForStarted(30000) || !child.waitForReadyRead(60000)) {
        ADD_FAILURE() << "the child " << name << " did not start";
        child.kill();
        child.waitForFinished(30000);
        return 0;
    }
    QElapsedTimer running;
    running.start();
    if (killAfterMs >= 0) {
        QThread::msleep(ulong(killAfterMs));
        child.kill(); // SIGKILL: nothing of the child runs after it
    }
    qint64 ran = -1;
    if (killAfterMs < 0) {
        QByteArray out = child.readAllStandardOutput();
        while (!out.contains("done") && child.waitForReadyRead(120000))
            out += child.readAllStandardOutput();
        ran = running.elapsed();
    }
    EXPECT_TRUE(child.waitForFinished(120000));
    if (killAfterMs < 0) {
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
    }
    return ran >= 0 ? ran : running.elapsed();
}

// Starts the child, waits until it says it is held in the middle of its writing and kills it
// there. False when it never got there.
bool killHeldChild(const char *name)
{
    QProcess child;
    child.setEnvironment(testutil::childEnvironment(name));
    child.start(testutil::childProgram(), QStringList());
    bool held = false;
    if (child.waitForStarted(30000)) {
        QByteArray out;
        while (!(held = out.contains("held\n")) && child.waitForReadyRead(120000))
            out += child.readAllStandardOutput();
    }
    child.kill(); // SIGKILL: nothing of the child runs after it
    EXPECT_TRUE(child.waitForFinished(120000));
    if (!held)
        ADD_FAILURE() << "the child " << name << " was not held: " << child.readAllStandardError().constData();
    return held;
}

// Kills at moments spread evenly over the operation's length: whatever each one hits must leave
// nothing behind that reads as whole. (Where the child's pace on a busy machine puts them is
// open; the kill in the middle of the writing is made sure of by killHeldChild.)
constexpr int kKills = 12;

int killMoment(qint64 whole, int i)
{
    return int(double(whole) * double(i) / (kKills - 1));
}

// Backups are named by the second: one per second at most.
void waitForTheNextSecond()
{
    const qint64 now = QDateTime::currentDateTime().toSecsSinceEpoch();
    while (QDateTime::currentDateTime().toSecsSinceEpoch() == now)
        QThread::msleep(20);
}

class InterruptedWritesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kChildrenRegistered);
        makeLargeProfile(QDir(profilesDir()).filePath(kSourceProfile));
        sourceTree = filetest::listTree(QDir(profilesDir()).filePath(kSourceProfile));
    }
    void TearDown() override { setCurrentProfileName(QString()); }

    testutil::TempDataRoot root;
    QStringList sourceTree;
};

} // namespace

TEST_F(InterruptedWritesTest, AKilledProfileCopyLeavesNoFolderOrAWholeOne)
{
    // One whole copy first: how long the operation takes here, and that it copies everything.
    const qint64 whole = runChild("interrupted-profile-copy", -1);
    ASSERT_EQ(filetest::listTree(QDir(profilesDir()).filePath(kCopyName)), sourceTree);
    profileops::deleteProfile(kCopyName);

    const QString copy = QDir(profilesDir()).filePath(kCopyName);
    const auto expectNothingOrAWholeCopy = [&] {
        // Under the new name: nothing, or the whole profile.
        if (QFileInfo::exists(copy)) {
            EXPECT_EQ(filetest::listTree(copy), sourceTree);
            EXPECT_EQ(profileops::listProfiles(), (QStringList{kSourceProfile, kCopyName}));
            profileops::deleteProfile(kCopyName);
        } else {
            EXPECT_EQ(profileops::listProfiles(), QStringList{kSourceProfile});
        }
        // What the kill left is hidden, and the start's clean-up takes it away.
        const QStringList left = profileops::removeInterruptedLeftovers();
        EXPECT_TRUE(left.isEmpty() || left == QStringList{QStringLiteral(".Mill_copy.part")})
                << left.join(' ').toStdString();
        EXPECT_EQ(QDir(profilesDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{kSourceProfile});
        return left;
    };
    for (int i = 0; i < kKills; ++i) {
        SCOPED_TRACE(i);
        runChild("interrupted-profile-copy", killMoment(whole, i));
        expectNothingOrAWholeCopy();
    }
    // Killed part way through the copy, after its first file: the part folder is what it left.
    ASSERT_TRUE(killHeldChild("held-profile-copy"));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(expectNothingOrAWholeCopy(), QStringList{QStringLiteral(".Mill_copy.part")});

    // A copy after the kills is whole.
    profileops::copyProfile(kSourceProfile, kCopyName);
    EXPECT_EQ(filetest::listTree(copy), sourceTree);
}

TEST_F(InterruptedWritesTest, AKilledBackupLeavesNoArchiveThatFailsItsCheck)
{
    setCurrentProfileName(kSourceProfile);
    const qint64 whole = runChild("interrupted-backup", -1);
    ASSERT_EQ(BackupManager::getBackupDates().size(), 1);

    const auto expectEveryArchiveChecks = [] {
        for (const QDateTime &when : BackupManager::getBackupDates()) {
            EXPECT_TRUE(Archiver::checkArchive(BackupManager::getBackupPath(when)))
                    << qPrintable(BackupManager::getBackupPath(when));
        }
    };
    const auto hiddenParts = [] {
        return QDir(backupDir()).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(QStringLiteral(".part"));
    };
    for (int i = 0; i < kKills; ++i) {
        SCOPED_TRACE(i);
        waitForTheNextSecond();
        runChild("interrupted-backup", killMoment(whole, i));
        expectEveryArchiveChecks();
    }
    // Killed in the middle of writing the archive: only its hidden part file is left.
    const QList<QDateTime> beforeHeld = BackupManager::getBackupDates();
    waitForTheNextSecond();
    ASSERT_TRUE(killHeldChild("held-backup"));
    EXPECT_EQ(hiddenParts().size(), 1) << hiddenParts().join(' ').toStdString();
    EXPECT_EQ(BackupManager::getBackupDates(), beforeHeld);
    expectEveryArchiveChecks();

    // The next backup takes the leftovers away; every archive restores.
    waitForTheNextSecond();
    BackupManager::makeBackup();
    EXPECT_TRUE(QDir(backupDir())
                        .entryList(QDir::Files | QDir::Hidden | QDir::System)
                        .filter(QStringLiteral(".part"))
                        .isEmpty());
    const QList<QDateTime> dates = BackupManager::getBackupDates();
    ASSERT_GE(dates.size(), 2);
    for (const QDateTime &when : dates) {
        EXPECT_TRUE(Archiver::checkArchive(BackupManager::getBackupPath(when)));
    }
}

// A backup folder of 31 archives made today, the newest cut short (as a kill left it before
// backups were written whole): the thinning keeps the 30 good ones and never lets the cut one
// hold a place among them.
TEST_F(InterruptedWritesTest, ACutShortArchiveHoldsNoPlaceAmongTheKeptBackups)
{
    setCurrentProfileName(QStringLiteral("Small"));
    filetest::makeFile(profileDir() + QStringLiteral("/config.xml"), "<Engine/>\n");
    filetest::makeFile(profileDir() + QStringLiteral("/scripts/m3.py"), QByteArray("print('spindle')\n").repeated(50));
    const QDateTime now = QDateTime::currentDateTime();
    const QString good = QDir(root.path()).filePath(QStringLiteral("good.hnprof"));
    Archiver::pack(profileDir(), good);
    const QByteArray bytes = testutil::readFile(good);
    ASSERT_TRUE(Archiver::checkArchive(good));
    ASSERT_TRUE(Archiver::isWhole(good));
    // Cut anywhere: in the data, in the index, in the header.
    for (const int keep : {bytes.size() - 1, bytes.size() * 3 / 4, 40, 10, 0}) {
        const QString part = QDir(root.path()).filePath(QStringLiteral("cut.hnprof"));
        filetest::makeFile(part, bytes.left(keep));
        EXPECT_FALSE(Archiver::isWhole(part)) << keep;
    }
    for (int i = 1; i <= 31; ++i)
        filetest::makeFile(BackupManager::getBackupPath(now.addSecs(-i)), bytes);
    const QString cut = BackupManager::getBackupPath(now);
    filetest::makeFile(cut, bytes.left(bytes.size() * 3 / 4));
    ASSERT_FALSE(Archiver::checkArchive(cut));

    BackupManager::pruneBackups();
    int intact = 0;
    for (const QDateTime &when : BackupManager::getBackupDates())
        intact += Archiver::checkArchive(BackupManager::getBackupPath(when)) ? 1 : 0;
    EXPECT_EQ(intact, BackupManager::keepNewest);
    EXPECT_TRUE(QFileInfo::exists(BackupManager::getBackupPath(now.addSecs(-30))));
    EXPECT_FALSE(QFileInfo::exists(BackupManager::getBackupPath(now.addSecs(-31))));

    // Where any backup would go, the cut one goes too: behind 30 good ones made after it.
    for (int i = 1; i <= 30; ++i)
        filetest::makeFile(BackupManager::getBackupPath(now.addSecs(i)), bytes);
    BackupManager::pruneBackups();
    EXPECT_FALSE(QFileInfo::exists(cut));
    EXPECT_EQ(BackupManager::getBackupDates().size(), BackupManager::keepNewest);
}

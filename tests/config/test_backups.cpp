#include "config/archiver.h"
#include "config/backupmanager.h"
#include "config/datapaths.h"
#include "config/textexception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

#include "config/filetestutil.h"
#include "support/testutil.h"

namespace {

void put(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(testutil::writeFile(path, data));
}

QString stamp(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyyMMddhhmmss"));
}

class BackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setCurrentProfileName(QStringLiteral("Mill"));
        put(profileDir() + QStringLiteral("/config.xml"), "<Engine/>\n");
        put(profileDir() + QStringLiteral("/scripts/m6.py"), "print('tool change')\n");
    }
    void TearDown() override { setCurrentProfileName(QString()); }

    QStringList profileFolders() const
    {
        return QDir(profilesDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    testutil::TempDataRoot root;
};

} // namespace

TEST_F(BackupTest, ListingKeepsOnlyValidStampsNewestFirst)
{
    put(backupFilePath(QStringLiteral("20240101120000")), "x");
    put(backupFilePath(QStringLiteral("20240301080910")), "x");
    put(backupDir() + QStringLiteral("/20240301080910.bak"), "x"); // same stamp, other extension
    put(backupDir() + QStringLiteral("/notes.txt"), "x");
    put(backupDir() + QStringLiteral("/abcdefghijklmn.hnprof"), "x");
    put(backupDir() + QStringLiteral("/20170101120000.hnprof"), "x"); // year out of range
    put(backupDir() + QStringLiteral("/20240231120000.hnprof"), "x"); // no calendar date
    put(backupDir() + QStringLiteral("/20241301120000.hnprof"), "x"); // month 13
    put(backupDir() + QStringLiteral("/202401011200.hnprof"), "x");   // 12 characters
    // Numbers with signs or blanks read as the stamp of a real backup; only digits are a stamp.
    put(backupDir() + QStringLiteral("/2024+1+1120000.hnprof"), "x");
    put(backupDir() + QStringLiteral("/2024 1 1120000.hnprof"), "x");
    put(backupDir() + QStringLiteral("/20240101120 00.hnprof"), "x");
    QDir().mkpath(backupDir() + QStringLiteral("/20240202120000")); // a folder

    const QList<QDateTime> dates = BackupManager::getBackupDates();
    ASSERT_EQ(dates.size(), 3);
    EXPECT_EQ(stamp(dates[0]), QStringLiteral("20240301080910"));
    EXPECT_EQ(stamp(dates[1]), QStringLiteral("20240301080910"));
    EXPECT_EQ(stamp(dates[2]), QStringLiteral("20240101120000"));
    EXPECT_EQ(QFileInfo(BackupManager::getBackupPath(dates[2])).fileName(), QStringLiteral("20240101120000.hnprof"));
}

TEST(BackupThinning, ThousandDailyBackupsKeepTheSpecifiedSet)
{
    const QDate today(2024, 6, 15);
    QList<QDateTime> list;
    for (int i = 0; i < 1000; ++i)
        list.append(QDateTime(today.addDays(-i), QTime(10, 0)));
    const QList<QDateTime> doomed = BackupManager::selectBackupsToDelete(list, today);
    QList<QDate> kept;
    for (const QDateTime &dt : list)
        if (!doomed.contains(dt))
            kept.append(dt.date());
    ASSERT_EQ(kept.size(), 55);

    QList<QDate> expected;
    for (int i = 0; i < 30; ++i)
        expected.append(today.addDays(-i)); // down to 17 May
    for (int d = 16; d >= 10; --d)
        expected.append(QDate(2024, 5, d));
    expected << QDate(2024, 5, 3) << QDate(2024, 4, 26) << QDate(2024, 4, 19) << QDate(2024, 4, 12);
    for (QDate m(2024, 3, 1); m >= QDate(2023, 4, 1); m = m.addMonths(-1))
        expected.append(QDate(m.year(), m.month(), m.daysInMonth()));
    expected << QDate(2022, 12, 31) << QDate(2021, 12, 31);
    EXPECT_EQ(kept, expected);
}

TEST(BackupThinning, RecentBackupsAndTheOneDayRule)
{
    const QDate today(2024, 6, 15);
    QList<QDateTime> sameDay;
    for (int i = 0; i < 31; ++i)
        sameDay.append(QDateTime(today, QTime(23, 59).addSecs(-60 * i)));
    // 31 made today: only the oldest goes (it is not a day before today).
    EXPECT_EQ(BackupManager::selectBackupsToDelete(sameDay, today), QList<QDateTime>{sameDay.last()});

    // 30 today and one yesterday: nothing goes.
    QList<QDateTime> withYesterday = sameDay.mid(0, 30);
    withYesterday.append(QDateTime(today.addDays(-1), QTime(12, 0)));
    EXPECT_TRUE(BackupManager::selectBackupsToDelete(withYesterday, today).isEmpty());

    // With every phase full, older backups go; at most 63 remain.
    QList<QDateTime> many;
    for (int i = 0; i < 8000; ++i)
        many.append(QDateTime(today.addDays(-i), QTime(1, 0)));
    EXPECT_EQ(many.size() - BackupManager::selectBackupsToDelete(many, today).size(), 63);
}

TEST_F(BackupTest, MakeListsAndPrunesAndRefusesASecondInTheSameSecond)
{
    BackupManager::makeBackup();
    QList<QDateTime> dates = BackupManager::getBackupDates();
    ASSERT_EQ(dates.size(), 1);
    EXPECT_TRUE(Archiver::checkArchive(BackupManager::getBackupPath(dates[0])));
    EXPECT_EQ(Archiver::getArchiveXmlRootName(BackupManager::getBackupPath(dates[0])), QStringLiteral("Mill"));

    // A backup at the stamp of an existing archive fails with the chained text. Every stamp of
    // the next minute is taken, so the backup made below collides whatever the clock does.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList placeholders;
    for (int s = 0; s <= 60; ++s) {
        const QString path = BackupManager::getBackupPath(now.addSecs(s));
        if (!QFileInfo::exists(path)) { // the backup above may hold this second already
            put(path, "x");
            placeholders << path;
        }
    }
    try {
        BackupManager::makeBackup();
        ADD_FAILURE() << "a backup over an existing archive was made";
    } catch (const TextException &e) {
        EXPECT_TRUE(e.text().endsWith(QStringLiteral(" (Backup failed)"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("file exists"))) << e.text().toStdString();
    }
    for (const QString &path : placeholders)
        QFile::remove(path);
    ASSERT_EQ(BackupManager::getBackupDates().size(), 1);

    // Deleting a backup removes its archive; deleting a missing one is no error.
    const QDateTime first = BackupManager::getBackupDates().last();
    BackupManager::deleteBackup(first);
    EXPECT_FALSE(QFileInfo::exists(BackupManager::getBackupPath(first)));
    BackupManager::deleteBackup(first);
}

TEST_F(BackupTest, MakeBackupWithoutProfileFolderFails)
{
    setCurrentProfileName(QStringLiteral("Missing"));
    try {
        BackupManager::makeBackup();
        FAIL() << "no exception";
    } catch (const TextException &e) {
        EXPECT_TRUE(e.text().endsWith(QStringLiteral(" (Backup failed)")));
        EXPECT_TRUE(e.text().contains(QStringLiteral("source path doesn't exist")));
    }
}

// While no profile is current (the profile selection is open) there are no backups: the paths
// would name the profiles folder itself and the backup folder's top. Nothing is listed, and
// making, restoring or deleting one fails before anything is written or moved.
TEST_F(BackupTest, WithoutACurrentProfileNothingIsListedWrittenOrMoved)
{
    const QDateTime when(QDate(2024, 1, 2), QTime(3, 4, 5));
    const QString archive = BackupManager::getBackupPath(when);
    Archiver::pack(profileDir(), archive);
    // A stamped archive in the backup folder's top, as the earlier program left one there.
    QFile::copy(archive, root.filePath(QStringLiteral("backup/20240102030405.hnprof")));
    setCurrentProfileName(QString());
    const QStringList before = filetest::listTree(root.path());

    EXPECT_TRUE(BackupManager::getBackupDates().isEmpty());
    const auto failureOf = [](const std::function<void()> &operation) {
        try {
            operation();
        } catch (const TextException &e) {
            return e.text();
        }
        return QStringLiteral("no exception");
    };
    EXPECT_EQ(failureOf([] { BackupManager::makeBackup(); }), QStringLiteral("No profile is current (Backup failed)"));
    EXPECT_EQ(failureOf([&] { BackupManager::loadBackupFromFile(archive); }),
              QStringLiteral("No profile is current (Loading backup failed)"));
    EXPECT_EQ(failureOf([&] { BackupManager::loadBackup(when); }),
              QStringLiteral("No profile is current (Loading backup failed)"));
    EXPECT_TRUE(failureOf([&] { BackupManager::deleteBackup(when); }).endsWith(QStringLiteral("Can't delete backup")));
    BackupManager::pruneBackups();
    EXPECT_EQ(filetest::listTree(root.path()), before);
}

TEST_F(BackupTest, RestoreReplacesTheProfileAndKeepsASafetyBackup)
{
    const QDateTime when(QDate(2024, 1, 2), QTime(3, 4, 5));
    Archiver::pack(profileDir(), BackupManager::getBackupPath(when));
    put(profileDir() + QStringLiteral("/config.xml.new"), "changed after the backup");
    QFile::remove(profileDir() + QStringLiteral("/scripts/m6.py"));

    BackupManager::loadBackup(when);
    EXPECT_EQ(profileFolders(), QStringList{QStringLiteral("Mill")});
    EXPECT_FALSE(QFileInfo::exists(profileDir() + QStringLiteral("/config.xml.new")));
    EXPECT_EQ(testutil::readFile(profileDir() + QStringLiteral("/scripts/m6.py")),
              QByteArray("print('tool change')\n"));
    EXPECT_EQ(BackupManager::getBackupDates().size(), 2); // the restored one and the safety backup
}

TEST_F(BackupTest, RestoringAnotherProfilesArchiveRecreatesItsName)
{
    setCurrentProfileName(QStringLiteral("Lathe"));
    put(profileDir() + QStringLiteral("/config.xml"), "<Engine/>\n");
    const QString archive = root.filePath(QStringLiteral("mill.hnprof"));
    Archiver::pack(profilesDir() + QStringLiteral("/Mill"), archive);
    QDir(profilesDir() + QStringLiteral("/Mill")).removeRecursively();

    BackupManager::loadBackupFromFile(archive);
    EXPECT_EQ(profileFolders(), QStringList{QStringLiteral("Mill")});
    // The current profile's state survives as its safety backup.
    ASSERT_EQ(BackupManager::getBackupDates().size(), 1);
    EXPECT_EQ(Archiver::getArchiveXmlRootName(BackupManager::getBackupPath(BackupManager::getBackupDates()[0])),
              QStringLiteral("Lathe"));
}

TEST_F(BackupTest, FailedRestoresLeaveTheProfileInPlace)
{
    const QByteArray config = testutil::readFile(profileDir() + QStringLiteral("/config.xml"));

    // A corrupted archive is refused before anything is touched.
    const QString bad = root.filePath(QStringLiteral("bad.hnprof"));
    Archiver::pack(profileDir(), bad);
    QByteArray bytes = testutil::readFile(bad);
    bytes[bytes.size() - 1] = static_cast<char>(bytes.at(bytes.size() - 1) ^ 0x55);
    QFile::remove(bad);
    put(bad, bytes);
    try {
        BackupManager::loadBackupFromFile(bad);
        FAIL() << "no exception";
    } catch (const TextException &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Archive not correct (Loading backup failed)"));
    }
    EXPECT_EQ(profileFolders(), QStringList{QStringLiteral("Mill")});

    // An archive whose profile folder already exists under another name fails while unpacking:
    // the other profile is untouched and ours gets its name back.
    put(profilesDir() + QStringLiteral("/Other/config.xml"), "other");
    const QString otherArchive = root.filePath(QStringLiteral("other.hnprof"));
    Archiver::pack(profilesDir() + QStringLiteral("/Other"), otherArchive);
    QDir(backupDir()).removeRecursively();
    try {
        BackupManager::loadBackupFromFile(otherArchive);
        FAIL() << "no exception";
    } catch (const TextException &e) {
        EXPECT_TRUE(e.text().endsWith(QStringLiteral(" (Loading backup failed)"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("dir exists"))) << e.text().toStdString();
    }
    EXPECT_EQ(profileFolders(), (QStringList{QStringLiteral("Mill"), QStringLiteral("Other")}));
    EXPECT_EQ(testutil::readFile(profilesDir() + QStringLiteral("/Other/config.xml")), QByteArray("other"));
    EXPECT_EQ(testutil::readFile(profileDir() + QStringLiteral("/config.xml")), config);

    // An archive that breaks half way through the unpack (a file whose data lies outside the
    // data section is still written short; a path entry that is refused stops the unpack):
    // the partial folder is removed and the profile is back.
    const QString index
            = QStringLiteral("<dir name=\"Mill\" crc=\"%1\">\n <file name=\"config.xml\" startByte=\"0\" size=\"3\"/>\n"
                             " <file name=\"x\" startByte=\"-1\" size=\"1\"/>\n</dir>\n");
    const QByteArray data("abc");
    const quint16 crc = qChecksum(data.constData(), static_cast<uint>(data.size()));
    const QByteArray xml = index.arg(crc).toUtf8();
    QByteArray archiveBytes = QByteArray::number(xml.size()).rightJustified(20, '0') + xml + data;
    const QString broken = root.filePath(QStringLiteral("broken.hnprof"));
    put(broken, archiveBytes);
    ASSERT_TRUE(Archiver::checkArchive(broken));
    QDir(backupDir()).removeRecursively(); // room for this restore's safety backup
    try {
        BackupManager::loadBackupFromFile(broken);
        FAIL() << "no exception";
    } catch (const TextException &e) {
        EXPECT_TRUE(e.text().endsWith(QStringLiteral(" (Loading backup failed)"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("wrong startByte attribute"))) << e.text().toStdString();
    }
    EXPECT_EQ(profileFolders(), (QStringList{QStringLiteral("Mill"), QStringLiteral("Other")}));
    EXPECT_EQ(testutil::readFile(profileDir() + QStringLiteral("/config.xml")), config);
    EXPECT_TRUE(QFileInfo::exists(profileDir() + QStringLiteral("/scripts/m6.py")));
}

TEST_F(BackupTest, ThinningDeletesOnlyTheFilesItListed)
{
    // 30 newer backups, then a real one of 1 January. Beside it lie a stray whose name only
    // looks like that stamp and a copy of it with another extension. The thinning keeps the
    // real archive (the first of its day) and never deletes one file because of another's name.
    // The backups are real archives: the thinning keeps only archives that pass their check.
    const QString packed = QDir(root.path()).filePath(QStringLiteral("packed.hnprof"));
    Archiver::pack(profileDir(), packed);
    const QByteArray archive = testutil::readFile(packed);
    const QDateTime newest = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < BackupManager::keepNewest; ++i)
        put(BackupManager::getBackupPath(newest.addSecs(-60 * i)), archive);
    const QString real = backupDir() + QStringLiteral("/20240101120000.hnprof");
    const QString stray = backupDir() + QStringLiteral("/2024+1+1120000.hnprof");
    const QString copy = backupDir() + QStringLiteral("/20240101120000.bak");
    put(real, archive);
    put(stray, "stray");
    put(copy, archive);
    ASSERT_EQ(BackupManager::getBackupDates().size(), BackupManager::keepNewest + 2);

    BackupManager::pruneBackups();
    EXPECT_TRUE(QFileInfo::exists(real));
    EXPECT_TRUE(QFileInfo::exists(stray)); // not a backup: never listed, never deleted
    EXPECT_FALSE(QFileInfo::exists(copy)); // listed as the second backup of that day
    EXPECT_EQ(BackupManager::getBackupDates().size(), BackupManager::keepNewest + 1);
}

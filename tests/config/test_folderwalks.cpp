// The operations that take a folder whole: a backup and a profile export pack it, a restore and an
// import unpack what was packed, a profile copy and a screen copy copy it. Each takes the same of a
// folder whose links lead back into it, out of it, to a file inside it and round in loops; none
// follows a link out of the folder or round a loop, none reads or writes outside the folder, and
// none grows to gigabytes or nests deeper than an archive is read back before it says so in the
// operator's words.
#include "config/archiver.h"
#include "config/backupmanager.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "config/foldertree.h"
#include "config/profileoperations.h"
#include "config/textexception.h"

#include "config/filetestutil.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>
#include <sys/resource.h>

using filetest::listTree;
using filetest::makeArchive;
using filetest::makeFile;
using filetest::thrownBy;

namespace {

// The largest resident size this process has had, in MB.
long peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

// Each of the six operations over the folder of every kind of link (filetestutil.h): what it
// makes holds the files and folders, each link inside as what it leads to, and nothing of the
// parent link, the links out of the folder, the loops or the pipe; the archives hold no byte of
// the files outside; the folder and the files outside stay as they were.
TEST(FolderWalks, EveryWalkTakesTheSameOfAFolderWithLinksInAndOut)
{
    struct Row
    {
        const char *what;
        // Runs the operation on the folder of links (the profile "Mill", or the screen "Main") and
        // returns the folder it made; archives it wrote go to archives.
        std::function<QString(const QString &scratch, QStringList &archives)> run;
    };
    const Row rows[] = {
            {"Backup (the archive unpacked as it is)",
             [](const QString &scratch, QStringList &archives) {
                 BackupManager::makeBackup();
                 const QList<QDateTime> dates = BackupManager::getBackupDates();
                 if (dates.size() != 1)
                     return QString();
                 archives << BackupManager::getBackupPath(dates.first());
                 Archiver::unpack(archives.last(), scratch, QString());
                 return QDir(scratch).filePath(QStringLiteral("Mill"));
             }},
            {"Restore of an exported archive (and its safety backup of the profile)",
             [](const QString &scratch, QStringList &archives) {
                 archives << QDir(scratch).filePath(QStringLiteral("Mill.hnprof"));
                 profileops::exportProfile(QStringLiteral("Mill"), archives.last());
                 BackupManager::loadBackupFromFile(archives.last());
                 // The safety backup packed the profile as it was, links and all.
                 const QList<QDateTime> dates = BackupManager::getBackupDates();
                 if (dates.size() != 1)
                     return QString();
                 archives << BackupManager::getBackupPath(dates.first());
                 Archiver::unpack(archives.last(), scratch, QStringLiteral("Safety"));
                 if (listTree(QDir(scratch).filePath(QStringLiteral("Safety"))) != filetest::takenOfLinkedFolder())
                     return QString();
                 return profileDir();
             }},
            {"Export (the archive unpacked as it is)",
             [](const QString &scratch, QStringList &archives) {
                 archives << QDir(scratch).filePath(QStringLiteral("Mill.hnprof"));
                 profileops::exportProfile(QStringLiteral("Mill"), archives.last());
                 Archiver::unpack(archives.last(), scratch, QStringLiteral("Unpacked"));
                 return QDir(scratch).filePath(QStringLiteral("Unpacked"));
             }},
            {"Import of the export",
             [](const QString &scratch, QStringList &archives) {
                 archives << QDir(scratch).filePath(QStringLiteral("Mill.hnprof"));
                 profileops::exportProfile(QStringLiteral("Mill"), archives.last());
                 profileops::importProfile(archives.last(), QStringLiteral("Imported"));
                 return profileops::profileFolder(QStringLiteral("Imported"));
             }},
            {"profile copy",
             [](const QString &, QStringList &) {
                 profileops::copyProfile(QStringLiteral("Mill"), QStringLiteral("Mill_copy"));
                 return profileops::profileFolder(QStringLiteral("Mill_copy"));
             }},
            {"screen copy (the screens dialog's Copy, the screen editor's Save As)",
             [](const QString &, QStringList &) {
                 FilesManager::copyDirWhole(screenDir(QStringLiteral("Main")), screenDir(QStringLiteral("Main_copy")));
                 return screenDir(QStringLiteral("Main_copy"));
             }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        testutil::TempDataRoot root;
        QTemporaryDir outside;
        QTemporaryDir scratch;
        setCurrentProfileName(QStringLiteral("Mill"));
        filetest::makeLinkedFolder(profileDir(), outside.path());
        filetest::makeLinkedFolder(screenDir(QStringLiteral("Main")), outside.path());
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        const QStringList outsideBefore = listTree(outside.path());
        const QStringList screenBefore = listTree(screenDir(QStringLiteral("Main")));
        const QStringList profileBefore = listTree(profileDir());

        QStringList archives;
        QString made;
        const TextException failure = thrownBy([&] { made = row.run(scratch.path(), archives); });
        EXPECT_TRUE(failure.text().isEmpty()) << failure.text().toStdString();
        EXPECT_FALSE(made.isEmpty());
        if (!made.isEmpty()) {
            EXPECT_EQ(listTree(made), filetest::takenOfLinkedFolder()) << made.toStdString();
        }
        for (const QString &archive : archives) {
            const QByteArray bytes = testutil::readFile(archive);
            EXPECT_FALSE(bytes.isEmpty()) << archive.toStdString();
            EXPECT_FALSE(bytes.contains("SECRET")) << archive.toStdString();
        }
        EXPECT_EQ(listTree(outside.path()), outsideBefore);
        EXPECT_EQ(listTree(screenDir(QStringLiteral("Main"))), screenBefore);
        if (made != profileDir()) {
            EXPECT_EQ(listTree(profileDir()), profileBefore);
        }
        setCurrentProfileName(QString());
    }
}

// The walk's bounds, met the same by a pack and a copy before anything is written: folders nested
// deeper than an archive index is read back (an archive that could not be restored), and links
// that lead into the folder over and over (two links a level to the next of 17 folders: 2^17
// paths). The deepest accepted nesting packs, restores and copies whole.
TEST(FolderWalks, NestingAndEntriesPastTheirBoundsAreRefusedBeforeAnythingIsWritten)
{
    QTemporaryDir work;
    // The given number of folders one in the other below the walked one, a file in the deepest.
    const auto nested = [&](const char *name, int levels) {
        const QString folder = work.filePath(QLatin1String(name));
        makeFile(folder + QStringLiteral("/d").repeated(levels) + QStringLiteral("/leaf.txt"), "leaf");
        return folder;
    };
    // 254 folders and the file in the deepest: with the walked folder the index nests 256 levels.
    const QString deepest = nested("deepest", foldertree::kMaxDepth - 1);
    const QString tooDeep = nested("tooDeep", foldertree::kMaxDepth);
    const QString links = work.filePath(QStringLiteral("links"));
    for (int level = 0; level <= 17; ++level)
        QDir().mkpath(links + QStringLiteral("/L%1").arg(level));
    for (int level = 0; level < 17; ++level) {
        for (const char *name : {"a", "b"})
            ASSERT_TRUE(QFile::link(QStringLiteral("../L%1").arg(level + 1),
                                    links + QStringLiteral("/L%1/").arg(level) + QLatin1String(name)));
    }
    ASSERT_FALSE(testing::Test::HasFatalFailure());

    const QString deepArchive = work.filePath(QStringLiteral("deepest.hnprof"));
    Archiver::pack(deepest, deepArchive);
    EXPECT_TRUE(Archiver::checkArchive(deepArchive));
    Archiver::unpack(deepArchive, work.filePath(QStringLiteral("restored")), QString());
    EXPECT_EQ(listTree(work.filePath(QStringLiteral("restored/deepest"))), listTree(deepest));
    FilesManager::copyDir(deepest, work.filePath(QStringLiteral("deepestCopy")));
    EXPECT_EQ(listTree(work.filePath(QStringLiteral("deepestCopy"))), listTree(deepest));

    const struct
    {
        const char *what;
        QString folder;
        QString reason;
    } cases[] = {
            {"folders nested one level too deep", tooDeep,
             QStringLiteral("%1 holds folders nested more than 255 levels deep (counting the folders its links "
                            "lead to).")
                     .arg(QDir::toNativeSeparators(tooDeep))},
            {"links into the folder over and over", links,
             QStringLiteral("%1 holds more than 100000 files and folders (counting what its links lead to).")
                     .arg(QDir::toNativeSeparators(links))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = work.filePath(QStringLiteral("refused.hnprof"));
        const TextException packed = thrownBy([&] { Archiver::pack(c.folder, archive); });
        EXPECT_EQ(packed.reason(), c.reason) << packed.text().toStdString();
        EXPECT_TRUE(packed.text().startsWith(QStringLiteral("static void Archiver::pack(")))
                << packed.text().toStdString();
        EXPECT_FALSE(QFileInfo::exists(archive));
        EXPECT_FALSE(QFileInfo::exists(FilesManager::partPath(archive)));

        const QString copy = work.filePath(QStringLiteral("refusedCopy"));
        const TextException copied = thrownBy([&] { FilesManager::copyDirWhole(c.folder, copy); });
        EXPECT_EQ(copied.reason(), c.reason) << copied.text().toStdString();
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_FALSE(QFileInfo::exists(FilesManager::partPath(copy)));
    }
}

// A profile whose files add up to more than an archive holds (three sparse files of 900 MB, which
// take no room on the disk) is refused from its listing: the backup says why in plain words, and
// the program never held the files (a pack that read them first grew by 1.8 GB before it knew).
TEST(FolderWalks, AProfilePastTheArchiveLimitIsRefusedBeforeItsFilesAreRead)
{
    testutil::TempDataRoot root;
    setCurrentProfileName(QStringLiteral("Mill"));
    makeFile(profileDir() + QStringLiteral("/config.xml"), "<Engine/>\n");
    filetest::fillPastTheArchiveLimit(profileDir());
    ASSERT_FALSE(HasFatalFailure());
    const long peakBefore = peakResidentMb();
    const TextException e = thrownBy([] { BackupManager::makeBackup(); });
    EXPECT_TRUE(e.text().endsWith(QStringLiteral(": data section too big (Backup failed)"))) << e.text().toStdString();
    EXPECT_EQ(e.operatorText(), QStringLiteral("The backup was not made. The files of %1 add up to more than 2047 MB, "
                                               "more than an archive holds.")
                                        .arg(QDir::toNativeSeparators(profileDir())));
    EXPECT_LT(peakResidentMb(), peakBefore + 500);
    EXPECT_TRUE(BackupManager::getBackupDates().isEmpty());
    EXPECT_TRUE(QDir(backupDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    setCurrentProfileName(QString());
}

// An archive whose index names an entry outside the folder it is unpacked into ("..", "../x", an
// absolute path, a separator) is refused by a restore and by an import before anything lands
// outside: the profile stays as it was, nothing but the restore's safety backup appears in the
// data root and nothing beside it, and the operator reads the entry's name in plain words.
TEST(FolderWalks, RestoreAndImportOfAnIndexNamingAPathOutsideWriteNothingThere)
{
    QTemporaryDir beside;
    const QString absolute = beside.filePath(QStringLiteral("evil-absolute"));
    const QString unsafe = QStringLiteral("The archive names an entry \"%1\" that is no plain name: nothing is "
                                          "written outside the folder it is unpacked into.");
    const struct
    {
        const char *what;
        QByteArray index;
        QString told;       // what a restore tells (after "The backup was not restored. ")
        QString importTold; // what an import of its stored name tells
    } cases[] = {
            {"the root's parent",
             "<dir name=\"..\" crc=\"%CRC%\"><file name=\"evil\" startByte=\"0\" size=\"4\"/></dir>",
             unsafe.arg(QStringLiteral("..")), QStringLiteral("\"..\" is no profile name.")},
            {"a file up a level",
             "<dir name=\"Lathe\" crc=\"%CRC%\"><file name=\"config.xml\" startByte=\"0\" size=\"4\"/>"
             "<file name=\"../evil\" startByte=\"0\" size=\"4\"/></dir>",
             unsafe.arg(QStringLiteral("../evil")), QString()},
            {"a folder two levels up",
             "<dir name=\"Lathe\" crc=\"%CRC%\"><dir name=\"sub\"><dir name=\"../../evil\"/></dir></dir>",
             unsafe.arg(QStringLiteral("../../evil")), QString()},
            {"an absolute file",
             "<dir name=\"Lathe\" crc=\"%CRC%\"><file name=\"" + QFile::encodeName(absolute)
                     + "\" startByte=\"0\" size=\"4\"/></dir>",
             unsafe.arg(absolute), QString()},
            {"a backslash path",
             "<dir name=\"Lathe\" crc=\"%CRC%\"><file name=\"..\\evil\" startByte=\"0\" size=\"4\"/></dir>",
             unsafe.arg(QStringLiteral("..\\evil")), QString()},
    };
    const auto withoutBackups = [](const QStringList &tree) {
        QStringList out;
        for (const QString &entry : tree) {
            if (!entry.startsWith(QStringLiteral("backup/")))
                out << entry;
        }
        return out;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDataRoot root;
        setCurrentProfileName(QStringLiteral("Mill"));
        makeFile(profileDir() + QStringLiteral("/config.xml"), "<Engine/>\n");
        makeFile(profileDir() + QStringLiteral("/scripts/m6.py"), "print(6)\n");
        const QString archive = beside.filePath(QStringLiteral("hostile.hnprof"));
        QFile::remove(archive);
        makeFile(archive, makeArchive(c.index, "evil"));
        const QStringList before = listTree(root.path());
        const QStringList besideBefore = listTree(beside.path());

        const TextException restored = thrownBy([&] { BackupManager::loadBackupFromFile(archive); });
        EXPECT_TRUE(restored.text().endsWith(QStringLiteral(" (Loading backup failed)")))
                << restored.text().toStdString();
        EXPECT_EQ(restored.operatorText(), QStringLiteral("The backup was not restored. ") + c.told);
        EXPECT_EQ(listTree(profileDir()),
                  (QStringList{"config.xml=<Engine/>\n", "scripts/", "scripts/m6.py=print(6)\n"}));
        EXPECT_EQ(BackupManager::getBackupDates().size(), 1) << "the restore's safety backup";

        const TextException imported = thrownBy([&] { profileops::importProfile(archive, QString()); });
        EXPECT_EQ(imported.operatorText(), c.importTold.isEmpty() ? c.told : c.importTold)
                << imported.text().toStdString();
        const TextException renamed = thrownBy([&] { profileops::importProfile(archive, QStringLiteral("Imported")); });
        if (c.importTold.isEmpty()) {
            EXPECT_EQ(renamed.operatorText(), c.told) << renamed.text().toStdString();
        } else {
            EXPECT_TRUE(renamed.text().isEmpty()) << "under a new name the stored one is not used";
        }
        FilesManager::remove(profileops::profileFolder(QStringLiteral("Imported")));

        EXPECT_EQ(withoutBackups(listTree(root.path())), withoutBackups(before));
        EXPECT_EQ(listTree(beside.path()), besideBefore);
        EXPECT_FALSE(QFileInfo::exists(absolute));
        setCurrentProfileName(QString());
    }
}

/*
 * Exercises the FilesManager functions on real files: writing, reading, removing, renaming,
 * copying and finding a free folder name. Each test works in a temporary folder of its own, so the
 * tests share no files and can run in any order. Expected failures are run through errorOf, which
 * gives the error text to compare; calls outside it must not throw, as an exception there fails
 * the test. After a refused operation the tests often read the files again to show that nothing
 * was changed.
 */
#include "config/filesmanager.h"
#include "config/textexception.h"

#include "config/filetestutil.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using filetest::errorOf;
using filetest::listTree;
using filetest::makeFile;

TEST(FilesManager, NewFileWritersCreateFoldersAndRefuseExistingFiles)
{
    QTemporaryDir dir;
    // Neither a/b nor c/d exists yet, so the first writes also have to create the parent folders.
    const QString text = dir.filePath(QStringLiteral("a/b/text.txt"));
    const QString data = dir.filePath(QStringLiteral("c/d/data.bin"));

    FilesManager::appendTextToFile(text, QStringLiteral("grüße\n"));
    // The length is given because the data starts with a zero byte; without it the array would end
    // there and be empty.
    FilesManager::writeFile(data, QByteArray("\x00\x01\xff", 3));
    // Text is stored as UTF-8: ü becomes c3 bc and ß becomes c3 9f. The literal is split before
    // the "e" because a hex escape takes in every hex digit that follows, and "\x9fe" would be
    // read as one escape.
    EXPECT_EQ(testutil::readFile(text), QByteArray("gr\xc3\xbc\xc3\x9f"
                                                   "e\n"));
    EXPECT_EQ(testutil::readFile(data), QByteArray("\x00\x01\xff", 3));

    // Despite its name this function only writes new files; appendDataToFile is the one that adds
    // to an existing file.
    const QString textError = errorOf([&] { FilesManager::appendTextToFile(text, QStringLiteral("other")); });
    EXPECT_TRUE(textError.contains(QStringLiteral("FilesManager::appendTextToFile"))) << textError.toStdString();
    // Only the function name and the ending with the reason and path are fixed; the text between
    // them may vary.
    EXPECT_TRUE(textError.endsWith(QStringLiteral(": file exists (") + text + QLatin1Char(')')));
    const QString dataError = errorOf([&] { FilesManager::writeFile(data, "other"); });
    EXPECT_TRUE(dataError.contains(QStringLiteral("FilesManager::writeFile"))) << dataError.toStdString();
    EXPECT_TRUE(dataError.endsWith(QStringLiteral(": file exists (") + data + QLatin1Char(')')));
    EXPECT_EQ(testutil::readFile(text), QByteArray("gr\xc3\xbc\xc3\x9f"
                                                   "e\n"));
    EXPECT_EQ(testutil::readFile(data), QByteArray("\x00\x01\xff", 3));

    // A parent "folder" that is a file cannot be created.
    const QString blocked = text + QStringLiteral("/inside.txt");
    EXPECT_TRUE(
            errorOf([&] { FilesManager::writeFile(blocked, "x"); }).endsWith(QStringLiteral(": can't create path")));
    // appendDataToFile accepts an existing file but creates parent folders too, so it fails with
    // the same reason.
    EXPECT_TRUE(errorOf([&] {
                    FilesManager::appendDataToFile(blocked, "x");
                }).endsWith(QStringLiteral(": can't create path")));
}

TEST(FilesManager, AppendDataCreatesThenAppendsAndReportsFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logs/x.bin"));
    // The first call creates the logs folder and the file, the second adds at the end: "abc" and
    // "def" give "abcdef".
    FilesManager::appendDataToFile(path, "abc");
    FilesManager::appendDataToFile(path, "def");
    EXPECT_EQ(FilesManager::readFile(path), QByteArray("abcdef"));

    const QString folderError = errorOf([&] { FilesManager::appendDataToFile(dir.path(), "x"); });
    EXPECT_TRUE(folderError.contains(QStringLiteral("FilesManager::appendDataToFile")));
    EXPECT_TRUE(folderError.endsWith(QStringLiteral(": Can't open file (") + dir.path() + QLatin1Char(')')));

    // A write that does not reach the disk is a failure, not a success.
    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
        // Linux fails each write to /dev/full as if the disk were full. The link puts the device
        // behind a path in the temporary folder, and systems without the device skip this part.
        const QString full = dir.filePath(QStringLiteral("full"));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), full));
        EXPECT_TRUE(errorOf([&] {
                        // QFile buffers small writes, so the failure may only appear when the data
                        // is flushed; checking the result of the write call alone could miss it.
                        FilesManager::appendDataToFile(full, QByteArray(4096, 'x'));
                    }).endsWith(QStringLiteral(": Can't write file (") + full + QLatin1Char(')')));
    }
}

TEST(FilesManager, ReadFileAndExists)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    makeFile(path, "content");
    EXPECT_EQ(FilesManager::readFile(path), QByteArray("content"));
    EXPECT_TRUE(FilesManager::exists(path));
    // A folder counts as existing just as a file does.
    EXPECT_TRUE(FilesManager::exists(dir.path()));

    const QString missing = dir.filePath(QStringLiteral("missing"));
    EXPECT_FALSE(FilesManager::exists(missing));
    const QString error = errorOf([&] { FilesManager::readFile(missing); });
    EXPECT_TRUE(error.contains(QStringLiteral("FilesManager::readFile")));
    EXPECT_TRUE(error.endsWith(QStringLiteral(": Can't open file (") + missing
                               + QStringLiteral("): The file does not exist.")))
            << qPrintable(error);
    // By the rule of outside files: a folder and a device are never read.
    for (const QString &notRegular : {dir.path(), QStringLiteral("/dev/zero")}) {
        EXPECT_TRUE(errorOf([&] {
                        FilesManager::readFile(notRegular);
                    }).endsWith(QStringLiteral("): It is not a regular file (a folder, a device or a pipe).")))
                << qPrintable(notRegular);
    }
}

TEST(FilesManager, RemoveHandlesMissingFilesFoldersAndLinks)
{
    QTemporaryDir dir;
    FilesManager::remove(dir.filePath(QStringLiteral("missing"))); // nothing happens
    // A missing path is accepted quietly by both removing functions.
    FilesManager::removeDir(dir.filePath(QStringLiteral("missing")));

    const QString file = dir.filePath(QStringLiteral("file.txt"));
    makeFile(file, "x");
    FilesManager::remove(file);
    EXPECT_FALSE(QFileInfo::exists(file));

    const QString tree = dir.filePath(QStringLiteral("tree"));
    makeFile(tree + QStringLiteral("/a/b/c.txt"), "c");
    // A hidden file has to be removed too, or the folder would not be empty and could not be
    // deleted.
    makeFile(tree + QStringLiteral("/.hidden"), "h");
    FilesManager::remove(tree);
    EXPECT_FALSE(QFileInfo::exists(tree));

    // Removing a link to a folder removes the link, never the folder it points to.
    const QString kept = dir.filePath(QStringLiteral("kept"));
    makeFile(kept + QStringLiteral("/inside.txt"), "i");
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(kept, link));
    FilesManager::remove(link);
    // Asks about the entry itself. exists() follows links, so it would also be false for a link
    // left behind after its target was deleted.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(testutil::readFile(kept + QStringLiteral("/inside.txt")), QByteArray("i"));

    // remove takes files and folders alike, whereas removeDir insists on a real folder.
    const QString notDir = errorOf([&] { FilesManager::removeDir(kept + QStringLiteral("/inside.txt")); });
    EXPECT_TRUE(notDir.contains(QStringLiteral("FilesManager::removeDir")));
    EXPECT_TRUE(notDir.endsWith(QStringLiteral(": It's not a dir (") + kept + QStringLiteral("/inside.txt)")));

    // removeDir given a link to a folder refuses it rather than emptying the folder behind it.
    ASSERT_TRUE(QFile::link(kept, link));
    EXPECT_TRUE(errorOf([&] {
                    FilesManager::removeDir(link);
                }).endsWith(QStringLiteral(": It's not a dir (") + link + QLatin1Char(')')));
    // The refusal must leave both the link and the content behind it in place.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(testutil::readFile(kept + QStringLiteral("/inside.txt")), QByteArray("i"));
}

TEST(FilesManager, RemoveDirContentEmptiesFolderButKeepsIt)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("f"));
    QDir().mkpath(folder);
    FilesManager::removeDirContent(folder); // empty: nothing to do
    // As with removal, a missing folder is no error.
    FilesManager::removeDirContent(dir.filePath(QStringLiteral("missing")));

    makeFile(folder + QStringLiteral("/a.txt"), "a");
    makeFile(folder + QStringLiteral("/.hidden"), "h");
    makeFile(folder + QStringLiteral("/sub/b.txt"), "b");
    FilesManager::removeDirContent(folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(listTree(folder).isEmpty()) << listTree(folder).join(QLatin1Char(' ')).toStdString();
}

TEST(FilesManager, RenameWithinParent)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString b = dir.filePath(QStringLiteral("b.txt"));
    makeFile(a, "A");
    makeFile(b, "B");

    // The existing entry a.txt must not count as a clash with itself.
    FilesManager::rename(a, QStringLiteral("a.txt")); // same entry: nothing happens
    EXPECT_EQ(testutil::readFile(a), QByteArray("A"));

    // An entry that already has the new name is never overwritten; both files keep their content.
    const QString clash = errorOf([&] { FilesManager::rename(a, QStringLiteral("b.txt")); });
    EXPECT_TRUE(clash.contains(QStringLiteral("FilesManager::rename")));
    EXPECT_TRUE(clash.endsWith(QStringLiteral(": can't rename"))) << clash.toStdString();
    EXPECT_EQ(testutil::readFile(a), QByteArray("A"));
    EXPECT_EQ(testutil::readFile(b), QByteArray("B"));

    // The second argument is a bare name, placed in the folder the entry already lies in.
    FilesManager::rename(a, QStringLiteral("c.txt"));
    EXPECT_EQ(testutil::readFile(dir.filePath(QStringLiteral("c.txt"))), QByteArray("A"));
    EXPECT_FALSE(QFileInfo::exists(a));

    const QString folder = dir.filePath(QStringLiteral("folder"));
    makeFile(folder + QStringLiteral("/x.txt"), "x");
    FilesManager::rename(folder, QStringLiteral("renamed"));
    EXPECT_EQ(testutil::readFile(dir.filePath(QStringLiteral("renamed/x.txt"))), QByteArray("x"));

    // a.txt became c.txt above, so the source is now missing, which has a reason of its own,
    // distinct from "can't rename".
    EXPECT_TRUE(errorOf([&] {
                    FilesManager::rename(a, QStringLiteral("d.txt"));
                }).endsWith(QStringLiteral(": path doesn't exist")));

    // A new name that is not one plain name would move the entry out of its folder: refused.
    const QString renamed = dir.filePath(QStringLiteral("renamed"));
    // One case for each way out: up a level, down into a subfolder, the parent itself, no name at
    // all, and an absolute path.
    for (const char *bad : {"../moved", "sub/moved", "..", "", "/tmp/moved"}) {
        EXPECT_TRUE(errorOf([&] {
                        FilesManager::rename(renamed, QString::fromUtf8(bad));
                    }).endsWith(QStringLiteral(": can't rename")))
                << bad;
        EXPECT_TRUE(QFileInfo(renamed).isDir()) << bad;
    }
    // Where "../moved" would have landed: the renamed folder lies directly in the temporary
    // folder, so one level up is beside that folder.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(dir.path()).absolutePath() + QStringLiteral("/moved")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/moved")));
}

TEST(FilesManager, CopyDirCopiesTreeAndStopsAtExistingFile)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    makeFile(src + QStringLiteral("/b.txt"), "b");
    makeFile(src + QStringLiteral("/A/x.txt"), "x");
    makeFile(src + QStringLiteral("/A/deep/y.txt"), "y");
    // An empty folder must be copied as well, though no file in it would cause it to be created.
    QDir().mkpath(src + QStringLiteral("/empty"));
    makeFile(src + QStringLiteral("/.hidden"), "h");

    // The parent folder "out" does not exist and has to be created on the way.
    const QString dst = dir.filePath(QStringLiteral("out/dst"));
    FilesManager::copyDir(src, dst);
    // Folders are listed with a trailing slash and files as path=content, so one comparison covers
    // structure and content. The .hidden file of the source is not among the expected entries.
    EXPECT_EQ(listTree(dst),
              (QStringList{QStringLiteral("A/"), QStringLiteral("A/deep/"), QStringLiteral("A/deep/y.txt=y"),
                           QStringLiteral("A/x.txt=x"), QStringLiteral("b.txt=b"), QStringLiteral("empty/")}));

    // The clash is reported for the first file the walk reaches: A comes before b.txt, and inside
    // it deep comes before x.txt. The message gives the target as an absolute path.
    const QString again = errorOf([&] { FilesManager::copyDir(src, dst); });
    EXPECT_EQ(again, QStringLiteral("Can't copy ") + src + QStringLiteral("/A/deep/y.txt to ")
                             + QFileInfo(dst + QStringLiteral("/A/deep/y.txt")).absoluteFilePath());

    // Copying a folder into a folder of its own ends.
    FilesManager::copyDir(src, src + QStringLiteral("/copy"));
    EXPECT_TRUE(QFileInfo::exists(src + QStringLiteral("/copy/A/deep/y.txt")));
    // The new folder must not be taken as part of the source, or each level would add another copy
    // below itself.
    EXPECT_FALSE(QFileInfo::exists(src + QStringLiteral("/copy/copy")));

    // b.txt is a file, so no folder can be created beneath it; the message names the target, not
    // the source.
    const QString blocked = src + QStringLiteral("/b.txt/sub");
    EXPECT_EQ(errorOf([&] { FilesManager::copyDir(src, blocked); }), QStringLiteral("Can't create path: ") + blocked);
}

TEST(FilesManager, GetUniqueDirSkipsExistingFolders)
{
    QTemporaryDir dir;
    const QString parent = dir.path();
    // A free name is used as it is, without a number.
    EXPECT_EQ(FilesManager::getUniqueDir(parent, QStringLiteral("name")), parent + QStringLiteral("/name"));
    for (const char *taken : {"name", "name_1", "name_2"})
        QDir(parent).mkdir(QString::fromLatin1(taken));
    makeFile(parent + QStringLiteral("/name_3"), "a file does not count");
    // Numbering starts at 1 and takes the first number without a folder. Since only folders count,
    // the path returned here is one where a file already stands.
    EXPECT_EQ(FilesManager::getUniqueDir(parent, QStringLiteral("name")), parent + QStringLiteral("/name_3"));
}

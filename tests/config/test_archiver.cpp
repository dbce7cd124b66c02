#include "config/archiver.h"
#include "config/textexception.h"

#include "config/filetestutil.h"
#include "support/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <limits>

#include <gtest/gtest.h>

using filetest::archiveHeader;
using filetest::crc16x25;
using filetest::errorOf;
using filetest::listTree;
using filetest::makeArchive;
using filetest::makeFile;

namespace {

// An index whose folders nest the given number of levels.
QByteArray nestedIndex(int levels)
{
    return "<dir name=\"P\" crc=\"%CRC%\">" + QByteArray("<dir name=\"d\">").repeated(levels - 1)
           + QByteArray("</dir>").repeated(levels);
}

// The profile folder of the examples: mixed-case names, a nested and an empty folder, a hidden file.
QString makeProfile(const QString &parent)
{
    const QString root = parent + QStringLiteral("/Mill");
    makeFile(root + QStringLiteral("/config.xml"), "<Engine/>\n");
    makeFile(root + QStringLiteral("/Beta.txt"), "BBB");
    makeFile(root + QStringLiteral("/alpha.txt"), "AA");
    makeFile(root + QStringLiteral("/scripts/m6.py"), "print(6)\n");
    makeFile(root + QStringLiteral("/.hidden"), "not archived");
    QDir().mkpath(root + QStringLiteral("/empty"));
    return root;
}

} // namespace

TEST(Archiver, ReferenceCrcMatchesQtChecksum)
{
    EXPECT_EQ(crc16x25("123456789"), 0x906E);
    EXPECT_EQ(crc16x25(QByteArray()), 0);
}

TEST(Archiver, PackWritesTheExactLayout)
{
    QTemporaryDir dir;
    const QString source = makeProfile(dir.path());
    const QString archive = dir.filePath(QStringLiteral("out/sub/Mill.hnprof"));
    Archiver::pack(source, archive);

    const QByteArray data = "AA"
                            "BBB"
                            "<Engine/>\n"
                            "print(6)\n";
    const QByteArray index = "<dir name=\"Mill\" crc=\"" + QByteArray::number(crc16x25(data))
                             + "\">\n"
                               " <file name=\"alpha.txt\" startByte=\"0\" size=\"2\"/>\n"
                               " <file name=\"Beta.txt\" startByte=\"2\" size=\"3\"/>\n"
                               " <file name=\"config.xml\" startByte=\"5\" size=\"10\"/>\n"
                               " <dir name=\"empty\"/>\n"
                               " <dir name=\"scripts\">\n"
                               "  <file name=\"m6.py\" startByte=\"15\" size=\"9\"/>\n"
                               " </dir>\n"
                               "</dir>\n";
    EXPECT_EQ(testutil::readFile(archive), archiveHeader(index.size()) + index + data);
    EXPECT_TRUE(Archiver::checkArchive(archive));
    EXPECT_EQ(Archiver::getArchiveXmlRootName(archive), QStringLiteral("Mill"));
}

TEST(Archiver, EmptyFolderSingleFileAndEscapedNames)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("Empty")));
    Archiver::pack(dir.filePath(QStringLiteral("Empty")), dir.filePath(QStringLiteral("e.hnprof")));
    const QByteArray emptyIndex = "<dir name=\"Empty\" crc=\"0\"/>\n";
    EXPECT_EQ(testutil::readFile(dir.filePath(QStringLiteral("e.hnprof"))),
              archiveHeader(emptyIndex.size()) + emptyIndex);

    makeFile(dir.filePath(QStringLiteral("one.txt")), "12345");
    Archiver::pack(dir.filePath(QStringLiteral("one.txt")), dir.filePath(QStringLiteral("f.hnprof")));
    const QByteArray fileIndex = "<file name=\"one.txt\" startByte=\"0\" size=\"5\" crc=\""
                                 + QByteArray::number(crc16x25("12345")) + "\"/>\n";
    EXPECT_EQ(testutil::readFile(dir.filePath(QStringLiteral("f.hnprof"))),
              archiveHeader(fileIndex.size()) + fileIndex + "12345");

    // Names XML would misread travel escaped and come back unchanged.
    const QString odd = dir.filePath(QStringLiteral("odd"));
    makeFile(odd + QStringLiteral("/a&b <c> \"d\" 'e' ü.txt"), "x");
    Archiver::pack(odd, dir.filePath(QStringLiteral("o.hnprof")));
    Archiver::unpack(dir.filePath(QStringLiteral("o.hnprof")), dir.filePath(QStringLiteral("back")), QString());
    EXPECT_EQ(listTree(dir.filePath(QStringLiteral("back"))),
              (QStringList{QStringLiteral("odd/"), QStringLiteral("odd/a&b <c> \"d\" 'e' ü.txt=x")}));
}

TEST(Archiver, UnpackRecreatesTreeUnderOwnOrNewName)
{
    QTemporaryDir dir;
    const QString source = makeProfile(dir.path());
    const QString archive = dir.filePath(QStringLiteral("Mill.hnprof"));
    Archiver::pack(source, archive);

    const QStringList expected{
            QStringLiteral("Beta.txt=BBB"), QStringLiteral("alpha.txt=AA"), QStringLiteral("config.xml=<Engine/>\n"),
            QStringLiteral("empty/"),       QStringLiteral("scripts/"),     QStringLiteral("scripts/m6.py=print(6)\n")};
    const QString dest = dir.filePath(QStringLiteral("restored"));
    Archiver::unpack(archive, dest, QString());
    EXPECT_EQ(listTree(dest + QStringLiteral("/Mill")), expected);

    Archiver::unpack(archive, dest, QStringLiteral("Lathe"));
    EXPECT_EQ(listTree(dest + QStringLiteral("/Lathe")), expected);

    // The root folder exists now: refused before anything is written.
    makeFile(source + QStringLiteral("/zzz.txt"), "new");
    const QString second = dir.filePath(QStringLiteral("Mill2.hnprof"));
    Archiver::pack(source, second);
    const QString exists = errorOf([&] { Archiver::unpack(second, dest, QString()); });
    EXPECT_TRUE(exists.endsWith(QStringLiteral(": dir exists"))) << exists.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/Mill/zzz.txt")));
}

TEST(Archiver, UnpackSkipsExistingFilesAndDuplicateNames)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("dup.hnprof"));
    makeFile(archive, makeArchive("<dir name=\"P\" crc=\"%CRC%\">\n"
                                  " <file name=\"a.txt\" startByte=\"0\" size=\"3\"/>\n"
                                  " <file name=\"a.txt\" startByte=\"3\" size=\"3\"/>\n"
                                  " <file name=\"tail.txt\" startByte=\"6\" size=\"100\"/>\n"
                                  "</dir>\n",
                                  "onetwoend"));
    Archiver::unpack(archive, dir.filePath(QStringLiteral("d")), QString());
    EXPECT_EQ(listTree(dir.filePath(QStringLiteral("d"))),
              (QStringList{QStringLiteral("P/"), QStringLiteral("P/a.txt=one"), QStringLiteral("P/tail.txt=end")}));

    // A single-file archive into a folder that already has that file: the file stays.
    makeFile(dir.filePath(QStringLiteral("x/one.txt")), "12345");
    Archiver::pack(dir.filePath(QStringLiteral("x/one.txt")), dir.filePath(QStringLiteral("one.hnprof")));
    makeFile(dir.filePath(QStringLiteral("y/one.txt")), "kept");
    Archiver::unpack(dir.filePath(QStringLiteral("one.hnprof")), dir.filePath(QStringLiteral("y")), QString());
    EXPECT_EQ(testutil::readFile(dir.filePath(QStringLiteral("y/one.txt"))), QByteArray("kept"));
}

TEST(Archiver, PackRefusesMissingSourceAndExistingArchive)
{
    QTemporaryDir dir;
    const QString source = makeProfile(dir.path());
    const QString archive = dir.filePath(QStringLiteral("a.hnprof"));
    makeFile(archive, "old");

    const QString exists = errorOf([&] { Archiver::pack(source, archive); });
    EXPECT_TRUE(exists.contains(QStringLiteral("Archiver::pack")));
    EXPECT_TRUE(exists.contains(QStringLiteral(" -> ")));
    EXPECT_TRUE(exists.contains(QStringLiteral("FilesManager::appendTextToFile")));
    EXPECT_TRUE(exists.endsWith(QStringLiteral(": file exists (") + archive + QLatin1Char(')')))
            << exists.toStdString();
    EXPECT_EQ(testutil::readFile(archive), QByteArray("old"));

    const QString missing
            = errorOf([&] { Archiver::pack(dir.filePath(QStringLiteral("nope")), dir.filePath(QStringLiteral("b"))); });
    EXPECT_TRUE(missing.endsWith(QStringLiteral(": source path doesn't exist")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("b"))));

    EXPECT_TRUE(Archiver::putNumberInByteArray(834) == QByteArray("00000000000000000834"));
}

// Damaged and hostile archives: each is refused with its text tail and writes nothing.
TEST(Archiver, RefusesDamagedAndHostileArchives)
{
    QTemporaryDir dir;
    const QString source = makeProfile(dir.path());
    const QString good = dir.filePath(QStringLiteral("good.hnprof"));
    Archiver::pack(source, good);
    QByteArray flipped = testutil::readFile(good);
    flipped[flipped.size() - 3] = char(flipped[flipped.size() - 3] ^ 0x01);
    {
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("flipped.hnprof"));
        ASSERT_TRUE(testutil::writeFile(path, flipped));
        EXPECT_TRUE(Archiver::checkArchive(good));
        EXPECT_FALSE(Archiver::checkArchive(path));
    }
    const QByteArray goodIndex = "<dir name=\"P\" crc=\"%CRC%\"><file name=\"a\" startByte=\"0\" size=\"1\"/></dir>";

    const struct
    {
        const char *label;
        QByteArray archive;
        const char *newName;
        const char *tail;
    } cases[] = {
            {"flipped data byte", flipped, "", ": crc error"},
            {"19 bytes", QByteArray(19, '0'), "", ": file len < xml number len"},
            {"letters in header", QByteArray("abcdefghijklmnopqrst<dir/>"), "", ": wrong xml number len format"},
            {"negative length", QByteArray("-0000000000000000005<dir/>"), "", ": wrong xml number len format"},
            {"short file", archiveHeader(500) + "<dir name=\"P\" crc=\"0\"/>", "",
             ": file len < ( xml len + xml number len )"},
            // The largest header: adding the header's length to it would overflow.
            {"largest length", archiveHeader(std::numeric_limits<qint64>::max()) + "<dir name=\"P\" crc=\"0\"/>", "",
             ": file len < ( xml len + xml number len )"},
            // Refused before parsing: the parser and the unpacking walk recurse per level.
            {"20000 levels", makeArchive(nestedIndex(20000), ""), "", ": XML nested deeper than 256 levels"},
            {"257 levels", makeArchive(nestedIndex(257), ""), "", ": XML nested deeper than 256 levels"},
            {"two roots", makeArchive("<dir name=\"A\" crc=\"%CRC%\"/><dir name=\"B\"/>", ""), "",
             ": xml has more than one root nodes )"},
            {"not xml", makeArchive("this is no index", ""), "", ": parse xml error"},
            {"no crc", makeArchive("<dir name=\"P\"/>", ""), "", "->No crc in xml"},
            {"bad crc text", makeArchive("<dir name=\"P\" crc=\"70000\"/>", ""), "", "->Incorrect crc format"},
            {"parent name",
             makeArchive("<dir name=\"..\" crc=\"%CRC%\"><file name=\"e\" startByte=\"0\" size=\"1\"/></dir>", "x"), "",
             ": wrong name attribute (..)"},
            {"file up a level",
             makeArchive("<dir name=\"P\" crc=\"%CRC%\"><file name=\"../evil\" startByte=\"0\" size=\"1\"/></dir>",
                         "x"),
             "", ": wrong name attribute (../evil)"},
            {"absolute file", makeArchive("<file name=\"/tmp/evil\" startByte=\"0\" size=\"1\" crc=\"%CRC%\"/>", "x"),
             "", ": wrong name attribute (/tmp/evil)"},
            {"nested separator", makeArchive("<dir name=\"P\" crc=\"%CRC%\"><dir name=\"a\\..\\..\"/></dir>", ""), "",
             ": wrong name attribute (a\\..\\..)"},
            {"hostile new name", makeArchive(goodIndex, "x"), "../out", ": wrong name attribute (../out)"},
            {"drive new name", makeArchive(goodIndex, "x"), "C:evil", ": wrong name attribute (C:evil)"},
            {"nameless", makeArchive("<dir crc=\"%CRC%\"/>", ""), "", ": xml element hasn't name attribute"},
            {"wrong tag", makeArchive("<link name=\"P\" crc=\"%CRC%\"/>", ""), "", ": wrong type attribute"},
            {"bad startByte",
             makeArchive("<dir name=\"P\" crc=\"%CRC%\"><file name=\"a\" startByte=\"-1\" size=\"1\"/></dir>", "x"), "",
             ": wrong startByte attribute"},
            {"bad size",
             makeArchive("<dir name=\"P\" crc=\"%CRC%\"><file name=\"a\" startByte=\"0\" size=\"big\"/></dir>", "x"),
             "", ": wrong size attribute"},
    };

    for (const auto &c : cases) {
        QTemporaryDir work;
        const QString archive = work.filePath(QStringLiteral("a.hnprof"));
        ASSERT_TRUE(testutil::writeFile(archive, c.archive));
        const QString dest = work.filePath(QStringLiteral("inner/dest"));
        QDir().mkpath(dest);

        const QString error = errorOf([&] { Archiver::unpack(archive, dest, QString::fromUtf8(c.newName)); });
        EXPECT_TRUE(error.contains(QStringLiteral("Archiver::unpack"))) << c.label << ": " << error.toStdString();
        EXPECT_TRUE(error.endsWith(QString::fromUtf8(c.tail))) << c.label << ": " << error.toStdString();
        // Nothing escaped the destination, and no file was written anywhere.
        EXPECT_EQ(listTree(work.path()).filter(QStringLiteral("=")),
                  QStringList{QStringLiteral("a.hnprof=") + QString::fromUtf8(c.archive)})
                << c.label;
        EXPECT_EQ(QDir(work.filePath(QStringLiteral("inner"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("dest")})
                << c.label;
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/evil")));
}

TEST(Archiver, CheckAndRootNameReportProblems)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.hnprof"));
    EXPECT_FALSE(Archiver::checkArchive(missing));
    EXPECT_FALSE(Archiver::checkArchive(dir.path()));
    EXPECT_TRUE(errorOf([&] {
                    Archiver::unpack(missing, dir.path(), QString());
                }).endsWith(QStringLiteral(": source path doesn't exist")));
    EXPECT_TRUE(errorOf([&] {
                    Archiver::unpack(dir.path(), dir.path(), QString());
                }).endsWith(QStringLiteral(": can't unpack dir")));

    const QString rootName = errorOf([&] { Archiver::getArchiveXmlRootName(missing); });
    EXPECT_TRUE(rootName.contains(QStringLiteral("Archiver::getArchiveXmlRootName")));
    EXPECT_TRUE(rootName.contains(QStringLiteral("->")));

    const QString commentOnly = dir.filePath(QStringLiteral("c.hnprof"));
    ASSERT_TRUE(testutil::writeFile(commentOnly, makeArchive("<!-- no element -->", "")));
    const QString noElement = errorOf([&] { Archiver::getArchiveXmlRootName(commentOnly); });
    EXPECT_TRUE(noElement.contains(QStringLiteral("->"))) << noElement.toStdString();
    EXPECT_TRUE(noElement.endsWith(QStringLiteral(": parse xml error"))) << noElement.toStdString();
    EXPECT_FALSE(Archiver::checkArchive(commentOnly));

    const QString unnamed = dir.filePath(QStringLiteral("u.hnprof"));
    ASSERT_TRUE(testutil::writeFile(unnamed, makeArchive("<dir crc=\"%CRC%\"/>", "")));
    EXPECT_EQ(Archiver::getArchiveXmlRootName(unnamed), QString());
    EXPECT_TRUE(Archiver::checkArchive(unnamed));
}

TEST(Archiver, IndexOfTheDeepestAcceptedNestingUnpacks)
{
    // 256 levels is the limit, not past it: such an archive still unpacks whole.
    QTemporaryDir work;
    const QString archive = work.filePath(QStringLiteral("deep.hnprof"));
    ASSERT_TRUE(testutil::writeFile(archive, makeArchive(nestedIndex(256), "")));
    EXPECT_TRUE(Archiver::checkArchive(archive));
    const QString dest = work.filePath(QStringLiteral("dest"));
    QDir().mkpath(dest);
    Archiver::unpack(archive, dest, QString());
    EXPECT_TRUE(QFileInfo(dest + QStringLiteral("/P") + QStringLiteral("/d").repeated(255)).isDir());
}

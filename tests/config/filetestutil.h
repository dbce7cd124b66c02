#pragma once

// Helpers of the tests that build and inspect folder trees on disk (files manager, archives).

#include "config/textexception.h"

#include "support/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace filetest {

// The TextException that fn throws, or one of empty text when it throws none.
inline TextException thrownBy(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const TextException &e) {
        return e;
    }
    return TextException(QString());
}

// The text of the TextException that fn throws, or a marker when it throws none.
inline QString errorOf(const std::function<void()> &fn)
{
    const TextException e = thrownBy(fn);
    return e.text().isEmpty() ? QStringLiteral("<no exception>") : e.text();
}

// Three files of 900 MB in the folder, more together than an archive holds; sparse, they take no
// room on the disk. A failure fails the calling test.
inline void fillPastTheArchiveLimit(const QString &folder)
{
    for (const char *name : {"a.bin", "b.bin", "c.bin"}) {
        QFile sparse(QDir(folder).filePath(QLatin1String(name)));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(qint64(900) * 1024 * 1024));
    }
}

// Writes the file, creating its folders first; a failed write fails the calling test.
inline void makeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(testutil::writeFile(path, content)) << path.toStdString();
}

// Every entry below the folder as "relative path" or "relative path=content", in name order; a
// link as "relative path -> target" (never followed) and anything but a file or a folder as
// "relative path (special)" (never opened).
inline QStringList listTree(const QString &root)
{
    QStringList out;
    std::function<void(const QString &, const QString &)> walk = [&](const QString &dir, const QString &rel) {
        const QFileInfoList entries = QDir(dir).entryInfoList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &e : entries) {
            const QString name = rel + e.fileName();
            if (e.isSymLink()) {
                out << name + QStringLiteral(" -> ") + e.symLinkTarget();
            } else if (!e.isDir() && !e.isFile()) {
                out << name + QStringLiteral(" (special)");
            } else if (e.isDir()) {
                out << name + QLatin1Char('/');
                walk(e.filePath(), name + QLatin1Char('/'));
            } else {
                out << name + QLatin1Char('=') + QString::fromUtf8(testutil::readFile(e.filePath()));
            }
        }
    };
    walk(root, QString());
    return out;
}

// A folder holding, beside files of its own, each kind of link and entry that the walks which take
// a folder whole (backup, export, profile copy, screen copy) decide on; outside is a folder
// elsewhere, which gets a file "secret.txt" and a folder "shared":
//   sub/real.txt                   "inside"
//   sub/up -> ..                   the parent link: back into the folder
//   same.txt -> sub/real.txt       a link to a file inside
//   linkdir -> sub                 a link to a folder inside (its "up" then leads back too)
//   outdir -> outside/shared       a link to a folder elsewhere
//   outfile -> outside/secret.txt  a link to a file elsewhere
//   loopA/toB -> ../loopB, loopB/toA -> ../loopA   two folders linking to each other
//   spin1 -> spin2, spin2 -> spin1 a loop of links that leads nowhere
//   pipe                           a FIFO
inline void makeLinkedFolder(const QString &folder, const QString &outside)
{
    const QDir f(folder);
    makeFile(f.filePath(QStringLiteral("config.xml")), "<Engine/>\n");
    makeFile(f.filePath(QStringLiteral("sub/real.txt")), "inside");
    makeFile(QDir(outside).filePath(QStringLiteral("secret.txt")), "SECRET-OUTSIDE");
    makeFile(QDir(outside).filePath(QStringLiteral("shared/notes.txt")), "SECRET-SHARED");
    QDir().mkpath(f.filePath(QStringLiteral("loopA")));
    QDir().mkpath(f.filePath(QStringLiteral("loopB")));
    const struct
    {
        const char *link;
        QString target;
    } links[] = {
            {"sub/up", QStringLiteral("..")},
            {"same.txt", QStringLiteral("sub/real.txt")},
            {"linkdir", QStringLiteral("sub")},
            {"outdir", QDir(outside).filePath(QStringLiteral("shared"))},
            {"outfile", QDir(outside).filePath(QStringLiteral("secret.txt"))},
            {"loopA/toB", QStringLiteral("../loopB")},
            {"loopB/toA", QStringLiteral("../loopA")},
            {"spin1", QStringLiteral("spin2")},
            {"spin2", QStringLiteral("spin1")},
    };
    for (const auto &l : links) {
        const QByteArray at = QFile::encodeName(f.filePath(QLatin1String(l.link)));
        ASSERT_EQ(::symlink(QFile::encodeName(l.target).constData(), at.constData()), 0) << l.link;
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(f.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
}

// What each of those walks takes of that folder (as listTree gives it): the files and folders,
// a link inside the folder as what it leads to, and nothing of the links out, the loops or the
// pipe.
inline QStringList takenOfLinkedFolder()
{
    return {QStringLiteral("config.xml=<Engine/>\n"),
            QStringLiteral("linkdir/"),
            QStringLiteral("linkdir/real.txt=inside"),
            QStringLiteral("loopA/"),
            QStringLiteral("loopA/toB/"),
            QStringLiteral("loopB/"),
            QStringLiteral("loopB/toA/"),
            QStringLiteral("same.txt=inside"),
            QStringLiteral("sub/"),
            QStringLiteral("sub/real.txt=inside")};
}

// CRC-16/X-25 written out bit by bit, independent of the code under test.
inline quint16 crc16x25(const QByteArray &data)
{
    quint16 crc = 0xFFFF;
    for (char c : data) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
    }
    return quint16(~crc);
}

// The archive's header: the index length as 20 digits.
inline QByteArray archiveHeader(qint64 length)
{
    return QByteArray::number(length).rightJustified(20, '0');
}

// An archive with the given index; "%CRC%" in the index becomes the data section's CRC.
inline QByteArray makeArchive(QByteArray index, const QByteArray &data)
{
    index.replace("%CRC%", QByteArray::number(crc16x25(data)));
    return archiveHeader(index.size()) + index + data;
}

} // namespace filetest

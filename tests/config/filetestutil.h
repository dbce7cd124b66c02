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

namespace filetest {

// The text of the TextException that fn throws, or a marker when it throws none.
inline QString errorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const TextException &e) {
        return e.text();
    }
    return QStringLiteral("<no exception>");
}

// Writes the file, creating its folders first; a failed write fails the calling test.
inline void makeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(testutil::writeFile(path, content)) << path.toStdString();
}

// Every entry below the folder as "relative path" or "relative path=content", in name order.
inline QStringList listTree(const QString &root)
{
    QStringList out;
    std::function<void(const QString &, const QString &)> walk = [&](const QString &dir, const QString &rel) {
        const QFileInfoList entries
                = QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &e : entries) {
            const QString name = rel + e.fileName();
            if (e.isDir()) {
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

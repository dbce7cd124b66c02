#pragma once

#include "base/holdpoint.h"
#include "config/foldertree.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDomDocument>
#include <QString>

#include <climits>

class TextException;

// Profile archives ("hnprof"): a 20-digit decimal length N of an XML index, the index (UTF-8,
// N bytes) and the data section, the archived files' contents one after the other. The index
// root names the archived folder (or file) and carries the CRC-16/X-25 of the data section.
// Every failure throws a TextException (config/textexception.h) whose text chains the
// signatures of the operations it passed through, with the cause in the operator's words.
class Archiver
{
    Q_DECLARE_TR_FUNCTIONS(Archiver)

public:
    // Packs a folder tree (or a single file) into a new archive file; the archive must not exist,
    // its folder is created when missing. What the archive takes of the folder, and what a link
    // in it is taken as, is the walk's rule (config/foldertree.h): hidden entries, pipes and links
    // out of the folder or back into it are left out. The files' sizes are added up from the
    // listing before any is read, so a tree past the data section's limit is refused at once. The
    // archive is written under FilesManager::partPath and takes its name only when complete.
    static void pack(const QString &source, const QString &archive);
    // Passed by pack once the part file holds the header and the index, before the files' data
    // follows: a test stops a pack there, in the middle of writing the archive.
    static HoldPoint &partWrittenHoldPoint();
    // Recreates the archived tree inside the destination folder, under newName when it is not
    // empty. Every name taken from the archive (and newName) must be one plain path component;
    // anything else is refused, so nothing is ever written outside the destination.
    static void unpack(const QString &archive, const QString &destination, const QString &newName);
    // The root element's "name" (empty when missing).
    static QString getArchiveXmlRootName(const QString &archive);
    // True when the archive reads, its index parses and its CRC matches; never throws.
    static bool checkArchive(const QString &archive);
    // True when the archive is whole: its index parses and every byte of file data it names is
    // there. Reads the header and the index only, so it is cheap where checkArchive reads and
    // checks everything; an archive cut short fails it. Never throws.
    static bool isWhole(const QString &archive);

    static QByteArray getArchiveData(const QString &archive);
    // The parsed index of a whole archive's bytes; xmlLength receives N.
    static QDomDocument getXmlFromArchiveData(const QByteArray &data, int *xmlLength = nullptr);
    static bool checkArchiveDataCRC(const QByteArray &data);
    // The index text of a walked tree, the root carrying crc.
    static QString getTreeXML(const foldertree::Tree &tree, quint16 crc);
    // The data section of a walked tree; each file's size becomes the count of bytes read.
    static QByteArray putFilesInByteArray(foldertree::Tree &tree);
    // The 20-character header for an index of the given length.
    static QByteArray putNumberInByteArray(qint64 number);

    static constexpr int headerLength = 20;
    // The largest archive, header and index included: "startByte" and "size" are signed 32-bit
    // numbers, and an archive is read back whole into one byte array, which holds a little less
    // than 2 GiB.
    static constexpr qint64 kMaxArchiveBytes = qint64(INT_MAX) - 32;

private:
    static void addTreeXMLItems(const QVector<foldertree::Entry> &entries, const QString &root, int depth,
                                qint64 &offset, QString &out);
    static void appendFiles(foldertree::Entry &entry, const QString &root, QByteArray &data);
    static TextException tooBig(const QString &signature, const QString &source);
    // The reason of every refusal of an index or a header that is not as written.
    static QString damaged();
    static void unpackItems(const QDomNode &parent, const QString &dirPath, const QByteArray &data, int dataStart,
                            const QString &newName);
};

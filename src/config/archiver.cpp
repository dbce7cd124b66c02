#include "config/archiver.h"
#include "base/boundedfile.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "config/textexception.h"
#include "config/xmldepth.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>

namespace {

const QString arrow = QStringLiteral("->");
const QString spacedArrow = QStringLiteral(" -> ");

QString escapeAttribute(const QString &text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\t'), QStringLiteral("&#9;"));
    out.replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
    out.replace(QLatin1Char('\r'), QStringLiteral("&#13;"));
    return out;
}

QString attribute(const char *name, const QString &value)
{
    return QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + escapeAttribute(value) + QLatin1Char('"');
}

quint16 crcOf(const char *data, qint64 size)
{
    return qChecksum(data, uint(size)); // CRC-16/X-25 (ISO 3309)
}

} // namespace

void Archiver::pack(const QString &source, const QString &archive)
{
    if (!QFileInfo::exists(source))
        throw TextException(KESTRIN_SIG + QStringLiteral(": source path doesn't exist"),
                            FilesManager::doesNotExist(source));
    // Written whole under a hidden name beside the archive and renamed when complete: a kill part
    // way leaves no truncated archive under the archive's name.
    const QString part = FilesManager::partPath(archive);
    try {
        const QFileInfo target(archive);
        if (target.exists()) {
            // Refused by the archive writer itself, with its text, before anything is written.
            FilesManager::appendTextToFile(archive, QString());
        }
        if (target.exists() || target.isSymLink())
            throw TextException(KESTRIN_SIG + QStringLiteral(": file exists (") + archive + QLatin1Char(')'),
                                FilesManager::existsAlready(archive));
        // One listing for the data and the index: what a link is, and what is left out, is
        // decided there, and the index gives the sizes of the bytes actually read.
        foldertree::Tree tree = foldertree::walk(source);
        const QByteArray data = putFilesInByteArray(tree);
        const QByteArray index = getTreeXML(tree, crcOf(data.constData(), data.size())).toUtf8();
        const QByteArray header = putNumberInByteArray(index.size());
        if (header.size() + index.size() + qint64(data.size()) > kMaxArchiveBytes)
            throw tooBig(KESTRIN_SIG, source);
        FilesManager::remove(part); // left by an interrupted pack
        FilesManager::appendDataToFile(part, header + index);
        partWrittenHoldPoint().pass();
        FilesManager::appendDataToFile(part, data);
        FilesManager::rename(part, target.fileName());
    } catch (const TextException &e) {
        try {
            FilesManager::remove(part);
        } catch (const TextException &) {
        }
        throw TextException::chained(KESTRIN_SIG, spacedArrow, e);
    }
}

HoldPoint &Archiver::partWrittenHoldPoint()
{
    static HoldPoint point;
    return point;
}

QByteArray Archiver::putFilesInByteArray(foldertree::Tree &tree)
{
    QByteArray data;
    try {
        // Known from the listing before a byte is read: a tree past the limit costs no memory.
        if (tree.bytes > kMaxArchiveBytes - headerLength)
            throw tooBig(KESTRIN_SIG, tree.root.path);
        data.reserve(int(tree.bytes));
        appendFiles(tree.root, tree.root.path, data);
    } catch (const TextException &e) {
        throw TextException::chained(KESTRIN_SIG, spacedArrow, e);
    }
    return data;
}

QString Archiver::damaged()
{
    return tr("The file is no profile archive, or it is damaged.");
}

TextException Archiver::tooBig(const QString &signature, const QString &source)
{
    return TextException(
            signature + QStringLiteral(": data section too big"),
            tr("The files of %1 add up to more than %2 MB, more than an archive holds.")
                    .arg(QDir::toNativeSeparators(source), QString::number(kMaxArchiveBytes / boundedfile::kMiB)));
}

void Archiver::appendFiles(foldertree::Entry &entry, const QString &root, QByteArray &data)
{
    if (!entry.isDir) {
        // Offsets in the index are signed 32-bit numbers; a file that grew since it was listed
        // meets the limit here. One file is held whole in a byte array, which holds less than
        // 2 GiB (boundedfile reads at most half of that).
        const qint64 room = qMin(kMaxArchiveBytes - headerLength - data.size(), qint64(INT_MAX) / 2);
        const boundedfile::Result read = boundedfile::read(entry.path, room);
        if (!read.ok()) {
            if (read.status == boundedfile::Status::TooLarge && room < qint64(INT_MAX) / 2)
                throw tooBig(KESTRIN_SIG, root);
            throw TextException(
                    KESTRIN_SIG + QStringLiteral(": Can't read file (") + entry.path + QLatin1Char(')'),
                    tr("The file %1 could not be read. %2")
                            .arg(QDir::toNativeSeparators(entry.path), boundedfile::reasonText(read, room)));
        }
        entry.size = read.bytes.size();
        data.append(read.bytes);
        return;
    }
    for (foldertree::Entry &inner : entry.entries)
        appendFiles(inner, root, data);
}

QString Archiver::getTreeXML(const foldertree::Tree &tree, quint16 crc)
{
    const foldertree::Entry &root = tree.root;
    const QString crcAttribute = attribute("crc", QString::number(crc));
    QString out;
    try {
        qint64 offset = 0;
        if (!root.isDir) {
            out = QStringLiteral("<file") + attribute("name", root.name) + attribute("startByte", QStringLiteral("0"))
                  + attribute("size", QString::number(root.size)) + crcAttribute + QStringLiteral("/>\n");
        } else {
            QString items;
            addTreeXMLItems(root.entries, root.path, 1, offset, items);
            const QString head = QStringLiteral("<dir") + attribute("name", root.name) + crcAttribute;
            out = items.isEmpty() ? head + QStringLiteral("/>\n")
                                  : head + QStringLiteral(">\n") + items + QStringLiteral("</dir>\n");
        }
    } catch (const TextException &e) {
        throw TextException::chained(KESTRIN_SIG, spacedArrow, e);
    }
    return out;
}

void Archiver::addTreeXMLItems(const QVector<foldertree::Entry> &entries, const QString &root, int depth,
                               qint64 &offset, QString &out)
{
    const QString indent(depth, QLatin1Char(' '));
    for (const foldertree::Entry &entry : entries) {
        if (entry.isDir) {
            QString items;
            addTreeXMLItems(entry.entries, root, depth + 1, offset, items);
            const QString head = indent + QStringLiteral("<dir") + attribute("name", entry.name);
            out += items.isEmpty() ? head + QStringLiteral("/>\n")
                                   : head + QStringLiteral(">\n") + items + indent + QStringLiteral("</dir>\n");
        } else {
            if (offset + entry.size > kMaxArchiveBytes - headerLength)
                throw tooBig(KESTRIN_SIG, root);
            out += indent + QStringLiteral("<file") + attribute("name", entry.name)
                   + attribute("startByte", QString::number(offset)) + attribute("size", QString::number(entry.size))
                   + QStringLiteral("/>\n");
            offset += entry.size;
        }
    }
}

QByteArray Archiver::putNumberInByteArray(qint64 number)
{
    const QByteArray digits = QByteArray::number(number);
    if (digits.size() > headerLength)
        throw TextException(KESTRIN_SIG + QStringLiteral(": Too big XML"),
                            tr("The folder holds more entries than an archive holds."));
    return QByteArray(headerLength - digits.size(), '0') + digits;
}

QByteArray Archiver::getArchiveData(const QString &archive)
{
    const QFileInfo info(archive);
    if (!info.exists())
        throw TextException(KESTRIN_SIG + QStringLiteral(": source path doesn't exist"),
                            tr("The archive %1 does not exist.").arg(QDir::toNativeSeparators(archive)));
    if (info.isDir())
        throw TextException(KESTRIN_SIG + QStringLiteral(": can't unpack dir"),
                            tr("%1 is a folder, not an archive.").arg(QDir::toNativeSeparators(archive)));
    QByteArray data;
    try {
        data = FilesManager::readFile(archive);
    } catch (const TextException &e) {
        throw TextException::chained(KESTRIN_SIG, spacedArrow, e);
    }
    if (data.size() < headerLength)
        throw TextException(KESTRIN_SIG + QStringLiteral(": file len < xml number len"), damaged());
    return data;
}

QDomDocument Archiver::getXmlFromArchiveData(const QByteArray &data, int *xmlLength)
{
    bool ok = false;
    const qint64 length = data.left(headerLength).trimmed().toLongLong(&ok);
    if (!ok || length < 0)
        throw TextException(KESTRIN_SIG + QStringLiteral(": wrong xml number len format"), damaged());
    // Compared without adding to the length: a header of 9223372036854775807 would overflow.
    if (length > qint64(data.size()) - headerLength)
        throw TextException(KESTRIN_SIG + QStringLiteral(": file len < ( xml len + xml number len )"), damaged());

    const QByteArray index = data.mid(headerLength, int(length));
    // Refused before any DOM parse: the parser and the unpacking walk recurse per level.
    const QString nesting = xmlNestingError(index);
    if (!nesting.isEmpty())
        throw TextException(KESTRIN_SIG + QStringLiteral(": ") + nesting, damaged());
    QDomDocument doc;
    if (!doc.setContent(index, false)) {
        // The parser refuses a second root element outright; tell that case apart from text
        // that is not XML at all.
        QDomDocument wrapped;
        if (wrapped.setContent(QByteArray("<r>") + index + QByteArray("</r>"), false)
            && wrapped.documentElement().childNodes().size() > 1)
            throw TextException(KESTRIN_SIG + QStringLiteral(": xml has more than one root nodes )"), damaged());
        throw TextException(KESTRIN_SIG + QStringLiteral(": parse xml error"), damaged());
    }
    if (doc.childNodes().isEmpty())
        throw TextException(KESTRIN_SIG + QStringLiteral(": xml hasn't child nodes )"), damaged());
    if (doc.childNodes().size() > 1)
        throw TextException(KESTRIN_SIG + QStringLiteral(": xml has more than one root nodes )"), damaged());
    if (xmlLength)
        *xmlLength = int(length);
    return doc;
}

bool Archiver::checkArchiveDataCRC(const QByteArray &data)
{
    int length = 0;
    quint16 crc = 0;
    try {
        const QDomDocument doc = getXmlFromArchiveData(data, &length);
        const QDomNode root = doc.firstChild();
        if (!root.isElement())
            throw TextException(QStringLiteral("Xml root isn't element"), damaged());
        const QDomElement element = root.toElement();
        if (!element.hasAttribute(QStringLiteral("crc")))
            throw TextException(QStringLiteral("No crc in xml"), damaged());
        bool ok = false;
        crc = element.attribute(QStringLiteral("crc")).toUShort(&ok);
        if (!ok)
            throw TextException(QStringLiteral("Incorrect crc format"), damaged());
    } catch (const TextException &e) {
        throw TextException::chained(KESTRIN_SIG, arrow, e);
    }
    const int start = headerLength + length;
    return crcOf(data.constData() + start, data.size() - start) == crc;
}

QString Archiver::getArchiveXmlRootName(const QString &archive)
{
    try {
        const QDomDocument doc = getXmlFromArchiveData(getArchiveData(archive));
        const QDomNode root = doc.firstChild();
        if (!root.isElement())
            throw TextException(QStringLiteral("Xml root isn't element"), damaged());
        return root.toElement().attribute(QStringLiteral("name"));
    } catch (const TextException &e) {
        throw TextException::chained(KESTRIN_SIG, arrow, e);
    }
}

namespace {

// The end of the furthest file data the index names below the node (0 when none).
qint64 furthestDataEnd(const QDomNode &parent)
{
    qint64 end = 0;
    for (QDomNode node = parent.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.tagName() == QLatin1String("file")) {
            bool startOk = false;
            bool sizeOk = false;
            const qint64 start = element.attribute(QStringLiteral("startByte")).toLongLong(&startOk);
            const qint64 size = element.attribute(QStringLiteral("size")).toLongLong(&sizeOk);
            if (!startOk || !sizeOk || start < 0 || size < 0)
                return -1;
            end = qMax(end, start + size);
        }
        const qint64 inner = furthestDataEnd(node);
        if (inner < 0)
            return -1;
        end = qMax(end, inner);
    }
    return end;
}

} // namespace

bool Archiver::isWhole(const QString &archive)
{
    // By the rule of outside files: what lies among the backups may be anything.
    QFile file;
    if (boundedfile::open(file, archive) != boundedfile::Status::Ok)
        return false;
    const qint64 fileSize = file.size();
    // One that large could not be restored either.
    if (fileSize > boundedfile::kMaxArchiveFileBytes)
        return false;
    const QByteArray header = file.read(headerLength);
    bool ok = false;
    const qint64 length = header.trimmed().toLongLong(&ok);
    if (header.size() != headerLength || !ok || length < 0 || length > fileSize - headerLength)
        return false;
    const QByteArray head = header + file.read(length);
    try {
        int xmlLength = 0;
        const QDomDocument doc = getXmlFromArchiveData(head, &xmlLength);
        const qint64 end = furthestDataEnd(doc);
        return end >= 0 && end <= fileSize - headerLength - xmlLength;
    } catch (const TextException &) {
        return false;
    }
}

bool Archiver::checkArchive(const QString &archive)
{
    try {
        return checkArchiveDataCRC(getArchiveData(archive));
    } catch (const TextException &) {
        return false;
    }
}

void Archiver::unpack(const QString &archive, const QString &destination, const QString &newName)
{
    QByteArray data;
    bool crcOk = false;
    try {
        data = getArchiveData(archive);
        crcOk = checkArchiveDataCRC(data);
    } catch (const TextException &e) {
        throw TextException::chained(KESTRIN_SIG, arrow, e);
    }
    if (!crcOk)
        throw TextException(KESTRIN_SIG + QStringLiteral(": crc error"),
                            tr("The archive is damaged: its contents do not match its check sum."));
    try {
        int length = 0;
        const QDomDocument doc = getXmlFromArchiveData(data, &length);
        unpackItems(doc, destination, data, headerLength + length, newName);
    } catch (const TextException &e) {
        throw TextException::chained(KESTRIN_SIG, arrow, e);
    }
}

void Archiver::unpackItems(const QDomNode &parent, const QString &dirPath, const QByteArray &data, int dataStart,
                           const QString &newName)
{
    for (QDomNode node = parent.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        const QString name = newName.isEmpty() ? element.attribute(QStringLiteral("name")) : newName;
        if (name.isEmpty())
            throw TextException(KESTRIN_SIG + QStringLiteral(": xml element hasn't name attribute"), damaged());
        // Names come from the archive: only a plain name keeps the entry inside the destination.
        if (!isSinglePathComponent(name))
            throw TextException(KESTRIN_SIG + QStringLiteral(": wrong name attribute (") + name + QLatin1Char(')'),
                                tr("The archive names an entry \"%1\" that is no plain name: nothing is written "
                                   "outside the folder it is unpacked into.")
                                        .arg(name));
        const QString target = dirPath + QLatin1Char('/') + name;
        if (!node.isElement())
            throw TextException(KESTRIN_SIG + QStringLiteral(": node is not element"), damaged());

        const QFileInfo targetInfo(target);
        if (element.tagName() == QLatin1String("file")) {
            if (targetInfo.exists() || targetInfo.isSymLink())
                continue; // an existing entry stays as it is
            bool ok = false;
            const int start = element.attribute(QStringLiteral("startByte")).toInt(&ok);
            if (!ok || start < 0)
                throw TextException(KESTRIN_SIG + QStringLiteral(": wrong startByte attribute"), damaged());
            const int size = element.attribute(QStringLiteral("size")).toInt(&ok);
            if (!ok || size < 0)
                throw TextException(KESTRIN_SIG + QStringLiteral(": wrong size attribute"), damaged());
            const qint64 from = qMin(qint64(dataStart) + start, qint64(data.size()));
            const qint64 count = qMin(qint64(size), qint64(data.size()) - from);
            try {
                FilesManager::writeFile(target, data.mid(int(from), int(count)));
            } catch (const TextException &e) {
                throw TextException::chained(KESTRIN_SIG, spacedArrow, e);
            }
        } else if (element.tagName() == QLatin1String("dir")) {
            if (targetInfo.isDir() || targetInfo.isSymLink())
                throw TextException(KESTRIN_SIG + QStringLiteral(": dir exists"), FilesManager::existsAlready(target));
            if (!QDir().mkpath(target))
                throw TextException(KESTRIN_SIG + QStringLiteral(": can't create path"),
                                    FilesManager::folderNotMade(target));
            unpackItems(element, target, data, dataStart, QString());
        } else {
            throw TextException(KESTRIN_SIG + QStringLiteral(": wrong type attribute"), damaged());
        }
    }
}

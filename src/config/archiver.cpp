#include "config/archiver.h"
#include "base/boundedfile.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "config/textexception.h"
#include "config/xmldepth.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>

namespace {

const QString arrow = QStringLiteral("->");
const QString spacedArrow = QStringLiteral(" -> ");

// Entries archived from a folder: files and folders together, by name without regard to case;
// no hidden or system entries. Both passes over a tree (data and index) use this one listing.
QFileInfoList archivedEntries(const QString &dirPath)
{
    return QDir(dirPath).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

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

QString rootName(const QString &source)
{
    return QFileInfo(QDir::cleanPath(source)).fileName();
}

quint16 crcOf(const char *data, qint64 size)
{
    return qChecksum(data, uint(size)); // CRC-16/X-25 (ISO 3309)
}

} // namespace

void Archiver::pack(const QString &source, const QString &archive)
{
    if (!QFileInfo::exists(source))
        throw TextException(KESTRIN_SIG + QStringLiteral(": source path doesn't exist"));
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
            throw TextException(KESTRIN_SIG + QStringLiteral(": file exists (") + archive + QLatin1Char(')'));
        const QByteArray data = putFilesInByteArray(source);
        const QByteArray index = getTreeXML(source, crcOf(data.constData(), data.size())).toUtf8();
        const QByteArray header = putNumberInByteArray(index.size());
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

QByteArray Archiver::putFilesInByteArray(const QString &source)
{
    QByteArray data;
    try {
        appendFiles(source, data);
    } catch (const TextException &e) {
        throw TextException::chained(KESTRIN_SIG, spacedArrow, e);
    }
    return data;
}

void Archiver::appendFiles(const QString &path, QByteArray &data)
{
    const QFileInfo info(path);
    if (!info.isDir()) {
        const QByteArray content = FilesManager::readFile(path);
        // Offsets in the index are signed 32-bit numbers.
        if (qint64(data.size()) + content.size() > qint64(INT_MAX))
            throw TextException(KESTRIN_SIG + QStringLiteral(": data section too big"));
        data.append(content);
        return;
    }
    for (const QFileInfo &entry : archivedEntries(path))
        appendFiles(entry.filePath(), data);
}

QString Archiver::getTreeXML(const QString &source, quint16 crc)
{
    const QFileInfo info(source);
    const QString crcAttribute = attribute("crc", QString::number(crc));
    QString out;
    try {
        qint64 offset = 0;
        if (!info.isDir()) {
            out = QStringLiteral("<file") + attribute("name", rootName(source))
                  + attribute("startByte", QStringLiteral("0")) + attribute("size", QString::number(info.size()))
                  + crcAttribute + QStringLiteral("/>\n");
        } else {
            QString items;
            addTreeXMLItems(source, 1, offset, items);
            const QString head = QStringLiteral("<dir") + attribute("name", rootName(source)) + crcAttribute;
            out = items.isEmpty() ? head + QStringLiteral("/>\n")
                                  : head + QStringLiteral(">\n") + items + QStringLiteral("</dir>\n");
        }
    } catch (const TextException &e) {
        throw TextException::chained(KESTRIN_SIG, spacedArrow, e);
    }
    return out;
}

void Archiver::addTreeXMLItems(const QString &dirPath, int depth, qint64 &offset, QString &out)
{
    const QString indent(depth, QLatin1Char(' '));
    for (const QFileInfo &entry : archivedEntries(dirPath)) {
        if (entry.isDir()) {
            QString items;
            addTreeXMLItems(entry.filePath(), depth + 1, offset, items);
            const QString head = indent + QStringLiteral("<dir") + attribute("name", entry.fileName());
            out += items.isEmpty() ? head + QStringLiteral("/>\n")
                                   : head + QStringLiteral(">\n") + items + indent + QStringLiteral("</dir>\n");
        } else {
            if (offset + entry.size() > qint64(INT_MAX))
                throw TextException(KESTRIN_SIG + QStringLiteral(": data section too big"));
            out += indent + QStringLiteral("<file") + attribute("name", entry.fileName())
                   + attribute("startByte", QString::number(offset)) + attribute("size", QString::number(entry.size()))
                   + QStringLiteral("/>\n");
            offset += entry.size();
        }
    }
}

QByteArray Archiver::putNumberInByteArray(qint64 number)
{
    const QByteArray digits = QByteArray::number(number);
    if (digits.size() > headerLength)
        throw TextException(KESTRIN_SIG + QStringLiteral(": Too big XML"));
    return QByteArray(headerLength - digits.size(), '0') + digits;
}

QByteArray Archiver::getArchiveData(const QString &archive)
{
    const QFileInfo info(archive);
    if (!info.exists())
        throw TextException(KESTRIN_SIG + QStringLiteral(": source path doesn't exist"));
    if (info.isDir())
        throw TextException(KESTRIN_SIG + QStringLiteral(": can't unpack dir"));
    QByteArray data;
    try {
        data = FilesManager::readFile(archive);
    } catch (const TextException &e) {
        throw TextException::chained(KESTRIN_SIG, spacedArrow, e);
    }
    if (data.size() < headerLength)
        throw TextException(KESTRIN_SIG + QStringLiteral(": file len < xml number len"));
    return data;
}

QDomDocument Archiver::getXmlFromArchiveData(const QByteArray &data, int *xmlLength)
{
    bool ok = false;
    const qint64 length = data.left(headerLength).trimmed().toLongLong(&ok);
    if (!ok || length < 0)
        throw TextException(KESTRIN_SIG + QStringLiteral(": wrong xml number len format"));
    // Compared without adding to the length: a header of 9223372036854775807 would overflow.
    if (length > qint64(data.size()) - headerLength)
        throw TextException(KESTRIN_SIG + QStringLiteral(": file len < ( xml len + xml number len )"));

    const QByteArray index = data.mid(headerLength, int(length));
    // Refused before any DOM parse: the parser and the unpacking walk recurse per level.
    const QString nesting = xmlNestingError(index);
    if (!nesting.isEmpty())
        throw TextException(KESTRIN_SIG + QStringLiteral(": ") + nesting);
    QDomDocument doc;
    if (!doc.setContent(index, false)) {
        // The parser refuses a second root element outright; tell that case apart from text
        // that is not XML at all.
        QDomDocument wrapped;
        if (wrapped.setContent(QByteArray("<r>") + index + QByteArray("</r>"), false)
            && wrapped.documentElement().childNodes().size() > 1)
            throw TextException(KESTRIN_SIG + QStringLiteral(": xml has more than one root nodes )"));
        throw TextException(KESTRIN_SIG + QStringLiteral(": parse xml error"));
    }
    if (doc.childNodes().isEmpty())
        throw TextException(KESTRIN_SIG + QStringLiteral(": xml hasn't child nodes )"));
    if (doc.childNodes().size() > 1)
        throw TextException(KESTRIN_SIG + QStringLiteral(": xml has more than one root nodes )"));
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
            throw TextException(QStringLiteral("Xml root isn't element"));
        const QDomElement element = root.toElement();
        if (!element.hasAttribute(QStringLiteral("crc")))
            throw TextException(QStringLiteral("No crc in xml"));
        bool ok = false;
        crc = element.attribute(QStringLiteral("crc")).toUShort(&ok);
        if (!ok)
            throw TextException(QStringLiteral("Incorrect crc format"));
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
            throw TextException(QStringLiteral("Xml root isn't element"));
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
        throw TextException(KESTRIN_SIG + QStringLiteral(": crc error"));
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
            throw TextException(KESTRIN_SIG + QStringLiteral(": xml element hasn't name attribute"));
        // Names come from the archive: only a plain name keeps the entry inside the destination.
        if (!isSinglePathComponent(name))
            throw TextException(KESTRIN_SIG + QStringLiteral(": wrong name attribute (") + name + QLatin1Char(')'));
        const QString target = dirPath + QLatin1Char('/') + name;
        if (!node.isElement())
            throw TextException(KESTRIN_SIG + QStringLiteral(": node is not element"));

        const QFileInfo targetInfo(target);
        if (element.tagName() == QLatin1String("file")) {
            if (targetInfo.exists() || targetInfo.isSymLink())
                continue; // an existing entry stays as it is
            bool ok = false;
            const int start = element.attribute(QStringLiteral("startByte")).toInt(&ok);
            if (!ok || start < 0)
                throw TextException(KESTRIN_SIG + QStringLiteral(": wrong startByte attribute"));
            const int size = element.attribute(QStringLiteral("size")).toInt(&ok);
            if (!ok || size < 0)
                throw TextException(KESTRIN_SIG + QStringLiteral(": wrong size attribute"));
            const qint64 from = qMin(qint64(dataStart) + start, qint64(data.size()));
            const qint64 count = qMin(qint64(size), qint64(data.size()) - from);
            try {
                FilesManager::writeFile(target, data.mid(int(from), int(count)));
            } catch (const TextException &e) {
                throw TextException::chained(KESTRIN_SIG, spacedArrow, e);
            }
        } else if (element.tagName() == QLatin1String("dir")) {
            if (targetInfo.isDir() || targetInfo.isSymLink())
                throw TextException(KESTRIN_SIG + QStringLiteral(": dir exists"));
            if (!QDir().mkpath(target))
                throw TextException(KESTRIN_SIG + QStringLiteral(": can't create path"));
            unpackItems(element, target, data, dataStart, QString());
        } else {
            throw TextException(KESTRIN_SIG + QStringLiteral(": wrong type attribute"));
        }
    }
}

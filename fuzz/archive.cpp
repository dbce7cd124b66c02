// Profile archives: untrusted archive bytes are checked and unpacked into a fresh folder. Nothing
// may appear outside that folder, and no link is ever created.
//
// Input: the first byte chooses the form of the rest.
//   even  the archive file as it stands (20-digit header, index, data);
//   odd   "index\0data": the harness writes the header itself and replaces every "@CRC@" in the
//         index with the data section's CRC, so mutations of the index reach the unpacking
//         instead of stopping at the checksum. Bit 1 also unpacks under a new top-level name.
#include "config/archiver.h"
#include "config/textexception.h"
#include "support/fuzzsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>

namespace {

struct Sandbox
{
    QTemporaryDir root{fuzz::scratchTemplate()};
    QString in, archive, out, dest, sibling;
    Sandbox()
    {
        fuzz::check(root.isValid(), "temporary folder");
        in = root.filePath(QStringLiteral("in"));
        archive = in + QStringLiteral("/archive.hnprof");
        out = root.filePath(QStringLiteral("out"));
        dest = out + QStringLiteral("/dest");
        sibling = out + QStringLiteral("/sibling"); // an escape by ".." would land beside it
        QDir().mkpath(in);
        QDir().mkpath(sibling);
    }
};

QByteArray archiveBytes(const uint8_t *data, size_t size)
{
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), int(size - 1));
    if ((data[0] & 1) == 0)
        return rest;
    const int split = rest.indexOf('\0');
    QByteArray index = split < 0 ? rest : rest.left(split);
    const QByteArray section = split < 0 ? QByteArray() : rest.mid(split + 1);
    index.replace("@CRC@", QByteArray::number(qChecksum(section.constData(), uint(section.size()))));
    return Archiver::putNumberInByteArray(index.size()) + index + section;
}

// Every entry of the sandbox must be one the harness made or lie inside the destination, and
// none may be a link.
void checkSandbox(const Sandbox &box)
{
    const QString destPrefix = box.dest + QLatin1Char('/');
    QDirIterator it(box.root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        fuzz::check(!it.fileInfo().isSymLink(), "unpacking created a link");
        const bool own
                = path == box.in || path == box.archive || path == box.out || path == box.sibling || path == box.dest;
        fuzz::check(own || path.startsWith(destPrefix), "unpacking wrote outside the destination");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initQt();
    static Sandbox box;
    if (size < 1)
        return 0;

    const QByteArray bytes = archiveBytes(data, size);
    {
        QFile file(box.archive);
        fuzz::check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "write the archive");
        file.write(bytes);
    }
    QDir(box.dest).removeRecursively();
    QDir().mkpath(box.dest);

    Archiver::checkArchive(box.archive);
    try {
        Archiver::getArchiveXmlRootName(box.archive);
    } catch (const TextException &) {
    }
    try {
        Archiver::unpack(box.archive, box.dest, (data[0] & 2) ? QStringLiteral("renamed") : QString());
    } catch (const TextException &) {
    }
    checkSandbox(box);
    return 0;
}

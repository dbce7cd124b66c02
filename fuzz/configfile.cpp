// Configuration files (profile config.xml): untrusted bytes are read into a configuration tree;
// a tree that was read is written again, and what was written must read back.
//
// Input: the first byte chooses the form of the rest.
//   even  the file as it stands;
//   odd   "outer\0inner": every "@ENC@" in outer is replaced by inner enciphered the way the
//         program writes an "encrypted" section, so mutations reach the parse of deciphered
//         sections instead of stopping at the cipher.
#include "config/configfile.h"
#include "config/configlist.h"
#include "config/textexception.h"
#include "support/fuzzsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

namespace {

QByteArray fileBytes(const uint8_t *data, size_t size)
{
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), int(size - 1));
    if ((data[0] & 1) == 0)
        return rest;
    const int split = rest.indexOf('\0');
    if (split < 0)
        return rest;
    QByteArray outer = rest.left(split);
    const QString inner = QString::fromUtf8(rest.mid(split + 1));
    outer.replace("@ENC@", encipherConfigSection(inner, configCipherKey()).toLatin1());
    return outer;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initQt();
    static QTemporaryDir dir(fuzz::scratchTemplate());
    fuzz::check(dir.isValid(), "temporary folder");
    if (size < 1)
        return 0;

    const QString input = dir.filePath(QStringLiteral("config.xml"));
    const QString again = dir.filePath(QStringLiteral("again.xml"));
    fuzz::check(writeBytes(input, fileBytes(data, size)), "write the input file");

    ConfigList tree;
    if (!tree.read(input))
        return 0;
    QFile::remove(again);
    if (tree.write(again)) {
        ConfigList reread;
        fuzz::check(reread.read(again), "a written configuration does not read back");
    }
    return 0;
}

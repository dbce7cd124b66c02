// Configuration files (profile config.xml): untrusted bytes are read into a configuration tree;
// a tree that was read is written again, and what was written must read back. The tree's numbers
// then go through the check the engine runs before applying a profile (against the built-in
// defaults as the program's own tree): no setting the defaults hold as a number may keep a number
// that is not finite, none below "device" one beyond the float range, and what is noted after the
// tree is compared with the defaults falls into groups that count every note once.
//
// Input: the first byte chooses the form of the rest.
//   even  the file as it stands;
//   odd   "outer\0inner": every "@ENC@" in outer is replaced by inner enciphered the way the
//         program writes an "encrypted" section, so mutations reach the parse of deciphered
//         sections instead of stopping at the cipher.
#include "config/configfile.h"
#include "config/configlist.h"
#include "config/configvalues.h"
#include "config/defaultconfig.h"
#include "config/textexception.h"
#include "support/fuzzsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <memory>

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

// Every leaf of file whose counterpart in reference (same names, same occurrence) holds a finite
// number must read as a number the machine can use.
void checkUsable(const ConfigList *file, const ConfigList *reference, bool machine)
{
    for (int i = 0; i < file->childCount(); ++i) {
        const ConfigList *node = file->getChild(i);
        int k = 0;
        for (int j = 0; j < i; ++j)
            k += file->getChild(j)->getName() == node->getName() ? 1 : 0;
        const ConfigList *counterpart = nullptr;
        for (int j = 0; j < reference->childCount() && !counterpart; ++j) {
            if (reference->getChild(j)->getName() == node->getName() && k-- == 0)
                counterpart = reference->getChild(j);
        }
        if (!counterpart)
            continue;
        if (node->childCount() > 0) {
            checkUsable(node, counterpart, machine);
            continue;
        }
        if (counterpart->childCount() > 0
            || ConfigValueCheck::read(counterpart->getValue()) != ConfigValueCheck::Reading::Finite)
            continue;
        double v = 0.0;
        const ConfigValueCheck::Reading r = ConfigValueCheck::read(node->getValue(), &v);
        fuzz::check(r != ConfigValueCheck::Reading::NonFinite, "a non-finite number stayed");
        fuzz::check(!machine || r != ConfigValueCheck::Reading::Finite
                            || std::fabs(v) <= ConfigValueCheck::kMaxMachineMagnitude,
                    "a machine number beyond the float range stayed");
    }
}

void checkValues(ConfigList &tree)
{
    const std::unique_ptr<ConfigList> reference(makeDefaultConfig(QStringLiteral("Engine"), 6));
    QStringList nodes;
    for (int i = 0; i < reference->childCount(); ++i)
        nodes << reference->getChild(i)->getName();
    ConfigValueCheck check(nodes, {QStringLiteral("device")});
    check.takeUnusable(&tree, reference.get());
    for (int i = 0; i < tree.childCount(); ++i) {
        const ConfigList *node = tree.getChild(i);
        if (!nodes.contains(node->getName()))
            continue;
        // Only the first of several nodes of one name has a counterpart.
        bool first = true;
        for (int j = 0; j < i; ++j)
            first = first && tree.getChild(j)->getName() != node->getName();
        if (first)
            checkUsable(node, reference->findChild(node->getName()), node->getName() == QLatin1String("device"));
    }
    check.compareApplied(&tree, reference.get());
    const QList<ConfigValueNote> notes = check.notes();
    int grouped = 0;
    for (const ConfigValueGroup &g : ConfigValueCheck::group(notes, {QStringLiteral("device")}))
        grouped += g.count;
    fuzz::check(grouped == notes.size(), "the groups do not count every note once");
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

    ConfigList tree(QStringLiteral("Engine"), QString());
    if (!tree.read(input))
        return 0;
    QFile::remove(again);
    if (tree.write(again)) {
        ConfigList reread;
        fuzz::check(reread.read(again), "a written configuration does not read back");
    }
    checkValues(tree);
    return 0;
}

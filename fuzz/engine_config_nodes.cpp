// The readers of the profile nodes that the engine adds after its first seven: the MDI history,
// the laser settings and the key sequences. Untrusted bytes are read as a config.xml; each
// reader takes the tree, and what it then writes must apply again to the same result.
#include "config/configlist.h"
#include "engine/keyeventsmanager.h"
#include "engine/mdihistory.h"
#include "lasercam/lasermanager.h"
#include "support/fuzzsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

namespace {

QString dump(ConfigList *node)
{
    QString text = node->getName() + QLatin1Char('=') + node->getValue() + QLatin1Char('{');
    for (int i = 0; i < node->childCount(); ++i)
        text += dump(node->getChild(i));
    return text + QLatin1Char('}');
}

// Applies the object's own output to a fresh object of the kind: the output must come back.
template<typename T>
void roundTrip(T &object)
{
    std::unique_ptr<ConfigList> first(object.getConfig());
    ConfigList root(QStringLiteral("Engine"));
    root.addChild(object.getConfig());
    T fresh;
    fresh.setConfig(&root);
    std::unique_ptr<ConfigList> second(fresh.getConfig());
    fuzz::check(dump(first.get()) == dump(second.get()), "a written node does not read back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initQt();
    static QTemporaryDir dir(fuzz::scratchTemplate());
    fuzz::check(dir.isValid(), "temporary folder");
    const QString input = dir.filePath(QStringLiteral("config.xml"));
    {
        QFile file(input);
        fuzz::check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "write the input file");
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    ConfigList tree;
    if (!tree.read(input))
        return 0;

    MdiHistoryStrList history;
    history.setConfig(&tree);
    roundTrip(history);

    LaserManager laser;
    laser.setConfig(&tree);
    roundTrip(laser);

    KeyEventsManager keys;
    keys.setConfig(&tree);
    roundTrip(keys);
    return 0;
}

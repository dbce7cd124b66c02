/*
 * Checks two small stores that pass values between memory, signals and a ConfigList tree: the
 * single string of SimpleConfigManager and the recent-file list of GCodeFileManager. The tests
 * build trees by hand, feed them to setConfig and compare the getters and the caught signals with
 * what is expected. Steps within a test depend on the ones before, since a store keeps its state
 * and the signal counts are running totals. The file list is tried with real files in a temporary
 * folder, because a path whose file is missing is not taken in.
 */
#include "config/configlist.h"
#include "config/recentfiles.h"
#include "config/valuestore.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Puts the value node one level below the root, so setConfig has to look it up by name. The caller
// owns the returned root.
ConfigList *tree(const QString &name, const QString &value)
{
    auto *root = new ConfigList(QStringLiteral("Engine"), QString());
    root->addChild(new ConfigList(name, value));
    return root;
}

// The index i must be below spy.count(); QList::at does not accept an index out of range.
QStringList listOf(const QSignalSpy &spy, int i)
{
    return spy.at(i).at(0).value<QList<QString>>();
}

// A folder of existing G-code files named f0.nc, f1.nc, ...
struct Files
{
    // Removes the folder and its files when the Files object goes out of scope, so the paths are
    // good only within the test that made them.
    QTemporaryDir dir;
    QString make(int i)
    {
        const QString p = dir.filePath(QStringLiteral("f%1.nc").arg(i));
        QFile f(p);
        // Opening for writing creates the empty file. A second call with the same i gives the same
        // path again, which LoadingTrees relies on.
        f.open(QIODevice::WriteOnly);
        return p;
    }
};

} // namespace

TEST(SimpleConfigManager, LoadedValueOnlyFillsAnEmptyStore)
{
    SimpleConfigManager store(QStringLiteral("defaultDeviceMacString"));
    QSignalSpy changed(&store, &SimpleConfigManager::valueChangd_SIG);
    QSignalSpy answered(&store, &SimpleConfigManager::emitSimpleConfig_SIG);

    // Missing node keeps the empty value.
    std::unique_ptr<ConfigList> other(tree(QStringLiteral("lastGCodePathString"), QStringLiteral("/x")));
    store.setConfig(other.get());
    EXPECT_EQ(store.getSimpleConfig(), QString());

    store.setSimpleConfig_SLOT(QStringLiteral("AA:BB"));
    store.setSimpleConfig_SLOT(QStringLiteral("AA:BB")); // unchanged still announces
    EXPECT_EQ(changed.count(), 2);

    std::unique_ptr<ConfigList> loaded(tree(QStringLiteral("defaultDeviceMacString"), QStringLiteral("CC:DD")));
    store.setConfig(loaded.get());
    EXPECT_EQ(store.getSimpleConfig(), QStringLiteral("AA:BB"));

    // Clearing is the third announced change, and it makes the store empty again, so the tree that
    // was ignored above now fills it.
    store.setSimpleConfig_SLOT(QString());
    store.setConfig(loaded.get());
    EXPECT_EQ(store.getSimpleConfig(), QStringLiteral("CC:DD"));
    EXPECT_EQ(changed.count(), 3); // loading emits nothing

    store.requestSimpleConfig_SLOT();
    ASSERT_EQ(answered.count(), 1);
    EXPECT_EQ(answered.at(0).at(0).toString(), QStringLiteral("CC:DD"));

    // The node is handed over to the caller, so the test has to delete it.
    std::unique_ptr<ConfigList> node(store.getConfig());
    EXPECT_EQ(node->getName(), QStringLiteral("defaultDeviceMacString"));
    EXPECT_EQ(node->getValue(), QStringLiteral("CC:DD"));
    EXPECT_EQ(node->childCount(), 0);
    EXPECT_EQ(store.getConfigName(), QStringLiteral("none"));
}

TEST(GCodeFileManager, RecordingRules)
{
    Files files;
    GCodeFileManager m;
    QSignalSpy spy(&m, &GCodeFileManager::lastUsedGCodeList_SIG);

    // The folder exists and only the file is missing, so it is the file itself that decides.
    m.addNewLastUsedGCodeFile_SLOT(files.dir.filePath(QStringLiteral("missing.nc")));
    EXPECT_EQ(spy.count(), 0);

    QStringList paths;
    for (int i = 0; i < 11; ++i)
        paths << files.make(i);
    m.addNewLastUsedGCodeFile_SLOT(paths[0]);
    m.addNewLastUsedGCodeFile_SLOT(paths[1]);
    m.addNewLastUsedGCodeFile_SLOT(paths[2]);
    EXPECT_EQ(m.getFiles(), (QList<QString>{paths[2], paths[1], paths[0]}));
    EXPECT_EQ(spy.count(), 3);

    m.addNewLastUsedGCodeFile_SLOT(paths[2]); // already first: no change, no signal
    EXPECT_EQ(spy.count(), 3);

    m.addNewLastUsedGCodeFile_SLOT(paths[0]); // third moves to the front
    EXPECT_EQ(m.getFiles(), (QList<QString>{paths[0], paths[2], paths[1]}));
    EXPECT_EQ(spy.count(), 4);

    // The list holds three paths here, 0, 2 and 1. Eight more make eleven, one over the limit of
    // ten, so the last one, paths[1], falls out.
    for (int i = 3; i < 11; ++i)
        m.addNewLastUsedGCodeFile_SLOT(paths[i]);
    EXPECT_EQ(m.getFiles().size(), 10);
    EXPECT_EQ(m.getFiles().first(), paths[10]);
    EXPECT_FALSE(m.getFiles().contains(paths[1])); // the oldest was dropped
    EXPECT_EQ(listOf(spy, spy.count() - 1), m.getFiles());
}

TEST(GCodeFileManager, LoadingTrees)
{
    Files files;
    const QString a = files.make(0), c = files.make(2);
    const QString gone = files.dir.filePath(QStringLiteral("gone.nc"));

    // Builds Engine > gCodeFileManager > "values" and "value_N". A null count leaves "values" out
    // altogether, which is a different case from a count that cannot be read as a number.
    auto node = [](const QString &count, const QList<QPair<int, QString>> &entries) {
        auto *root = new ConfigList(QStringLiteral("Engine"), QString());
        auto *n = new ConfigList(QStringLiteral("gCodeFileManager"), QString());
        if (!count.isNull())
            n->addChild(new ConfigList(QStringLiteral("values"), count));
        for (const auto &e : entries)
            n->addChild(new ConfigList(QStringLiteral("value_%1").arg(e.first), e.second));
        root->addChild(n);
        return std::unique_ptr<ConfigList>(root);
    };

    GCodeFileManager m;
    QSignalSpy spy(&m, &GCodeFileManager::lastUsedGCodeList_SIG);

    // Count 3 with entries 0 and 2 only, one of which no longer exists.
    auto t1 = node(QStringLiteral("3"), {{0, a}, {2, gone}});
    // Of the indexes 0 to 2, index 1 has no node and index 2 names a missing file. Both are
    // skipped without ending the load, and the whole load sends one signal.
    m.setConfig(t1.get());
    EXPECT_EQ(m.getFiles(), (QList<QString>{a}));
    EXPECT_EQ(spy.count(), 1);

    // A count that is not a number leaves the list but still announces it.
    auto t2 = node(QStringLiteral("abc"), {{0, c}});
    m.setConfig(t2.get());
    EXPECT_EQ(m.getFiles(), (QList<QString>{a}));
    EXPECT_EQ(spy.count(), 2);

    // Twenty entries load only the first ten; 258 is 2 modulo 256.
    QList<QPair<int, QString>> many;
    for (int i = 0; i < 20; ++i)
        many.append({i, files.make(i)});
    auto t3 = node(QStringLiteral("20"), many);
    m.setConfig(t3.get());
    EXPECT_EQ(m.getFiles().size(), 10);
    EXPECT_EQ(m.getFiles().last(), many[9].second);
    auto t4 = node(QStringLiteral("258"), many);
    m.setConfig(t4.get());
    EXPECT_EQ(m.getFiles().size(), 2);

    // No "values": an empty list. No node at all: unchanged, still announced.
    auto t5 = node(QString(), {{0, a}});
    m.setConfig(t5.get());
    EXPECT_TRUE(m.getFiles().isEmpty());
    m.addNewLastUsedGCodeFile_SLOT(c);
    ConfigList bare(QStringLiteral("Engine"), QString());
    // Taken after the file was added, which sends a signal of its own, so the difference below
    // belongs to the load alone.
    const int before = spy.count();
    m.setConfig(&bare);
    EXPECT_EQ(m.getFiles(), (QList<QString>{c}));
    EXPECT_EQ(spy.count(), before + 1);

    // Saved form, read back by another manager.
    std::unique_ptr<ConfigList> saved(m.getConfig());
    EXPECT_EQ(saved->getName(), QStringLiteral("gCodeFileManager"));
    ASSERT_EQ(saved->childCount(), 2);
    EXPECT_EQ(saved->getChild(0)->getValue(), QStringLiteral("1"));
    EXPECT_EQ(saved->getChild(1)->getName(), QStringLiteral("value_0"));
    GCodeFileManager other;
    // Here the gCodeFileManager node is passed itself, not a root above it, so setConfig has to
    // accept both forms.
    other.setConfig(saved.get());
    EXPECT_EQ(other.getFiles(), (QList<QString>{c}));
}

// The engine's keeper of the profile's "KeyEventsManager" node with the keyboard layer behind
// it: a node the engine's thread applies is applied on the GUI thread, what the keeper writes is
// what the layer holds (also after an edit on the key control page), and an assignment that
// swaps two defaults survives a write to a file and a read into a new program.
#include "keystestutil.h"

#include "keys/keycontrolpages.h"
#include "support/testutil.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

using namespace keystest;

namespace {

std::unique_ptr<ConfigList> tree(const QString &xml)
{
    auto root = std::make_unique<ConfigList>(QStringLiteral("Engine"));
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(xml)) << qPrintable(xml);
    root->addChild(configFromXml(doc.documentElement()));
    return root;
}

const char *const kSwapped = "<KeyEventsManager><Main_window><KeySequencesManager><Jog>"
                             "<X_plus>Left</X_plus><X_minus>Right</X_minus><A_plus>Ctrl+Bogus</A_plus>"
                             "<B_plus>F3</B_plus></Jog></KeySequencesManager></Main_window></KeyEventsManager>";

QKeySequence boundIn(KeyEventsRouter &router, const char *name)
{
    KeySequencesManager *store = router.getDialogKeyEventsManager(KeyEventParent::MainWindow)->getKeySequencesManager();
    for (const KeyFunctionId &id : store->getConfigurableKeyFunctions()) {
        if (id.getName() == QLatin1String(name))
            return store->getKeySequence(id);
    }
    return QKeySequence(QStringLiteral("F35"));
}

// Runs f in a thread of its own, as the engine's thread calls the keeper, while this thread
// keeps its event loop turning.
void inOtherThread(const std::function<void()> &f)
{
    std::unique_ptr<QThread> thread(QThread::create(f));
    thread->start();
    ASSERT_TRUE(testutil::waitUntil([&] { return thread->isFinished(); }, 30000));
    thread->wait();
}

class KeyKeeperTest : public ::testing::Test
{
protected:
    RecordingEngine engine;
    JogKeysOn jogKeys{&engine, false};
    KeyEventsManager keeper;
};

} // namespace

TEST_F(KeyKeeperTest, NodeFromTheEngineThreadAppliedOnTheGuiThreadAsOneSet)
{
    KeyEventsRouter router;
    router.attachToKeeper(&keeper);
    router.publish();
    const auto stored = tree(QString::fromLatin1(kSwapped));
    inOtherThread([&] { keeper.setConfig(stored.get()); });
    EXPECT_EQ(boundIn(router, "X +"), QKeySequence(Qt::Key_Left));
    EXPECT_EQ(boundIn(router, "X -"), QKeySequence(Qt::Key_Right));
    EXPECT_TRUE(boundIn(router, "A +").isEmpty()) << "an unreadable text falls back to the default (none)";
    EXPECT_EQ(boundIn(router, "B +"), QKeySequence(Qt::Key_F3));
    // What the keeper writes, read from the engine's thread, is what the layer holds.
    QString x, xMinus, y;
    inOtherThread([&] {
        x = keeper.getKeySequence(QStringLiteral("Main window"), QStringLiteral("Jog"), QStringLiteral("X +"));
        xMinus = keeper.getKeySequence(QStringLiteral("Main window"), QStringLiteral("Jog"), QStringLiteral("X -"));
        y = keeper.getKeySequence(QStringLiteral("Main window"), QStringLiteral("Jog"), QStringLiteral("Y +"));
    });
    EXPECT_EQ(x, QStringLiteral("Left"));
    EXPECT_EQ(xMinus, QStringLiteral("Right"));
    EXPECT_EQ(y, QStringLiteral("Up"));
}

TEST_F(KeyKeeperTest, SwappedSetSurvivesAWriteAndARead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.xml"));
    {
        KeyEventsRouter router;
        router.attachToKeeper(&keeper);
        const auto stored = tree(QString::fromLatin1(kSwapped));
        keeper.setConfig(stored.get());
        std::unique_ptr<ConfigList> root(new ConfigList(QStringLiteral("Engine")));
        root->addChild(keeper.getConfig());
        ASSERT_TRUE(root->write(file));
    }
    // A new program: its keeper reads the file before the layer joins.
    KeyEventsManager restarted;
    ConfigList read;
    ASSERT_TRUE(read.read(file));
    restarted.setConfig(&read);
    KeyEventsRouter router;
    router.attachToKeeper(&restarted);
    EXPECT_EQ(boundIn(router, "X +"), QKeySequence(Qt::Key_Left));
    EXPECT_EQ(boundIn(router, "X -"), QKeySequence(Qt::Key_Right));
    EXPECT_EQ(boundIn(router, "Y +"), QKeySequence(Qt::Key_Up));
    EXPECT_EQ(boundIn(router, "B +"), QKeySequence(Qt::Key_F3));
}

TEST_F(KeyKeeperTest, PageEditReachesWhatTheKeeperWrites)
{
    KeyEventsRouter router;
    router.attachToKeeper(&keeper);
    router.publish();
    KeyControlConfigWidget page(nullptr, &router);
    DialogKeyControlConfigWidget *window = page.windowPages().first();
    window->inform = [](QWidget *, const QString &, const QString &) {
    };
    KeySequenceSelectionWidget *cMinus = window->rows().last();
    ASSERT_EQ(cMinus->labelText(), QStringLiteral("Jog C -"));
    QTest::keyClick(cMinus->lineEdit(), Qt::Key_F2, Qt::AltModifier);
    EXPECT_EQ(keeper.getKeySequence(QStringLiteral("Main window"), QStringLiteral("Jog"), QStringLiteral("C -")),
              QStringLiteral("Alt+F2"));
    const std::unique_ptr<ConfigList> node(keeper.getConfig());
    const ConfigList *editor = node->findChild(QStringLiteral("GUI_editor"));
    ASSERT_NE(editor, nullptr);
    const ConfigList *editorGroups = editor->findChild(QStringLiteral("KeySequencesManager"));
    ASSERT_NE(editorGroups, nullptr);
    ASSERT_EQ(editorGroups->childCount(), 1);
    EXPECT_EQ(editorGroups->getChild(0)->getName(), QStringLiteral("Screen_manager"));
    EXPECT_EQ(editorGroups->getChild(0)->childCount(), 0);
}

TEST_F(KeyKeeperTest, WithoutTheLayerTheKeeperKeepsTheNodeAsStored)
{
    const auto stored = tree(QString::fromLatin1(kSwapped).replace(QLatin1String("Ctrl+Bogus"), QLatin1String("F4")));
    keeper.setConfig(stored.get());
    EXPECT_EQ(keeper.getKeySequence(QStringLiteral("Main window"), QStringLiteral("Jog"), QStringLiteral("A +")),
              QStringLiteral("F4"));
    // A router that joins later gets the stored set; one that leaves hands the keeper back its
    // own keeping.
    {
        KeyEventsRouter router;
        router.attachToKeeper(&keeper);
        EXPECT_EQ(boundIn(router, "A +"), QKeySequence(Qt::Key_F4));
    }
    const auto again = tree(QString::fromLatin1(kSwapped).replace(QLatin1String("Ctrl+Bogus"), QLatin1String("F6")));
    keeper.setConfig(again.get());
    EXPECT_EQ(keeper.getKeySequence(QStringLiteral("Main window"), QStringLiteral("Jog"), QStringLiteral("A +")),
              QStringLiteral("F6"));
}

TEST_F(KeyKeeperTest, NodeAsHeldNeverWaitsForTheGuiThread)
{
    KeyEventsRouter router;
    router.attachToKeeper(&keeper);
    router.publish();
    // The whole configuration as the engine writes and reads it back, while the GUI thread
    // waits for the engine's thread without turning its event loop.
    auto root = std::make_unique<ConfigList>(QStringLiteral("Engine"));
    root->addChild(keeper.getConfig());
    QElapsedTimer waited;
    waited.start();
    std::unique_ptr<QThread> thread(QThread::create([&] { keeper.setConfig(root.get()); }));
    thread->start();
    ASSERT_TRUE(thread->wait(8000));
    EXPECT_LT(waited.elapsed(), 5000);
    EXPECT_EQ(boundIn(router, "X +"), QKeySequence(Qt::Key_Right));
}

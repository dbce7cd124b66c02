#include "config/configlist.h"
#include "config/configmanager.h"
#include "config/datapaths.h"
#include "config/enginesink.h"
#include "config/recordingsink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "support/holdgate.h"
#include "support/testutil.h"

namespace {

// A configuration provider without an engine: hands out a small tree, records what it is given
// and lets a test hook into the moments when the manager calls it.
class FakeEngine : public ConfigProvider
{
public:
    FakeEngine() = default;

    ConfigList *getConfig() override
    {
        ++getConfigCalls;
        // A copy: a hook may clear itself while it runs.
        if (auto hook = onGetConfig)
            hook();
        auto *root = new ConfigList(QStringLiteral("Engine"), QString());
        auto *node = new ConfigList(QStringLiteral("fake"), QString());
        node->addChild(new ConfigList(QStringLiteral("value"), value));
        root->addChild(node);
        return root;
    }
    void applyConfig(ConfigList *config) override
    {
        ++applyCalls;
        const ConfigList *node = config->findChild(QStringLiteral("fake"));
        appliedValue = node && node->findChild(QStringLiteral("value"))
                               ? node->findChild(QStringLiteral("value"))->getValue()
                               : QString();
        if (auto hook = onApply)
            hook();
    }
    bool isConnected() const override { return connected; }

    bool connected = false;
    QString value = QStringLiteral("written");
    QString appliedValue;
    int getConfigCalls = 0;
    int applyCalls = 0;
    std::function<void()> onApply;
    std::function<void()> onGetConfig;
};

class ConfigManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setCurrentProfileName(QStringLiteral("Mill"));
        QDir().mkpath(profileDir());
        path = profileConfigPath();
        // The writes' file work, counted as it begins (on the pool).
        ConfigManager::writeHoldPoint().set([this] { ++writes; });
    }
    void TearDown() override
    {
        ConfigManager::writeHoldPoint().clear();
        setCurrentProfileName(QString());
    }

    void writeProfile(const QString &value)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("<Engine>\n <fake>\n  <value>%1</value>\n </fake>\n</Engine>\n").arg(value).toUtf8());
    }
    QByteArray fileContent() const { return testutil::readFile(path); }
    QTimer *writeTimer(ConfigManager &m) { return m.findChild<QTimer *>(QStringLiteral("writeTimer")); }

    // A successful read while connected: writes are allowed from here on.
    void loadConnected(ConfigManager &m)
    {
        writeProfile(QStringLiteral("fromFile"));
        engine.connected = true;
        m.setWritesBlocked(false);
        ASSERT_TRUE(m.readConfig());
        ASSERT_TRUE(m.isConfigLoaded());
    }

    testutil::TempDataRoot root;
    FakeEngine engine;
    QString path;
    std::atomic<int> writes{0};
};

} // namespace

TEST_F(ConfigManagerTest, WritesAreRefusedUntilAReadSucceedsWhileConnected)
{
    ConfigManager m(&engine);
    EXPECT_TRUE(m.isWritesBlocked());
    EXPECT_FALSE(m.isConfigLoaded());
    writeProfile(QStringLiteral("original"));
    const QByteArray before = fileContent();

    // Connected and unblocked, but nothing read yet.
    engine.connected = true;
    m.setWritesBlocked(false);
    EXPECT_FALSE(m.writeConfig_SLOT());
    EXPECT_EQ(fileContent(), before);

    // A read that fails (file missing) leaves writes refused and applies nothing.
    QFile::remove(path);
    EXPECT_FALSE(m.readConfig());
    EXPECT_EQ(engine.applyCalls, 0);
    EXPECT_FALSE(m.isConfigLoaded());
    EXPECT_FALSE(m.writeConfig_SLOT());
    EXPECT_FALSE(QFileInfo::exists(path));

    // A read that succeeds while disconnected applies the file but still refuses writes.
    writeProfile(QStringLiteral("original"));
    engine.connected = false;
    EXPECT_TRUE(m.readConfig());
    EXPECT_EQ(engine.applyCalls, 1);
    EXPECT_EQ(engine.appliedValue, QStringLiteral("original"));
    EXPECT_FALSE(m.isConfigLoaded());
    engine.connected = true;
    EXPECT_FALSE(m.writeConfig_SLOT());
    EXPECT_EQ(fileContent(), before);

    // Connected read: now a write goes through.
    EXPECT_TRUE(m.readConfig());
    EXPECT_TRUE(m.isConfigLoaded());
    EXPECT_TRUE(m.writeConfig_SLOT());
    EXPECT_TRUE(fileContent().contains("<value>written</value>"));
    EXPECT_EQ(m.getState(), ConfigManager::Inactive);
}

// The profile's name is cleared while its configuration is loaded (the profile selection opens):
// there is no file any more. A write, delayed or asked for, writes nothing, neither into the
// profiles folder ("profiles/config.xml" beside the profiles) nor the profile's file; a read of
// a file there applies nothing. Once a profile is current again, writes reach its file.
TEST_F(ConfigManagerTest, WithoutACurrentProfileNothingIsReadOrWritten)
{
    ConfigManager m(&engine);
    loadConnected(m);
    ASSERT_TRUE(m.isConfigLoaded());
    const QByteArray before = fileContent();
    const int applied = engine.applyCalls;
    setCurrentProfileName(QString());
    const QString stray = QDir(profilesDir()).filePath(QStringLiteral("config.xml"));

    EXPECT_FALSE(m.writeConfig_SLOT());
    m.scheduleWriteConfig_SLOT(0);
    EXPECT_TRUE(testutil::waitUntil([&] { return !m.isBusy(); }));
    EXPECT_FALSE(QFileInfo::exists(stray));
    EXPECT_EQ(fileContent(), before);
    EXPECT_EQ(QDir(profilesDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Mill"});

    ASSERT_TRUE(testutil::writeFile(stray, "<Engine><fake><value>stray</value></fake></Engine>\n"));
    EXPECT_FALSE(m.readConfig());
    EXPECT_EQ(engine.applyCalls, applied);
    EXPECT_EQ(m.getState(), ConfigManager::Inactive);

    setCurrentProfileName(QStringLiteral("Mill"));
    EXPECT_TRUE(m.readConfig());
    engine.value = QStringLiteral("again");
    EXPECT_TRUE(m.writeConfig_SLOT());
    EXPECT_TRUE(fileContent().contains("<value>again</value>"));
}

TEST_F(ConfigManagerTest, BlockingWritesAndTheWriteBlockFlag)
{
    ConfigManager m(&engine);
    loadConnected(m);

    // Blocking keeps the loaded flag; clearing the block re-enables writes without a read.
    m.setWritesBlocked(true);
    EXPECT_TRUE(m.isConfigLoaded());
    EXPECT_FALSE(m.writeConfig_SLOT());
    m.setWritesBlocked(false);
    EXPECT_TRUE(m.writeConfig_SLOT());

    // After blockWrites a timer that was running fires, but the write is refused; nothing is
    // written until the next connection's successful read.
    writeProfile(QStringLiteral("kept"));
    const QByteArray before = fileContent();
    m.scheduleWriteConfig_SLOT(20);
    m.blockWrites();
    EXPECT_FALSE(m.isConfigLoaded());
    EXPECT_TRUE(m.isWritesBlocked());
    const int calls = engine.getConfigCalls;
    ASSERT_TRUE(testutil::waitUntil([&] { return !writeTimer(m)->isActive(); }, 30000));
    EXPECT_EQ(engine.getConfigCalls, calls);
    m.setWritesBlocked(false);
    EXPECT_FALSE(m.writeConfig_SLOT());
    EXPECT_EQ(fileContent(), before);
}

TEST_F(ConfigManagerTest, SchedulingNeverPostponesAnEarlierDeadline)
{
    ConfigManager m(&engine);
    QTimer *timer = writeTimer(m);
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(m.isBusy());

    m.scheduleWriteConfig_SLOT(20000);
    EXPECT_TRUE(m.isBusy()); // only the timer runs
    Q_EMIT m.scheduleWriteConfig_SIG(60000);
    EXPECT_LE(timer->remainingTime(), 20000);
    m.scheduleWriteConfig_SLOT(100);
    EXPECT_LE(timer->remainingTime(), 100);
    m.stopWriteTimer();
    EXPECT_FALSE(m.isBusy());
}

TEST_F(ConfigManagerTest, ScheduledWriteFiresOnceForABurst)
{
    ConfigManager m(&engine);
    loadConnected(m);
    const int calls = engine.getConfigCalls;
    for (int i = 0; i < 20; ++i)
        Q_EMIT m.scheduleWriteConfig_SIG(30);
    ASSERT_TRUE(testutil::waitUntil([&] { return !m.isBusy(); }, 30000));
    EXPECT_EQ(engine.getConfigCalls, calls + 1);
    EXPECT_TRUE(fileContent().contains("<value>written</value>"));
}

TEST_F(ConfigManagerTest, WriteAskedDuringReadRunsAfterTheReadAppliedTheFile)
{
    ConfigManager m(&engine);
    loadConnected(m);
    writeProfile(QStringLiteral("second"));

    // Asked from within the read (while the tree is applied): deferred, not refused for good.
    bool immediate = true;
    QStringList order;
    engine.onApply = [&] {
        order << QStringLiteral("apply");
        m.scheduleWriteConfig_SLOT(60000);
        immediate = m.writeConfig_SLOT();
    };
    ConfigManager::writeHoldPoint().set([&] { order << QStringLiteral("write"); });
    EXPECT_TRUE(m.readConfig());
    EXPECT_FALSE(immediate);
    EXPECT_EQ(order, (QStringList{QStringLiteral("apply"), QStringLiteral("write")}));
    EXPECT_FALSE(writeTimer(m)->isActive());
    EXPECT_TRUE(fileContent().contains("<value>written</value>"));
    EXPECT_EQ(engine.appliedValue, QStringLiteral("second"));
}

namespace {

// Holds the global pool at one busy thread, so a file task queues behind it and the manager
// waits in its local event loop until the test lets the pool go.
class HeldPool
{
public:
    HeldPool()
    {
        initGlobalThreadPool();
        m_pool->waitForDone(5000);
        m_oldMax = m_pool->maxThreadCount();
        m_pool->setMaxThreadCount(1);
        QSemaphore *gate = &m_gate;
        QtConcurrent::run(m_pool, [gate] { gate->acquire(); });
        held = testutil::waitUntil([this] { return m_pool->activeThreadCount() == 1; }, 5000);
    }
    ~HeldPool()
    {
        letGo();
        m_pool->waitForDone(5000);
        m_pool->setMaxThreadCount(m_oldMax);
    }
    void letGo()
    {
        if (!m_released.exchange(true))
            m_gate.release();
    }
    bool held = false;

private:
    QThreadPool *m_pool = QThreadPool::globalInstance();
    QSemaphore m_gate;
    std::atomic<bool> m_released{false};
    int m_oldMax = 0;
};

} // namespace

TEST_F(ConfigManagerTest, CallsArrivingWhileTheFileWorkWaitsOnThePool)
{
    ConfigManager m(&engine);
    loadConnected(m);

    // A write queued while the read's file task waits: held pending, done after the read.
    {
        HeldPool pool;
        ASSERT_TRUE(pool.held);
        int stateDuringCall = -1;
        bool writeResult = true;
        QTimer::singleShot(0, &m, [&] {
            stateDuringCall = m.getState();
            writeResult = m.writeConfig_SLOT();
            pool.letGo();
        });
        const int before = writes;
        EXPECT_TRUE(m.readConfig());
        EXPECT_EQ(stateDuringCall, ConfigManager::Reading);
        EXPECT_FALSE(writeResult);
        EXPECT_EQ(writes, before + 1);
        EXPECT_EQ(m.getState(), ConfigManager::Inactive);
    }

    // A read queued while the write's file task waits: done after the write, from its file.
    {
        HeldPool pool;
        ASSERT_TRUE(pool.held);
        int stateDuringCall = -1;
        bool readResult = true;
        QTimer::singleShot(0, &m, [&] {
            stateDuringCall = m.getState();
            readResult = m.readConfig();
            pool.letGo();
        });
        const int applies = engine.applyCalls;
        engine.value = QStringLiteral("queued");
        EXPECT_TRUE(m.writeConfig_SLOT());
        EXPECT_EQ(stateDuringCall, ConfigManager::Writing);
        EXPECT_FALSE(readResult);
        EXPECT_EQ(engine.applyCalls, applies + 1);
        EXPECT_EQ(engine.appliedValue, QStringLiteral("queued"));
        EXPECT_TRUE(m.isConfigLoaded());
    }
}

TEST_F(ConfigManagerTest, ReadAskedDuringWriteRunsAfterTheWrite)
{
    ConfigManager m(&engine);
    loadConnected(m);
    const int applies = engine.applyCalls;

    bool immediate = true;
    engine.onGetConfig = [&] {
        engine.onGetConfig = nullptr;
        immediate = m.readConfig();
    };
    engine.value = QStringLiteral("fresh");
    EXPECT_TRUE(m.writeConfig_SLOT());
    EXPECT_FALSE(immediate);
    // The pending read ran after the write and applied what the write had saved.
    EXPECT_EQ(engine.applyCalls, applies + 1);
    EXPECT_EQ(engine.appliedValue, QStringLiteral("fresh"));
    EXPECT_TRUE(m.isConfigLoaded());
}

TEST_F(ConfigManagerTest, AReadDuringAReadIsDropped)
{
    ConfigManager m(&engine);
    loadConnected(m);

    bool nestedRead = true;
    int nestedApplies = 0;
    engine.onApply = [&] {
        ++nestedApplies;
        engine.onApply = nullptr;
        nestedRead = m.readConfig();
    };
    EXPECT_TRUE(m.readConfig());
    EXPECT_FALSE(nestedRead);
    EXPECT_EQ(nestedApplies, 1);
    // The nested call cleared the loaded flag at its start; a read in progress ignores that
    // and the outer read sets it again because it succeeded while connected.
    EXPECT_TRUE(m.isConfigLoaded());
}

// A write asked for while another write's file work runs (a disconnection's save during the
// write timer's): it waits for that file work to end, so the two never share the file, and then
// writes the values in force, so what changed after the first write took its values is not lost.
TEST_F(ConfigManagerTest, AWriteDuringAWriteRunsAfterItsFileWorkWithTheValuesInForce)
{
    ConfigManager m(&engine);
    loadConnected(m);
    const int calls = engine.getConfigCalls;
    engine.value = QStringLiteral("first");
    testutil::HoldGate gate(ConfigManager::writeHoldPoint());
    bool nestedWrite = false;
    bool heldWhenTaken = true;
    QObject context;
    // Runs inside the first write's wait, once its file work is held.
    QTimer::singleShot(0, &context, [&] {
        ASSERT_TRUE(gate.waitHeld(30000));
        engine.value = QStringLiteral("second");
        engine.onGetConfig = [&] {
            heldWhenTaken = gate.isHeld();
        };
        // Let go only while the second write waits.
        QMetaObject::invokeMethod(
                &context, [&] { gate.release(); }, Qt::QueuedConnection);
        nestedWrite = m.writeConfig_SLOT();
    });
    EXPECT_TRUE(m.writeConfig_SLOT());
    EXPECT_TRUE(nestedWrite);
    EXPECT_FALSE(heldWhenTaken) << "the second write took its values while the first one's file work ran";
    EXPECT_EQ(engine.getConfigCalls, calls + 2);
    ConfigList read(QStringLiteral("Engine"));
    ASSERT_TRUE(read.read(path));
    const ConfigList *node = read.findChild(QStringLiteral("fake"));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->findChild(QStringLiteral("value")), nullptr);
    EXPECT_EQ(node->findChild(QStringLiteral("value"))->getValue(), QStringLiteral("second"));
    EXPECT_EQ(m.getState(), ConfigManager::Inactive);
}

TEST_F(ConfigManagerTest, DisconnectionDuringAReadBlocksAtOnceAndNothingIsWritten)
{
    // The engine's disconnection can run while a read waits for its file work; blocking writes
    // then must not wait for that read (it is further down the same stack), only for its file
    // work, which has ended by then.
    ConfigManager m(&engine);
    loadConnected(m);
    writeProfile(QStringLiteral("onDisk"));
    const QByteArray before = fileContent();
    const int writesBefore = writes;
    engine.onApply = [&] {
        engine.onApply = nullptr;
        m.scheduleWriteConfig_SLOT(60000);
        m.writeConfig_SLOT(); // pending behind the read
        engine.connected = false;
        m.blockWrites();
    };
    EXPECT_TRUE(m.readConfig());
    EXPECT_EQ(m.getState(), ConfigManager::Inactive);
    EXPECT_TRUE(m.isWritesBlocked());
    EXPECT_FALSE(m.isConfigLoaded());
    EXPECT_EQ(writes, writesBefore);
    EXPECT_EQ(fileContent(), before);
}

// ---------------------------------------------------------------------------------------------
// Changes made while writes are refused survive the next read

namespace {

// The leaf at a '/'-joined path of first children of each name, or null.
ConfigList *configLeaf(ConfigList *tree, const QString &path)
{
    ConfigList *node = tree;
    for (const QString &name : path.split(QLatin1Char('/'))) {
        ConfigList *next = nullptr;
        for (int i = 0; node && i < node->childCount() && !next; ++i) {
            if (node->getChild(i)->getName() == name)
                next = node->getChild(i);
        }
        node = next;
    }
    return node;
}

// A provider that holds its settings as the engine does: what a read applies is what is in force
// (what its getConfig hands out); "machine/axes" is built anew by each connection and never
// carried.
class SettingsEngine : public ConfigProvider
{
public:
    SettingsEngine() : inForce(new ConfigList(QStringLiteral("Engine"))) { }
    ConfigList *getConfig() override { return inForce->copy(); }
    void applyConfig(ConfigList *config) override { inForce.reset(config->copy()); }
    bool isConnected() const override { return connected; }
    QList<QStringList> uncarriedNodes() const override { return {{QStringLiteral("machine"), QStringLiteral("axes")}}; }

    QString value(const QString &path) const
    {
        const ConfigList *leaf = configLeaf(inForce.get(), path);
        return leaf ? leaf->getValue() : QStringLiteral("(none)");
    }
    void set(const QString &path, const QString &v) { configLeaf(inForce.get(), path)->setValue(v); }

    std::unique_ptr<ConfigList> inForce;
    bool connected = false;
};

const char kSettingsFile[] = "<Engine>\n"
                             " <settings>\n  <jogSpeed>10</jogSpeed>\n  <fro>100</fro>\n </settings>\n"
                             " <recent>\n  <file>a.nc</file>\n  <file>b.nc</file>\n </recent>\n"
                             " <machine>\n  <axes>\n   <axis_0>\n    <speed>10</speed>\n   </axis_0>\n  </axes>\n"
                             "  <dereference>false</dereference>\n </machine>\n"
                             "</Engine>\n";

class CarriedChangesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setCurrentProfileName(QStringLiteral("Mill"));
        QDir().mkpath(profileDir());
        ASSERT_TRUE(testutil::writeFile(profileConfigPath(), kSettingsFile));
        ConfigManager::writeHoldPoint().set([this] { ++writes; });
    }
    void TearDown() override
    {
        ConfigManager::writeHoldPoint().clear();
        setCurrentProfileName(QString());
    }
    // The file's value at a path.
    QString inFile(const QString &path)
    {
        ConfigList tree(QStringLiteral("Engine"));
        if (!tree.read(profileConfigPath()))
            return QStringLiteral("(unread)");
        const ConfigList *leaf = configLeaf(&tree, path);
        return leaf ? leaf->getValue() : QStringLiteral("(none)");
    }
    int recentInFile()
    {
        ConfigList tree(QStringLiteral("Engine"));
        const ConfigList *recent
                = tree.read(profileConfigPath()) ? configLeaf(&tree, QStringLiteral("recent")) : nullptr;
        return recent ? recent->childCount() : -1;
    }
    // As a connection reads: writes allowed, connected.
    bool connectAndRead(ConfigManager &m)
    {
        engine.connected = true;
        m.setWritesBlocked(false);
        return m.readConfig();
    }
    void disconnect(ConfigManager &m)
    {
        m.writeConfig_SLOT();
        engine.connected = false;
        m.blockWrites();
    }

    testutil::TempDataRoot root;
    SettingsEngine engine;
    std::atomic<int> writes{0};
};

} // namespace

// The operator's start without a controller (the Python check failed, or the controller selection
// was cancelled): the settings read from the file, changed, a write refused; then the connection
// reads the file again. The changes stand over the file's values, the file's own changes made
// meanwhile elsewhere stand too, the axes the connection built take the file's values, and the
// read writes the file at once.
TEST_F(CarriedChangesTest, ChangesBeforeAConnectionSurviveItsReadAndAreWrittenAtOnce)
{
    ConfigManager m(&engine);
    ASSERT_TRUE(m.readConfig());
    EXPECT_FALSE(m.hasUnsavedChanges());
    engine.set(QStringLiteral("settings/jogSpeed"), QStringLiteral("25"));
    engine.set(QStringLiteral("machine/dereference"), QStringLiteral("true"));
    configLeaf(engine.inForce.get(), QStringLiteral("recent"))
            ->addChild(new ConfigList(QStringLiteral("file"), QStringLiteral("c.nc")));
    EXPECT_TRUE(m.hasUnsavedChanges());
    EXPECT_FALSE(m.writeConfig_SLOT());
    EXPECT_EQ(writes, 0);
    // Another hand changes the file's FRO; the connection builds its axes with built-in values.
    QByteArray file = QByteArray(kSettingsFile).replace("<fro>100</fro>", "<fro>90</fro>");
    ASSERT_TRUE(testutil::writeFile(profileConfigPath(), file));
    engine.set(QStringLiteral("machine/axes/axis_0/speed"), QStringLiteral("0"));

    ASSERT_TRUE(connectAndRead(m));
    EXPECT_EQ(engine.value(QStringLiteral("settings/jogSpeed")), QStringLiteral("25"));
    EXPECT_EQ(engine.value(QStringLiteral("machine/dereference")), QStringLiteral("true"));
    EXPECT_EQ(configLeaf(engine.inForce.get(), QStringLiteral("recent"))->childCount(), 3);
    EXPECT_EQ(engine.value(QStringLiteral("settings/fro")), QStringLiteral("90"));
    EXPECT_EQ(engine.value(QStringLiteral("machine/axes/axis_0/speed")), QStringLiteral("10"));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(inFile(QStringLiteral("settings/jogSpeed")), QStringLiteral("25"));
    EXPECT_EQ(inFile(QStringLiteral("machine/dereference")), QStringLiteral("true"));
    EXPECT_EQ(inFile(QStringLiteral("settings/fro")), QStringLiteral("90"));
    EXPECT_EQ(recentInFile(), 3);
    EXPECT_FALSE(m.hasUnsavedChanges());

    // A later read of the written file carries nothing.
    ASSERT_TRUE(connectAndRead(m));
    EXPECT_EQ(writes, 1);
}

// Changes between two connections (after a disconnection's write) are carried the same way; a
// change taken back before the read carries nothing; a read that fails (the file unreadable)
// keeps them for the next one; a profile change forgets them, as does another profile's read.
TEST_F(CarriedChangesTest, BetweenConnectionsThroughAFailedReadAndNotAcrossProfiles)
{
    ConfigManager m(&engine);
    ASSERT_TRUE(connectAndRead(m));
    disconnect(m);
    const int afterDisconnection = writes;
    EXPECT_GE(afterDisconnection, 1);

    // Changed and changed back: the next connection writes nothing.
    engine.set(QStringLiteral("settings/fro"), QStringLiteral("80"));
    engine.set(QStringLiteral("settings/fro"), QStringLiteral("100"));
    EXPECT_FALSE(m.hasUnsavedChanges());
    ASSERT_TRUE(connectAndRead(m));
    EXPECT_EQ(writes, afterDisconnection);
    disconnect(m);

    // Changed while disconnected; the connection's read fails; the next one carries the change.
    engine.set(QStringLiteral("settings/fro"), QStringLiteral("70"));
    const QByteArray kept = testutil::readFile(profileConfigPath());
    ASSERT_TRUE(QFile::remove(profileConfigPath()));
    const int beforeFailure = writes;
    EXPECT_FALSE(connectAndRead(m));
    EXPECT_EQ(writes, beforeFailure);
    disconnect(m);
    ASSERT_TRUE(testutil::writeFile(profileConfigPath(), kept));
    ASSERT_TRUE(connectAndRead(m));
    EXPECT_EQ(engine.value(QStringLiteral("settings/fro")), QStringLiteral("70"));
    EXPECT_EQ(inFile(QStringLiteral("settings/fro")), QStringLiteral("70"));
    disconnect(m);

    // Forgotten: the profile changed (or its backup was restored).
    engine.set(QStringLiteral("settings/fro"), QStringLiteral("60"));
    m.forgetUnsavedChanges();
    EXPECT_FALSE(m.hasUnsavedChanges());
    ASSERT_TRUE(connectAndRead(m));
    EXPECT_EQ(engine.value(QStringLiteral("settings/fro")), QStringLiteral("70"));
    disconnect(m);

    // Another profile's file is not given this one's changes.
    engine.set(QStringLiteral("settings/fro"), QStringLiteral("50"));
    setCurrentProfileName(QStringLiteral("Lathe"));
    QDir().mkpath(profileDir());
    ASSERT_TRUE(testutil::writeFile(profileConfigPath(), kSettingsFile));
    ASSERT_TRUE(connectAndRead(m));
    EXPECT_EQ(engine.value(QStringLiteral("settings/fro")), QStringLiteral("100"));
    EXPECT_EQ(inFile(QStringLiteral("settings/fro")), QStringLiteral("100"));
}

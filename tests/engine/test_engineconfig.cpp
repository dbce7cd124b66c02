/*
 * Runs a real Engine against profile files under a data root made for each test, and checks what
 * it reads, writes, refuses and reports. Most tests write a small XML profile, read it through
 * connectAndRead, act through the engine's signals or slots, then look at the file's bytes, at
 * signal spies or at a second engine. The current profile name is process-wide state that decides
 * which folder and file are used, so the fixture sets and resets it around each test. Results are
 * mostly checked right after an emit, which needs the connected handlers to run synchronously.
 */
#include "config/backupmanager.h"
#include "config/configlist.h"
#include "config/configmanager.h"
#include "config/configuration.h"
#include "config/datapaths.h"
#include "config/passwordsmanager.h"
#include "config/recentfiles.h"
#include "config/valuestore.h"
#include "engine/engine.h"
#include "scripting/kestrindebugger.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <QDeadlineTimer>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "support/testutil.h"

namespace {

// The real components with a controller connection the test decides.
class TestEngine : public Engine
{
public:
    // The components are created in this constructor's body, after the members below have their
    // initial values. A virtual call made from createObjects therefore already reaches the
    // overrides here and finds connected true and onGetConfig empty.
    TestEngine() { createObjects(); }
    bool isConnected() const override { return connected; }
    // Lets a test run code at the moment the configuration tree is asked for. The hook is moved
    // out of the way before it is called: it fires once, a hook that leads back into getConfig
    // does not recurse without end, and the local copy keeps the callable alive while it runs. The
    // caller owns the returned tree.
    ConfigList *getConfig() override
    {
        if (auto hook = onGetConfig) {
            onGetConfig = nullptr;
            hook();
        }
        return Engine::getConfig();
    }
    bool connected = true;
    std::function<void()> onGetConfig;
};

class EngineConfigTest : public ::testing::Test
{
protected:
    // The name has to be set before the folder is made, because profileDir() follows the current
    // profile name.
    void SetUp() override
    {
        setCurrentProfileName(QStringLiteral("Router"));
        QDir().mkpath(profileDir());
    }
    // Some tests leave another profile selected, and the name outlives the fixture object, so it
    // is cleared here for the next test.
    void TearDown() override { setCurrentProfileName(QString()); }

    // A failed ASSERT_TRUE returns from this helper only. The calling test is marked failed but
    // carries on with its next line.
    void writeProfile(const QByteArray &xml) { ASSERT_TRUE(testutil::writeFile(profileConfigPath(), xml)); }

    // Reads the profile as the engine does after a connection.
    static bool connectAndRead(TestEngine &e)
    {
        // Writes are unblocked first, so the state after the call tells how the read went: a
        // successful read leaves them open, a failed one blocks them again.
        e.getConfigManager()->setWritesBlocked(false);
        return e.readConfigurationFromXml_SLOT();
    }

    // Built anew for each test, before SetUp runs, and destroyed after TearDown, so paths below it
    // stay valid for the whole test body.
    testutil::TempDataRoot root;
};

} // namespace

TEST_F(EngineConfigTest, RootOnlyProfileStartsFromTheDefaults)
{
    // A root element without children counts as a valid profile: the read succeeds, the
    // configuration is marked as loaded and the settings hold their defaults. Other tests use the
    // same one-line file as their neutral starting point.
    TestEngine e;
    writeProfile("<Engine/>\n");
    ASSERT_TRUE(connectAndRead(e));
    const Configuration *c = e.getConfiguration();
    EXPECT_EQ(c->getDefaultFro(), 100);
    EXPECT_DOUBLE_EQ(c->getDefaultJogStep(), 0.1);
    EXPECT_EQ(c->getDefaultJogMode(), 0);
    EXPECT_DOUBLE_EQ(c->getDefaultPrecision(), 1.0);
    EXPECT_TRUE(c->getOffOutsInEstop());
    EXPECT_FALSE(e.getPasswordsManager()->hasPassword(PASSWORD_CONFIGURATION));
    EXPECT_FALSE(e.getPasswordsManager()->hasPassword(PASSWORD_GUI_EDITOR));
    EXPECT_TRUE(e.getConfigManager()->isConfigLoaded());
}

TEST_F(EngineConfigTest, ProfileFileOverridesTheDefaultsAndGapsKeepThem)
{
    // Settings are merged one by one, not section by section. The configuration section is present
    // but names two settings only: the feed override goes from 100 to 150 and the word STEP
    // becomes mode 1 instead of 0, while the jog step beside them stays at 0.1.
    TestEngine e;
    writeProfile("<Engine>\n <configuration>\n  <defaultFro>150</defaultFro>\n  <defaultJogMode>STEP</defaultJogMode>\n"
                 " </configuration>\n <defaultDeviceMacString>00:11:22:33:44:55</defaultDeviceMacString>\n</Engine>\n");
    ASSERT_TRUE(connectAndRead(e));
    const Configuration *c = e.getConfiguration();
    EXPECT_EQ(c->getDefaultFro(), 150);
    EXPECT_EQ(c->getDefaultJogMode(), 1);
    EXPECT_DOUBLE_EQ(c->getDefaultJogStep(), 0.1); // not in the file: default
    EXPECT_TRUE(c->getOffOutsInEstop());
    EXPECT_EQ(e.getDefaultDeviceMacStore()->getSimpleConfig(), QStringLiteral("00:11:22:33:44:55"));
}

TEST_F(EngineConfigTest, MissingFileIsReportedAndNeverOverwritten)
{
    TestEngine e;
    QSignalSpy warnings(&e, &Engine::warning_SIG);
    EXPECT_FALSE(connectAndRead(e));
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.at(0).at(0).toString(),
              QStringLiteral("Read configuration error. Use backup to restore configuration "
                             "(Configuration -> Backup -> LoadBackup)."));
    // connectAndRead had opened writes before the read failed, so this request checks that the
    // failure itself keeps the engine from creating a profile full of defaults where the file was
    // absent.
    Q_EMIT e.writeConfigurationToConfigXml_SIG();
    EXPECT_FALSE(QFile::exists(profileConfigPath()));
}

// A configuration file refused unread is said with its reason after the usual warning, and the
// read ends at once: a gigabyte file (sparse) and a pipe in its place, which would keep the read
// waiting for a writer (one comes after a bound, so that such a wait ends and fails the test).
TEST_F(EngineConfigTest, AFileRefusedUnreadIsSaidWithItsReason)
{
    // Both halves of the test use this one path, first for the oversized file and then for the
    // pipe, so the expected warning differs only in its last sentence.
    const QString path = profileConfigPath();
    const QString warning = QStringLiteral("Read configuration error. Use backup to restore configuration "
                                           "(Configuration -> Backup -> LoadBackup).\n")
                            + QDir::toNativeSeparators(path) + QStringLiteral(": ");
    {
        QFile f(path);
        // The 13 bytes are the root tag (8), the comment opener (4) and a space. resize then
        // extends the file to 1073741824 bytes, 16 times the limit of 64 MB, without writing the
        // rest. The XML comment is never closed, so a parser that did start would have to go
        // through the whole gigabyte.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("<Engine><!-- ") == 13 && f.resize(qint64(1) << 30));
    }
    {
        TestEngine e;
        QSignalSpy warnings(&e, &Engine::warning_SIG);
        EXPECT_FALSE(connectAndRead(e));
        ASSERT_EQ(warnings.count(), 1);
        EXPECT_EQ(warnings.at(0).at(0).toString(), warning + QStringLiteral("It is larger than the limit of 64 MB."));
    }
    // mkfifo fails if the name already exists, so the large file has to go first.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Written by the test thread and read by the helper thread, hence atomic.
    std::atomic<bool> done{false};
    // For 20 seconds the helper only polls the flag. After that it tries to open the pipe for
    // writing every 20 ms. With O_NONBLOCK the open fails at once when nobody is reading, so the
    // helper cannot hang itself. If a reader is waiting, the open succeeds and the close gives
    // that reader its end of file. From here to the join only EXPECT checks may be used: an ASSERT
    // would return with the thread still joinable, which ends the process.
    std::thread unblocker([&] {
        QDeadlineTimer bound(20000);
        while (!done) {
            if (bound.hasExpired()) {
                const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close(writer);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    TestEngine e;
    QSignalSpy warnings(&e, &Engine::warning_SIG);
    EXPECT_FALSE(connectAndRead(e));
    // The flag must be set before the join, as the helper's loop has no other way out. The join in
    // turn must come before path and done go out of scope, because the lambda holds references to
    // them.
    done = true;
    unblocker.join();
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.at(0).at(0).toString(),
              warning + QStringLiteral("It is not a regular file (a folder, a device or a pipe)."));
}

TEST_F(EngineConfigTest, SavedProfileCarriesDefaultsAndHashedPasswordsAndReadsBack)
{
    QString firstTool;
    {
        // The inner scope destroys this engine before the file is examined, so whatever the second
        // engine knows later can only have come through the profile file.
        TestEngine e;
        writeProfile("<Engine/>\n");
        ASSERT_TRUE(connectAndRead(e));
        e.getConfiguration()->setDefaultFro(175);
        Q_EMIT e.getPasswordsManager()->setPassword_SIG(PASSWORD_CONFIGURATION, QStringLiteral("Tk-Config!"));
        Q_EMIT e.setDefaultDeviceMac_SIG(QStringLiteral("AA:BB:CC:DD:EE:FF"));
        Q_EMIT e.writeConfigurationToConfigXml_SIG();
    }
    const QByteArray file = testutil::readFile(profileConfigPath());
    // A search of the raw bytes: the password text must not appear anywhere in the file, whichever
    // section it might have slipped into.
    EXPECT_FALSE(file.contains("Tk-Config!"));
    EXPECT_TRUE(file.contains("<PasswordsManager encrypted=\"true\">"));

    ConfigList saved(QStringLiteral("Engine"), QString());
    ASSERT_TRUE(saved.read(profileConfigPath()));
    const ConfigList *tools = saved.findChild(QStringLiteral("defaultValues"));
    ASSERT_NE(tools, nullptr);
    // The inner "interpreter" node is the first child of the outer one (a lookup by that name
    // would return the outer node itself).
    tools = tools->findChild(QStringLiteral("interpreter"))->getChild(0)->findChild(QStringLiteral("tools"));
    ASSERT_NE(tools, nullptr);
    // The profile on disk was a bare root, so the 255 tool entries come from the engine's defaults
    // and are written out in full.
    ASSERT_EQ(tools->childCount(), 255);
    EXPECT_EQ(saved.getChild(0)->getName(), QStringLiteral("params"));

    // A fresh engine closes the circle. 175 differs from the default of 100, so a value that was
    // silently dropped on the way would show.
    TestEngine again;
    ASSERT_TRUE(connectAndRead(again));
    EXPECT_EQ(again.getConfiguration()->getDefaultFro(), 175);
    EXPECT_TRUE(again.getPasswordsManager()->verifyPassword(PASSWORD_CONFIGURATION, QStringLiteral("Tk-Config!")));
    EXPECT_EQ(again.getDefaultDeviceMacStore()->getSimpleConfig(), QStringLiteral("AA:BB:CC:DD:EE:FF"));
}

TEST_F(EngineConfigTest, LegacyClearPasswordOpensAndIsHashedAtTheNextWrite)
{
    // An older profile: the enciphered section holds the password text itself.
    ConfigList legacy(QStringLiteral("Engine"), QString());
    auto *section = new ConfigList(QStringLiteral("PasswordsManager"), QString());
    // The flag has to be set before the write, which is what makes the section enciphered in the
    // file, as the engine expects to find it.
    section->setEncrypted(true);
    section->addChild(new ConfigList(QStringLiteral("configuration"), QString()));
    section->addChild(new ConfigList(QStringLiteral("guiEditor"), QStringLiteral("screens4me")));
    legacy.addChild(section);
    ASSERT_TRUE(legacy.write(profileConfigPath()));

    TestEngine e;
    ASSERT_TRUE(connectAndRead(e));
    EXPECT_FALSE(e.getPasswordsManager()->hasPassword(PASSWORD_CONFIGURATION));
    EXPECT_TRUE(e.getPasswordsManager()->verifyPassword(PASSWORD_GUI_EDITOR, QStringLiteral("screens4me")));

    // Opening the old profile accepts the clear text as it is. The conversion is checked after an
    // explicit write, called directly so that its result can be asserted.
    ASSERT_TRUE(e.getConfigManager()->writeConfig_SLOT());
    ConfigList saved(QStringLiteral("Engine"), QString());
    ASSERT_TRUE(saved.read(profileConfigPath()));
    // The value is taken from the parsed tree, not searched for in the file's bytes. The section
    // is enciphered there, so a search for the password would find nothing even if it had been
    // stored unhashed.
    const QString stored
            = saved.findChild(QStringLiteral("PasswordsManager"))->findChild(QStringLiteral("guiEditor"))->getValue();
    EXPECT_TRUE(PasswordsManager::isHashRecord(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("screens4me")));
}

TEST_F(EngineConfigTest, SavedParameterSchedulesAWriteAndProfileChangeNeedsEStop)
{
    TestEngine e;
    writeProfile("<Engine/>\n");
    ASSERT_TRUE(connectAndRead(e));
    EXPECT_FALSE(e.getConfigManager()->isBusy());
    // A changed parameter does not write at once: it starts the write timer, and the manager
    // counts as busy while that is pending.
    e.savedParamChanged_SLOT();
    EXPECT_TRUE(e.getConfigManager()->isBusy());
    // Cancels the pending write, which could otherwise change the file while the rest of the test
    // compares it.
    e.getConfigManager()->stopWriteTimer();

    QSignalSpy warnings(&e, &Engine::warning_SIG);
    QSignalSpy dialog(&e, &Engine::showProfilesDialog_SIG);
    // Outside the emergency stop the request must have no effect beyond the warning. Writes
    // staying open shows that the change was turned down before it touched the configuration
    // manager.
    e.setState_SLOT(Idle);
    Q_EMIT e.changeProfile_SIG(true);
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.at(0).at(0).toString(), QStringLiteral("Device is not in estop state."));
    EXPECT_FALSE(e.getConfigManager()->isWritesBlocked());

    // Without saving: the file is not written on the way out, and nothing is written later.
    e.getConfiguration()->setDefaultFro(222);
    // The snapshot is taken after 222 was set in memory only. Any write from here on would put
    // that value into the file and break the comparison at the end.
    const QByteArray before = testutil::readFile(profileConfigPath());
    e.setState_SLOT(EStop);
    Q_EMIT e.changeProfile_SIG(true);
    EXPECT_TRUE(e.getConfigManager()->isWritesBlocked());
    EXPECT_FALSE(e.getConfigManager()->isConfigLoaded());
    EXPECT_EQ(dialog.count(), 1);
    Q_EMIT e.writeConfigurationToConfigXml_SIG();
    EXPECT_EQ(testutil::readFile(profileConfigPath()), before);
}

TEST_F(EngineConfigTest, ProfileChangeSavesOnceAndNeverWritesTheNextProfilesFile)
{
    TestEngine e;
    writeProfile("<Engine/>\n");
    ASSERT_TRUE(connectAndRead(e));
    // Released on purpose, so that finding the signals held again after the profile change proves
    // that the change did it.
    e.getConfiguration()->setScreenSignalsHeld(false);
    e.getConfiguration()->setDefaultSro(42);
    // Kept now because profileConfigPath() follows the current profile and names another file once
    // the profile is switched.
    const QString routerFile = profileConfigPath();

    // The argument says whether to leave without saving: false writes the old profile first and
    // blocks writes afterwards, true would skip the write.
    e.changeProfile_SLOT(false);
    EXPECT_TRUE(testutil::readFile(routerFile).contains("<defaultSro>42</defaultSro>"));
    EXPECT_TRUE(e.getConfiguration()->getScreenSignalsHeld());
    EXPECT_TRUE(e.getConfigManager()->isWritesBlocked());

    // The operator picks another profile; late write requests of the old one change nothing.
    e.setProfile_SLOT(QStringLiteral("Plasma"));
    ASSERT_TRUE(QDir().mkpath(profileDir()));
    ASSERT_TRUE(testutil::writeFile(profileConfigPath(), "<Engine/>\n"));
    Q_EMIT e.writeConfigurationToConfigXml_SIG();
    // The emit before this one asks for a write at once, this one for a write after 20 ms. The
    // wait that follows gives the timer its chance to fire; comparing straight away would pass
    // even if the delayed write did happen.
    Q_EMIT e.getConfigManager()->scheduleWriteConfig_SIG(20);
    ASSERT_TRUE(testutil::waitUntil([&] { return !e.getConfigManager()->isBusy(); }, 30000));
    // An exact comparison is enough: a written profile would carry the full set of settings, among
    // them the old profile's 42.
    EXPECT_EQ(testutil::readFile(profileConfigPath()), QByteArray("<Engine/>\n"));
}

// Screens and the main window ask for a profile change without an argument: that form saves the
// old profile, and the short signature text can be connected to.
TEST_F(EngineConfigTest, ProfileChangeWithoutTheArgumentSavesTheProfile)
{
    TestEngine e;
    writeProfile("<Engine/>\n");
    ASSERT_TRUE(connectAndRead(e));
    e.getConfiguration()->setScreenSignalsHeld(false);
    e.getConfiguration()->setDefaultSro(37);
    e.setState_SLOT(EStop);
    // The spy watches the full signature, while the emit below leaves the argument out. A single
    // record holding false shows that the default was filled in and that one emit makes one
    // request.
    QSignalSpy requests(&e, SIGNAL(changeProfile_SIG(bool)));
    QSignalSpy dialog(&e, &Engine::showProfilesDialog_SIG);

    Q_EMIT e.changeProfile_SIG();
    ASSERT_EQ(requests.count(), 1);
    EXPECT_FALSE(requests.at(0).at(0).toBool());
    EXPECT_EQ(dialog.count(), 1);
    EXPECT_TRUE(testutil::readFile(profileConfigPath()).contains("<defaultSro>37</defaultSro>"));

    // Every member with a trailing default argument also answers to its short signature text.
    const QMetaObject *mo = e.metaObject();
    for (const char *signal : {"changeProfile_SIG()", "loadingGCodeFileStarted_SIG()"})
        EXPECT_NE(mo->indexOfSignal(signal), -1) << signal;
    for (const char *slot : {"updateView_SLOT(bool)", "pauseTrajectory_SLOT(bool)", "setLaserMode_SLOT(LaserMode)"})
        EXPECT_NE(mo->indexOfSlot(slot), -1) << slot;
}

TEST_F(EngineConfigTest, FailedReadEndsTheConnectionsWrites)
{
    TestEngine e;
    writeProfile("<Engine/>\n");
    ASSERT_TRUE(connectAndRead(e));
    // The file turns unreadable: the next read reports it and blocks writes, so the damaged
    // file is left for a restore from backup.
    writeProfile("<Engine><broken>\n");
    QSignalSpy warnings(&e, &Engine::warning_SIG);
    EXPECT_FALSE(e.readConfigurationFromXml_SLOT());
    EXPECT_EQ(warnings.count(), 1);
    EXPECT_TRUE(e.getConfigManager()->isWritesBlocked());
    // The block is lifted by hand, so it cannot be what protects the file here. The failed read
    // must have left the engine unwilling to write by itself, and the damaged bytes stay as they
    // were.
    e.getConfigManager()->setWritesBlocked(false);
    Q_EMIT e.writeConfigurationToConfigXml_SIG();
    EXPECT_EQ(testutil::readFile(profileConfigPath()), QByteArray("<Engine><broken>\n"));
}

TEST_F(EngineConfigTest, StopMakesTheExitBackupWritesOnceAndBlocks)
{
    TestEngine e;
    writeProfile("<Engine/>\n");
    ASSERT_TRUE(connectAndRead(e));
    e.getConfiguration()->setDefaultSro(42);
    // stop() is the whole shutdown in one call: it leaves one backup, writes the changed 42 to the
    // profile, and only then may writes be blocked, or the last changes would be lost.
    e.stop();
    EXPECT_TRUE(e.isStopped());
    EXPECT_EQ(BackupManager::getBackupDates().size(), 1);
    EXPECT_TRUE(testutil::readFile(profileConfigPath()).contains("<defaultSro>42</defaultSro>"));
    EXPECT_TRUE(e.getConfigManager()->isWritesBlocked());
    EXPECT_FALSE(e.getConfigManager()->isConfigLoaded());
    // After the stop getConfig still returns a tree that the caller must delete, but one without
    // children, and getParams returns null. Code that may run this late has to cope with both.
    std::unique_ptr<ConfigList> bare(e.getConfig());
    EXPECT_EQ(bare->childCount(), 0);
    EXPECT_EQ(e.getParams(), nullptr);
}

TEST_F(EngineConfigTest, ValueStoresAreReachedThroughTheEngine)
{
    // No profile is read in this test: the stores and the recent files list work on an engine that
    // has only been constructed.
    TestEngine e;
    QSignalSpy lastPath(&e, &Engine::emitLastGCodePath_SIG);
    e.getLastGCodePathStore()->setSimpleConfig_SLOT(QStringLiteral("/jobs/a.nc"));
    // The path is handed out by request and answer: this signal asks, and the engine replies with
    // emitLastGCodePath_SIG before the emit returns.
    Q_EMIT e.requestLastGCodePath_SIG();
    ASSERT_EQ(lastPath.count(), 1);
    EXPECT_EQ(lastPath.at(0).at(0).toString(), QStringLiteral("/jobs/a.nc"));

    const QString job = root.filePath(QStringLiteral("job.nc"));
    ASSERT_TRUE(testutil::writeFile(job, "G0 X0\n"));
    QSignalSpy recent(e.getGCodeFileManager(), &GCodeFileManager::lastUsedGCodeList_SIG);
    Q_EMIT e.addNewLastUsedGCodeFile_SIG(job);
    EXPECT_EQ(recent.count(), 1);
    EXPECT_EQ(e.getGCodeFileManager()->getFiles(), QList<QString>{job});
}

TEST_F(EngineConfigTest, ReloadAskedDuringAWriteRunsAfterItWithoutAWarning)
{
    TestEngine e;
    writeProfile("<Engine/>\n");
    ASSERT_TRUE(connectAndRead(e));
    QSignalSpy warnings(&e, &Engine::warning_SIG);
    // Starts as true so that the test also fails if the hook never runs.
    bool nested = true;
    // The write asks the engine for its tree, which puts this hook in the middle of it. A read
    // started there would replace the settings while they are being saved, so it has to return
    // false and wait.
    e.onGetConfig = [&] {
        nested = e.readConfigurationFromXml_SLOT();
    };
    // 260 is in memory before the write and therefore in the file when the postponed read runs.
    // Had that read seen the old bare root, the value would be back at 100.
    e.getConfiguration()->setDefaultFro(260);
    Q_EMIT e.writeConfigurationToConfigXml_SIG();
    EXPECT_FALSE(nested); // held back until the write had finished
    EXPECT_EQ(warnings.count(), 0);
    EXPECT_FALSE(e.getConfigManager()->isWritesBlocked());
    EXPECT_TRUE(e.getConfigManager()->isConfigLoaded()); // the held-back read ran and succeeded
    EXPECT_EQ(e.getConfiguration()->getDefaultFro(), 260);
}

TEST_F(EngineConfigTest, GeneralSettingSlotsForwardAndTheirSignalsAreRelayed)
{
    TestEngine e;
    Configuration *c = e.getConfiguration();
    // Each slot, the relayed signal and what the configuration then holds (clamped where it
    // clamps).
    const struct
    {
        // Name of the row, printed when one of its checks fails. Four rows pass a value outside
        // the range to show the clamping: 500 is stored as 300, -5 as 0, 150 as 100 and a jog step
        // of 0 as 0.000001.
        const char *name;
        std::function<void()> call;
        // Kept as signature text because the signals differ in their parameter types and could not
        // share one column as member pointers.
        const char *relayed;
        // Reads the value back from the configuration itself, wrapped in a QVariant so that int,
        // float and double rows fit one table. The units are cast to int on both sides to compare
        // as plain numbers.
        std::function<QVariant()> stored;
        QVariant expected;
    } cases[] = {
            {"fro", [&] { e.setDefaultFro_SLOT(500); }, SIGNAL(defaultFroChanged_SIG(int)),
             [c] { return QVariant(c->getDefaultFro()); }, 300},
            {"sro", [&] { e.setDefaultSro_SLOT(-5); }, SIGNAL(defaultSroChanged_SIG(int)),
             [c] { return QVariant(c->getDefaultSro()); }, 0},
            {"jog speed", [&] { e.setDefaultJogSpeed_SLOT(150.0f); }, SIGNAL(defaultJogSpeedChanged_SIG(float)),
             [c] { return QVariant(c->getDefaultJogSpeed()); }, 100.0f},
            {"jog step", [&] { e.setDefaultJogStep_SLOT(0.0); }, SIGNAL(defaultJogStepChanged_SIG(double)),
             [c] { return QVariant(c->getDefaultJogStep()); }, 0.000001},
            {"jog mode", [&] { e.setDefaultJogMode_SLOT(0); }, SIGNAL(defaultJogModeChanged_SIG(int)),
             [c] { return QVariant(c->getDefaultJogMode()); }, 0},
            {"feed rate", [&] { e.setDefaultFeedrate_SLOT(1200.0); }, SIGNAL(defaultFeedrateChanged_SIG(double)),
             [c] { return QVariant(c->getDefaultFeedrate()); }, 1200.0},
            {"spindle speed", [&] { e.setDefaultSpindleSpeed_SLOT(9000.0); },
             SIGNAL(defaultSpindleSpeedChanged_SIG(double)), [c] { return QVariant(c->getDefaultSpindleSpeed()); },
             9000.0},
            {"units", [&] { e.setDefaultUnits_SLOT(UNITS_INCH); }, SIGNAL(defaultUnitsChanged_SIG(UnitType)),
             [c] { return QVariant(int(c->getDefaultUnits())); }, int(UNITS_INCH)},
            {"precision", [&] { e.setDefaultPrecision_SLOT(0.001); }, SIGNAL(defaultPrecisionChanged_SIG(double)),
             [c] { return QVariant(c->getDefaultPrecision()); }, 0.001},
            {"graph velocity", [&] { e.setMaxGraphVelocity_SLOT(250.0); }, SIGNAL(maxGraphVelocityChanged_SIG(double)),
             [c] { return QVariant(c->getMaxGraphVelocity()); }, 250.0},
            {"z colour min", [&] { e.setZPointColorMin_SLOT(-3.0); }, SIGNAL(zPointColorMinChanged_SIG(double)),
             [c] { return QVariant(c->getZPointColorMin()); }, -3.0},
            {"z colour max", [&] { e.setZPointColorMax_SLOT(12.0); }, SIGNAL(zPointColorMaxChanged_SIG(double)),
             [c] { return QVariant(c->getZPointColorMax()); }, 12.0},
    };
    for (const auto &k : cases) {
        // A new spy for each row, created before the call, so the count of one belongs to that
        // slot alone.
        QSignalSpy relayed(&e, k.relayed);
        k.call();
        EXPECT_EQ(relayed.count(), 1) << k.name;
        EXPECT_EQ(k.stored(), k.expected) << k.name;
    }

    // Screen and dark mode: silent while held; the screen is published on request.
    QSignalSpy screens(&e, &Engine::screenChanged_SIG);
    QSignalSpy dark(&e, &Engine::forceDarkModeChanged_SIG);
    e.setScreen_SLOT(QStringLiteral("plasma"));
    e.setForceDarkMode_SLOT(true);
    EXPECT_EQ(screens.count(), 0);
    // Holding back signals does not hold back the setting: the new mode can already be read.
    EXPECT_TRUE(e.isDarkMode());
    e.openCurrentScreen_SLOT();
    ASSERT_EQ(screens.count(), 1);
    EXPECT_EQ(screens.at(0).at(0).toString(), QStringLiteral("plasma"));
    EXPECT_EQ(dark.count(), 1);

    // Once stopped the setting slots change nothing.
    e.stop();
    // 50 lies inside the allowed range and would be stored if the slot still forwarded. The value
    // stays at the 300 left by the first row of the table.
    e.setDefaultFro_SLOT(50);
    EXPECT_EQ(c->getDefaultFro(), 300);
}

TEST_F(EngineConfigTest, ProfileNameOutsideTheProfilesFolderIsRefusedWithAWarning)
{
    TestEngine e;
    QSignalSpy warnings(&e, &Engine::warning_SIG);
    // The name becomes part of a path, so one that climbs out with \"..\" is refused as a whole:
    // one warning, and the current profile stays selected.
    e.setProfile_SLOT(QStringLiteral("../elsewhere"));
    ASSERT_EQ(warnings.count(), 1);
    // Said in plain words; the chain of operations goes to the log.
    EXPECT_EQ(warnings.at(0).at(0).toString(), QStringLiteral("\"../elsewhere\" is no plain folder or file name."));
    EXPECT_EQ(currentProfileName(), QStringLiteral("Router"));

    e.setProfile_SLOT(QStringLiteral("Plasma"));
    EXPECT_EQ(currentProfileName(), QStringLiteral("Plasma"));
    EXPECT_EQ(warnings.count(), 1);
}

TEST_F(EngineConfigTest, TreeHoldsTheComponentsInTheFilesOrderAndTheStoppedEngineAnEmptyRoot)
{
    TestEngine e;
    std::unique_ptr<ConfigList> tree(e.getConfig());
    // Comparing the complete list of names catches a component that was dropped or added as well
    // as two that changed places.
    QStringList names;
    for (int i = 0; i < tree->childCount(); ++i)
        names << tree->getChild(i)->getName();
    // No device model or trajectory manager in this engine: the others keep their places
    // relative to each other.
    EXPECT_EQ(names, (QStringList{"params", "configuration", "interpreter", "pyActions", "debugger", "laserManager",
                                  "startTrajManager", "ExtMsgController", "PasswordsManager", "KeyEventsManager",
                                  "defaultValues", "jog", "froRegulator", "gCodeFileManager", "defaultDeviceMacString",
                                  "lastGCodePathString", "MdiHistoryStrList"}));
    EXPECT_EQ(tree->getName(), QStringLiteral("Engine"));
}

TEST_F(EngineConfigTest, DebugSwitchesRoundTripThroughTheProfileFile)
{
    // The debug switches are static and outlive the engines, so the earlier console setting is
    // remembered here and put back at the end.
    const bool consoleBefore = Kestrin::Debugger::isDebugInConsole();
    {
        TestEngine e;
        writeProfile("<Engine/>\n");
        ASSERT_TRUE(connectAndRead(e));
        QSignalSpy toFile(&e, &Engine::debugToFileChanged_SIG);
        QSignalSpy console(&e, &Engine::debugInConsoleChanged_SIG);
        e.setDebugToFile_SLOT(true);
        e.setDebugInConsole_SLOT(false);
        // The hub lives in its own thread; its change signals are relayed.
        ASSERT_TRUE(testutil::waitUntil([&] { return toFile.count() == 1 && console.count() == 1; }));
        EXPECT_TRUE(toFile.at(0).at(0).toBool());
        // Written while both switches differ from the values the second engine sets before its
        // read.
        e.writeConfigurationToConfigXml_SLOT();
    }
    Kestrin::Debugger::setLogFilePath(QString());
    {
        // Put back, then read from the file.
        TestEngine e;
        // Both switches are turned to the opposite of what was saved, and this has to happen
        // before the read. Otherwise the checks would pass on the state left over from the first
        // engine.
        e.setDebugToFile_SLOT(false);
        e.setDebugInConsole_SLOT(true);
        ASSERT_TRUE(connectAndRead(e));
        EXPECT_TRUE(Kestrin::Debugger::isDebugToFile());
        EXPECT_FALSE(Kestrin::Debugger::isDebugInConsole());
        // Clean-up for the tests that follow, which would otherwise inherit the switches read from
        // this profile.
        e.setDebugToFile_SLOT(false);
        e.setDebugInConsole_SLOT(consoleBefore);
    }
}

TEST_F(EngineConfigTest, ProfileSwitchAnnouncesItselfAndAReadOnRequestCompletes)
{
    TestEngine e;
    writeProfile("<Engine/>\n");
    QSignalSpy changed(&e, &Engine::profileChanged_SIG);
    QSignalSpy completed(&e, &Engine::setConfigFromXmlCompleted_SIG);
    QSignalSpy warnings(&e, &Engine::warning_SIG);
    // The fixture has already selected this very name, yet choosing it again is still announced.
    e.setProfile_SLOT(QStringLiteral("Router"));
    EXPECT_EQ(changed.count(), 1);
    // connectAndRead is not used here because this test calls a different read slot, so writes are
    // opened by hand.
    e.getConfigManager()->setWritesBlocked(false);
    EXPECT_TRUE(e.setConfigurationFromConfigXml_SLOT());
    EXPECT_EQ(completed.count(), 1);
    // A broken file: the warning and still the completion.
    writeProfile("<Engine><params>");
    // Completion is signalled after a failed read too, so whoever waits for it is not left
    // waiting. Success has to be judged by the return value or the warning, not by that signal.
    EXPECT_FALSE(e.setConfigurationFromConfigXml_SLOT());
    EXPECT_EQ(completed.count(), 2);
    ASSERT_EQ(warnings.count(), 1);
    // Only the beginning is compared, as a reason may follow the fixed sentence, as it does for
    // the refused files.
    EXPECT_TRUE(warnings.at(0).at(0).toString().startsWith(QStringLiteral("Read configuration error.")));
}

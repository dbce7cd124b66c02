// The engine while no profile is current (the profile selection is open, or a test's fixture has
// cleared the name): a dump, a configuration save and the exit backup have no profile to go to.
// They write nothing, neither into the profiles folder ("profiles/config.xml", "profiles/dbg")
// nor the data root's top ("dbg", "backup"), and the log or the engine's warning says why.
#include "enginerig.h"

#include "config/configlist.h"
#include "config/configmanager.h"
#include "config/profileoperations.h"
#include "scripting/kestrindebugger.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Every file and folder below the data root, relative, folders with a trailing "/", sorted.
QStringList noProfileRootEntries(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        out << (it.fileInfo().isDir() ? rel + QLatin1Char('/') : rel);
    }
    out.sort();
    return out;
}

// The profile's configuration with the program's log file on, so that what the engine's
// threads log can be read back.
void noProfileWriteLoggingProfile()
{
    ConfigList tree(QStringLiteral("Engine"));
    auto *node = new ConfigList(QStringLiteral("debugger"));
    node->addChild(new ConfigList(QStringLiteral("debugInConsole"), QStringLiteral("false")));
    node->addChild(new ConfigList(QStringLiteral("debugToFile"), QStringLiteral("true")));
    tree.addChild(node);
    ASSERT_TRUE(tree.write(profileConfigPath()));
}

// Clears the current profile's name and waits until the engine's configuration manager has no
// file work running or scheduled (a write that began before holds the name it began with).
bool noProfileClearAndSettle(Engine *engine)
{
    setCurrentProfileName(QString());
    return testutil::waitUntil(
            [engine] {
                bool busy = true;
                QMetaObject::invokeMethod(
                        engine, [&] { busy = engine->getConfigManager()->isBusy(); }, Qt::BlockingQueuedConnection);
                return !busy;
            },
            30000);
}

} // namespace

// A connection lost while no profile is current asks for the points dump and the timers and
// counters dump, as every loss does: both have no folder, nothing is written, and the program's
// log says why, once for each.
TEST(NoProfileWrites, ALossWritesNoDumpAndTheLogSaysWhy)
{
    {
        enginetest::EngineRig rig;
        noProfileWriteLoggingProfile();
        QObject receiver;
        QStringList dumps;
        QObject::connect(rig.engine.get(), &Engine::makePointsDbgFile_SIG, &receiver,
                         [&](const QString &t) { dumps << t; });
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(Kestrin::Debugger::isDebugToFile());
        const QString log = logFilePath();
        const QString profileFile = profileConfigPath();
        ASSERT_TRUE(noProfileClearAndSettle(rig.engine.get()));
        const QByteArray config = testutil::readFile(profileFile);
        QMetaObject::invokeMethod(
                rig.engine.get(), [&] { rig.engine->connectionLost_SLOT(UdpClientStatus(4)); },
                Qt::BlockingQueuedConnection);
        ASSERT_TRUE(testutil::waitUntil([&] { return dumps.size() == 1; }, 30000));
        const auto logged = [&](const char *what) {
            for (const QByteArray &line : testutil::readFile(log).split('\n')) {
                if (line.contains(what) && line.contains("no profile is current"))
                    return true;
            }
            return false;
        };
        EXPECT_TRUE(testutil::waitUntil([&] { return logged("Points dump:") && logged("Timers and counters dump:"); },
                                        30000))
                << testutil::readFile(log).constData();
        rig.shutDown();

        EXPECT_EQ(noProfileRootEntries(rig.root.path()),
                  (QStringList{"kestrin.log", "profiles/", "profiles/Router/", "profiles/Router/config.xml"}));
        EXPECT_EQ(profileops::listProfiles(), QStringList{"Router"});
        EXPECT_EQ(testutil::readFile(profileFile), config);
    }
    // The switches are program-wide: back to what the other tests expect.
    Kestrin::Debugger().setDebugToFile(false);
    Kestrin::Debugger::setLogFilePath(QString());
}

// Connected with the profile's configuration loaded, the name is cleared: the save the operator
// asks for, the disconnection's save and the exit backup of the engine's stop write nothing, and
// the stop says why the backup failed. The profile's own file stays as it was.
TEST(NoProfileWrites, SaveDisconnectionAndExitBackupWriteNothing)
{
    enginetest::EngineRig rig;
    ASSERT_TRUE(rig.connect());
    const QString profileFile = profileConfigPath();
    ASSERT_TRUE(noProfileClearAndSettle(rig.engine.get()));
    const QByteArray config = testutil::readFile(profileFile);
    const QStringList before = noProfileRootEntries(rig.root.path());
    QMetaObject::invokeMethod(
            rig.engine.get(), [&] { rig.engine->writeConfigurationToConfigXml_SLOT(); }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(noProfileRootEntries(rig.root.path()), before);
    rig.shutDown();
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return rig.rec.warnings.contains(QStringLiteral("The backup was not made. No profile is chosen.")); },
            30000))
            << rig.rec.warnings.join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(noProfileRootEntries(rig.root.path()), before);
    EXPECT_FALSE(QFileInfo::exists(rig.root.filePath(QStringLiteral("backup"))));
    EXPECT_FALSE(QFileInfo::exists(rig.root.filePath(QStringLiteral("profiles/config.xml"))));
    EXPECT_EQ(testutil::readFile(profileFile), config);
}

/*
 * Exercises the debug-record registry: records are created, filled with a parent and log entries,
 * deactivated, cleaned up and written out as text. The registry is static and outlives a single
 * test, so the fixture clears inactive records before and after, and tests compare counts with a
 * value taken at their start. Cleanup depends on the on/off switch: while on, the newest thousand
 * inactive records stay; while off, they go. Active records stay in both cases, which is why tests
 * deactivate what they create.
 */
#include "diagnostics/objectsdebugger.h"

#include "config/datapaths.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

const QByteArray kSep = "-----------------------------\r\n";

// The user settings of this test program go into a folder of its own, and the registry is left
// off and without inactive records, as the program starts.
class ObjectsDebuggerTest : public ::testing::Test
{
protected:
    // Order matters. The settings paths are redirected first because setOn writes its value to
    // QSettings, and the switch goes off before deleteInactiveDebugs because the cleanup would
    // otherwise keep up to a thousand inactive records.
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
        ObjectsDebugger::setOn(false);
        ObjectsDebugger::deleteInactiveDebugs();
        ObjectsDebugger::setDebugFilePathMaker([](const QString &prefix) { return dbgTxtFilePath(prefix); });
        // Dumps go to the current profile's folder.
        setCurrentProfileName(QStringLiteral("Mill"));
    }
    // A record still active here would survive the cleanup and be counted by later tests. The
    // profile name is shared state too, so it is cleared again.
    void TearDown() override
    {
        ObjectsDebugger::setOn(false);
        ObjectsDebugger::deleteInactiveDebugs();
        setCurrentProfileName(QString());
    }
    static QByteArray joined(const QStringList &pieces) { return pieces.join(QString()).toUtf8(); }

    // Created with the fixture and removed after TearDown, so the setOn call there still has a
    // folder to write to.
    QTemporaryDir m_settingsDir;
};

// The three entries use two distinct pairs of method and indicator, so the counter block has two
// lines while the log has three entries. The entry without an indicator checks that the key keeps
// its separator when the second half is empty.
TEST_F(ObjectsDebuggerTest, RecordBlockListsFieldsCountersAndLogsInFileLayout)
{
    ObjectDebugData *d
            = ObjectsDebugger::createDebugData(QStringLiteral("TrajectoryManager"), ObjectDebugTrajectoryManager);
    d->setParent(QStringLiteral("Engine"), 7, QStringLiteral("void Engine::make()"));
    d->log(QStringLiteral("void B::run()"), QStringLiteral("stop"), QStringLiteral("stop src: 3"));
    d->log(QStringLiteral("void A::go()"));
    d->log(QStringLiteral("void B::run()"), QStringLiteral("stop"));
    const QByteArray block = joined(d->toStringList());

    // The id and the thread differ from run to run, so they are read live. The thread is printed
    // as the decimal value of the QThread pointer, so the record must be created on the thread
    // that runs this check.
    const QByteArray head
            = kSep + "ObjectDebugData\r\n" + kSep + "id: " + QByteArray::number(d->getId()) + "\r\n"
              + "type: TrajectoryManager\r\nname: TrajectoryManager\r\nparent name: Engine\r\n"
                "parent id: 7\r\ncreated in thread: "
              + QByteArray::number(static_cast<qint64>(reinterpret_cast<quintptr>(QThread::currentThread())))
              + "\r\ncreated in method: void Engine::make()\r\nactive: true\r\n";
    EXPECT_TRUE(block.startsWith(head)) << block.constData();
    EXPECT_TRUE(block.contains("deactive time: -1\r\n"));
    EXPECT_TRUE(block.contains("deactive timestamp: -1\r\n"));
    // Counters by key text; "logs" continues on the separator's line.
    EXPECT_TRUE(block.contains(kSep + "\r\nlogs counter\r\n" + kSep
                               + "1: void A::go() : \r\n2: void B::run() : stop\r\n" + kSep + "\r\nlogs" + kSep
                               + "Log 1\r\nlogs counter: "))
            << block.constData();
    const QList<ObjectDebugLog> logs = d->getLogs();
    ASSERT_EQ(logs.size(), 3);
    EXPECT_LT(logs[0].logNumber, logs[1].logNumber);
    EXPECT_TRUE(block.contains("method: void B::run()\r\nindicator: stop\r\ninfo: stop src: 3\r\n\r\nLog 2\r\n"));
    EXPECT_TRUE(block.endsWith("method: void B::run()\r\nindicator: stop\r\ninfo: \r\n\r\n"));

    // Deactivating freezes the log: the late entry is dropped and the size stays 3, while the
    // record can still be turned into text.
    d->deactivate();
    d->log(QStringLiteral("void A::late()"));
    EXPECT_EQ(d->getLogs().size(), 3);
    const QByteArray after = joined(d->toStringList());
    EXPECT_TRUE(after.contains("active: false\r\n"));
    EXPECT_FALSE(after.contains("deactive time: -1\r\n"));
}

// Kinds 0 to 11 have a text; 12 is the first value past them and -1 lies below, and both give an
// empty text.
TEST_F(ObjectsDebuggerTest, TypeTextsAndValuesOutsideTheKinds)
{
    const struct
    {
        int value;
        const char *text;
    } rows[] = {{0, "Engine"},
                {1, "Python"},
                {2, "pyAction"},
                {3, "pythonActions"},
                {4, "ActManager"},
                {5, "TcpServer"},
                {6, "TcpSocket"},
                {7, "ExtMsgController"},
                {8, "CommanExecutor"},
                {9, "OutsideManager"},
                {10, "OutsideExecutor"},
                {11, "TrajectoryManager"},
                {12, ""},
                {-1, ""}};
    for (const auto &row : rows)
        EXPECT_EQ(objectDebugTypeText(ObjectDebugType(row.value)), QString::fromLatin1(row.text)) << row.value;
    ObjectDebugData *odd = ObjectsDebugger::createDebugData(QStringLiteral("odd"), ObjectDebugType(40));
    EXPECT_TRUE(joined(odd->toStringList()).contains("\r\ntype: \r\n"));
    odd->deactivate();
}

// The log is a window over the newest entries, the counter a total. Infos 0 to 1004 make 1005
// entries; with room for 1000 the five oldest, 0 to 4, drop out and 5 becomes the first.
TEST_F(ObjectsDebuggerTest, LogKeepsNewestThousandWhileTheCounterKeepsEveryEntry)
{
    ObjectDebugData *d = ObjectsDebugger::createDebugData(QStringLiteral("busy"), ObjectDebugTcpSocket);
    for (int i = 0; i < 1005; ++i)
        d->log(QStringLiteral("m"), QStringLiteral("i"), QString::number(i));
    const QList<ObjectDebugLog> logs = d->getLogs();
    ASSERT_EQ(logs.size(), 1000);
    EXPECT_EQ(logs.first().info, QStringLiteral("5"));
    EXPECT_EQ(logs.last().info, QStringLiteral("1004"));
    // The key is built from method and indicator without the info, so 1005 entries with different
    // infos count under one key.
    EXPECT_EQ(d->getLogsCounter().value(QStringLiteral("m : i")), 1005);
    d->deactivate();
}

TEST_F(ObjectsDebuggerTest, CleanupKeepsActiveAlwaysAndNewestThousandInactiveWhileOn)
{
    // Must be on for the first cleanup: with the switch off it would remove all 1003 inactive
    // records instead of three.
    ObjectsDebugger::setOn(true);
    // SetUp has removed the inactive records, so this counts active ones left over and stays a
    // constant offset in the sums below.
    const int before = ObjectsDebugger::debugsCount();
    const int deletedBefore = ObjectsDebugger::deletedDebugsCount();
    ObjectDebugData *oldActive = ObjectsDebugger::createDebugData(QStringLiteral("old active"), ObjectDebugEngine);
    // The cleanup may remove the records behind these pointers, so after it the checks look for
    // names in the text instead.
    QList<ObjectDebugData *> inactive;
    for (int i = 0; i < 1003; ++i) {
        inactive << ObjectsDebugger::createDebugData(QStringLiteral("gone %1").arg(i), ObjectDebugPyAction);
        inactive.last()->deactivate();
    }
    ObjectsDebugger::deleteInactiveDebugs();
    // The three oldest inactive go; the record that would make it 1001 is the first of them.
    EXPECT_EQ(ObjectsDebugger::debugsCount(), before + 1 + 1000);
    EXPECT_EQ(ObjectsDebugger::deletedDebugsCount(), deletedBefore + 3);
    EXPECT_GE(ObjectsDebugger::activeDebugsCount(), 1);
    QByteArray all = ObjectsDebugger::makeDebugStringList(true).join(QString()).toUtf8();
    // The line end belongs to the searched text: without it "gone 2" would also match "gone 20"
    // and "gone 200".
    EXPECT_FALSE(all.contains("name: gone 2\r\n"));
    EXPECT_TRUE(all.contains("name: gone 3\r\n"));
    EXPECT_TRUE(all.contains("name: old active\r\n"));

    // Switched off: every inactive record goes at the next tick, the active one stays.
    ObjectsDebugger::setOn(false);
    ObjectsDebugger::deleteInactiveDebugs();
    EXPECT_EQ(ObjectsDebugger::debugsCount(), before + 1);
    // Counted from the start of the test: 3 from the first cleanup and the remaining 1000 from
    // this one.
    EXPECT_EQ(ObjectsDebugger::deletedDebugsCount(), deletedBefore + 1003);
    all = ObjectsDebugger::makeDebugStringList(true).join(QString()).toUtf8();
    EXPECT_TRUE(all.contains("name: old active\r\n"));
    oldActive->deactivate();
}

TEST_F(ObjectsDebuggerTest, FileContentHeadAndSectionsByFlag)
{
    ObjectsDebugger::setOn(true);
    ObjectDebugData *alive = ObjectsDebugger::createDebugData(QStringLiteral("alive one"), ObjectDebugActManager);
    ObjectDebugData *gone = ObjectsDebugger::createDebugData(QStringLiteral("gone one"), ObjectDebugTcpServer);
    gone->deactivate();
    // While on, one inactive record is far below the limit and survives, so its absence from the
    // first text is due to the flag and not to the cleanup.
    ObjectsDebugger::deleteInactiveDebugs();

    const QByteArray active = ObjectsDebugger::makeDebugStringList(false).join(QString()).toUtf8();
    ASSERT_TRUE(active.startsWith(kSep + "ObjectsDebugger\r\n" + kSep + "AppTimer: ")) << active.left(200).constData();
    EXPECT_TRUE(active.contains("\r\nlast debug id: " + QByteArray::number(ObjectsDebugger::lastId()) + "\r\n"));
    EXPECT_TRUE(active.contains("\r\nactive debugs count: " + QByteArray::number(ObjectsDebugger::activeDebugsCount())
                                + "\r\ndeleted debugs count: "));
    // The separator and empty lines in front tie the match to the active heading, because the
    // words ACTIVE OBJECTS also occur inside the heading of the other section.
    EXPECT_TRUE(active.contains(kSep + "\r\n\r\n\r\nACTIVE OBJECTS:\r\n" + kSep + "\r\n"));
    EXPECT_TRUE(active.contains("name: alive one\r\n"));
    EXPECT_FALSE(active.contains("gone one"));
    EXPECT_FALSE(active.contains("NOT ACTIVE OBJECTS:"));
    EXPECT_TRUE(active.endsWith(kSep + "\r\n\r\n\r\n\r\n\r\n"));

    const QByteArray all = ObjectsDebugger::makeDebugStringList(true).join(QString()).toUtf8();
    const int notActive = all.indexOf("NOT ACTIVE OBJECTS:\r\n" + kSep + "\r\n");
    ASSERT_GT(notActive, 0);
    EXPECT_GT(all.indexOf("name: gone one\r\n"), notActive);
    EXPECT_LT(all.indexOf("name: alive one\r\n"), notActive);
    alive->deactivate();
}

TEST_F(ObjectsDebuggerTest, DebugFileIsWrittenIntoTheProfileDebugFolderOrNamesTheFileItCouldNotOpen)
{
    testutil::TempDataRoot root;
    ObjectDebugData *d = ObjectsDebugger::createDebugData(QStringLiteral("file record"), ObjectDebugEngine);
    const QString message = ObjectsDebugger::makeDebugFile(true);
    ASSERT_TRUE(message.startsWith(QStringLiteral("File created: "))) << qPrintable(message);
    const QString path = message.mid(int(qstrlen("File created: ")));
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("Dbg_Objects__")));
    EXPECT_EQ(QDir::cleanPath(QFileInfo(path).absolutePath() + QLatin1Char('/')),
              QDir::cleanPath(QDir::fromNativeSeparators(dbgDir())));
    const QByteArray text = testutil::readFile(path);
    EXPECT_TRUE(text.contains("name: file record\r\n"));
    d->deactivate();

    // A plain file where the debug folder should be: nothing written, the path reported.
    testutil::TempDataRoot blocked;
    const QString folder = QDir::fromNativeSeparators(dbgDir());
    // The folder path without its last separator is the name of the file to place there. Its
    // parent has to exist first, or the write would fail.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder.chopped(1)).absolutePath()));
    ASSERT_TRUE(testutil::writeFile(folder.chopped(1), "not a folder"));
    const QString refused = ObjectsDebugger::makeDebugFile(false);
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Can't open file: "))) << qPrintable(refused);
    EXPECT_TRUE(refused.contains(QStringLiteral("Dbg_Objects__")));

    // No profile is current: there is no folder for the file, and nothing is written anywhere.
    testutil::TempDataRoot none;
    setCurrentProfileName(QString());
    EXPECT_TRUE(ObjectsDebugger::makeDebugFile(true).startsWith(QStringLiteral("Can't open file: ")));
    EXPECT_TRUE(QDir(none.path()).isEmpty());
}

TEST_F(ObjectsDebuggerTest, SwitchesPersistAndStoredOffClearsScriptDebugging)
{
    ObjectsDebugger::setOn(true);
    ObjectsDebugger::setDebugScripts(true);
    EXPECT_TRUE(QSettings().value(QStringLiteral("ObjectsDebugger::_on")).toBool());
    EXPECT_TRUE(QSettings().value(QStringLiteral("ObjectsDebugger::_debugScripts")).toBool());
    ObjectsDebugger::setOn(false);
    EXPECT_FALSE(ObjectsDebugger::isDebugScripts());
    EXPECT_FALSE(QSettings().value(QStringLiteral("ObjectsDebugger::_debugScripts")).toBool());

    // Start-up with a stored "on" and scripts: both come back; a stored "off" forces scripts off.
    const struct
    {
        bool on, scripts, wantOn, wantScripts;
    } rows[] = {{true, true, true, true}, {true, false, true, false}, {false, true, false, false}};
    // The third row is a store with the registry off and scripts on. loadSettings must yield false
    // for both and write false back for scripts, which the last check in the loop reads.
    for (const auto &row : rows) {
        {
            QSettings s;
            s.setValue(QStringLiteral("ObjectsDebugger::_on"), row.on);
            s.setValue(QStringLiteral("ObjectsDebugger::_debugScripts"), row.scripts);
        }
        ObjectsDebugger::loadSettings();
        EXPECT_EQ(ObjectsDebugger::isOn(), row.wantOn) << row.on << row.scripts;
        EXPECT_EQ(ObjectsDebugger::isDebugScripts(), row.wantScripts) << row.on << row.scripts;
        EXPECT_EQ(QSettings().value(QStringLiteral("ObjectsDebugger::_debugScripts")).toBool(), row.wantScripts);
    }
    // The last row loaded an off state, so the timer runs whether the switch is on or off.
    EXPECT_TRUE(ObjectsDebugger::isCleanupTimerRunning());
}

// loadSettings comes first because it gets the cleanup timer going; with the switch off a tick
// then removes inactive records whatever their number.
TEST_F(ObjectsDebuggerTest, CleanupTimerRemovesInactiveRecordsWhileOff)
{
    ObjectsDebugger::loadSettings();
    ObjectsDebugger::setOn(false);
    const int before = ObjectsDebugger::debugsCount();
    ObjectsDebugger::createDebugData(QStringLiteral("timer gone"), ObjectDebugPython)->deactivate();
    // Deactivating removes nothing by itself; the record is counted until a cleanup runs.
    EXPECT_EQ(ObjectsDebugger::debugsCount(), before + 1);
    EXPECT_TRUE(testutil::waitUntil([&] { return ObjectsDebugger::debugsCount() == before; },
                                    ObjectsDebugger::kCleanupIntervalMs * 3));
}

// The secret sits inside longer text in the parent name, the creating method, the indicator and
// the info. The fixture does not unregister it, so later tests in the same program would see this
// text replaced as well.
TEST_F(ObjectsDebuggerTest, RegisteredSecretsNeverReachARecordOrTheFile)
{
    testutil::TempDataRoot root;
    const QString secret = QStringLiteral("open-sesame-42");
    ObjectsDebugger::addSecret(QString()); // ignored: an empty text would hide nothing useful
    ObjectsDebugger::addSecret(secret);
    EXPECT_EQ(ObjectsDebugger::withoutSecrets(QStringLiteral("abc")), QStringLiteral("abc"));
    ObjectDebugData *d = ObjectsDebugger::createDebugData(QStringLiteral("holder"), ObjectDebugExtMsgController);
    d->setParent(QStringLiteral("p ") + secret, 1, QStringLiteral("make(") + secret + QLatin1Char(')'));
    d->log(QStringLiteral("m"), QStringLiteral("code ") + secret, QStringLiteral("args x ") + secret + secret);
    const QString message = ObjectsDebugger::makeDebugFile(true);
    ASSERT_TRUE(message.startsWith(QStringLiteral("File created: ")));
    const QByteArray text = testutil::readFile(message.mid(int(qstrlen("File created: "))));
    EXPECT_FALSE(text.contains(secret.toUtf8()));
    EXPECT_TRUE(text.contains("info: args x <hidden><hidden>\r\n"));
    EXPECT_TRUE(text.contains("parent name: p <hidden>\r\n"));
    d->deactivate();
}

// Threads register, log, set parents and deactivate while the GUI thread cleans up and writes the
// file content: no record is lost or read torn (run under ThreadSanitizer too).
TEST_F(ObjectsDebuggerTest, ThreadsRegisterAndLogWhileCleanupAndFileRun)
{
    // While on, the cleanup keeps up to 1000 inactive records. The workers create 4 x 50 = 200, so
    // none may vanish and the last records of the first and last worker can be looked for at the
    // end.
    ObjectsDebugger::setOn(true);
    const qint64 firstId = ObjectsDebugger::lastId();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i) {
                ObjectDebugData *d = ObjectsDebugger::createDebugData(QStringLiteral("w%1-%2").arg(t).arg(i),
                                                                      ObjectDebugCommandExecutor);
                d->setParent(QStringLiteral("parent"), t, QStringLiteral("worker"));
                if (ObjectsDebugger::isOn())
                    d->log(QStringLiteral("work"), QStringLiteral("step"), QString::number(i));
                // Has to be the last use of d: once inactive, the record may be removed by a
                // cleanup on the other thread.
                d->deactivate();
            }
        });
    }
    // These rounds overlap with the workers, so cleanup and text building can meet records that
    // are still being filled.
    for (int k = 0; k < 20; ++k) {
        ObjectsDebugger::deleteInactiveDebugs();
        (void)ObjectsDebugger::makeDebugStringList(true);
    }
    for (auto &w : workers)
        w.join();
    // Read after the joins, when the number is final: one id per record makes 200.
    EXPECT_EQ(ObjectsDebugger::lastId(), firstId + kThreads * kPerThread);
    const QByteArray all = ObjectsDebugger::makeDebugStringList(true).join(QString()).toUtf8();
    EXPECT_TRUE(all.contains("name: w0-49\r\n"));
    EXPECT_TRUE(all.contains("name: w3-49\r\n"));
}

} // namespace

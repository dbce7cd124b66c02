// The crash layer, on child processes that crash on purpose: the dump, where it lands, the
// pruning to the ten newest, the one E-stop request and the crash reporter's command line.
#include "diagnostics/crashhandler.h"
#include "support/testutil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// A fault as a program makes one: a write through a null pointer the compiler cannot see.
[[noreturn]] void crashNow()
{
    // The volatile beside the name makes the pointer be read at run time, so its null value cannot
    // be folded in; the one on int keeps the store from being dropped as dead.
    static volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
    // Reached if the write does not fault; the child then dies of SIGABRT, and a test that expects
    // SIGSEGV fails.
    std::abort();
}

// Opens, appends and closes for every line, so the text has left the process before it dies.
// Append mode also makes a repeated call visible as a second line, which the E-stop checks count.
void appendLine(const QString &path, const char *line)
{
    if (FILE *f = std::fopen(QFile::encodeName(path).constData(), "a")) {
        std::fputs(line, f);
        std::fputs("\n", f);
        std::fclose(f);
    }
}

// Lists one folder without its subfolders: a dump in the profile does not show up for the dump
// folder above it. QDir::Files leaves out directories, even one named like a dump.
QStringList dumpsIn(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("*.dmp")}, QDir::Files, QDir::Name);
}

QStringList linesOf(const QString &path)
{
    QFile f(path);
    // A file that does not exist yet gives an empty list, which lets the tests poll for the
    // reporter's output.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The folders of one crash. The crashing child runs the test again from its start in a process
// of its own, so it finds the parent's folder through the environment.
struct CrashRig
{
    static constexpr const char *kDirVariable = "KESTRIN_CRASH_TEST_DIR";

    // The threadsafe style starts the test binary anew for the child, which runs this constructor
    // too. Both processes must arrive at the same paths; the child makes the folders and the
    // script again in place.
    CrashRig()
    {
        ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
        // Set means this is the child: it borrows the parent's folder and leaves `owned` null, so
        // it neither deletes the folder nor unsets the variable.
        if (qEnvironmentVariableIsSet(kDirVariable)) {
            rootPath = qEnvironmentVariable(kDirVariable);
        } else {
            owned = std::make_unique<QTemporaryDir>();
            rootPath = owned->path();
            // Exported before any EXPECT_EXIT so that the child inherits it.
            qputenv(kDirVariable, QFile::encodeName(rootPath));
        }
        QDir root(rootPath);
        dumpDir = root.filePath(QStringLiteral("profiles"));
        profile = root.filePath(QStringLiteral("profiles/Mill"));
        QDir().mkpath(profile);
        marker = root.filePath(QStringLiteral("estop.txt"));
        reporterArgs = root.filePath(QStringLiteral("reporter.txt"));
        reporter = root.filePath(QStringLiteral("crash_reporter.exe"));
        QFile script(reporter);
        script.open(QIODevice::WriteOnly);
        // A shell script despite its name: it appends each argument as one line, so three
        // arguments give the three lines the tests wait for.
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '%1'; done\n")
                             .arg(reporterArgs)
                             .toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    crashhandler::Settings settings(std::function<void()> onEStop = {}) const
    {
        crashhandler::Settings s;
        s.dumpDir = dumpDir;
        s.reporterProgram = reporter;
        s.workingDir = rootPath;
        // The default callback captures a copy of the path rather than the rig, so it does not
        // depend on how long the rig lives.
        const QString m = marker;
        s.requestEStop = onEStop ? onEStop : [m] {
            appendLine(m, "estop");
        };
        return s;
    }

    ~CrashRig()
    {
        // Without this the next rig in the same process would take itself for a child and use a
        // folder that has already been removed.
        if (owned)
            qunsetenv(kDirVariable);
    }

    std::unique_ptr<QTemporaryDir> owned;
    QString rootPath;
    QString dumpDir, profile, marker, reporter, reporterArgs;
};

} // namespace

TEST(CrashHandlerTest, DumpLandsInTheProfileWhichKeepsItsTenNewestDumps)
{
    CrashRig rig;
    // Twelve older dumps, oldest first, and things that are not dumps.
    const QDateTime base = QDateTime::currentDateTime().addDays(-3);
    // File times rise by a minute along with the names, so old_00 is the oldest and old_11 the
    // newest by either order.
    for (int i = 0; i < 12; ++i) {
        const QString path = rig.profile + QStringLiteral("/old_%1.dmp").arg(i, 2, 10, QLatin1Char('0'));
        testutil::writeFile(path, "old");
        QFile f(path);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(base.addSecs(60 * i), QFileDevice::FileModificationTime);
    }
    testutil::writeFile(rig.profile + QStringLiteral("/notes.txt"), "keep");
    QDir().mkpath(rig.profile + QStringLiteral("/folder.dmp"));

    // The block runs in the child, after everything above has run there again. The parent checks
    // that the child died of the original signal, so the handler may not swallow the crash or turn
    // it into a normal exit.
    EXPECT_EXIT(
            {
                crashhandler::install(rig.settings());
                crashhandler::setProfileDir(rig.profile);
                crashhandler::setControllerMac(QStringLiteral("00:1A:2B:3C:4D:5E"));
                crashNow();
            },
            ::testing::KilledBySignal(SIGSEGV), "fatal SIGSEGV");

    // Twelve old dumps and the new one make 13; ten stay, so old_00, old_01 and old_02 go while
    // old_11 and the new one remain.
    const QStringList dumps = dumpsIn(rig.profile);
    ASSERT_EQ(dumps.size(), crashhandler::kKeptDumps) << qPrintable(dumps.join(' '));
    QStringList fresh;
    for (const QString &d : dumps) {
        if (d.startsWith(QLatin1String("kestrin-")))
            fresh << d;
    }
    ASSERT_EQ(fresh.size(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(dumps.contains(QStringLiteral("old_%1.dmp").arg(i, 2, 10, QLatin1Char('0'))));
    EXPECT_TRUE(dumps.contains(QStringLiteral("old_11.dmp")));
    EXPECT_TRUE(QFile::exists(rig.profile + QStringLiteral("/notes.txt")));
    EXPECT_TRUE(QFileInfo(rig.profile + QStringLiteral("/folder.dmp")).isDir());
    EXPECT_TRUE(dumpsIn(rig.dumpDir).isEmpty());

    const QStringList dump = linesOf(rig.profile + QLatin1Char('/') + fresh.first());
    ASSERT_GE(dump.size(), 6);
    EXPECT_EQ(dump.at(1), QStringLiteral("signal: 11 (SIGSEGV)"));
    EXPECT_TRUE(dump.at(2).startsWith(QLatin1String("fault address: 0x")));
    EXPECT_TRUE(dump.contains(QStringLiteral("backtrace:")));
    EXPECT_TRUE(dump.filter(QStringLiteral("thread: ")).size() == 1);

    EXPECT_EQ(linesOf(rig.marker), QStringList{"estop"});
    // The reporter runs detached: its command line arrives once it has run.
    ASSERT_TRUE(testutil::waitUntil([&] { return linesOf(rig.reporterArgs).size() == 3; }, 30000));
    // The order of the arguments counts: absolute folder of the dump, controller address, then the
    // bare file name without a folder.
    EXPECT_EQ(linesOf(rig.reporterArgs),
              (QStringList{QDir(rig.profile).absolutePath(), "00:1A:2B:3C:4D:5E", fresh.first()}));
}

TEST(CrashHandlerTest, WithoutAProfileTheDumpStaysInTheDumpFolderAndNoControllerGivesZeroMac)
{
    CrashRig rig;
    EXPECT_EXIT(
            {
                crashhandler::install(rig.settings());
                crashhandler::setProfileDir(QString());
                crashhandler::setControllerMac(QString());
                crashNow();
            },
            ::testing::KilledBySignal(SIGSEGV), "");
    ASSERT_EQ(dumpsIn(rig.dumpDir).size(), 1);
    EXPECT_TRUE(dumpsIn(rig.profile).isEmpty());
    ASSERT_TRUE(testutil::waitUntil([&] { return linesOf(rig.reporterArgs).size() == 3; }, 30000));
    EXPECT_EQ(linesOf(rig.reporterArgs).at(0), QDir(rig.dumpDir).absolutePath());
    EXPECT_EQ(linesOf(rig.reporterArgs).at(1), QStringLiteral("00:00:00:00:00:00"));
}

TEST(CrashHandlerTest, AProfileFolderThatDoesNotExistCountsAsNone)
{
    CrashRig second;
    // "/gone" is never created, so the handler has to fall back to the dump folder instead of
    // losing the dump.
    EXPECT_EXIT(
            {
                crashhandler::install(second.settings());
                crashhandler::setProfileDir(second.profile + QStringLiteral("/gone"));
                crashNow();
            },
            ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ(dumpsIn(second.dumpDir).size(), 1);
}

TEST(CrashHandlerTest, AMissingReporterIsLoggedAndAnAbortIsHandledToo)
{
    CrashRig rig;
    // Placed between the rig and EXPECT_EXIT because the child's own rig writes the script again;
    // the child then runs this removal too.
    QFile::remove(rig.reporter);
    EXPECT_EXIT(
            {
                crashhandler::install(rig.settings());
                crashhandler::setProfileDir(rig.profile);
                std::abort();
            },
            ::testing::KilledBySignal(SIGABRT), "crash reporter not found");
    ASSERT_EQ(dumpsIn(rig.profile).size(), 1);
    EXPECT_EQ(linesOf(rig.profile + QLatin1Char('/') + dumpsIn(rig.profile).first()).at(1),
              QStringLiteral("signal: 6 (SIGABRT)"));
}

TEST(CrashHandlerTest, WithoutAReporterProgramTheErrorOutputNamesTheDumpAndHowToReportIt)
{
    // The program's own settings on this platform: no reporter program.
    CrashRig rig;
    // Built from the shared root, so child and parent name the same file. With stderr redirected
    // there, the text is checked from the file rather than by EXPECT_EXIT.
    const QString errors = rig.rootPath + QStringLiteral("/stderr.txt");
    EXPECT_EXIT(
            {
                crashhandler::Settings settings = rig.settings();
                settings.reporterProgram.clear();
                crashhandler::install(settings);
                crashhandler::setProfileDir(rig.profile);
                // The handler writes to the error output itself; it goes into a file the test reads.
                std::freopen(QFile::encodeName(errors).constData(), "w", stderr);
                crashNow();
            },
            ::testing::KilledBySignal(SIGSEGV), "");
    const QStringList dumps = dumpsIn(rig.profile);
    ASSERT_EQ(dumps.size(), 1);
    const QStringList lines = linesOf(errors);
    const QString dumpPath = QDir(rig.profile).absoluteFilePath(dumps.first());
    EXPECT_TRUE(lines.contains(QStringLiteral("kestrin: fatal SIGSEGV, crash dump written to ") + dumpPath))
            << qPrintable(lines.join('\n'));
    EXPECT_EQ(lines.filter(QStringLiteral("to report the crash, send that dump file")).size(), 1)
            << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines.filter(QStringLiteral("reporter")).isEmpty()) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines.filter(QStringLiteral(".exe")).isEmpty()) << qPrintable(lines.join('\n'));
    EXPECT_FALSE(QFile::exists(rig.reporterArgs));
}

TEST(CrashHandlerTest, ASecondCrashWhileTheFirstIsHandledMakesNoSecondDumpOrRequest)
{
    CrashRig rig;
    const QString marker = rig.marker;
    // The E-stop request itself crashes, in the crash layer's own thread, while the first crash
    // is being handled.
    EXPECT_EXIT(
            {
                crashhandler::install(rig.settings([marker] {
                    // Marked before the crash, so a request made twice would leave two lines.
                    appendLine(marker, "estop");
                    crashNow();
                }));
                crashhandler::setProfileDir(rig.profile);
                crashNow();
            },
            ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ(dumpsIn(rig.profile).size(), 1);
    EXPECT_EQ(linesOf(rig.marker), QStringList{"estop"});
    // The reporter still gets its three arguments although the request crashed.
    ASSERT_TRUE(testutil::waitUntil([&] { return linesOf(rig.reporterArgs).size() == 3; }, 30000));
}

// Runs in the test process itself, not in a child, so the handler must be uninstalled before later
// tests.
TEST(CrashHandlerTest, InstallsOnceAndUninstallsCleanly)
{
    CrashRig rig;
    ASSERT_TRUE(crashhandler::install(rig.settings()));
    EXPECT_FALSE(crashhandler::install(rig.settings()));
    EXPECT_TRUE(crashhandler::isInstalled());
    crashhandler::uninstall();
    EXPECT_FALSE(crashhandler::isInstalled());
    EXPECT_TRUE(dumpsIn(rig.dumpDir).isEmpty());
}

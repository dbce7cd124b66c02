/*
 * Checks the composed data paths, the rules for names that go into them, the interpreter path file
 * and the shortage warning of the thread pool. The current profile, screen, language and version
 * tag are process-wide, so the fixture resets them around each test, and a test sets the names it
 * needs before it asks for a path. Paths are compared as text, and folders or files are made only
 * where a function looks at the disk. The last test changes the global thread pool, which the
 * fixture does not reset, so it restores the pool's limit itself.
 */
#include "config/datapaths.h"
#include "config/recordingsink.h"
#include "config/textexception.h"

#include "support/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QRunnable>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Each test starts from the initial process-wide names and leaves them so.
class DataPaths : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        // The empty name stands for "no current profile" and is accepted here. The screen has no
        // such state, since its setter refuses an empty name, so it goes back to "default".
        setCurrentProfileName(QString());
        setCurrentScreenName(QStringLiteral("default"));
        setLanguage(QStringLiteral("en"));
        setVersionTag(QString());
    }
    // GoogleTest builds a new fixture object for each test, so each test gets its own root. As a
    // member it exists before SetUp and outlives TearDown.
    testutil::TempDataRoot root;
};

// True only when fn throws TextException. A normal return gives false, and an exception of another
// type passes through and fails the test in GoogleTest.
bool throwsText(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const TextException &) {
        return true;
    }
    return false;
}

// Occupies one pool thread until the semaphore gives it a permit. The pool deletes the task after
// run(), because QRunnable's auto-delete is on by default.
class BlockingTask : public QRunnable
{
public:
    explicit BlockingTask(QSemaphore &release) : m_release(release) { }
    void run() override { m_release.acquire(); }

private:
    // Held by reference, so the semaphore must outlive every task that was started with it.
    QSemaphore &m_release;
};

} // namespace

TEST_F(DataPaths, ComposersFollowTheLayout)
{
    setCurrentProfileName(QStringLiteral("Mill"));
    setCurrentScreenName(QStringLiteral("Main"));
    const QString app = root.path();
    const QString p = app + QStringLiteral("/profiles/Mill");

    // The actual paths are computed while this table is initialised, so both names must be set
    // above it. Expected paths are written with forward slashes and converted once in the loop,
    // which lets the same rows serve on Windows.
    const struct
    {
        QString actual;
        QString expected;
    } cases[] = {
            {profilesDir(), app + QStringLiteral("/profiles")},
            {profileDir(), p},
            {profileConfigPath(), p + QStringLiteral("/config.xml")},
            {profileScriptsDir(), p + QStringLiteral("/scripts")},
            {profileScriptPath(QStringLiteral("tool")), p + QStringLiteral("/scripts/tool.py")},
            {macroScriptPath(6), p + QStringLiteral("/scripts/m6.py")},
            {macroScriptPath(-1), p + QStringLiteral("/scripts/m-1.py")},
            {probingScriptPath(), p + QStringLiteral("/scripts/probing.py")},
            {initScriptPath(), p + QStringLiteral("/scripts/___INIT.py")},
            {guiUpdateScriptPath(), p + QStringLiteral("/scripts/___GUIUPD.py")},
            {dbgDir(), p + QStringLiteral("/dbg/")},
            {backupDir(), app + QStringLiteral("/backup/Mill")},
            {backupFilePath(QStringLiteral("20261214090000")),
             app + QStringLiteral("/backup/Mill/20261214090000.hnprof")},
            {logFilePath(), app + QStringLiteral("/kestrin.log")},
            {defaultScriptsDir(), app + QStringLiteral("/python/defaultScripts")},
            {pythonInstallationPathFile(), app + QStringLiteral("/python/pythonInstallationPath")},
            {testScriptPath(), app + QStringLiteral("/python/test.py")},
            {tmpDir(), app + QStringLiteral("/tmp")},
            {laserGCodePath(), app + QStringLiteral("/tmp/laserGCode.tap")},
            {laserImagePath(), app + QStringLiteral("/tmp/laserImage.png")},
            {translationsDir(), applicationDir() + QStringLiteral("/translations")},
            {screensDir(), app + QStringLiteral("/screens")},
            {screenDir(QStringLiteral("Other")), app + QStringLiteral("/screens/Other")},
            {currentScreenDir(), app + QStringLiteral("/screens/Main")},
            {screenScriptsDir(QStringLiteral("Other")), app + QStringLiteral("/screens/Other/scripts")},
            {currentScreenScriptsDir(), app + QStringLiteral("/screens/Main/scripts")},
            {screenScriptPath(QStringLiteral("btn")), app + QStringLiteral("/screens/Main/scripts/btn.py")},
            {screenColorsPath(QStringLiteral("Other")), app + QStringLiteral("/screens/Other/colors.css")},
            {screenGuiPRth(QStringLiteral("Other")), app + QStringLiteral("/screens/Other/gui.hnscr")},
            {fragmentShaderPath(QStringLiteral("path")), QStringLiteral(":/path.frag")},
            {vertexShaderPath(QStringLiteral("path")), QStringLiteral(":/path.vert")},
            {pythonResourcePrefix(), QStringLiteral(":/python")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, QDir::toNativeSeparators(c.expected));

    // Nothing is created by composing.
    EXPECT_TRUE(QDir(app).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // With an empty name profileDir() still composes and ends in a bare separator, while the dump
    // paths become empty strings.
    setCurrentProfileName(QString());
    EXPECT_EQ(profileDir(), QDir::toNativeSeparators(app + QStringLiteral("/profiles/")));
    // Without a current profile a dump has no folder: neither "profiles/dbg" beside the profiles
    // nor one at the data root's top. The writers write nothing then.
    EXPECT_EQ(dbgDir(), QString());
    EXPECT_EQ(dbgTxtFilePath(QStringLiteral("Dbg_Pt_")), QString());
    EXPECT_EQ(dbgXmlFilePath(QStringLiteral("Dbg_CntTim_")), QString());
    // A name that is no plain file name is still refused.
    EXPECT_TRUE(throwsText([] { dbgTxtFilePath(QStringLiteral("../x")); }));
}

TEST_F(DataPaths, RootIsTheProgramFolderUnlessOverridden)
{
    EXPECT_EQ(applicationDir(), QDir::fromNativeSeparators(QCoreApplication::applicationDirPath()));
    EXPECT_EQ(dataRootDir(), root.path());

    // The doubled and the trailing slash check that the override is normalised: root + "//sub/"
    // has to give root + "/sub/profiles". No call is needed after changing the variable, so its
    // new value must take effect at the next path request.
    qputenv(dataRootVariable, (root.path() + QStringLiteral("//sub/")).toLocal8Bit());
    EXPECT_EQ(profilesDir(), QDir::toNativeSeparators(root.path() + QStringLiteral("/sub/profiles")));
    qunsetenv(dataRootVariable);
    EXPECT_EQ(dataRootDir(), applicationDir());
    EXPECT_EQ(logFilePath(), QDir::toNativeSeparators(applicationDir() + QStringLiteral("/kestrin.log")));
    // TempDataRoot restores the variable at the end of the test.
}

TEST_F(DataPaths, OutsideNamesMustBeOnePathComponent)
{
    // One name for each way to leave the folder or name no file: empty, the two dot entries, both
    // kinds of slash, an absolute path and a drive prefix. The backslash and the colon must be
    // refused on every platform the test runs on.
    const QStringList unsafe{QString(),
                             QStringLiteral("."),
                             QStringLiteral(".."),
                             QStringLiteral("a/b"),
                             QStringLiteral("..\\x"),
                             QStringLiteral("/abs"),
                             QStringLiteral("C:x")};
    for (const QString &name : unsafe) {
        EXPECT_FALSE(isSinglePathComponent(name)) << name.toStdString();
        EXPECT_TRUE(throwsText([&] { profileScriptPath(name); })) << name.toStdString();
        EXPECT_TRUE(throwsText([&] { backupFilePath(name); })) << name.toStdString();
        EXPECT_TRUE(throwsText([&] { dbgTxtFilePath(name); })) << name.toStdString();
        EXPECT_TRUE(throwsText([&] { dbgXmlFilePath(name); })) << name.toStdString();
        EXPECT_TRUE(throwsText([&] { screenDir(name); })) << name.toStdString();
        EXPECT_TRUE(throwsText([&] { screenGuiPRth(name); })) << name.toStdString();
        EXPECT_TRUE(throwsText([&] { screenScriptPath(name); })) << name.toStdString();
        EXPECT_TRUE(throwsText([&] { setCurrentScreenName(name); })) << name.toStdString();
        // The profile setter is the exception: an empty name clears the current profile, so it
        // must not throw.
        if (!name.isEmpty()) {
            EXPECT_TRUE(throwsText([&] { setCurrentProfileName(name); })) << name.toStdString();
        }
    }
    // Dots are refused only when they make up the whole name, so "a..b" and ".config" pass.
    for (const char *fine : {"Mill", "my profile", "a..b", ".config", "x-1_2"})
        EXPECT_TRUE(isSinglePathComponent(QString::fromUtf8(fine))) << fine;

    // A refused name leaves the previous one in place.
    setCurrentProfileName(QStringLiteral("Mill"));
    EXPECT_TRUE(throwsText([] { setCurrentProfileName(QStringLiteral("../Other")); }));
    EXPECT_EQ(currentProfileName(), QStringLiteral("Mill"));
    EXPECT_TRUE(throwsText([] { setCurrentScreenName(QStringLiteral("../x")); }));
    // "default" is the value set by the fixture's reset, as no valid screen name was set in this
    // test.
    EXPECT_EQ(currentScreenName(), QStringLiteral("default"));
}

TEST_F(DataPaths, NamesDefaultScreenAndDebugFiles)
{
    EXPECT_EQ(currentProfileName(), QString());
    EXPECT_EQ(currentScreenName(), QStringLiteral("default"));
    EXPECT_EQ(currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(defaultName(), QStringLiteral("default"));
    EXPECT_EQ(defaultScreenName(), QStringLiteral("default_en"));
    EXPECT_EQ(screenStyleExtension(), QStringLiteral("css"));
    EXPECT_EQ(profileArchiveExtension(), QStringLiteral("hnprof"));
    EXPECT_EQ(screenFileExtension(), QStringLiteral("hnscr"));

    setLanguage(QStringLiteral("de"));
    EXPECT_EQ(defaultScreenName(), QStringLiteral("default_de"));
    // The answer follows the disk and the current language: false while screens/default_de is
    // absent, true as soon as the folder is made.
    EXPECT_FALSE(defaultScreenExists());
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("screens/default_de"))));
    EXPECT_TRUE(defaultScreenExists());

    setCurrentProfileName(QStringLiteral("Mill"));
    // The minor part is padded to two digits, so 3, 4, 6 gives "3_406", the tag expected in the
    // file name below.
    setVersionTag(QString::asprintf("%d_%d%02d", 3, 4, 6));
    const QString dbg = QDir::fromNativeSeparators(dbgTxtFilePath(QStringLiteral("Dbg_Pt_")));
    // The root is escaped because a temporary path may hold characters with a meaning in a regular
    // expression. The double underscore is the prefix's own plus the separator before the tag. The
    // 14 digits are matched by count only, as their value is not known beforehand.
    const QRegularExpression pattern(
            QRegularExpression::escape(root.path() + QStringLiteral("/profiles/Mill/dbg/Dbg_Pt__3_406_"))
            + QStringLiteral("\\d{14}\\.txt"));
    EXPECT_TRUE(pattern.match(dbg).hasMatch()) << dbg.toStdString();
    EXPECT_TRUE(dbgXmlFilePath(QStringLiteral("Dbg_Objects_")).endsWith(QStringLiteral(".xml")));

    // List equality includes the order, so moving a module name fails here as well.
    EXPECT_EQ(pythonModuleNames(),
              (QStringList{QStringLiteral("___COMM.py"), QStringLiteral("___DEVICE.py"), QStringLiteral("___INIT.py"),
                           QStringLiteral("___LOGGER.py"), QStringLiteral("___MSG.py"), QStringLiteral("___GUIUPD.py"),
                           QStringLiteral("___ARGV.py"), QStringLiteral("___DEBUGGER.py")}));
    EXPECT_EQ(defaultPythonInterpreterPath(),
              QDir::homePath() + QStringLiteral("/AppData/Local/Programs/Python/Python36/python.exe"));
}

TEST_F(DataPaths, InterpreterPathFile)
{
    // No python folder: nothing can be created, the path is empty.
    EXPECT_EQ(readPythonInstallationPath(), QString());
    EXPECT_FALSE(QFileInfo::exists(pythonInstallationPathFile()));

    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("python"))));
    // Reading has a side effect: once the folder exists, a missing file is created empty and the
    // result is still an empty path.
    EXPECT_EQ(readPythonInstallationPath(), QString());
    EXPECT_TRUE(QFileInfo(pythonInstallationPathFile()).isFile()); // created empty

    // Only the first line counts, stripped of blanks and tabs at both ends, and the result has
    // native separators.
    ASSERT_TRUE(testutil::writeFile(pythonInstallationPathFile(), "  /opt/py/bin/python3 \t\nsecond line\n"));
    EXPECT_EQ(readPythonInstallationPath(), QDir::toNativeSeparators(QStringLiteral("/opt/py/bin/python3")));
}

TEST_F(DataPaths, FreeThreadWarningOncePerShortage)
{
    // The warning goes to the installed engine sink; no engine takes part.
    RecordingSink sink;
    // A reference into the sink, so clearing it further down empties the sink's own list.
    QStringList &warnings = sink.warnings;
    QThreadPool *pool = QThreadPool::globalInstance();
    // Must be read before initGlobalThreadPool(), which raises the limit to 256.
    const int oldMax = pool->maxThreadCount();
    initGlobalThreadPool();
    EXPECT_EQ(pool->maxThreadCount(), 256);

    // Blocked tasks are released and the pool restored however the test ends, so the pool
    // never waits for them at exit.
    QSemaphore release;
    // Declared after the semaphore and therefore destroyed before it, so no task is left waiting
    // on a dead semaphore. A failed ASSERT returns from the test early, and the destructor still
    // runs then.
    struct Restore
    {
        QThreadPool *pool;
        QSemaphore &release;
        int max;
        ~Restore()
        {
            // More permits than the two tasks this test can start; the surplus has no effect.
            release.release(8);
            pool->waitForDone(5000);
            pool->setMaxThreadCount(max);
        }
    } restore{pool, release, oldMax};

    // With a limit of one, a single blocked task is enough to leave no free thread.
    pool->setMaxThreadCount(1);
    EXPECT_TRUE(checkFreeThreads(QStringLiteral("first"))); // arms the warning
    warnings.clear();

    // Starts one blocking task and waits until the pool counts it as active, so that the checks
    // after it cannot run too early.
    auto saturate = [&] {
        pool->start(new BlockingTask(release));
        return testutil::waitUntil([pool] { return pool->activeThreadCount() >= 1; });
    };
    ASSERT_TRUE(saturate());
    // Ten failed checks in a row belong to one shortage and may add just one warning. Its text is
    // the fixed message with the caller's text joined on directly, without a space.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(checkFreeThreads(QStringLiteral("void Caller::run()")));
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.at(0), QStringLiteral("No free threads.void Caller::run()"));

    // One permit ends the one blocked task. Waiting for the pool makes sure its thread is free
    // before the next check.
    release.release();
    ASSERT_TRUE(pool->waitForDone(5000));
    // A successful check ends the shortage and arms the warning again. The two failures after the
    // second task therefore add one more, taking the count from 1 to 2.
    EXPECT_TRUE(checkFreeThreads(QStringLiteral("free")));
    ASSERT_TRUE(saturate());
    EXPECT_FALSE(checkFreeThreads(QStringLiteral("again")));
    EXPECT_FALSE(checkFreeThreads(QStringLiteral("again")));
    EXPECT_EQ(warnings.count(), 2);
}

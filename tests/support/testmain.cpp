// Shared main of every test program: GoogleTest inside a Qt application, so tests can use
// signals, timers, sockets and QSignalSpy::wait. GUI test programs get a QApplication.
#include <gtest/gtest.h>

#ifdef KESTRIN_TEST_GUI
#include "base/ui/application.h"
#include "support/modalguard.h"

// The program's own application object, so the window's deliveries are told as in the program.
using TestApplication = KestrinApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include "config/filesmanager.h"
#include "config/textexception.h"
#include "engine/engine.h"
#include "scripting/enginescripthost.h"
#include "support/programengine.h"
#include "support/shippeddata.h"
#include "support/testsettings.h"
#include "support/testutil.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStringList>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtGlobal>

#include <cstdio>
#include <memory>

#if defined(KESTRIN_TEST_GUI) && defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIN_TEST_KEEP_SCREENS 1
#include <QGuiApplication>
#include <QScreen>
#include <sanitizer/lsan_interface.h>
#endif
#endif

namespace {

// A data root of the test program's own, made before the first test and holding a copy of the
// data the program ships (the shipped screen, template profile and script modules, from the
// build's untouched copy: the folder beside the program holds what a use of it left there):
// whatever runs on it without a root of its own (the program-wide engine and windows, which
// outlive every test and stop after the last) finds the program's folder as shipped, and writes
// into the copy.
std::unique_ptr<testutil::TempDataRoot> makeProgramDataRoot()
{
    auto root = std::make_unique<testutil::TempDataRoot>();
    for (const char *folder : {"profiles", "python", "screens"}) {
        const QString name = QString::fromLatin1(folder);
        const QString shipped = testutil::shippedPath(name);
        if (!QFileInfo(shipped).isDir())
            continue;
        try {
            FilesManager::copyDir(shipped, root->filePath(name));
        } catch (const TextException &e) {
            qWarning("the shipped data were not copied into the test program's data root: %s", qPrintable(e.text()));
        }
    }
    return root;
}

// The program-wide engine is made on first use by whatever reaches it: a test, or a script's
// command through the script host (a script run by an engine test's own engine connects there
// too). Like the program's own, it is stopped in order before the application object goes:
// its threads, timers and built-in simulator must not outlive it.
class ProgramEngineStopper : public ::testing::Environment
{
public:
    // Before any test reaches the engine: its device model and simulator talk on a free loopback
    // port, never the product's port on every address, which another test program may hold; the
    // program-wide script host (which the engine's configuration reaches) likewise.
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("KESTRIN_SCRIPT_PORT"))
            qputenv("KESTRIN_SCRIPT_PORT", "0");
        QUdpSocket probe;
        probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
        Engine::MachineModelSettings settings;
        settings.simulatorPort = probe.localPort();
        settings.simulatorAddress = QHostAddress(QHostAddress::LocalHost);
        settings.controllerPort = probe.localPort();
        Engine::setInstanceMachineModelSettings(settings);
    }

    void TearDown() override
    {
        if (Engine *engine = Engine::createdInstance())
            engine->stop();
    }
};

// The test program's own folders for what it keeps outside its data roots: the user settings
// (QSettings) and the temporary folder, which every test's temporary folders and every process a
// test starts (they inherit TMPDIR) use, so nothing of a test is left in the machine's temporary
// folder, not even what is written after its folder was removed. Made before the application
// object and removed after it,
// since windows that outlive the tests store their settings when they close at the program's end.
// Nothing of a test program lands in the user's home: the settings are here, the OpenGL shader
// cache is not kept on disk, and the XDG folders (configuration, caches, data, state) of the
// program and of what it starts are here too.
class ProgramFolders
{
public:
    ProgramFolders() : m_root(QDir::tempPath() + QStringLiteral("/kestrin-test-XXXXXX"))
    {
        QDir root(m_root.path());
        root.mkpath(QStringLiteral("settings"));
        root.mkpath(QStringLiteral("tmp"));
        qputenv("TMPDIR", QFile::encodeName(root.filePath(QStringLiteral("tmp"))));
        qputenv("KESTRIN_TEST_SETTINGS", QFile::encodeName(settings()));
        const struct
        {
            const char *variable;
            const char *folder;
        } xdg[] = {{"XDG_CONFIG_HOME", "config"},
                   {"XDG_CACHE_HOME", "cache"},
                   {"XDG_DATA_HOME", "data"},
                   {"XDG_STATE_HOME", "state"}};
        for (const auto &x : xdg)
            qputenv(x.variable, QFile::encodeName(root.filePath(QString::fromLatin1(x.folder))));
        // Qt makes a runtime folder of its own in the temporary folder when the one named is
        // missing or open to others: the program has one, private as Qt wants it.
        const QString runtime = root.filePath(QStringLiteral("runtime"));
        root.mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }

    QString settings() const { return QDir(m_root.path()).filePath(QStringLiteral("settings")); }

    // Once the application object is gone: every test removed its temporary folders, and nothing
    // wrote into one after its test had removed it (a settings file written back later, for one).
    // What is left is named with the files in it and fails the test program (however its tests
    // went); the folder goes with the program's own.
    bool reportTemporaryLeftovers() const
    {
        const QString tmp = QDir(m_root.path()).filePath(QStringLiteral("tmp"));
        QStringList left;
        QDirIterator it(tmp, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext() && left.size() < 20)
            left << QDir(tmp).relativeFilePath(it.next());
        const QStringList folders
                = QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (folders.isEmpty())
            return true;
        fprintf(stderr,
                "The temporary folder holds after the tests what a test did not remove or wrote after removing"
                " it: %s (files: %s)\n",
                qPrintable(folders.join(QStringLiteral(", "))), qPrintable(left.join(QStringLiteral(", "))));
        return false;
    }

private:
    QTemporaryDir m_root;
};

// Asked for by a test program whose tests start scripts on engines of their own (the Python
// check's test script, a screen's update script): those scripts talk to the program-wide script
// host, whose commands reach the program's engine, and a script's first command would make that
// engine in a pool thread, which handles no event (its objects made there would never answer).
bool &programEngineBeforeTheTests()
{
    static bool asked = false;
    return asked;
}

// Once the environments are set up (the engine's free loopback ports among them), before the
// first test: the program's engine, made in the program's own thread when the program asked.
class ProgramEngineFirst : public ::testing::EmptyTestEventListener
{
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest &) override
    {
        if (programEngineBeforeTheTests())
            Engine::getInstance();
    }
};

// A test that pointed the user settings at a folder of its own leaves them pointed there; the
// next test, and the windows that write their settings at the program's end, use the program's.
class ProgramSettingsAfterEachTest : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo &) override { testutil::useProgramSettings(); }
};

int runTests(int argc, char **argv, const QString &settingsFolder)
{
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    TestApplication app(argc, argv);
    testutil::useProgramSettings(settingsFolder);
    // The folder a test program runs from is the program's folder as the build made it, and the
    // program's data root unless one is named: nothing a test does may write there. A child
    // started by a test inherits its parent's root.
    std::unique_ptr<testutil::TempDataRoot> programDataRoot;
    if (qEnvironmentVariableIsEmpty("KESTRIN_DATA_DIR"))
        programDataRoot = makeProgramDataRoot();
#ifdef KESTRIN_TEST_KEEP_SCREENS
    // Qt 5.15 never frees the offscreen platform's screens: its integration goes without removing
    // them. They are Qt's own, made while the application object starts, so LeakSanitizer is told
    // to pass over them (and what hangs from them) rather than every test program unwinding each
    // allocation slowly to find that frame in a suppression.
    for (QScreen *screen : QGuiApplication::screens()) {
        __lsan_ignore_object(screen);
        __lsan_ignore_object(screen->handle());
    }
#endif
    // Every engine a test makes has its script objects, as the program's has.
    installEngineScriptHost();
    // Started as a child of one of its own tests: that test's work instead of the tests.
    if (qEnvironmentVariableIsSet("KESTRIN_TEST_CHILD"))
        return testutil::runChildWork(qgetenv("KESTRIN_TEST_CHILD"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ProgramEngineStopper);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramSettingsAfterEachTest);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramEngineFirst);
#ifdef KESTRIN_TEST_GUI
    // A box nobody answers fails its test instead of holding the program until the suite's limit.
    // Its bound is stretched like the tests' waits: a test answers a dialog after waits of its own.
    testutil::UnansweredModalGuard unansweredModals(testutil::UnansweredModalGuard::kProgramBoundMs
                                                    * testutil::waitScale());
#endif
    const int result = RUN_ALL_TESTS();
    // A test that set a root of its own gives the previous one back (testutil::TempDataRoot):
    // one that unset it would have let everything after it write into the program's folder.
    if (programDataRoot && qgetenv("KESTRIN_DATA_DIR") != programDataRoot->path().toLocal8Bit()) {
        fprintf(stderr, "A test left the data root changed (KESTRIN_DATA_DIR=\"%s\"): use testutil::TempDataRoot\n",
                qgetenv("KESTRIN_DATA_DIR").constData());
        return 1;
    }
    return result;
}

// The program started again by GoogleTest to run one death test: it dies part way by design.
bool isDeathTestChild(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
            return true;
    }
    return false;
}

} // namespace

void testutil::makeProgramEngineBeforeTheTests()
{
    programEngineBeforeTheTests() = true;
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    // A child of one of the tests works in its parent's folders (a test may kill it part way, a
    // death test's child dies before it could remove folders of its own).
    if (qEnvironmentVariableIsSet("KESTRIN_TEST_CHILD") || isDeathTestChild(argc, argv))
        return runTests(argc, argv,
                        qEnvironmentVariableIsSet("KESTRIN_TEST_SETTINGS")
                                ? QFile::decodeName(qgetenv("KESTRIN_TEST_SETTINGS"))
                                : QDir::tempPath() + QStringLiteral("/settings"));
    ProgramFolders folders;
    const int result = runTests(argc, argv, folders.settings());
    // The leftover check's own test names a file to leave, as a test that forgot one would.
    if (qEnvironmentVariableIsSet("KESTRIN_TEST_LEAVE_TEMPORARY"))
        QFile(QDir(QDir::tempPath()).filePath(qEnvironmentVariable("KESTRIN_TEST_LEAVE_TEMPORARY")))
                .open(QIODevice::WriteOnly);
    if (!folders.reportTemporaryLeftovers())
        return result != 0 ? result : 1;
    return result;
}

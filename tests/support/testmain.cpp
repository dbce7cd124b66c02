// Shared main of every test program: GoogleTest inside a Qt application, so tests can use
// signals, timers, sockets and QSignalSpy::wait. GUI test programs get a QApplication.
#include <gtest/gtest.h>

#ifdef KESTRIN_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include "engine/engine.h"
#include "scripting/enginescripthost.h"
#include "support/testutil.h"

#include <QByteArray>
#include <QHostAddress>
#include <QUdpSocket>
#include <QtGlobal>

#if defined(KESTRIN_TEST_GUI) && defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIN_TEST_KEEP_SCREENS 1
#include <QGuiApplication>
#include <QScreen>
#include <sanitizer/lsan_interface.h>
#endif
#endif

namespace {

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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    TestApplication app(argc, argv);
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
    return RUN_ALL_TESTS();
}

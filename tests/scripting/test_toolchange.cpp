// The shipped template profile's tool change (scripts/m6.py) run as the program runs it: the
// program's engine on its built-in simulator, the profile copied from the build, a real python3
// running the macro, and a program with "T1 M6" started as the screen's Start starts it.
#include "base/vectors.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "device/device.h"
#include "device/devicedelegat.h"
#include "device/driverx.h"
#include "engine/engine.h"
#include "link/discovery.h"
#include "machine/motionkits.h"
#include "params/params.h"
#include "scripting/pythonmodules.h"
#include "simulator/zerbinsimulator.h"
#include "simulator/zerbinvirtualdevice.h"

#include "scripting/scripttestutil.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The simulated controller's axis positions, read in the simulator's thread.
Vector6 toolChangeSimPosition(Engine *engine)
{
    double at[3] = {};
    ZerbinSimulator *sim = engine->getSimulatorManager()->getSimulator();
    QMetaObject::invokeMethod(
            sim,
            [&] {
                for (int k = 0; k < 3; ++k)
                    at[k] = sim->getDevice()->getMotionKits()->getRefPosition(
                            MotionKitDescriptor(ModuleDescriptor(SysModuleIP, 0), k));
            },
            Qt::BlockingQueuedConnection);
    return Vector6(at[0], at[1], at[2], 0, 0, 0);
}

bool toolChangeSimStandsAt(Engine *engine, double x, double y, double z)
{
    const Vector6 at = toolChangeSimPosition(engine);
    return std::fabs(at.value(0) - x) < 1e-3 && std::fabs(at.value(1) - y) < 1e-3 && std::fabs(at.value(2) - z) < 1e-3;
}

} // namespace

TEST(TemplateToolChange, ProgramWithT1M6StopsRaisesZPausesNamesTheToolAndGoesOnAfterTheResume)
{
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed (scripts/install-deps.sh installs it)";
    // A message box needs a display: without one the script tells the console only, and nothing
    // waits for a click.
    qunsetenv("DISPLAY");
    testutil::TempDataRoot root;
    QDir().mkpath(root.filePath(QStringLiteral("python")));
    ASSERT_TRUE(testutil::writeFile(pythonInstallationPathFile(), python.toUtf8() + "\n"));
    const QString shipped
            = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("profiles/Template_mill"));
    ASSERT_TRUE(QFileInfo::exists(shipped + QStringLiteral("/scripts/m6.py"))) << "the template ships its tool change";
    FilesManager::copyDir(shipped, QDir(profilesDir()).filePath(QStringLiteral("Template_mill")));
    setCurrentProfileName(QStringLiteral("Template_mill"));
    ASSERT_TRUE(guardPythonModules(profileScriptsDir()));

    Engine *engine = Engine::getInstance();
    // The test's network is loopback only: discovery asks there.
    ControllerDiscoverySettings discovery;
    discovery.useFixedAddresses = true;
    discovery.addresses = {QHostAddress(QHostAddress::LocalHost)};
    discovery.bootloaderPort = 9;
    discovery.bootloaderReplyTimeoutMs = 10;
    discovery.bootloaderAttempts = 1;
    discovery.oldFirmware.port = 9;
    discovery.oldFirmware.waitMs = 10;
    discovery.oldFirmware.useFixedAddresses = true;
    discovery.oldFirmware.addresses = {QHostAddress(QHostAddress::LocalHost)};
    engine->getDevice()->getDriver()->configureLinkDiscovery(discovery, 200);
    QObject receiver;
    QStringList console;
    QStringList warnings;
    QList<int> states;
    int configured = 0;
    QObject::connect(engine, &Engine::pyConsoleChanged_SIG, &receiver, [&](const QString &t) { console << t; });
    QObject::connect(engine, &Engine::warning_SIG, &receiver, [&](const QString &t) { warnings << t; });
    QObject::connect(engine, &Engine::stateChanged_SIG, &receiver, [&](EngineState s) { states << int(s); });
    QObject::connect(engine, &Engine::setConfigFromXmlCompleted_SIG, &receiver, [&] { ++configured; });

    // The profile is read at the connection; the machine then leaves E-stop.
    Q_EMIT engine->connectToDevice_SIG(QHostAddress(QHostAddress::LocalHost), QString());
    ASSERT_TRUE(testutil::waitUntil([&] { return configured > 0 && engine->isConnected(); }, 60000));
    Q_EMIT engine->setZerbinEnable_SIG(true);
    ASSERT_TRUE(testutil::waitUntil([&] { return engine->getState() == Idle; }, 30000))
            << warnings.join(QStringLiteral(" | ")).toStdString();

    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("toolchange.ngc"));
    ASSERT_TRUE(testutil::writeFile(program, "G21 G90\n"
                                             "S1000 M3\n"
                                             "G0 X5 Y0 Z2\n"
                                             "T1 M6\n"
                                             "G0 X10 Y5\n"
                                             "M30\n"));
    QStringList loaded;
    QObject::connect(engine, &Engine::gcodeFileLoaded_SIG, &receiver, [&](const QString &f) { loaded << f; });
    Q_EMIT engine->loadGCodeFile_SIG(program);
    ASSERT_TRUE(testutil::waitUntil([&] { return loaded.contains(program); }, 30000));

    // The screen's Start.
    QMetaObject::invokeMethod(engine, "startTrajFromGUI_SLOT", Qt::QueuedConnection);
    ASSERT_TRUE(testutil::waitUntil([&] { return engine->getState() == Trajectory; }, 30000))
            << warnings.join(QStringLiteral(" | ")).toStdString();

    // At the tool change the program pauses and says which tool to put in.
    const auto consoleText = [&] {
        return console.join(QString());
    };
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                return engine->isPauseOn()
                       && consoleText().contains(
                               QStringLiteral("Tool change: put tool 1 in the spindle, then press Pause to resume"));
            },
            60000))
            << consoleText().toStdString() << warnings.join(QStringLiteral(" | ")).toStdString();
    // The spindle is off and Z stands at the tool-change height (machine Z 20) above where the
    // program had it; X and Y stay where the move before M6 left them.
    EXPECT_TRUE(testutil::waitUntil([&] { return toolChangeSimStandsAt(engine, 5.0, 0.0, 20.0); }, 30000))
            << toolChangeSimPosition(engine).value(0) << ", " << toolChangeSimPosition(engine).value(1) << ", "
            << toolChangeSimPosition(engine).value(2);
    EXPECT_EQ(engine->getDeviceDelegat()->getSpindleState(), 0);
    // The program waits: nothing moves while the operator changes the tool.
    QTest::qWait(1000);
    EXPECT_TRUE(toolChangeSimStandsAt(engine, 5.0, 0.0, 20.0));
    EXPECT_EQ(engine->getState(), Trajectory);
    EXPECT_NE(engine->getParams()->getSpindleToolNr(), 1);

    // The operator's resume (the screen's Pause again) ends the change: the new tool is in the
    // spindle and the program runs to its end.
    QMetaObject::invokeMethod(engine, "togglePause_SLOT", Qt::QueuedConnection);
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return engine->getState() == Idle && !engine->isPauseOn() && states.last() == int(Idle); }, 60000))
            << warnings.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(testutil::waitUntil([&] { return toolChangeSimStandsAt(engine, 10.0, 5.0, 20.0); }, 30000));
    EXPECT_EQ(engine->getParams()->getSpindleToolNr(), 1);
    EXPECT_TRUE(warnings.filter(QStringLiteral("can't be executed")).isEmpty())
            << warnings.join(QStringLiteral(" | ")).toStdString();
    // One run: from its start the machine left Trajectory only for the tool change's own move
    // (MDI) until the end.
    const int runStart = states.indexOf(int(Trajectory));
    ASSERT_GE(runStart, 0);
    EXPECT_EQ(states.indexOf(int(Idle), runStart), states.size() - 1) << states.size();
    setCurrentProfileName(QString());
}

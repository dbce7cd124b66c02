#pragma once

// The shipped template profile's tool change (scripts/m6.py) as the program runs it: the profile
// as shipped copied into the test's data root, a real python3 running the macro, an engine
// connected to its built-in simulator, and programs with "T<n> M6" started as the screen's Start
// starts them. Shared by the headless tests and the test of the tool change box on a display.
#include "engine/enginerig.h"

#include "base/vectors.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "device/device.h"
#include "device/devicedelegat.h"
#include "device/driverx.h"
#include "engine/actsnapshot.h"
#include "engine/engine.h"
#include "link/discovery.h"
#include "machine/axes.h"
#include "machine/motionkits.h"
#include "params/params.h"
#include "scripting/pythonmodules.h"
#include "scripting/scripttestutil.h"
#include "simulator/zerbinsimulator.h"
#include "simulator/zerbinvirtualdevice.h"
#include "support/shippeddata.h"
#include "support/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <memory>

namespace toolchange {

// The template profile as shipped, made current, with python3 as the interpreter; false when
// something is missing.
inline bool installTemplateProfile(const testutil::TempDataRoot &root)
{
    const QString python = scripttest::python3Interpreter();
    if (python.isEmpty())
        return false;
    QDir().mkpath(root.filePath(QStringLiteral("python")));
    if (!testutil::writeFile(pythonInstallationPathFile(), python.toUtf8() + "\n"))
        return false;
    const QString shipped = testutil::shippedPath(QStringLiteral("profiles/Template_mill"));
    if (!QFileInfo::exists(shipped + QStringLiteral("/scripts/m6.py")))
        return false;
    FilesManager::copyDir(shipped, QDir(profilesDir()).filePath(QStringLiteral("Template_mill")));
    // The shipped screen the profile names, for a main window on the machine.
    FilesManager::copyDir(testutil::shippedPath(QStringLiteral("screens/default")),
                          screenDir(QStringLiteral("default")));
    setCurrentProfileName(QStringLiteral("Template_mill"));
    return guardPythonModules(profileScriptsDir());
}

// The template profile in a data root of the test's own (user settings too) and the program's
// engine (the scripts' commands reach that one) on its built-in simulator, its discovery asking
// loopback only. The engine disconnects (and writes the profile's configuration) while the data
// root and the profile are still there, and the profile stops being current however the test
// ends: nothing reaches the program's folder.
class TemplateProfileRig
{
public:
    TemplateProfileRig()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("KestrinToolChangeTest"));
        QCoreApplication::setApplicationName(QStringLiteral("toolchange"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        installed = installTemplateProfile(root);
        if (!installed)
            return;
        engine = Engine::getInstance();
        engine->getDevice()->getDriver()->configureLinkDiscovery(enginetest::loopbackDiscovery(), 200);
    }
    ~TemplateProfileRig()
    {
        if (engine && engine->isConnected()) {
            // A run the test left (a failed one) ends first: nothing moves after the test.
            QMetaObject::invokeMethod(engine, "stopTrajFromGUI_SLOT", Qt::QueuedConnection);
            testutil::waitUntil([this] { return engine->getState() != Trajectory; }, 30000);
            QMetaObject::invokeMethod(
                    engine, [this] { engine->disconnectDevice(); }, Qt::BlockingQueuedConnection);
        }
        setCurrentProfileName(QString());
    }

    testutil::TempDataRoot root;
    bool installed = false;
    Engine *engine = nullptr;

private:
    QTemporaryDir m_settings;
};

// The program with a tool change: down to Z2 at X5, the change, then X10 Y5 and the end.
inline QByteArray toolChangeProgram(int tool)
{
    return QByteArray("G21 G90\nS1000 M3\nG0 X5 Y0 Z2\nT") + QByteArray::number(tool) + " M6\nG0 X10 Y5\nM30\n";
}

// One engine on the template profile, followed from the test's thread.
class TemplateMachine
{
public:
    explicit TemplateMachine(Engine *machine) : engine(machine)
    {
        QObject::connect(engine, &Engine::pyConsoleChanged_SIG, &m_receiver,
                         [this](const QString &t) { console << t; });
        QObject::connect(engine, &Engine::warning_SIG, &m_receiver, [this](const QString &t) { warnings << t; });
        QObject::connect(engine, &Engine::stateChanged_SIG, &m_receiver, [this](EngineState s) { states << int(s); });
        QObject::connect(engine, &Engine::setConfigFromXmlCompleted_SIG, &m_receiver, [this] { ++configured; });
        QObject::connect(engine, &Engine::gcodeFileLoaded_SIG, &m_receiver, [this](const QString &f) { loaded << f; });
        // The end of the engine's connection sequence, counted in the device model's thread as it
        // is announced (shared with the connection: it may announce while the test ends).
        QObject::connect(
                engine->getDeviceDelegat(), &DeviceDelegat::configurationFinished_SIG, &m_receiver,
                [ends = sequenceEnds] { ++*ends; }, Qt::DirectConnection);
    }

    // The profile is read at the connection; the machine then leaves E-stop, as the operator
    // releases it once the connection has ended: its whole sequence has run, the controller has
    // the profile's axes (the link sends them after the configuration's announcement) and the
    // connection's acts have ended. The engine's own bound on the controller's enable then covers
    // the enable alone, not a busy machine's connection still under way.
    bool connectAndEnable()
    {
        const int endsBefore = sequenceEnds->load();
        Q_EMIT engine->connectToDevice_SIG(QHostAddress(QHostAddress::LocalHost), QString());
        if (!testutil::waitUntil(
                    [&] { return configured > 0 && sequenceEnds->load() > endsBefore && engine->isConnected(); },
                    60000))
            return false;
        if (!testutil::waitUntil([&] { return simulatedAxesConfigured(); }, 60000)
            || !testutil::waitUntil([&] { return actsIdle(); }, 60000))
            return false;
        Q_EMIT engine->setZerbinEnable_SIG(true);
        return testutil::waitUntil([&] { return engine->getState() == Idle; }, 30000);
    }

    // X, Y and Z of the simulated controller are enabled and have their kits.
    bool simulatedAxesConfigured() const
    {
        bool ready = true;
        ZerbinSimulator *sim = engine->getSimulatorManager()->getSimulator();
        QMetaObject::invokeMethod(
                sim,
                [&] {
                    const Axes *axes = sim->getDevice()->getAxes();
                    for (int a = 0; a < 3; ++a)
                        ready = ready && axes->getAxisEnable(a) && !axes->getAxisMotionKits(a).isEmpty();
                },
                Qt::BlockingQueuedConnection);
        return ready;
    }

    // No act runs: a run's end is followed by its stop macros, and leaving E-stop by acts of its
    // own, which a busy machine may still run after the state has turned Idle and which refuse a
    // start meanwhile.
    bool actsIdle() const
    {
        QList<ActRecord> records;
        if (!engine->getActRecords(records, 1000))
            return false;
        for (const ActRecord &r : records) {
            if (r.state != ActState::Idle)
                return false;
        }
        return true;
    }

    // Loads the program with a change to the tool and starts it as the screen's Start does, once
    // no act runs.
    bool startToolChange(int tool)
    {
        if (!testutil::waitUntil([&] { return actsIdle(); }, 60000))
            return false;
        const QString program = m_programs.filePath(QStringLiteral("toolchange%1.ngc").arg(++m_count));
        if (!testutil::writeFile(program, toolChangeProgram(tool)))
            return false;
        Q_EMIT engine->loadGCodeFile_SIG(program);
        if (!testutil::waitUntil([&] { return loaded.contains(program); }, 30000))
            return false;
        QMetaObject::invokeMethod(engine, "startTrajFromGUI_SLOT", Qt::QueuedConnection);
        return testutil::waitUntil([&] { return engine->getState() == Trajectory; }, 30000);
    }

    // The run has ended in Idle and its end has been announced here.
    bool waitIdle()
    {
        return testutil::waitUntil(
                [&] { return engine->getState() == Idle && !engine->isPauseOn() && states.last() == int(Idle); },
                60000);
    }

    QString consoleText() const { return console.join(QString()); }

    // The simulated controller's axis positions, read in the simulator's thread.
    Vector6 position() const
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

    bool standsAt(double x, double y, double z) const
    {
        const Vector6 at = position();
        return std::fabs(at.value(0) - x) < 1e-3 && std::fabs(at.value(1) - y) < 1e-3
               && std::fabs(at.value(2) - z) < 1e-3;
    }

    int spindleTool() const { return engine->getParams()->getSpindleToolNr(); }

    Engine *engine;
    QStringList console;
    QStringList warnings;
    QList<int> states;
    QStringList loaded;
    int configured = 0;
    std::shared_ptr<std::atomic<int>> sequenceEnds = std::make_shared<std::atomic<int>>(0);

private:
    QObject m_receiver;
    QTemporaryDir m_programs;
    int m_count = 0;
};

} // namespace toolchange

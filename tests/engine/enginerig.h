#pragma once

// The whole engine with its own device model, built-in simulator (on a free loopback port, never
// the product's 43123), points maker and trajectory manager, in its own "EngineThread". The test
// thread plays the GUI thread: it sends the engine's request signals and reads its answers.

#include "base/act.h"
#include "config/datapaths.h"
#include "device/device.h"
#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "link/discovery.h"
#include "machine/motionkits.h"
#include "simulator/zerbinctrlmanager.h"
#include "simulator/zerbinsimulator.h"
#include "simulator/zerbinvirtualdevice.h"
#include "support/testsettings.h"
#include "support/testutil.h"
#include "thc/thccontroller.h"
#include "thc/torchon.h"
#include "trajectory/axestrajpoint.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QSettings>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace enginetest {

// The act sources the tests run as: a python script (number 1000), that script stopping the
// motion, and the MDI line.
inline const ActSource kScriptRun(ActSourceType::python, 1000);
inline const StopActSource kScriptStop(ActSource(ActSourceType::python, 1000), ActSource(ActSourceType::none, 0),
                                       ActStopReason::stopTrajectoryFromScript);
inline const ActSource kMdiLine(ActSourceType::mdiLineRunButton, 0);

// Discovery on the test's network: loopback only, with short waits.
inline ControllerDiscoverySettings loopbackDiscovery()
{
    ControllerDiscoverySettings d;
    d.useFixedAddresses = true;
    d.addresses = {QHostAddress(QHostAddress::LocalHost)};
    d.bootloaderPort = 9;
    d.bootloaderReplyTimeoutMs = 10;
    d.bootloaderAttempts = 1;
    d.oldFirmware.port = 9;
    d.oldFirmware.waitMs = 10;
    d.oldFirmware.useFixedAddresses = true;
    d.oldFirmware.addresses = {QHostAddress(QHostAddress::LocalHost)};
    return d;
}

// An engine built as the program builds it, pointed at loopback. Its link talks to its own
// simulator, or to the controller on controllerPort when one is given.
class OwnedEngine : public Engine
{
public:
    explicit OwnedEngine(quint16 port, quint16 controllerPort = 0)
    {
        MachineModelSettings s;
        s.simulatorPort = port;
        s.simulatorAddress = QHostAddress(QHostAddress::LocalHost);
        s.controllerPort = controllerPort ? controllerPort : port;
        useOwnMachineModel(s);
        createObjects();
        getDevice()->getDriver()->configureLinkDiscovery(loopbackDiscovery(), 200);
        startEngineThread();
    }
};

// Values of engine signals, collected in the test thread (queued to a receiver living here).
class Recorder
{
public:
    QList<int> states;
    QList<int> enableResults;
    QStringList warnings;
    QStringList loadedFiles;
    int configured = 0;
    int stopExecuted = 0;
    QList<bool> running;
    QList<int> failed;
    int lost = 0;
    // Ends of the engine's connection sequence (after the configuration read, the message
    // handler and the defaults): counted as the engine thread announces them.
    std::atomic<int> sequenceEnds{0};

    void attach(Engine *e)
    {
        if (DeviceDelegat *f = e->getDeviceDelegat())
            QObject::connect(
                    f, &DeviceDelegat::configurationFinished_SIG, &m_receiver, [this] { ++sequenceEnds; },
                    Qt::DirectConnection);
        QObject::connect(e, &Engine::stateChanged_SIG, &m_receiver, [this](EngineState s) { states << int(s); });
        QObject::connect(e, &Engine::setZerbinEnableRes_SIG, &m_receiver,
                         [this](EngineError::Code c) { enableResults << int(c); });
        QObject::connect(e, &Engine::warning_SIG, &m_receiver, [this](const QString &w) { warnings << w; });
        QObject::connect(e, &Engine::gcodeFileLoaded_SIG, &m_receiver, [this](const QString &f) { loadedFiles << f; });
        QObject::connect(e, &Engine::setConfigFromXmlCompleted_SIG, &m_receiver, [this] { ++configured; });
        QObject::connect(e, &Engine::stopTrajectoryExecuted_SIG, &m_receiver, [this] { ++stopExecuted; });
        QObject::connect(e, &Engine::trajectoryIsRunningChanged_SIG, &m_receiver, [this](bool r) { running << r; });
        QObject::connect(e, &Engine::connectionFailed_SIG, &m_receiver,
                         [this](ConnectionResult cr) { failed << int(cr); });
        QObject::connect(e, &Engine::connectionLost_SIG, &m_receiver, [this] { ++lost; });
    }

private:
    QObject m_receiver;
};

inline quint16 freeLoopbackPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}

inline MotionKitDescriptor simKit(int k)
{
    return MotionKitDescriptor(ModuleDescriptor(SysModuleIP, 0), k);
}

// A data root with a profile whose file holds only the root, user settings in a folder of the
// test's own, and the engine (its link on the controller at controllerPort when one is given,
// else on its own simulator).
class EngineRig
{
public:
    explicit EngineRig(quint16 controllerPort = 0, quint16 simulatorPort = 0)
    {
        QCoreApplication::setOrganizationName(QStringLiteral("KestrinEngineTest"));
        QCoreApplication::setApplicationName(QStringLiteral("engine"));
        setCurrentProfileName(QStringLiteral("Router"));
        QDir().mkpath(profileDir());
        testutil::writeFile(profileConfigPath(), "<Engine/>\n");
        engine = std::make_unique<OwnedEngine>(simulatorPort ? simulatorPort : freeLoopbackPort(), controllerPort);
        rec.attach(engine.get());
    }
    ~EngineRig() { shutDown(); }

    void shutDown()
    {
        if (!engine)
            return;
        engine->stop();
        engine.reset();
        // The simulator object is released with a deferred delete.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setCurrentProfileName(QString());
    }

    DeviceDelegat *facade() const { return engine->getDeviceDelegat(); }

    // Connects as the operator does: the link makes one connect exchange with a reply time-out of
    // 250 ms, so on a crowded machine the simulator's thread may answer too late and the attempt
    // ends as "not connected"; the operator then presses Connect again, and so does the rig (a
    // few times). A simulator that stops answering for long just after the connect exchange
    // loses the connection before the engine has configured it: the sequence still ends, not
    // connected, and the loss is reported; the operator connects again then, and so does the rig.
    // Any other refusal ends the connect.
    bool connect(int attempts = 5)
    {
        for (int attempt = 0; attempt < attempts; ++attempt) {
            const int before = rec.configured;
            const int endsBefore = rec.sequenceEnds.load();
            const int failedBefore = rec.failed.size();
            const int lostBefore = rec.lost;
            Q_EMIT engine->connectToDevice_SIG(QHostAddress(QHostAddress::LocalHost), QString());
            // The configuration's announcement comes before the rest of the sequence (the message
            // handler, the defaults): the connection stands once the whole sequence has run.
            const bool ended = testutil::waitUntil(
                    [&] {
                        return (rec.configured > before && rec.sequenceEnds.load() > endsBefore)
                               || rec.failed.size() > failedBefore;
                    },
                    60000);
            if (!ended)
                return false;
            if (rec.failed.size() == failedBefore) {
                if (engine->isConnected())
                    return true;
                // Not connected at the sequence's end with no refusal: only a loss may explain it,
                // and its report is queued here behind the sequence's, in no set order.
                if (!testutil::waitUntil([&] { return rec.lost > lostBefore; }, 60000))
                    return false;
                ++lossRetries;
                continue;
            }
            if (rec.failed.last() != crErrNotConnected)
                return false;
            ++connectRetries;
        }
        return false;
    }
    int connectRetries = 0; // connects repeated after a late answer
    int lossRetries = 0;    // connects repeated after a loss before the configuration

    bool disconnect()
    {
        // The engine's own disconnection, run in its thread as the profile change runs it. Its
        // wait for the device model's report is bounded (so the program's exit never hangs on
        // it); on a crowded machine the report may come after that wait, and the disconnection
        // still lands: it is awaited here, not read at the wait's end.
        QMetaObject::invokeMethod(
                engine.get(), [this] { engine->disconnectDevice(); }, Qt::BlockingQueuedConnection);
        return testutil::waitUntil([this] { return !engine->isConnected(); }, 30000);
    }

    // Three linear axes on the simulator's kits (velocity limit in mm/s), no soft limits, and the
    // E-stop input bound (not active): what the settings pages would send.
    bool configureMachine(double velocity = 8.0)
    {
        DeviceDelegat *f = facade();
        for (int axis = 0; axis < 3; ++axis) {
            Q_EMIT f->setAxisMotionKitDesc_SIG(axis, simKit(axis), true);
            Q_EMIT f->setMotionKitVelocityLimit_SIG(simKit(axis), velocity);
            Q_EMIT f->setMotionKitAccelLimit_SIG(simKit(axis), 100.0);
            Q_EMIT f->setMotionKitJerkLimit_SIG(simKit(axis), 1000.0);
            Q_EMIT f->setAxisPosLimitsEnable_SIG(axis, false);
            Q_EMIT f->setAxisEnable_SIG(axis, true);
        }
        Q_EMIT f->setIOSignal_SIG(
                IOSignalDescriptor::withOwner(iofnEStop, 0, EmergencyControllerDescriptor()),
                IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort), 0), false);
        Q_EMIT f->configurationFinished_SIG();
        // The model takes the settings in its own thread.
        return testutil::waitUntil(
                [f, velocity] { return f->getEStopIOSignal().isAssigned() && f->getAxisVelocityLimit(2) == velocity; });
    }

    // Binds the torch-height up and down inputs (digital inputs 6 and 7 of the simulated IP
    // module), which the Manual and Digital modes need, and waits until the model holds them.
    bool bindThcUpDown()
    {
        THCController *thc = engine->getThcController();
        if (!thc)
            return false;
        DeviceDelegat *f = facade();
        const auto input = [](int nr) {
            return IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort), nr);
        };
        Q_EMIT f->setIOSignal_SIG(IOSignalDescriptor(iofnThcUp, 0, thc->getDescriptor()), input(6), false);
        Q_EMIT f->setIOSignal_SIG(IOSignalDescriptor(iofnThcDown, 0, thc->getDescriptor()), input(7), false);
        // The digital torch-on input too (input 3), which stays off: a torch-on mode Digital
        // then has its input and reads no torch.
        Q_EMIT f->setIOSignal_SIG(IOSignalDescriptor(iofnThcTorchOnDig, 0, thc->getDescriptor()), input(3), false);
        // The model holds them in its own thread; the facade reads them under its lock.
        return testutil::waitUntil([f, thc] {
            for (IOFunctionId function : {iofnThcUp, iofnThcDown, iofnThcTorchOnDig}) {
                if (!f->getIOSignal(IOSignalDescriptor(function, 0, thc->getDescriptor())).isAssigned())
                    return false;
            }
            return true;
        });
    }

    // The enable request of a script; its result code (-1 when none came). The engine gives the
    // controller 5 s to report itself enabled; the simulator's enable sequence takes three steps
    // of its own timer, and in a starved process (a crowded machine, a sanitizer) it may not have
    // run them by then: the enable is refused ("Can't enable. Check configuration.", code 46) and
    // the controller sent a disable. The operator then asks again, and so does the rig (a few
    // times). Any other answer ends the enable.
    int enable(int attempts = 4)
    {
        int code = -1;
        const int refusedAtStart = rec.warnings.count(kEnableRefused);
        for (int attempt = 0; attempt < attempts; ++attempt) {
            const int before = rec.enableResults.size();
            const int refusedBefore = rec.warnings.count(kEnableRefused);
            Q_EMIT engine->setZerbinEnable_SIG(true);
            if (!testutil::waitUntil([&] { return rec.enableResults.size() > before; }))
                return -1;
            code = rec.enableResults.last();
            // The warning is queued to this thread ahead of the answer.
            if (code != int(EngineError::EnableControllerProblem)
                || rec.warnings.count(kEnableRefused) == refusedBefore) {
                // Once enabled, the refusals the rig answered by asking again are counted in
                // enableRetries, not left among the warnings the test looks at.
                for (int i = rec.warnings.size() - 1;
                     i >= 0 && code == int(EngineError::NoError) && rec.warnings.count(kEnableRefused) > refusedAtStart;
                     --i) {
                    if (rec.warnings.at(i) == kEnableRefused)
                        rec.warnings.removeAt(i);
                }
                return code;
            }
            ++enableRetries;
            // The refused enable's sequence may still run in the simulator, and its reports (and
            // that of the disable sent after it) reach the engine later: asked again before they
            // have, the engine would take a report from before the disable for an answer. The
            // operator, reading the warning, asks again once the controller has come to rest.
            if (!testutil::waitUntil([&] { return controllerAtRestDisabled(); }, 60000))
                return code;
        }
        return code;
    }
    // The simulator's controller disabled with no enable sequence running, and the engine has
    // heard so (true when the link talks to another controller).
    bool controllerAtRestDisabled()
    {
        ZerbinSimulator *sim = engine->getSimulatorManager() ? engine->getSimulatorManager()->getSimulator() : nullptr;
        if (!sim)
            return true;
        bool atRest = false;
        QMetaObject::invokeMethod(
                sim,
                [&] {
                    ZerbinVirtualDevice *d = sim->getDevice();
                    atRest = d->getCtrlState() == zcsDisabled && !d->getCtrlManager()->isSequenceRunning();
                },
                Qt::BlockingQueuedConnection);
        return atRest && facade()->getCtrlState() == zcsDisabled;
    }
    int enableRetries = 0; // enables asked again after the controller did not report in time
    inline static const QString kEnableRefused = QStringLiteral("Can't enable. Check configuration.");

    // Loads the program as the operator's File > Open does and waits for the load's end, however
    // long its lowered threads take beside other busy programs: true once the engine has
    // announced this program loaded.
    bool load(const QByteArray &program)
    {
        const QString path = m_programs.filePath(QStringLiteral("p%1.ngc").arg(++m_programCount));
        testutil::writeFile(path, program);
        const int before = rec.loadedFiles.size();
        Q_EMIT engine->loadGCodeFile_SIG(path);
        return waitForProgramWork([&] { return rec.loadedFiles.size() > before; }) && rec.loadedFiles.last() == path;
    }

    // Waits for the announcement of program work asked for before (a load, a rebuild): for as
    // long as the engine still loads, closes or rebuilds the program, whatever its pace; false
    // once no such work is under way and the announcement has not come.
    bool waitForProgramWork(const std::function<bool()> &announced)
    {
        // Once the engine says the work is done, its announcements have been sent to this thread.
        // A thread that gives no answer is held inside the work (a wait for its task).
        return testutil::waitForWork(announced, [this] { return programWorkAnswer() != 1; });
    }

    // No load, close or rebuild of the program is under way in the engine. Asked in the engine's
    // thread after every request sent before, so a rewind or a load sent before is taken into
    // account whether it has begun, is under way (its wait delivers the question) or has ended.
    // This thread goes on with its events meanwhile (a main window on the rig's engine answers the
    // engine at a load's or a rebuild's start).
    bool programWorkDone() { return programWorkAnswer() == 1; }
    // The same question's answer: 1 done, 0 under way, -1 when the engine's thread gave none.
    int programWorkAnswer()
    {
        auto answer = std::make_shared<std::atomic<int>>(-1);
        QMetaObject::invokeMethod(
                engine.get(), [e = engine.get(), answer] { answer->store(e->programWorkText().isEmpty() ? 1 : 0); },
                Qt::QueuedConnection);
        testutil::waitUntil([&] { return answer->load() != -1; }, 60000);
        return answer->load();
    }
    // The operator's Rewind: true once the program has been rebuilt from its first line. A run's
    // start that came during the rebuild would be refused.
    bool rewind()
    {
        Q_EMIT engine->rewindTrajectory_SIG();
        return testutil::waitUntil([&] { return programWorkDone() && engine->getGCodeLineNr() == 0; }, 30000);
    }

    // The simulated axes' positions, read in the simulator's thread.
    Vector6 simulatedPosition()
    {
        double at[3] = {};
        ZerbinSimulator *sim = engine->getSimulatorManager()->getSimulator();
        QMetaObject::invokeMethod(
                sim,
                [&] {
                    for (int k = 0; k < 3; ++k)
                        at[k] = sim->getDevice()->getMotionKits()->getRefPosition(simKit(k));
                },
                Qt::BlockingQueuedConnection);
        return Vector6(at[0], at[1], at[2], 0, 0, 0);
    }

    bool standsAt(const Vector6 &p, double tolerance = 1e-6)
    {
        const Vector6 at = simulatedPosition();
        for (int k = 0; k < 3; ++k) {
            if (!(std::fabs(at.value(k) - p.value(k)) <= tolerance))
                return false;
        }
        return true;
    }

    // The engine is in the state and its announcement has arrived here.
    bool waitState(EngineState s, int timeoutMs = 20000)
    {
        return testutil::waitUntil(
                [&] {
                    const bool announced = rec.states.isEmpty() ? s == EStop : rec.states.last() == int(s);
                    return engine->getState() == s && announced;
                },
                timeoutMs);
    }

    testutil::TempDataRoot root;
    Recorder rec;
    std::unique_ptr<OwnedEngine> engine;

private:
    QTemporaryDir m_settings;
    // The user settings point at m_settings while the rig lives (its engine writes its own as it
    // stops, in shutDown), then back at what they pointed at before: an outer rig's engine keeps
    // writing into its own folder, not into this one once it is removed.
    testutil::ScopedSettingsFolder m_settingsInUse{m_settings.path()};
    QTemporaryDir m_programs;
    int m_programCount = 0;
};

// Every point the points maker hands to the link, in the lists it hands over (a list is a run of
// consecutive points), seen on the link's thread before the list travels on. The link's thread
// appends through a direct connection, and a call of it may still be running when the collector
// goes: neither the end of the receiver nor a disconnection waits for a slot running in another
// thread. So the lists belong to the connection's function as much as to the collector and live
// until its last call has returned, and the collector disconnects before it goes.
class SentPoints
{
public:
    explicit SentPoints(DeviceDelegat *facade) : m_state(std::make_shared<State>())
    {
        m_connection = QObject::connect(
                facade, &DeviceDelegat::executePoints_SIG, &m_receiver,
                [state = m_state](QList<AxesTrajPoint> *points) {
                    QMutexLocker lock(&state->mutex);
                    state->lists.emplace_back(points->cbegin(), points->cend());
                },
                Qt::DirectConnection);
    }
    ~SentPoints() { QObject::disconnect(m_connection); }
    SentPoints(const SentPoints &) = delete;
    SentPoints &operator=(const SentPoints &) = delete;

    // The lists handed over so far, in order.
    std::vector<std::vector<AxesTrajPoint>> lists() const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->lists;
    }
    // The points handed over since the last take, in order; the collector starts anew.
    std::vector<AxesTrajPoint> take()
    {
        std::vector<std::vector<AxesTrajPoint>> taken;
        {
            QMutexLocker lock(&m_state->mutex);
            taken.swap(m_state->lists);
        }
        std::vector<AxesTrajPoint> out;
        for (const std::vector<AxesTrajPoint> &list : taken)
            out.insert(out.end(), list.cbegin(), list.cend());
        return out;
    }

private:
    struct State
    {
        QMutex mutex;
        std::vector<std::vector<AxesTrajPoint>> lists;
    };
    std::shared_ptr<State> m_state;
    QObject m_receiver;
    QMetaObject::Connection m_connection;
};

} // namespace enginetest

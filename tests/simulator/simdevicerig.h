#pragma once

// The program's device model connected over loopback to the controller simulator, for tests of
// any area that need the whole chain facade -> device thread -> link -> simulator:
//
//     simtest::SimDeviceRig rig;            // simulator up, device model built and wired
//     ASSERT_EQ(rig.connect(), crOk);       // discovery, link connect, modules, ports, axes
//     ASSERT_TRUE(rig.configure(3));        // kits 0..2 on axes 0..2, configuration sent
//     ASSERT_TRUE(rig.enable());
//     ... rig.simPosition(0), rig.counters() ...
//     ASSERT_TRUE(rig.disconnect());
//
// Header only: include it as "simulator/simdevicerig.h".

#include "device/device.h"
#include "device/devicedelegat.h"
#include "engine/devicewiring.h"
#include "machine/machinetypes.h"
#include "machine/motionkits.h"
#include "simulator/loopbacksimulator.h"
#include "simulator/zerbinexternaltrajctrl.h"
#include "support/testutil.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

namespace simtest {

inline MotionKitDescriptor simKit(int k)
{
    return MotionKitDescriptor(ModuleDescriptor(SysModuleIP, 0), k);
}

// The simulator's trajectory counters and the reference positions of its first kits.
struct SimTrajCounters
{
    quint64 accepted = 0;
    quint64 consumed = 0;
    quint64 dropped = 0;
    int queued = 0;
    double position[6] = {};
};

class SimDeviceRig
{
public:
    SimDeviceRig() : sim(zrbIPK)
    {
        registerMachineMetaTypes();
        registerLinkMetaTypes();
        registerDeviceMetaTypes();
        device = std::make_unique<Device>(nullptr, sim.port());
        facade = device->getDeviceDelegat();
        wired = connectDeviceCommands(facade, device.get(), &gate);
        ControllerDiscoverySettings settings;
        settings.useFixedAddresses = true;
        settings.addresses = {sim.address()};
        // Nobody answers the bootloader and older-firmware searches on loopback: keep them short.
        settings.bootloaderPort = 9;
        settings.bootloaderReplyTimeoutMs = 10;
        settings.bootloaderAttempts = 1;
        settings.oldFirmware.port = 9;
        settings.oldFirmware.waitMs = 10;
        settings.oldFirmware.useFixedAddresses = true;
        settings.oldFirmware.addresses = {sim.address()};
        device->getDriver()->configureLinkDiscovery(settings, 200);
        QObject::connect(
                device.get(), &Device::trajBufferAvailable_SIG, device.get(), [this](int) { ++freePlacesReports; },
                Qt::DirectConnection);
        // Counted where they are emitted: the test thread may be asleep meanwhile.
        QObject::connect(
                facade, &DeviceDelegat::deviceDataUpdated_SIG, &m_receiver, [this] { ++dataUpdates; },
                Qt::DirectConnection);
        QObject::connect(
                facade, &DeviceDelegat::connectionLost_SIG, &m_receiver, [this] { ++linkLost; }, Qt::DirectConnection);
    }
    ~SimDeviceRig() { shutDown(); }
    SimDeviceRig(const SimDeviceRig &) = delete;
    SimDeviceRig &operator=(const SimDeviceRig &) = delete;

    HardwareConnector *link() { return device->getDriver()->getHardwareConnector(); }

    // One connect attempt; its one result, or -1 when none came in time.
    int connect(int timeoutMs = 20000)
    {
        QObject receiver; // the result is collected in this thread
        QList<ConnectionResult> results;
        QObject::connect(facade, &DeviceDelegat::connectionFinished_SIG, &receiver,
                         [&results](ConnectionResult r) { results.append(r); });
        // The connect request travels from the device object to the driver core (the facade has
        // no path for it).
        Q_EMIT device->connectToDevice_SIG(sim.address());
        if (!testutil::waitUntil([&] { return !results.isEmpty(); }, timeoutMs))
            return -1;
        return results.first();
    }

    // The machine configuration the engine sends after a connect: kits 0..axes-1 each the master
    // of the axis of the same number, the axes enabled and following the streamed points, then
    // the end of the configuration. True once the link reports free places of the trajectory
    // buffer (it does so only configured) and the motion-kit reset that the new maps ask for has
    // ended (its synchronisation point is the one point the link adds to a stream).
    bool configure(int axes = 3)
    {
        const int before = freePlacesReports.load();
        for (int axis = 0; axis < axes; ++axis) {
            Q_EMIT facade->setAxisMotionKitDesc_SIG(axis, simKit(axis), true);
            Q_EMIT facade->setAxisUseExtPoints_SIG(axis, true);
            Q_EMIT facade->setAxisEnable_SIG(axis, true);
        }
        Q_EMIT facade->configurationFinished_SIG();
        if (!testutil::waitUntil([&] { return freePlacesReports.load() > before; }, 30000))
            return false;
        if (!testutil::waitUntil([&] { return kitsResetCountdown() == -1; }, 30000))
            return false;
        // The simulator keeps its controller running across connections: the new connection's
        // first report can still say "running" until the configuration's disabled axes are
        // reported. Let the device model take in what the link has reported so far, so that a
        // following enable waits for a running state of its own.
        flushDeviceThread();
        return true;
    }
    void flushDeviceThread()
    {
        QMetaObject::invokeMethod(
                link(), [] {}, Qt::BlockingQueuedConnection);
        QMetaObject::invokeMethod(
                device.get(), [] {}, Qt::BlockingQueuedConnection);
    }
    // No synchronisation point of the link waits to be sent or executed: every point the
    // controller has accepted so far is counted.
    bool syncIdle()
    {
        bool idle = false;
        QMetaObject::invokeMethod(
                link(),
                [&] {
                    idle = link()->getKitsResetCountdown() == -1 && link()->getSyncEventsPending() == 0
                           && link()->getSyncEventsInFlight() == 0;
                },
                Qt::BlockingQueuedConnection);
        return idle;
    }
    int kitsResetCountdown()
    {
        int countdown = 0;
        QMetaObject::invokeMethod(
                link(), [&] { countdown = link()->getKitsResetCountdown(); }, Qt::BlockingQueuedConnection);
        return countdown;
    }

    // Enables the controller; true once the device model reports it running. Something must
    // answer the free-places reports (as the trajectory side does), or the link waits for it.
    bool enable()
    {
        Q_EMIT facade->enableCtrl_SIG(true);
        return testutil::waitUntil([&] { return facade->getCtrlState() == zcsRun; }, 30000)
               && testutil::waitUntil([&] { return syncIdle(); }, 30000);
    }

    bool disconnect()
    {
        QObject receiver; // collected in this thread
        int gone = 0;
        QObject::connect(facade, &DeviceDelegat::deviceDisconnected_SIG, &receiver, [&gone] { ++gone; });
        Q_EMIT facade->disconnectDevice_SIG();
        return testutil::waitUntil([&] { return gone >= 1; }, 30000);
    }

    SimTrajCounters counters()
    {
        SimTrajCounters c;
        sim.inSimulatorThread([&] {
            const ZerbinExternalTrajCtrl *traj = sim.device()->getExternalTrajCtrl();
            c.accepted = traj->getAcceptedPoints();
            c.consumed = traj->getConsumedPoints();
            c.dropped = traj->getDroppedPoints();
            c.queued = traj->getQueuedPoints();
            for (int k = 0; k < 6; ++k)
                c.position[k] = sim.device()->getMotionKits()->getRefPosition(simKit(k));
        });
        return c;
    }
    double simPosition(int kit) { return counters().position[kit]; }

    void shutDown()
    {
        if (!device)
            return;
        QMetaObject::invokeMethod(device.get(), &Device::cleanup_SLOT, Qt::BlockingQueuedConnection);
        // As in the program, this thread's loop runs before the model is deleted.
        QCoreApplication::sendPostedEvents();
        device.reset();
        sim.stop();
    }

    LoopbackSimulator sim;
    DeviceCommandGate gate;
    std::unique_ptr<Device> device;
    DeviceDelegat *facade = nullptr;
    bool wired = false;
    std::atomic<int> freePlacesReports{0};
    std::atomic<int> dataUpdates{0};
    std::atomic<int> linkLost{0};

private:
    QObject m_receiver;
};

} // namespace simtest

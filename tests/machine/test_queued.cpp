#include "machine/machinetypes.h"
#include "machine/module.h"
#include "machine/modulefirmwaremanager.h"

#include <QThread>
#include <gtest/gtest.h>

// The engine wires the machine model by signature strings, and its signals cross threads
// queued: every argument type must be registered under the name the signature uses, or the
// queued call is dropped at run time.
TEST(MachineSignals, CrossThreadsByValueThroughSignatureConnections)
{
    registerMachineMetaTypes();
    QThread worker;
    worker.start();
    auto *modulesRelay = new Modules;
    auto *managerRelay = new ModuleFirmwareManager;
    modulesRelay->moveToThread(&worker);
    managerRelay->moveToThread(&worker);

    Module module(ModuleDescriptor(SysModuleIP, 0), 0, 1);
    ModuleFirmwareManager manager;
    QAtomicInt received = 0;
    auto count = [&received](auto &&...) {
        received.fetchAndAddOrdered(1);
    };

    const char *const moduleSignals[] = {
            SIGNAL(ioSignalChanged_SIG(IOSignalDescriptor, IOPinDescriptor, bool)),
            SIGNAL(motionKitPidSettingsChanged_SIG(MotionKitDescriptor, PIDRegSettings)),
            SIGNAL(moduleFmwVersionChanged_SIG(ModuleDescriptor, uint16_t)),
            SIGNAL(motionKitHomeOffToIndexChanged_SIG(MotionKitDescriptor, uint32_t)),
            SIGNAL(encoderChannelConfigChanged_SIG(ModEncChannelCfg)),
    };
    for (const char *sig : moduleSignals)
        EXPECT_TRUE(QObject::connect(&module, sig, modulesRelay, sig, Qt::QueuedConnection)) << sig;
    const char *send = SIGNAL(sendFirmware_SIG(ModuleDescriptor, uint32_t, QVector<uint32_t>, uint32_t));
    EXPECT_TRUE(QObject::connect(&manager, send, managerRelay, send, Qt::QueuedConnection));
    QObject::connect(modulesRelay, &Modules::ioSignalChanged_SIG, count);
    QObject::connect(modulesRelay, &Modules::motionKitPidSettingsChanged_SIG, count);
    QObject::connect(modulesRelay, &Modules::moduleFmwVersionChanged_SIG, count);
    QObject::connect(modulesRelay, &Modules::motionKitHomeOffToIndexChanged_SIG, count);
    QObject::connect(modulesRelay, &Modules::encoderChannelConfigChanged_SIG, count);
    QObject::connect(managerRelay, &ModuleFirmwareManager::sendFirmware_SIG, count);
    // A queued call by signature reaches the relay's generated code straight from Qt's event
    // handling, past any point where the thread checker could learn of the hand-over; one
    // blocking call to the worker orders everything set up here before what the worker does.
    QMetaObject::invokeMethod(
            modulesRelay, [] {}, Qt::BlockingQueuedConnection);

    const MotionKitDescriptor kit(ModuleDescriptor(SysModuleIP, 0), 0);
    module.setIOSignal(IOSignalDescriptor(QStringLiteral("IP;0->Probe;0")),
                       IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort), 1),
                       false);
    PIDRegSettings pid;
    pid.Kp = 2.0f;
    module.setMotionKitPidSettings(kit, pid);
    module.setFmwVersion(301);
    module.setMotionKitHomeOffToIndex(kit, 12);
    Q_EMIT module.encoderChannelConfigChanged_SIG(ModEncChannelCfg());
    Q_EMIT manager.sendFirmware_SIG(ModuleDescriptor(SysModuleIO, 0), 16, QVector<uint32_t>{1, 2, 3, 4}, 1);

    for (int i = 0; i < 500 && received.loadAcquire() < 6; ++i)
        QThread::msleep(10);
    EXPECT_EQ(received.loadAcquire(), 6);
    // The relays are deleted once their thread has ended, here, while the senders they are
    // connected to still exist: their disconnection then runs in this thread alone.
    worker.quit();
    worker.wait();
    delete modulesRelay;
    delete managerRelay;
}

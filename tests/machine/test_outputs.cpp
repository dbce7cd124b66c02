/*
 * Checks the coolant, the emergency controller and the external trajectory outputs through their
 * signals, their IO bindings and their configuration trees. Bindings are made by passing a signal
 * descriptor and a pin to setIOSignal, and their effect is read back from the IO signals or from
 * spies. The coolant test runs one object through an ordered list of steps, while the
 * configuration tests build small trees by hand or pass one object's tree to another.
 */
#include "config/configlist.h"
#include "machine/coolant.h"
#include "machine/emergencycontroller.h"
#include "machine/externaltrajctrl.h"
#include "machinetestutil.h"

#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

IOPinDescriptor outPin(int nr)
{
    return IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, OutputPort), nr);
}

using machinetest::childNames;

// Gives entries such as "floodIOSignal=COOLANT->Coolant Flood;0", so one comparison covers the
// order of the signals, their configuration names and their descriptors.
QStringList texts(const QList<IOSignal *> &list)
{
    QStringList t;
    for (IOSignal *s : list)
        t << s->getConfigName() + QLatin1Char('=') + s->getDescriptor().toString();
    return t;
}

} // namespace

// All steps act on the same object and start from what the step before left, so their order
// matters. Switching on an unbound output does nothing, while switching off is announced even when
// the output is already off and unbound.
TEST(Coolant, SwitchingRules)
{
    Coolantx coolant;
    QStringList log;
    // Context of the connections: they end when it is destroyed. Declared after the log, it goes
    // first, so no lambda can write to a log that no longer exists.
    QObject ctx;
    QObject::connect(&coolant, &Coolantx::floodStateChanged_SIG, &ctx,
                     [&](bool on) { log << QStringLiteral("flood %1").arg(on); });
    QObject::connect(&coolant, &Coolantx::mistStateChanged_SIG, &ctx,
                     [&](bool on) { log << QStringLiteral("mist %1").arg(on); });
    // Both outputs are sent together whichever one changed: "mist on" while flood is on gives
    // "outs 1 1", and "mist off" then gives "outs 1 0".
    QObject::connect(&coolant, &Coolantx::setCoolantOuts_SIG, &ctx, [&](IOPinVal f, IOPinVal m) {
        log << QStringLiteral("outs %1 %2").arg(f.toInt()).arg(m.toInt());
    });

    const struct
    {
        const char *step;
        std::function<void()> action;
        QStringList expected;
    } steps[] = {
            {"flood on unbound", [&] { coolant.floodOn_SLOT(); }, {}},
            {"mist on unbound", [&] { coolant.mistOn_SLOT(); }, {}},
            {"flood off while off", [&] { coolant.floodOff_SLOT(); }, {"flood 0", "outs 0 0"}},
            {"bind flood",
             [&] {
                 // The descriptor is built from its text form, a function name and an index
                 // separated by a semicolon. Mist below takes its descriptor from the signal
                 // itself.
                 coolant.setIOSignal(IOSignalDescriptor(QStringLiteral("COOLANT->Coolant Flood;0")), outPin(2), false);
             },
             {}},
            {"flood on bound", [&] { coolant.floodOn_SLOT(); }, {"flood 1", "outs 1 0"}},
            {"mist on still unbound", [&] { coolant.mistOn_SLOT(); }, {}},
            {"bind mist",
             [&] { coolant.setIOSignal(coolant.getMistIOSignal()->getDescriptor(), outPin(3), false); },
             {}},
            {"mist on", [&] { coolant.mistOn_SLOT(); }, {"mist 1", "outs 1 1"}},
            {"mist off", [&] { coolant.mistOff_SLOT(); }, {"mist 0", "outs 1 0"}},
    };
    for (const auto &s : steps) {
        // Cleared before each action, so the comparison sees only that step's signals. It also
        // checks their order: the state first, then the outputs.
        log.clear();
        s.action();
        EXPECT_EQ(log, s.expected) << s.step;
    }
    EXPECT_TRUE(coolant.isFloodOn());
    EXPECT_FALSE(coolant.isMistOn());
    EXPECT_TRUE(coolant.isIOPinInUse(outPin(2)));
    EXPECT_FALSE(coolant.isIOPinInUse(outPin(4)));
}

// Fixes the names and the order of signals and configuration nodes; renaming or reordering one in
// the classes fails here.
TEST(Coolant, EmergencyAndTrajectoryOutputsNodesAndSignals)
{
    Coolantx coolant;
    EmergencyController emergency;
    ExternalTrajCtrl ext;

    EXPECT_EQ(texts(coolant.getIOSignals()),
              (QStringList{"floodIOSignal=COOLANT->Coolant Flood;0", "mistIOSignal=COOLANT->Coolant Mist;0"}));
    EXPECT_EQ(texts(emergency.getIOSignals()),
              (QStringList{"ESTOP=EMGC->E-Stop;0", "LimitsOverride=EMGC->Limits Override;0",
                           "SpindleFault=EMGC->Spindle Drive Fault;0"}));
    EXPECT_EQ(texts(ext.getIOSignals()),
              (QStringList{"ExtTrajSyncOut0=EXTTRAJDESC->Traj Sync;0", "ExtTrajSyncOut1=EXTTRAJDESC->Traj Sync;1",
                           "ExtTrajSyncOut2=EXTTRAJDESC->Traj Sync;2", "ExtTrajSyncOut3=EXTTRAJDESC->Traj Sync;3",
                           "Laser_Analog_Out=EXTTRAJDESC->Laser Analog Out;0"}));
    EXPECT_EQ(ext.getLaserAnalogOutSignal()->getPortType(), AnalogPort);
    EXPECT_EQ(ext.getLaserAnalogOutSignal()->isOwnModuleOnly(), 1);
    EXPECT_EQ(emergency.getEStopIOSignal()->getPortDirection(), InputPort);

    std::unique_ptr<ConfigList> c(coolant.getConfig());
    EXPECT_EQ(c->getName(), QStringLiteral("coolant"));
    EXPECT_EQ(childNames(c.get()), (QStringList{"floodIOSignal", "mistIOSignal"}));
    std::unique_ptr<ConfigList> e(emergency.getConfig());
    EXPECT_EQ(childNames(e.get()), (QStringList{"ESTOP", "LimitsOverride", "SpindleFault", "probeProtectionEnable"}));
    EXPECT_EQ(e->findChild(QStringLiteral("probeProtectionEnable"))->getValue(), QStringLiteral("false"));
    std::unique_ptr<ConfigList> x(ext.getConfig());
    EXPECT_EQ(childNames(x.get()), (QStringList{"ExtTrajSyncOut0", "ExtTrajSyncOut1", "ExtTrajSyncOut2",
                                                "ExtTrajSyncOut3", "Laser_Analog_Out"}));

    // Only the third synchronisation output takes "Traj Sync" index 2.
    QSignalSpy changed(&ext, &ExternalTrajCtrl::ioSignalChanged_SIG);
    // The four synchronisation signals share a function name and differ only in the index, so the
    // index has to decide which one is bound: 2 assigns the third and leaves the others free.
    ext.setIOSignal(IOSignalDescriptor(QStringLiteral("EXTTRAJDESC->Traj Sync;2")), outPin(5), false);
    ASSERT_EQ(changed.count(), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ext.getSyncOutputs().at(i)->isAssigned(), i == 2);
}

// Loading the flag from a tree changes it without a signal; only a setter call that really changes
// the value announces it.
TEST(Coolant, EmergencyProbeProtectionIsReadSilently)
{
    EmergencyController emergency;
    QSignalSpy flag(&emergency, &EmergencyController::probeProtectionEnableChanged_SIG);
    QSignalSpy binding(&emergency, &EmergencyController::ioSignalChanged_SIG);

    ConfigList driver(QStringLiteral("driver"));
    auto *node = new ConfigList(QStringLiteral("EmergencyController"));
    node->addChild(new ConfigList(QStringLiteral("probeProtectionEnable"), QStringLiteral("true")));
    driver.addChild(node);
    emergency.setConfig(&driver);
    EXPECT_TRUE(emergency.isProbeProtectionEnable());
    EXPECT_EQ(flag.count(), 0);
    EXPECT_EQ(binding.count(), 0); // the signals found no node of their own

    emergency.emitAllValues();
    // emitAllValues reports the three bindings, one signal each, but not the flag.
    EXPECT_EQ(flag.count(), 0);
    EXPECT_EQ(binding.count(), 3);

    // The flag is already true from the tree, so this call changes nothing and stays silent; the
    // next one, to false, gives the single signal.
    emergency.setProbeProtectionEnable(true);
    EXPECT_EQ(flag.count(), 0);
    emergency.setProbeProtectionEnable(false);
    ASSERT_EQ(flag.count(), 1);
    EXPECT_FALSE(flag.at(0).at(0).toBool());

    // A round trip keeps bindings and the flag; a missing node keeps everything. The flag is
    // saved as the value that differs from a fresh controller's, so a lost value shows.
    emergency.setIOSignal(IOSignalDescriptor(QStringLiteral("EMGC->E-Stop;0")), outPin(1), true);
    emergency.setProbeProtectionEnable(true);
    ConfigList saved(QStringLiteral("driver"));
    saved.addChild(emergency.getConfig());
    EmergencyController other;
    ASSERT_FALSE(other.isProbeProtectionEnable());
    other.setConfig(&saved);
    EXPECT_TRUE(other.getEStopIOSignal()->isInverted());
    EXPECT_EQ(other.getEStopIOSignal()->getPin().pinNr, 1);
    EXPECT_TRUE(other.isProbeProtectionEnable());
    // A driver tree without the controller's node must not reset anything: the pin number read
    // before is still 1.
    ConfigList empty(QStringLiteral("driver"));
    other.setConfig(&empty);
    EXPECT_EQ(other.getEStopIOSignal()->getPin().pinNr, 1);
}

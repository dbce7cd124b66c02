#include "config/configlist.h"
#include "machine/machinelimits.h"
#include "machine/module.h"
#include "machinetestutil.h"

#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Collects log messages while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    bool contains(const QString &text) const
    {
        for (const QString &l : m_lines) {
            if (l.contains(text))
                return true;
        }
        return false;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &msg)
    {
        if (s_lines)
            s_lines->append(msg);
    }
    static QStringList *s_lines;
    QStringList m_lines;
    QtMessageHandler m_previous;
};
QStringList *LogCapture::s_lines = nullptr;

using machinetest::childNames;

QStringList signalNames(const QList<IOSignal *> &list)
{
    QStringList names;
    for (IOSignal *s : list)
        names << s->getConfigName();
    return names;
}

} // namespace

TEST(Module, NodesAndSubObjectsPerKind)
{
    const struct
    {
        SysModuleType type;
        int index;
        const char *configName;
        const char *model;
        QStringList probes;
        int encoderChannels;
    } cases[] = {
            {SysModuleIP,
             0,
             "module0_IP_",
             "Zerbin/IP",
             {"probeIOSignal", "probeIOSignal_1", "probeIOSignal_2", "probeIOSignal_3"},
             0},
            {SysModuleIO, 2, "module2_IO_", "Zerbin-IO", {}, 0},
            {SysModuleMPG, 1, "module1_MPG_", "Zerbin-MPG", {}, 0},
            {SysModuleENC, 0, "module0_ENC_", "Zerbin-ENC", {}, 3},
            {SysModuleTST, 3, "module3_TST_", "Zerbin-TST", {}, 0},
            {SysModuleDRV, 4, "module4_VNTRL_", "Vantrel", {}, 0},
            {static_cast<SysModuleType>(9), 5, "module5", "unknown?", {}, 0},
    };
    for (const auto &c : cases) {
        const ModuleDescriptor d(c.type, c.index);
        Module m(d, 2, 1);
        EXPECT_EQ(m.getConfigName(), QLatin1String(c.configName));
        EXPECT_EQ(m.objectName(), QStringLiteral("module%1").arg(c.index));
        EXPECT_EQ(moduleModelName(c.type), QLatin1String(c.model));
        EXPECT_EQ(signalNames(m.getProbeIOSignals()), c.probes) << c.configName;
        EXPECT_EQ(m.getEncoderChannelsNr(), c.encoderChannels) << c.configName;
        for (int i = 0; i < m.getEncoderChannelsNr(); ++i) {
            const ModEncChannelCfg cfg = m.getEncoderChannelConfig(i);
            EXPECT_EQ(cfg.channel, i);
            EXPECT_EQ(cfg.pulsesPerRev, 1000);
            EXPECT_FALSE(cfg.reverseDirection);
            EXPECT_TRUE(cfg.module == d);
        }
        // Kits' signals first, then the probes.
        EXPECT_EQ(m.getIOSignals().size(), 7 + c.probes.size());

        std::unique_ptr<ConfigList> node(m.getConfig());
        QStringList expected{"motionKits"};
        expected += c.probes;
        for (int i = 0; i < c.encoderChannels; ++i)
            expected << QStringLiteral("encChannelCfg_%1").arg(i);
        EXPECT_EQ(childNames(node.get()), expected) << c.configName;
    }

    Module ip(ModuleDescriptor(SysModuleIP, 0), 0, 0);
    const IOSignalDescriptor probe2 = ip.getProbeIOSignals().at(2)->getDescriptor();
    EXPECT_EQ(probe2.toString(), QStringLiteral("IP;0->Probe;2"));
    EXPECT_EQ(ip.getProbeIOSignals().at(2)->isOwnModuleOnly(), 1);
}

TEST(Module, StateVersionAndEncoderChannelRules)
{
    LogCapture logs;
    const ModuleDescriptor enc(SysModuleENC, 1);
    Module m(enc, 0, 0);
    QSignalSpy state(&m, &Module::moduleStateChanged_SIG);
    QSignalSpy version(&m, &Module::moduleFmwVersionChanged_SIG);
    QSignalSpy channel(&m, &Module::encoderChannelConfigChanged_SIG);

    m.setState(SysModuleState(0));
    m.setState(smsActive);
    m.setState(smsActive);
    EXPECT_EQ(state.count(), 1);
    m.setFmwVersion(305);
    m.setFmwVersion(305);
    EXPECT_EQ(version.count(), 1);

    ModEncChannelCfg cfg = m.getEncoderChannelConfig(1);
    cfg.pulsesPerRev = 2048;
    ModEncChannelCfg foreign = cfg;
    foreign.module = ModuleDescriptor(SysModuleENC, 2);
    m.setEncoderChannelConfig(foreign);
    ModEncChannelCfg outOfRange = cfg;
    outOfRange.channel = 3;
    m.setEncoderChannelConfig(outOfRange);
    EXPECT_EQ(channel.count(), 0);
    m.setEncoderChannelConfig(cfg);
    m.setEncoderChannelConfig(cfg);
    EXPECT_EQ(channel.count(), 1);
    EXPECT_EQ(m.getEncoderChannelConfig(1).pulsesPerRev, 2048);

    EXPECT_EQ(m.getEncoderChannelConfig(5).pulsesPerRev, 1);
    EXPECT_TRUE(logs.contains(QStringLiteral("Encoder channel index out of range!")));

    // Reading: a bad number keeps the value, any non-zero direction reverses, and a channel
    // node without children still announces the channel.
    ConfigList modules(QStringLiteral("modules"));
    auto *node = new ConfigList(m.getConfigName());
    modules.addChild(node);
    auto *c0 = new ConfigList(QStringLiteral("encChannelCfg_0"));
    c0->addChild(new ConfigList(QStringLiteral("pulsesPerRev"), QStringLiteral("many")));
    c0->addChild(new ConfigList(QStringLiteral("reverseDirection"), QStringLiteral("2")));
    node->addChild(c0);
    node->addChild(new ConfigList(QStringLiteral("encChannelCfg_1")));
    channel.clear();
    m.setConfig(&modules);
    ASSERT_EQ(channel.count(), 2);
    EXPECT_EQ(m.getEncoderChannelConfig(0).pulsesPerRev, 1000);
    EXPECT_TRUE(m.getEncoderChannelConfig(0).reverseDirection);
    EXPECT_EQ(channel.at(1).at(0).value<ModEncChannelCfg>().pulsesPerRev, 2048);
}

TEST(Modules, PortsCompletionStatesAndRouting)
{
    Modules modules;
    EXPECT_TRUE(modules.areAllPortsAdded());
    const ModuleDescriptor ip0(SysModuleIP, 0), io0(SysModuleIO, 0);
    modules.addModule(io0, 1, 0);
    modules.addModule(ip0, 3, 2);
    EXPECT_EQ(modules.getModulesNr(), 2);
    ASSERT_EQ(modules.getModulesDescriptors().size(), 2);
    EXPECT_TRUE(*modules.getModulesDescriptors().at(0) == ip0); // type order

    const IOPortDescriptor digIn(ip0, DigitalPort, InputPort), digOut(ip0, DigitalPort, OutputPort),
            anIn(ip0, AnalogPort, InputPort);
    modules.addIOPort(IOPortDescriptor(io0, DigitalPort, OutputPort), 8);
    modules.addIOPort(digIn, 16);
    modules.addIOPort(digIn, 16); // a repeated report does not count twice
    modules.addIOPort(digOut, 8);
    EXPECT_FALSE(modules.areAllPortsAdded());
    modules.addIOPort(anIn, 2);
    EXPECT_TRUE(modules.areAllPortsAdded());
    modules.addIOPort(IOPortDescriptor(ModuleDescriptor(SysModuleMPG, 0), DigitalPort, InputPort), 4);
    EXPECT_EQ(modules.getIOPortsDescriptors().size(), 4);
    EXPECT_EQ(modules.getAllIOPins().size(), 8 + 16 + 8 + 2);

    // Only active modules list their pins.
    EXPECT_TRUE(modules.getIOPinsDescriptors().isEmpty());
    modules.setModuleState(ip0, smsActive);
    EXPECT_EQ(modules.getIOPinsDescriptors().size(), 26);
    modules.setModuleState(io0, smsBootLoader);
    EXPECT_EQ(modules.getIOPinsDescriptors().size(), 26);

    QSignalSpy pinSpy(&modules, &Modules::ioPinValueChanged_SIG);
    modules.setIOPinValue(IOPinDescriptor(digOut, 3), IOPinVal(1));
    EXPECT_EQ(pinSpy.count(), 1);
    EXPECT_EQ(modules.getIOPinValue(IOPinDescriptor(digOut, 3)).toInt(), 1);
    EXPECT_EQ(modules
                      .getIOPinValue(IOPinDescriptor(
                              IOPortDescriptor(ModuleDescriptor(SysModuleDRV, 0), DigitalPort, OutputPort), 3))
                      .toInt(),
              0);

    // Kit routing and relays through module and collection.
    const MotionKitDescriptor kit1(ip0, 1);
    QSignalSpy vel(&modules, &Modules::motionKitVelocityLimitChanged_SIG);
    QSignalSpy reset(&modules, &Modules::motionKitsHadToBeReset_SIG);
    modules.setMotionKitVelocityLimit(kit1, 50);
    modules.setMotionKitStepsPerUnit(kit1, 400);
    EXPECT_EQ(vel.count(), 1);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_DOUBLE_EQ(modules.getMotionKitVelocityLimit(kit1), 50);
    modules.setMotionKitVelocityLimit(MotionKitDescriptor(ip0, 5), 10); // absent kit
    modules.setMotionKitVelocityLimit(MotionKitDescriptor(ModuleDescriptor(SysModuleDRV, 0), 0), 10);
    EXPECT_EQ(vel.count(), 1);
    EXPECT_DOUBLE_EQ(modules.getMotionKitVelocityLimit(MotionKitDescriptor(ip0, 5)), 0);
    EXPECT_EQ(modules.getMotionKitPidSettings(MotionKitDescriptor(io0, 0)).alarmTh, 1);
    EXPECT_EQ(modules.getMotionKitsDescriptors().size(), 2);
    EXPECT_EQ(modules.getModuleMotionKitsNr(ip0), 2);

    modules.autotuningPidUpdate(kit1, 1.5, 2.5, 3.5, 4.5, 77);
    EXPECT_EQ(modules.getMotionKitPidSettings(kit1).alarmTh, 77);
    EXPECT_FLOAT_EQ(modules.getMotionKitPidSettings(kit1).Kff1, 4.5f);
}

TEST(Modules, IOSignalBindingReachesKitsAndProbesOnly)
{
    Modules modules;
    const ModuleDescriptor ip0(SysModuleIP, 0), io1(SysModuleIO, 1);
    modules.addModule(ip0, 0, 2);
    modules.addModule(io1, 0, 1);
    QSignalSpy changed(&modules, &Modules::ioSignalChanged_SIG);
    const IOPinDescriptor pin(IOPortDescriptor(ip0, DigitalPort, InputPort), 6);

    // A signal of another owner kind, or of a kit of another module, binds nothing.
    modules.setIOSignal(IOSignalDescriptor::withOwner(iofnHome, 0, SpindleDescriptor()), pin, false);
    modules.setIOSignal(IOSignalDescriptor::withOwner(iofnHome, 0, MotionKitDescriptor(io1, 5)), pin, false);
    EXPECT_EQ(changed.count(), 0);

    modules.setIOSignal(IOSignalDescriptor::withOwner(iofnHome, 0, MotionKitDescriptor(io1, 0)), pin, true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(modules.isIOPinInUse(pin));

    // A probe input is bound, but does not make its pin "in use".
    const IOPinDescriptor pin7(IOPortDescriptor(ip0, DigitalPort, InputPort), 7);
    modules.setIOSignal(IOSignalDescriptor(QStringLiteral("IP;0->Probe;1")), pin7, false);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(modules.isIOPinInUse(pin7));
    EXPECT_EQ(modules.getIOSignals().size(), 2 * 7 + 4 + 7);

    QSignalSpy released(&modules, &Modules::ioSignalReleasedIoPin_SIG);
    modules.resetIOSignal(IOSignalDescriptor(QStringLiteral("IO;1;mkit;0->Home;0")));
    EXPECT_EQ(released.count(), 1);
    EXPECT_FALSE(modules.isIOPinInUse(pin));
}

TEST(Modules, DuplicateReportReplacesWithoutOrphanAndCountsAreCapped)
{
    LogCapture logs;
    Modules modules;
    const ModuleDescriptor io0(SysModuleIO, 0);
    modules.addModule(io0, 1, 1);
    QPointer<Module> first = modules.getModule(io0);
    modules.addModule(io0, 2, 3);
    EXPECT_TRUE(logs.contains(QStringLiteral("Error _modules already contains module:")));
    EXPECT_EQ(modules.getModulesNr(), 1);
    EXPECT_TRUE(first.isNull()); // the replaced module is gone, not orphaned
    EXPECT_EQ(modules.getModuleMotionKitsNr(io0), 3);
    EXPECT_EQ(modules.findChildren<Module *>().size(), 1);

    modules.removeAllModules();
    EXPECT_EQ(modules.findChildren<Module *>().size(), 0);

    for (int i = 0; i < kMaxModules + 3; ++i)
        modules.addModule(ModuleDescriptor(SysModuleIO, i), 0, 0);
    EXPECT_EQ(modules.getModulesNr(), kMaxModules);
    modules.addModule(ModuleDescriptor(SysModuleDRV, 0), 1000, 1000);
    EXPECT_EQ(modules.getModulesNr(), kMaxModules);
    modules.removeAllModules();
    modules.addModule(ModuleDescriptor(SysModuleDRV, 0), 1000, 1000);
    EXPECT_EQ(modules.getModuleMotionKitsNr(ModuleDescriptor(SysModuleDRV, 0)), kMaxMotionKitsPerModule);
    EXPECT_EQ(modules.getModule(ModuleDescriptor(SysModuleDRV, 0))->getPortsNr(), kMaxIOPortsPerModule);

    logs.contains(QString());
    EXPECT_EQ(modules.getModuleFmwVersion(ModuleDescriptor(SysModuleTST, 9)), 0);
    EXPECT_TRUE(logs.contains(QStringLiteral("module type: 4 index: 9 not found!")));
}

TEST(MotionKits, KeysConfigurationFilterAndDefaults)
{
    const ModuleDescriptor io2(SysModuleIO, 2);
    MotionKits kits(io2, 3);
    ASSERT_EQ(kits.getMotionKitsDescriptors().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(*kits.getMotionKitsDescriptors().at(i) == MotionKitDescriptor(io2, i));
    std::unique_ptr<ConfigList> node(kits.getConfig());
    EXPECT_EQ(childNames(node.get()), (QStringList{"motionKit_0", "motionKit_1", "motionKit_2"}));
    EXPECT_EQ(kits.getIOSignals().size(), 21);

    ConfigList module(QStringLiteral("module2_IO_"));
    auto *mk = new ConfigList(QStringLiteral("motionKits"));
    module.addChild(mk);
    for (const char *name : {"motionKit_1", "motionKit_x", "motionKit_7", "motionKits_0"}) {
        auto *child = new ConfigList(QString::fromLatin1(name));
        child->addChild(new ConfigList(QStringLiteral("accelLimit"), QStringLiteral("777")));
        mk->addChild(child);
    }
    kits.setConfig(&module);
    EXPECT_DOUBLE_EQ(kits.getAccelLimit(MotionKitDescriptor(io2, 1)), 777);
    EXPECT_DOUBLE_EQ(kits.getAccelLimit(MotionKitDescriptor(io2, 0)), 1500);
    EXPECT_DOUBLE_EQ(kits.getAccelLimit(MotionKitDescriptor(io2, 2)), 1500);

    ConfigList without(QStringLiteral("module2_IO_"));
    kits.setConfig(&without);
    EXPECT_DOUBLE_EQ(kits.getAccelLimit(MotionKitDescriptor(io2, 1)), 777);

    const MotionKitDescriptor foreign(ModuleDescriptor(SysModuleIO, 3), 0);
    const PIDRegSettings pid = kits.getPidSettings(foreign);
    EXPECT_FLOAT_EQ(pid.outLimit, 1.0f);
    EXPECT_EQ(pid.alarmTh, 1);
    EXPECT_EQ(kits.getHomeIOSignal(foreign), nullptr);
    EXPECT_EQ(int(kits.getFeedbackType(foreign)), 0);
    kits.setFeedbackType(MotionKitDescriptor(io2, 0), FeedbackType(3));
    EXPECT_EQ(int(kits.getFeedbackType(MotionKitDescriptor(io2, 0))), 3);
}

TEST(Modules, ConfigurationRoundTripReachesExistingModulesOnly)
{
    Modules a;
    const ModuleDescriptor ip0(SysModuleIP, 0), enc0(SysModuleENC, 0);
    a.addModule(ip0, 0, 1);
    a.addModule(enc0, 0, 0);
    a.setMotionKitJerkLimit(MotionKitDescriptor(ip0, 0), 12345.5);
    ModEncChannelCfg cfg = a.getModuleEncoderChannelCfg(enc0, 2);
    cfg.pulsesPerRev = 4096;
    cfg.reverseDirection = true;
    a.setEncoderChannelConfig(cfg);
    a.setIOSignal(IOSignalDescriptor(QStringLiteral("IP;0->Probe;0")),
                  IOPinDescriptor(IOPortDescriptor(ip0, DigitalPort, InputPort), 2), true);

    ConfigList saved(QStringLiteral("driver"));
    saved.addChild(a.getConfig());
    EXPECT_EQ(childNames(saved.getChild(0)), (QStringList{"module0_IP_", "module0_ENC_"}));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(saved.write(dir.filePath(QStringLiteral("config.xml"))));
    ConfigList driver(QStringLiteral("driver"));
    ASSERT_TRUE(driver.read(dir.filePath(QStringLiteral("config.xml"))));

    Modules b;
    b.setConfig(&driver); // nothing exists yet: nothing to apply
    b.addModule(ip0, 0, 1);
    b.addModule(enc0, 0, 0);
    b.setConfig(&driver);
    EXPECT_DOUBLE_EQ(b.getMotionKitJerkLimit(MotionKitDescriptor(ip0, 0)), 12345.5);
    EXPECT_EQ(b.getModuleEncoderChannelCfg(enc0, 2).pulsesPerRev, 4096);
    EXPECT_TRUE(b.getModuleEncoderChannelCfg(enc0, 2).reverseDirection);
    EXPECT_EQ(b.getModule(ip0)->getProbeIOSignals().at(0)->getPin().pinNr, 2);
}

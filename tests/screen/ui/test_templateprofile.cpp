// The shipped template profile on the real engine and its built-in simulator: the machine can
// leave E-stop at once, and the spindle and coolant outputs are wired to pins of the simulated
// controller, each to a pin of its own.
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "engine/enginerig.h"
#include "support/shippeddata.h"

#include <QSet>
#include <gtest/gtest.h>

namespace { } // namespace

TEST(TemplateProfile, LeavesEStopOnTheSimulatorWithItsSpindleAndCoolantOutputsOnPinsOfTheirOwn)
{
    ASSERT_TRUE(QFileInfo::exists(testutil::shippedPath(QStringLiteral("profiles/Template_mill/config.xml"))));
    testutil::TempDataRoot root;
    enginetest::EngineRig rig;
    FilesManager::copyDir(testutil::shippedPath(QStringLiteral("profiles/Template_mill")),
                          QDir(profilesDir()).filePath(QStringLiteral("Template_mill")));
    setCurrentProfileName(QStringLiteral("Template_mill"));
    ASSERT_TRUE(rig.connect());
    DeviceDelegat *device = rig.facade();

    const IOSignalInfo estop = device->getEStopIOSignal();
    EXPECT_TRUE(estop.isAssigned());
    EXPECT_EQ(estop.getPin().port.portType, DigitalPort);
    EXPECT_EQ(estop.getPin().port.portDirection, InputPort);

    const struct
    {
        const char *name;
        IOSignalInfo signal;
        IOPortType type;
    } outputs[] = {{"spindle clockwise", device->getSpindleCwIOSignal(), DigitalPort},
                   {"spindle counter-clockwise", device->getSpindleCcwIOSignal(), DigitalPort},
                   {"spindle speed", device->getSpindleAOSignal(), AnalogPort},
                   {"flood", device->getFloodIOSignal(), DigitalPort},
                   {"mist", device->getMistIOSignal(), DigitalPort}};
    QSet<QPair<int, int>> used;
    for (const auto &o : outputs) {
        const IOPinDescriptor pin = o.signal.getPin();
        EXPECT_TRUE(o.signal.isAssigned()) << o.name;
        EXPECT_EQ(pin.port.portType, o.type) << o.name;
        EXPECT_EQ(pin.port.portDirection, OutputPort) << o.name;
        EXPECT_FALSE(used.contains({int(pin.port.portType), pin.pinNr})) << o.name << " shares its pin";
        used.insert({int(pin.port.portType), pin.pinNr});
    }

    // The usual M-code macros are there, so programs with spindle, coolant and end words run
    // without a missing-script warning (the start-up test runs such a program in the program).
    for (int m : {2, 3, 4, 5, 6, 7, 8, 9, 30})
        EXPECT_TRUE(QFileInfo::exists(macroScriptPath(m))) << "m" << m << ".py";

    // Out of E-stop on the simulator, as the screen's E-stop button asks.
    QMetaObject::invokeMethod(rig.engine.get(), "toggleEstopState_SLOT", Qt::QueuedConnection);
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.engine->getState() == Idle; }, 30000))
            << qPrintable(rig.rec.warnings.join('\n'));
    setCurrentProfileName(QString());
}

/*
 * Checks the table that ties logical signals to port pins: first the pins it creates for each
 * controller model, then reads and writes through bindings. The second test is one running
 * sequence on a single table, so each step relies on the binding and pin value left by the steps
 * before it.
 */
#include "simulator/iosignaltable.h"

#include <gtest/gtest.h>

namespace {

const ModuleDescriptor kIp0(SysModuleIP, 0);

IOPortDescriptor port(IOPortType t, IOPortDir d)
{
    return IOPortDescriptor(kIp0, t, d);
}

} // namespace

TEST(IOSignalTable, PortSetPerControllerModel)
{
    const struct
    {
        int model;
        int digIn, digOut, anIn, anOut;
    } cases[] = {
            {0, 32, 16, 2, 2},
            {1, 32, 16, 2, 2},
            {2, 16, 8, 2, 2},
            {7, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        IOSignalTable table(c.model);
        EXPECT_EQ(table.ports()->getIOPortsNr(), 4) << c.model;
        EXPECT_EQ(table.ports()->getIOPortPinsNr(port(DigitalPort, InputPort)), c.digIn);
        EXPECT_EQ(table.ports()->getIOPortPinsNr(port(DigitalPort, OutputPort)), c.digOut);
        EXPECT_EQ(table.ports()->getIOPortPinsNr(port(AnalogPort, InputPort)), c.anIn);
        EXPECT_EQ(table.ports()->getIOPortPinsNr(port(AnalogPort, OutputPort)), c.anOut);
    }
}

TEST(IOSignalTable, ReadsAndWritesThroughBindingsWithInversion)
{
    IOSignalTable table(0);
    const auto home = IOSignalDescriptor::withOwner(iofnHome, 0, MotionKitDescriptor(kIp0, 0));
    const auto laser = IOSignalDescriptor::withOwner(iofnLaserAOut, 0, ExternalTrajCtrlDescriptor());
    // The table hands back these very objects from find(), so they have to stay alive while it is
    // used.
    IOSignal homeSig(QStringLiteral("homeIOSignal"), home, DigitalPort, InputPort, 1);
    IOSignal laserSig(QStringLiteral("Laser_Analog_Out"), laser, AnalogPort, OutputPort, 1);
    table.addSignals({&homeSig, &laserSig});

    // Missing or unbound signals read 0, take no writes and have the unassigned pin.
    const auto missing = IOSignalDescriptor::withOwner(iofnLimitP, 0, MotionKitDescriptor(kIp0, 0));
    EXPECT_EQ(table.find(missing), nullptr);
    EXPECT_FALSE(table.setIOSignal(missing, IOPinDescriptor(port(DigitalPort, InputPort), 0), false));
    EXPECT_FALSE(table.resetIOSignal(missing));
    EXPECT_EQ(table.readDigital(home), 0);
    EXPECT_TRUE(table.getPin(home) == IOPinDescriptor());
    table.writeDigital(home, 1);
    EXPECT_EQ(table.readRaw(home).toInt(), 0);

    const IOPinDescriptor in3(port(DigitalPort, InputPort), 3);
    // The descriptor is rebuilt from its text here, so the lookup has to match by content and the
    // text form has to keep every part that identifies the signal.
    ASSERT_TRUE(table.setIOSignal(IOSignalDescriptor(home.toString()), in3, true));
    EXPECT_EQ(table.find(home), &homeSig);
    EXPECT_TRUE(table.getPin(home) == in3);
    EXPECT_EQ(table.readDigital(home), 1); // inverted, pin reads 0
    table.writeDigital(home, 1);           // inverted write drives the pin to 0
    EXPECT_EQ(table.ports()->getIOPinValue(in3).toInt(), 0);
    // Inversion applies in both directions: logical 0 puts 1 on the pin, readDigital turns that
    // back into 0, and readRaw shows the pin's own 1.
    table.writeDigital(home, 0);
    EXPECT_EQ(table.ports()->getIOPinValue(in3).toInt(), 1);
    EXPECT_EQ(table.readDigital(home), 0);
    EXPECT_EQ(table.readRaw(home).toInt(), 1);

    const IOPinDescriptor an0(port(AnalogPort, OutputPort), 0);
    // Bound with the inversion flag set on purpose, to show that 3.25 passes unchanged both ways.
    ASSERT_TRUE(table.setIOSignal(laser, an0, true));
    table.writeRaw(laser, IOPinVal::fromFloat(3.25f));
    EXPECT_FLOAT_EQ(table.readRaw(laser).toFloat(), 3.25f); // analog never inverted
    EXPECT_FLOAT_EQ(table.ports()->getIOPinValue(an0).toFloat(), 3.25f);

    ASSERT_TRUE(table.resetIOSignal(home));
    EXPECT_EQ(table.readDigital(home), 0);
}

#include "simulator/zerbiniosignalmap.h"

#include "simaxesfixture.h"

#include <gtest/gtest.h>

namespace {

using simtest::ip0;

IOPortDescriptor port(IOPortType t, IOPortDir d)
{
    return IOPortDescriptor(ip0(), t, d);
}

} // namespace

TEST(ZerbinIOSignalMap, SimulatedPortLayoutPerControllerModel)
{
    const struct
    {
        int model;
        int digIn, digOut, anIn, anOut;
    } cases[] = {
            {0, 32, 16, 2, 2}, {1, 32, 16, 2, 2}, {2, 16, 8, 2, 2}, {7, 0, 0, 0, 0}, {-1, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        IOPorts ports;
        ports.buildSimulatedLayout(c.model);
        EXPECT_EQ(ports.getIOPortsNr(), 4) << c.model;
        EXPECT_EQ(ports.getIOPortPinsNr(port(DigitalPort, InputPort)), c.digIn);
        EXPECT_EQ(ports.getIOPortPinsNr(port(DigitalPort, OutputPort)), c.digOut);
        EXPECT_EQ(ports.getIOPortPinsNr(port(AnalogPort, InputPort)), c.anIn);
        EXPECT_EQ(ports.getIOPortPinsNr(port(AnalogPort, OutputPort)), c.anOut);
        // In the order the descriptor block and the port records report them.
        const auto order = ports.getIOPortsDescriptors();
        ASSERT_EQ(order.size(), 4);
        EXPECT_TRUE(*order[0] == port(DigitalPort, InputPort));
        EXPECT_TRUE(*order[1] == port(DigitalPort, OutputPort));
        EXPECT_TRUE(*order[2] == port(AnalogPort, InputPort));
        EXPECT_TRUE(*order[3] == port(AnalogPort, OutputPort));
    }
}

TEST(ZerbinIOSignalMap, ReadsAndWritesThroughBindingsWithInversion)
{
    IOPorts ports;
    ports.buildSimulatedLayout(0);
    ZerbinIOSignalMap map(&ports);
    const auto home = IOSignalDescriptor::withOwner(iofnHome, 0, MotionKitDescriptor(ip0(), 0));
    const auto laser = IOSignalDescriptor::withOwner(iofnLaserAOut, 0, ExternalTrajCtrlDescriptor());
    IOSignal homeSig(QStringLiteral("homeIOSignal"), home, DigitalPort, InputPort, 1);
    IOSignal laserSig(QStringLiteral("Laser_Analog_Out"), laser, AnalogPort, OutputPort, 1);
    map.addSignals({&homeSig, &laserSig});

    // Missing or unbound signals read 0, take no writes and have the unassigned pin.
    const auto missing = IOSignalDescriptor::withOwner(iofnLimitP, 0, MotionKitDescriptor(ip0(), 0));
    EXPECT_EQ(map.findSignal(missing), nullptr);
    EXPECT_FALSE(map.mapSignal(missing, IOPinDescriptor(port(DigitalPort, InputPort), 0), false));
    EXPECT_FALSE(map.unmapSignal(missing));
    EXPECT_EQ(map.getSignalValue(home), 0);
    EXPECT_TRUE(map.getSignalPin(home) == IOPinDescriptor());
    map.setSignalValue(home, 1);
    EXPECT_EQ(map.getSignalPinValue(home).toInt(), 0);

    // A descriptor equal by value (parsed from text) finds the registered signal.
    const IOPinDescriptor in3(port(DigitalPort, InputPort), 3);
    ASSERT_TRUE(map.mapSignal(IOSignalDescriptor(home.toString()), in3, true));
    EXPECT_EQ(map.findSignal(home), &homeSig);
    EXPECT_TRUE(map.getSignalPin(home) == in3);
    EXPECT_EQ(map.getSignalValue(home), 1); // inverted, pin reads 0
    map.setSignalValue(home, 1);            // inverted write drives the pin to 0
    EXPECT_EQ(ports.getIOPinValue(in3).toInt(), 0);
    map.setSignalValue(home, 0);
    EXPECT_EQ(ports.getIOPinValue(in3).toInt(), 1);
    EXPECT_EQ(map.getSignalValue(home), 0);
    EXPECT_EQ(map.getSignalPinValue(home).toInt(), 1);

    const IOPinDescriptor an0(port(AnalogPort, OutputPort), 0);
    ASSERT_TRUE(map.mapSignal(laser, an0, true));
    map.setSignalPinValue(laser, IOPinVal::fromFloat(3.25f));
    EXPECT_FLOAT_EQ(map.getSignalPinValue(laser).toFloat(), 3.25f); // analog never inverted
    EXPECT_FLOAT_EQ(ports.getIOPinValue(an0).toFloat(), 3.25f);

    ASSERT_TRUE(map.unmapSignal(home));
    EXPECT_EQ(map.getSignalValue(home), 0);
    EXPECT_TRUE(map.getSignalPin(home) == IOPinDescriptor());
}

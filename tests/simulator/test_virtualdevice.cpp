// The virtual controller per model, and its spindle and coolant outputs.
#include "machine/iosignal.h"
#include "machine/motionkits.h"
#include "simaxesfixture.h"
#include "simulator/zerbinexternaltrajctrl.h"
#include "simulator/zerbinvirtualdevice.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace simtest;

TEST(ZerbinVirtualDevice, DescriptorBlockAndSignalsPerModel)
{
    const struct
    {
        ZerbinType type;
        int kits;
        const char *name;
        int signalCount;
        const char *capabilities;
    } models[] = {
            {zrbIPK, 6, "virt ZERBIN/IP-K", 56, "\1\1\1\1\1\1\1\1\1\1\1\1\0\0\0"},
            {zrbIPR, 6, "virt ZERBIN/IP-R", 56, "\1\1\1\1\1\1\1\1\1\1\1\1\0\0\1"},
            {zrbIPW, 4, "virt ZERBIN/IP-W", 42, "\1\1\0\0\0\1\0\1\0\1\0\0\0\0\0"},
            {ZerbinType(3), 0, "", 14, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"},
    };
    for (const auto &m : models) {
        ZerbinVirtualDevice device(m.type);
        const QByteArray info = device.getDeviceInfo();
        ASSERT_EQ(info.size(), 69);
        EXPECT_EQ(quint8(info[0]), 1);
        for (int i = 1; i < 33; ++i) {
            if (i < 8 || i >= 12) {
                EXPECT_EQ(info[i], '\0') << i;
            }
        }
        // The oscilloscope: 1000 samples per second on 3 streams.
        float rate = 0.0f;
        std::memcpy(&rate, info.constData() + 8, 4);
        EXPECT_EQ(rate, 1000.0f);
        EXPECT_EQ(int(info[68]), 3);
        EXPECT_EQ(int(info[33]), m.kits);
        EXPECT_EQ(int(info[34]), 1);
        EXPECT_EQ(int(info[35]), 4);
        EXPECT_EQ(info.mid(36, 16), QByteArray(m.name).leftJustified(16, '\0'));
        for (int i = 52; i < 68; ++i)
            EXPECT_EQ(info[i], '\0') << i;
        EXPECT_EQ(device.getCapabilities(), QByteArray(m.capabilities, 15)) << m.type;
        EXPECT_EQ(device.getIOSignalMap()->getSignals().size(), m.signalCount);
        EXPECT_EQ(device.getModuleState(), 1);
        EXPECT_TRUE(device.getModuleDescriptor() == ModuleDescriptor(SysModuleIP, 0));
        EXPECT_EQ(device.getCtrlState(), zcsDisabled);
        EXPECT_EQ(device.getAxes()->getAxesCount(), 12);
        // No two registered signals share a descriptor.
        const QList<IOSignal *> all = device.getIOSignalMap()->getSignals();
        for (int i = 0; i < all.size(); ++i)
            EXPECT_EQ(device.getIOSignalMap()->findSignal(all[i]->getDescriptor()), all[i]);
        device.cleanup();
    }
}

TEST(ZerbinVirtualDevice, SpindleAndCoolantWriteTheirBoundPins)
{
    ZerbinVirtualDevice device(zrbIPK);
    IOPorts *ports = device.getIOPorts();
    const auto spindle = [](IOFunctionId fn, int index = 0) {
        return IOSignalDescriptor::withOwner(fn, index, SpindleDescriptor());
    };
    const auto coolant = [](IOFunctionId fn) {
        return IOSignalDescriptor::withOwner(fn, 0, CoolantDescriptor());
    };

    // Nothing bound yet: no pin changes.
    device.setSpindle(true, true, 1234);
    device.setCoolant(true, true);
    for (const IOPinDescriptor *p : ports->getIOPinsDescriptors())
        EXPECT_EQ(ports->getIOPinValue(*p).raw(), 0u) << qPrintable(p->toString());

    // Only registered descriptors bind (the spindle has index 0 only).
    EXPECT_FALSE(device.mapIOSignal(spindle(iofnSpindleCw, 1), pin(DigitalPort, OutputPort, 0), false));
    ASSERT_TRUE(device.mapIOSignal(spindle(iofnSpindleCw), pin(DigitalPort, OutputPort, 0), false));
    ASSERT_TRUE(device.mapIOSignal(spindle(iofnSpindleAO), pin(AnalogPort, OutputPort, 1), false));
    ASSERT_TRUE(device.mapIOSignal(coolant(iofnFlood), pin(DigitalPort, OutputPort, 3), true));

    const uint32_t raw = IOPinVal::fromFloat(7.5f).raw();
    device.setSpindle(true, false, int(raw));
    EXPECT_EQ(ports->getIOPinValue(pin(DigitalPort, OutputPort, 0)).toInt(), 1);
    EXPECT_EQ(ports->getIOPinValue(pin(AnalogPort, OutputPort, 1)).raw(), raw);
    device.setSpindle(true, false, 0); // analog 0 keeps CW on
    EXPECT_EQ(ports->getIOPinValue(pin(DigitalPort, OutputPort, 0)).toInt(), 1);
    EXPECT_EQ(ports->getIOPinValue(pin(AnalogPort, OutputPort, 1)).raw(), 0u);

    // An inverted flood output writes 0 for on.
    device.setCoolant(true, false);
    EXPECT_EQ(ports->getIOPinValue(pin(DigitalPort, OutputPort, 3)).toInt(), 0);
    device.setCoolant(false, false);
    EXPECT_EQ(ports->getIOPinValue(pin(DigitalPort, OutputPort, 3)).toInt(), 1);

    EXPECT_TRUE(device.unmapIOSignal(coolant(iofnFlood)));
    EXPECT_FALSE(device.unmapIOSignal(coolant(iofnDriveFault)));
    device.cleanup();
}

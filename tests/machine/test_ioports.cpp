/*
 * Checks how IOPorts stores the pins reported for each port and announces their values. Ports are
 * added with a pin count, values are written by pin descriptor, and a recorder connected to the
 * value signal turns each emission into a line of text for comparison. The cases cover misses that
 * must stay silent, the order in which all values are sent again, and the upper limits on pins and
 * ports. A port has to be added before its pins accept values.
 */
#include "machine/ioports.h"
#include "machine/machinelimits.h"
#include "machinetestutil.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using machinetest::kDigIn;
using machinetest::kIp0;
const IOPortDescriptor kDigOut(kIp0, DigitalPort, OutputPort);
const IOPortDescriptor kAnIn(kIp0, AnalogPort, InputPort);

// The log belongs to ctx and is deleted when ctx is destroyed, so callers must not delete it or
// use it afterwards. The tests declare ctx before the ports, so it outlives them. A line looks
// like IP;0;dig;in;15=1.
QStringList *recordPins(IOPorts *ports, QObject *ctx)
{
    auto *log = new QStringList;
    QObject::connect(ports, &IOPorts::ioPinValueChanged_SIG, ctx, [log](const IOPinDescriptor *p, const IOPinVal *v) {
        *log << QStringLiteral("%1=%2").arg(p->toString()).arg(v->toInt());
    });
    QObject::connect(ctx, &QObject::destroyed, [log] { delete log; });
    return log;
}

} // namespace

TEST(IOPorts, PinsPerPortAndQuietMisses)
{
    QObject ctx;
    IOPorts ports;
    QStringList *log = recordPins(&ports, &ctx);

    // The rows run in order against one object. The last needs the first: the port already has 16
    // pins, so a second report of 4 must change nothing.
    const struct
    {
        IOPortDescriptor port;
        int pins;
        int expected;
    } cases[] = {
            {kDigIn, 16, 16},
            {kDigOut, 0, 0}, // a port without pins still counts as a port
            {kAnIn, -3, 0},
            {kDigIn, 4, 16}, // a repeated report leaves the first one standing
    };
    for (const auto &c : cases) {
        ports.addIOPort(c.port, c.pins);
        EXPECT_EQ(ports.getIOPortPinsNr(c.port), c.expected) << c.port.toString().toStdString();
    }
    EXPECT_EQ(ports.getIOPortsNr(), 3);
    EXPECT_EQ(ports.getIOPinsDescriptors().size(), 16);
    EXPECT_EQ(ports.getAllIOPins().size(), 16);

    // Pin 16 of a 16-pin port, and any pin of an unknown port, read 0 and take no writes.
    ports.setIOPinValue(IOPinDescriptor(kDigIn, 16), IOPinVal(1));
    ports.setIOPinValue(IOPinDescriptor(IOPortDescriptor(kIp0, VelocityPort, InputPort), 0), IOPinVal(1));
    EXPECT_TRUE(log->isEmpty());
    EXPECT_EQ(ports.getIOPinValue(IOPinDescriptor(kDigIn, 16)).toInt(), 0);
    EXPECT_EQ(ports.getIOPinValue(IOPinDescriptor(kDigOut, 0)).toInt(), 0);
    EXPECT_EQ(ports.getIOPortPinsNr(IOPortDescriptor(kIp0, PositionPort, InputPort)), 0);

    // Every set emits, also with an unchanged value.
    ports.setIOPinValue(IOPinDescriptor(kDigIn, 15), IOPinVal(1));
    ports.setIOPinValue(IOPinDescriptor(kDigIn, 15), IOPinVal(1));
    EXPECT_EQ(*log, (QStringList{"IP;0;dig;in;15=1", "IP;0;dig;in;15=1"}));
    EXPECT_EQ(ports.getIOPinValue(IOPinDescriptor(kDigIn, 15)).toInt(), 1);
}

TEST(IOPorts, ReEmitsEveryPinOncePortsInMapOrder)
{
    QObject ctx;
    IOPorts ports;
    // Added in the reverse of the expected order, so insertion order can't pass for map order.
    ports.addIOPort(kAnIn, 2);
    ports.addIOPort(kDigOut, 3);
    ports.addIOPort(kDigIn, 2);
    ports.setIOPinValue(IOPinDescriptor(kAnIn, 1), IOPinVal::fromFloat(1.0f));
    QStringList *log = recordPins(&ports, &ctx);

    ports.emitAllValues();
    // 2 + 3 + 2 pins.
    ASSERT_EQ(log->size(), 7);
    // Ports order by type, then direction: digital in, digital out, analog in.
    QStringList portsSeen;
    for (const QString &line : *log) {
        // Cuts the line down to its port: IP;0;dig;in;1=0 becomes IP;0;dig;in. Only neighbouring
        // repeats are merged below, so a port whose pins were emitted in two separate runs would
        // appear twice and fail.
        const QString port = line.section(QLatin1Char(';'), 0, 3);
        if (portsSeen.isEmpty() || portsSeen.last() != port)
            portsSeen << port;
    }
    EXPECT_EQ(portsSeen, (QStringList{"IP;0;dig;in", "IP;0;dig;out", "IP;0;an;in"}));
    log->sort();
    // removeDuplicates returns how many entries it dropped, so 0 means no pin was announced twice
    // with the same value.
    EXPECT_EQ(log->removeDuplicates(), 0);

    QList<const IOPortDescriptor *> order = ports.getIOPortsDescriptors();
    ASSERT_EQ(order.size(), 3);
    EXPECT_TRUE(*order[0] == kDigIn);
    EXPECT_TRUE(*order[2] == kAnIn);

    // The joined table points at the live pin objects.
    const IOPinsTable table = ports.getAllIOPins();
    EXPECT_EQ(table.size(), 7);
    EXPECT_FLOAT_EQ(table.value(IOPinDescriptor(kAnIn, 1))->getValue().toFloat(), 1.0f);
}

TEST(IOPorts, ReportedCountsAreCapped)
{
    IOPorts ports;
    ports.addIOPort(kDigIn, kMaxPinsPerPort + 1000);
    EXPECT_EQ(ports.getIOPortPinsNr(kDigIn), kMaxPinsPerPort);

    // The input port from above already takes one place, so the last six of these distinct ports
    // are refused.
    for (int i = 0; i < kMaxIOPortsPerModule + 5; ++i)
        ports.addIOPort(IOPortDescriptor(ModuleDescriptor(SysModuleIO, i), DigitalPort, OutputPort), 1);
    EXPECT_EQ(ports.getIOPortsNr(), kMaxIOPortsPerModule);
}

// The lamp that follows one IO pin or one IO signal: its colours by the kind of signal, the
// low-active rule, and following the signal's mapping as it moves and is reset.
#include "device/devicedelegat.h"
#include "diagnostics/ui/digitalioledwidget.h"
#include "machine/devicetypes.h"
#include "machine/iofunction.h"
#include "machine/iosignal.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A facade with the signals and pin values the test sets; it emits what the device thread would.
class SignalFacade : public DeviceDelegat
{
public:
    bool connected = true;
    QHash<IOPinDescriptor, IOPinVal> values;
    QList<std::shared_ptr<IOSignal>> signalObjects;

    bool isConnected() const override { return connected; }
    IOPinVal getIOPinValue(const IOPinDescriptor &pin) const override { return values.value(pin); }
    IOSignalInfo getIOSignal(const IOSignalDescriptor &d) const override
    {
        for (const auto &s : signalObjects)
            if (s->getDescriptor() == d)
                return IOSignalInfo(s.get());
        return IOSignalInfo();
    }

    IOSignalDescriptor addSignal(IOFunctionId f, IOPortDir dir, const IOPinDescriptor &pin, bool inverted)
    {
        const IOSignalDescriptor d(f, 0, nullptr);
        auto s = std::make_shared<IOSignal>(QStringLiteral("sig"), d, DigitalPort, dir, 0);
        if (pin.isAssigned())
            s->setIOSignal(d, pin, inverted);
        signalObjects << s;
        return d;
    }
    void report(const IOPinDescriptor &pin, int v)
    {
        values[pin] = IOPinVal(int32_t(v));
        Q_EMIT ioPinValueChanged_SIG(IOPinDescVal(pin, IOPinVal(int32_t(v))));
    }
};

IOPinDescriptor ledPin(IOPortDir dir, int nr)
{
    return IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, dir), nr);
}

// The top colour of the lit look, as the style sheet writes it.
QString litTop(const DigitalIOLedWidget &w)
{
    const QString s = w.litStyle();
    const int at = s.indexOf(QLatin1String("stop:0 rgba("));
    return s.mid(at + 12, s.indexOf(QLatin1Char(')'), at) - at - 12);
}

TEST(DigitalIOLedWidgetTest, StartsUnlitInTheDefaultLook)
{
    DigitalIOLedWidget w;
    EXPECT_FALSE(w.isLit());
    EXPECT_TRUE(w.unlitStyle().contains(QLatin1String("stop:0 rgba(140, 140, 140, 255)")));
    EXPECT_TRUE(w.litStyle().contains(QLatin1String("QLabel {color: #202020;}")));
    EXPECT_EQ(w.size(), QSize(14, 14));
}

TEST(DigitalIOLedWidgetTest, ColourFollowsTheKindOfSignal)
{
    SignalFacade f;
    const IOPinDescriptor in = ledPin(InputPort, 0);
    const struct
    {
        IOFunctionId function;
        IOPortDir dir;
        bool exists;
        const char *top;
    } rows[] = {
            {iofnEStop, InputPort, true, "255, 0, 0, 255"},
            {iofnLimitP, InputPort, true, "255, 0, 0, 255"},
            {iofnPSupplyFault, InputPort, true, "255, 0, 0, 255"},
            {iofnSpindleFault, InputPort, true, "0, 255, 0, 255"},
            {iofnSpindleFault, OutputPort, true, "255, 255, 0, 255"},
            {iofnDriveFault, InputPort, false, "0, 0, 0, 255"},
    };
    for (const auto &r : rows) {
        f.signalObjects.clear();
        const IOSignalDescriptor d
                = r.exists ? f.addSignal(r.function, r.dir, in, false) : IOSignalDescriptor(r.function, 0, nullptr);
        DigitalIOLedWidget w;
        w.setIOSignalDescriptor(d, &f);
        EXPECT_EQ(litTop(w), QString::fromLatin1(r.top)) << int(r.function);
    }
}

TEST(DigitalIOLedWidgetTest, FollowsALowActiveSignalAcrossItsMapping)
{
    SignalFacade f;
    const IOPinDescriptor first = ledPin(InputPort, 2);
    const IOPinDescriptor second = ledPin(InputPort, 5);
    f.values[first] = IOPinVal(int32_t(1));
    const IOSignalDescriptor d = f.addSignal(iofnSpindleFault, InputPort, first, true);
    DigitalIOLedWidget w;
    w.setIOSignalDescriptor(d, &f);
    EXPECT_EQ(w.pin(), first);
    EXPECT_TRUE(w.isInverted());
    // Low-active: 1 is unlit, 0 lit, anything else lit too.
    EXPECT_FALSE(w.isLit());
    f.report(first, 0);
    EXPECT_TRUE(w.isLit());
    f.report(first, 2);
    EXPECT_TRUE(w.isLit());
    // Another pin's report, or one after the disconnect, changes nothing.
    f.report(second, 1);
    EXPECT_TRUE(w.isLit());
    f.connected = false;
    f.report(first, 1);
    EXPECT_TRUE(w.isLit());
    f.connected = true;

    // The mapping moves: the lamp follows the new pin, now high-active.
    f.values[second] = IOPinVal(int32_t(1));
    Q_EMIT f.ioSignalChanged_SIG(d, second, false);
    EXPECT_EQ(w.pin(), second);
    EXPECT_TRUE(w.isLit());
    // Another signal's mapping is not this lamp's.
    Q_EMIT f.ioSignalChanged_SIG(IOSignalDescriptor(iofnEStop, 0, nullptr), first, false);
    EXPECT_EQ(w.pin(), second);

    // Reset: unset pin, unlit, and the former pin's values are ignored.
    Q_EMIT f.ioSignalReset_SIG(d);
    EXPECT_FALSE(w.pin().isAssigned());
    EXPECT_FALSE(w.isLit());
    f.report(second, 1);
    EXPECT_FALSE(w.isLit());

    // Binding again does not double the facade's connections.
    w.setIOSignalDescriptor(d, &f);
    w.setIOPinDescriptor(first, &f);
    f.report(first, 1);
    EXPECT_FALSE(w.isInverted() && w.isLit());
}

TEST(DigitalIOLedWidgetTest, PinBindingIsLitOnlyByTheIntegerOne)
{
    SignalFacade f;
    const IOPinDescriptor out = ledPin(OutputPort, 1);
    DigitalIOLedWidget w;
    w.setIOPinDescriptor(out, &f);
    EXPECT_EQ(litTop(w), QStringLiteral("255, 255, 0, 255"));
    EXPECT_FALSE(w.isLit());
    f.report(out, 1);
    EXPECT_TRUE(w.isLit());
    f.report(out, 2);
    EXPECT_FALSE(w.isLit());
    // Bound while disconnected: the lamp stays as it is.
    f.connected = false;
    f.values[out] = IOPinVal(int32_t(1));
    DigitalIOLedWidget off;
    off.setIOPinDescriptor(out, &f);
    EXPECT_FALSE(off.isLit());
}

} // namespace

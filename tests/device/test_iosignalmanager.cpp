// The IO signal manager on a connected device model: bindings, pin and signal values (with
// inversion), writes through the facade and the pin-ownership rules, released pins, the E-stop
// question. The controller's pin reports come from the fake controller.
#include "devicetestutil.h"

#include "machine/iosignalmanager.h"

#include <cmath>

using namespace devicetest;

namespace {

IOSignalDescriptor emergency(IOFunctionId fn)
{
    return IOSignalDescriptor::withOwner(fn, 0, EmergencyControllerDescriptor());
}
IOSignalDescriptor flood()
{
    return IOSignalDescriptor::withOwner(iofnFlood, 0, CoolantDescriptor());
}
IOSignalDescriptor spindleAO()
{
    return IOSignalDescriptor::withOwner(iofnSpindleAO, 0, SpindleDescriptor());
}

using Values = QStringList;

// The signal values the manager emitted, as "function=value" rows.
Values rows(const testutil::ThreadSafeSpy &spy)
{
    Values out;
    for (const QList<QVariant> &args : spy.all()) {
        const IOSigDescVal v = args.first().value<IOSigDescVal>();
        out << QStringLiteral("%1=%2").arg(ioFunctionName(v.signal.functionId)).arg(v.value.toInt());
    }
    return out;
}

class IoManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.model.setModuleList({ioModule(0, 4)});
        ASSERT_TRUE(rig.connectAndConfigure());
        manager = std::make_unique<IoSignalManager>(rig.facade);
        ASSERT_TRUE(connectIoSignalManager(rig.facade, manager.get()));
    }
    // The controller reports the values of the module's digital inputs.
    void reportInputs(const QList<uint32_t> &values)
    {
        rig.model.setExtraReply(ControllerModel::ioValuesRecord(1, 0, 0, 0, values));
    }
    void bind(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted, int expectedRows)
    {
        Q_EMIT rig.facade->setIOSignal_SIG(signal, pin, inverted);
        ASSERT_TRUE(testutil::waitUntil([&] { return signalValues->size() >= expectedRows; }, 30000))
                << signalValues->size();
    }
    // Pin writes the fake received for a pin of the module's digital outputs: (pin, value).
    QList<QPair<int, int>> digitalOutWrites() const
    {
        QList<QPair<int, int>> out;
        for (const QByteArray &r : requestRecords(rig.fake, 19)) {
            if (r.at(7) == DigitalPort && r.at(8) == OutputPort)
                out << qMakePair(int(r.at(9)), int(r.at(1)));
        }
        return out;
    }

    Rig rig;
    std::unique_ptr<IoSignalManager> manager;
    std::unique_ptr<testutil::ThreadSafeSpy> signalValues;
};

} // namespace

TEST_F(IoManagerTest, BindingsAndPinChangesGiveTheSignalValuesWithTheirInversion)
{
    signalValues = std::make_unique<testutil::ThreadSafeSpy>(manager.get(), &IoSignalManager::ioSignalValueChanged_SIG);
    testutil::ThreadSafeSpy pinValues(manager.get(), &IoSignalManager::ioPinValueChanged_SIG);
    bind(emergency(iofnEStop), digitalIn(0), true, 2);
    bind(emergency(iofnLimitsOverride), digitalIn(0), false, 4);
    // Each binding: 0 from the implicit unbind, then the value computed from the pin (0 here).
    EXPECT_EQ(rows(*signalValues), (Values{"E-Stop=0", "E-Stop=1", "Limits Override=0", "Limits Override=0"}));
    EXPECT_EQ(manager->getPinSignals(digitalIn(0)).size(), 2);
    EXPECT_TRUE(manager->isEStopSignalAssigned());
    EXPECT_TRUE(manager->isEStopActive()); // inverted, pin 0

    // Both signals of the pin follow each report, in binding order, each with its inversion.
    signalValues->clear();
    reportInputs({1, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(testutil::waitUntil([&] { return signalValues->size() >= 2; }, 30000));
    EXPECT_EQ(rows(*signalValues), (Values{"E-Stop=0", "Limits Override=1"}));
    EXPECT_FALSE(pinValues.isEmpty());
    EXPECT_EQ(pinValues.last().first().value<IOPinDescVal>(), IOPinDescVal(digitalIn(0), IOPinVal(1)));
    EXPECT_FALSE(manager->isEStopActive());
    // A descriptor parsed from text finds the live signal's value.
    EXPECT_EQ(manager->getIOSignalValue(IOSignalDescriptor(emergency(iofnLimitsOverride).toString())), IOPinVal(1));

    // E-stop not inverted: only the value 1 is active.
    bind(emergency(iofnEStop), digitalIn(1), false, signalValues->size() + 2);
    struct Case
    {
        uint32_t value;
        bool active;
    };
    for (const Case &c : {Case{1, true}, Case{2, false}, Case{0, false}}) {
        reportInputs({1, c.value, 0, 0, 0, 0, 0, 0});
        ASSERT_TRUE(testutil::waitUntil(
                [&] { return manager->getIOSignalValue(emergency(iofnEStop)) == IOPinVal(int32_t(c.value)); }, 30000))
                << c.value;
        EXPECT_EQ(manager->isEStopActive(), c.active) << c.value;
    }

    // A binding to the unassigned pin: in no pin list, 0 twice.
    signalValues->clear();
    bind(emergency(iofnLimitsOverride), IOPinDescriptor(), false, 2);
    EXPECT_EQ(rows(*signalValues), (Values{"Limits Override=0", "Limits Override=0"}));
    EXPECT_TRUE(manager->getPinSignals(digitalIn(0)).isEmpty());
}

TEST_F(IoManagerTest, WritesFollowPinOwnershipAndReleasedOutputsGoToZero)
{
    signalValues = std::make_unique<testutil::ThreadSafeSpy>(manager.get(), &IoSignalManager::ioSignalValueChanged_SIG);
    testutil::ThreadSafeSpy facadePins(rig.facade, &DeviceDelegat::ioPinValueChanged_SIG);
    bind(emergency(iofnEStop), digitalIn(0), false, 2);
    bind(flood(), digitalOut(1), false, 4);
    struct Write
    {
        const char *what;
        IOPinDescriptor pin;
        IOPinVal value;
        bool accepted;
    };
    const Write writes[] = {
            {"free digital output", digitalOut(3), IOPinVal(1), true},
            {"output driven by the flood signal", digitalOut(1), IOPinVal(1), false},
            {"input", digitalIn(2), IOPinVal(1), false},
            {"free analog output", analogOut(0), IOPinVal::fromFloat(3.25f), true},
            {"analog output, no number", analogOut(1), IOPinVal::fromFloat(std::nanf("")), false},
            {"pin below 0", IOPinDescriptor(), IOPinVal(1), false},
    };
    for (const Write &w : writes) {
        facadePins.clear();
        manager->setIOPinValue_SLOT(IOPinDescVal(w.pin, w.value));
        if (w.accepted)
            EXPECT_TRUE(testutil::waitUntil([&] { return facadePins.size() == 1; }, 30000)) << w.what;
        else
            QTest::qWait(100);
        EXPECT_EQ(facadePins.size() == 1, w.accepted) << w.what;
        EXPECT_EQ(rig.facade->getIOPinValue(w.pin) == w.value, w.accepted) << w.what;
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return digitalOutWrites().contains(qMakePair(3, 1)); }, 30000));
    EXPECT_FALSE(digitalOutWrites().contains(qMakePair(1, 1)));

    // Moving the flood signal releases output 1: the manager drives it to 0, now a free output.
    manager->setIOPinValue_SLOT(IOPinDescVal(digitalOut(4), IOPinVal(1)));
    bind(flood(), digitalOut(4), false, signalValues->size() + 2);
    EXPECT_TRUE(testutil::waitUntil([&] { return digitalOutWrites().contains(qMakePair(1, 0)); }, 30000));
    // Releasing an input writes nothing.
    const int writesBefore = requestRecords(rig.fake, 19).size();
    Q_EMIT rig.facade->resetIOSignal_SIG(emergency(iofnEStop));
    QTest::qWait(150);
    EXPECT_EQ(requestRecords(rig.fake, 19).size(), writesBefore);

    // Analog signals are never inverted.
    signalValues->clear();
    manager->setIOPinValue_SLOT(IOPinDescVal(analogOut(1), IOPinVal::fromFloat(2.5f)));
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.facade->getIOPinValue(analogOut(1)).toFloat() == 2.5f; }, 30000));
    Q_EMIT rig.facade->setIOSignal_SIG(spindleAO(), analogOut(1), true);
    ASSERT_TRUE(testutil::waitUntil([&] { return signalValues->size() >= 2; }, 30000));
    EXPECT_EQ(signalValues->last().first().value<IOSigDescVal>().value.toFloat(), 2.5f);
}

TEST_F(IoManagerTest, PerAxisFunctionsAnswerThroughTheirKit)
{
    const IOSignalDescriptor homeOfKit3 = IOSignalDescriptor::withOwner(iofnHome, 0, kit(3));
    EXPECT_TRUE(manager->isSignalOf(homeOfKit3, iofnHome, 3));
    EXPECT_TRUE(manager->isSignalOf(homeOfKit3, iofnHome, 0));
    EXPECT_FALSE(manager->isSignalOf(homeOfKit3, iofnHome, 2));
    EXPECT_FALSE(manager->isSignalOf(homeOfKit3, iofnIndex, 3));
    const IOSignalDescriptor probe = IOSignalDescriptor::withOwner(iofnProbe, 0, kit(3));
    EXPECT_FALSE(manager->isSignalOf(probe, iofnProbe, 3)); // not a per-axis function
    EXPECT_EQ(manager->getAllIOSignalDescriptors().size(), manager->getAllIOSignals().size());
    EXPECT_FALSE(manager->getFloodIOSignal().isNull());
}

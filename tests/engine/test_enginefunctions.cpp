// The engine as the gate of the machine's functions, headless against the built-in simulator:
// pin writes, spindle and coolant switches and the overrides pass or are refused with their
// codes across connect, disconnect, reconnect, E-stop and the engine's stop, and every numbered
// request gets its own answer.
#include "enginerig.h"

#include "config/configuration.h"
#include "machine/valueregulator.h"
#include "params/params.h"
#include "scripting/enginewrapper.h"
#include "thc/thccontroller.h"

#include <QPair>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace enginetest;

namespace {

using Answers = QList<QPair<int, int>>;
using Wrapper = EngineWrapper<Engine>;

const CommandSource kSource(IpPort(QHostAddress::LocalHost, 5001), ActSource(ActSourceType::externalProgram, 1));

class EngineFunctionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine *e = rig.engine.get();
        const auto record = [](Answers *list) {
            return [list](int number, EngineError::Code code) {
                list->append(qMakePair(number, int(code)));
            };
        };
        QObject::connect(e, &Engine::setIOValueRes_SIG, &receiver, record(&io));
        QObject::connect(e, &Engine::setSpindleStateFinished_SIG, &receiver, record(&spindle));
        QObject::connect(e, &Engine::setFloodEnabledFinished_SIG, &receiver, record(&flood));
        QObject::connect(e, &Engine::setMistEnabledFinished_SIG, &receiver, record(&mist));
        QObject::connect(e, &Engine::setFroFinished_SIG, &receiver, record(&fro));
    }

    // The code answered to the request with the number, -1 when none came in time.
    static int answerOf(const Answers &list, int number, int timeoutMs = 10000)
    {
        int code = -1;
        testutil::waitUntil(
                [&] {
                    for (const auto &a : list) {
                        if (a.first == number) {
                            code = a.second;
                            return true;
                        }
                    }
                    return false;
                },
                timeoutMs);
        return code;
    }

    int write(const IOPinDescriptor &pin, IOPinVal value)
    {
        const int number = ++m_number;
        Q_EMIT rig.engine->setIOValue_SIG(number, pin, value);
        return answerOf(io, number);
    }
    int spindleRequest(int state)
    {
        const int number = ++m_number;
        Q_EMIT rig.engine->setSpindleState_SIG(number, state);
        return answerOf(spindle, number);
    }
    int floodRequest(bool on)
    {
        const int number = ++m_number;
        Q_EMIT rig.engine->setFloodEnable_SIG(number, on);
        return answerOf(flood, number);
    }
    int mistRequest(bool on)
    {
        const int number = ++m_number;
        Q_EMIT rig.engine->setMistEnable_SIG(number, on);
        return answerOf(mist, number);
    }

    // The device model lists the pin (the modules' ports arrive after the connection).
    bool hasPin(const IOPinDescriptor &pin)
    {
        return testutil::waitUntil([&] { return rig.facade()->getIOPins().contains(pin); }, 30000);
    }

    // The first pin of the IP module of the type and direction that no IO signal uses.
    IOPinDescriptor freePin(IOPortType type, IOPortDir dir, int skip = 0)
    {
        hasPin(IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), type, dir), skip));
        for (const IOPinDescriptor &pin : rig.facade()->getIOPins()) {
            if (pin.port.module == ModuleDescriptor(SysModuleIP, 0) && pin.port.portType == type
                && pin.port.portDirection == dir && !rig.facade()->isIOPinInUse(pin) && skip-- == 0)
                return pin;
        }
        return IOPinDescriptor();
    }

    bool pinReads(const IOPinDescriptor &pin, int value)
    {
        return testutil::waitUntil([&] { return rig.facade()->getIOPinValue(pin).toInt() == value; }, 30000);
    }

    void bind(const IOSignalInfo &signal, const IOPinDescriptor &pin)
    {
        ASSERT_FALSE(signal.isNull());
        Q_EMIT rig.facade()->setIOSignal_SIG(signal.getDescriptor(), pin, false);
    }

    // Read in the engine's thread, which alone keeps the list.
    int pendingSpindleRequests()
    {
        Engine *e = rig.engine.get();
        int count = -1;
        QMetaObject::invokeMethod(
                e, [e, &count] { count = e->pendingSpindleRequestCount(); }, Qt::BlockingQueuedConnection);
        return count;
    }

    void setOffOutsInEstop(bool on)
    {
        Engine *e = rig.engine.get();
        QMetaObject::invokeMethod(
                e, [e, on] { e->getConfiguration()->setOffOutsInEstop_SLOT(on); }, Qt::BlockingQueuedConnection);
    }

    EngineRig rig;
    QObject receiver;
    Answers io, spindle, flood, mist, fro;
    int m_number = 100;
};

} // namespace

TEST_F(EngineFunctionsTest, PinWritesPassTheirGatesAcrossConnections)
{
    const IOPinDescriptor nowhere(IOPortDescriptor(ModuleDescriptor(SysModuleIO, 7), DigitalPort, OutputPort), 3);
    // No controller: the device model has no pins.
    EXPECT_EQ(write(nowhere, IOPinVal(int32_t(1))), int(EngineError::NoSuchPin));

    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    const IOPinDescriptor out = freePin(DigitalPort, OutputPort);
    const IOPinDescriptor out2 = freePin(DigitalPort, OutputPort, 1);
    const IOPinDescriptor in = freePin(DigitalPort, InputPort);
    ASSERT_TRUE(out.isAssigned());
    ASSERT_TRUE(out2.isAssigned());
    ASSERT_TRUE(in.isAssigned());

    // In E-stop with the outputs left as they are, the write passes.
    ASSERT_EQ(rig.engine->getState(), EStop);
    setOffOutsInEstop(false);
    EXPECT_EQ(write(out, IOPinVal(int32_t(1))), int(EngineError::NoError));
    EXPECT_TRUE(pinReads(out, 1));
    EXPECT_EQ(write(in, IOPinVal(int32_t(1))), int(EngineError::PortIsInput));
    EXPECT_EQ(write(nowhere, IOPinVal(int32_t(1))), int(EngineError::NoSuchPin));
    EXPECT_EQ(write(IOPinDescriptor(out.port, 999), IOPinVal(int32_t(1))), int(EngineError::NoSuchPin));

    // A pin that a machine function uses is refused, also through the facade's own write.
    bind(rig.facade()->getMistIOSignal(), out2);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.facade()->isIOPinInUse(out2); }, 30000));
    EXPECT_EQ(write(out2, IOPinVal(int32_t(1))), int(EngineError::PinAssignedToIO));
    Q_EMIT rig.facade()->setIOValue_SIG(out2, IOPinVal(int32_t(1)));
    EXPECT_FALSE(testutil::waitUntil([&] { return rig.facade()->getIOPinValue(out2).toInt() == 1; }, 500));

    // In E-stop with "offOutsInEstop" on, the request passes with 0 instead of its value.
    setOffOutsInEstop(true);
    EXPECT_EQ(write(out, IOPinVal(int32_t(1))), int(EngineError::NoError));
    // The pin read 1 before: the 0 that went out instead has to arrive first.
    EXPECT_TRUE(pinReads(out, 0));
    Q_EMIT rig.facade()->setIOValue_SIG(out, IOPinVal(int32_t(1)));
    EXPECT_FALSE(testutil::waitUntil([&] { return rig.facade()->getIOPinValue(out).toInt() == 1; }, 500));
    setOffOutsInEstop(false);
    EXPECT_EQ(write(out, IOPinVal(int32_t(1))), int(EngineError::NoError));
    EXPECT_TRUE(pinReads(out, 1));

    // Analog values that are not finite single-precision numbers never reach a pin.
    const IOPinDescriptor analog = freePin(AnalogPort, OutputPort);
    if (analog.isAssigned()) {
        EXPECT_EQ(write(analog, IOPinVal::fromFloat(std::numeric_limits<float>::quiet_NaN())),
                  int(EngineError::InputOutOfRange));
        EXPECT_EQ(write(analog, IOPinVal::fromFloat(std::numeric_limits<float>::infinity())),
                  int(EngineError::InputOutOfRange));
        EXPECT_EQ(write(analog, IOPinVal::fromFloat(2.5f)), int(EngineError::NoError));
        EXPECT_TRUE(testutil::waitUntil([&] { return rig.facade()->getIOPinValue(analog).toFloat() == 2.5f; }, 30000));
    }

    // After a disconnect no pin is left; after the reconnection writes pass again.
    ASSERT_TRUE(rig.disconnect());
    EXPECT_EQ(write(out, IOPinVal(int32_t(1))), int(EngineError::NoSuchPin));
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(hasPin(out));
    EXPECT_EQ(write(out, IOPinVal(int32_t(0))), int(EngineError::NoError));
    EXPECT_TRUE(pinReads(out, 0));
}

TEST_F(EngineFunctionsTest, NumberedAnswersReachTheirOwnRequests)
{
    ASSERT_TRUE(rig.connect());
    setOffOutsInEstop(false);
    const IOPinDescriptor out = freePin(DigitalPort, OutputPort);
    const IOPinDescriptor in = freePin(DigitalPort, InputPort);
    ASSERT_TRUE(out.isAssigned());
    ASSERT_TRUE(in.isAssigned());
    Q_EMIT rig.engine->setIOValue_SIG(7001, in, IOPinVal(int32_t(1)));
    Q_EMIT rig.engine->setIOValue_SIG(7002, out, IOPinVal(int32_t(1)));
    EXPECT_EQ(answerOf(io, 7001), int(EngineError::PortIsInput));
    EXPECT_EQ(answerOf(io, 7002), int(EngineError::NoError));

    // Two adapters' waits on the same answer signal each take their own.
    Wrapper wrapper(rig.engine.get());
    EXPECT_EQ(wrapper.setDigitalIO(999, true, out.port.module, kSource), QStringLiteral("No such pin"));
    EXPECT_EQ(wrapper.setDigitalIO(out.pinNr, true, ModuleDescriptor(SysModuleIO, 5), kSource),
              QStringLiteral("No such pin"));
    EXPECT_EQ(wrapper.setDigitalIO(out.pinNr, true, out.port.module, kSource), QStringLiteral("ok"));
    EXPECT_TRUE(pinReads(out, 1));
    EXPECT_EQ(wrapper.getDigitalIO(OutputPort, out.pinNr, out.port.module), QStringLiteral("ok:PinSet"));
    EXPECT_EQ(wrapper.setDigitalIO(out.pinNr, false, out.port.module, kSource), QStringLiteral("ok"));
    EXPECT_TRUE(pinReads(out, 0));
    EXPECT_EQ(wrapper.getDigitalIO(OutputPort, out.pinNr, out.port.module), QStringLiteral("ok:PinReset"));
    EXPECT_EQ(wrapper.getModule(SysModuleIP, 0), QStringLiteral("ok:IP;0"));
    EXPECT_EQ(wrapper.getModule(SysModuleIP, 1), QStringLiteral("No such module"));
    const QString list = wrapper.getDigitalIOs(OutputPort, out.port.module);
    EXPECT_TRUE(list.startsWith(QStringLiteral("ok:PinReset"))) << list.toStdString();
    EXPECT_EQ(list.count(QLatin1Char(';')) + 1, rig.facade()->getIOPortPinsNr(out.port));
    // The feed override is answered under its number and clamped by its regulator.
    Q_EMIT rig.engine->setFroSpeed_SIG(7003, 450);
    EXPECT_EQ(answerOf(fro, 7003), int(EngineError::NoError));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.engine->getFroRegulator()->getValue() == 300; }, 30000));
    Q_EMIT rig.engine->setFroSpeed_SIG(7004, 80);
    EXPECT_EQ(answerOf(fro, 7004), int(EngineError::NoError));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.engine->getFroRegulator()->getValue() == 80; }, 30000));
}

TEST_F(EngineFunctionsTest, SpindleAndCoolantFollowTheStateAcrossEStopAndDisconnect)
{
    // No controller, E-stop: switching on is refused, switching off always answers 0.
    EXPECT_EQ(spindleRequest(SpindleStateCw), int(EngineError::DeviceInEStop));
    EXPECT_EQ(floodRequest(true), int(EngineError::DeviceInEStop));
    EXPECT_EQ(floodRequest(false), int(EngineError::NoError));
    EXPECT_EQ(mistRequest(false), int(EngineError::NoError));
    EXPECT_EQ(spindleRequest(SpindleStateOff), int(EngineError::NoError));

    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_EQ(rig.enable(), int(EngineError::NoError));
    ASSERT_EQ(rig.engine->getState(), Idle);

    DeviceDelegat *f = rig.facade();
    const IOPinDescriptor cwPin = freePin(DigitalPort, OutputPort);
    const IOPinDescriptor floodPin = freePin(DigitalPort, OutputPort, 1);
    // Signals that no pin carries.
    if (!f->getSpindleCwIOSignal().isAssigned() && !f->getSpindleAOSignal().isAssigned()) {
        EXPECT_EQ(spindleRequest(SpindleStateCw), int(EngineError::IOSignalNotAssigned));
    }
    if (!f->getFloodIOSignal().isAssigned()) {
        EXPECT_EQ(floodRequest(true), int(EngineError::IOSignalNotAssigned));
    }

    bind(f->getSpindleCwIOSignal(), cwPin);
    bind(f->getFloodIOSignal(), floodPin);
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return f->getSpindleCwIOSignal().isAssigned() && f->getFloodIOSignal().isAssigned(); }, 30000));

    EXPECT_EQ(floodRequest(true), int(EngineError::NoError));
    EXPECT_TRUE(testutil::waitUntil([&] { return f->isFloodOn(); }, 30000));
    // The spindle request is answered once the analog output has its level.
    EXPECT_EQ(spindleRequest(SpindleStateCw), int(EngineError::NoError));
    EXPECT_TRUE(testutil::waitUntil([&] { return f->getSpindleState() == 1; }, 30000));
    EXPECT_EQ(pendingSpindleRequests(), 0);
    // The facade's own switch-on passes the same gate: not in E-stop.
    Q_EMIT f->spindleOff_SIG(Spindlex::OffImmediate);
    EXPECT_TRUE(testutil::waitUntil([&] { return f->getSpindleState() == 0; }, 30000));

    // E-stop switches both off; from then on every switch-on is refused, also the facade's.
    Q_EMIT rig.engine->setEstopState_SIG(true);
    ASSERT_TRUE(rig.waitState(EStop));
    EXPECT_TRUE(testutil::waitUntil([&] { return !f->isFloodOn() && f->getSpindleState() == 0; }, 30000));
    EXPECT_EQ(floodRequest(true), int(EngineError::DeviceInEStop));
    EXPECT_EQ(spindleRequest(SpindleStateCcw), int(EngineError::DeviceInEStop));
    Q_EMIT f->floodOn_SIG();
    Q_EMIT f->spindleOnCw_SIG();
    EXPECT_FALSE(testutil::waitUntil([&] { return f->isFloodOn() || f->getSpindleState() != 0; }, 500));
    EXPECT_EQ(mistRequest(false), int(EngineError::NoError));

    // Nothing outlives the disconnect: the same requests are refused, off still passes.
    ASSERT_TRUE(rig.disconnect());
    EXPECT_EQ(floodRequest(true), int(EngineError::DeviceInEStop));
    EXPECT_EQ(spindleRequest(SpindleStateCw), int(EngineError::DeviceInEStop));
    EXPECT_EQ(floodRequest(false), int(EngineError::NoError));
    EXPECT_EQ(pendingSpindleRequests(), 0);
}

TEST_F(EngineFunctionsTest, TorchHeightStaysOffWithoutAModeAndAnswers)
{
    ASSERT_TRUE(rig.connect());
    Wrapper wrapper(rig.engine.get());
    EXPECT_EQ(wrapper.setThcState(ThcState::On, kSource), QStringLiteral("Thc mode is off"));
    EXPECT_EQ(wrapper.setThcState(ThcState::Off, kSource), QStringLiteral("ok"));
    EXPECT_FALSE(rig.engine->isThcOn());
    // With a mode but no signals bound the checks name what is missing.
    THCController *thc = rig.engine->getThcController();
    thc->setThcMode(ThcMode::Digital);
    EXPECT_EQ(wrapper.setThcState(ThcState::On, kSource), QStringLiteral("Up and down signals are not set"));
    thc->setTorchOnMode(ThcTorchOnMode::Digital);
    EXPECT_EQ(wrapper.setThcState(ThcState::On, kSource), QStringLiteral("Torch on signals are not set"));
    thc->setTorchOnMode(ThcTorchOnMode::Off);
    thc->setThcMode(ThcMode::Off);
}

TEST_F(EngineFunctionsTest, RequestsAfterTheEngineStopEndAtOnce)
{
    ASSERT_TRUE(rig.connect());
    const IOPinDescriptor out = freePin(DigitalPort, OutputPort);
    Wrapper wrapper(rig.engine.get());
    rig.engine->stop();
    const QString stopped = engineErrorText(EngineError::FunctionStopped);
    EXPECT_EQ(wrapper.setDigitalIO(out.pinNr, true, out.port.module, kSource), stopped);
    EXPECT_EQ(wrapper.setAnalogIO(0, 1.0, out.port.module, kSource), stopped);
    EXPECT_EQ(wrapper.setSpindleState(SpindleStateCw, kSource), stopped);
    EXPECT_EQ(wrapper.setFloodState(false, kSource), stopped);
    EXPECT_EQ(wrapper.setMistState(true, kSource), stopped);
    EXPECT_EQ(wrapper.setSpindleSpeed(100.0, kSource), QStringLiteral("ok"));
    EXPECT_EQ(wrapper.setAnalogIO(0, std::nan(""), out.port.module, kSource),
              engineErrorText(EngineError::InputOutOfRange));
}

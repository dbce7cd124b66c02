// Torch height control against the simulated controller: the torch-on state from the
// simulator's digital and analog inputs, anti-dive on the achieved feed the engine reports, and
// the enable and settings records as the simulator receives them.
#include "device/device.h"
#include "device/devicedelegat.h"
#include "devicetestutil.h"
#include "engine/devicewiring.h"
#include "machine/iofunction.h"
#include "machine/machinetypes.h"
#include "params/param.h"
#include "protocol/linktypes.h"
#include "simulator/loopbacksimulator.h"
#include "support/testutil.h"
#include "thc/antidivecontroller.h"
#include "thc/thcconfig.h"
#include "thc/thccontroller.h"
#include "thc/torchon.h"
#include "thc/torchvoltagecontroller.h"

#include <QCoreApplication>
#include <QtEndian>

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

using simtest::LoopbackSimulator;

namespace thcsim {

IOPinDescriptor thcIpPin(IOPortType type, IOPortDir dir, int nr)
{
    return IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), type, dir), nr);
}

const IOPinDescriptor kUp = thcIpPin(DigitalPort, InputPort, 3);
const IOPinDescriptor kDown = thcIpPin(DigitalPort, InputPort, 4);
const IOPinDescriptor kTorchOn = thcIpPin(DigitalPort, InputPort, 6);
const IOPinDescriptor kArcVoltage = thcIpPin(AnalogPort, InputPort, 0);

float thcF32At(const QByteArray &record, int offset)
{
    const quint32 bits = qFromLittleEndian<quint32>(record.constData() + offset);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void appendThcF32(QByteArray &out, float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    char le[4];
    qToLittleEndian(bits, le);
    out.append(le, 4);
}

// The settings record as the simulator should hold it: code, mode, velocity per second, limits
// (positive first), set voltage and dead band at the input, amplification, reverse flag, zero
// position, every number in single precision.
QByteArray thcRecordBytes(ThcMode mode, std::initializer_list<float> numbers, bool reverse, float zeroPosition)
{
    QByteArray out(1, char(44));
    out.append(char(mode));
    for (float f : numbers)
        appendThcF32(out, f);
    out.append(char(reverse ? 1 : 0));
    appendThcF32(out, zeroPosition);
    return out;
}

class ThcSimRig
{
public:
    ThcSimRig() : sim(std::make_unique<LoopbackSimulator>())
    {
        registerMachineMetaTypes();
        registerLinkMetaTypes();
        registerDeviceMetaTypes();
        device = std::make_unique<Device>(nullptr, sim->port());
        facade = device->getDeviceDelegat();
        wired = connectDeviceCommands(facade, device.get(), &gate);
        device->getDriver()->configureLinkDiscovery(fixedDiscovery(sim->address()), 200);
        thc = device->getDriver()->getThcController();
        // An idle trajectory side: free places are answered with no points, so the link keeps
        // polling (and reporting input changes).
        QObject::connect(
                device.get(), &Device::trajBufferAvailable_SIG, device.get(),
                [this](int) { Q_EMIT facade->executePoints_SIG(&m_noPoints); }, Qt::DirectConnection);
    }
    ~ThcSimRig()
    {
        QMetaObject::invokeMethod(device.get(), &Device::cleanup_SLOT, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents();
        device.reset();
        sim.reset();
    }

    bool connect()
    {
        QObject receiver;
        QList<ConnectionResult> results;
        QObject::connect(facade, &DeviceDelegat::connectionFinished_SIG, &receiver,
                         [&results](ConnectionResult r) { results.append(r); });
        Q_EMIT device->connectToDevice_SIG(sim->address());
        if (!testutil::waitUntil([&] { return !results.isEmpty(); }, 30000) || results.first() != crOk)
            return false;
        device->emitAllValues();
        Q_EMIT facade->configurationFinished_SIG();
        return true;
    }
    void bind(IOFunctionId function, const IOPinDescriptor &pin)
    {
        Q_EMIT facade->setIOSignal_SIG(IOSignalDescriptor(function, 0, thc->getDescriptor()), pin, false);
    }
    void setSimInput(const IOPinDescriptor &pin, IOPinVal value)
    {
        sim->inSimulatorThread([&] { sim->device()->getIOPorts()->setIOPinValue(pin, value); });
    }
    QByteArray simRecord(RequestType type)
    {
        QByteArray r;
        sim->inSimulatorThread([&] { r = sim->device()->getThcRecord(int(type)); });
        return r;
    }
    template<class F>
    void inDevice(F f)
    {
        QMetaObject::invokeMethod(device.get(), f, Qt::BlockingQueuedConnection);
    }
    // The controller's parameter views stay in the thread that built the device model (this
    // one): a write the device thread makes reaches the controller's answers (the settings
    // record among them) only after this thread has delivered the view's report and the device
    // thread has taken the answer it queued back. Until then an answer to an earlier write is
    // still on its way.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            inDevice([] {});
            QCoreApplication::sendPostedEvents();
        }
        inDevice([] {});
    }

    std::unique_ptr<LoopbackSimulator> sim;
    DeviceCommandGate gate;
    std::unique_ptr<Device> device;
    DeviceDelegat *facade = nullptr;
    THCController *thc = nullptr;
    bool wired = false;

private:
    QList<AxesTrajPoint> m_noPoints; // handed to the link, in its thread only
};

} // namespace thcsim
using namespace thcsim;

TEST(ThcSimulator, TorchOnFromTheSimulatorsInputs)
{
    ThcSimRig rig;
    ASSERT_TRUE(rig.sim->isRunning());
    ASSERT_TRUE(rig.connect());
    TorchOnViewer *viewer = rig.thc->getTorchOnViewer();

    rig.bind(iofnThcTorchOnDig, kTorchOn);
    rig.bind(iofnThcAnalog, kArcVoltage);
    // The signals live in the device thread: asked there.
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                bool set = false;
                rig.inDevice([&] { set = rig.thc->getTorchVoltageController()->isAnalogSignalSet(); });
                return set;
            },
            30000));
    viewer->setMode(ThcTorchOnMode::Digital);
    EXPECT_FALSE(viewer->isTorchOn());
    rig.setSimInput(kTorchOn, IOPinVal(1));
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.facade->getIOPinValue(kTorchOn).toInt() == 1; }, 30000));
    EXPECT_TRUE(testutil::waitUntil([&] { return viewer->isTorchOn(); }, 30000));
    rig.setSimInput(kTorchOn, IOPinVal(0));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.facade->getIOPinValue(kTorchOn).toInt() == 0; }, 30000))
            << "facade";
    EXPECT_TRUE(testutil::waitUntil([&] { return !viewer->isTorchOn(); }, 30000));

    // Arc voltage: 2.4 V at the input times the factor 50 is 120 V, inside 80..180.
    viewer->setMode(ThcTorchOnMode::Analog);
    rig.setSimInput(kArcVoltage, IOPinVal::fromFloat(2.4f));
    EXPECT_TRUE(testutil::waitUntil([&] { return viewer->isTorchOn(); }, 30000));
    EXPECT_NEAR(rig.thc->getTorchVoltageController()->getCurrentTorchVoltage(), 120.0, 1e-4);
    rig.setSimInput(kArcVoltage, IOPinVal::fromFloat(4.0f)); // 200 V: above the window
    EXPECT_TRUE(testutil::waitUntil([&] { return !viewer->isTorchOn(); }, 30000));
}

TEST(ThcSimulator, AntiDiveAndTheRecordsTheSimulatorReceives)
{
    ThcSimRig rig;
    ASSERT_TRUE(rig.sim->isRunning());
    ASSERT_TRUE(rig.connect());
    rig.bind(iofnThcUp, kUp);
    rig.bind(iofnThcDown, kDown);
    ThcConfig *config = rig.thc->getThcConfig();
    AntiDiveController *antiDive = rig.thc->getAntiDiveController();
    config->setMode(ThcMode::Digital);
    config->setVelocity(600.0);
    config->setPositionLimitNegative(2.5);
    config->setPositionLimitPositive(3.5);
    config->setReverseDirection(true);
    // Torch-on detection off: the torch counts as on from the first evaluation.
    rig.thc->getTorchOnViewer()->setMode(ThcTorchOnMode::Off);
    antiDive->setVelocity(50.0);
    antiDive->setDelay(100.0);
    // The signals live in the device thread: asked there.
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                bool set = false;
                rig.inDevice([&] { set = rig.thc->areModeSignalsSet(); });
                return set;
            },
            30000));

    rig.inDevice([&] {
        rig.thc->axisRefVelocityChanged(THCController::ThcAxis, 0.0);
        rig.thc->setZerbinIsEnable(true);
        rig.thc->setThcStateAndEmitChangedSignal(ThcState::On);
    });
    ASSERT_EQ(rig.thc->getThcState(), ThcState::On);

    // The feed at or above half of the commanded feed: anti-dive releases one delay later and
    // the controller is told to work.
    Q_EMIT rig.facade->achievedOverridenFeedratePerc_SIG(80.0);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.thc->isThcWorking(); }, 30000));
    EXPECT_FALSE(antiDive->isBlocking());
    QByteArray enable;
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return (enable = rig.simRecord(RequestType::ThcEnable)) == QByteArray("\x2a\x01", 2); }, 30000))
            << enable.toHex().constData();

    // Below it (a corner): blocked at once, height control stops.
    Q_EMIT rig.facade->achievedOverridenFeedratePerc_SIG(20.0);
    ASSERT_TRUE(testutil::waitUntil([&] { return antiDive->isBlocking(); }, 30000));
    EXPECT_TRUE(testutil::waitUntil([&] { return !rig.thc->isThcWorking(); }, 30000));
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return (enable = rig.simRecord(RequestType::ThcEnable)) == QByteArray("\x2a\x00", 2); }, 30000))
            << enable.toHex().constData();
    // Back above it: still blocked while the delay runs, then released.
    Q_EMIT rig.facade->achievedOverridenFeedratePerc_SIG(60.0);
    ASSERT_TRUE(testutil::waitUntil([&] { return antiDive->isDelayTimerWorking(); }, 30000));
    EXPECT_TRUE(antiDive->isBlocking());
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.thc->isThcWorking(); }, 30000));

    QByteArray record;
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                record = rig.simRecord(RequestType::ThcConfig);
                return record.size() == 31 && record.at(1) == char(ThcMode::Digital) && thcF32At(record, 2) == 10.0f;
            },
            30000))
            << record.toHex().constData();
    EXPECT_EQ(quint8(record.at(0)), 44);
    EXPECT_EQ(thcF32At(record, 6), 3.5f);  // positive limit first
    EXPECT_EQ(thcF32At(record, 10), 2.5f); // then negative
    EXPECT_EQ(thcF32At(record, 14), 5.0f); // 250 V / 50
    EXPECT_EQ(thcF32At(record, 18), 0.1f); // 5 V / 50
    EXPECT_EQ(thcF32At(record, 22), 0.1f); // smart-analog amplification
    EXPECT_EQ(record.at(26), char(1));     // reverse
    EXPECT_EQ(thcF32At(record, 27), float(rig.thc->getZeroPosition()));
    // The whole record, byte for byte: code, mode, velocity per second, limits, set voltage and
    // dead band at the input, amplification, reverse flag, zero position.
    QByteArray expected(1, char(44));
    expected.append(char(ThcMode::Digital));
    const auto appendF32 = [&expected](float f) {
        quint32 bits;
        std::memcpy(&bits, &f, sizeof bits);
        char le[4];
        qToLittleEndian(bits, le);
        expected.append(le, 4);
    };
    for (float f : {10.0f, 3.5f, 2.5f, 5.0f, 0.1f, 0.1f})
        appendF32(f);
    expected.append(char(1));
    appendF32(float(rig.thc->getZeroPosition()));
    EXPECT_EQ(record.toHex(), expected.toHex());

    // Disabling the machine keeps the state on but sends mode 0 and enable 0.
    Q_EMIT rig.thc->setZerbinIsEnable_SIG(false);
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                record = rig.simRecord(RequestType::ThcConfig);
                return record.size() == 31 && record.at(1) == 0;
            },
            30000));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.simRecord(RequestType::ThcEnable) == QByteArray("\x2a\x00", 2); },
                                    30000));
    EXPECT_EQ(rig.thc->getThcState(), ThcState::On);
}

// On requests in a row, each row adding to the one before. A refusal is answered Off, writes no
// parameter and sends nothing: the record a later speed change sends still carries the old zero
// position. The grant takes the zero position and the simulator receives the record with the
// mode and that position, byte for byte, and the enable flag.
TEST(ThcSimulator, RefusedOnRequestsSendNothingTheGrantSendsTheRecords)
{
    std::atomic<int> recordsSent{0};
    std::atomic<int> paramWrites{0};
    std::atomic<int> answer{-1};
    ThcSimRig rig;
    ASSERT_TRUE(rig.sim->isRunning());
    ASSERT_TRUE(rig.connect());
    THCController *thc = rig.thc;
    ThcConfig *config = thc->getThcConfig();
    config->setPositionLimitNegative(2.5);
    config->setPositionLimitPositive(3.5);
    config->setReverseDirection(true);
    QObject::connect(
            thc, &THCController::configurationChanged, thc, [&recordsSent] { ++recordsSent; }, Qt::DirectConnection);
    QObject::connect(
            thc, &THCController::thcStateChanged_SIG, thc, [&answer](ThcState s) { answer = int(s); },
            Qt::DirectConnection);
    // The controller's own parameters (state, works, zero position, deviation, off request):
    // every write announces itself, also one that keeps the value.
    for (const auto &param : thc->getParams()) {
        if (param->getNr() >= 4080 && param->getNr() <= 4086)
            QObject::connect(
                    param.data(), &Param::paramChanged_SIG, thc, [&paramWrites] { ++paramWrites; },
                    Qt::DirectConnection);
    }
    rig.inDevice([&] { thc->setZerbinIsEnable(true); });

    const struct
    {
        const char *why;
        ThcMode mode;
        ThcTorchOnMode torchOn;
        IOFunctionId bindNow; // iofnNone: no new mapping
        IOPinDescriptor pin;
        double velocity;
        bool granted;
    } cases[] = {
            {"THC mode off", ThcMode::Off, ThcTorchOnMode::Off, iofnNone, {}, 0.0, false},
            {"down input not mapped", ThcMode::Manual, ThcTorchOnMode::Off, iofnThcUp, kUp, 0.0, false},
            {"axis moving", ThcMode::Manual, ThcTorchOnMode::Off, iofnThcDown, kDown, 0.5, false},
            {"torch-on input not mapped", ThcMode::Manual, ThcTorchOnMode::Digital, iofnNone, {}, 0.0, false},
            {"granted", ThcMode::Manual, ThcTorchOnMode::Digital, iofnThcTorchOnDig, kTorchOn, 0.0, true},
    };
    double position = 10.0;
    float velocity = 600.0f;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        config->setMode(c.mode);
        thc->getTorchOnViewer()->setMode(c.torchOn);
        if (c.bindNow != iofnNone) {
            rig.bind(c.bindNow, c.pin);
            ASSERT_TRUE(testutil::waitUntil(
                    [&] {
                        bool bound = false;
                        rig.inDevice([&] {
                            bound = c.bindNow == iofnThcTorchOnDig ? thc->getThcSignals()->isTorchOnDigitalSignalSet()
                                    : c.bindNow == iofnThcUp       ? thc->getThcSignals()->isUpSignalSet()
                                                                   : thc->getThcSignals()->isDownSignalSet();
                        });
                        return bound;
                    },
                    30000));
        }
        if (c.bindNow == iofnThcTorchOnDig) { // the torch lights
            rig.setSimInput(kTorchOn, IOPinVal(1));
            ASSERT_TRUE(testutil::waitUntil([&] { return thc->getTorchOnViewer()->isTorchOn(); }, 30000));
        }
        position += 1.5;
        rig.inDevice([&] {
            thc->axisRefVelocityChanged(THCController::ThcAxis, c.velocity);
            thc->axisRefPositionChanged(THCController::ThcAxis, position);
        });
        // Everything up to here has been answered and has reached the simulator.
        rig.settle();
        ThcConfigData now;
        rig.inDevice([&] { now = thc->buildConfigData(); });
        const QByteArray settled = thcRecordBytes(now.mode,
                                                  {float(now.velocity), float(now.positionLimitPositive),
                                                   float(now.positionLimitNegative), float(now.setVoltage),
                                                   float(now.voltageDeadBand), float(now.smartParam)},
                                                  now.reverseDirection, float(now.initialPosition));
        QByteArray record;
        ASSERT_TRUE(
                testutil::waitUntil([&] { return (record = rig.simRecord(RequestType::ThcConfig)) == settled; }, 30000))
                << record.toHex().constData() << " expected " << settled.toHex().constData();

        const double zeroBefore = thc->getZeroPosition();
        const int recordsBefore = recordsSent;
        paramWrites = 0;
        answer = -1;
        rig.inDevice([&] { thc->setThcStateAndEmitChangedSignal(ThcState::On); });
        EXPECT_EQ(thc->isThcStateOn(), c.granted);
        // A refusal is answered inside the request; the grant once the state's view reported
        // the write.
        EXPECT_TRUE(testutil::waitUntil([&] { return answer != -1; }, 30000));
        EXPECT_EQ(answer, int(c.granted ? ThcState::On : ThcState::Off));

        if (!c.granted) {
            EXPECT_EQ(paramWrites, 0);
            EXPECT_EQ(thc->getZeroPosition(), zeroBefore);
            // A speed change sends one record: the only one since the request, still with the
            // old zero position.
            velocity += 60.0f;
            config->setVelocity(velocity);
            ASSERT_TRUE(testutil::waitUntil(
                    [&] {
                        record = rig.simRecord(RequestType::ThcConfig);
                        return record.size() == 31 && thcF32At(record, 2) == velocity / 60.0f;
                    },
                    30000))
                    << record.toHex().constData();
            EXPECT_EQ(thcF32At(record, 27), float(zeroBefore));
            EXPECT_EQ(record.at(1), char(ThcMode::Off));
            EXPECT_EQ(recordsSent - recordsBefore, 1);
            continue;
        }
        EXPECT_EQ(thc->getZeroPosition(), position);
        EXPECT_TRUE(testutil::waitUntil([&] { return thc->getPositionDeviation() == 0.0; }, 30000))
                << thc->getPositionDeviation();
        const QByteArray expected = thcRecordBytes(ThcMode::Manual, {velocity / 60.0f, 3.5f, 2.5f, 5.0f, 0.1f, 0.1f},
                                                   true, float(position));
        EXPECT_TRUE(testutil::waitUntil([&] { return (record = rig.simRecord(RequestType::ThcConfig)) == expected; },
                                        30000))
                << record.toHex().constData() << " expected " << expected.toHex().constData();
        QByteArray enable;
        EXPECT_TRUE(testutil::waitUntil(
                [&] { return (enable = rig.simRecord(RequestType::ThcEnable)) == QByteArray("\x2a\x01", 2); }, 30000))
                << enable.toHex().constData();
    }
}

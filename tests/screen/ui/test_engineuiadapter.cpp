// The engine UI adapter on the whole engine with its built-in simulator: its connections are
// made at construction, machine-side changes reach its relays in this (the GUI) thread, and its
// requests reach the engine side once.
#include "config/configuration.h"
#include "engine/enginerig.h"
#include "machine/iosignalmanager.h"
#include "params/params.h"
#include "screen/engineuiadapter.h"
#include "screen/signalsmultiplier.h"
#include "screen/viewcontrollers.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Members that the machine side does not declare yet: their parts (the torch-height
// controller's position, deviation and direction reports) come with the torch-height work.
// Any other failed connection is a fault.
const QStringList kPendingMembers = {
        "thcController.thcStateIsOnChanged_SIG(bool)",
        "thcController.positionDeviationChanged_SIG(double)",
        "thcController.zeroPositionChanged_SIG(double)",
        "thcController.currentMovementDirectionIsPositive_SIG(bool)",
        "thcController.currentMovementDirectionIsNegative_SIG(bool)",
};

// Partners the program does not have yet.
const QStringList kAbsentPartners
        = {"jogKeyControllManager", "thcConfig", "thcAntidive", "thcTorchOnViewer", "thcTorchVoltageController"};

struct AdapterRig
{
    AdapterRig() : views(rig.engine.get()), adapter(rig.engine.get(), &views) { }

    template<class Ptr>
    QSignalSpy spy(Ptr signal)
    {
        return QSignalSpy(&adapter, signal);
    }

    enginetest::EngineRig rig;
    ViewController views;
    EngineUiAdapter adapter;
};

TEST(EngineUiAdapterOnEngine, EveryConnectionToAPresentPartnerSucceeds)
{
    AdapterRig r;
    EXPECT_EQ(r.adapter.connectionCount(), 207);
    QStringList unexpected;
    for (const QString &failed : r.adapter.failedConnections()) {
        bool pending = false;
        for (const QString &member : kPendingMembers)
            pending = pending || failed.endsWith(member);
        if (!pending)
            unexpected << failed;
    }
    EXPECT_TRUE(unexpected.isEmpty()) << qPrintable(unexpected.join('\n'));
    for (const QString &absent : r.adapter.connectionsWithoutPartner()) {
        bool known = false;
        for (const QString &key : kAbsentPartners)
            known = known || absent.contains(QStringLiteral(" ") + key + QLatin1Char('.'));
        EXPECT_TRUE(known) << qPrintable(absent);
    }
    EXPECT_TRUE(r.adapter.signalsMultiplier()->failedConnections().isEmpty())
            << qPrintable(r.adapter.signalsMultiplier()->failedConnections().join('\n'));
}

// A parameter write requested through an output id reaches the store in the engine thread
// once, and the store's announcement comes back through the input id's relay; the reads agree.
TEST(EngineUiAdapterOnEngine, RequestReachesTheStoreOnceAndItsChangeComesBack)
{
    AdapterRig r;
    Params *params = r.rig.engine->getParams();
    ASSERT_NE(params, nullptr);
    // Tool 0 is no tool: the current tool's values need a tool first.
    auto offsetNr = r.spy(EngineUiAdapter::getIntSignal(140));
    Q_EMIT(r.adapter.*EngineUiAdapter::getIntSlot(600))(1);
    ASSERT_TRUE(testutil::waitUntil([&] { return !offsetNr.isEmpty() && offsetNr.last().at(0).toInt() == 1; }, 5000));
    auto feed = r.spy(EngineUiAdapter::getDoubleSignal(200));
    auto diameter = r.spy(EngineUiAdapter::getDoubleSignal(130));
    auto toolNr = r.spy(EngineUiAdapter::getIntSignal(160));

    Q_EMIT(r.adapter.*EngineUiAdapter::getDoubleSlot(580))(1234.5);
    Q_EMIT(r.adapter.*EngineUiAdapter::getDoubleSlot(610))(6.0);
    Q_EMIT(r.adapter.*EngineUiAdapter::getIntSlot(590))(3);
    ASSERT_TRUE(
            testutil::waitUntil([&] { return feed.size() >= 1 && diameter.size() >= 1 && toolNr.size() >= 1; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(feed.size(), 1);
    EXPECT_EQ(feed.at(0).at(0).toDouble(), 1234.5);
    EXPECT_EQ(diameter.last().at(0).toDouble(), 6.0);
    EXPECT_EQ(toolNr.last().at(0).toInt(), 3);

    EXPECT_EQ(params->getFeedrate(), 1234.5);
    EXPECT_EQ(r.adapter.getDoubleValue(200), 1234.5);
    EXPECT_EQ(r.adapter.getDoubleOutputValue(580), 1234.5);
    EXPECT_EQ(r.adapter.getDoubleValue(130), 6.0);
    EXPECT_EQ(r.adapter.getIntValue(160), 3);
    EXPECT_EQ(r.adapter.getIntOutputValue(590), 3);
    EXPECT_EQ(r.adapter.getParamValue(1340, {}, {}, params->getParam(1).getNr()).getNr(), params->getParam(1).getNr());
}

// The feed override: a new override percentage comes back as the override relay, and the
// feed times the override as the feed-override relay and read.
TEST(EngineUiAdapterOnEngine, FeedOverrideFollowsTheEngine)
{
    AdapterRig r;
    auto fro = r.spy(EngineUiAdapter::getIntSignal(20));
    auto overrideFeed = r.spy(EngineUiAdapter::getDoubleSignal(30));
    Q_EMIT(r.adapter.*EngineUiAdapter::getDoubleSlot(580))(1000.0);
    ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.engine->getParams()->getFeedrate() == 1000.0; }, 5000));
    Q_EMIT(r.adapter.*EngineUiAdapter::getIntSlot(110))(50);
    ASSERT_TRUE(testutil::waitUntil([&] { return !fro.isEmpty() && fro.last().at(0).toInt() == 50; }, 5000));
    EXPECT_EQ(r.adapter.getIntValue(20), 50);
    EXPECT_EQ(r.adapter.getIntOutputValue(110), 50);
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return !overrideFeed.isEmpty() && overrideFeed.last().at(0).toDouble() == 500.0; }, 5000));
    EXPECT_EQ(r.adapter.getDoubleValue(30), 500.0);
}

// Per-axis values go through the multiplier both ways: the X tool wear set by its output id
// comes back on its input id, and the input id's current value is read from the multiplier.
TEST(EngineUiAdapterOnEngine, ToolWearOffsetTravelsThroughTheMultiplier)
{
    AdapterRig r;
    auto offsetNr = r.spy(EngineUiAdapter::getIntSignal(140));
    Q_EMIT(r.adapter.*EngineUiAdapter::getIntSlot(600))(1);
    ASSERT_TRUE(testutil::waitUntil([&] { return !offsetNr.isEmpty() && offsetNr.last().at(0).toInt() == 1; }, 5000));
    auto wearX = r.spy(EngineUiAdapter::getDoubleSignal(1010));
    auto wearY = r.spy(EngineUiAdapter::getDoubleSignal(1020));
    Q_EMIT(r.adapter.*EngineUiAdapter::getDoubleSlot(960))(0.125);
    ASSERT_TRUE(testutil::waitUntil([&] { return !wearX.isEmpty(); }, 5000));
    EXPECT_EQ(wearX.last().at(0).toDouble(), 0.125);
    EXPECT_TRUE(wearY.isEmpty());
    EXPECT_EQ(r.adapter.getDoubleValue(1010), 0.125);
    EXPECT_EQ(r.adapter.getDoubleOutputValue(960), 0.125);
    EXPECT_EQ(r.adapter.getDoubleValue(1020), 0.0);
}

// The axis positions are the controller's: none before a controller has given any (the store's
// start value is no position), the controller's while connected, and the last ones it gave once it
// is gone (the disconnection writes zeros into the store). Reads and relays agree.
TEST(EngineUiAdapterOnEngine, PositionsAreOnlyWhatAControllerGave)
{
    AdapterRig r;
    Engine *e = r.rig.engine.get();
    auto progX = r.spy(EngineUiAdapter::getDoubleSignal(720));
    auto machX = r.spy(EngineUiAdapter::getDoubleSignal(270));
    auto dispX = r.spy(EngineUiAdapter::getDoubleSignal(660));
    const auto refX = [e] {
        return e->getParams()->getRefPosition().value(0);
    };
    ASSERT_EQ(refX(), 1000.0);
    for (int id : {270, 280, 290, 660, 670, 680, 720, 730, 740}) {
        EXPECT_TRUE(std::isnan(r.adapter.getDoubleValue(id))) << id;
    }
    EXPECT_TRUE(std::isnan(r.adapter.getDoubleOutputValue(500)));
    // A store write without a controller is relayed to no widget.
    QMetaObject::invokeMethod(
            e, [e] { e->getParams()->setRefPosition(Vector6(5, 6, 7, 0, 0, 0)); }, Qt::BlockingQueuedConnection);
    QTest::qWait(300);
    EXPECT_TRUE(progX.isEmpty());
    EXPECT_TRUE(dispX.isEmpty());

    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(r.rig.configureMachine());
    ASSERT_EQ(r.rig.enable(), int(EngineError::NoError));
    Q_EMIT e->executeGCodes_SIG({QStringLiteral("G90 G0 X7.25")}, 1, enginetest::kMdiLine);
    ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.standsAt(Vector6(7.25, 0, 0, 0, 0, 0)); }, 30000));
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                return !progX.isEmpty() && progX.last().at(0).toDouble() == 7.25 && !machX.isEmpty()
                       && machX.last().at(0).toDouble() == 7.25;
            },
            10000));
    EXPECT_EQ(r.adapter.getDoubleValue(720), 7.25);
    EXPECT_EQ(r.adapter.getDoubleValue(270), 7.25);

    // Disconnected: the store is zeroed, the relays stay silent, the reads give the last ones.
    ASSERT_TRUE(r.rig.disconnect());
    ASSERT_TRUE(testutil::waitUntil([&] { return refX() == 0.0; }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(progX.last().at(0).toDouble(), 7.25);
    EXPECT_EQ(machX.last().at(0).toDouble(), 7.25);
    EXPECT_EQ(r.adapter.getDoubleValue(720), 7.25);
    EXPECT_EQ(r.adapter.getDoubleValue(270), 7.25);
    EXPECT_EQ(r.adapter.getDoubleOutputValue(500), 7.25);

    // Connected again: the controller's positions again.
    ASSERT_TRUE(r.rig.connect());
    const double x = r.rig.simulatedPosition().value(0);
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return progX.last().at(0).toDouble() == x && machX.last().at(0).toDouble() == x; }, 10000))
            << progX.last().at(0).toDouble() << " " << machX.last().at(0).toDouble() << " " << x;
    EXPECT_EQ(r.adapter.getDoubleValue(720), x);
}

// An output pin written through output id 660 is driven on the simulated controller, which
// reports the pin's value back; the report reaches the adapter's pin relay and the pin reads.
TEST(EngineUiAdapterOnEngine, PinWrittenOnTheSimulatorIsReportedBack)
{
    AdapterRig r;
    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(r.rig.configureMachine());
    // Outputs keep the value written in E-stop.
    Engine *e = r.rig.engine.get();
    QMetaObject::invokeMethod(
            e, [e] { e->getConfiguration()->setOffOutsInEstop_SLOT(false); }, Qt::BlockingQueuedConnection);
    // The modules' ports arrive after the connection.
    const IOPinDescriptor first(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, OutputPort), 0);
    ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.facade()->getIOPins().contains(first); }, 10000));
    IOPinDescriptor out;
    for (const IOPinDescriptor &pin : r.rig.facade()->getIOPins()) {
        if (pin.port.portType == DigitalPort && pin.port.portDirection == OutputPort
            && !r.rig.facade()->isIOPinInUse(pin) && r.rig.facade()->getIOPinValue(pin).toInt() == 0) {
            out = pin;
            break;
        }
    }
    ASSERT_TRUE(out.isAssigned());
    QSignalSpy pins(&r.adapter, &EngineUiAdapter::ioSignalManager_ioPinValueChanged_SIG);
    Q_EMIT(r.adapter.*EngineUiAdapter::getIOPinSlot(660))(IOPinDescVal(out, IOPinVal(1)));
    const auto reported = [&] {
        for (const QList<QVariant> &args : pins) {
            const IOPinDescVal v = args.at(0).value<IOPinDescVal>();
            if (v.pin == out && v.value == IOPinVal(1))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(testutil::waitUntil(reported, 10000));
    EXPECT_EQ(r.adapter.getIOPinDescValue(530, {}, out).value, IOPinVal(1));
    EXPECT_EQ(r.adapter.getIOPinOutputValue(660, out).pin, out);
}

// The engine's current line, announced in its thread, reaches the line id through the view
// controller's throttles: a burst is said once per throttle, with the latest line.
TEST(EngineUiAdapterOnEngine, EngineLineReachesTheLineIdThroughTheViewController)
{
    AdapterRig r;
    auto line = r.spy(EngineUiAdapter::getIntSignal(230));
    Engine *e = r.rig.engine.get();
    QMetaObject::invokeMethod(
            e,
            [e] {
                Q_EMIT e->actualGCodeLineChanged_SIG(7);
                Q_EMIT e->actualGCodeLineChanged_SIG(8);
            },
            Qt::QueuedConnection);
    ASSERT_TRUE(testutil::waitUntil([&] { return line.size() >= 2; }, 5000));
    QTest::qWait(250);
    ASSERT_EQ(line.size(), 2);
    EXPECT_EQ(line.at(0).at(0).toInt(), 8);
    EXPECT_EQ(line.at(1).at(0).toInt(), 8);
}

// Once the engine has stopped it hands out no parameter store: every read answers its default
// and nothing reads through a missing object.
TEST(EngineUiAdapterOnEngine, ReadsAnswerDefaultsAfterTheEngineStopped)
{
    AdapterRig r;
    Q_EMIT(r.adapter.*EngineUiAdapter::getDoubleSlot(580))(777.0);
    ASSERT_TRUE(testutil::waitUntil([&] { return r.adapter.getDoubleValue(200) == 777.0; }, 5000));
    r.rig.engine->stop();
    ASSERT_EQ(r.rig.engine->getParams(), nullptr);
    EXPECT_EQ(r.adapter.getDoubleValue(200), 0.0);
    EXPECT_EQ(r.adapter.getDoubleOutputValue(580), 0.0);
    EXPECT_EQ(r.adapter.getIntValue(20), 0);
    EXPECT_EQ(r.adapter.getIntValue(140), 0);
    EXPECT_EQ(r.adapter.getFloatValue(50), 0.0f);
    EXPECT_EQ(r.adapter.getStringValue(10), QString());
    EXPECT_EQ(r.adapter.getDoubleValue(30), 0.0);
    EXPECT_FALSE(r.adapter.getBoolValue(180));
    EXPECT_EQ(r.adapter.getParamValue(1340, {}, {}, 5).getNr(), 0);
    for (int id = 270; id <= 1190; id += 10) {
        const UiValueEntry *e = uivalueids::input(id);
        if (e && e->type == UiValueType::Double && e->hasCurrentValue && e->partner == UiPartner::SignalsMultiplier) {
            EXPECT_EQ(r.adapter.getDoubleValue(id), 0.0) << id;
        }
    }
    // Requests to the stopped engine go nowhere and harm nothing.
    Q_EMIT(r.adapter.*EngineUiAdapter::getDoubleSlot(580))(1.0);
    Q_EMIT(r.adapter.*EngineUiAdapter::getTriggerSlot(20))();
    QTest::qWait(50);
}

} // namespace

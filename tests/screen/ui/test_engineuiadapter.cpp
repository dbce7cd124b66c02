// The engine UI adapter on the whole engine with its built-in simulator: its connections are
// made at construction, machine-side changes reach its relays in this (the GUI) thread, and its
// requests reach the engine side once.
#include "config/configuration.h"
#include "config/datapaths.h"
#include "engine/enginerig.h"
#include "keys/keylayer.h"
#include "machine/iosignalmanager.h"
#include "params/params.h"
#include "screen/engineuiadapter.h"
#include "screen/inputbinding.h"
#include "screen/screenmanager.h"
#include "screen/signalsmultiplier.h"
#include "screen/viewcontrollers.h"
#include "screen/widgetfactory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <cmath>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

struct AdapterRig
{
    // As in the program: the main window installs the key layer, which hands over the jog-key
    // switch, before a screen makes the adapter.
    AdapterRig() : views(rig.engine.get()), keys(installKeys(rig.engine.get())), adapter(rig.engine.get(), &views) { }

    static bool installKeys(Engine *engine)
    {
        keylayer::install(engine);
        return true;
    }

    template<class Ptr>
    QSignalSpy spy(Ptr signal)
    {
        return QSignalSpy(&adapter, signal);
    }

    enginetest::EngineRig rig;
    ViewController views;
    bool keys;
    EngineUiAdapter adapter;
};

// Every one of the 207 connections is made, each with its partner: the four torch-height parts
// that the torch-height controller hands out and the jog-key switch of the key layer included.
// A connection left without its partner is logged as "no partner" and listed; none may be.
TEST(EngineUiAdapterOnEngine, EveryConnectionIsMadeWithItsPartner)
{
    AdapterRig r;
    EXPECT_EQ(r.adapter.connectionCount(), 207);
    EXPECT_TRUE(r.adapter.failedConnections().isEmpty()) << qPrintable(r.adapter.failedConnections().join('\n'));
    EXPECT_TRUE(r.adapter.connectionsWithoutPartner().isEmpty())
            << qPrintable(r.adapter.connectionsWithoutPartner().join('\n'));
    EXPECT_TRUE(r.adapter.signalsMultiplier()->failedConnections().isEmpty())
            << qPrintable(r.adapter.signalsMultiplier()->failedConnections().join('\n'));
}

// The torch-height values on screens: each id reads what the machine parameter behind it holds,
// a request through an output id writes that parameter, and the change comes back through the
// input id's relay. The shipped default of the THC velocity (parameter 4051) is 10.
TEST(EngineUiAdapterOnEngine, TorchHeightValuesReadAndWriteTheirParameters)
{
    AdapterRig r;
    Params *params = r.rig.engine->getParams();
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->getParam(4051).getValue(), 10.0);
    EXPECT_EQ(r.adapter.getDoubleValue(1380), 10.0);
    EXPECT_EQ(r.adapter.getDoubleOutputValue(1220), 10.0);

    const struct
    {
        int input;
        int output; // 0: no request
        int param;
        double written;
    } rows[] = {
            {1380, 1220, 4051, 12.5},  {1390, 1230, 4052, 3.25},  {1400, 1240, 4053, 4.5},  {1410, 1250, 4054, 2.75},
            {1420, 1260, 4055, 0.25},  {1440, 1270, 4061, 55.0},  {1450, 1280, 4063, 1.5},  {1480, 1350, 4072, 70.0},
            {1490, 1360, 4073, 190.0}, {1500, 1310, 4090, 120.0}, {1510, 1320, 4092, 50.0}, {1520, 1330, 4093, 90.0},
            {1530, 1340, 4094, 160.0}, {1540, 0, 4091, 0.0},      {1570, 0, 4083, 0.0},     {1580, 0, 4082, 0.0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(r.adapter.getDoubleValue(row.input), params->getParam(row.param).getValue());
        if (!row.output)
            continue;
        EXPECT_EQ(r.adapter.getDoubleOutputValue(row.output), params->getParam(row.param).getValue());
        auto relay = r.spy(EngineUiAdapter::getDoubleSignal(row.input));
        Q_EMIT(r.adapter.*EngineUiAdapter::getDoubleSlot(row.output))(row.written);
        ASSERT_TRUE(testutil::waitUntil(
                [&] { return !relay.isEmpty() && relay.last().at(0).toDouble() == row.written; }, 30000));
        EXPECT_EQ(params->getParam(row.param).getValue(), row.written);
        EXPECT_EQ(r.adapter.getDoubleValue(row.input), row.written);
        EXPECT_EQ(r.adapter.getDoubleOutputValue(row.output), row.written);
    }

    // The switches and mode texts read their owners too.
    const struct
    {
        int input;
        int param;
    } flags[] = {{1350, 4080}, {1360, 4081}, {1430, 4060}, {1470, 4071}, {1600, 4056}};
    for (const auto &flag : flags)
        EXPECT_EQ(r.adapter.getBoolValue(flag.input), params->getParam(flag.param).getValue() != 0.0) << flag.input;
    EXPECT_FALSE(r.adapter.getStringValue(1370).isEmpty());
    EXPECT_FALSE(r.adapter.getStringValue(1460).isEmpty());
    auto reverse = r.spy(EngineUiAdapter::getBoolSignal(1600));
    Q_EMIT(r.adapter.*EngineUiAdapter::getBoolSlot(1390))(true);
    ASSERT_TRUE(testutil::waitUntil([&] { return !reverse.isEmpty() && reverse.last().at(0).toBool(); }, 30000));
    EXPECT_TRUE(r.adapter.getBoolValue(1600));
    EXPECT_EQ(params->getParam(4056).getValue(), 1.0);

    // A request that is no number leaves the value as it was.
    Q_EMIT(r.adapter.*EngineUiAdapter::getDoubleSlot(1220))(std::numeric_limits<double>::quiet_NaN());
    QMetaObject::invokeMethod(
            r.rig.engine.get(), [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_EQ(params->getParam(4051).getValue(), 12.5);
    EXPECT_EQ(r.adapter.getDoubleValue(1380), 12.5);

    // Once the engine has stopped, they read their defaults.
    r.rig.engine->stop();
    EXPECT_EQ(r.adapter.getDoubleValue(1380), 0.0);
    EXPECT_EQ(r.adapter.getDoubleOutputValue(1220), 0.0);
    EXPECT_FALSE(r.adapter.getBoolValue(1600));
    EXPECT_EQ(r.adapter.getStringValue(1370), QString());
}

// On a screen built from its file: a label bound to "THC velocity" shows what a label bound to
// machine parameter 4051 shows, and a field bound to "Set THC velocity" changes both.
TEST(EngineUiAdapterOnEngine, TorchHeightBindingsWorkOnAScreen)
{
    AdapterRig r;
    InputBinding::useAdapter(&r.adapter);
    WidgetFactory::useEngine(r.rig.engine.get());
    // The engine's screen, "default", is this screen file.
    QDir().mkpath(screenDir(QStringLiteral("default")));
    testutil::writeFile(screenColorsPath(QStringLiteral("default")), "QLabel { color: black; }\n");
    const QJsonObject label{{"typeStr", "Label"},
                            {"id", "thcVelocity"},
                            {"display format", "%.2f"},
                            {"inputs", QJsonObject{{"text", QJsonObject{{"id", 1380}}}}}};
    const QJsonObject param{{"typeStr", "Label"},
                            {"id", "param4051"},
                            {"display format", "%.2f"},
                            {"inputs", QJsonObject{{"text", QJsonObject{{"id", 1340}, {"paramNr", 4051}}}}}};
    const QJsonObject field{{"typeStr", "LineEdit"},
                            {"id", "setThcVelocity"},
                            {"outputs", QJsonObject{{"returnPressed", QJsonObject{{"id", 1220}}}}}};
    testutil::writeFile(screenGuiPRth(QStringLiteral("default")),
                        QJsonDocument(QJsonObject{{"typeStr", "Vertical Layout"},
                                                  {"id", "root"},
                                                  {"children", QJsonArray{label, param, field}}})
                                .toJson());
    QWidget host;
    {
        ScreenManager manager(&host, r.rig.engine.get());
        manager.warn = [](const QString &, const QString &text) {
            ADD_FAILURE() << text.toStdString();
        };
        manager.executeScreen(true);
        for (const char *id : {"thcVelocity", "param4051", "setThcVelocity"})
            ASSERT_NE(WidgetBase::findById(QLatin1String(id)), nullptr) << id;
        const auto shown = [](const char *id) {
            return WidgetBase::findById(QLatin1String(id))->qwidget()->property("text").toString();
        };
        EXPECT_EQ(shown("thcVelocity"), QStringLiteral("10.00"));
        EXPECT_EQ(shown("param4051"), QStringLiteral("10.00"));

        auto *edit = qobject_cast<QLineEdit *>(WidgetBase::findById(QStringLiteral("setThcVelocity"))->qwidget());
        ASSERT_NE(edit, nullptr);
        host.show();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("7.25"));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(testutil::waitUntil(
                [&] {
                    return shown("thcVelocity") == QLatin1String("7.25") && shown("param4051") == QLatin1String("7.25");
                },
                30000))
                << shown("thcVelocity").toStdString() << " / " << shown("param4051").toStdString();
        EXPECT_EQ(r.rig.engine->getParams()->getParam(4051).getValue(), 7.25);
        // Text that is no number sends nothing: the field shows the value in force again.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("fast"));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), QStringLiteral("7.25"));
        EXPECT_EQ(r.rig.engine->getParams()->getParam(4051).getValue(), 7.25);
        manager.closeEditor();
    }
    WidgetFactory::useEngine(nullptr);
    InputBinding::useAdapter(nullptr);
    WidgetBase::clearIdMap();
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
    ASSERT_TRUE(testutil::waitUntil([&] { return !offsetNr.isEmpty() && offsetNr.last().at(0).toInt() == 1; }, 30000));
    auto feed = r.spy(EngineUiAdapter::getDoubleSignal(200));
    auto diameter = r.spy(EngineUiAdapter::getDoubleSignal(130));
    auto toolNr = r.spy(EngineUiAdapter::getIntSignal(160));

    Q_EMIT(r.adapter.*EngineUiAdapter::getDoubleSlot(580))(1234.5);
    Q_EMIT(r.adapter.*EngineUiAdapter::getDoubleSlot(610))(6.0);
    Q_EMIT(r.adapter.*EngineUiAdapter::getIntSlot(590))(3);
    ASSERT_TRUE(
            testutil::waitUntil([&] { return feed.size() >= 1 && diameter.size() >= 1 && toolNr.size() >= 1; }, 30000));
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
    ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.engine->getParams()->getFeedrate() == 1000.0; }, 30000));
    Q_EMIT(r.adapter.*EngineUiAdapter::getIntSlot(110))(50);
    ASSERT_TRUE(testutil::waitUntil([&] { return !fro.isEmpty() && fro.last().at(0).toInt() == 50; }, 30000));
    EXPECT_EQ(r.adapter.getIntValue(20), 50);
    EXPECT_EQ(r.adapter.getIntOutputValue(110), 50);
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return !overrideFeed.isEmpty() && overrideFeed.last().at(0).toDouble() == 500.0; }, 30000));
    EXPECT_EQ(r.adapter.getDoubleValue(30), 500.0);
}

// Per-axis values go through the multiplier both ways: the X tool wear set by its output id
// comes back on its input id, and the input id's current value is read from the multiplier.
TEST(EngineUiAdapterOnEngine, ToolWearOffsetTravelsThroughTheMultiplier)
{
    AdapterRig r;
    auto offsetNr = r.spy(EngineUiAdapter::getIntSignal(140));
    Q_EMIT(r.adapter.*EngineUiAdapter::getIntSlot(600))(1);
    ASSERT_TRUE(testutil::waitUntil([&] { return !offsetNr.isEmpty() && offsetNr.last().at(0).toInt() == 1; }, 30000));
    auto wearX = r.spy(EngineUiAdapter::getDoubleSignal(1010));
    auto wearY = r.spy(EngineUiAdapter::getDoubleSignal(1020));
    Q_EMIT(r.adapter.*EngineUiAdapter::getDoubleSlot(960))(0.125);
    ASSERT_TRUE(testutil::waitUntil([&] { return !wearX.isEmpty(); }, 30000));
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
    // The model takes a report only when it moves a position by more than 1e-5, so the last one
    // taken may be one from just before the end (a loaded machine's link catches such reports):
    // what is shown is within that of where the controller stands, and the same on every relay.
    const auto last = [](const QSignalSpy &spy) {
        return spy.isEmpty() ? std::numeric_limits<double>::quiet_NaN() : spy.last().at(0).toDouble();
    };
    ASSERT_TRUE(testutil::waitUntil([&] { return std::fabs(last(machX) - 7.25) <= 1e-5 && last(progX) == last(machX); },
                                    30000))
            << last(progX) << " " << last(machX);
    const double shown = last(machX);
    EXPECT_EQ(r.adapter.getDoubleValue(720), shown);
    EXPECT_EQ(r.adapter.getDoubleValue(270), shown);

    // Disconnected: the store is zeroed, the relays stay silent, the reads give the last ones.
    ASSERT_TRUE(r.rig.disconnect());
    ASSERT_TRUE(testutil::waitUntil([&] { return refX() == 0.0; }, 30000));
    QTest::qWait(300);
    EXPECT_EQ(last(progX), shown);
    EXPECT_EQ(last(machX), shown);
    EXPECT_EQ(r.adapter.getDoubleValue(720), shown);
    EXPECT_EQ(r.adapter.getDoubleValue(270), shown);
    EXPECT_EQ(r.adapter.getDoubleOutputValue(500), shown);

    // Connected again: the controller's positions again (the new connection's axes start at 0,
    // so its first report is taken whole), and connecting moved no axis.
    ASSERT_TRUE(r.rig.connect());
    const double x = r.rig.simulatedPosition().value(0);
    EXPECT_TRUE(testutil::waitUntil([&] { return last(progX) == x && last(machX) == x; }, 30000))
            << last(progX) << " " << last(machX) << " " << x;
    EXPECT_EQ(r.adapter.getDoubleValue(720), x);
    EXPECT_TRUE(r.rig.standsAt(Vector6(7.25, 0, 0, 0, 0, 0))) << r.rig.simulatedPosition().value(0);
}

// The program, displayed and machine positions an operator reads side by side show one moment:
// whenever the screen has been told (between two passes of its event loop, where it paints), each
// axis's program position is its machine position minus the offsets in force (in the current
// units), during a move and at rest, and so are the reads. The store's own program position is
// taken from its copy of the machine's a moment later and relayed every 50 ms: at 50 mm/s it was
// up to 8 mm behind the machine position shown beside it.
TEST(EngineUiAdapterOnEngine, ProgramAndMachinePositionsOfOneUpdateAreOneSample)
{
    AdapterRig r;
    Engine *e = r.rig.engine.get();
    Params *params = e->getParams();
    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(r.rig.configureMachine(60.0));
    ASSERT_EQ(r.rig.enable(), int(EngineError::NoError));
    // The work offset of X and Y and the current tool's Z offset, set as the screen's offset
    // fields set them (tool 0 is no tool: a tool first).
    auto offsetNr = r.spy(EngineUiAdapter::getIntSignal(140));
    Q_EMIT(r.adapter.*EngineUiAdapter::getIntSlot(600))(1);
    ASSERT_TRUE(testutil::waitUntil([&] { return !offsetNr.isEmpty() && offsetNr.last().at(0).toInt() == 1; }, 30000));
    Q_EMIT(r.adapter.*EngineUiAdapter::getDoubleSlot(1040))(10.5);
    Q_EMIT(r.adapter.*EngineUiAdapter::getDoubleSlot(1050))(-20.25);
    Q_EMIT(r.adapter.*EngineUiAdapter::getDoubleSlot(1020))(3.0);
    const Vector6 offset(10.5, -20.25, 3.0, 0, 0, 0);
    ASSERT_TRUE(testutil::waitUntil([&] {
        const Vector6 total = params->getTotalOffset();
        return total.value(0) == 10.5 && total.value(1) == -20.25 && total.value(2) == 3.0;
    }));

    const int machineIds[] = {270, 280, 290};
    const int progIds[] = {720, 730, 740};
    const int dispIds[] = {660, 670, 680};
    std::vector<std::unique_ptr<QSignalSpy>> machine, prog, disp;
    for (int a = 0; a < 3; ++a) {
        machine.push_back(std::make_unique<QSignalSpy>(&r.adapter, EngineUiAdapter::getDoubleSignal(machineIds[a])));
        prog.push_back(std::make_unique<QSignalSpy>(&r.adapter, EngineUiAdapter::getDoubleSignal(progIds[a])));
        disp.push_back(std::make_unique<QSignalSpy>(&r.adapter, EngineUiAdapter::getDoubleSignal(dispIds[a])));
    }
    const auto last = [](const QSignalSpy &spy) {
        return spy.isEmpty() ? std::numeric_limits<double>::quiet_NaN() : spy.last().at(0).toDouble();
    };
    const struct
    {
        const char *move;
        double unit; // millimetres per program unit
    } moves[] = {
            {"G21 G90 G1 X80 Y-40 Z30 F3000", 1.0},
            {"G20 G90 G1 X0.5 Y0.25 Z-0.5 F118", 25.4},
    };
    for (const auto &m : moves) {
        SCOPED_TRACE(m.move);
        for (auto *spies : {&machine, &prog, &disp}) {
            for (auto &s : *spies)
                s->clear();
        }
        QList<int> finished;
        QObject receiver;
        QObject::connect(e, &Engine::mdiFinished_SIG, &receiver, [&](int, EngineError::Code c) { finished << int(c); });
        Q_EMIT e->executeGCodes_SIG({QString::fromLatin1(m.move)}, 1, enginetest::kMdiLine);
        // Every look between two passes of the event loop, until the move has ended: the largest
        // gap between a program or displayed position and its machine position minus the offsets.
        double worst = 0.0;
        QString worstText;
        QList<double> seenX;
        const auto look = [&] {
            for (int a = 0; a < 3; ++a) {
                const double mach = last(*machine[a]);
                if (std::isnan(mach))
                    continue;
                const double expected = (mach - offset.value(a)) / m.unit;
                for (const double shown : {last(*prog[a]), last(*disp[a])}) {
                    // NaN (nothing shown yet beside a machine position) counts as a gap.
                    const double gap = std::isnan(shown) ? 1e9 : std::fabs(shown - expected);
                    if (gap > worst) {
                        worst = gap;
                        worstText = QStringLiteral("axis %1: machine %2, program %3, displayed %4")
                                            .arg(a)
                                            .arg(mach, 0, 'f', 4)
                                            .arg(last(*prog[a]), 0, 'f', 4)
                                            .arg(last(*disp[a]), 0, 'f', 4);
                    }
                }
            }
            if (!std::isnan(last(*machine[0])) && (seenX.isEmpty() || seenX.last() != last(*machine[0])))
                seenX << last(*machine[0]);
        };
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000 && (finished.isEmpty() || e->getState() != Idle)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            look();
            QThread::msleep(2);
        }
        ASSERT_EQ(finished, QList<int>{int(EngineError::NoError)});
        // At rest the reads agree with the signals and with each other.
        QTest::qWait(300);
        QCoreApplication::processEvents();
        look();
        EXPECT_LE(worst, 1e-9) << worstText.toStdString();
        // The move was watched under way: the machine column took several positions.
        EXPECT_GE(seenX.size(), 5);
        for (int a = 0; a < 3; ++a) {
            const double mach = r.adapter.getDoubleValue(machineIds[a]);
            EXPECT_NEAR(r.adapter.getDoubleValue(progIds[a]), (mach - offset.value(a)) / m.unit, 1e-9) << a;
            EXPECT_NEAR(r.adapter.getDoubleValue(dispIds[a]), (mach - offset.value(a)) / m.unit, 1e-9) << a;
            EXPECT_NEAR(r.adapter.getDoubleOutputValue(500 + 10 * a), (mach - offset.value(a)) / m.unit, 1e-9) << a;
            EXPECT_EQ(last(*machine[a]), mach) << a;
        }
    }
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
    ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.facade()->getIOPins().contains(first); }, 30000));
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
    ASSERT_TRUE(testutil::waitUntil(reported, 30000));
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
    ASSERT_TRUE(testutil::waitUntil([&] { return line.size() >= 2; }, 30000));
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
    ASSERT_TRUE(testutil::waitUntil([&] { return r.adapter.getDoubleValue(200) == 777.0; }, 30000));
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

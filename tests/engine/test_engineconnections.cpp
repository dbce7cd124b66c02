// The engine's connection table: every row made with its kind, none failed, the orders of the
// signals with several receivers, and how requests travel through the rows (into
// "EngineThread" after the emit returned, facade commands unchanged into "Device_thread"), also
// after the engine has been stopped.
#include "enginerig.h"

#include "config/configuration.h"
#include "device/driverx.h"
#include "interpreter/interpreter.h"
#include "lasercam/coordtranslationparams.h"
#include "lasercam/coorstranslationmanager.h"
#include "machine/valueregulator.h"
#include "params/params.h"
#include "trajectory/trajectorypointsmaker.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QSemaphore>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>

using namespace enginetest;

namespace {

using Row = EngineConnectionRow;

// Rows whose engine slot (or owned-object member) is being built on another branch at the same
// time; they fail here and are expected to. This set empties when those members land.
const std::set<std::string> kRowsBuiltElsewhere = {};

std::string key(const Row &row)
{
    return row.text().toStdString();
}

// An engine as the program builds it (with the script-connection controller on a port the
// system picks), on a loopback simulator.
class TableEngine : public Engine
{
public:
    explicit TableEngine(quint16 port)
    {
        MachineModelSettings s;
        s.simulatorPort = port;
        s.simulatorAddress = QHostAddress(QHostAddress::LocalHost);
        s.controllerPort = port;
        useOwnMachineModel(s);
        qputenv("KESTRIN_SCRIPT_PORT", "0");
        useScriptConnectionController();
        createObjects();
        startEngineThread();
    }
    // A second pass is refused: the table is made once.
    void makeConnectionsAgain() { makeConnections(); }
};

class EngineConnectionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoreApplication::setOrganizationName(QStringLiteral("KestrinEngineTest"));
        QCoreApplication::setApplicationName(QStringLiteral("engineconnections"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        setCurrentProfileName(QStringLiteral("Router"));
        QDir().mkpath(profileDir());
        testutil::writeFile(profileConfigPath(), "<Engine/>\n");
        engine = std::make_unique<TableEngine>(freeLoopbackPort());
    }
    void TearDown() override { shutDown(); }

    void shutDown()
    {
        if (!engine)
            return;
        if (!engine->isStopped())
            engine->stop();
        engine.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setCurrentProfileName(QString());
    }

    // Runs f in "EngineThread", waiting for it.
    void inEngine(const std::function<void()> &f)
    {
        QMetaObject::invokeMethod(engine.get(), f, Qt::BlockingQueuedConnection);
    }

    int indexOf(const char *sender, const char *signal, const char *to, const char *target) const
    {
        const QList<Row> &rows = engine->getConnectionRows();
        for (int i = 0; i < rows.size(); ++i) {
            const Row &row = rows.at(i);
            if (row.sender == QLatin1String(sender) && row.signal == signal && row.receiver == QLatin1String(to)
                && row.target == target)
                return i;
        }
        return -1;
    }

    testutil::TempDataRoot root;
    std::unique_ptr<TableEngine> engine;
    QObject receiver;

private:
    QTemporaryDir m_settings;
};

TEST_F(EngineConnectionsTest, EveryRowIsMadeWithItsKindAndNoneFailsButThoseBuiltElsewhere)
{
    const QList<Row> &rows = engine->getConnectionRows();
    int byText = 0;
    int byPointer = 0;
    int unique = 0;
    int automatic = 0;
    int direct = 0;
    for (const Row &row : rows) {
        (row.byPointer ? byPointer : byText) += 1;
        if (!row.byPointer) {
            unique += row.kind == Row::Kind::Unique;
            automatic += row.kind == Row::Kind::Auto;
            direct += row.kind == Row::Kind::Direct;
        }
    }
    // 409 text rows less the password request, which reaches the controller by a direct call
    // so that the password never travels in a signal.
    EXPECT_EQ(byText, 408);
    EXPECT_EQ(byPointer, 8);
    // Direct: two rows, and the points maker's answer, which goes on to the link in the link's
    // own thread rather than through the device model's.
    EXPECT_EQ(unique, 237);
    EXPECT_EQ(automatic, 168);
    EXPECT_EQ(direct, 3);

    std::set<std::string> failed;
    for (const Row &row : engine->getFailedConnectionRows())
        failed.insert(key(row));
    for (const std::string &f : failed)
        EXPECT_TRUE(kRowsBuiltElsewhere.count(f)) << "unexpected failed row: " << f;
    for (const std::string &expected : kRowsBuiltElsewhere)
        EXPECT_TRUE(failed.count(expected)) << "now made, drop it from kRowsBuiltElsewhere: " << expected;

    // Only the torch-on detector, which the torch-height controller does not have yet, is absent.
    for (const Row &row : rows) {
        if (row.outcome == Row::Outcome::Absent) {
            EXPECT_EQ(row.sender, QStringLiteral("TorchOnViewer")) << key(row);
        }
    }

    // Every made row is a live connection; asking again for a unique one adds nothing. (An
    // automatic row is taken off and put back: only a live connection can be taken off.)
    for (const Row &row : rows) {
        if (row.outcome != Row::Outcome::Made || row.byPointer)
            continue;
        const QByteArray signal = "2" + row.signalSignature;
        const QByteArray target = (row.toSignal ? "2" : "1") + row.targetSignature;
        if (row.kind == Row::Kind::Unique) {
            EXPECT_FALSE(QObject::connect(row.senderObject, signal.constData(), row.receiverObject, target.constData(),
                                          Qt::UniqueConnection))
                    << "unique row made twice: " << key(row);
        } else {
            EXPECT_TRUE(
                    QObject::disconnect(row.senderObject, signal.constData(), row.receiverObject, target.constData()))
                    << "row not connected: " << key(row);
            QObject::connect(row.senderObject, signal.constData(), row.receiverObject, target.constData(),
                             row.kind == Row::Kind::Direct ? Qt::DirectConnection : Qt::AutoConnection);
        }
    }

    // The table is made once; a second request changes nothing.
    const int before = rows.size();
    engine->makeConnectionsAgain();
    EXPECT_EQ(engine->getConnectionRows().size(), before);
}

TEST_F(EngineConnectionsTest, SignalsWithSeveralReceiversReachThemInTheFixedOrder)
{
    const struct
    {
        const char *sender, *signal, *firstReceiver, *first, *secondReceiver, *second;
    } orders[] = {
            {"Engine", "makePointsDbgFile_SIG", "TrajectoryPointsMaker", "makePtDbgFile_SLOT", "DiagnosticManager",
             "saveFile_SLOT"},
            {"Jog", "jogSpeedChanged_SIG", "Engine", "jogSpeedChanged_SIG", "Engine", "jogSpeedChanged_SLOT"},
            {"Jog", "jogModeChanged_SIG", "Engine", "jogModeChanged_SIG", "Engine", "jogModeChanged_SLOT"},
            {"froRegulator", "valueChanged_SIG", "Engine", "froSpeedChanged_SIG", "Engine", "froSpeedChanged_SLOT"},
            {"TrajectoryManager", "rotAxisChanged_SIG", "Engine", "rotAxisChanged_SLOT", "Engine",
             "rotAxisChanged_SIG"},
            {"TrajectoryManager", "froForG0Changed_SIG", "Engine", "froForG0Changed_SLOT", "Engine",
             "froForG0Changed_SIG"},
            {"Configuration", "offOutsInEstopChanged_SIG", "Engine", "offOutsInEstopChanged_SIG", "Device",
             "offOutsInEstopChanged_SIG"},
            {"Configuration", "offOutsInEstopChanged_SIG", "Device", "offOutsInEstopChanged_SIG", "Engine",
             "offOutsInEstopChanged_SLOT"},
            {"ExtMsgController", "pyConsoleChanged_SIG", "Engine", "debug_SLOT", "Engine", "pyConsoleChanged_SIG"},
            {"Python", "pyStateChanged_SIG", "Engine", "pyStateChanged_SIG", "Engine", "pyStateChanged_SLOT"},
            {"Tester", "generatingTestPointsFinished_SIG", "Engine", "generatingTestPointsFinished_SIG", "Engine",
             "generatingTestPointsFinished_SLOT"},
    };
    for (const auto &o : orders) {
        const int first = indexOf(o.sender, o.signal, o.firstReceiver, o.first);
        const int second = indexOf(o.sender, o.signal, o.secondReceiver, o.second);
        ASSERT_GE(first, 0) << o.sender << "::" << o.signal << " -> " << o.first;
        ASSERT_GE(second, 0) << o.sender << "::" << o.signal << " -> " << o.second;
        EXPECT_LT(first, second) << o.sender << "::" << o.signal;
    }

    // The relay and the slot of the feed override both run, relay first (both in the engine's
    // thread, where the regulator lives).
    QStringList seen;
    QMutex lock;
    QObject::connect(
            engine.get(), &Engine::froSpeedChanged_SIG, &receiver,
            [&](int) {
                QMutexLocker l(&lock);
                seen << QStringLiteral("relay");
            },
            Qt::DirectConnection);
    inEngine([this] { Q_EMIT engine->getFroRegulator()->valueChanged_SIG(40); });
    QMutexLocker l(&lock);
    EXPECT_EQ(seen, QStringList{QStringLiteral("relay")});
}

TEST_F(EngineConnectionsTest, RequestFromTheGuiThreadRunsInEngineThreadAfterTheEmitReturned)
{
    std::atomic<bool> emitReturned{false};
    std::atomic<int> calls{0};
    QString thread;
    bool returnedFirst = false;
    QMutex lock;
    QObject::connect(
            engine.get(), &Engine::defaultFroChanged_SIG, &receiver,
            [&](int) {
                QMutexLocker l(&lock);
                thread = QThread::currentThread()->objectName();
                returnedFirst = emitReturned.load();
                ++calls;
            },
            Qt::DirectConnection);
    // Hold the engine thread so the request cannot overtake the emit.
    QSemaphore hold;
    QSemaphore held;
    QMetaObject::invokeMethod(engine.get(), [&] {
        held.release();
        hold.tryAcquire(1, 5000);
    });
    ASSERT_TRUE(held.tryAcquire(1, 5000));
    Q_EMIT engine->setDefaultFro_SIG(55);
    Q_EMIT engine->setDefaultFro_SIG(56);
    emitReturned = true;
    EXPECT_EQ(calls.load(), 0);
    hold.release();
    ASSERT_TRUE(testutil::waitUntil([&] { return calls.load() >= 2; }, 30000));
    {
        QMutexLocker l(&lock);
        EXPECT_EQ(thread, QStringLiteral("EngineThread"));
        EXPECT_TRUE(returnedFirst);
        // Two requests, two runs, in order.
        EXPECT_EQ(calls.load(), 2);
        EXPECT_EQ(engine->getDefaultFro(), 56);
    }

    // Emitted by engine code in its own thread, the slot runs inside the emit.
    int during = -1;
    inEngine([&] {
        Q_EMIT engine->setDefaultFro_SIG(61);
        during = engine->getDefaultFro();
    });
    EXPECT_EQ(during, 61);
}

TEST_F(EngineConnectionsTest, FacadeCommandReachesTheDriverCoreInDeviceThreadUnchanged)
{
    Driverx *driver = engine->getDevice()->getDriver();
    struct Seen
    {
        QString thread;
        int axis;
        double value;
    };
    QList<Seen> seen;
    QMutex lock;
    QObject::connect(
            driver, &Driverx::setAxisHomeOffset_SIG, &receiver,
            [&](int axis, double value) {
                QMutexLocker l(&lock);
                seen << Seen{QThread::currentThread()->objectName(), axis, value};
            },
            Qt::DirectConnection);
    const double values[]
            = {12.5,  -0.0, 1e-300, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
               -1e300};
    int axis = 0;
    for (double v : values)
        Q_EMIT engine->getDeviceDelegat()->setAxisHomeOffset_SIG(axis++ % 6, v);
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                QMutexLocker l(&lock);
                return seen.size() >= int(std::size(values));
            },
            30000));
    QMutexLocker l(&lock);
    ASSERT_EQ(seen.size(), int(std::size(values))); // each command once
    for (int i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].thread, QStringLiteral("Device_thread"));
        EXPECT_EQ(seen[i].axis, i % 6);
        if (std::isnan(values[i])) {
            EXPECT_TRUE(std::isnan(seen[i].value));
        } else {
            EXPECT_EQ(std::memcmp(&seen[i].value, &values[i], sizeof(double)), 0) << values[i];
        }
    }
}

TEST_F(EngineConnectionsTest, CoordinateTranslationFollowsTheInterpreterAndResetsOnlyWhenNeeded)
{
    QList<int> announced;
    QMutex lock;
    QObject::connect(
            engine.get(), &Engine::coordTransChanged_SIG, &receiver,
            [&](QSharedPointer<CoordTranslationParams> p) {
                QMutexLocker l(&lock);
                announced << (p ? int(p->type) : -1);
            },
            Qt::DirectConnection);
    CoorsTranslationManager *manager = engine->getCoordTransManager();
    const auto count = [&] {
        QMutexLocker l(&lock);
        return announced.size();
    };
    // A change is complete once announced: the manager takes the new kind before it announces.
    const auto change = [&](int type) {
        const int before = count();
        auto p = QSharedPointer<CoordTranslationParams>::create();
        p->type = COORDTRANS_TYPE(type);
        Q_EMIT engine->getInterpreter()->changeCoordTrans_SIG(p);
        return testutil::waitUntil([&] { return count() > before; }, 30000);
    };
    // The manager is changed in the engine's thread and read there.
    const auto active = [&] {
        COORDTRANS_TYPE type = COORDTRANS_IDENTITY;
        inEngine([&] { type = manager->getType(); });
        return type;
    };

    // Only type 1 is the cam translation; 0 and any other value the Cartesian identity.
    const struct
    {
        int type;
        COORDTRANS_TYPE active;
    } cases[] = {{1, COORDTRANS_CAM},
                 {0, COORDTRANS_IDENTITY},
                 {1, COORDTRANS_CAM},
                 {7, COORDTRANS_IDENTITY},
                 {-3, COORDTRANS_IDENTITY}};
    for (const auto &c : cases) {
        ASSERT_TRUE(change(c.type)) << c.type;
        EXPECT_EQ(active(), c.active) << c.type;
    }

    // Cartesian active: the reset neither announces nor waits. The wait asked for is long, so
    // that "at once" stays far apart from it on a loaded machine; a timer of that length may end
    // a coarse 5 % early.
    constexpr int kWaitMs = 4000;
    int before = count();
    QElapsedTimer t;
    t.start();
    inEngine([this] { engine->resetCoordTrans_SLOT(kWaitMs); });
    EXPECT_LT(t.elapsed(), kWaitMs / 2);
    EXPECT_EQ(count(), before);

    // Cam active: switched back with Cartesian parameters, returning after the wait.
    ASSERT_TRUE(change(1));
    ASSERT_EQ(active(), COORDTRANS_CAM);
    before = count();
    t.restart();
    inEngine([this] { engine->resetCoordTrans_SLOT(kWaitMs); });
    // The coarse timer's 5 % early end, less the milliseconds the two clocks round apart.
    EXPECT_GE(t.elapsed(), kWaitMs * 95 / 100 - 10);
    EXPECT_EQ(active(), COORDTRANS_IDENTITY);
    {
        QMutexLocker l(&lock);
        ASSERT_EQ(announced.size(), before + 1);
        EXPECT_EQ(announced.last(), int(COORDTRANS_IDENTITY));
    }

    // A reset without a wait switches and returns at once.
    ASSERT_TRUE(change(1));
    ASSERT_EQ(active(), COORDTRANS_CAM);
    // The main window's request before it opens another file.
    t.restart();
    Q_EMIT engine->resetCoordTrans_SIG(0);
    inEngine([] {});
    EXPECT_LT(t.elapsed(), kWaitMs / 2);
    EXPECT_EQ(active(), COORDTRANS_IDENTITY);
    inEngine([this] { engine->resetCoordTrans_SLOT(-5); });
    EXPECT_EQ(active(), COORDTRANS_IDENTITY);
}

TEST_F(EngineConnectionsTest, ControllerRunMotionsHandTheAxisBackAndTheEditorRequestIsRelayed)
{
    QList<int> handedBack;
    int editRequests = 0;
    QMutex lock;
    QObject::connect(
            engine->getDeviceDelegat(), &DeviceDelegat::setAxisExtRefSrc_SIG, &receiver,
            [&](int axis) {
                QMutexLocker l(&lock);
                handedBack << axis;
            },
            Qt::DirectConnection);
    QObject::connect(
            engine.get(), &Engine::editGCode_SIG, &receiver,
            [&] {
                QMutexLocker l(&lock);
                ++editRequests;
            },
            Qt::DirectConnection);
    Device *device = engine->getDevice();
    inEngine([&] {
        Q_EMIT device->axisJogComplete_SIG(2);
        Q_EMIT device->axisMpgComplete_SIG(4);
        QMetaObject::invokeMethod(engine.get(), "editGCode_SLOT", Qt::DirectConnection);
    });
    // A second delivery (through the facade's relay of the device's report) would come queued.
    QThread::msleep(200);
    QCoreApplication::processEvents();
    QMutexLocker l(&lock);
    // Exactly once each: the facade's relay of the same report no longer hands it back again.
    EXPECT_EQ(handedBack, (QList<int>{2, 4}));
    EXPECT_EQ(editRequests, 1);
}

// The controller's laser output follows the laser mode and the manual output: each change, whatever
// its value, asks the points maker for exactly one standstill point with the new output.
TEST_F(EngineConnectionsTest, EachLaserModeOrManualOutputChangeSendsOneLaserPoint)
{
    std::atomic<int> points{0};
    TrajectoryPointsMaker *maker = engine->getPointsMaker();
    ASSERT_NE(maker, nullptr);
    QObject::connect(
            maker, &TrajectoryPointsMaker::sendLaserVoltPoint_SIG, &receiver, [&points] { ++points; },
            Qt::DirectConnection);
    Params *params = engine->getParams();
    ASSERT_NE(params, nullptr);
    const std::function<void()> changes[] = {
            [params] { params->setLaserMode(LASER_CUT); }, [params] { params->setLaserManualOut(3.5); },
            [params] { params->setLaserManualOut(0.0); },  [params] { params->setLaserManualOut(3.5); },
            [params] { params->setLaserMode(LASER_OFF); }, [params] { params->setLaserManualOut(100.0); },
    };
    int expected = 0;
    for (const std::function<void()> &change : changes) {
        inEngine(change);
        ++expected;
        // A second request (another route to the same change) would arrive queued after this.
        QThread::msleep(50);
        QCoreApplication::processEvents();
        EXPECT_EQ(points.load(), expected);
    }
}

// Each notification the table carries reaches its engine slot once: a programmed S is passed to
// the facade once, and a spindle report of the facade is relayed once.
TEST_F(EngineConnectionsTest, StoreAndFacadeReportsReachTheEngineOnce)
{
    // The device model reports its spindle speed on its own, also after the checks below and until
    // the fixture stops the engine: what the receivers fill outlives this test's body.
    struct Seen
    {
        QMutex lock;
        QList<double> speedsToFacade;
        QList<double> relayed;
    };
    const auto seen = std::make_shared<Seen>();
    QObject::connect(
            engine->getDeviceDelegat(), &DeviceDelegat::setSpindleSpeed_SIG, &receiver,
            [seen](double speed) {
                QMutexLocker l(&seen->lock);
                seen->speedsToFacade << speed;
            },
            Qt::DirectConnection);
    QObject::connect(
            engine.get(), &Engine::spindleSpeedChanged_SIG, &receiver,
            [seen](double speed) {
                QMutexLocker l(&seen->lock);
                seen->relayed << speed;
            },
            Qt::DirectConnection);
    Params *params = engine->getParams();
    ASSERT_NE(params, nullptr);
    DeviceDelegat *facade = engine->getDeviceDelegat();
    inEngine([&] {
        params->setSpindleSpeed(1200.0);
        Q_EMIT facade->spindleSpeedChanged_SIG(800.0);
    });
    QThread::msleep(200);
    QCoreApplication::processEvents();
    QMutexLocker l(&seen->lock);
    EXPECT_EQ(seen->speedsToFacade, QList<double>{1200.0});
    // (The device model may report its own speed meanwhile.)
    EXPECT_EQ(seen->relayed.count(800.0), 1);
}

TEST_F(EngineConnectionsTest, AfterTheStopSettingsAreIgnoredWhileForwardingSlotsStillForward)
{
    inEngine([this] { engine->setDefaultFro_SLOT(70); });
    CoorsTranslationManager *manager = engine->getCoordTransManager();
    inEngine([this] {
        auto cam = QSharedPointer<CoordTranslationParams>::create();
        cam->type = COORDTRANS_CAM;
        engine->changeCoordTrans_SLOT(cam);
    });
    ASSERT_EQ(manager->getType(), COORDTRANS_CAM);
    DeviceDelegat *facade = engine->getDeviceDelegat();
    Device *device = engine->getDevice();
    engine->stop();
    ASSERT_TRUE(engine->isStopped());

    QList<int> handedBack;
    int editRequests = 0;
    int announced = 0;
    QObject::connect(
            facade, &DeviceDelegat::setAxisExtRefSrc_SIG, &receiver, [&](int axis) { handedBack << axis; },
            Qt::DirectConnection);
    QObject::connect(
            engine.get(), &Engine::editGCode_SIG, &receiver, [&] { ++editRequests; }, Qt::DirectConnection);
    QObject::connect(
            engine.get(), &Engine::coordTransChanged_SIG, &receiver, [&] { ++announced; }, Qt::DirectConnection);

    // The engine is back in this thread: its requests run at once, and the settings requests
    // of the stopped-test list change nothing.
    Configuration *conf = engine->getConfiguration();
    const double before[] = {double(conf->getDefaultSro()),    conf->getDefaultFeedrate(), conf->getDefaultPrecision(),
                             conf->getMaxGraphVelocity(),      conf->getZPointColorMin(),  conf->getZPointColorMax(),
                             double(conf->getDefaultJogMode())};
    Q_EMIT engine->setDefaultFro_SIG(50);
    Q_EMIT engine->setDefaultSro_SIG(51);
    Q_EMIT engine->setDefaultFeedrate_SIG(1234.0);
    Q_EMIT engine->setDefaultPrecision_SIG(0.5);
    Q_EMIT engine->setMaxGraphVelocity_SIG(77.0);
    Q_EMIT engine->setZPointColorMin_SIG(-9.0);
    Q_EMIT engine->setZPointColorMax_SIG(9.0);
    Q_EMIT engine->setDefaultJogMode_SIG(2);
    EXPECT_EQ(conf->getDefaultFro(), 70);
    const double after[] = {double(conf->getDefaultSro()),    conf->getDefaultFeedrate(), conf->getDefaultPrecision(),
                            conf->getMaxGraphVelocity(),      conf->getZPointColorMin(),  conf->getZPointColorMax(),
                            double(conf->getDefaultJogMode())};
    for (size_t i = 0; i < std::size(before); ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    // The point number of the translation is not taken any more either.
    const int pointBefore = manager->getCurrentPtNr();
    Q_EMIT device->ptNrChanged_SIG(uint16_t(pointBefore + 7));
    EXPECT_EQ(manager->getCurrentPtNr(), pointBefore);
    auto identity = QSharedPointer<CoordTranslationParams>::create();
    QMetaObject::invokeMethod(engine.get(), "changeCoordTrans_SLOT", Qt::DirectConnection,
                              Q_ARG(QSharedPointer<CoordTranslationParams>, identity));
    Q_EMIT engine->resetCoordTrans_SIG(300);
    EXPECT_EQ(manager->getType(), COORDTRANS_CAM);
    EXPECT_EQ(announced, 0);

    Q_EMIT device->axisJogComplete_SIG(2);
    Q_EMIT device->axisMpgComplete_SIG(3);
    QMetaObject::invokeMethod(engine.get(), "editGCode_SLOT", Qt::DirectConnection);
    EXPECT_EQ(handedBack, (QList<int>{2, 3}));
    EXPECT_EQ(editRequests, 1);
}

} // namespace

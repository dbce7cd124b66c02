// A cam profile loaded and run by the engine on its built-in simulator (loopback, a free port):
// the file is chosen, the cam settings are applied, the program starts with the approach, runs its
// passes and ends in M30, and the cam translation publishes the program position of the simulated
// axes (X the wheel-centre radius, Y the cam angle).
#include "camfixture.h"

#include "engine/enginerig.h"
#include "interpreter/interpreter.h"
#include "lasercam/coordtranslation.h"
#include "lasercam/coorstranslationmanager.h"

#include <QMutex>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace enginetest;

TEST(CamOnSimulator, ProfileRunsToItsEndUnderThePolarTranslation)
{
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_EQ(rig.enable(), int(EngineError::NoError));
    ASSERT_EQ(rig.engine->getState(), Idle);

    // The wheel centre stands 5 from the cam axis at cam angle 0.2 when the file is chosen.
    ASSERT_TRUE(rig.load("G21 G90\nG1 X5 Y0.2 F1200\n"));
    Q_EMIT rig.engine->startTrajectory_SIG(kScriptRun);
    ASSERT_TRUE(rig.waitState(Trajectory));
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.standsAt(Vector6(5, 0.2, 0, 0, 0, 0), 1e-6); }, 30000));

    QObject receiver;
    QMutex lock;
    QList<int> kinds;
    QMap<int, double> published;
    int settingsAsked = 0;
    QObject::connect(rig.engine.get(), &Engine::coordTransChanged_SIG, &receiver,
                     [&](QSharedPointer<CoordTranslationParams> p) { kinds << int(p ? p->type : -1); });
    QObject::connect(rig.engine.get(), &Engine::configCamInterpreter_SIG, &receiver, [&](ConfigList *tree) {
        ++settingsAsked;
        delete tree;
    });
    QObject::connect(rig.engine->getCoordTransManager(), &CoorsTranslationManager::axisRefPositionChanged_SIG,
                     &receiver, [&](int axis, double v) {
                         QMutexLocker l(&lock);
                         published[axis] = v;
                     });

    // Choosing the file asks for the cam settings and reads nothing yet.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("round.gcd"));
    ASSERT_TRUE(testutil::writeFile(path, camtest::roundCamProfile(13, 0.2, "4.0")));
    const int loadedBefore = rig.rec.loadedFiles.size();
    Q_EMIT rig.engine->loadGCodeFile_SIG(path);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.loadedFiles.size() > loadedBefore; }, 30000));
    ASSERT_TRUE(testutil::waitUntil([&] { return settingsAsked == 1; }));

    // The dialog's confirmation: small passes, the wheel radius from the spindle tool (none: 0).
    auto tree = std::make_unique<ConfigList>(QStringLiteral("interpreter"));
    tree->addChild(camtest::camSettings(0.5, 0.25, 1, 1, QString(), QStringLiteral("false")));
    // A small cam at the machine's top speed keeps the run short.
    ConfigList *camNode = tree->findChild(QStringLiteral("camInterpreter"));
    for (const char *node : {"grindPathMaker", "GTSPathMaker"}) {
        for (const char *key :
             {"linSpeed", "almostFinishVelocity", "finishVelocity", "afterFinishVelocity", "gtsSpeed", "gtsArcSpeed"}) {
            if (ConfigList *value = camNode->findChild(QString::fromLatin1(node))->findChild(QString::fromLatin1(key)))
                value->setValue(QStringLiteral("8"));
        }
        camNode->findChild(QString::fromLatin1(node))->findChild(QStringLiteral("safeDist"))->setValue("1");
    }
    rig.engine->applyCamInterpreterConfig(tree.get());
    QStringList lines;
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                lines = rig.engine->getInterpreter()->getGCodeLines();
                return lines.size() > 30;
            },
            30000))
            << lines.join(QLatin1Char('|')).toStdString()
            << " warnings: " << rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("0:G1 X"))) << lines.first().toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("%1:M30").arg(lines.size() - 1));
    ASSERT_TRUE(testutil::waitUntil([&] { return !kinds.isEmpty(); }));
    EXPECT_EQ(kinds.last(), int(COORDTRANS_CAM));
    EXPECT_EQ(rig.engine->getCoordTransManager()->getType(), COORDTRANS_CAM);

    EXPECT_EQ(rig.engine->checkStartTrajectory(), ActError::Ok);
    Q_EMIT rig.engine->startTrajectory_SIG(kScriptRun);
    ASSERT_TRUE(rig.waitState(Trajectory)) << rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(rig.waitState(Idle, 90000));
    // The test profile has no script for the end macro; nothing else may be reported.
    QStringList warnings = rig.rec.warnings;
    warnings.erase(std::remove_if(warnings.begin(), warnings.end(),
                                  [](const QString &w) { return w.contains(QLatin1String("m30.py")); }),
                   warnings.end());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(rig.engine->getGCodeLineNr(), lines.size() - 1);

    // The published program position is the cam translation of the axes' reference positions,
    // and those follow the simulated radius and angle. An axis takes a new reference position only
    // when it moved by more than 1e-5 since the one it holds, so after the last settling steps it
    // may hold one up to that far from where the simulated kit came to rest: where the link's last
    // samples fell decides it, and on a busy machine they fall anywhere. The axes may still settle
    // on their last point: the translation is asked again, and both positions read again, until
    // they agree. The directions are those the translation has just used: the last point's,
    // which the manager takes over only when it translates.
    CoorsTranslationManager *manager = rig.engine->getCoordTransManager();
    DeviceDelegat *facade = rig.facade();
    const CamCoordTranslation cam(CamCoordTranslationParams(0.0, false));
    QList<double> dirs;
    Vector6 axes;
    Vector6 at;
    Vector6 expected;
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                QMetaObject::invokeMethod(
                        rig.engine.get(),
                        [manager, facade, &dirs, &axes] {
                            manager->updateRefPositions(true);
                            dirs = manager->getAxesDirs();
                            axes = Vector6(facade->getAxisRefPosition(0), facade->getAxisRefPosition(1), 0, 0, 0, 0);
                        },
                        Qt::BlockingQueuedConnection);
                at = rig.simulatedPosition();
                expected = cam.machineToProgram(axes, Vector6(dirs[0], dirs[1], 0, 0, 0, 0), Vector6());
                QMutexLocker l(&lock);
                return published.contains(0) && published.contains(1)
                       && std::fabs(published[0] - expected.value(0)) < 1e-9
                       && std::fabs(published[1] - expected.value(1)) < 1e-9
                       && std::fabs(axes.value(0) - at.value(0)) <= 1e-5
                       && std::fabs(axes.value(1) - at.value(1)) <= 1e-5;
            },
            60000))
            << "simulated " << at.value(0) << ", " << at.value(1) << "; axes " << axes.value(0) << ", " << axes.value(1)
            << "; published " << published.value(0) << ", " << published.value(1) << "; expected " << expected.value(0)
            << ", " << expected.value(1);

    // Before another file the identity comes back.
    Q_EMIT rig.engine->resetCoordTrans_SIG(0);
    ASSERT_TRUE(testutil::waitUntil([&] { return kinds.last() == int(COORDTRANS_CARTH); }));
}

// Numbers in a profile's config.xml that the machine cannot use, through the engine's real read: a
// profile folder in a temporary data root, the engine with its built-in simulator on loopback.
// Such a number is not taken (the setting keeps its value) or held as the setting's own range
// allows, and the operator is told once which settings of which file, with the value in use; what
// reaches the planner, the link and the simulator is finite and within the limits in use.
#include "enginerig.h"

#include "config/configlist.h"
#include "config/configvalues.h"
#include "trajectory/axestrajpoint.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QScopeGuard>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

using namespace enginetest;

namespace {

// Replaces the value of every leaf for which `pick` (path below the root, text) gives a new text.
void rewrite(ConfigList *node, const QString &path,
             const std::function<QString(const QString &, const QString &)> &pick)
{
    for (int i = 0; i < node->childCount(); ++i) {
        ConfigList *c = node->getChild(i);
        const QString at = path.isEmpty() ? c->getName() : path + QLatin1Char('/') + c->getName();
        if (c->childCount() > 0) {
            rewrite(c, at, pick);
            continue;
        }
        const QString text = pick(at, c->getValue());
        if (!text.isNull())
            c->setValue(text);
    }
}

// The profile's file with numbers replaced as `pick` says, written back as the program writes.
void rewriteProfile(const std::function<QString(const QString &, const QString &)> &pick)
{
    ConfigList root(QStringLiteral("Engine"), QString());
    ASSERT_TRUE(root.read(profileConfigPath()));
    rewrite(&root, QString(), pick);
    ASSERT_TRUE(root.write(profileConfigPath()));
}

bool isNumber(const QString &text)
{
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

// A machine setting: a number below the device model, the general settings or the planner, not
// one of the addresses of modules, kits and pins (which would leave the axes without drives).
bool isMachineNumber(const QString &path, const QString &text)
{
    static const QStringList nodes
            = {QStringLiteral("device/"), QStringLiteral("configuration/"), QStringLiteral("trajectoryManager/")};
    return isNumber(text) && !path.contains(QStringLiteral("Descriptor/"))
           && std::any_of(nodes.cbegin(), nodes.cend(), [&path](const QString &n) { return path.startsWith(n); });
}

// Every number of the file replaced by the text.
std::function<QString(const QString &, const QString &)> everyMachineNumber(const QString &replacement)
{
    return [replacement](const QString &path, const QString &text) {
        return isMachineNumber(path, text) ? replacement : QString();
    };
}

// The settings by name (the last element of the path) replaced by the text.
std::function<QString(const QString &, const QString &)> settingsNamed(const QStringList &keys, const QString &text)
{
    return [keys, text](const QString &path, const QString &value) {
        return isMachineNumber(path, value) && keys.contains(path.section(QLatin1Char('/'), -1)) ? text : QString();
    };
}

// The engine's own tree, built in its thread.
std::unique_ptr<ConfigList> engineTree(Engine *engine)
{
    ConfigList *tree = nullptr;
    QMetaObject::invokeMethod(
            engine, [&] { tree = engine->getConfig(); }, Qt::BlockingQueuedConnection);
    return std::unique_ptr<ConfigList>(tree);
}

QString valueAt(const ConfigList *root, const QString &path)
{
    const ConfigList *node = root;
    for (const QString &name : path.split(QLatin1Char('/')))
        node = node ? node->findChild(name) : nullptr;
    return node ? node->getValue() : QStringLiteral("<none>");
}

// The engine's disconnection, which writes the profile's file, and then the device model's
// report that the controller is gone. The engine waits for that report only so long (a model
// that never reports must not hold it); on a crowded machine the report may come after the
// engine has gone on, and a connection asked for before it would be refused.
bool disconnectFully(EngineRig &rig)
{
    rig.disconnect();
    return testutil::waitUntil([&rig] { return !rig.engine->isConnected(); }, 60000);
}

class ConfigValuesTest : public ::testing::Test
{
protected:
    // The start's read, before any controller: what the main window asks for.
    bool startRead()
    {
        const int before = rig.rec.configured;
        Q_EMIT rig.engine->setConfigurationFromConfigXml_SIG();
        return testutil::waitUntil([&] { return rig.rec.configured > before; }, 30000);
    }
    // Waits until the engine's announcements made so far have arrived here.
    void settle()
    {
        QMetaObject::invokeMethod(
                rig.engine.get(), [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    }
    QStringList warningsAbout(const QString &path)
    {
        QStringList out;
        for (const QString &w : qAsConst(rig.rec.warnings)) {
            if (w.contains(path))
                out << w;
        }
        return out;
    }

    EngineRig rig;
};

} // namespace

// A hand-edited file with each kind of unusable number, read at the start (no controller: the
// general and planner settings) and when the simulator connects (the axes come with it): the value
// each setting has in use afterwards, and one message per read that names the file and every such
// setting not told before. A number the setting's range holds differently is told with the value
// held, a text that does not read as a number (a decimal comma) as NaN is; a number the setting can
// use is not told.
TEST_F(ConfigValuesTest, UnusableNumbersAreNotTakenAndToldOnceNamingTheFileAndTheSettings)
{
    const QString axis = QStringLiteral("device/driver/axesManager/axes/axis_0/");
    const QString linker = QStringLiteral("trajectoryManager/trajectoryPlanner/section/segmentsLinker/");
    ASSERT_TRUE(testutil::writeFile(profileConfigPath(), "<Engine>\n"
                                                         " <configuration>\n"
                                                         "  <defaultFeedrate>nan</defaultFeedrate>\n"
                                                         "  <defaultSpindleSpeed>-5</defaultSpindleSpeed>\n"
                                                         "  <defaultPrecision>1e308</defaultPrecision>\n"
                                                         "  <defaultFro>500</defaultFro>\n"
                                                         "  <defaultJogStep>1e999</defaultJogStep>\n"
                                                         "  <defaultJogSpeed>1,5</defaultJogSpeed>\n"
                                                         " </configuration>\n"
                                                         " <device><driver><axesManager><axes><axis_0>\n"
                                                         "  <homingSpeed>-3</homingSpeed>\n"
                                                         "  <posLimitPlus>4e38</posLimitPlus>\n"
                                                         "  <posLimitMinus>-3e38</posLimitMinus>\n"
                                                         "  <homeOffset>-inf</homeOffset>\n"
                                                         " </axis_0></axes></axesManager></driver></device>\n"
                                                         " <trajectoryManager><trajectoryPlanner><section>"
                                                         "<segmentsLinker><minPolyAngle>inf</minPolyAngle>"
                                                         "</segmentsLinker></section></trajectoryPlanner>"
                                                         "</trajectoryManager>\n"
                                                         "</Engine>\n"));
    const struct
    {
        QString path;
        const char *inUse;
        const char *told; // the line of the message, or null when the setting is not told
        bool atStart;     // told at the start's read, else at the connection's
    } cases[] = {
            {QStringLiteral("configuration/defaultFeedrate"), "1", "configuration/defaultFeedrate: nan, in use: 1",
             true},
            {QStringLiteral("configuration/defaultSpindleSpeed"), "1",
             "configuration/defaultSpindleSpeed: -5, in use: 1", true},
            {QStringLiteral("configuration/defaultPrecision"), "1e+308", nullptr, true},
            {QStringLiteral("configuration/defaultFro"), "300", "configuration/defaultFro: 500, in use: 300", true},
            {QStringLiteral("configuration/defaultJogStep"), "0.1", "configuration/defaultJogStep: 1e999, in use: 0.1",
             true},
            {QStringLiteral("configuration/defaultJogSpeed"), "10", "configuration/defaultJogSpeed: 1,5, in use: 10",
             true},
            {linker + QStringLiteral("minPolyAngle"), "2.1118483949", "segmentsLinker/minPolyAngle: inf, in use: 2.11",
             true},
            {axis + QStringLiteral("homingSpeed"), "10", "axis_0/homingSpeed: -3, in use: 10", false},
            {axis + QStringLiteral("posLimitPlus"), "0", "axis_0/posLimitPlus: 4e38, in use: 0", false},
            {axis + QStringLiteral("posLimitMinus"), "-3e+38", nullptr, false},
            {axis + QStringLiteral("homeOffset"), "0", "axis_0/homeOffset: -inf, in use: 0", false},
    };
    const QString file = QDir::toNativeSeparators(profileConfigPath());
    ASSERT_TRUE(startRead());
    settle();
    ASSERT_EQ(rig.rec.warnings.size(), 1) << qPrintable(rig.rec.warnings.join(QStringLiteral("\n---\n")));
    ASSERT_TRUE(rig.connect());
    settle();
    ASSERT_EQ(rig.rec.warnings.size(), 2) << qPrintable(rig.rec.warnings.join(QStringLiteral("\n---\n")));
    EXPECT_TRUE(rig.rec.warnings.at(0).startsWith(QStringLiteral("The configuration file ") + file + QLatin1Char(' ')));
    EXPECT_TRUE(rig.rec.warnings.at(1).startsWith(QStringLiteral("The configuration file ") + file + QLatin1Char(' ')));

    const auto tree = engineTree(rig.engine.get());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        double inUse = 0.0;
        ASSERT_EQ(ConfigValueCheck::read(valueAt(tree.get(), c.path), &inUse), ConfigValueCheck::Reading::Finite);
        EXPECT_DOUBLE_EQ(inUse, QString::fromLatin1(c.inUse).toDouble());
        const QString key = c.path.section(QLatin1Char('/'), -1) + QLatin1Char(':');
        const QString &told = rig.rec.warnings.at(c.atStart ? 0 : 1);
        const QString &other = rig.rec.warnings.at(c.atStart ? 1 : 0);
        if (c.told) {
            EXPECT_TRUE(told.contains(QString::fromLatin1(c.told))) << qPrintable(told);
        } else {
            EXPECT_FALSE(told.contains(key)) << qPrintable(told);
        }
        EXPECT_FALSE(other.contains(key)) << qPrintable(other);
    }

    // The same file read again tells nothing new; a profile set anew is told afresh, all at once
    // now that the axes are there.
    ASSERT_TRUE(startRead());
    settle();
    EXPECT_EQ(rig.rec.warnings.size(), 2);
    Q_EMIT rig.engine->setProfile_SIG(currentProfileName());
    ASSERT_TRUE(startRead());
    settle();
    ASSERT_EQ(rig.rec.warnings.size(), 3);
    for (const auto &c : cases) {
        if (c.told) {
            EXPECT_TRUE(rig.rec.warnings.last().contains(QString::fromLatin1(c.told))) << c.told;
        }
    }
}

namespace {

// The program's own configuration of a machine with three axes on the simulator's kits (limits
// 8, 100 and 1000), as the engine writes it when the connection ends.
QByteArray programsOwnConfiguration()
{
    const QString profile = currentProfileName();
    const auto restore = qScopeGuard([&profile] { setCurrentProfileName(profile); });
    EngineRig writer;
    EXPECT_TRUE(writer.connect());
    EXPECT_TRUE(writer.configureMachine());
    EXPECT_TRUE(disconnectFully(writer));
    return testutil::readFile(profileConfigPath());
}

} // namespace

// The program's own file, read at the start and at the connection, tells nothing.
TEST_F(ConfigValuesTest, TheProgramsOwnFileTellsNothing)
{
    ASSERT_TRUE(testutil::writeFile(profileConfigPath(), programsOwnConfiguration()));
    ASSERT_TRUE(startRead());
    ASSERT_TRUE(rig.connect());
    settle();
    EXPECT_TRUE(rig.rec.warnings.isEmpty()) << qPrintable(rig.rec.warnings.join(QStringLiteral("\n---\n")));
    EXPECT_EQ(rig.facade()->getAxisVelocityLimit(0), 8.0);
}

// A file whose limits, speeds and feeds cannot be used, read when the simulator connects: the
// limits in use are the kits' own (100, 1500 and 50000) where the file's are not numbers or beyond
// what the controller's fields carry, and the lowest each limit allows (0.02, 0.51, 2) where they
// are negative. A program then runs to its end, and every point handed to the link is finite, its
// velocity within the velocity limit in use, and no step between two points longer than that
// limit allows in the point interval.
TEST(ConfigValuesOnTheSimulator, PointsSentStayFiniteAndWithinTheLimitsInUse)
{
    const QByteArray own = programsOwnConfiguration();
    const QStringList limitsSpeedsFeeds = {
            QStringLiteral("velocityLimit"),   QStringLiteral("accelLimit"),      QStringLiteral("jerkLimit"),
            QStringLiteral("homingSpeed"),     QStringLiteral("defaultFeedrate"), QStringLiteral("defaultSpindleSpeed"),
            QStringLiteral("defaultJogSpeed"), QStringLiteral("maxSpeed"),        QStringLiteral("minRPM"),
            QStringLiteral("maxRPM"),          QStringLiteral("velocity"),        QStringLiteral("posLimitPlus"),
            QStringLiteral("posLimitMinus")};
    const struct
    {
        const char *what;
        std::function<QString(const QString &, const QString &)> pick;
        double vel, acc, jerk;
    } cases[] = {
            {"every machine number NaN", everyMachineNumber(QStringLiteral("nan")), 100.0, 1500.0, 50000.0},
            {"every machine number 1e308", everyMachineNumber(QStringLiteral("1e308")), 100.0, 1500.0, 50000.0},
            {"limits, speeds and feeds negative", settingsNamed(limitsSpeedsFeeds, QStringLiteral("-5")), 0.02, 0.51,
             2.0},
    };
    const Vector6 end(0.001, 0.002, 0.001, 0, 0, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EngineRig rig;
        ASSERT_TRUE(testutil::writeFile(profileConfigPath(), own));
        rewriteProfile(c.pick);
        ASSERT_TRUE(rig.connect());
        // Told, naming the file and the limits.
        ASSERT_FALSE(rig.rec.warnings.isEmpty());
        const QString told = rig.rec.warnings.first();
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(profileConfigPath()))) << qPrintable(told);
        EXPECT_TRUE(told.contains(QStringLiteral("motionKit_#/velocityLimit (6 settings)"))) << qPrintable(told);

        DeviceDelegat *f = rig.facade();
        double vlim[3];
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(f->getAxisVelocityLimit(a), c.vel) << a;
            EXPECT_EQ(f->getAxisAccelLimit(a), c.acc) << a;
            EXPECT_EQ(f->getAxisJerkLimit(a), c.jerk) << a;
            vlim[a] = f->getAxisVelocityLimit(a);
        }
        // The simulated controller receives them as well (in its 32-bit fields), on the link's
        // next cycles.
        ZerbinSimulator *sim = rig.engine->getSimulatorManager()->getSimulator();
        const auto simulatedLimits = [&] {
            QVector<double> held;
            QMetaObject::invokeMethod(
                    sim,
                    [&] {
                        MotionKits *kits = sim->getDevice()->getMotionKits();
                        for (int k = 0; k < 3; ++k)
                            held << kits->getVelocityLimit(simKit(k)) << kits->getAccelLimit(simKit(k))
                                 << kits->getJerkLimit(simKit(k));
                    },
                    Qt::BlockingQueuedConnection);
            return held;
        };
        const double expected[3] = {c.vel, c.acc, c.jerk};
        const auto received = [&] {
            const QVector<double> held = simulatedLimits();
            for (int i = 0; i < held.size(); ++i) {
                if (!(std::fabs(held.at(i) - expected[i % 3]) <= 1e-6 * expected[i % 3]))
                    return false;
            }
            return held.size() == 9;
        };
        EXPECT_TRUE(testutil::waitUntil(received, 30000)) << qPrintable(QStringList([&] {
                                                                            QStringList t;
                                                                            for (double v : simulatedLimits())
                                                                                t << QString::number(v);
                                                                            return t;
                                                                        }())
                                                                                .join(QLatin1Char(' ')));
        ASSERT_EQ(rig.enable(), int(EngineError::NoError));
        SentPoints sent(f);
        ASSERT_TRUE(rig.load("G21 G90\nG0 X0.004 Y0.002\nG1 X0.006 Y-0.002 Z0.002 F60\nG0 X0.001 Y0.002 Z0.001\n"));
        Q_EMIT rig.engine->startTrajectory_SIG(kScriptRun);
        ASSERT_TRUE(rig.waitState(Trajectory));
        ASSERT_TRUE(rig.waitState(Idle, 60000));
        EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(end); }, 30000))
                << rig.simulatedPosition().value(0) << ", " << rig.simulatedPosition().value(1) << ", "
                << rig.simulatedPosition().value(2);

        size_t count = 0;
        double fastest[3] = {};
        for (const std::vector<AxesTrajPoint> &list : sent.lists()) {
            for (size_t i = 0; i < list.size(); ++i, ++count) {
                const AxesTrajPoint &p = list[i];
                for (int a = 0; a < 3; ++a) {
                    ASSERT_TRUE(std::isfinite(p.pos[a]) && std::isfinite(p.vel[a])) << "point " << count;
                    fastest[a] = std::max(fastest[a], std::fabs(p.vel[a]));
                    EXPECT_LE(std::fabs(p.vel[a]), vlim[a] * (1.0 + 1e-9) + 1e-12) << "point " << count;
                    if (i > 0) {
                        EXPECT_LE(std::fabs(p.pos[a] - list[i - 1].pos[a]), vlim[a] * 0.0005 * 1.05 + 1e-12)
                                << "point " << count;
                    }
                }
            }
        }
        EXPECT_GT(count, 10u);
        EXPECT_GT(fastest[0], 0.0);
        // A single message: the run itself warned of nothing.
        EXPECT_EQ(rig.rec.warnings.size(), 1) << qPrintable(rig.rec.warnings.join(QStringLiteral("\n---\n")));
    }
}

// The start's read (no controller yet) tells the general settings; the connection's read tells
// what came with the controller (axes and kits), nothing twice. The file the
// engine writes at the disconnection holds the values in use, so the next connection tells nothing.
TEST_F(ConfigValuesTest, ToldOnceAcrossTheStartTheConnectionAndAReconnection)
{
    ASSERT_TRUE(testutil::writeFile(profileConfigPath(), programsOwnConfiguration()));
    rewriteProfile(everyMachineNumber(QStringLiteral("nan")));
    ASSERT_TRUE(startRead());
    settle();
    ASSERT_EQ(rig.rec.warnings.size(), 1);
    const QString atStart = rig.rec.warnings.first();
    EXPECT_TRUE(atStart.contains(QStringLiteral("configuration/defaultFro: nan, in use: 100"))) << qPrintable(atStart);
    EXPECT_TRUE(atStart.contains(QStringLiteral("device/driver/spindle/maxSpeed: nan, in use: 18000")))
            << qPrintable(atStart);
    // Thirty kinds of settings at most; the log has every one.
    EXPECT_TRUE(atStart.endsWith(QStringLiteral("more (the log lists every setting)."))) << qPrintable(atStart);
    EXPECT_FALSE(atStart.contains(QStringLiteral("axis_"))) << qPrintable(atStart);
    EXPECT_FALSE(atStart.contains(QStringLiteral("motionKit"))) << qPrintable(atStart);

    ASSERT_TRUE(rig.connect());
    settle();
    ASSERT_EQ(rig.rec.warnings.size(), 2) << qPrintable(rig.rec.warnings.join(QStringLiteral("\n---\n")));
    const QString atConnection = rig.rec.warnings.last();
    EXPECT_TRUE(atConnection.contains(QStringLiteral("motionKit_#/velocityLimit (6 settings): nan, in use: 100")))
            << qPrintable(atConnection);
    EXPECT_TRUE(atConnection.contains(QStringLiteral("axis_#/homingSpeed (12 settings): nan, in use: 10")))
            << qPrintable(atConnection);
    EXPECT_FALSE(atConnection.contains(QStringLiteral("configuration/"))) << qPrintable(atConnection);

    ASSERT_TRUE(disconnectFully(rig));
    const QByteArray written = testutil::readFile(profileConfigPath());
    EXPECT_FALSE(written.contains(">nan<"));
    ASSERT_TRUE(rig.connect());
    EXPECT_EQ(rig.facade()->getAxisVelocityLimit(0), 100.0);
    ASSERT_TRUE(startRead());
    settle();
    EXPECT_EQ(rig.rec.warnings.size(), 2) << qPrintable(rig.rec.warnings.join(QStringLiteral("\n---\n")));
}

// Numbers written so that they do not read (a decimal comma, a unit, hexadecimal, "Infinity",
// nothing) in the settings an operator edits by hand: each keeps the value it had and is told once
// with it, as NaN is. A recent file that was deleted since, which the list drops by its own rule,
// is no refusal: its count is not compared.
TEST_F(ConfigValuesTest, TextsThatDoNotReadAsNumbersAreToldAndDroppedRecentFilesAreNot)
{
    const QString kept = QDir(QDir::tempPath()).filePath(QStringLiteral("kept.nc"));
    ASSERT_TRUE(testutil::writeFile(kept, "G0 X1\n"));
    const QString gone = QDir(QDir::tempPath()).filePath(QStringLiteral("gone.nc"));
    QFile::remove(gone);
    const QString axis = QStringLiteral("device/driver/axesManager/axes/axis_0/");
    ASSERT_TRUE(testutil::writeFile(
            profileConfigPath(),
            QStringLiteral("<Engine>\n"
                           " <configuration>\n"
                           "  <defaultFeedrate>1,5</defaultFeedrate>\n"
                           "  <defaultJogSpeed>100mm</defaultJogSpeed>\n"
                           "  <defaultJogStep>0x10</defaultJogStep>\n"
                           "  <defaultSpindleSpeed>Infinity</defaultSpindleSpeed>\n"
                           " </configuration>\n"
                           " <params><PathOptXYZMaxDeviation></PathOptXYZMaxDeviation></params>\n"
                           " <device><driver>\n"
                           "  <spindle><maxSpeed>1,5</maxSpeed></spindle>\n"
                           "  <axesManager><axes><axis_0>\n"
                           "   <homingSpeed>10mm</homingSpeed>\n"
                           "   <posLimitPlus></posLimitPlus>\n"
                           "  </axis_0></axes></axesManager>\n"
                           " </driver></device>\n"
                           " <gCodeFileManager><values>2</values><value_0>%1</value_0><value_1>%2</value_1>"
                           "</gCodeFileManager>\n"
                           "</Engine>\n")
                    .arg(gone, kept)
                    .toUtf8()));
    ASSERT_TRUE(startRead());
    settle();
    ASSERT_TRUE(rig.connect());
    settle();
    const QString all = rig.rec.warnings.join(QStringLiteral("\n---\n"));
    ASSERT_EQ(rig.rec.warnings.size(), 2) << qPrintable(all);
    const auto tree = engineTree(rig.engine.get());
    const struct
    {
        QString path;
        const char *told;
    } cases[] = {
            {QStringLiteral("configuration/defaultFeedrate"), "configuration/defaultFeedrate: 1,5, in use: "},
            {QStringLiteral("configuration/defaultJogSpeed"), "configuration/defaultJogSpeed: 100mm, in use: "},
            {QStringLiteral("configuration/defaultJogStep"), "configuration/defaultJogStep: 0x10, in use: "},
            {QStringLiteral("configuration/defaultSpindleSpeed"),
             "configuration/defaultSpindleSpeed: Infinity, in use: "},
            {QStringLiteral("params/PathOptXYZMaxDeviation"), "params/PathOptXYZMaxDeviation: , in use: "},
            {QStringLiteral("device/driver/spindle/maxSpeed"), "device/driver/spindle/maxSpeed: 1,5, in use: "},
            {axis + QStringLiteral("homingSpeed"), "axis_0/homingSpeed: 10mm, in use: "},
            {axis + QStringLiteral("posLimitPlus"), "axis_0/posLimitPlus: , in use: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Told with the value in force, which is a number.
        const QString inUse = valueAt(tree.get(), c.path);
        EXPECT_EQ(ConfigValueCheck::read(inUse), ConfigValueCheck::Reading::Finite) << qPrintable(inUse);
        EXPECT_TRUE(all.contains(QString::fromLatin1(c.told) + inUse)) << qPrintable(all);
        EXPECT_EQ(all.count(QString::fromLatin1(c.told)), 1) << qPrintable(all);
    }
    EXPECT_FALSE(all.contains(QStringLiteral("gCodeFileManager"))) << qPrintable(all);
    EXPECT_FALSE(all.contains(QStringLiteral("values"))) << qPrintable(all);
    QFile::remove(kept);
}

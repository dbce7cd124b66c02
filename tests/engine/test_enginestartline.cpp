// Runs from a chosen program line on the built-in simulator: access moves straight or over the
// safe height with the program resuming at the line's own position, lines that cannot be
// followed exactly refused before anything moves, the start dialog asked for instead of a start,
// and the spindle and coolant macros around a run (real python3 scripts that leave a mark).
#include "enginerig.h"

#include "engine/actmanager.h"
#include "scripting/pythonmodules.h"
#include "scripting/scripttestutil.h"
#include "segments/pathsegment.h"
#include "trajectory/starttrajmanager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace enginetest;

namespace {

// Line 2 resumes at (10, 0, -1), the end of line 1, and the program then stays at Z-1.
const QByteArray kResumeProgram = "G21 G90\n"
                                  "G1 X10 Y0 Z-1 F600\n"
                                  "G1 X20 Y5\n"
                                  "G1 X25 Y5\n";
const Vector6 kResume(10, 0, -1, 0, 0, 0);
const Vector6 kEnd(25, 5, -1, 0, 0, 0);

// A drilling cycle opened on line 2 and repeated on line 3.
const QByteArray kDrilling = "G21 G90\nG0 Z5\nG81 X1 Y1 Z-1 R2 F600\nX2 Y2\nG80\nG0 X3 Y3 Z5\n";

class StartFromLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QObject::connect(rig.engine.get(), &Engine::showSTMDialog_SIG, &receiver,
                         [this](bool avail) { dialogs << avail; });
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(rig.configureMachine());
        ASSERT_EQ(rig.enable(), int(EngineError::NoError));
        ASSERT_EQ(rig.engine->getState(), Idle);
    }

    // The line and the G-code that sets the modal state the program has there (as the start
    // dialog hands it over): the feed of line 1.
    void chooseLine(int line)
    {
        Q_EMIT rig.engine->setBeforeStartTrajGcodeList_SIG(QStringList{QStringLiteral("F600")});
        Q_EMIT rig.engine->setGCodeLineNr_SIG(line, 1);
        ASSERT_TRUE(testutil::waitUntil([&] { return rig.engine->getGCodeLineNr() == line; }, 30000));
    }

    // The run act's start as the act manager answers it, in the engine's thread.
    ActError::Code startAct(const ActSource &source)
    {
        ActError::Code result = ActError::OtherError;
        QMetaObject::invokeMethod(
                rig.engine.get(),
                [&] { result = rig.engine->getActManager()->startAct_SLOT(ActId(ActType::startTrajectory), source); },
                Qt::BlockingQueuedConnection);
        return result;
    }

    // Starts a run as a script does and records the simulated position until the run ends.
    QList<Vector6> runAndSample()
    {
        QList<Vector6> samples;
        Q_EMIT rig.engine->startTrajectory_SIG(kScriptRun);
        if (!rig.waitState(Trajectory))
            return samples;
        QElapsedTimer t;
        t.start();
        while (rig.engine->getState() == Trajectory && t.elapsed() < 60000) {
            samples << rig.simulatedPosition();
            QTest::qWait(5);
        }
        samples << rig.simulatedPosition();
        return samples;
    }

    static std::string describe(const QList<Vector6> &samples)
    {
        std::string text = std::to_string(samples.size()) + " samples:";
        for (int i = 0; i < samples.size(); i += std::max(1, samples.size() / 12)) {
            const Vector6 &p = samples.at(i);
            text += " (" + std::to_string(p.value(0)) + ", " + std::to_string(p.value(1)) + ", "
                    + std::to_string(p.value(2)) + ")";
        }
        return text;
    }

    // The program's segments that carry a start record asking for access moves, counted in
    // the engine's thread.
    int accessRecords()
    {
        int n = 0;
        QMetaObject::invokeMethod(
                rig.engine.get(),
                [&] {
                    for (const auto &segment : qAsConst(*rig.engine->getPathSegments()))
                        n += segment && segment->getStartPointInfo().getMakeAccess() ? 1 : 0;
                },
                Qt::BlockingQueuedConnection);
        return n;
    }

    static double maxZ(const QList<Vector6> &samples)
    {
        double z = -HUGE_VAL;
        for (const Vector6 &p : samples)
            z = std::max(z, p.value(2));
        return z;
    }

    EngineRig rig;
    QObject receiver;
    QList<bool> dialogs;
};

} // namespace

TEST_F(StartFromLineTest, StraightAccessGoesToTheLinesPositionAndTheProgramResumesThere)
{
    ASSERT_TRUE(rig.load(kResumeProgram));
    Q_EMIT rig.engine->setSTMMode_SIG(StartTrajMode::Access);
    Q_EMIT rig.engine->setSTMAccess_SIG(AccessMode::Straight);
    chooseLine(2);
    ASSERT_TRUE(rig.standsAt(Vector6()));
    const QList<Vector6> samples = runAndSample();
    ASSERT_TRUE(rig.waitState(Idle, 60000)) << describe(samples);
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(kEnd, 1e-4); }, 30000));
    EXPECT_TRUE(dialogs.isEmpty()); // a script's start never shows the dialog
    EXPECT_TRUE(rig.rec.warnings.isEmpty()) << rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
    ASSERT_GT(samples.size(), 20);
    // One straight move from (0, 0, 0) to (10, 0, -1): never above the start, on the line; then
    // the rest of the program at Z-1.
    EXPECT_LT(maxZ(samples), 1e-6);
    for (const Vector6 &p : samples) {
        if (p.value(0) < kResume.value(0) - 1e-3) {
            EXPECT_NEAR(p.value(2), -p.value(0) / 10.0, 0.02) << p.value(0);
            EXPECT_NEAR(p.value(1), 0.0, 1e-6);
        } else if (p.value(0) > kResume.value(0) + 0.5) {
            EXPECT_NEAR(p.value(2), -1.0, 1e-4) << p.value(0);
        }
    }

    // The start record stays on the line's first move until the rewind rebuilds the program
    // from its first line: a later run from the beginning makes no access moves.
    EXPECT_EQ(accessRecords(), 1);
    int rebuilt = 0;
    QObject::connect(rig.engine.get(), &Engine::loadingGCodeFileFinished_SIG, &receiver, [&] { ++rebuilt; });
    Q_EMIT rig.engine->rewindTrajectory_SIG();
    ASSERT_TRUE(testutil::waitUntil([&] { return rebuilt == 1; }, 30000));
    EXPECT_EQ(rig.engine->getGCodeLineNr(), 0);
    EXPECT_EQ(accessRecords(), 0);
}

TEST_F(StartFromLineTest, SafeZAccessRisesCrossesAndDescendsBeforeTheProgramResumes)
{
    ASSERT_TRUE(rig.load(kResumeProgram));
    Q_EMIT rig.engine->setSTMMode_SIG(StartTrajMode::Access);
    Q_EMIT rig.engine->setSTMAccess_SIG(AccessMode::SafeZ);
    Q_EMIT rig.engine->setSTMSafeZPos_SIG(3.0);
    chooseLine(2);
    const QList<Vector6> samples = runAndSample();
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(kEnd, 1e-4); }, 30000));
    EXPECT_TRUE(rig.rec.warnings.isEmpty()) << rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
    ASSERT_GT(samples.size(), 20);
    EXPECT_NEAR(maxZ(samples), 3.0, 1e-4);
    bool reachedSafeZ = false;
    for (const Vector6 &p : samples) {
        reachedSafeZ = reachedSafeZ || p.value(2) > 3.0 - 1e-4;
        // Up at X0, across at the safe height, down at X10: never across below it.
        if (p.value(0) > 1e-3 && p.value(0) < kResume.value(0) - 1e-3) {
            EXPECT_TRUE(reachedSafeZ) << p.value(0);
            EXPECT_NEAR(p.value(2), 3.0, 1e-4) << p.value(0);
        }
        if (p.value(0) > kResume.value(0) + 0.5) {
            EXPECT_NEAR(p.value(2), -1.0, 1e-4) << p.value(0);
        }
    }
}

// A safe height below both ends is not climbed down to: the access crosses at the higher end.
TEST_F(StartFromLineTest, SafeZBelowBothEndsCrossesAtTheHigherEnd)
{
    ASSERT_TRUE(rig.load(kResumeProgram));
    Q_EMIT rig.engine->setSTMMode_SIG(StartTrajMode::Access);
    Q_EMIT rig.engine->setSTMAccess_SIG(AccessMode::SafeZ);
    Q_EMIT rig.engine->setSTMSafeZPos_SIG(-50.0);
    chooseLine(2);
    const QList<Vector6> samples = runAndSample();
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(kEnd, 1e-4); }, 30000));
    EXPECT_LT(maxZ(samples), 1e-6);
    for (const Vector6 &p : samples) {
        EXPECT_GT(p.value(2), -1.0 - 1e-4);
        if (p.value(0) > 1e-3 && p.value(0) < kResume.value(0) - 1e-3) {
            EXPECT_NEAR(p.value(2), 0.0, 1e-4) << p.value(0);
        }
    }
}

// In the default exact mode a line whose moves cannot be started alone is refused before
// anything moves; the same line starts with access moves. The run button asks for the start
// dialog instead, telling whether the line can be followed exactly.
TEST_F(StartFromLineTest, ExactModeRefusesLinesThatCannotBeStartedAlone)
{
    const struct
    {
        const char *what;
        QByteArray program;
        int line;
        bool exact;
        Vector6 end;
        double lowestZ; // of the run; NaN: not checked
    } cases[] = {
            {"arc", "G21 G90\nG1 X5 F600\nG2 X10 Y0 I2.5 J0\nG1 X12\n", 2, false, Vector6(12, 0, 0, 0, 0, 0), 0.0},
            // With access moves the repeat drills with the cycle values the before-start G-code
            // restores (here none): only the end is checked.
            {"drilling cycle repeated by its modal motion", kDrilling, 3, false, Vector6(3, 3, 5, 0, 0, 0), NAN},
            {"straight move", "G21 G90\nG1 X10 Y0 Z-1 F600\nG1 X20 Y5 Z-1\nG1 X25 Y5\n", 2, true, kEnd, -1.0},
            // The block that opens the cycle records its initial level: it starts exactly and drills.
            {"drilling cycle's first block", kDrilling, 2, true, Vector6(3, 3, 5, 0, 0, 0), -1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Q_EMIT rig.engine->setSTMMode_SIG(StartTrajMode::Exact);
        ASSERT_TRUE(rig.load(c.program));
        chooseLine(c.line);
        const Vector6 before = rig.simulatedPosition();

        // The run button: the dialog instead of a start, the act finished, no warning.
        const int warnings = rig.rec.warnings.size();
        const int shown = dialogs.size();
        EXPECT_EQ(startAct(ActSource(ActSourceType::mainWindowRunTrajButton, 0)), ActError::StartTrajManagerShown);
        ASSERT_TRUE(testutil::waitUntil([&] { return dialogs.size() == shown + 1; }, 30000));
        EXPECT_EQ(dialogs.last(), c.exact);
        EXPECT_EQ(rig.engine->getActManager()->getActState(ActId(ActType::startTrajectory)), ActState::Idle);

        if (!c.exact) {
            // The dialog's own run (and a script's) in exact mode: refused, nothing moves.
            EXPECT_EQ(startAct(ActSource(ActSourceType::startTrajWindowRunButton, 0)), ActError::CantStartFromLine);
            ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.warnings.size() > warnings; }, 30000));
            EXPECT_TRUE(rig.rec.warnings.last().contains(QStringLiteral("Can't start from this line")))
                    << rig.rec.warnings.last().toStdString();
            QTest::qWait(300);
            EXPECT_EQ(rig.engine->getState(), Idle);
            EXPECT_EQ(rig.engine->getActManager()->getActState(ActId(ActType::startTrajectory)), ActState::Idle);
            EXPECT_TRUE(rig.standsAt(before));
            EXPECT_EQ(rig.engine->getGCodeLineNr(), c.line);
            Q_EMIT rig.engine->setSTMMode_SIG(StartTrajMode::Access);
        } else {
            EXPECT_EQ(rig.rec.warnings.size(), warnings);
        }
        // Exact for a line that allows it, with access moves otherwise: the run reaches the end.
        const QList<Vector6> samples = runAndSample();
        ASSERT_TRUE(rig.waitState(Idle, 60000)) << describe(samples);
        double lowest = HUGE_VAL;
        for (const Vector6 &p : samples)
            lowest = std::min(lowest, p.value(2));
        if (!std::isnan(c.lowestZ)) {
            EXPECT_NEAR(lowest, c.lowestZ, 1e-3);
        }
        EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(c.end, 1e-4); }, 30000))
                << rig.simulatedPosition().value(0) << ", " << rig.simulatedPosition().value(1) << ", "
                << rig.simulatedPosition().value(2);
    }
    EXPECT_EQ(dialogs.size(), 4);
}

namespace {

struct TimedPosition
{
    qint64 ms;
    Vector6 at;
};

} // namespace

// A run from a line moves at the feed the program set before it, in the units, distance mode,
// plane and work offset the program set before it, whatever the engine's own store holds (the
// feed of 1 mm/min, millimetres, absolute, XY, G54), with no before-start
// G-code to restore any of it: exact and with access moves, started as a script starts it.
TEST_F(StartFromLineTest, RunFromALineKeepsTheProgramsFeedAndModalState)
{
    const auto along = [](const Vector6 &a, const Vector6 &b) {
        return [a, b](const Vector6 &p) {
            const Vector6 d = b.minus(a);
            return (p.minus(a).value(0) * d.value(0) + p.minus(a).value(1) * d.value(1)
                    + p.minus(a).value(2) * d.value(2))
                   / (d.value(0) * d.value(0) + d.value(1) * d.value(1) + d.value(2) * d.value(2));
        };
    };
    const struct
    {
        const char *what;
        QByteArray program;
        int line;
        StartTrajMode mode;
        Vector6 machineAt;                               // before the start
        std::function<double(const Vector6 &)> progress; // along the line's move, 0 to 1
        double length;                                   // of that move, mm
        double feed;                                     // per second
        Vector6 end;
    } cases[] = {
            {"feed, exact", "G21 G90 F300\nG0 Z5\nG1 X10 Z0\nG1 X40\nG1 Y5\n", 3, StartTrajMode::Exact,
             Vector6(10, 0, 0, 0, 0, 0), along(Vector6(10, 0, 0, 0, 0, 0), Vector6(40, 0, 0, 0, 0, 0)), 30.0, 5.0,
             Vector6(40, 5, 0, 0, 0, 0)},
            {"feed, access", "G21 G90 F300\nG0 Z5\nG1 X10 Z0\nG1 X40\nG1 Y5\n", 3, StartTrajMode::Access,
             Vector6(0, 0, 0, 0, 0, 0), along(Vector6(10, 0, 0, 0, 0, 0), Vector6(40, 0, 0, 0, 0, 0)), 30.0, 5.0,
             Vector6(40, 5, 0, 0, 0, 0)},
            // Inches and incremental: 0.8 in from X 0.2 in, at F in inches per minute (300 mm/min).
            {"inches, incremental, exact", "G20 G91 F11.811023622047244\nG1 X0.2\nG1 X0.8\n", 2, StartTrajMode::Exact,
             Vector6(5.08, 0, 0, 0, 0, 0), along(Vector6(5.08, 0, 0, 0, 0, 0), Vector6(25.4, 0, 0, 0, 0, 0)), 20.32,
             5.0, Vector6(25.4, 0, 0, 0, 0, 0)},
            {"work offset, access", "G21 G90 F300\nG10 L2 P2 X5 Y2\nG55\nG1 X0 Y0\nG1 X20 Y0\n", 4,
             StartTrajMode::Access, Vector6(0, 0, 0, 0, 0, 0),
             along(Vector6(5, 2, 0, 0, 0, 0), Vector6(25, 2, 0, 0, 0, 0)), 20.0, 5.0, Vector6(25, 2, 0, 0, 0, 0)},
            // A half circle in the XZ plane about (10, 0, 0); an arc starts only with access moves.
            {"arc in the XZ plane, access", "G21 G90 G18 F300\nG1 X5\nG2 X15 Z0 I5 K0\nG1 X20\n", 2,
             StartTrajMode::Access, Vector6(0, 0, 0, 0, 0, 0),
             [](const Vector6 &p) { return 1.0 - std::acos(std::clamp((p.value(0) - 10.0) / 5.0, -1.0, 1.0)) / M_PI; },
             M_PI * 5.0, 5.0, Vector6(20, 0, 0, 0, 0, 0)},
    };
    int mdiNumber = 500;
    QMap<int, int> mdiAnswers;
    QObject::connect(rig.engine.get(), &Engine::mdiFinished_SIG, &receiver,
                     [&](int number, EngineError::Code code) { mdiAnswers.insert(number, int(code)); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The engine's own modal state, and the machine where the case wants it.
        const QString mdi = QStringLiteral("G21 G90 G17 G54 F1 G0 X%1 Y%2 Z%3")
                                    .arg(c.machineAt.value(0))
                                    .arg(c.machineAt.value(1))
                                    .arg(c.machineAt.value(2));
        const int number = ++mdiNumber;
        Q_EMIT rig.engine->executeGCodes_SIG({mdi}, number, kMdiLine);
        ASSERT_TRUE(testutil::waitUntil([&] { return mdiAnswers.contains(number); }, 60000));
        ASSERT_TRUE(rig.waitState(Idle));
        ASSERT_TRUE(testutil::waitUntil([&] { return rig.standsAt(c.machineAt, 1e-4); }, 30000));

        ASSERT_TRUE(rig.load(c.program));
        Q_EMIT rig.engine->setSTMMode_SIG(c.mode);
        Q_EMIT rig.engine->setSTMAccess_SIG(AccessMode::Straight);
        Q_EMIT rig.engine->setBeforeStartTrajGcodeList_SIG(QStringList());
        Q_EMIT rig.engine->setGCodeLineNr_SIG(c.line, 1);
        ASSERT_TRUE(testutil::waitUntil([&] { return rig.engine->getGCodeLineNr() == c.line; }, 30000));

        QList<TimedPosition> samples;
        QElapsedTimer clock;
        clock.start();
        Q_EMIT rig.engine->startTrajectory_SIG(kScriptRun);
        ASSERT_TRUE(rig.waitState(Trajectory, 60000));
        // Bounded far above the move's time at the program's feed, far below it at 1 mm/min.
        while (rig.engine->getState() == Trajectory && clock.elapsed() < 120000) {
            samples << TimedPosition{clock.elapsed(), rig.simulatedPosition()};
            QTest::qWait(5);
        }
        ASSERT_TRUE(rig.waitState(Idle, 60000));
        EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(c.end, 1e-4); }, 30000))
                << rig.simulatedPosition().value(0) << ", " << rig.simulatedPosition().value(1) << ", "
                << rig.simulatedPosition().value(2);
        EXPECT_TRUE(rig.rec.warnings.isEmpty()) << rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();

        // From a tenth to nine tenths of the line's move at the program's feed (the speed-up and
        // slow-down at 100 mm/s² take a few hundredths of a millimetre at 5 mm/s).
        qint64 t1 = -1;
        qint64 t9 = -1;
        double largestY = 0.0;
        double largestZ = 0.0;
        for (const TimedPosition &s : qAsConst(samples)) {
            const double p = c.progress(s.at);
            if (t1 < 0 && p >= 0.1)
                t1 = s.ms;
            if (t9 < 0 && p >= 0.9)
                t9 = s.ms;
            largestY = std::max(largestY, std::fabs(s.at.value(1)));
            largestZ = std::max(largestZ, std::fabs(s.at.value(2)));
        }
        ASSERT_GE(t1, 0);
        ASSERT_GT(t9, t1);
        // The crawl at the engine's feed of 1 mm/min would take some 300 times as long; the upper
        // bound leaves a loaded machine's simulator room to lag behind.
        const double expectedMs = 0.8 * c.length / c.feed * 1000.0;
        EXPECT_GT(double(t9 - t1), 0.75 * expectedMs);
        EXPECT_LT(double(t9 - t1), 3.0 * expectedMs);
        if (QByteArray(c.what).startsWith("arc")) {
            EXPECT_LT(largestY, 1e-4); // in the XZ plane, not the engine's XY
            EXPECT_NEAR(largestZ, 5.0, 0.01);
        }
    }
}

// The parameters a program sets before the chosen line are read only while the machine is at
// rest: during a run the pre-run would rebuild the segments being executed. An empty answer tells
// whether the line has nothing to restore (line 0) or the pre-run did not run (the run).
TEST_F(StartFromLineTest, ParametersBeforeTheLineAreReadOnlyAtRest)
{
    ASSERT_TRUE(rig.load("G21 G90\n#100=5\nG1 X10 F300\n#101=[#100*2]\nG1 X10 Y10\n"));
    bool complete = false;
    EXPECT_TRUE(rig.engine->getGCodeLineMap(&complete).isEmpty()); // line 0
    EXPECT_TRUE(complete);
    chooseLine(4);
    complete = false;
    const QMap<int, double> map = rig.engine->getGCodeLineMap(&complete);
    EXPECT_TRUE(complete);
    EXPECT_DOUBLE_EQ(map.value(100), 5.0);
    EXPECT_DOUBLE_EQ(map.value(101), 10.0);
    Q_EMIT rig.engine->setSTMMode_SIG(StartTrajMode::Exact);
    Q_EMIT rig.engine->startTrajectory_SIG(kScriptRun);
    ASSERT_TRUE(rig.waitState(Trajectory));
    complete = true;
    EXPECT_TRUE(rig.engine->getGCodeLineMap(&complete).isEmpty());
    EXPECT_FALSE(complete);
    Q_EMIT rig.engine->stopTrajectory_SIG(kScriptStop);
    ASSERT_TRUE(rig.waitState(Idle, 30000));
}

namespace {

// The profile's macro scripts append their M-code to a marker file.
class RunMacrosTest : public StartFromLineTest
{
protected:
    void SetUp() override
    {
        const QString python = scripttest::python3Interpreter();
        ASSERT_FALSE(python.isEmpty()) << "python3 is needed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(QDir().mkpath(QFileInfo(pythonInstallationPathFile()).path()));
        ASSERT_TRUE(testutil::writeFile(pythonInstallationPathFile(), python.toUtf8() + "\n"));
        ASSERT_TRUE(guardPythonModules(profileScriptsDir()));
        marker = out.filePath(QStringLiteral("macros.txt"));
        for (int m : {3, 4, 5, 7, 8, 9}) {
            ASSERT_TRUE(testutil::writeFile(
                    macroScriptPath(m),
                    QStringLiteral("open(r'%1', 'a').write('M%2 ')\n").arg(marker).arg(m).toUtf8()));
        }
        StartFromLineTest::SetUp();
    }

    QString marks() const
    {
        QFile f(marker);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    // The marks are there and the last macro's act has ended (a run does not start while a
    // script act runs).
    bool marked(const QString &expected)
    {
        return testutil::waitUntil(
                [&] {
                    return marks() == expected
                           && rig.engine->getActManager()->getActState(ActId(ActType::runScript)) == ActState::Idle;
                },
                30000);
    }

    QTemporaryDir out;
    QString marker;
};

// A few seconds of motion at F300 from the first line.
const QByteArray kLongProgram = "G21 G90\n"
                                "G1 X2 Y1 F300\n"
                                "G1 X3 Y-1 Z0.5\n"
                                "G1 X6 Y-2\n"
                                "G0 X1 Y2 Z1\n";

} // namespace

TEST_F(RunMacrosTest, SpindleAndCoolantOffAfterAFinishedAndAStoppedRun)
{
    // Spindle and coolant on are asked for, but a run from the first line runs none of them.
    Q_EMIT rig.engine->setSTMSpindleOn_SIG(SpindleReact::CW);
    Q_EMIT rig.engine->setSTMMistOn_SIG(true);
    Q_EMIT rig.engine->setSTMFloodOn_SIG(true);
    ASSERT_TRUE(rig.load(kLongProgram));
    Q_EMIT rig.engine->startTrajectory_SIG(kScriptRun);
    ASSERT_TRUE(rig.waitState(Trajectory));
    EXPECT_EQ(marks(), QString());
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    EXPECT_TRUE(marked(QStringLiteral("M5 M9"))) << marks().toStdString();

    ASSERT_TRUE(rig.rewind());
    const Vector6 from = rig.simulatedPosition();
    Q_EMIT rig.engine->startTrajectory_SIG(kScriptRun);
    ASSERT_TRUE(rig.waitState(Trajectory));
    ASSERT_TRUE(testutil::waitUntil([&] { return !rig.standsAt(from, 1e-3); }, 30000))
            << rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
    Q_EMIT rig.engine->stopTrajectory_SIG(kScriptStop);
    ASSERT_TRUE(rig.waitState(Idle, 30000));
    EXPECT_TRUE(marked(QStringLiteral("M5 M9 M5 M9"))) << marks().toStdString();

    // Switched off, neither runs.
    Q_EMIT rig.engine->setSTMSpindleOff_SIG(false);
    Q_EMIT rig.engine->setSTMCoolOff_SIG(false);
    ASSERT_TRUE(rig.rewind());
    Q_EMIT rig.engine->startTrajectory_SIG(kScriptRun);
    ASSERT_TRUE(rig.waitState(Trajectory));
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    QTest::qWait(1000);
    EXPECT_EQ(marks(), QStringLiteral("M5 M9 M5 M9"));
}

TEST_F(RunMacrosTest, SpindleAndCoolantOnBeforeARunFromALine)
{
    Q_EMIT rig.engine->setSTMSpindleOn_SIG(SpindleReact::CW);
    Q_EMIT rig.engine->setSTMMistOn_SIG(true);
    Q_EMIT rig.engine->setSTMFloodOn_SIG(true);
    ASSERT_TRUE(rig.load(kLongProgram));
    chooseLine(2);
    Q_EMIT rig.engine->startTrajectory_SIG(kScriptRun);
    ASSERT_TRUE(rig.waitState(Trajectory, 60000));
    // All three ran to their end before the run was handed over.
    EXPECT_EQ(marks(), QStringLiteral("M3 M7 M8"));
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    EXPECT_TRUE(marked(QStringLiteral("M3 M7 M8 M5 M9"))) << marks().toStdString();
    EXPECT_TRUE(rig.rec.warnings.isEmpty()) << rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
}

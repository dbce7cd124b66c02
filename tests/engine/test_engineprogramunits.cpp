// Programs in inches on the built-in simulator of a millimetre machine: F is in the program's
// length unit per minute, as the coordinates are (G20: inches per minute). An inch program and
// the same program in millimetres with F times 25.4 make the same points on the link, from the
// first line and from a later one; an MDI line in inches alike; the feed override scales both;
// the feed the operator is shown stays as programmed, and the achieved share of it is measured
// in the program's unit.
#include "enginerig.h"

#include "machine/valueregulator.h"
#include "params/params.h"
#include "trajectory/axestrajpoint.h"
#include "trajectory/starttrajmanager.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace enginetest;

namespace {

constexpr double kInch = 25.4;
// The points the link sends are 0.5 ms apart.
constexpr double kPointPeriod = 0.0005;

// F15 in/min is 381 mm/min, 6.35 mm/s: below the rig's axis limit of 8 mm/s. The long move is
// line 3, from X 5.08 to X 20.32 mm on Y 0 and Z 0; the program ends where it began.
const QByteArray kInchProgram = "G20 G90 G17 F15\n"
                                "G0 Z0.2\n"
                                "G1 X0.2 Z0\n"
                                "G1 X0.8\n"
                                "G1 Y0.1\n"
                                "G0 X0 Y0 Z0\n";
const QByteArray kMillimetreProgram = "G21 G90 G17 F381\n"
                                      "G0 Z5.08\n"
                                      "G1 X5.08 Z0\n"
                                      "G1 X20.32\n"
                                      "G1 Y2.54\n"
                                      "G0 X0 Y0 Z0\n";
// The steady middle of the long move, some 3 mm in from either end.
constexpr double kSteadyFrom = 8.0;
constexpr double kSteadyTo = 17.4;

class ProgramUnitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sent = std::make_unique<SentPoints>(rig.facade());
        QObject::connect(rig.facade(), &DeviceDelegat::achievedOverridenFeedratePerc_SIG, &receiver,
                         [this](double percent) { m_achieved = percent; });
        QObject::connect(rig.engine.get(), &Engine::mdiFinished_SIG, &receiver,
                         [this](int number, EngineError::Code code) { mdiAnswers.insert(number, int(code)); });
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(rig.configureMachine());
        ASSERT_EQ(rig.enable(), int(EngineError::NoError));
        ASSERT_TRUE(rig.waitState(Idle));
    }

    std::vector<AxesTrajPoint> takeSent() { return m_sent->take(); }

    void setFro(int value)
    {
        ValueRegulator *r = rig.engine->getFroRegulator();
        QMetaObject::invokeMethod(
                rig.engine.get(), [r, value] { r->setValue(value); }, Qt::BlockingQueuedConnection);
    }

    // Runs an MDI line from the operator's MDI entry and waits for its end.
    void mdi(const QString &line)
    {
        const int number = ++m_mdiNumber;
        Q_EMIT rig.engine->executeGCodes_SIG({line}, number, kMdiLine);
        ASSERT_TRUE(testutil::waitUntil([&] { return mdiAnswers.contains(number); }, 60000)) << qPrintable(line);
        EXPECT_EQ(mdiAnswers.value(number), int(EngineError::NoError)) << qPrintable(line);
        ASSERT_TRUE(rig.waitState(Idle, 60000));
    }

    // Starts the loaded program from its actual line and follows it to its end, noting the
    // achieved share of the feed the controller reports while the simulated axes are in the
    // steady middle of the long move. Returns the points the link sent for the run.
    std::vector<AxesTrajPoint> runProgram(const ActSource &source, QList<double> *achieved = nullptr)
    {
        takeSent();
        Q_EMIT rig.engine->startTrajectory_SIG(source);
        if (!rig.waitState(Trajectory, 60000)) {
            ADD_FAILURE() << "the run did not start";
            return {};
        }
        QElapsedTimer clock;
        clock.start();
        while (rig.engine->getState() == Trajectory && clock.elapsed() < 120000) {
            const Vector6 at = rig.simulatedPosition();
            QCoreApplication::processEvents();
            if (achieved && at.value(0) > kSteadyFrom && at.value(0) < kSteadyTo && std::fabs(at.value(1)) < 1e-9
                && std::fabs(at.value(2)) < 1e-9)
                *achieved << m_achieved;
            QTest::qWait(20);
        }
        EXPECT_TRUE(rig.waitState(Idle, 60000));
        return takeSent();
    }

    // How long the points stay with X inside the window on Y 0 and Z 0, and the largest speed
    // along X from one point to the next there.
    static void timeInside(const std::vector<AxesTrajPoint> &points, double *seconds, double *largestSpeed,
                           double from = kSteadyFrom, double to = kSteadyTo)
    {
        int count = 0;
        double largest = 0.0;
        for (size_t i = 1; i < points.size(); ++i) {
            const AxesTrajPoint &p = points[i];
            if (!(p.pos[0] > from && p.pos[0] < to) || std::fabs(p.pos[1]) > 1e-9 || std::fabs(p.pos[2]) > 1e-9)
                continue;
            ++count;
            largest = std::max(largest, std::fabs(p.pos[0] - points[i - 1].pos[0]) / kPointPeriod);
        }
        *seconds = count * kPointPeriod;
        *largestSpeed = largest;
    }

    // The largest step of an axis from one point to the next: never above what the axis limit of
    // 8 mm/s allows in a point's 0.5 ms (with room for rounding).
    static double largestStep(const std::vector<AxesTrajPoint> &points)
    {
        double largest = 0.0;
        for (size_t i = 1; i < points.size(); ++i) {
            for (int axis = 0; axis < 3; ++axis)
                largest = std::max(largest, std::fabs(points[i].pos[axis] - points[i - 1].pos[axis]));
        }
        return largest;
    }
    static constexpr double kLargestStep = 8.0 * kPointPeriod * 1.01;

    std::unique_ptr<SentPoints> m_sent;
    double m_achieved = -1.0;
    int m_mdiNumber = 700;
    QObject receiver;
    QMap<int, int> mdiAnswers;
    EngineRig rig;
};

} // namespace

// The inch program from its first line runs its moves at 15 in/min, and the same program in
// millimetres with F 381 sends the same points. At an override of 50 % the inch program runs at
// half the feed. The store shows the feed as programmed; the achieved share is some 100 % in the
// steady middle of the long move, as the operator's feed is in inches per minute.
TEST_F(ProgramUnitsTest, InchProgramRunsItsFeedInInchesPerMinute)
{
    const double feed = 15.0 * kInch / 60.0; // mm/s
    const struct
    {
        const char *what;
        const QByteArray &program;
        int fro;
        UnitType units;
        double f;
    } runs[] = {
            {"inches", kInchProgram, 100, UNITS_INCH, 15.0},
            {"millimetres", kMillimetreProgram, 100, UNITS_MM, 381.0},
            {"inches, override 50 %", kInchProgram, 50, UNITS_INCH, 15.0},
    };
    std::vector<AxesTrajPoint> first;
    for (const auto &r : runs) {
        SCOPED_TRACE(r.what);
        setFro(r.fro);
        const double speed = feed * r.fro / 100.0;
        const double expectedSeconds = (kSteadyTo - kSteadyFrom) / speed;
        ASSERT_TRUE(rig.load(r.program));
        QList<double> achieved;
        const std::vector<AxesTrajPoint> points = runProgram(kScriptRun, &achieved);
        EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(Vector6(), 1e-4); }, 30000));
        Params *params = rig.engine->getParams();
        EXPECT_EQ(params->getUnits(), r.units);
        EXPECT_DOUBLE_EQ(params->getFeedrate(), r.f);
        EXPECT_NEAR(rig.engine->getFeedrateWithFro(), r.f * r.fro / 100.0, 1e-9);

        double seconds = 0.0;
        double largest = 0.0;
        timeInside(points, &seconds, &largest);
        EXPECT_LE(largestStep(points), kLargestStep);
        EXPECT_NEAR(seconds, expectedSeconds, 0.01 * expectedSeconds);
        EXPECT_NEAR(largest, speed, 0.005 * speed);
        ASSERT_FALSE(achieved.isEmpty());
        std::sort(achieved.begin(), achieved.end());
        EXPECT_NEAR(achieved.at(achieved.size() / 2), 100.0, 5.0);

        if (first.empty()) {
            first = points;
        } else if (r.fro == 100) {
            // The same motion, point for point.
            ASSERT_FALSE(points.empty());
            EXPECT_EQ(points.size(), first.size());
            double apart = 0.0;
            for (size_t i = 0; i < std::min(points.size(), first.size()); ++i) {
                for (int axis = 0; axis < 3; ++axis)
                    apart = std::max(apart, std::fabs(points[i].pos[axis] - first[i].pos[axis]));
            }
            EXPECT_LT(apart, 1e-6);
        }
    }
    setFro(100);
}

// A run from the long move's line (with access moves from where the machine stands) and MDI
// lines in inches run their feed in inches per minute too.
TEST_F(ProgramUnitsTest, RunFromALineAndMdiInInchesTakeTheFeedInInchesPerMinute)
{
    const double feed = 15.0 * kInch / 60.0;
    ASSERT_TRUE(rig.load(kInchProgram));
    Q_EMIT rig.engine->setSTMMode_SIG(StartTrajMode::Access);
    Q_EMIT rig.engine->setSTMAccess_SIG(AccessMode::Straight);
    Q_EMIT rig.engine->setBeforeStartTrajGcodeList_SIG(QStringList());
    Q_EMIT rig.engine->setGCodeLineNr_SIG(3, 1);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.engine->getGCodeLineNr() == 3; }, 30000));
    const std::vector<AxesTrajPoint> fromLine = runProgram(kScriptRun);
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(Vector6(), 1e-4); }, 30000));
    double seconds = 0.0;
    double largest = 0.0;
    timeInside(fromLine, &seconds, &largest);
    // The access move goes to where the line begins, and the line goes on from there.
    EXPECT_LE(largestStep(fromLine), kLargestStep);
    double farthest = 0.0;
    for (const AxesTrajPoint &p : fromLine)
        farthest = std::max(farthest, p.pos[0]);
    EXPECT_NEAR(farthest, 20.32, 1e-6);
    const double expectedSeconds = (kSteadyTo - kSteadyFrom) / feed;
    EXPECT_NEAR(seconds, expectedSeconds, 0.01 * expectedSeconds);
    EXPECT_NEAR(largest, feed, 0.005 * feed);

    // The first MDI line leaves the store in inches with F 15 in/min: the second uses both.
    takeSent();
    mdi(QStringLiteral("G20 G91 G1 X0.6 F15"));
    mdi(QStringLiteral("G1 X0.6"));
    EXPECT_TRUE(testutil::waitUntil([&] { return rig.standsAt(Vector6(30.48, 0, 0, 0, 0, 0), 1e-4); }, 30000));
    EXPECT_DOUBLE_EQ(rig.engine->getParams()->getFeedrate(), 15.0);
    const std::vector<AxesTrajPoint> lines = takeSent();
    EXPECT_LE(largestStep(lines), kLargestStep);
    // Each line's middle, 2 mm in from either end, at the feed.
    for (const double start : {0.0, 15.24}) {
        timeInside(lines, &seconds, &largest, start + 2.0, start + 13.24);
        EXPECT_NEAR(seconds, 11.24 / feed, 0.01 * 11.24 / feed) << start;
        EXPECT_NEAR(largest, feed, 0.005 * feed) << start;
    }
}

// A probe move of an inch MDI line asks the controller to probe at F inches per minute (the
// simulated machine has no probe input, so the probe itself is refused).
TEST_F(ProgramUnitsTest, ProbeMoveInInchesProbesAtTheFeedInInchesPerMinute)
{
    const int number = 900;
    Q_EMIT rig.engine->executeGCodes_SIG({QStringLiteral("G20 G91 G31 Z-0.1 F6")}, number, kMdiLine);
    ASSERT_TRUE(testutil::waitUntil([&] { return mdiAnswers.contains(number); }, 60000));
    // The device model takes the velocity in its own thread.
    EXPECT_TRUE(testutil::waitUntil(
            [&] { return std::fabs(rig.facade()->getProbingVelocity() - 6.0 * kInch / 60.0) < 1e-9; }, 30000))
            << rig.facade()->getProbingVelocity();
}

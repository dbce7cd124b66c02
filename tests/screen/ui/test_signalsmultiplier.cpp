// The per-axis fan-out between the machine side and screen widgets: indexed changes become one
// signal per axis in display units, per-axis requests become indexed ones in machine units, and
// jog slots become the engine's jog events. The conversions run on a facade whose axis A is
// angular with a display mode the test sets.
#include "device/devicedelegat.h"
#include "machine/angleconversion.h"
#include "screen/signalsmultiplier.h"
#include "support/testutil.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QThread>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

constexpr double kPi = 3.141592653589793;

// Six axes; axis A (3) angular.
class AxesFacade : public DeviceDelegat
{
public:
    int getAxesCount() const override { return 6; }
    AxisType getAxisType(int axis) const override { return axis == 3 ? axAngular : axLinear; }
    DispRotAxisType getAxisDispRotAxis(int) const override { return mode; }
    DispRotAxisType mode = dispRotNormal;
};

class Multiplier : public ::testing::Test
{
protected:
    void SetUp() override { setAngleConversionDevice(&facade); }
    void TearDown() override { setAngleConversionDevice(nullptr); }

    // The spy of the per-axis signal named by family and axis letter.
    std::unique_ptr<QSignalSpy> spy(const QByteArray &name)
    {
        const int index = m.metaObject()->indexOfSignal(name + "(double)");
        EXPECT_GE(index, 0) << name.constData();
        return std::make_unique<QSignalSpy>(&m, m.metaObject()->method(index));
    }

    AxesFacade facade;
    // A beat of the test's own: the quiet spell a test starts with is not a test's before.
    DisplayPace pace;
    SignalsMultiplier m{nullptr, &pace};
};

TEST_F(Multiplier, AngularValuesArriveInDegreesFoldedByDisplayMode)
{
    struct Row
    {
        DispRotAxisType mode;
        bool velocity;
        int axis;
        double machine;
        double shown;
    };
    const Row rows[] = {
            {dispRotZero2Pi, false, 3, 7.0, 41.0705},
            {dispRotZero2Pi, false, 3, 3.5, 200.5352},
            {dispRotZero2Pi, false, 3, -0.5, 331.3521},
            {dispRotMinus2Pi2Pi, false, 3, 3.5, -159.4648},
            {dispRotMinus2Pi2Pi, false, 3, -0.5, -28.6479},
            {dispRotMinus2Pi2Pi, false, 3, kPi, 180.0},
            {dispRotNormal, false, 3, 7.0, 401.0705},
            {dispRotZero2Pi, false, 3, 6.283185, 0.0},
            {dispRotMinus2Pi2Pi, false, 3, 6.283185, 0.0},
            {dispRotZero2Pi, true, 3, 7.0, 401.0705}, // velocities are never folded
            {dispRotZero2Pi, false, 0, 1e9, 1e9},     // a linear axis passes unchanged
            {dispRotZero2Pi, true, 1, -1e9, -1e9},
    };
    const char letters[] = "XYZABC";
    for (const Row &r : rows) {
        facade.mode = r.mode;
        const QByteArray name = QByteArray("deviceDelegate_nr_") + letters[r.axis]
                                + (r.velocity ? "_axisRefVelocityChanged_SIG" : "_axisRefPositionChanged_SIG");
        auto s = spy(name);
        if (r.velocity)
            m.deviceDelegate_axisRefVelocityChanged_SLOT(r.axis, r.machine);
        else
            m.deviceDelegate_axisRefPositionChanged_SLOT(r.axis, r.machine);
        // At once or at the display's next tick (a row comes within the pace of the one before).
        ASSERT_TRUE(testutil::waitUntil([&] { return !s->isEmpty(); })) << name.constData();
        ASSERT_EQ(s->size(), 1) << name.constData();
        EXPECT_NEAR(s->at(0).at(0).toDouble(), r.shown, 5e-4) << name.constData() << " " << r.machine;
    }
}

// Every family sends an index of its axes to that axis's signal only, the offsets once per
// change also when the value repeats, the paced positions and velocities with the axis's latest
// value; other indexes send nothing.
TEST_F(Multiplier, IndexedChangesReachOnlyTheirAxisSignal)
{
    struct Family
    {
        const char *stem;
        void (SignalsMultiplier::*slot)(int, double);
        int axes;
        bool paced;
    };
    const Family families[] = {
            {"deviceDelegate_nr_%1_axisRefPositionChanged_SIG",
             &SignalsMultiplier::deviceDelegate_axisRefPositionChanged_SLOT, 6, true},
            {"deviceDelegate_nr_%1_axisRefVelocityChanged_SIG",
             &SignalsMultiplier::deviceDelegate_axisRefVelocityChanged_SLOT, 6, true},
            {"params_nr_%1_toolOffsetChanged_SIG", &SignalsMultiplier::params_toolOffsetChanged_SLOT, 6, false},
            {"params_nr_%1_toolWearOffsetChanged_SIG", &SignalsMultiplier::params_toolWearOffsetChanged_SLOT, 3, false},
            {"params_nr_%1_workOffsetChanged_SIG", &SignalsMultiplier::params_workOffsetChanged_SLOT, 6, false},
            {"params_nr_%1_axisDispPositionChangedToGui_SIG",
             &SignalsMultiplier::params_axisDispPositionChangedToGui_SLOT, 6, true},
            {"params_nr_%1_axisProgPositionChangedToGui_SIG",
             &SignalsMultiplier::params_axisProgPositionChangedToGui_SLOT, 6, true},
    };
    const QString letters = QStringLiteral("XYZABC");
    for (const Family &f : families) {
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (int a = 0; a < f.axes; ++a)
            spies.push_back(spy(QString::fromLatin1(f.stem).arg(letters[a]).toLatin1()));
        for (int nr : {-1, f.axes, 6, 7, std::numeric_limits<int>::min()})
            (m.*f.slot)(nr, 1.0);
        for (const auto &s : spies)
            EXPECT_TRUE(s->isEmpty()) << f.stem;
        for (int a = 0; a < f.axes; ++a) {
            if (f.paced) {
                (m.*f.slot)(a, 2.0 + a);
                (m.*f.slot)(a, 3.0 + a);
                // In degrees for the angular axis A (the facade's display mode folds nothing).
                ASSERT_TRUE(testutil::waitUntil([&] {
                    return !spies[a]->isEmpty()
                           && std::fabs(spies[a]->last().at(0).toDouble() - axisRadToDeg(a, 3.0 + a)) < 1e-9;
                })) << f.stem
                    << " axis " << a;
                // The axes after it heard nothing; those before it kept their own latest value.
                for (int b = 0; b < f.axes; ++b) {
                    if (b > a) {
                        ASSERT_TRUE(spies[b]->isEmpty()) << f.stem << " axis " << a;
                    } else if (b < a) {
                        ASSERT_NEAR(spies[b]->last().at(0).toDouble(), axisRadToDeg(b, 3.0 + b), 1e-9)
                                << f.stem << " axis " << a;
                    }
                }
                continue;
            }
            (m.*f.slot)(a, 2.0);
            (m.*f.slot)(a, 2.0);
            for (int b = 0; b < f.axes; ++b)
                ASSERT_EQ(spies[b]->size(), b <= a ? 2 : 0) << f.stem << " axis " << a;
        }
    }
}

// While the machine moves, the positions and velocities of every axis come from their sources
// at their own paces (the device model at the link's cycle, the store every 50 ms): they reach
// the screen together, in one pass of the window's event loop per display period (one repaint of
// the window, not one per source), the first change after a quiet spell at once, and each axis's
// latest value in the end.
TEST_F(Multiplier, MovingAxesReachTheScreenTogetherOncePerDisplayPeriod)
{
    const char *const stems[]
            = {"deviceDelegate_nr_%1_axisRefPositionChanged_SIG", "deviceDelegate_nr_%1_axisRefVelocityChanged_SIG",
               "params_nr_%1_axisDispPositionChangedToGui_SIG", "params_nr_%1_axisProgPositionChangedToGui_SIG"};
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const char *stem : stems) {
        for (const char letter : {'X', 'Y', 'Z'})
            spies.push_back(spy(QString::fromLatin1(stem).arg(QLatin1Char(letter)).toLatin1()));
    }
    // The times any of the signals fired together: while the changes were handed in, or in a
    // pass of this test's event loop (the spies' counts before and after each tell).
    int batches = 0;
    const auto total = [&] {
        int n = 0;
        for (const auto &s : spies)
            n += s->size();
        return n;
    };
    // The first change after a quiet spell: shown at once.
    m.deviceDelegate_axisRefPositionChanged_SLOT(0, 1.0);
    ASSERT_EQ(spies[0]->size(), 1);
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    double lastStored = 0.0;
    int counted = total();
    while (clock.elapsed() < 1000) {
        const double v = 1.0 + 0.001 * ++sent;
        for (int a = 0; a < 3; ++a) {
            m.deviceDelegate_axisRefPositionChanged_SLOT(a, v + a);
            m.deviceDelegate_axisRefVelocityChanged_SLOT(a, v + a);
            if (sent % 12 == 0) {
                m.params_axisDispPositionChangedToGui_SLOT(a, v + a);
                m.params_axisProgPositionChangedToGui_SLOT(a, v + a);
                lastStored = v;
            }
        }
        for (int round = 0; round < 2; ++round) {
            if (round == 1)
                QCoreApplication::processEvents();
            if (total() > counted)
                ++batches;
            counted = total();
        }
        QThread::msleep(4);
    }
    const qint64 elapsed = clock.elapsed();
    const double lastDevice = 1.0 + 0.001 * sent;
    for (size_t k = 0; k < spies.size(); ++k) {
        const double latest = (k < 6 ? lastDevice : lastStored) + double(k % 3);
        ASSERT_TRUE(testutil::waitUntil([&] {
            return !spies[k]->isEmpty() && spies[k]->last().at(0).toDouble() == latest;
        })) << "signal "
            << k;
    }
    // Some 250 rounds changed the values; the screen heard of them together at most once a
    // period (however long the loop's 1 s took on a busy machine), each signal as often at most.
    const int periods = 2 + int(elapsed / SignalsMultiplier::kDisplayPeriodMs);
    EXPECT_GT(sent, 2 * periods);
    EXPECT_LE(batches, periods) << sent << " changes in " << elapsed << " ms";
    for (size_t k = 0; k < spies.size(); ++k)
        EXPECT_LE(spies[k]->size(), periods + 1) << "signal " << k;
}

// The 24 jog slots, axis by axis: each sends its own jog event (A 0-3 .. Z 20-23; plus press,
// plus release, minus press, minus release).
TEST_F(Multiplier, JogSlotsSendTheirJogEvents)
{
    QSignalSpy jog(&m, &SignalsMultiplier::engine_jogEvent_SIG);
    const QString order = QStringLiteral("ABCXYZ");
    int sent = 0;
    for (QChar axis : QStringLiteral("XYZABC")) {
        int k = 0;
        for (const char *dir : {"plus", "minus"}) {
            for (const char *edge : {"press", "release"}) {
                const QByteArray slot
                        = QStringLiteral("engine_ev_%1_%2_%3_jogEvent_SLOT()").arg(axis).arg(dir).arg(edge).toLatin1();
                const int index = m.metaObject()->indexOfSlot(slot);
                ASSERT_GE(index, 0) << slot.constData();
                m.metaObject()->method(index).invoke(&m, Qt::DirectConnection);
                ++sent;
                ASSERT_EQ(jog.size(), sent);
                EXPECT_EQ(int(jog.last().at(0).value<JOG_EVENT>()), order.indexOf(axis) * 4 + k) << slot.constData();
                ++k;
            }
        }
    }
    jog.clear();
    m.engine_ev_Y_minus_press_jogEvent_SLOT();
    m.engine_ev_Y_minus_release_jogEvent_SLOT();
    ASSERT_EQ(jog.size(), 2);
    EXPECT_EQ(int(jog.at(0).at(0).value<JOG_EVENT>()), 18);
    EXPECT_EQ(int(jog.at(1).at(0).value<JOG_EVENT>()), 19);
}

// Per-axis requests carry the axis index and the value in machine units (radians for A).
TEST_F(Multiplier, PerAxisRequestsSendTheIndexedRequestInMachineUnits)
{
    QSignalSpy prog(&m, &SignalsMultiplier::params_setProgPositionFromGui_SIG);
    QSignalSpy tool(&m, &SignalsMultiplier::params_setCurrentToolOffset);
    QSignalSpy wear(&m, &SignalsMultiplier::params_setCurrentToolWearOffset);
    QSignalSpy work(&m, &SignalsMultiplier::params_setCurrentWorkOffset);
    m.params_nr_A_setProgPositionFromGui_SLOT(90.0);
    m.params_nr_Y_setProgPositionFromGui_SLOT(90.0);
    m.params_nr_Z_setCurrentToolOffset(-4.5);
    m.params_nr_X_setCurrentToolWearOffset(0.25);
    m.params_nr_C_setCurrentWorkOffset(12.0);
    m.params_nr_A_setCurrentWorkOffset(180.0);
    ASSERT_EQ(prog.size(), 2);
    EXPECT_EQ(prog.at(0).at(0).toInt(), 3);
    EXPECT_NEAR(prog.at(0).at(1).toDouble(), 1.5707963, 1e-7);
    EXPECT_EQ(prog.at(1), QList<QVariant>({1, 90.0}));
    EXPECT_EQ(tool.at(0), QList<QVariant>({2, -4.5}));
    EXPECT_EQ(wear.at(0), QList<QVariant>({0, 0.25}));
    ASSERT_EQ(work.size(), 2);
    EXPECT_EQ(work.at(0), QList<QVariant>({5, 12.0}));
    EXPECT_NEAR(work.at(1).at(1).toDouble(), kPi, 1e-12);

    // Without a facade every axis counts as linear.
    setAngleConversionDevice(nullptr);
    m.params_nr_A_setProgPositionFromGui_SLOT(90.0);
    EXPECT_EQ(prog.last(), QList<QVariant>({3, 90.0}));
}

TEST_F(Multiplier, WithoutEngineGettersAnswerZeroAndNothingIsConnected)
{
    for (int axis = -1; axis <= 6; ++axis) {
        EXPECT_EQ(m.getAxisRefPosition(axis), 0.0);
        EXPECT_EQ(m.getAxisRefVelocity(axis), 0.0);
        EXPECT_EQ(m.getAxisDispPosition(axis), 0.0);
        EXPECT_EQ(m.getAxisProgPosition(axis), 0.0);
        EXPECT_EQ(m.getToolOffset(axis), 0.0);
        EXPECT_EQ(m.getToolWearOffset(axis), 0.0);
        EXPECT_EQ(m.getWorkOffset(axis), 0.0);
    }
    EXPECT_EQ(m.connectionNames().size(), 13);
    EXPECT_EQ(m.failedConnections(), m.connectionNames());
}

} // namespace

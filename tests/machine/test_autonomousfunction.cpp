#include "machine/autonomousfunction.h"
#include "machine/driverdelegat.h"

#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class VelocityDelegat : public DriverDelegat
{
public:
    QVector<double> velocities;
    int getAxesCount() const override { return velocities.size(); }
    QVector<double> getAxesRefVelocities() const override { return velocities; }
};

// A function without axis, like the probing function, whose wait flag can be cleared.
class AllAxesFunction : public AutonomousFunction
{
public:
    explicit AllAxesFunction(bool waitForSync = true) : AutonomousFunction(-1)
    {
        m_waitForTrajectorySync = waitForSync;
    }
    const char *functionName() const override { return "AllAxesFunction"; }
    int finished = 0;

protected:
    void appendRunRecord(QByteArray &r) override { r.append(char(27)); }
    void appendStartRecord(QByteArray &r) override { r.append(char(9)); }
    void appendStopRecord(QByteArray &r) override { r.append(char(10)); }
    void reportCompletion() override { ++finished; }
};

QByteArray step(AutonomousFunction &f)
{
    QByteArray r;
    f.appendCycleRecords(r);
    return r;
}

QByteArray f32(float v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 4);
}

} // namespace

TEST(AutonomousFunction, HomeRunFromStartToCompletion)
{
    VelocityDelegat vel;
    vel.velocities = {0.0, 0.0};
    HomeFunction home(1);
    home.setVelocitySource(&vel);
    QSignalSpy sync(&home, &AutonomousFunction::getTrajectorySyncEvent_SIG);
    QSignalSpy done(&home, &HomeFunction::axisHomeComplete_SIG);

    home.requestStart();
    EXPECT_EQ(step(home), QByteArray::fromHex("190101"
                                              "0701"));
    EXPECT_EQ(home.getState(), 2);
    EXPECT_TRUE(step(home).isEmpty());
    EXPECT_TRUE(step(home).isEmpty());

    home.setResult(true);
    home.controllerFinished();
    vel.velocities[1] = 0.5; // still moving: stays in 4
    EXPECT_TRUE(step(home).isEmpty());
    EXPECT_EQ(home.getState(), 4);
    vel.velocities[1] = 0.0;
    step(home);
    EXPECT_EQ(home.getState(), 5);
    EXPECT_EQ(sync.count(), 1);
    step(home);
    step(home);
    EXPECT_EQ(home.getState(), 5); // only the link moves it on
    EXPECT_EQ(sync.count(), 1);
    home.advanceState();
    EXPECT_EQ(done.count(), 0);
    step(home);
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(done.at(0).at(1).toBool());
    EXPECT_FALSE(home.isActive());
}

TEST(AutonomousFunction, JogRecords)
{
    JogFunction jog(2);
    jog.setVelocity(12.5);
    jog.requestStart();
    EXPECT_EQ(step(jog), QByteArray::fromHex("190201") + QByteArray(1, 5) + f32(12.5f) + QByteArray(1, 2));
    EXPECT_EQ(step(jog), QByteArray(1, 5) + f32(12.5f) + QByteArray(1, 2));
    EXPECT_EQ(step(jog), QByteArray(1, 5) + f32(12.5f) + QByteArray(1, 2));
    jog.requestStop();
    EXPECT_EQ(step(jog), QByteArray::fromHex("190201") + QByteArray(1, 5) + f32(0.0f) + QByteArray(1, 2));
    EXPECT_EQ(jog.getState(), 4);
}

TEST(AutonomousFunction, AutotuningRecordsAndCodes)
{
    AutotuningFunction at(3);
    at.setStiffnessFactor(0.75);
    at.setMotionDistance(2.0);
    at.requestStart();
    EXPECT_EQ(step(at), QByteArray::fromHex("190301") + QByteArray::fromHex("2d03") + f32(0.75f) + f32(2.0f));
    EXPECT_EQ(step(at), QByteArray::fromHex("1c03"));
    at.requestStop();
    EXPECT_EQ(step(at), QByteArray::fromHex("190301"
                                            "2e03"));

    const struct
    {
        double in, stored;
    } distances[] = {{0.05, 0.1}, {0.1, 0.1}, {0.2, 0.2}};
    for (const auto &d : distances) {
        at.setMotionDistance(d.in);
        EXPECT_DOUBLE_EQ(at.getMotionDistance(), d.stored) << d.in;
    }

    QSignalSpy st(&at, &AutotuningFunction::axisAutotuningStateChanged_SIG);
    QSignalSpy gt(&at, &AutotuningFunction::axisAutotuningGainTypeChanged_SIG);
    at.setAutotuningState(0);
    at.setAutotuningGainType(0);
    EXPECT_EQ(st.count() + gt.count(), 0);
    at.setAutotuningState(4);
    at.setAutotuningState(4);
    at.setAutotuningGainType(2);
    ASSERT_EQ(st.count(), 1);
    EXPECT_EQ(st.at(0).at(0).toInt(), 3);
    EXPECT_EQ(gt.count(), 1);
}

TEST(AutonomousFunction, StopBeforeStartSendsOnlyTheStopAndReportsFailure)
{
    HomeFunction home(0);
    QSignalSpy done(&home, &HomeFunction::axisHomeComplete_SIG);
    home.setResult(true);
    home.requestStart(); // clears the result
    home.requestStop();  // still in state 1
    EXPECT_EQ(step(home), QByteArray::fromHex("190001"
                                              "0800"));
    step(home); // at rest (no velocity source): wait for sync
    home.advanceState();
    step(home);
    ASSERT_EQ(done.count(), 1);
    EXPECT_FALSE(done.at(0).at(1).toBool());
}

TEST(AutonomousFunction, FunctionWithoutAxisWaitsForEveryAxis)
{
    VelocityDelegat vel;
    vel.velocities = {0.0, 0.0, 0.0011};
    AllAxesFunction f;
    f.setVelocitySource(&vel);
    f.requestStart();
    EXPECT_EQ(step(f), QByteArray(1, 9)); // no axis reference record
    f.requestStop();
    EXPECT_EQ(step(f), QByteArray(1, 10));
    step(f);
    EXPECT_EQ(f.getState(), 4);
    vel.velocities[2] = -0.001; // exactly the limit counts as rest
    step(f);
    EXPECT_EQ(f.getState(), 5);
}

TEST(AutonomousFunction, RestThreshold)
{
    const struct
    {
        double v;
        bool rest;
    } cases[] = {{0.0, true}, {0.001, true}, {-0.001, true}, {0.0011, false}, {-0.5, false}};
    VelocityDelegat vel;
    JogFunction jog(0);
    jog.setVelocitySource(&vel);
    for (const auto &c : cases) {
        vel.velocities = {c.v};
        EXPECT_EQ(jog.isAtZeroVelocity(), c.rest) << c.v;
    }
    // An axis beyond the reported velocities reads as 0.
    JogFunction far(7);
    far.setVelocitySource(&vel);
    EXPECT_TRUE(far.isAtZeroVelocity());
}

TEST(AutonomousFunction, WithoutSyncWaitCompletesInTheNextStep)
{
    AllAxesFunction f(false);
    QSignalSpy sync(&f, &AutonomousFunction::getTrajectorySyncEvent_SIG);
    f.requestStart();
    step(f);
    f.controllerFinished();
    step(f);
    EXPECT_EQ(f.getState(), 6);
    EXPECT_EQ(f.finished, 0);
    step(f);
    EXPECT_EQ(f.finished, 1);
    EXPECT_EQ(sync.count(), 0);
}

TEST(AutonomousFunction, StateTransitions)
{
    AllAxesFunction f;
    for (int expected : {1, 2, 3, 4, 5, 6, 0}) {
        f.advanceState();
        EXPECT_EQ(f.getState(), expected);
    }
    f.requestStart();
    f.requestStop();
    f.requestStop();
    EXPECT_EQ(f.getState(), 3);
    f.controllerFinished();
    f.controllerFinished();
    EXPECT_EQ(f.getState(), 4);
}

// A function that never sees its axis at rest, or never gets its synchronisation point back,
// gives up after its wait limit with result false.
TEST(AutonomousFunction, WaitingStatesGiveUpAfterTheLimit)
{
    VelocityDelegat vel;
    vel.velocities = {5.0};
    HomeFunction home(0);
    home.setVelocitySource(&vel);
    home.setWaitLimitMs(20);
    QSignalSpy done(&home, &HomeFunction::axisHomeComplete_SIG);
    home.requestStart();
    step(home);
    home.setResult(true);
    home.controllerFinished();
    step(home);
    EXPECT_EQ(home.getState(), 4);
    QThread::msleep(40);
    step(home);
    EXPECT_EQ(home.getState(), 6);
    step(home);
    ASSERT_EQ(done.count(), 1);
    EXPECT_FALSE(done.at(0).at(1).toBool());

    vel.velocities = {0.0};
    home.requestStart();
    step(home);
    home.controllerFinished();
    step(home);
    EXPECT_EQ(home.getState(), 5);
    QThread::msleep(40);
    step(home);
    step(home);
    EXPECT_EQ(done.count(), 2);
    EXPECT_FALSE(home.isActive());
}

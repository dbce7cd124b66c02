// The axes manager by itself, with a stand-in driver delegate: configuration, derived limits,
// rest flags and publication, probing and parallel-move checks, free kits.
#include "config/configlist.h"
#include "machine/axesmanager.h"
#include "machine/driverdelegat.h"
#include "machine/iosignal.h"
#include "machine/machinetypes.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

MotionKitDescriptor kitNr(int nr)
{
    return MotionKitDescriptor(ModuleDescriptor(SysModuleIO, 0), nr);
}

// Kit limits and the kit list as a test sets them.
class KitLimits : public DriverDelegat
{
public:
    QHash<int, double> velocity, accel, jerk;
    QList<MotionKitDescriptor> kits{kitNr(0), kitNr(1), kitNr(2)};
    double getMotionKitVelocityLimit(const MotionKitDescriptor &k) const override { return velocity.value(k.mkNr); }
    double getMotionKitAccelLimit(const MotionKitDescriptor &k) const override { return accel.value(k.mkNr); }
    double getMotionKitJerkLimit(const MotionKitDescriptor &k) const override { return jerk.value(k.mkNr); }
    QList<MotionKitDescriptor> getMotionKitsDescriptors() const override { return kits; }
};

class AxesManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerMachineMetaTypes();
        manager.setDriverDelegat(&delegat);
    }
    Axes *axes() { return manager.getAxes(); }

    KitLimits delegat;
    AxesManager manager;
};

} // namespace

TEST_F(AxesManagerTest, ConfigurationHoldsAxesTrajectoryOutputsAndTheDereferenceSwitch)
{
    std::unique_ptr<ConfigList> node(manager.getConfig());
    ASSERT_EQ(node->childCount(), 3);
    EXPECT_EQ(node->getChild(0)->getName(), "axes");
    EXPECT_EQ(node->getChild(1)->getName(), "ExternalTrajCtrl");
    EXPECT_EQ(node->getChild(2)->getName(), "dereferenceEnable");
    EXPECT_EQ(node->getChild(2)->getValue(), "true");

    QSignalSpy changed(&manager, &AxesManager::dereferenceEnableChanged_SIG);
    ConfigList capitals(QStringLiteral("axesManager"), QString());
    capitals.addChild(new ConfigList(QStringLiteral("dereferenceEnable"), QStringLiteral("TRUE")));
    manager.setConfig(&capitals);
    EXPECT_FALSE(manager.getDereferenceEnable());
    ASSERT_EQ(changed.size(), 1);
    EXPECT_FALSE(changed.first().first().toBool());
    // Without the node, or without the key, nothing changes.
    ConfigList other(QStringLiteral("somethingElse"), QString());
    manager.setConfig(&other);
    ConfigList noKey(QStringLiteral("axesManager"), QString());
    manager.setConfig(&noKey);
    EXPECT_EQ(changed.size(), 1);
    // The disable-all switch is announced even when unchanged, and never stored.
    QSignalSpy softLimits(&manager, &AxesManager::disableAllSoftLimitsChanged_SIG);
    manager.disableAllSoftLimits_SLOT(true);
    manager.disableAllSoftLimits_SLOT(true);
    EXPECT_EQ(softLimits.size(), 2);
    std::unique_ptr<ConfigList> again(manager.getConfig());
    EXPECT_EQ(again->findChild(QStringLiteral("disableAllSoftLimits")), nullptr);
}

TEST_F(AxesManagerTest, AxisLimitsAreTheSmallestOfItsKits)
{
    manager.createAxes(3, 8);
    delegat.velocity = {{0, 100.0}, {1, 80.0}, {2, std::nan("")}};
    delegat.accel = {{0, 10.0}, {1, 20.0}};
    QSignalSpy velocity(&manager, &AxesManager::axisVelocityLimitChanged_SIG);
    axes()->setAxisMotionKit(0, kitNr(0), true);
    ASSERT_EQ(velocity.size(), 1);
    EXPECT_EQ(velocity.last().at(1).toDouble(), 100.0);
    axes()->setAxisMotionKit(0, kitNr(1), false);
    EXPECT_EQ(manager.getAxisVelocityLimit(0), 80.0);
    EXPECT_EQ(manager.getAxisAccelLimit(0), 10.0);
    EXPECT_EQ(manager.getAxisVelocityLimit(1), 0.0); // no kit
    // A kit whose limit is not a number makes the axis's limit not a number: no other kit's
    // limit passes for it.
    axes()->setAxisMotionKit(2, kitNr(1), true);
    axes()->setAxisMotionKit(2, kitNr(2), false);
    EXPECT_TRUE(std::isnan(manager.getAxisVelocityLimit(2)));
    // A kit's limit change re-announces every axis's limit.
    velocity.clear();
    manager.kitVelocityLimitChanged(kitNr(0));
    EXPECT_EQ(velocity.size(), 3);
}

TEST_F(AxesManagerTest, RestFlagsFollowTheVelocities)
{
    manager.createAxes(2, 8);
    QSignalSpy fdb(&manager, &AxesManager::zeroFdbVelChanged_SIG);
    struct Step
    {
        int axis;
        double velocity;
        bool zeroAfter;
    };
    const Step steps[] = {
            {0, 0.0005, true},  {1, 0.5, false},         {1, 0.0009, true}, {0, 0.001, false},
            {0, -0.0002, true}, {1, std::nan(""), true}, {1, 0.0, true},
    };
    // The axis refuses a velocity that is not a number and keeps its last one, so NaN changes
    // no rest flag.
    for (const Step &s : steps) {
        axes()->setAxisFdbVelocity(s.axis, s.velocity);
        EXPECT_EQ(manager.isZeroFdbVel(), s.zeroAfter) << s.axis << " " << s.velocity;
    }
    EXPECT_EQ(fdb.size(), 4);

    // Only axes that use external points keep the reference rest flag false.
    axes()->setAxisRefVelocity(0, 5.0);
    EXPECT_FALSE(manager.isZeroRefVel());
    axes()->setAxisRefVelocity(1, 1.0);
    axes()->setAxisRefVelocity(1, 0.0);
    EXPECT_TRUE(manager.isZeroRefVel()); // axis 0 does not use external points
    axes()->setAxisUseExtPoints(0, true);
    axes()->setAxisRefVelocity(1, 2.0);
    axes()->setAxisRefVelocity(1, 0.0);
    EXPECT_FALSE(manager.isZeroRefVel());
}

// Axes rebuilt (a reconnect) or removed (a disconnect) while they moved: the new axes start at
// rest but never announce their zero velocities, so the rest flags are set again with the
// rebuild, and what was published of the old axes is published again as zeros.
TEST_F(AxesManagerTest, RebuildingMovingAxesSetsTheRestFlagsAgain)
{
    for (const bool rebuild : {true, false}) {
        AxesManager m;
        m.setDriverDelegat(&delegat);
        m.createAxes(3, 8);
        m.getAxes()->setAxisUseExtPoints(1, true);
        m.getAxes()->setAxisRefVelocity(1, 25.0);
        m.getAxes()->setAxisFdbVelocity(1, 24.0);
        m.getAxes()->setAxisRefPosition(1, 40.0);
        m.publishReferenceValues();
        ASSERT_FALSE(m.isZeroRefVel());
        ASSERT_FALSE(m.isZeroFdbVel());
        ASSERT_GT(m.getResultantVelocity(), 0.0);

        QSignalSpy ref(&m, &AxesManager::zeroRefVelChanged_SIG);
        QSignalSpy fdb(&m, &AxesManager::zeroFdbVelChanged_SIG);
        QSignalSpy positions(&m, &AxesManager::refPositionChanged_SIG);
        QSignalSpy resultant(&m, &AxesManager::resultantVelChanged_SIG);
        if (rebuild)
            m.createAxes(3, 8);
        else
            m.deleteAxes();
        EXPECT_TRUE(m.isZeroRefVel()) << rebuild;
        EXPECT_TRUE(m.isZeroFdbVel()) << rebuild;
        EXPECT_EQ(m.getResultantVelocity(), 0.0) << rebuild;
        ASSERT_EQ(ref.size(), 1);
        EXPECT_TRUE(ref.first().first().toBool());
        ASSERT_EQ(fdb.size(), 1);
        EXPECT_TRUE(fdb.first().first().toBool());

        m.publishReferenceValues();
        ASSERT_EQ(positions.size(), 1) << rebuild;
        EXPECT_EQ(positions.first().first().value<Vector6>().value(1), 0.0);
        ASSERT_EQ(resultant.size(), 1) << rebuild;
        EXPECT_EQ(resultant.first().first().toDouble(), 0.0);

        // The flags work on the new axes as on the first ones.
        if (rebuild) {
            m.getAxes()->setAxisRefVelocity(2, 3.0);
            EXPECT_FALSE(m.isZeroRefVel());
        }
        // A second rebuild of resting axes announces nothing.
        m.createAxes(3, 8);
        m.createAxes(3, 8);
        m.publishReferenceValues();
        m.publishReferenceValues();
        EXPECT_EQ(ref.size(), rebuild ? 3 : 1);
    }
}

TEST_F(AxesManagerTest, PublishesPositionsAndResultantVelocityAfterAnExchange)
{
    manager.createAxes(4, 8);
    QSignalSpy positions(&manager, &AxesManager::refPositionChanged_SIG);
    QSignalSpy resultant(&manager, &AxesManager::resultantVelChanged_SIG);
    manager.publishReferenceValues();
    EXPECT_TRUE(positions.isEmpty() && resultant.isEmpty()); // nothing changed
    for (int i = 0; i < 4; ++i) {
        axes()->setAxisRefPosition(i, i + 1.0);
        axes()->setAxisRefVelocity(i, QVector<double>{3.0, 4.0, 0.0, 100.0}.at(i));
    }
    manager.publishReferenceValues();
    ASSERT_EQ(positions.size(), 1);
    const Vector6 v = positions.first().first().value<Vector6>();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(v.value(i), i < 4 ? i + 1.0 : 0.0) << i;
    ASSERT_EQ(resultant.size(), 1);
    EXPECT_DOUBLE_EQ(resultant.first().first().toDouble(), 300.0);
    EXPECT_DOUBLE_EQ(manager.getResultantVelocity(), 5.0);
    manager.publishReferenceValues();
    EXPECT_EQ(positions.size(), 1);
}

TEST_F(AxesManagerTest, ProbingAndParallelMoveRequestsAreCheckedFirst)
{
    manager.createAxes(3, 8);
    QSignalSpy finished(&manager, &AxesManager::probingFinished_SIG);
    QSignalSpy started(&manager, &AxesManager::startProbing_SIG);
    QSignalSpy velocity(&manager, &AxesManager::probingVelocityChanged_SIG);
    manager.setProbingVelocity_SLOT(100.0);
    manager.setProbingVelocity_SLOT(100.0000005);
    manager.setProbingVelocity_SLOT(std::nan(""));
    EXPECT_EQ(velocity.size(), 1);
    EXPECT_EQ(manager.getProbingVelocity(), 100.0);
    // No probe input: the check fails; a disabled axis's target becomes its position first.
    axes()->setAxisRefPosition(1, 7.5);
    axes()->setAxisEnable(0, true);
    manager.executeProbing_SLOT({1.0, 2.0, 3.0, 4.0});
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(manager.getProbingResult());
    EXPECT_EQ(manager.getProbingPosition(), (QVector<double>{1.0, 7.5, 0.0, 0.0}));

    QSignalSpy done(&manager, &AxesManager::parallelMovingComplete_SIG);
    QSignalSpy move(&manager, &AxesManager::executeParalelMove_SIG);
    axes()->setAxisUseExtPoints(1, true);
    manager.executeParalelMove(1, 5.0, 1.0);  // uses external points
    manager.executeParalelMove(3, 5.0, 1.0);  // no such axis
    manager.executeParalelMove(-1, 5.0, 1.0); // dropped without an answer
    manager.executeParalelMove(0, std::numeric_limits<double>::infinity(), 1.0);
    EXPECT_EQ(done.size(), 3);
    EXPECT_TRUE(move.isEmpty());
    manager.executeParalelMove(0, 5.0, 1.0);
    EXPECT_EQ(move.size(), 1);
    QSignalSpy tuning(&manager, &AxesManager::executeAutotuning_SIG);
    manager.executeAutotuning(3, 1.0, 1.0);
    manager.executeAutotuning(0, std::nan(""), 1.0);
    manager.executeAutotuning(0, 1.0, 2.0);
    EXPECT_EQ(tuning.size(), 1);
}

TEST_F(AxesManagerTest, FreeKitsAreThoseNoAxisUses)
{
    manager.createAxes(2, 8);
    axes()->setAxisMotionKit(1, kitNr(1), true);
    EXPECT_EQ(manager.getFreeMotionKits(), (QList<MotionKitDescriptor>{kitNr(0), kitNr(2)}));
    manager.deleteAxes();
    EXPECT_EQ(manager.getFreeMotionKits().size(), 3);
    EXPECT_EQ(manager.getAxesCount(), 0);
}

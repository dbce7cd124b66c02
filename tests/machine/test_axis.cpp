#include "config/configlist.h"
#include "machine/axes.h"
#include "machine/mpgmotioncontroller.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <thread>

namespace {

MotionKitDescriptor ipKit(int nr, int module = 0)
{
    return MotionKitDescriptor(ModuleDescriptor(SysModuleIP, module), nr);
}

// Records the kit and position signals of an axis in emission order.
class AxisRecorder
{
public:
    explicit AxisRecorder(QObject *axis)
    {
        auto *a = qobject_cast<Axis *>(axis);
        QObject::connect(a, &Axis::axisMotionKitChanged_SIG, &ctx, [this](int, MotionKitDescriptor k, bool m) {
            log << QStringLiteral("%1 %2").arg(m ? "master" : "slave").arg(k.mkNr);
        });
        QObject::connect(a, &Axis::axisMotionKitDeleted_SIG, &ctx,
                         [this](int, MotionKitDescriptor k) { log << QStringLiteral("deleted %1").arg(k.mkNr); });
        QObject::connect(a, &Axis::motionKitsHadToBeReset_SIG, &ctx, [this] { log << "reset"; });
        QObject::connect(a, &Axis::axisRefPositionChanged_SIG, &ctx,
                         [this](int, double v) { log << QStringLiteral("ref %1").arg(v); });
        QObject::connect(a, &Axis::axisFdbPositionChanged_SIG, &ctx,
                         [this](int, double v) { log << QStringLiteral("fdb %1").arg(v); });
    }
    QStringList take()
    {
        QStringList l = log;
        log.clear();
        return l;
    }
    QObject ctx;
    QStringList log;
};

QList<int> kitNumbers(const QList<MotionKitDescriptor> &kits)
{
    QList<int> nrs;
    for (const auto &k : kits)
        nrs << k.mkNr;
    return nrs;
}

} // namespace

TEST(Axis, DefaultsAndNames)
{
    Axis axis(3, 8);
    EXPECT_EQ(axis.getConfigName(), QStringLiteral("axis_3"));
    EXPECT_EQ(axis.objectName(), QStringLiteral("axis_3"));
    EXPECT_EQ(axis.getHomeOrder(), 3);
    EXPECT_DOUBLE_EQ(axis.getHomingSpeed(), 10.0);
    EXPECT_TRUE(axis.getSmartLimitEnable());
    EXPECT_TRUE(axis.getHomeWithAll());
    EXPECT_FALSE(axis.getEnable());
    EXPECT_EQ(axis.getMasterMotionKit().mkNr, -1);
    ASSERT_EQ(axis.getMpgIOSignals().size(), 2);
    EXPECT_EQ(axis.getMpgIOSignals().at(0)->getDescriptor().toString(),
              QStringLiteral("MPGMC;3->MPG encoder position;0"));
    EXPECT_EQ(axis.getMpgIOSignals().at(0)->getPortType(), PositionPort);
    EXPECT_EQ(axis.getMpgIOSignals().at(1)->getDescriptor().toString(), QStringLiteral("MPGMC;3->MPG status;0"));

    const struct
    {
        int index;
        const char *name;
    } names[] = {{0, "X"}, {5, "C"}, {6, "E0"}, {11, "E5"}, {12, "12"}, {-1, "-1"}};
    for (const auto &n : names)
        EXPECT_EQ(axisIndexToName(n.index), QLatin1String(n.name));
}

TEST(Axis, SetterAnnouncementRules)
{
    Axis axis(0, 8);
    QSignalSpy enable(&axis, &Axis::axisEnableChanged_SIG);
    QSignalSpy type(&axis, &Axis::axisTypeChanged_SIG);
    QSignalSpy after(&axis, &Axis::axisAfterHomingPositionChanged_SIG);
    QSignalSpy state(&axis, &Axis::axisStateChanged_SIG);
    QSignalSpy ref(&axis, &Axis::axisRefPositionChanged_SIG);

    axis.setEnable(false); // always announced
    axis.setEnable(false);
    EXPECT_EQ(enable.count(), 2);
    axis.setType(axLinear); // on change only
    axis.setType(axAngular);
    EXPECT_EQ(type.count(), 1);
    axis.setAfterHomingPosition(0.000005);
    axis.setAfterHomingPosition(0.5);
    EXPECT_EQ(after.count(), 1);
    axis.setAxisState(axRun);
    axis.setAxisState(axRun);
    EXPECT_EQ(state.count(), 1);

    const struct
    {
        double stored;
        double value;
        bool announced;
        double held;
    } refs[] = {
            {0.5, 5e-11, true, 0.0}, // a tiny value is exactly zero, and reaching zero is news
            {0.0, 5e-11, false, 0.0},      {0.5, 0.500004, false, 0.5},
            {0.5, 0.50002, true, 0.50002}, {1e-11, 0.0, false, 1e-11}, // a stored tiny value counts as zero already
    };
    for (const auto &r : refs) {
        Axis a(1, 8);
        if (r.stored > 1e-10)
            a.setRefPosition(r.stored);
        QSignalSpy spy(&a, &Axis::axisRefPositionChanged_SIG);
        a.setRefPosition(r.value);
        EXPECT_EQ(spy.count(), r.announced ? 1 : 0) << r.stored << " -> " << r.value;
        if (r.stored > 1e-10) {
            EXPECT_DOUBLE_EQ(a.getRefPosition(), r.held);
        }
    }
}

// The homing cycle moves at the speed in the homing direction: a negative speed is refused and
// the speed in force announced again, so that an editor shows it (a value that is no finite
// number is refused silently, as by every number setter).
TEST(Axis, HomingSpeedRefusesNegativeValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double value;
        double kept;
        int announcements;
    } cases[] = {
            {25.0, 25.0, 1}, {0.0, 0.0, 1}, {-0.0, 0.0, 1}, {-5.0, 10.0, 1}, {-1e-9, 10.0, 1}, {-inf, 10.0, 0},
    };
    for (const auto &c : cases) {
        Axis axis(0, 8);
        ASSERT_DOUBLE_EQ(axis.getHomingSpeed(), 10.0);
        QSignalSpy speed(&axis, &Axis::axisHomingSpeedChanged_SIG);
        axis.setHomingSpeed(c.value);
        EXPECT_DOUBLE_EQ(axis.getHomingSpeed(), c.kept) << c.value;
        EXPECT_FALSE(std::signbit(axis.getHomingSpeed())) << c.value;
        ASSERT_EQ(speed.count(), c.announcements) << c.value;
        if (c.announcements) {
            EXPECT_DOUBLE_EQ(speed.first().at(1).toDouble(), c.kept) << c.value;
        }
    }
    // Nor does a profile's negative speed take.
    Axis axis(0, 8);
    ConfigList axes(QStringLiteral("axes"));
    auto *node = new ConfigList(QStringLiteral("axis_0"));
    axes.addChild(node);
    node->addChild(new ConfigList(QStringLiteral("homingSpeed"), QStringLiteral("-20")));
    axis.setConfig(&axes);
    EXPECT_DOUBLE_EQ(axis.getHomingSpeed(), 10.0);
}

TEST(Axis, MotionKitListOrderAndSignals)
{
    Axis axis(2, 8);
    AxisRecorder rec(&axis);
    const struct
    {
        const char *step;
        std::function<void()> action;
        QStringList expected;
        QList<int> kits;
    } steps[] = {
            {"first kit becomes master", [&] { axis.setMotionKit(ipKit(1), false); }, {"master 1", "reset"}, {1}},
            {"B as master over A",
             [&] { axis.setMotionKit(ipKit(2), true); },
             {"slave 1", "master 2", "reset"},
             {2, 1}},
            {"slave appended", [&] { axis.setMotionKit(ipKit(3), false); }, {"slave 3", "reset"}, {2, 1, 3}},
            {"current master again as slave",
             [&] { axis.setMotionKit(ipKit(2), false); },
             {"deleted 2", "master 1", "reset", "slave 2", "reset"},
             {1, 3, 2}},
            {"delete unknown kit", [&] { axis.deleteMotionKit(ipKit(7)); }, {}, {1, 3, 2}},
            {"delete a slave", [&] { axis.deleteMotionKit(ipKit(3)); }, {"deleted 3", "master 1", "reset"}, {1, 2}},
    };
    for (const auto &s : steps) {
        s.action();
        EXPECT_EQ(rec.take(), s.expected) << s.step;
        EXPECT_EQ(kitNumbers(axis.getMotionKits()), s.kits) << s.step;
    }
    EXPECT_EQ(axis.getMasterMotionKit().mkNr, 1);

    // Removing all kits zeroes the live values once the list is empty.
    axis.setRefPosition(4.0);
    axis.setFdbPosition(3.0);
    rec.take();
    axis.removeAllMotionKits();
    EXPECT_EQ(rec.take(),
              (QStringList{"deleted 1", "master 2", "reset", "deleted 2", "reset", "ref 0", "fdb 0", "reset"}));
    EXPECT_TRUE(axis.getMotionKits().isEmpty());
    axis.removeAllMotionKits();
    EXPECT_EQ(rec.take(), QStringList{"reset"});
}

TEST(Axis, ConfigurationReadingRules)
{
    Axis axis(0, 4);
    axis.setMotionKit(ipKit(0), true);
    axis.setRefPosition(2.0);

    ConfigList axes(QStringLiteral("axes"));
    auto *node = new ConfigList(QStringLiteral("axis_0"));
    axes.addChild(node);
    node->addChild(new ConfigList(QStringLiteral("type"), QStringLiteral("Angular")));
    node->addChild(new ConfigList(QStringLiteral("enable"), QStringLiteral("True")));
    node->addChild(new ConfigList(QStringLiteral("dispRotAxis"), QStringLiteral("minus2Pi_2Pi")));
    node->addChild(new ConfigList(QStringLiteral("homeOrder"), QStringLiteral("x")));
    node->addChild(new ConfigList(QStringLiteral("posLimitPlus"), QStringLiteral("12.5")));
    node->addChild(new ConfigList(QStringLiteral("posLimitMinus"), QStringLiteral("nope")));
    node->addChild(new ConfigList(QStringLiteral("homeOffset"), QStringLiteral("nan")));
    node->addChild(new ConfigList(QStringLiteral("homingSpeed"), QStringLiteral("inf")));
    node->addChild(new ConfigList(QStringLiteral("homingDirection"), QStringLiteral("negative")));

    QSignalSpy deleted(&axis, &Axis::axisMotionKitDeleted_SIG);
    axis.setConfig(&axes);
    EXPECT_EQ(axis.getType(), axAngular);
    EXPECT_FALSE(axis.getEnable());
    EXPECT_EQ(axis.getDispRotAxis(), dispRotMinus2Pi2Pi);
    EXPECT_EQ(axis.getHomeOrder(), 0);
    EXPECT_DOUBLE_EQ(axis.getPosLimitPlus(), 12.5);
    EXPECT_DOUBLE_EQ(axis.getPosLimitMinus(), 0.0);
    EXPECT_DOUBLE_EQ(axis.getHomeOffset(), 0.0);
    EXPECT_DOUBLE_EQ(axis.getHomingSpeed(), 10.0);
    EXPECT_EQ(axis.getHomingDirection(), 1); // only exact "NEGATIVE" is negative
    // Loading detaches every kit even without a motionKits node; positions drop to zero.
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_TRUE(axis.getMotionKits().isEmpty());
    EXPECT_DOUBLE_EQ(axis.getRefPosition(), 0.0);

    node->getChild(0)->setValue(QStringLiteral("rotary"));
    axis.setConfig(node);
    EXPECT_EQ(axis.getType(), axLinear);

    // Kit children: bad names, kit numbers at or above the limit and unreadable kits are skipped.
    auto *kits = new ConfigList(QStringLiteral("motionKits"));
    node->addChild(kits);
    const struct
    {
        const char *name;
        int nr;
    } children[] = {{"mk_1", 2}, {"mk_0", 1}, {"mk_x", 3}, {"mk_2", 4}, {"kit_3", 0}, {"mk_3", -2}};
    for (const auto &c : children) {
        auto *child = new ConfigList(QString::fromLatin1(c.name));
        if (c.nr != -2)
            child->addChild(ipKit(c.nr).getConfig());
        kits->addChild(child);
    }
    axis.setConfig(node);
    EXPECT_EQ(kitNumbers(axis.getMotionKits()), (QList<int>{1, 2}));
}

TEST(Axes, ForwardersRangeAndRelays)
{
    Axes axes;
    axes.setConfig(nullptr);
    EXPECT_EQ(axes.getAxesCount(), 0);
    axes.setAxesCount(12, 8);
    QSignalSpy enable(&axes, &Axes::axisEnableChanged_SIG);
    QSignalSpy kitChanged(&axes, &Axes::axisMotionKitChanged_SIG);

    for (int bad : {-1, 12}) {
        axes.setAxisEnable(bad, true);
        axes.setAxisMotionKit(bad, ipKit(0), true);
        EXPECT_FALSE(axes.getAxisEnable(bad));
        EXPECT_DOUBLE_EQ(axes.getAxisHomingSpeed(bad), 0.0);
        EXPECT_EQ(axes.getAxisHomingState(bad), hmError);
        EXPECT_EQ(axes.getAxisHomingStatusUnlocked(bad), hsNotHomed);
        EXPECT_TRUE(axes.getAxisMotionKits(bad).isEmpty());
        EXPECT_EQ(axes.getAxisMasterMotionKit(bad).mkNr, -1);
    }
    EXPECT_EQ(enable.count(), 0);
    EXPECT_EQ(kitChanged.count(), 0);

    axes.setAxisEnable(11, true);
    ASSERT_EQ(enable.count(), 1);
    EXPECT_EQ(enable.at(0).at(0).toInt(), 11);
    EXPECT_TRUE(axes.getAxisEnable(11));
    EXPECT_DOUBLE_EQ(axes.getAxisHomingSpeed(4), 10.0);

    // Replacing the axes keeps listeners on the collection receiving the new axes' signals.
    axes.setAxesCount(12, 8);
    EXPECT_FALSE(axes.getAxisEnable(11));
    axes.setAxisEnable(5, true);
    EXPECT_EQ(enable.count(), 2);
    EXPECT_EQ(axes.findChildren<Axis *>().size(), 12);

    axes.setAxisMotionKit(0, ipKit(0), true);
    axes.setAxisMotionKit(1, ipKit(0), true);
    EXPECT_EQ(kitChanged.count(), 2);
    axes.deleteMotionKit(ipKit(0));
    EXPECT_TRUE(axes.getAxisMotionKits(0).isEmpty());
    EXPECT_TRUE(axes.getAxisMotionKits(1).isEmpty());

    // IO signals of the handwheel motion controllers.
    EXPECT_EQ(axes.getAllMpgIOSignals().size(), 24);
    const IOPinDescriptor pin(IOPortDescriptor(ModuleDescriptor(SysModuleENC, 0), PositionPort, InputPort), 1);
    QSignalSpy io(&axes, &Axes::ioSignalChanged_SIG);
    axes.setIOSignal(IOSignalDescriptor(QStringLiteral("MPGMC;4->MPG encoder position;0")), pin, false);
    EXPECT_EQ(io.count(), 1);
    EXPECT_TRUE(axes.isIOPinInUse(pin));
    EXPECT_TRUE(axes.getAxis(4)->isIOPinInUse(pin));
    EXPECT_FALSE(axes.getAxis(3)->isIOPinInUse(pin));
}

TEST(Axes, ConfigurationRoundTripsThroughTheProfileFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Axes axes;
    axes.setAxesCount(12, 8);
    axes.setAxisType(0, axLinear);
    axes.setAxisEnable(0, true);
    axes.setAxisPosLimitPlus(0, 266.6666667);
    axes.setAxisPosLimitMinus(0, -0.1);
    axes.setAxisHomeOffset(1, 1e-7);
    axes.setAxisHomingSpeed(1, 12345.678901);
    axes.setAxisAfterHomingPosition(2, -3.25);
    axes.setAxisHomingDirection(2, 1);
    axes.setAxisHomeOrder(3, 7);
    axes.setAxisType(3, axAngular);
    axes.setAxisDispRotAxis(3, dispRotZero2Pi);
    axes.setAxisShortestWay(3, true);
    axes.setAxisDisableLimitsWhileHoming(4, true);
    axes.setAxisMotionKit(5, ipKit(2), true);
    axes.setAxisMotionKit(5, MotionKitDescriptor(ModuleDescriptor(SysModuleDRV, 1), 0), false);
    axes.setIOSignal(IOSignalDescriptor(QStringLiteral("MPGMC;6->MPG status;0")),
                     IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, OutputPort), 9),
                     true);

    ConfigList root(QStringLiteral("Engine"));
    root.addChild(axes.getConfig());
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    ASSERT_TRUE(root.write(path));

    ConfigList loaded(QStringLiteral("Engine"));
    ASSERT_TRUE(loaded.read(path));
    Axes back;
    back.setAxesCount(12, 8);
    back.setConfig(&loaded);

    std::unique_ptr<ConfigList> a(axes.getConfig()), b(back.getConfig());
    std::function<void(const ConfigList *, const ConfigList *, QString)> same
            = [&](const ConfigList *x, const ConfigList *y, QString where) {
                  where += QLatin1Char('/') + x->getName();
                  ASSERT_EQ(x->getName(), y->getName()) << where.toStdString();
                  EXPECT_EQ(x->getValue(), y->getValue()) << where.toStdString();
                  ASSERT_EQ(x->childCount(), y->childCount()) << where.toStdString();
                  for (int i = 0; i < x->childCount(); ++i)
                      same(x->getChild(i), y->getChild(i), where);
              };
    same(a.get(), b.get(), QString());
    EXPECT_DOUBLE_EQ(back.getAxisPosLimitPlus(0), 266.6666667);
    EXPECT_DOUBLE_EQ(back.getAxisHomeOffset(1), 1e-7);
    EXPECT_EQ(back.getAxisDispRotAxis(3), dispRotZero2Pi);
    EXPECT_EQ(back.getAxisMotionKits(5).size(), 2);
    EXPECT_EQ(back.getAxisMasterMotionKit(5).mkNr, 2);
    EXPECT_TRUE(back.getAxis(6)->getMpgIOSignals().at(1)->isInverted());

    // Children for axes that do not exist, or with bad names, are skipped.
    ConfigList extra(QStringLiteral("axes"));
    auto *a12 = new ConfigList(QStringLiteral("axis_12"));
    a12->addChild(new ConfigList(QStringLiteral("enable"), QStringLiteral("true")));
    extra.addChild(a12);
    auto *bad = new ConfigList(QStringLiteral("axis_x"));
    bad->addChild(new ConfigList(QStringLiteral("enable"), QStringLiteral("true")));
    extra.addChild(bad);
    QSignalSpy enable(&back, &Axes::axisEnableChanged_SIG);
    back.setConfig(&extra);
    EXPECT_EQ(enable.count(), 0);
}

// The controller's thread changes an axis's kits while the planner's side reads them: every list
// read is whole and stays the reader's own after the axis drops or replaces a kit.
TEST(Axes, KitListsReadWhileAnotherThreadChangesThem)
{
    Axes axes;
    axes.setAxesCount(2, 0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int n = 0; n < 3000; ++n) {
            axes.setAxisMotionKit(0, ipKit(n % 4), n % 2 == 0);
            if (n % 3 == 0)
                axes.deleteMotionKit(ipKit((n + 1) % 4));
        }
        done = true;
    });
    int reads = 0;
    while (!done || reads == 0) {
        const QList<MotionKitDescriptor> kits = axes.getAxisMotionKits(0);
        for (const MotionKitDescriptor &k : kits) {
            EXPECT_GE(k.mkNr, 0);
            EXPECT_LT(k.mkNr, 4);
        }
        // No kit twice: a change is never seen half made.
        for (int i = 0; i < kits.size(); ++i) {
            for (int j = i + 1; j < kits.size(); ++j)
                EXPECT_FALSE(kits.at(i) == kits.at(j));
        }
        ++reads;
    }
    writer.join();
}

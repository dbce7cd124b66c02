/*
 * Pins down the behaviour of MotionKit through its public setters, getters, signals and
 * configuration tree. Most tests build a kit for kKit, attach a KitRecorder, call setters and
 * compare the recorded lines exactly, so a missing, extra or reordered announcement fails just as
 * a wrong value does. A recorder hears only what is emitted after its construction, and take()
 * empties it, so each comparison covers only the calls since the last one. The configuration tests
 * export a kit with getConfig(), edit or re-parent the tree, and load it into a second kit with
 * the same descriptor, because the node is matched by the kit's name.
 */
#include "config/configlist.h"
#include "diagnostics/diagregistry.h"
#include "machine/motionkit.h"

#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

// Shared identity of nearly all kits here. The recorder compares descriptors with it, so a kit
// built with another descriptor would fail inside the recorder's handlers. Kit number 0 also gives
// the node name motionKit_0 used in the configuration tests.
const MotionKitDescriptor kKit(ModuleDescriptor(SysModuleIP, 0), 0);

// Every change signal of a kit as "name=value" lines, in emission order.
class KitRecorder
{
public:
    // The connected lambdas capture this, so a recorder has to stay where it was built. Declare it
    // after the kit it watches: it is then destroyed first, and its connections end with ctx.
    explicit KitRecorder(MotionKit *kit)
    {
        // Builds a handler that remembers its label. Only the pointer n is captured, which works
        // because the labels are string literals. Values are printed with arg()'s default of six
        // significant digits, so the float 0.123f widened to double still reads "0.123" in the
        // expected lists.
        auto d = [this](const char *n) {
            return [this, n](MotionKitDescriptor k, double v) {
                log << QStringLiteral("%1=%2").arg(QLatin1String(n)).arg(v);
                EXPECT_TRUE(k == kKit);
            };
        };
        // Same scheme for integer values, but without the descriptor check.
        auto i = [this](const char *n) {
            return [this, n](MotionKitDescriptor, int v) {
                log << QStringLiteral("%1=%2").arg(QLatin1String(n)).arg(v);
            };
        };
        QObject::connect(kit, &MotionKit::motionKitVelocityLimitChanged_SIG, &ctx, d("velocityLimit"));
        QObject::connect(kit, &MotionKit::motionKitAccelLimitChanged_SIG, &ctx, d("accelLimit"));
        QObject::connect(kit, &MotionKit::motionKitJerkLimitChanged_SIG, &ctx, d("jerkLimit"));
        QObject::connect(kit, &MotionKit::motionKitStepsPerUnitChanged_SIG, &ctx, d("stepsPerUnit"));
        QObject::connect(kit, &MotionKit::motionKitSlaveCorrectionChanged_SIG, &ctx, d("slaveCorrection"));
        QObject::connect(kit, &MotionKit::motionKitStepsBetweenIndexesChanged_SIG, &ctx, d("stepsBetweenIndexes"));
        // The forbidden and warning windows log as plain F and W, the same letters as the result
        // columns in IndexWindowsStayOrdered.
        QObject::connect(kit, &MotionKit::motionKitHomeSurroundIndexForbidenChanged_SIG, &ctx, d("F"));
        QObject::connect(kit, &MotionKit::motionKitHomeSurroundIndexWarningChanged_SIG, &ctx, d("W"));
        QObject::connect(kit, &MotionKit::motionKitBacklashAmountChanged_SIG, &ctx, d("backlash"));
        QObject::connect(kit, &MotionKit::motionKitOutZeroOffsetChanged_SIG, &ctx, d("outZeroOffset"));
        QObject::connect(kit, &MotionKit::motionKitRefPositionChanged_SIG, &ctx, d("refPosition"));
        QObject::connect(kit, &MotionKit::motionKitFollowingErrorChanged_SIG, &ctx, d("followingError"));
        QObject::connect(kit, &MotionKit::motionKitDirectionChanged_SIG, &ctx, i("direction"));
        QObject::connect(kit, &MotionKit::motionKitEncoderDirectionChanged_SIG, &ctx, i("encoderDirection"));
        QObject::connect(kit, &MotionKit::motionKitEnableDelayChanged_SIG, &ctx, i("enableDelay"));
        QObject::connect(kit, &MotionKit::motionKitResetDurationChanged_SIG, &ctx, i("resetDuration"));
        // A bool is printed as 0 or 1, hence "stepPolarNeg=0" in the expectations.
        QObject::connect(kit, &MotionKit::motionKitStepPolarNegChanged_SIG, &ctx,
                         [this](MotionKitDescriptor, bool v) { log << QStringLiteral("stepPolarNeg=%1").arg(v); });
        QObject::connect(
                kit, &MotionKit::motionKitHomeOffToIndexChanged_SIG, &ctx,
                [this](MotionKitDescriptor, uint32_t v) { log << QStringLiteral("homeOffToIndex=%1").arg(v); });
        QObject::connect(kit, &MotionKit::motionKitPidSettingsChanged_SIG, &ctx,
                         [this](MotionKitDescriptor, PIDRegSettings p) {
                             // Only Kp and the alarm threshold are printed. A change in another
                             // gain still adds a line, but the line does not show which gain
                             // moved.
                             log << QStringLiteral("pid=%1/%2").arg(double(p.Kp)).arg(p.alarmTh);
                         });
        // This signal carries no descriptor. It is logged among the values so that tests can check
        // its place right after the setting that caused it.
        QObject::connect(kit, &MotionKit::motionKitsHadToBeReset_SIG, &ctx, [this] { log << "reset"; });
    }
    // Hands over the lines gathered so far and starts afresh, so the next comparison sees only
    // later emissions.
    QStringList take()
    {
        QStringList l = log;
        log.clear();
        return l;
    }
    // Context object of every connection: when it is destroyed Qt drops them, and a kit that
    // outlives the recorder no longer calls into it.
    QObject ctx;
    QStringList log;
};

} // namespace

// Uses module 1 with kit 3 so the two numbers cannot be confused: the name motionKit_3 follows the
// kit number, not the module number.
TEST(MotionKit, DefaultsNameAndSignals)
{
    MotionKit kit(MotionKitDescriptor(ModuleDescriptor(SysModuleIO, 1), 3));
    EXPECT_EQ(kit.getConfigName(), QStringLiteral("motionKit_3"));
    EXPECT_EQ(kit.objectName(), QStringLiteral("motionKit_3"));
    EXPECT_DOUBLE_EQ(kit.getVelocityLimit(), 100);
    EXPECT_DOUBLE_EQ(kit.getAccelLimit(), 1500);
    EXPECT_DOUBLE_EQ(kit.getJerkLimit(), 50000);
    EXPECT_DOUBLE_EQ(kit.getStepsPerUnit(), 1000);
    EXPECT_EQ(kit.getEnableDelay(), 50);
    EXPECT_EQ(kit.getResetDuration(), 150);
    EXPECT_DOUBLE_EQ(kit.getStepsBetweenIndexes(), 10000);
    EXPECT_DOUBLE_EQ(kit.getHomeSurroundIndexForbiden(), 0.05);
    EXPECT_DOUBLE_EQ(kit.getHomeSurroundIndexWarning(), 0.07);
    EXPECT_FLOAT_EQ(kit.getPidSettings().Kp, 1e-5f);
    EXPECT_EQ(kit.getPidSettings().alarmTh, 10000);
    EXPECT_FLOAT_EQ(kit.getPidSettings().outLimit, 1.0f);
    // A fresh kit reports 1 while saying that the frequency is not known, so code has to ask
    // isMaxOutFreqKnown() instead of testing the number for zero.
    EXPECT_EQ(kit.getMaxOutFreq(), 1u);
    EXPECT_FALSE(kit.isMaxOutFreqKnown());
    // The kit's PID defaults are its own: a bare PIDRegSettings has Kp 0 and alarm threshold 1,
    // whereas a new kit starts with 1e-5 and 10000.
    const PIDRegSettings plain;
    EXPECT_EQ(plain.alarmTh, 1);
    EXPECT_FLOAT_EQ(plain.Kp, 0.0f);

    // Rows stand in the order of getIOSignals(), and the loop pairs them by position, so a signal
    // added or moved in the kit needs the same change here.
    const struct
    {
        const char *name;
        IOFunctionId function;
        IOPortDir dir;
        // Compared with a bool, so 1 stands for true; just the home and index signals are tied to
        // the kit's own module.
        int ownModule;
    } signalsTable[] = {
            {"limitPlusIOSignal", iofnLimitP, InputPort, 0},  {"limitMinusIOSignal", iofnLimitN, InputPort, 0},
            {"homeIOSignal", iofnHome, InputPort, 1},         {"indexIOSignal", iofnIndex, InputPort, 1},
            {"errorIOSignal", iofnDriveFault, InputPort, 0},  {"enableIOSignal", iofnDriveEnable, OutputPort, 0},
            {"resetIOSignal", iofnDriveReset, OutputPort, 0},
    };
    const QList<IOSignal *> sigs = kit.getIOSignals();
    // Fatal on purpose: the loop and the checks after it index the list directly and would read
    // past its end if it were shorter.
    ASSERT_EQ(sigs.size(), 7);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(sigs[k]->getConfigName(), QLatin1String(signalsTable[k].name));
        EXPECT_EQ(sigs[k]->getDescriptor().functionId, signalsTable[k].function);
        EXPECT_EQ(sigs[k]->getDescriptor().index, 0);
        EXPECT_EQ(sigs[k]->getPortType(), DigitalPort);
        EXPECT_EQ(sigs[k]->getPortDirection(), signalsTable[k].dir);
        EXPECT_EQ(sigs[k]->isOwnModuleOnly(), signalsTable[k].ownModule);
    }
    // Text form of a signal: module type and number, "mkit" with the kit number, then after the
    // arrow the function and its index. setIOSignal() is given the same form below.
    EXPECT_EQ(sigs[0]->getDescriptor().toString(), QStringLiteral("IO;1;mkit;3->Limit++;0"));
    // Pointer comparison: the named getters return the very objects from the list, not copies.
    EXPECT_EQ(kit.getHomeIOSignal(), sigs[2]);
    EXPECT_EQ(kit.getIndexIOSignal(), sigs[3]);

    // Binding by text reaches exactly one signal and is relayed by the kit.
    QSignalSpy changed(&kit, &MotionKit::ioSignalChanged_SIG);
    // The pin lies on IO module 1, the kit's own module, in keeping with the own-module mark on
    // the home signal.
    const IOPinDescriptor pin(IOPortDescriptor(ModuleDescriptor(SysModuleIO, 1), DigitalPort, InputPort), 2);
    // The last argument is the inversion flag, read back through isInverted() below.
    kit.setIOSignal(IOSignalDescriptor(QStringLiteral("IO;1;mkit;3->Home;0")), pin, true);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(kit.isIOPinInUse(pin));
    EXPECT_TRUE(kit.getHomeIOSignal()->isInverted());
    // Resetting the signal releases its pin, so isIOPinInUse() turns false again.
    kit.resetIOSignal(kit.getHomeIOSignal()->getDescriptor());
    EXPECT_FALSE(kit.isIOPinInUse(pin));
}

// One kit goes through all steps, so every row depends on the state left by the rows before it.
// "steps between indexes again", for example, is silent because -5 is limited to 1, the value the
// previous row already stored. Inserting or moving a row can change the expectations of later
// ones.
TEST(MotionKit, SetterClampsAndAnnouncements)
{
    MotionKit kit(kKit);
    KitRecorder rec(&kit);
    const struct
    {
        const char *step;
        std::function<void()> action;
        // Full, ordered list of announcements; empty means silent. Setters differ here: an
        // unchanged direction emits nothing, whereas enable delay 50 is announced again although
        // 50 is the default. Steps per unit repeats its value too, but "reset" follows only a real
        // change.
        QStringList expected;
    } steps[] = {
            {"velocity 0", [&] { kit.setVelocityLimit(0); }, {"velocityLimit=0.02"}},
            {"accel 0.3", [&] { kit.setAccelLimit(0.3); }, {"accelLimit=0.51"}},
            {"jerk 1", [&] { kit.setJerkLimit(1); }, {"jerkLimit=2"}},
            {"steps 0", [&] { kit.setStepsPerUnit(0); }, {"stepsPerUnit=0.001", "reset"}},
            {"steps unchanged", [&] { kit.setStepsPerUnit(0.001); }, {"stepsPerUnit=0.001"}},
            {"slave correction high", [&] { kit.setSlaveCorrection(250); }, {"slaveCorrection=100"}},
            {"slave correction low", [&] { kit.setSlaveCorrection(-250); }, {"slaveCorrection=-100"}},
            {"enable delay always", [&] { kit.setEnableDelay(50); }, {"enableDelay=50"}},
            {"direction unchanged", [&] { kit.setDirection(0); }, {}},
            {"direction reversed", [&] { kit.setDirection(1); }, {"direction=1", "reset"}},
            {"encoder direction", [&] { kit.setEncoderDirection(1); }, {"encoderDirection=1", "reset"}},
            {"steps between indexes 0", [&] { kit.setStepsBetweenIndexes(0); }, {"stepsBetweenIndexes=1"}},
            {"steps between indexes again", [&] { kit.setStepsBetweenIndexes(-5); }, {}},
            {"backlash negative from 0", [&] { kit.setBacklashAmount(-1); }, {"backlash=0"}},
            {"backlash 0.5", [&] { kit.setBacklashAmount(0.5); }, {"backlash=0.5"}},
            {"backlash tiny change", [&] { kit.setBacklashAmount(0.500005); }, {}},
            {"backlash negative from 0.5", [&] { kit.setBacklashAmount(-1); }, {"backlash=0"}},
            {"polarity always", [&] { kit.setStepPolarNeg(false); }, {"stepPolarNeg=0"}},
            {"ref position", [&] { kit.setRefPosition(2.5); }, {"refPosition=2.5"}},
            {"ref position unchanged", [&] { kit.setRefPosition(2.5); }, {}},
            {"zero offset", [&] { kit.setOutZeroOffset(0.25); }, {"outZeroOffset=0.25"}},
            {"zero offset unchanged", [&] { kit.setOutZeroOffset(0.25); }, {}},
            {"home off to index", [&] { kit.setHomeOffToIndex(7); }, {"homeOffToIndex=7"}},
            {"home off to index unchanged", [&] { kit.setHomeOffToIndex(7); }, {}},
            {"pid tiny change",
             [&] {
                 PIDRegSettings p = kit.getPidSettings();
                 // A float near 1e-5 can hold this step, so the silence comes from the setter's
                 // tolerance and not from rounding. The next row confirms that the tiny change was
                 // not stored: it prints Kp as 1e-05, where a stored one would show 1.0001e-05.
                 p.Kp += 1e-9f;
                 kit.setPidSettings(p);
             },
             {}},
            {"pid alarm change",
             [&] {
                 PIDRegSettings p = kit.getPidSettings();
                 p.alarmTh = 20;
                 kit.setPidSettings(p);
             },
             {"pid=1e-05/20"}},
            {"autotuned pid is silent", [&] { kit.setAutotunedPid(2, 3, 4, 5, 6); }, {}},
            {"max out freq is silent", [&] { kit.setMaxOutFreq(100); }, {}},
    };
    // Rows run in table order, and the step name in the failure text tells which one broke.
    for (const auto &s : steps) {
        s.action();
        EXPECT_EQ(rec.take(), s.expected) << s.step;
    }
    // The five autotune arguments 2, 3, 4, 5, 6 land in Kp, Ki, Kff0, Kff1 and alarmTh. Kd and
    // outLimit have no argument and read 0 and 1 afterwards.
    const PIDRegSettings tuned = kit.getPidSettings();
    EXPECT_FLOAT_EQ(tuned.Kp, 2);
    EXPECT_FLOAT_EQ(tuned.Ki, 3);
    EXPECT_FLOAT_EQ(tuned.Kd, 0);
    EXPECT_FLOAT_EQ(tuned.Kff0, 4);
    EXPECT_FLOAT_EQ(tuned.Kff1, 5);
    EXPECT_FLOAT_EQ(tuned.outLimit, 1);
    EXPECT_EQ(tuned.alarmTh, 6);
}

// The enable delay and the reset duration go to the controller as 16-bit fields: a value the
// field cannot hold is refused (kept, not announced) rather than sent wrapped, from a setter and
// from a configuration file alike.
TEST(MotionKit, EnableDelayAndResetDurationStayWithinTheirSixteenBitFields)
{
    // The accepted range is 0 to 65535 inclusive, with rows on both sides of each end. Cut to 16
    // bits, 65536 would become 0, 70000 would become 4464 and -1 would become 65535.
    const struct
    {
        int value;
        bool taken;
    } cases[] = {{0, true},
                 {65535, true},
                 {1234, true},
                 {65536, false},
                 {-1, false},
                 {70000, false},
                 {std::numeric_limits<int>::max(), false},
                 {std::numeric_limits<int>::min(), false}};
    for (const auto &c : cases) {
        MotionKit kit(kKit);
        // 77 and 88 differ from the defaults 50 and 150, so a refused value that wrongly restored
        // the default would be noticed. They are set before the recorder exists and therefore do
        // not appear in its log.
        kit.setEnableDelay(77);
        kit.setResetDuration(88);
        KitRecorder rec(&kit);
        kit.setEnableDelay(c.value);
        kit.setResetDuration(c.value);
        EXPECT_EQ(kit.getEnableDelay(), c.taken ? c.value : 77) << c.value;
        EXPECT_EQ(kit.getResetDuration(), c.taken ? c.value : 88) << c.value;
        const QStringList announced = c.taken ? QStringList{QStringLiteral("enableDelay=%1").arg(c.value),
                                                            QStringLiteral("resetDuration=%1").arg(c.value)}
                                              : QStringList{};
        EXPECT_EQ(rec.take(), announced) << c.value;

        // The same value read back from a saved configuration.
        std::unique_ptr<ConfigList> root(new ConfigList(QStringLiteral("root"), QString()));
        // The kit never holds a refused value, so its exported tree would carry 77 and 88.
        // Overwriting the two texts is what brings a number such as 70000 to setConfig().
        ConfigList *node = kit.getConfig();
        for (int i = 0; i < node->childCount(); ++i) {
            ConfigList *leaf = node->getChild(i);
            if (leaf->getName() == QLatin1String("enableDelay") || leaf->getName() == QLatin1String("resetDuration"))
                leaf->setValue(QString::number(c.value));
        }
        root->addChild(node);
        MotionKit loaded(kKit);
        loaded.setEnableDelay(77);
        loaded.setResetDuration(88);
        // setConfig() receives the parent and finds the kit's node beneath it by name. Refused
        // texts must leave the 77 and 88 set just above.
        loaded.setConfig(root.get());
        EXPECT_EQ(loaded.getEnableDelay(), c.taken ? c.value : 77) << "from configuration:" << c.value;
        EXPECT_EQ(loaded.getResetDuration(), c.taken ? c.value : 88) << "from configuration:" << c.value;
    }
}

// Rule kept by both setters: forbidden stays within 0.02 to 0.1, and warning stays between
// forbidden and 0.15. Asking for forbidden 0.2 gives 0.1, and since the warning default 0.07 is
// now too small, it is raised to 0.1 and announced before the forbidden window.
TEST(MotionKit, IndexWindowsStayOrdered)
{
    const struct
    {
        const char *step;
        // Any negative number means that the setter is not called; 0.0 is a real request and is
        // limited to 0.02.
        double forbidden; // < 0: not set
        double warning;   // < 0: not set
        QStringList expected;
        double F, W;
    } cases[] = {
            {"forbidden 0.2 from defaults", 0.2, -1, {"W=0.1", "F=0.1"}, 0.1, 0.1},
            {"forbidden 0.01 is limited", 0.01, -1, {"F=0.02"}, 0.02, 0.07},
            {"forbidden at default but limited", 0.0, -1, {"F=0.02"}, 0.02, 0.07},
            {"warning below forbidden", -1, 0.01, {"W=0.05"}, 0.05, 0.05},
            {"warning above 0.15", -1, 0.5, {"W=0.15"}, 0.05, 0.15},
            {"warning unchanged", -1, 0.07, {}, 0.05, 0.07},
            {"forbidden unchanged", 0.05, -1, {}, 0.05, 0.07},
    };
    for (const auto &c : cases) {
        MotionKit kit(kKit);
        // Preset before the recorder is attached, so that the kit already holds the lower limit.
        // The request 0.0 then yields 0.02 again and is still announced, unlike a request equal to
        // the stored value, which stays silent.
        if (c.step == QLatin1String("forbidden at default but limited"))
            kit.setHomeSurroundIndexForbiden(0.02);
        KitRecorder rec(&kit);
        if (c.forbidden >= 0)
            kit.setHomeSurroundIndexForbiden(c.forbidden);
        if (c.warning >= 0)
            kit.setHomeSurroundIndexWarning(c.warning);
        EXPECT_EQ(rec.take(), c.expected) << c.step;
        EXPECT_DOUBLE_EQ(kit.getHomeSurroundIndexForbiden(), c.F) << c.step;
        EXPECT_DOUBLE_EQ(kit.getHomeSurroundIndexWarning(), c.W) << c.step;
    }
}

// The velocity cap follows from the output frequency and the steps per unit: at frequency 100000
// it is 98.9 for 1000 steps, and it halves to 49.45 for 2000. It is applied by the velocity and
// steps setters, not by setMaxOutFreq().
TEST(MotionKit, OutputFrequencyCapsTheVelocityLimit)
{
    {
        MotionKit kit(kKit);
        KitRecorder rec(&kit);
        kit.setVelocityLimit(500); // no frequency known yet: held unchanged
        kit.setStepsPerUnit(1000);
        EXPECT_DOUBLE_EQ(kit.getVelocityLimit(), 500);
        rec.take();
        kit.setMaxOutFreq(100000); // not re-run by itself
        EXPECT_DOUBLE_EQ(kit.getVelocityLimit(), 500);
        // Listeners see two lines: the requested 200 first, then the capped 98.9. Only the last
        // one matches the getter.
        kit.setVelocityLimit(200);
        EXPECT_EQ(rec.take(), (QStringList{"velocityLimit=200", "velocityLimit=98.9"}));
        EXPECT_DOUBLE_EQ(kit.getVelocityLimit(), 98.9);
        // A new step count re-applies the cap by itself, after the reset notice.
        kit.setStepsPerUnit(2000);
        EXPECT_EQ(rec.take(), (QStringList{"stepsPerUnit=2000", "reset", "velocityLimit=49.45"}));
    }
    {
        // Without the velocity limit ever set, the cap stays off.
        MotionKit kit(kKit);
        // Both values would cap far below 100, yet the default survives, because the cap takes
        // effect only once setVelocityLimit() has been called.
        kit.setMaxOutFreq(1000);
        kit.setStepsPerUnit(1000);
        EXPECT_DOUBLE_EQ(kit.getVelocityLimit(), 100);
    }
}

// The diagnostic counter holds the largest magnitude in thousandths as an integer: 0.0123 gives
// 12, and -0.005 would give 5, so 12 stays. The getter instead returns the latest value with its
// sign.
TEST(MotionKit, FollowingErrorFeedsTheDiagnosticCounter)
{
    MotionKit kit(MotionKitDescriptor(ModuleDescriptor(SysModuleIP, 0), 0));
    kit.setFollowingError(0.0123);
    kit.setFollowingError(-0.005); // smaller: the maximum stays
    const auto snap = diagCountersSnapshot(0);
    const int idx = snap.indexOf(QStringLiteral("MK_0:followError"));
    // Has to stop the test: a result of -1 cast to unsigned below would ask for a huge index.
    ASSERT_GE(idx, 0);
    EXPECT_EQ(snap.getValue(unsigned(idx)), 12u);
    EXPECT_DOUBLE_EQ(kit.getFollowingError(), -0.005);
}

// Saves a kit with distinctive values, loads the text into a second kit and compares the two
// exports, then feeds that kit malformed values. The encoder direction is left alone, so both
// direction texts, REVERSE and NORMAL, occur in one tree.
TEST(MotionKit, ConfigurationRoundTripAndLenientReading)
{
    MotionKit kit(kKit);
    kit.setVelocityLimit(266.6666667);
    kit.setAccelLimit(1234.5);
    kit.setJerkLimit(98765.4321);
    kit.setStepsPerUnit(3200.125);
    kit.setSlaveCorrection(-0.015);
    kit.setEnableDelay(70);
    kit.setResetDuration(120);
    kit.setDirection(1);
    kit.setStepsBetweenIndexes(4000);
    kit.setHomeSurroundIndexForbiden(0.03);
    kit.setHomeSurroundIndexWarning(0.11);
    kit.setBacklashAmount(0.012);
    kit.setStepPolarNeg(true);
    kit.setVirtHomeSwPos(-1.5);
    kit.setVirtLimitPlusSwPos(300.25);
    kit.setVirtLimitMinusSwPos(-2.75);
    kit.setOutZeroOffset(0.0625);
    PIDRegSettings pid;
    pid.Kp = 0.123f;
    pid.Ki = 0.0042f;
    pid.Kd = 1.5f;
    pid.Kff0 = 0.9f;
    pid.Kff1 = 0.01f;
    pid.outLimit = 0.75f;
    pid.alarmTh = 4321;
    kit.setPidSettings(pid);
    kit.setIOSignal(kit.getLimitPlusIOSignal()->getDescriptor(),
                    IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort), 4),
                    true);

    // The caller owns the tree returned by getConfig(), hence the unique_ptr.
    std::unique_ptr<ConfigList> node(kit.getConfig());
    QStringList keys;
    for (int k = 0; k < node->childCount(); ++k)
        keys << node->getChild(k)->getName();
    // Compares names and order exactly, with the IO signals first. Reference position, following
    // error, home offset to index and maximum output frequency have no key, so they are not saved.
    EXPECT_EQ(keys, (QStringList{"limitPlusIOSignal",
                                 "limitMinusIOSignal",
                                 "homeIOSignal",
                                 "indexIOSignal",
                                 "errorIOSignal",
                                 "enableIOSignal",
                                 "resetIOSignal",
                                 "velocityLimit",
                                 "accelLimit",
                                 "jerkLimit",
                                 "stepsPerUnit",
                                 "slaveCorrection",
                                 "enableDelay",
                                 "resetDuration",
                                 "stepsBetweenIndexes",
                                 "homeSurroundIndexForbiden",
                                 "homeSurroundIndexWarning",
                                 "virtHomeSwPos",
                                 "virtLimitPlusSwPos",
                                 "virtLimitMinusSwPos",
                                 "direction",
                                 "encoderDirection",
                                 "stepPolarNeg",
                                 "pidKp",
                                 "pidKi",
                                 "pidKd",
                                 "pidKff0",
                                 "pidKff1",
                                 "pidOutLimit",
                                 "pidAlarmTh",
                                 "outZeroOffset",
                                 "backlash"}));
    // Ten digits have to survive the text form; six-digit formatting would give 266.667 and break
    // the comparison after loading.
    EXPECT_EQ(node->findChild(QStringLiteral("velocityLimit"))->getValue(), QStringLiteral("266.6666667"));
    EXPECT_EQ(node->findChild(QStringLiteral("direction"))->getValue(), QStringLiteral("REVERSE"));
    EXPECT_EQ(node->findChild(QStringLiteral("encoderDirection"))->getValue(), QStringLiteral("NORMAL"));
    // Single-precision gains are written in their own precision: 0.123f is "0.123", not the
    // seventeen digits of the widened double.
    EXPECT_EQ(node->findChild(QStringLiteral("pidKp"))->getValue(), QStringLiteral("0.123"));
    EXPECT_EQ(node->findChild(QStringLiteral("pidKff1"))->getValue(), QStringLiteral("0.01"));

    MotionKit back(kKit);
    ConfigList parent(QStringLiteral("motionKits"));
    // Exports a second tree for the parent, since node stays owned by the unique_ptr and is still
    // needed for the comparison.
    parent.addChild(kit.getConfig());
    back.setConfig(&parent);
    std::unique_ptr<ConfigList> again(back.getConfig());
    // Comparing texts key by key covers every saved setting, including the IO signal leaves,
    // without naming each getter.
    for (int k = 0; k < node->childCount(); ++k) {
        const ConfigList *a = node->getChild(k);
        const ConfigList *b = again->getChild(k);
        EXPECT_EQ(a->getName(), b->getName());
        EXPECT_EQ(a->getValue(), b->getValue()) << a->getName().toStdString();
    }
    EXPECT_DOUBLE_EQ(back.getVelocityLimit(), 266.6666667);
    EXPECT_EQ(back.getPidSettings().alarmTh, 4321);
    EXPECT_FLOAT_EQ(back.getPidSettings().Kd, 1.5f);
    EXPECT_TRUE(back.getLimitPlusIOSignal()->isInverted());
    EXPECT_EQ(back.getLimitPlusIOSignal()->getPin().pinNr, 4);

    // Lenient reading: unconvertible texts are skipped, lower-case reverse means normal,
    // the alarm threshold is truncated, a negative backlash is ignored.
    ConfigList odd(QStringLiteral("motionKit_0"));
    odd.addChild(new ConfigList(QStringLiteral("velocityLimit"), QStringLiteral("fast")));
    odd.addChild(new ConfigList(QStringLiteral("accelLimit"), QStringLiteral("nan")));
    odd.addChild(new ConfigList(QStringLiteral("slaveCorrection"), QStringLiteral("inf")));
    odd.addChild(new ConfigList(QStringLiteral("virtHomeSwPos"), QStringLiteral("-inf")));
    odd.addChild(new ConfigList(QStringLiteral("direction"), QStringLiteral("reverse")));
    odd.addChild(new ConfigList(QStringLiteral("pidAlarmTh"), QStringLiteral("12.7")));
    odd.addChild(new ConfigList(QStringLiteral("backlash"), QStringLiteral("-0.5")));
    // Upper-case TRUE reads as false, so the polarity loaded as true flips and is announced as 0.
    odd.addChild(new ConfigList(QStringLiteral("stepPolarNeg"), QStringLiteral("TRUE")));
    KitRecorder rec(&back);
    back.setConfig(&odd);
    EXPECT_DOUBLE_EQ(back.getVelocityLimit(), 266.6666667);
    EXPECT_DOUBLE_EQ(back.getAccelLimit(), 1234.5);
    EXPECT_DOUBLE_EQ(back.getSlaveCorrection(), -0.015);
    EXPECT_DOUBLE_EQ(back.getVirtHomeSwPos(), -1.5);
    EXPECT_EQ(back.getDirection(), 0);
    EXPECT_EQ(back.getPidSettings().alarmTh, 12);
    EXPECT_DOUBLE_EQ(back.getBacklashAmount(), 0.012);
    EXPECT_FALSE(back.getStepPolarNeg());
    // Skipped texts and absent keys leave no line. The direction falls from 1 to 0 and so brings a
    // reset; the PID line keeps Kp 0.123 and shows 12.7 cut to 12.
    EXPECT_EQ(rec.take(), (QStringList{"direction=0", "reset", "pid=0.123/12", "stepPolarNeg=0"}));

    // A tree without the kit's node changes nothing.
    ConfigList other(QStringLiteral("motionKit_1"));
    other.addChild(new ConfigList(QStringLiteral("accelLimit"), QStringLiteral("5")));
    back.setConfig(&other);
    EXPECT_TRUE(rec.take().isEmpty());
}

// Checks that emitAllValues() replays the IO signals in list order ahead of the values. Of the
// values, only external reference position and virtual minus limit are placed in the order; where
// the others fall is not checked.
TEST(MotionKit, EmitAllValuesReplaysSignalsThenValuesInOrder)
{
    MotionKit kit(kKit);
    QStringList order;
    // Declared after order, so it is destroyed first and the lambdas are disconnected before the
    // list they write to is gone.
    QObject ctx;
    QObject::connect(&kit, &MotionKit::ioSignalChanged_SIG, &ctx,
                     [&](IOSignalDescriptor s, IOPinDescriptor, bool) { order << s.functionString(); });
    QObject::connect(&kit, &MotionKit::motionKitExtRefPositionChanged_SIG, &ctx,
                     [&](MotionKitDescriptor, double) { order << "extRefPosition"; });
    QObject::connect(&kit, &MotionKit::motionKitVirtLimitMinusSwPosChanged_SIG, &ctx,
                     [&](MotionKitDescriptor, double) { order << "virtLimitMinusSwPos"; });
    QSignalSpy pid(&kit, &MotionKit::motionKitPidSettingsChanged_SIG);
    kit.emitAllValues();
    EXPECT_EQ(order, (QStringList{"Limit++;0", "Limit--;0", "Home;0", "Index;0", "Drive Fault;0", "Drive Enable;0",
                                  "Drive Reset;0", "extRefPosition", "virtLimitMinusSwPos"}));
    // All PID fields travel in one signal, so a replay emits it once and not per gain.
    EXPECT_EQ(pid.count(), 1);
}

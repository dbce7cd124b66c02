// Every numeric setter of the machine model refuses NaN and infinities: the old value stays,
// nothing is announced, the refusal is logged, and the configuration never holds "nan" or "inf".
#include "config/configlist.h"
#include "machine/autonomousfunction.h"
#include "machine/axis.h"
#include "machine/motionkit.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

// NaN and both infinities stay non-finite when converted to float, so the float setters below can
// use the same list through float(bad).
const double kBad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()};

// The message handler is a plain function pointer and can't carry an object, so the collected
// lines live in a global. Two LogCatcher objects alive at once would share it, and the second
// would clear what the first had gathered.
QStringList g_messages;

// Stores the text whatever the message type. It replaces the installed handler and doesn't call
// it, so messages logged while a catcher lives are not printed.
void catchMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages << text;
}

// Collects log lines while it lives.
class LogCatcher
{
public:
    // The list is emptied before the handler goes in, so each catcher counts from zero. The
    // previous handler is kept because the destructor puts it back; nested catchers therefore have
    // to end in reverse order of creation, as scopes ensure.
    LogCatcher()
    {
        g_messages.clear();
        m_previous = qInstallMessageHandler(catchMessage);
    }
    ~LogCatcher() { qInstallMessageHandler(m_previous); }
    // Counts the lines that contain "non-finite" in exactly this case; other messages are ignored.
    // The tests that count refusals depend on this wording in the setters' log text.
    int refusals() const { return g_messages.filter(QStringLiteral("non-finite")).size(); }

private:
    QtMessageHandler m_previous;
};

// A spy on every signal of an object, so a refused value shows up whatever it would announce.
class AllSignals
{
public:
    // Finds the signals through the meta-object, so a signal added to the class later is watched
    // without a change here. Announcements made before construction are not counted, which is why
    // the tests create it after storing the good value.
    explicit AllSignals(QObject *o)
    {
        const QMetaObject *mo = o->metaObject();
        // Method indexes run from the base class downwards. Starting at QObject's own count skips
        // destroyed and objectNameChanged but keeps the signals of every class between QObject and
        // the object's own.
        for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            // The "2" is the prefix the SIGNAL() macro puts before a signature; the string form of
            // QSignalSpy expects it.
            if (m.methodType() == QMetaMethod::Signal)
                m_spies.push_back(std::make_unique<QSignalSpy>(o, ("2" + m.methodSignature()).constData()));
        }
    }
    int count() const
    {
        int n = 0;
        for (const auto &s : m_spies)
            n += s->count();
        return n;
    }

private:
    // QSignalSpy is a QObject and can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

// The caller owns the tree that getConfig returns; the unique_ptr frees it once the text has been
// made.
QString configText(QObjectConf &o)
{
    std::unique_ptr<ConfigList> node(o.getConfig());
    return node->toXml();
}

const MotionKitDescriptor kIpKit2(ModuleDescriptor(SysModuleIP, 0), 2);

} // namespace

// Each row goes through its setter and getter by member pointer: store a good value, then offer
// each bad one and check the value, the signals and the log. A new double setter needs only a new
// row.
TEST(NonFiniteSetters, MotionKitKeepsEveryNumberAndAnnouncesNothing)
{
    struct Case
    {
        const char *name;
        // The pointer type fits only setters that take one double. The PID settings, a struct, and
        // the test output, a float, therefore have a test of their own.
        void (MotionKit::*set)(double);
        double (MotionKit::*get)() const;
        double good; // a valid value different from the default, stored first
    };
    const Case cases[] = {
            {"velocityLimit", &MotionKit::setVelocityLimit, &MotionKit::getVelocityLimit, 55},
            {"accelLimit", &MotionKit::setAccelLimit, &MotionKit::getAccelLimit, 700},
            {"jerkLimit", &MotionKit::setJerkLimit, &MotionKit::getJerkLimit, 9000},
            {"stepsPerUnit", &MotionKit::setStepsPerUnit, &MotionKit::getStepsPerUnit, 400},
            {"slaveCorrection", &MotionKit::setSlaveCorrection, &MotionKit::getSlaveCorrection, -3},
            {"stepsBetweenIndexes", &MotionKit::setStepsBetweenIndexes, &MotionKit::getStepsBetweenIndexes, 4000},
            {"forbidden zone", &MotionKit::setHomeSurroundIndexForbiden, &MotionKit::getHomeSurroundIndexForbiden,
             0.04},
            {"warning zone", &MotionKit::setHomeSurroundIndexWarning, &MotionKit::getHomeSurroundIndexWarning, 0.12},
            {"backlash", &MotionKit::setBacklashAmount, &MotionKit::getBacklashAmount, 0.3},
            {"virtHomeSwPos", &MotionKit::setVirtHomeSwPos, &MotionKit::getVirtHomeSwPos, 12},
            {"virtLimitPlusSwPos", &MotionKit::setVirtLimitPlusSwPos, &MotionKit::getVirtLimitPlusSwPos, 300},
            {"virtLimitMinusSwPos", &MotionKit::setVirtLimitMinusSwPos, &MotionKit::getVirtLimitMinusSwPos, -300},
            {"outZeroOffset", &MotionKit::setOutZeroOffset, &MotionKit::getOutZeroOffset, 0.25},
            {"extRefPosition", &MotionKit::setExtRefPosition, &MotionKit::getExtRefPosition, 1.5},
            {"extRefVelocity", &MotionKit::setExtRefVelocity, &MotionKit::getExtRefVelocity, 2.5},
            {"extRefAccel", &MotionKit::setExtRefAccel, &MotionKit::getExtRefAccel, 3.5},
            {"refPosition", &MotionKit::setRefPosition, &MotionKit::getRefPosition, 4.5},
            {"refVelocity", &MotionKit::setRefVelocity, &MotionKit::getRefVelocity, 5.5},
            {"refAccel", &MotionKit::setRefAccel, &MotionKit::getRefAccel, 6.5},
            {"fdbPosition", &MotionKit::setFdbPosition, &MotionKit::getFdbPosition, 7.5},
            {"fdbVelocity", &MotionKit::setFdbVelocity, &MotionKit::getFdbVelocity, 8.5},
            {"followingError", &MotionKit::setFollowingError, &MotionKit::getFollowingError, 0.01},
            {"maxFollowingError", &MotionKit::setMaxFollowingError, &MotionKit::getMaxFollowingError, 0.02},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh kit for each row keeps a value stored by one setter from influencing the next.
        MotionKit kit(kIpKit2);
        (kit.*c.set)(c.good);
        // Without the good value in place the checks below would prove nothing, so a failure here
        // ends the test. Because it differs from the default, a setter that fell back to the
        // default on bad input would also be noticed.
        ASSERT_DOUBLE_EQ((kit.*c.get)(), c.good);
        for (double bad : kBad) {
            SCOPED_TRACE(bad);
            // Made anew for each bad value and after the good one was stored, so both counts start
            // at zero and belong to a single refused call.
            AllSignals signals(&kit);
            LogCatcher log;
            (kit.*c.set)(bad);
            EXPECT_DOUBLE_EQ((kit.*c.get)(), c.good);
            EXPECT_EQ(signals.count(), 0);
            EXPECT_EQ(log.refusals(), 1);
        }
        // Written after all three refusals. The search covers the whole text, element names
        // included, so a name containing "inf" or "nan" would fail here too.
        const QString xml = configText(kit);
        EXPECT_FALSE(xml.contains(QLatin1String("nan"), Qt::CaseInsensitive)) << xml.toStdString();
        EXPECT_FALSE(xml.contains(QLatin1String("inf"), Qt::CaseInsensitive)) << xml.toStdString();
    }
}

// The PID settings are accepted or refused as a whole: one bad field rejects the struct. The
// autotuned gains follow the same rule.
TEST(NonFiniteSetters, MotionKitPidTestOutputAndAutotunedGains)
{
    MotionKit kit(kIpKit2);
    // Starting from the kit's own settings leaves the fields not set here, such as alarmTh, at
    // valid values.
    PIDRegSettings pid = kit.getPidSettings();
    pid.Kp = 2.0f;
    pid.outLimit = 0.5f;
    kit.setPidSettings(pid);
    kit.setTestOutput(0.75f);

    float PIDRegSettings::*const fields[] = {&PIDRegSettings::Kp,   &PIDRegSettings::Ki,   &PIDRegSettings::Kd,
                                             &PIDRegSettings::Kff0, &PIDRegSettings::Kff1, &PIDRegSettings::outLimit};
    for (float PIDRegSettings::*field : fields) {
        for (double bad : kBad) {
            PIDRegSettings broken = pid;
            // Only one field is broken per pass, so a check that forgot that field would let the
            // struct through and show up as a signal or a missing log line.
            broken.*field = float(bad);
            AllSignals signals(&kit);
            LogCatcher log;
            kit.setPidSettings(broken);
            EXPECT_EQ(signals.count(), 0);
            EXPECT_EQ(log.refusals(), 1);
        }
    }
    for (double bad : kBad) {
        AllSignals signals(&kit);
        // Only silence is checked in this loop; the kept value is compared once, after it.
        kit.setTestOutput(float(bad));
        EXPECT_EQ(signals.count(), 0);
    }
    EXPECT_FLOAT_EQ(kit.getTestOutput(), 0.75f);

    // Autotuned gains: one bad gain (also one that overflows a float) leaves all four as they were.
    const double overflow = 1e300;
    // 1e300 is finite as a double but beyond the float range of about 3.4e38, so a check made on
    // the double alone would let it pass. Kp must stay 2 although a valid 1.0 is offered with the
    // bad gain, and alarmTh must not take the 77.
    for (double bad : {kBad[0], kBad[1], kBad[2], overflow}) {
        kit.setAutotunedPid(1.0, bad, 3.0, 4.0, 77);
        EXPECT_FLOAT_EQ(kit.getPidSettings().Kp, 2.0f);
        EXPECT_FLOAT_EQ(kit.getPidSettings().Ki, pid.Ki);
        EXPECT_EQ(kit.getPidSettings().alarmTh, pid.alarmTh);
    }
    // The same call with a good second gain is applied, so the refusals above were due to that
    // gain alone.
    kit.setAutotunedPid(1.0, 2.0, 3.0, 4.0, 77);
    EXPECT_FLOAT_EQ(kit.getPidSettings().Ki, 2.0f);

    const QString xml = configText(kit);
    EXPECT_FALSE(xml.contains(QLatin1String("nan"), Qt::CaseInsensitive)) << xml.toStdString();
    EXPECT_FALSE(xml.contains(QLatin1String("inf"), Qt::CaseInsensitive)) << xml.toStdString();
}

// The same procedure as for the motion kit, followed by the requests, which are signals and not
// stored values.
TEST(NonFiniteSetters, AxisKeepsEveryNumberAndSendsNoRequest)
{
    struct Case
    {
        const char *name;
        void (Axis::*set)(double);
        double (Axis::*get)() const;
        double good;
    };
    const Case cases[] = {
            {"posLimitPlus", &Axis::setPosLimitPlus, &Axis::getPosLimitPlus, 250},
            {"posLimitMinus", &Axis::setPosLimitMinus, &Axis::getPosLimitMinus, -250},
            {"homeOffset", &Axis::setHomeOffset, &Axis::getHomeOffset, 2},
            {"homingSpeed", &Axis::setHomingSpeed, &Axis::getHomingSpeed, 5},
            {"afterHomingPosition", &Axis::setAfterHomingPosition, &Axis::getAfterHomingPosition, 7},
            {"refPosition", &Axis::setRefPosition, &Axis::getRefPosition, 8},
            {"refVelocity", &Axis::setRefVelocity, &Axis::getRefVelocity, 9},
            {"fdbPosition", &Axis::setFdbPosition, &Axis::getFdbPosition, 10},
            {"fdbVelocity", &Axis::setFdbVelocity, &Axis::getFdbVelocity, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Axis axis(1, 100);
        (axis.*c.set)(c.good);
        for (double bad : kBad) {
            AllSignals signals(&axis);
            LogCatcher log;
            (axis.*c.set)(bad);
            EXPECT_DOUBLE_EQ((axis.*c.get)(), c.good);
            EXPECT_EQ(signals.count(), 0);
            EXPECT_EQ(log.refusals(), 1);
        }
        const QString xml = configText(axis);
        EXPECT_FALSE(xml.contains(QLatin1String("nan"), Qt::CaseInsensitive)) << xml.toStdString();
        EXPECT_FALSE(xml.contains(QLatin1String("inf"), Qt::CaseInsensitive)) << xml.toStdString();
    }

    // Requests the controller would carry out are not sent with a non-finite value.
    Axis axis(0, 100);
    QSignalSpy move(&axis, &Axis::executeParalelMove_SIG);
    QSignalSpy tune(&axis, &Axis::executeAutotuning_SIG);
    // Each argument is bad in turn while the other is valid, so checking only one of them would
    // not be enough.
    for (double bad : kBad) {
        axis.executeParalelMove(bad, 1);
        axis.executeParalelMove(1, bad);
        axis.executeAutotuning(bad, 1);
        axis.executeAutotuning(1, bad);
    }
    EXPECT_EQ(move.count(), 0);
    EXPECT_EQ(tune.count(), 0);
    // A refused request must not leave the axis marked as running, since no motion was started.
    EXPECT_FALSE(axis.getParallelMoveRunning());
    EXPECT_FALSE(axis.getAutotuningRunning());
    // A valid request still goes out after the refused ones, which also shows that the spy is
    // really connected.
    axis.executeAutotuning(0.5, 2);
    EXPECT_EQ(tune.count(), 1);
}

// Only the stored values are checked here, not signals or log lines. The jog velocity is negative,
// so a lost sign would show as well.
TEST(NonFiniteSetters, ControllerFunctionsKeepTheirValues)
{
    JogFunction jog(0);
    AutotuningFunction tuning(0);
    jog.setVelocity(-20);
    tuning.setStiffnessFactor(0.8);
    tuning.setMotionDistance(4);
    for (double bad : kBad) {
        jog.setVelocity(bad);
        tuning.setStiffnessFactor(bad);
        tuning.setMotionDistance(bad);
    }
    EXPECT_DOUBLE_EQ(jog.getVelocity(), -20);
    EXPECT_DOUBLE_EQ(tuning.getStiffnessFactor(), 0.8);
    EXPECT_DOUBLE_EQ(tuning.getMotionDistance(), 4);
}

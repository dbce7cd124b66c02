/*
 * These tests pin down how a Configuration object clamps, stores, announces and saves its
 * settings. Values reach it either through its setters or through setConfig, which reads text
 * entries from a ConfigList tree; they leave through getters, through change signals counted by
 * QSignalSpy, and through getConfig, which builds a node of text entries again. Two file-local
 * helpers build such trees and flatten a node into comparable strings. Every test starts from
 * fresh objects, so the built-in defaults are the baseline, and spies are attached before the
 * calls whose signals they count.
 */
#include "config/configlist.h"
#include "config/configuration.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// Builds the two-level tree that setConfig reads: a root, one "configuration" child, and below it
// one leaf per pair in the given order. For example, {"defaultFro", "500"} gives Engine >
// configuration > defaultFro with value 500. The caller holds only the root; the children are
// created with plain new, handed over through addChild and not deleted here.
std::unique_ptr<ConfigList> configNode(const QList<QPair<QString, QString>> &entries)
{
    auto root = std::make_unique<ConfigList>(QStringLiteral("Engine"), QString());
    auto *node = new ConfigList(QStringLiteral("configuration"), QString());
    for (const auto &e : entries)
        node->addChild(new ConfigList(e.first, e.second));
    root->addChild(node);
    return root;
}

// Flattens the direct children into "name=value" strings in child order, so that one list
// comparison checks names, values, order and number of entries together. Deeper levels are not
// visited, and a node without children gives an empty list.
QStringList keysAndValues(const ConfigList *node)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << node->getChild(i)->getName() + QLatin1Char('=') + node->getChild(i)->getValue();
    return out;
}

} // namespace

TEST(Configuration, FreshObjectWritesItsDefaultsInOrder)
{
    Configuration c;
    // getConfig hands a newly built node to the caller, so it goes straight into a unique_ptr
    // here.
    std::unique_ptr<ConfigList> node(c.getConfig());
    EXPECT_EQ(node->getName(), QStringLiteral("configuration"));
    // The expected text also fixes the format of each kind of value: the jog mode and units are
    // written as words (STEP, mm), offOutsInEstop as true or false, but forceDarkMode as 0 or 1.
    // Adding, renaming or reordering a saved key breaks this comparison.
    EXPECT_EQ(keysAndValues(node.get()),
              (QStringList{"defaultFro=100", "defaultSro=100", "defaultJogSpeed=100", "defaultJogStep=1",
                           "maxGraphVelocity=100", "zPointColorMin=0", "zPointColorMax=100", "defaultJogMode=STEP",
                           "defaultUnits=mm", "defaultFeedrate=1", "defaultSpindleSpeed=1", "defaultPrecision=0.01",
                           "offOutsInEstop=false", "screen=default", "forceDarkMode=0"}));
}

// Feeds one text entry at a time into a fresh object, then checks both the stored value and how
// many signals were sent. Together the rows show the accepted ranges, the spelling rules for
// words, and which inputs are ignored.
TEST(Configuration, ClampsAndConversionsFromTree)
{
    struct Case
    {
        const char *key;
        const char *text;
        // Returns the value as text so that int, float, double and bool settings can share one
        // column of expected strings.
        std::function<QString(const Configuration &)> get;
        const char *expected;
        // Expected number of signals summed over all eight spies below, not just the one belonging
        // to the key.
        int emits;
    };
    const auto fro = [](const Configuration &c) {
        return QString::number(c.getDefaultFro());
    };
    const auto sro = [](const Configuration &c) {
        return QString::number(c.getDefaultSro());
    };
    // QString::number writes six significant digits in its default format and changes to exponent
    // form for tiny values, which is why the lower limit 0.000001 is expected as "1e-06".
    const auto step = [](const Configuration &c) {
        return QString::number(c.getDefaultJogStep());
    };
    const auto speed = [](const Configuration &c) {
        return QString::number(c.getDefaultJogSpeed());
    };
    const auto mode = [](const Configuration &c) {
        return QString::number(c.getDefaultJogMode());
    };
    const auto units = [](const Configuration &c) {
        return QString::number(c.getDefaultUnits());
    };
    const auto outs = [](const Configuration &c) {
        return QString::number(c.getOffOutsInEstop());
    };
    const auto dark = [](const Configuration &c) {
        return QString::number(c.getForceDarkMode());
    };
    // Out-of-range numbers are clamped and announced: 500 becomes 300 for defaultFro, 2 becomes 1
    // for defaultJogStep. Text that is no number ("abc") keeps the default 100 and sends nothing.
    // Words are case-sensitive: "step" leaves the mode at 1 without a signal, while "MM" yields 1
    // where "mm" yields 0, and "True" counts as false. "mm" and "-5" also show that a signal
    // depends on the entry being accepted, not on its text being in range or different from the
    // default.
    const Case cases[] = {
            {"defaultFro", "500", fro, "300", 1},
            {"defaultFro", "-5", fro, "0", 1},
            {"defaultFro", "abc", fro, "100", 0},
            {"defaultSro", "250", sro, "200", 1},
            {"defaultJogStep", "0", step, "1e-06", 1},
            {"defaultJogStep", "2", step, "1", 1},
            {"defaultJogSpeed", "150", speed, "100", 1},
            {"defaultJogSpeed", "-1", speed, "0", 1},
            {"defaultJogMode", "step", mode, "1", 0},
            {"defaultJogMode", "CONTINOUS", mode, "0", 1},
            {"defaultUnits", "MM", units, "1", 1},
            {"defaultUnits", "mm", units, "0", 1},
            {"offOutsInEstop", "True", outs, "0", 1},
            {"offOutsInEstop", "true", outs, "1", 1},
            {"forceDarkMode", "false", dark, "0", 0},
            {"forceDarkMode", "true", dark, "1", 0}, // the built-in defaults write the words
            {"forceDarkMode", "1", dark, "1", 0},    // screen signals are held after construction
    };
    for (const Case &k : cases) {
        Configuration c;
        // The spies are created after the constructor has run and before setConfig, so they count
        // only what loading the tree sends.
        QSignalSpy fros(&c, &Configuration::defaultFroChanged_SIG);
        QSignalSpy sros(&c, &Configuration::defaultSroChanged_SIG);
        QSignalSpy steps(&c, &Configuration::defaultJogStepChanged_SIG);
        QSignalSpy speeds(&c, &Configuration::defaultJogSpeedChanged_SIG);
        QSignalSpy modes(&c, &Configuration::defaultJogModeChanged_SIG);
        QSignalSpy unitss(&c, &Configuration::defaultUnitsChanged_SIG);
        QSignalSpy outss(&c, &Configuration::offOutsInEstopChanged_SIG);
        QSignalSpy darks(&c, &Configuration::forceDarkModeChanged_SIG);
        auto tree = configNode({{QString::fromLatin1(k.key), QString::fromLatin1(k.text)}});
        c.setConfig(tree.get());
        EXPECT_EQ(k.get(c), QString::fromLatin1(k.expected)) << k.key << "=" << k.text;
        // Summing the counters also catches a signal sent for the wrong key. With one defaultFro
        // entry, for instance, the total must be 1, so entries absent from the tree must not be
        // announced with their defaults.
        const int total = fros.count() + sros.count() + steps.count() + speeds.count() + modes.count() + unitss.count()
                          + outss.count() + darks.count();
        EXPECT_EQ(total, k.emits) << k.key << "=" << k.text;
    }
}

TEST(Configuration, ValuesAreEmittedWithStoredValueAndMissingNodeChangesNothing)
{
    Configuration c;
    QSignalSpy fro(&c, &Configuration::defaultFroChanged_SIG);
    c.setDefaultFro(1000);
    ASSERT_EQ(fro.count(), 1);
    // The signal carries the clamped value: 1000 was requested, 300 is stored and sent. The ASSERT
    // on the count comes first because at(0) needs a recorded signal.
    EXPECT_EQ(fro.at(0).at(0).toInt(), 300);
    c.setDefaultFro(300); // unchanged still emits
    EXPECT_EQ(fro.count(), 2);

    QSignalSpy any(&c, &Configuration::defaultSroChanged_SIG);
    ConfigList other(QStringLiteral("Engine"), QString());
    other.addChild(new ConfigList(QStringLiteral("position"), QString()));
    // This tree has a "position" child but no "configuration" node, so loading it must leave the
    // object alone. The defaultFro counter therefore stays at the 2 reached above.
    c.setConfig(&other);
    EXPECT_EQ(any.count(), 0);
    EXPECT_EQ(fro.count(), 2);

    // The node itself is accepted like the root.
    auto tree = configNode({{QStringLiteral("defaultSro"), QStringLiteral("50")}});
    // Passes the "configuration" child directly instead of its parent. The node still belongs to
    // the tree, which stays in scope during the call.
    c.setConfig(tree->getChild(0));
    EXPECT_EQ(c.getDefaultSro(), 50);
}

// Follows the screen and dark mode settings through three stages: held, published on request, and
// released. The counters are never reset, so each expected count builds on the one before, and
// moving a call changes the later numbers.
TEST(Configuration, ScreenAndDarkModeHoldAndPublish)
{
    Configuration c;
    QSignalSpy screen(&c, &Configuration::screenChanged_SIG);
    QSignalSpy dark(&c, &Configuration::forceDarkModeChanged_SIG);

    // Held after construction: stored silently, from setters and from trees.
    c.setScreen(QStringLiteral("mill"));
    c.setForceDarkMode(true);
    auto tree = configNode({{QStringLiteral("screen"), QStringLiteral("lathe")}});
    c.setConfig(tree.get());
    EXPECT_EQ(screen.count(), 0);
    EXPECT_EQ(dark.count(), 0);
    // Holding suppresses only the signals, not the storing: "mill" from the setter was replaced by
    // "lathe" from the tree, and the getter shows it at once.
    EXPECT_EQ(c.getScreen(), QStringLiteral("lathe"));
    EXPECT_TRUE(c.isDarkMode());

    // Published on request even while held.
    c.emitScreenSettings();
    ASSERT_EQ(dark.count(), 1);
    ASSERT_EQ(screen.count(), 1);
    EXPECT_TRUE(dark.at(0).at(0).toBool());
    EXPECT_EQ(screen.at(0).at(0).toString(), QStringLiteral("lathe"));

    // From here on the setters announce by themselves. The dark count of 1 checked after the next
    // call shows that neither lifting the hold nor repeating the same value sends the dark mode
    // signal.
    c.setScreenSignalsHeld(false);
    c.setForceDarkMode(true); // same value: nothing
    EXPECT_EQ(dark.count(), 1);
    // A real change from true to false raises the dark count from 1 to 2 and sends the screen name
    // again, although that name is still "lathe"; hence the screen count also goes from 1 to 2.
    c.setForceDarkMode(false); // switch, then the current screen
    EXPECT_EQ(dark.count(), 2);
    EXPECT_EQ(screen.count(), 2);
    EXPECT_EQ(screen.at(1).at(0).toString(), QStringLiteral("lathe"));
    c.setScreen(QStringLiteral("plasma"));
    EXPECT_EQ(screen.count(), 3);

    // Without the force switch this platform has no theme setting: light.
    EXPECT_FALSE(c.isDarkMode());
}

TEST(Configuration, EmitAllValuesSkipsScreenAndDarkMode)
{
    Configuration c;
    // The hold is lifted first so that the zero counts at the end prove that emitAllValues itself
    // leaves out these two signals. With the hold still on, they could be zero for that reason
    // alone.
    c.setScreenSignalsHeld(false);
    QSignalSpy units(&c, &Configuration::defaultUnitsChanged_SIG);
    QSignalSpy outs(&c, &Configuration::offOutsInEstopChanged_SIG);
    QSignalSpy zmax(&c, &Configuration::zPointColorMaxChanged_SIG);
    QSignalSpy screen(&c, &Configuration::screenChanged_SIG);
    QSignalSpy dark(&c, &Configuration::forceDarkModeChanged_SIG);
    c.emitAllValues();
    EXPECT_EQ(units.count(), 1);
    EXPECT_EQ(outs.count(), 1);
    ASSERT_EQ(zmax.count(), 1);
    EXPECT_DOUBLE_EQ(zmax.at(0).at(0).toDouble(), 100.0);
    EXPECT_EQ(screen.count(), 0);
    EXPECT_EQ(dark.count(), 0);
}

// Saves one object and loads the result into a second. Each value set here differs from its
// default, so a key lost on the way would show up as a default in the second object.
TEST(Configuration, SavedNodeRoundTripsThroughAnotherObject)
{
    Configuration a;
    a.setDefaultFro(120);
    a.setDefaultJogStep(0.000001);
    a.setDefaultJogMode(0);
    a.setDefaultUnits(UNITS_INCH);
    a.setDefaultPrecision(0.001);
    a.setOffOutsInEstop_SLOT(true);
    a.setScreen(QStringLiteral("default_en"));
    a.setForceDarkMode(true);
    ConfigList root(QStringLiteral("Engine"), QString());
    // The node returned by getConfig is handed to this root, which makes a tree of the same shape
    // as the one configNode builds.
    root.addChild(a.getConfig());
    // 0.000001 is the smallest jog step the clamp lets through, and it is saved in exponent form,
    // so the reader must accept that notation as well.
    EXPECT_EQ(root.getChild(0)->findChild(QStringLiteral("defaultJogStep"))->getValue(), QStringLiteral("1e-06"));

    Configuration b;
    b.setConfig(&root);
    EXPECT_EQ(b.getDefaultFro(), 120);
    EXPECT_DOUBLE_EQ(b.getDefaultJogStep(), 0.000001);
    EXPECT_EQ(b.getDefaultJogMode(), 0);
    EXPECT_EQ(b.getDefaultUnits(), UNITS_INCH);
    EXPECT_DOUBLE_EQ(b.getDefaultPrecision(), 0.001);
    EXPECT_TRUE(b.getOffOutsInEstop());
    EXPECT_EQ(b.getScreen(), QStringLiteral("default_en"));
    EXPECT_TRUE(b.getForceDarkMode());
}

// Guards against digits being lost in the saved text. Six significant digits would turn
// 266.6666667 into 266.667, and 0.1 + 0.2 needs 17 digits to come back as the same double.
TEST(Configuration, NumbersKeepEveryDigitThroughTheNode)
{
    Configuration a;
    a.setDefaultFeedrate(266.6666667);
    a.setDefaultSpindleSpeed(1234.56789012);
    a.setDefaultJogSpeed(33.333333f);
    a.setMaxGraphVelocity(0.1 + 0.2);
    ConfigList root(QStringLiteral("Engine"), QString());
    root.addChild(a.getConfig());
    const ConfigList *node = root.getChild(0);
    EXPECT_EQ(node->findChild(QStringLiteral("defaultFeedrate"))->getValue(), QStringLiteral("266.6666667"));
    // 33.333333f is stored as the nearest float, about 33.3333321, and "33.333332" is a short text
    // that reads back to that same float. Formatting it as a double would add digits that do not
    // belong to the setting.
    EXPECT_EQ(node->findChild(QStringLiteral("defaultJogSpeed"))->getValue(), QStringLiteral("33.333332"));

    Configuration b;
    b.setConfig(&root);
    // These comparisons are exact on purpose; a tolerance would hide a lost last digit.
    EXPECT_EQ(b.getDefaultFeedrate(), 266.6666667);
    EXPECT_EQ(b.getDefaultSpindleSpeed(), 1234.56789012);
    EXPECT_EQ(b.getDefaultJogSpeed(), 33.333333f);
    EXPECT_EQ(b.getMaxGraphVelocity(), 0.1 + 0.2);
}

TEST(Configuration, NonFiniteNumbersAreRefusedFromProfileAndSetter)
{
    // NaN passes qBound untouched and infinities would be saved as "inf"; either keeps the old
    // value and announces nothing, whether it comes from a profile or from a settings page.
    struct Case
    {
        const char *key;
        // The signals take float or double, so their member pointers have different types; the
        // text form from SIGNAL() lets them share one column. The signature must match the
        // declaration exactly, since a spy on an unknown signal records nothing and the zero count
        // below would then prove nothing.
        const char *signal;
        // Wrapping the setter hides the float parameter of setDefaultJogSpeed. Casting NaN or an
        // infinity to float keeps it NaN or infinite, so the row still tests what it should.
        std::function<void(Configuration &, double)> set;
        std::function<double(const Configuration &)> get;
    };
    const Case cases[] = {
            {"defaultJogSpeed", SIGNAL(defaultJogSpeedChanged_SIG(float)),
             [](Configuration &c, double v) { c.setDefaultJogSpeed(float(v)); },
             [](const Configuration &c) {
                 return double(c.getDefaultJogSpeed());
             }},
            {"defaultJogStep", SIGNAL(defaultJogStepChanged_SIG(double)),
             [](Configuration &c, double v) { c.setDefaultJogStep(v); },
             [](const Configuration &c) {
                 return c.getDefaultJogStep();
             }},
            {"maxGraphVelocity", SIGNAL(maxGraphVelocityChanged_SIG(double)),
             [](Configuration &c, double v) { c.setMaxGraphVelocity(v); },
             [](const Configuration &c) {
                 return c.getMaxGraphVelocity();
             }},
            {"zPointColorMin", SIGNAL(zPointColorMinChanged_SIG(double)),
             [](Configuration &c, double v) { c.setZPointColorMin(v); },
             [](const Configuration &c) {
                 return c.getZPointColorMin();
             }},
            {"zPointColorMax", SIGNAL(zPointColorMaxChanged_SIG(double)),
             [](Configuration &c, double v) { c.setZPointColorMax(v); },
             [](const Configuration &c) {
                 return c.getZPointColorMax();
             }},
            {"defaultFeedrate", SIGNAL(defaultFeedrateChanged_SIG(double)),
             [](Configuration &c, double v) { c.setDefaultFeedrate(v); },
             [](const Configuration &c) {
                 return c.getDefaultFeedrate();
             }},
            {"defaultSpindleSpeed", SIGNAL(defaultSpindleSpeedChanged_SIG(double)),
             [](Configuration &c, double v) { c.setDefaultSpindleSpeed(v); },
             [](const Configuration &c) {
                 return c.getDefaultSpindleSpeed();
             }},
            {"defaultPrecision", SIGNAL(defaultPrecisionChanged_SIG(double)),
             [](Configuration &c, double v) { c.setDefaultPrecision(v); },
             [](const Configuration &c) {
                 return c.getDefaultPrecision();
             }},
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        Configuration conf;
        // 0.5 is within range for all the keys, equals none of their defaults and is exact in
        // float too. A later 0.5 therefore means the old value was kept, not reset. It is set
        // before the spy exists so that its own signal is not counted.
        c.set(conf, 0.5);
        ASSERT_DOUBLE_EQ(c.get(conf), 0.5);
        QSignalSpy spy(&conf, c.signal);
        for (const char *text : {"nan", "inf", "-inf", "NaN", "Infinity"}) {
            auto root = configNode({{QString::fromLatin1(c.key), QString::fromLatin1(text)}});
            conf.setConfig(root.get());
        }
        for (double v : {std::numeric_limits<double>::quiet_NaN(), inf, -inf})
            c.set(conf, v);
        EXPECT_DOUBLE_EQ(c.get(conf), 0.5);
        EXPECT_EQ(spy.count(), 0);
        std::unique_ptr<ConfigList> node(conf.getConfig());
        // The saved text is checked as well, so no "nan" or "inf" can reach a profile.
        EXPECT_EQ(node->findChild(QString::fromLatin1(c.key))->getValue(), QStringLiteral("0.5"));
    }
}

// The default feed rate, spindle speed and precision feed parameters that hold nothing below 0: a
// negative one is refused from a profile and from a setter alike (kept, not announced); 0 and the
// largest double are taken, as the parameters take them.
TEST(Configuration, NegativeParameterDefaultsAreRefused)
{
    struct Case
    {
        const char *key;
        const char *signal;
        // All three setters and getters share the double type, so plain member pointers are enough
        // here and no wrappers are needed.
        void (Configuration::*set)(double);
        double (Configuration::*get)() const;
    };
    const Case cases[] = {
            {"defaultFeedrate", SIGNAL(defaultFeedrateChanged_SIG(double)), &Configuration::setDefaultFeedrate,
             &Configuration::getDefaultFeedrate},
            {"defaultSpindleSpeed", SIGNAL(defaultSpindleSpeedChanged_SIG(double)),
             &Configuration::setDefaultSpindleSpeed, &Configuration::getDefaultSpindleSpeed},
            {"defaultPrecision", SIGNAL(defaultPrecisionChanged_SIG(double)), &Configuration::setDefaultPrecision,
             &Configuration::getDefaultPrecision},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        Configuration conf;
        (conf.*c.set)(0.5);
        // Created after the starting value 0.5 has been set, so the count begins at zero for the
        // refused values.
        QSignalSpy spy(&conf, c.signal);
        auto root = configNode({{QString::fromLatin1(c.key), QStringLiteral("-5")}});
        conf.setConfig(root.get());
        (conf.*c.set)(-1e-9);
        (conf.*c.set)(-std::numeric_limits<double>::max());
        // Still exactly 0.5 after -5 from the tree and, from the setter, -1e-9 and the most
        // negative double. Negative input is refused, not clamped to 0 as defaultFro does with -5.
        EXPECT_EQ((conf.*c.get)(), 0.5);
        EXPECT_EQ(spy.count(), 0);
        // Both ends of the accepted range are stored unchanged, and each sends one signal. The
        // final count of 2 comes from these two calls alone.
        for (double v : {0.0, std::numeric_limits<double>::max()}) {
            (conf.*c.set)(v);
            EXPECT_EQ((conf.*c.get)(), v);
        }
        EXPECT_EQ(spy.count(), 2);
    }
}

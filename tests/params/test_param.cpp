/*
 * Checks a single parameter, then the typed views that wrap one. A write passes the integer rule
 * first and the limits second. An accepted write replaces the value, while a refused one logs a
 * warning and keeps the old value. Both end in a change signal that carries a copy of the
 * parameter. A view shares ownership of its parameter and turns that signal into one with a bool,
 * double or int argument, so tests reach the same object through either side.
 */
#include "params/param.h"
#include "params/paramview.h"

#include "paramstestutil.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using paramstest::MessageCatcher;

namespace {
using paramstest::kMaxLimit;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class ParamTest : public ::testing::Test
{
protected:
    // Runs before each test, so the registration has to tolerate repeats. The signal spies keep a
    // Param argument as a QVariant and read it back with value<Param>().
    void SetUp() override { registerParamMetaTypes(); }
};
} // namespace

TEST_F(ParamTest, FreshParameterHasDefaultAttributes)
{
    Param p(7);
    EXPECT_EQ(p.getNr(), 7);
    EXPECT_EQ(p.getValue(), 0.0);
    EXPECT_EQ(p.getMin(), -kMaxLimit);
    EXPECT_EQ(p.getMax(), kMaxLimit);
    EXPECT_FALSE(p.isReadOnly());
    EXPECT_FALSE(p.isIntegerOnly());
    EXPECT_FALSE(p.isSaved());
    EXPECT_TRUE(p.getName().isEmpty());
    EXPECT_TRUE(p.getValueText().isEmpty());
    EXPECT_EQ(Param().getNr(), 0);
}

TEST_F(ParamTest, WriteRules)
{
    struct Case
    {
        const char *what;
        bool integerOnly;
        double min, max;
        double written;
        bool accepted;
        double stored; // value afterwards (starting from 0)
        // Null means the write must log nothing at all.
        const char *warning;
    };
    // The written 19.000001 lies above the maximum 19, yet it passes because it is rounded to 19
    // before the limits are checked. 3e9 is a whole number but exceeds 2147483647, so it fails as
    // an integer. NaN compares false with everything, so the limit check has to ask whether a
    // value is inside the range, not whether it is outside.
    const Case cases[] = {
            {"int: within 1e-5 is rounded", true, -kMaxLimit, kMaxLimit, 2.000004, true, 2.0, nullptr},
            {"int: 2e-5 away is refused", true, -kMaxLimit, kMaxLimit, 2.00002, false, 0.0, "is integer"},
            {"int: half is refused", true, -kMaxLimit, kMaxLimit, 2.5, false, 0.0, "is integer"},
            {"int: negative rounds", true, -kMaxLimit, kMaxLimit, -3.000001, true, -3.0, nullptr},
            {"int: beyond 32 bits", true, -kMaxLimit, kMaxLimit, 3e9, false, 0.0, "is integer"},
            {"int: NaN", true, -kMaxLimit, kMaxLimit, kNaN, false, 0.0, "is integer"},
            {"int: infinity", true, -kMaxLimit, kMaxLimit, kInf, false, 0.0, "is integer"},
            {"limits inclusive: max", false, 0, 1, 1.0, true, 1.0, nullptr},
            {"limits inclusive: min", false, 0, 1, 0.0, true, 0.0, nullptr},
            {"above max", false, 0, 1, 1.0000001, false, 0.0, " <= param nr"},
            {"below min", false, 0, 1, -1e-9, false, 0.0, " <= param nr"},
            {"real: NaN", false, -kMaxLimit, kMaxLimit, kNaN, false, 0.0, " <= param nr"},
            {"real: +infinity", false, -kMaxLimit, kMaxLimit, kInf, false, 0.0, " <= param nr"},
            {"real: -infinity", false, -kMaxLimit, kMaxLimit, -kInf, false, 0.0, " <= param nr"},
            {"real: largest finite", false, -kMaxLimit, kMaxLimit, kMaxLimit, true, kMaxLimit, nullptr},
            {"int after rounding still limited", true, 0, 19, 19.000001, true, 19.0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Param p(42);
        p.setIntegerOnly(c.integerOnly);
        p.setMin(c.min);
        p.setMax(c.max);
        // Starts after the attributes are set, so the messages found below come from the write
        // alone.
        MessageCatcher log;
        EXPECT_EQ(p.setValue(c.written, QStringLiteral("t")), c.accepted);
        EXPECT_EQ(p.getValue(), c.stored);
        EXPECT_EQ(p.getValueText(), c.accepted ? QStringLiteral("t") : QString());
        if (c.warning) {
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.warning))) << log.messages().join('\n').toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("42")));
        } else {
            EXPECT_TRUE(log.messages().isEmpty());
        }
    }
}

// The limits are printed with six significant digits, so 1.23456789 becomes 1.23457 and zero is a
// plain 0.
TEST_F(ParamTest, LimitWarningFormatsLimitsWithSixDigits)
{
    Param p(4011);
    p.setMin(0);
    p.setMax(1.23456789);
    MessageCatcher log;
    p.setValue(2);
    EXPECT_TRUE(log.contains(QStringLiteral("0  <= param nr 4011 <= 1.23457")))
            << log.messages().join('\n').toStdString();
}

TEST_F(ParamTest, EveryWriteAttemptAnnouncesTheStateAfterwards)
{
    Param p(3);
    p.setMin(0);
    p.setMax(10);
    p.setSaved(true);
    QSignalSpy changed(&p, &Param::paramChanged_SIG);
    QSignalSpy saved(&p, &Param::savedParamChanged_SIG);
    MessageCatcher log;

    // Three attempts give three signals: neither an unchanged value nor a refusal is silent.
    // Listeners must compare values themselves if they care about real changes.
    EXPECT_TRUE(p.setValue(4));   // a change
    EXPECT_TRUE(p.setValue(4));   // the same value again
    EXPECT_FALSE(p.setValue(11)); // refused
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(saved.count(), 3);
    for (const auto &args : changed) {
        const Param copy = args.at(0).value<Param>();
        EXPECT_EQ(copy.getNr(), 3);
        EXPECT_EQ(copy.getValue(), 4.0); // the refused write carries the kept value
    }

    // The saved signal depends on the saved flag, which is off for a new parameter.
    Param unsaved(4);
    QSignalSpy unsavedSpy(&unsaved, &Param::savedParamChanged_SIG);
    unsaved.setValue(1);
    EXPECT_EQ(unsavedSpy.count(), 0);
}

// The text is not derived from the value: 19 is stored while the text still says XY. A caller that
// wants both to agree has to pass both.
TEST_F(ParamTest, SingleArgumentWriteKeepsTheValueText)
{
    Param p(4002);
    p.setValue(17, QStringLiteral("XY"));
    p.setValue(19);
    EXPECT_EQ(p.getValue(), 19.0);
    EXPECT_EQ(p.getValueText(), QStringLiteral("XY"));
}

// A Param is a QObject, which cannot be copied as such. The copy takes over value, name and flags,
// but neither the parent nor the signal connections, so writing to it stays unnoticed by the
// original's listeners.
TEST_F(ParamTest, CopiesAreIndependent)
{
    Param p(5, 1.5);
    p.setName(QStringLiteral("five"));
    p.setSaved(true);
    p.setIntegerOnly(true);
    Param c(p);
    QSignalSpy spy(&p, &Param::paramChanged_SIG);
    c.setValue(3);
    EXPECT_EQ(p.getValue(), 1.5);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(c.getName(), QStringLiteral("five"));
    EXPECT_TRUE(c.isSaved());
    EXPECT_TRUE(c.isIntegerOnly());
    EXPECT_EQ(c.parent(), nullptr);
}

TEST_F(ParamTest, BoolViewStartsAsIntegerFlagAndEmitsTypedValue)
{
    BoolParam b(4061);
    const auto p = b.getParamPtr();
    EXPECT_EQ(p->getNr(), 4061);
    EXPECT_EQ(p->getValue(), 0.0);
    EXPECT_EQ(p->getMin(), 0.0);
    EXPECT_EQ(p->getMax(), 1.0);
    EXPECT_TRUE(p->isIntegerOnly());
    EXPECT_FALSE(p->isReadOnly());

    QSignalSpy typed(&b, &BoolParam::valueChanged_SIG);
    QSignalSpy plain(&b, &SpecificParam::paramValueChanged_SIG);
    EXPECT_TRUE(b.setValue(true));
    EXPECT_EQ(p->getValue(), 1.0);
    ASSERT_EQ(typed.count(), 1);
    EXPECT_TRUE(typed.at(0).at(0).toBool());
    EXPECT_EQ(plain.count(), 1);
    EXPECT_TRUE(b.getValue());

    // A write made elsewhere (as a store would) reaches the view as well.
    MessageCatcher log;
    // 2 exceeds the flag's maximum of 1. The refusal is announced too, and the view reports the
    // kept value, true.
    EXPECT_FALSE(p->setValue(2));
    ASSERT_EQ(typed.count(), 2);
    EXPECT_TRUE(typed.at(1).at(0).toBool());
}

TEST_F(ParamTest, DoubleAndIntViews)
{
    DoubleParam d(4051);
    QSignalSpy dSpy(&d, &DoubleParam::valueChanged_SIG);
    EXPECT_TRUE(d.setValue(-123.456));
    ASSERT_EQ(dSpy.count(), 1);
    EXPECT_EQ(dSpy.at(0).at(0).toDouble(), -123.456);
    // Raising the minimum does not touch the value already stored: -123.456 stays although it is
    // now below the range, and the limit is applied to the next write.
    d.setMin(0);
    MessageCatcher log;
    EXPECT_FALSE(d.setValue(-1));
    EXPECT_EQ(d.getValue(), -123.456);

    IntParam i(4099);
    QSignalSpy iSpy(&i, &IntParam::valueChanged_SIG);
    EXPECT_TRUE(i.setValue(-7));
    ASSERT_EQ(iSpy.count(), 1);
    EXPECT_EQ(iSpy.at(0).at(0).toInt(), -7);
    EXPECT_EQ(i.getValue(), -7);
    EXPECT_FALSE(i.setParamValue(1.5));
}

// The view and the caller share the parameter through a QSharedPointer, so it lives on when the
// inner block destroys the view, along with the name and read-only flag set through it.
TEST_F(ParamTest, ViewParameterOutlivesTheView)
{
    QSharedPointer<Param> kept;
    {
        DoubleParam d(4097);
        d.setParamName(QStringLiteral("Thc axis velocity is zero"));
        d.setParamReadOnly(true);
        kept = d.getParamPtr();
    }
    EXPECT_EQ(kept->getName(), QStringLiteral("Thc axis velocity is zero"));
    EXPECT_TRUE(kept->isReadOnly());
    EXPECT_TRUE(kept->setValue(2.0)); // the view's slot is gone; the write must not crash
}

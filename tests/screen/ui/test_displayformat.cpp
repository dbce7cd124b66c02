// Display formats come from screen files: every format is parsed whole, and a value prints only
// through a format of exactly one conversion that suits it; everything printed is what printf
// prints for the same format.
#include "machine/iopinval.h"
#include "params/param.h"
#include "screen/displayformat.h"
#include "screen/formatadd.h"

#include <QLabel>
#include <QRandomGenerator>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// One table row: kind picks the type the value is shown as. Text rows use text and ignore number;
// the other kinds convert number and ignore text.
struct FormatCase
{
    const char *format;
    enum { Text, Int, Float, Double } kind;
    const char *text;
    double number;
    const char *shown;
};

// The casts matter because they select the overload of show() under test: the same 5 may print as
// an int and be refused as a double. The Double case leaves the switch for the last return.
QString shownFor(const DisplayFormat &f, const FormatCase &c)
{
    switch (c.kind) {
    case FormatCase::Text:
        return f.show(QString::fromUtf8(c.text));
    case FormatCase::Int:
        return f.show(static_cast<int>(c.number));
    case FormatCase::Float:
        return f.show(static_cast<float>(c.number));
    case FormatCase::Double:
        break;
    }
    return f.show(c.number);
}

TEST(DisplayFormat, ShowsValuesThroughSuitingFormatsAndThePlainFormOtherwise)
{
    // A format that does not suit the value is dropped whole, literal text included: "X=%d" with
    // 2.5 gives "2.5", not "X=2.5". The plain form of a real has six significant digits, so
    // 1234567.0 becomes 1.23457e+06. Length modifiers are refused even where printf would take
    // them: "%hhd" would cut 300 down to 44, but the expected text is "300". "%4097d" is one past
    // the largest width accepted.
    const FormatCase cases[] = {
            // No format: the plain forms.
            {"", FormatCase::Int, "", 42, "42"},
            {"", FormatCase::Float, "", 0.1, "0.1"},
            {"", FormatCase::Text, "Hi", 0, "Hi"},
            {"", FormatCase::Double, "", 1234567.0, "1.23457e+06"},
            // Conversions of the value's own type print.
            {"%5.2f", FormatCase::Double, "", 3.14159, " 3.14"},
            {"%5.2f", FormatCase::Int, "", 3, "3"},
            {"X=%d", FormatCase::Float, "", 2.5, "2.5"},
            {"X=%d", FormatCase::Int, "", -7, "X=-7"},
            {"%d%%", FormatCase::Int, "", 50, "50%"},
            {"%%%d", FormatCase::Int, "", 50, "%50"},
            {"%s!", FormatCase::Text, "Hi", 0, "Hi!"},
            {"%c", FormatCase::Text, "Hi", 0, "Hi"},
            {"%-14d", FormatCase::Int, "", 1, "1             "},
            {"%08.3f", FormatCase::Double, "", -2.5, "-002.500"},
            {"%+.1e", FormatCase::Float, "", 12345, "+1.2e+04"},
            {"%#x", FormatCase::Int, "", 255, "0xff"},
            {"%X", FormatCase::Int, "", -1, "FFFFFFFF"},
            {"%u", FormatCase::Int, "", -1, "4294967295"},
            {"%o", FormatCase::Int, "", 8, "10"},
            {"%.0s", FormatCase::Text, "gone", 0, "gone"}, // an empty print shows the text
            {"[%5s]", FormatCase::Text, "ab", 0, "[   ab]"},
            {"%.3g mm", FormatCase::Double, "", 0.000123456, "0.000123 mm"},
            {"Speed: %.f", FormatCase::Double, "", 99.6, "Speed: 100"},
            {"é %d ü", FormatCase::Int, "", 3, "é 3 ü"},
            // A format without a conversion, or whose only '%' ends it.
            {"abc", FormatCase::Int, "", 5, "5"},
            {"Speed", FormatCase::Text, "t", 0, "t"},
            {"Load 50%", FormatCase::Int, "", 12, "12"},
            // A format whose only directives are "%%" prints its literal text for every value.
            {"50%%", FormatCase::Int, "", 12, "50%"},
            {"Feed 100%%", FormatCase::Int, "", 7, "Feed 100%"},
            {"%%", FormatCase::Int, "", 5, "%"},
            {"%%", FormatCase::Double, "", 2.5, "%"},
            {"%% of %%", FormatCase::Float, "", 0.5, "% of %"},
            {"%%", FormatCase::Text, "t", 0, "%"},
            {"100 %%%%", FormatCase::Text, "t", 0, "100 %%"},
            {"%%%", FormatCase::Int, "", 5, "5"}, // a lone '%' at the end
            {"%", FormatCase::Double, "", 1.5, "1.5"},
            {"%5.", FormatCase::Double, "", 1.5, "1.5"},
            // Hostile and unsuited formats print nothing.
            {"%n", FormatCase::Int, "", 1, "1"},
            {"%n", FormatCase::Double, "", 1.5, "1.5"},
            {"%n", FormatCase::Text, "t", 0, "t"},
            {"%s", FormatCase::Int, "", 5, "5"},
            {"%s", FormatCase::Double, "", 0.5, "0.5"},
            {"%%%s", FormatCase::Int, "", 5, "5"},
            {"%%%s", FormatCase::Text, "ok", 0, "%ok"},
            {"%ls", FormatCase::Text, "wide", 0, "wide"},
            {"%lld", FormatCase::Int, "", 5, "5"},
            {"%ld", FormatCase::Int, "", 5, "5"},
            {"%Lf", FormatCase::Double, "", 0.5, "0.5"},
            {"%hhd", FormatCase::Int, "", 300, "300"},
            {"%*d", FormatCase::Int, "", 5, "5"},
            {"%.*f", FormatCase::Double, "", 0.5, "0.5"},
            {"%-2000000000d", FormatCase::Int, "", 5, "5"},
            {"%.99999999999f", FormatCase::Double, "", 0.5, "0.5"},
            {"%4097d", FormatCase::Int, "", 5, "5"},
            {"%d %d", FormatCase::Int, "", 5, "5"},
            {"%d %s", FormatCase::Int, "", 5, "5"},
            {"%f%n", FormatCase::Double, "", 0.5, "0.5"},
            {"%p", FormatCase::Int, "", 5, "5"},
            {"%1$d", FormatCase::Int, "", 5, "5"},
            {"%5-d", FormatCase::Int, "", 5, "5"},
            {"%d", FormatCase::Double, "", 2.5, "2.5"},
            {"%f", FormatCase::Int, "", 2, "2"},
            {"%f", FormatCase::Text, "t", 0, "t"},
    };
    for (const FormatCase &c : cases) {
        // A new object for each row, so nothing parsed from the row before can influence the
        // result.
        DisplayFormat f;
        f.parse(QString::fromUtf8(c.format));
        // Both sides are decoded as UTF-8, which the row with letters outside ASCII around its
        // "%d" needs.
        EXPECT_EQ(shownFor(f, c), QString::fromUtf8(c.shown)) << "format " << c.format;
    }
}

TEST(DisplayFormat, WidthAndPrecisionUpToTheCapPrintWhole)
{
    DisplayFormat f;
    f.parse(QStringLiteral("%-40d"));
    // One digit and 39 spaces fill the width of 40; the padding must not be trimmed.
    EXPECT_EQ(f.show(1), QStringLiteral("1") + QString(39, QLatin1Char(' ')));
    f.parse(QStringLiteral("%4096d"));
    EXPECT_EQ(f.show(7).size(), 4096);
    f.parse(QStringLiteral("%.4096f"));
    // "1." and 4096 decimals make 4098 characters, so the printed text may be longer than the cap
    // on the precision.
    EXPECT_EQ(f.show(1.0).size(), 4098);
    // A huge value at the largest precision still prints whole.
    EXPECT_GT(f.show(1e308).size(), 4096 + 308);
}

TEST(DisplayFormat, RecordsTheFirstConversionAfterItsFlags)
{
    // A recorded conversion does not mean a usable format: "%n", "%lld" and "%d %d" record their
    // letter and are still invalid. 0 stands for no known conversion, as for "%y" or a directive
    // cut short. In "%%%s" the first directive is the "%%", so '%' is recorded although a "%s"
    // follows.
    const struct
    {
        const char *format;
        char recorded;
        bool valid;
    } cases[] = {
            {"", 0, false},        {"abc", 0, false},        {"%", 0, false},     {"%5.2", 0, false},
            {"%d", 'd', true},     {"x %-08.3f", 'f', true}, {"%%", '%', true},   {"%%%s", '%', true},
            {"%n", 'n', false},    {"%lld", 'd', false},     {"%*d", 'd', false}, {"%y", 0, false},
            {"%d %d", 'd', false}, {"%c", 'c', false},
    };
    for (const auto &c : cases) {
        DisplayFormat f;
        f.parse(QString::fromUtf8(c.format));
        EXPECT_EQ(f.conversion(), c.recorded) << c.format;
        EXPECT_EQ(f.isValid(), c.valid) << c.format;
    }
}

// A generated valid format prints exactly what printf prints for it.
TEST(DisplayFormat, GeneratedFormatsPrintAsPrintfDoes)
{
    // The fixed seed gives the same formats and values on every run, so a failure can be repeated.
    // The order of the draws is part of that: one more or one fewer call changes everything
    // generated after it.
    QRandomGenerator rng(20261216);
    // The bounds 5, 6 and 8 used below are the lengths of these strings without their terminating
    // zero. They must follow any change here, or a zero byte could get into a format.
    const char flags[] = "-+ #0";
    const char intConv[] = "diouxX";
    const char realConv[] = "aAeEfFgG";
    for (int round = 0; round < 3000; ++round) {
        QByteArray conversion("%");
        // None to two flags, possibly the same one twice, which printf accepts.
        const int nFlags = rng.bounded(3);
        for (int i = 0; i < nFlags; ++i)
            conversion.append(flags[rng.bounded(5)]);
        // The width lies between 0 and 29; a drawn 0 is read as the zero flag rather than as a
        // width.
        if (rng.bounded(2))
            conversion.append(QByteArray::number(rng.bounded(30)));
        if (rng.bounded(2))
            conversion.append('.').append(QByteArray::number(rng.bounded(20)));
        const bool isInt = rng.bounded(2) == 0;
        conversion.append(isInt ? intConv[rng.bounded(6)] : realConv[rng.bounded(8)]);
        // Text on both sides of the conversion checks that the literal parts are printed too.
        const QByteArray format = "v=" + conversion + " end";
        DisplayFormat f;
        f.parse(QString::fromLatin1(format));
        ASSERT_TRUE(f.isValid()) << format.constData();
        // Ample for these values: the widest field is 29, the precision at most 19, and the
        // largest finite number, -9.875e12, has 13 digits before the point. A larger value in the
        // list below would need this size looked at again.
        char expected[512];
        QString shown;
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
        if (isInt) {
            // The cast turns the upper half of the generator's 32-bit range into negative numbers,
            // so signs and the unsigned conversions of negative values are covered.
            const int v = static_cast<int>(rng.generate());
            std::snprintf(expected, sizeof expected, format.constData(), v);
            shown = f.show(v);
        } else {
            // Negative zero, infinity and NaN are here because sign and zero padding treat them
            // specially. The array is built anew in each round, so its random entry, from -500000
            // up to 500000, takes its draw even when another entry is picked.
            const double kinds[] = {0.0,
                                    -0.0,
                                    1e-300,
                                    123.456,
                                    -9.875e12,
                                    std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN(),
                                    rng.generateDouble() * 1e6 - 5e5};
            const double v = kinds[rng.bounded(8)];
            // The expected text comes from the very same format bytes and value, so the platform's
            // own spelling of infinity or NaN is accepted.
            std::snprintf(expected, sizeof expected, format.constData(), v);
            shown = f.show(v);
        }
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
        ASSERT_EQ(shown, QString::fromLatin1(expected)) << format.constData();
    }
}

TEST(DisplayFormat, PinsSignalsAndParametersShowTheirOwnValue)
{
    // Not parsed yet, so it acts as an empty format and gives the plain forms.
    DisplayFormat f;
    const IOPinDescriptor analog(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), AnalogPort, InputPort), 2);
    const IOPinDescriptor digital(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort), 2);
    const IOPinDescVal analogPin(analog, IOPinVal::fromFloat(2.5f));
    const IOPinDescVal digitalPin(digital, IOPinVal(1));
    // Both signals have the same default descriptor, so only the value itself can tell the analog
    // one from the digital one.
    const IOSigDescVal analogSignal(IOSignalDescriptor(), IOPinVal::fromFloat(0.75f));
    const IOSigDescVal digitalSignal(IOSignalDescriptor(), IOPinVal(1));
    // Only the value 3.25 is ever shown; the parameter's number, 100, does not appear in the
    // output.
    const Param param(100, 3.25);

    // Plain forms: a digital value is 0 or 1, never its bits read as a float.
    EXPECT_EQ(f.show(analogPin), QStringLiteral("2.5"));
    EXPECT_EQ(f.show(digitalPin), QStringLiteral("1"));
    EXPECT_EQ(f.show(analogSignal), QStringLiteral("0.75"));
    EXPECT_EQ(f.show(digitalSignal), QStringLiteral("1"));
    EXPECT_EQ(f.show(IOSigDescVal(IOSignalDescriptor(), IOPinVal(0))), QStringLiteral("0"));
    EXPECT_EQ(f.show(param), QStringLiteral("3.25"));

    // '%d' suits only the digital values; '%.2f' only the analog ones and parameters.
    f.parse(QStringLiteral("%d"));
    // The analog value is not converted to fit: a cast to int would print "2".
    EXPECT_EQ(f.show(analogPin), QStringLiteral("2.5"));
    EXPECT_EQ(f.show(param), QStringLiteral("3.25"));
    EXPECT_EQ(f.show(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(f.show(digitalPin), QStringLiteral("1"));
    f.parse(QStringLiteral("[%.2f]"));
    EXPECT_EQ(f.show(analogPin), QStringLiteral("[2.50]"));
    EXPECT_EQ(f.show(analogSignal), QStringLiteral("[0.75]"));
    EXPECT_EQ(f.show(param), QStringLiteral("[3.25]"));
    // A digital 1 is not widened to a real, and the brackets go with the refused format: "1", not
    // "[1.00]".
    EXPECT_EQ(f.show(digitalPin), QStringLiteral("1"));
}

TEST(DisplayFormat, MixinPrintsAndReportsTheLength)
{
    FormatAdd<QLabel> mixin;
    mixin.parseDisplayFormat(QStringLiteral("%-14d"));
    // The result is the number of characters printed, padding included: one digit and 13 spaces.
    EXPECT_EQ(mixin.printValue(1), 14);
    EXPECT_EQ(mixin.printedText(), QStringLiteral("1") + QString(13, QLatin1Char(' ')));
    // A value the format does not suit gives -1, which sets it apart from any length.
    EXPECT_EQ(mixin.printValue(2.5), -1);
    EXPECT_EQ(mixin.printedText().size(), 14); // the last print stays
    // Unlike DisplayFormat::show(), which falls back to the plain text, format() returns an empty
    // string when the format does not suit.
    EXPECT_EQ(mixin.format(QStringLiteral("x")), QString());
    mixin.parseDisplayFormat(QStringLiteral("<%s>"));
    EXPECT_EQ(mixin.format(QStringLiteral("ä")), QStringLiteral("<ä>"));
    // "%s" suits text only, so an int is refused just as the real was under "%d".
    EXPECT_EQ(mixin.printValue(3), -1);
    // A replaced format no longer prints what the old one did.
    mixin.parseDisplayFormat(QStringLiteral("Load 50%"));
    // The '%' that ends the text starts no conversion, so there is nothing to print the value
    // through.
    EXPECT_EQ(mixin.printValue(50), -1);
    // The format is handed back as it was given, even when no value can be printed with it.
    EXPECT_EQ(mixin.getDisplayFormat(), QStringLiteral("Load 50%"));
}

} // namespace

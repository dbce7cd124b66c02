/*
 * Pins down how G-code words are recognised, numbered and matched with their arguments. A letter
 * maps to a small integer id, a G number maps to a kind, and the two together decide which
 * argument letters a word accepts. Refusals come in two forms: CodeWord and GCodeInterpreter throw
 * a QString, which thrownText turns into comparable text, while GCodeConv throws
 * std::invalid_argument and is caught in place. The last test covers evaluation, where binding a
 * parameter store to one word also changes its copies.
 */
#include "base/gcode.h"
#include "interpreter/gcodeinterpreter.h"
#include "params/params.h"
#include "segments/codeword.h"

#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

namespace {

// Catches a thrown QString only; any other exception type passes through and fails the test. The
// placeholder result differs from every expected message, so a call that does not throw fails the
// comparison as well.
QString thrownText(const std::function<void()> &f)
{
    try {
        f();
    } catch (const QString &e) {
        return e;
    }
    return QStringLiteral("<no error>");
}

CodeAndExpression word(const char *letter, const char *expression)
{
    return CodeAndExpression(CodeWord(QString::fromLatin1(letter)), Expression(QString::fromLatin1(expression)));
}

} // namespace

TEST(CodeWord, LettersAndIds)
{
    // The position in this string is the expected id: G is 0, X is 8, # is 22. Moving a letter
    // renumbers those after it, and other tests here use the bare numbers.
    const char *letters = "GMPQHTSFXYZABCIJKRDNL=#";
    for (int id = 0; id < 23; ++id) {
        const QString upper{QLatin1Char(letters[id])};
        SCOPED_TRACE(upper.toStdString());
        EXPECT_EQ(CodeWord(upper).getCodeId(), id);
        EXPECT_EQ(CodeWord(upper.toLower()).getCodeId(), id);
        EXPECT_EQ(CodeWord(upper.toLower()).getLetter(), upper); // the word keeps the upper case
        EXPECT_EQ(CodeWord(id).getLetter(), upper);
        EXPECT_TRUE(CodeWord::isCode(upper.toLower()));
        // The fallback of -1 matters for G: a missing entry would otherwise read as 0, which is
        // G's own id.
        EXPECT_EQ(CodeWord::codeMap().value(upper, -1), id);
    }
    EXPECT_EQ(CodeWord::codeMap().size(), 23);
    // The empty string and GX show that exactly one character is needed, even where the first one
    // is a known letter.
    for (const char *other : {"E", "O", "U", "V", "W", "e", "(", "%", "1", "", "GX"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(CodeWord::isCode(QString::fromLatin1(other)));
        EXPECT_EQ(thrownText([&] { CodeWord w(QString::fromLatin1(other)); }), QStringLiteral("Wrong code string"));
    }
    // Construction from a number does not throw for an unknown id, unlike construction from text;
    // the letter is just empty.
    EXPECT_EQ(CodeWord(30).getLetter(), QString());
    EXPECT_EQ(CodeWord(-1).getLetter(), QString());
    EXPECT_TRUE(CodeWord(QStringLiteral("x")) == CodeWord(8));
}

TEST(CodeWord, CommandsAndAxisCodes)
{
    // These ids are G, M, T, S, F and #.
    for (int id = 0; id < 23; ++id)
        EXPECT_EQ(CodeWord(id).isCommand(), id == 0 || id == 1 || id == 5 || id == 6 || id == 7 || id == 22) << id;
    const int expected[] = {8, 9, 10, 11, 12, 13};
    for (int axis = 0; axis < 6; ++axis)
        EXPECT_EQ(CodeWord::axisCodeId(axis), expected[axis]);
    // An axis outside 0 to 5 falls back to X instead of failing, so a caller cannot detect a bad
    // index from the result.
    EXPECT_EQ(CodeWord::axisCodeId(6), 8);
    EXPECT_EQ(CodeWord::axisCodeId(-1), 8);
}

TEST(GCodeKind, EveryKindRoundTrips)
{
    // The index is the kind and the entry is ten times the G number, which keeps the table in
    // whole numbers: kind 16 holds 312, G31.2. Kind 0 stands for -1.
    const double tenfold[] = {-10, 0,   10,  20,  30,  40,  100, 170, 180, 190, 200, 210, 280, 300, 310, 311,
                              312, 313, 320, 400, 430, 490, 500, 540, 550, 560, 570, 580, 590, 591, 592, 593,
                              640, 680, 690, 800, 810, 820, 830, 900, 910, 920, 921, 922, 923, 940, 980, 990};
    for (int kind = 0; kind < 48; ++kind) {
        SCOPED_TRACE(kind);
        // The two directions use different scales: gCodeFromKind returns the tenfold number,
        // gCodeKind takes the plain one.
        EXPECT_EQ(GCodeInterpreter::gCodeFromKind(kind), tenfold[kind]);
        EXPECT_EQ(GCodeInterpreter::gCodeKind(tenfold[kind] / 10.0), kind);
    }
    // The enumeration names the same positions.
    EXPECT_EQ(GCodeInterpreter::gCodeKind(59.1), int(G_59_1));
    EXPECT_EQ(GCodeInterpreter::gCodeKind(99), int(G_99));
    EXPECT_EQ(GCodeInterpreter::gCodeKind(43), int(G_43));
    EXPECT_EQ(thrownText([] { GCodeInterpreter::gCodeFromKind(48); }), QStringLiteral("Unknown code G"));
    EXPECT_EQ(thrownText([] { GCodeInterpreter::gCodeFromKind(-1); }), QStringLiteral("Unknown code G"));
}

TEST(GCodeKind, RoundingToTenthsAndUnknownNumbers)
{
    EXPECT_EQ(GCodeInterpreter::gCodeKind(0.96), 2);   // 9.6 rounds to 10: G1
    EXPECT_EQ(GCodeInterpreter::gCodeKind(31.15), 16); // G31.2
    EXPECT_EQ(GCodeInterpreter::gCodeKind(1.04), 2);
    EXPECT_EQ(GCodeInterpreter::gCodeKind(-1), 0);
    // -0.4 tenths round to 0, which is G0 with kind 1, not the kind 0 that belongs to -1.
    EXPECT_EQ(GCodeInterpreter::gCodeKind(-0.04), 1);
    const std::pair<double, const char *> unknown[] = {
            {5, "Unknown code G[5.0]"},     {12.34, "Unknown code G[12.3]"},           {-2, "Unknown code G[-2.0]"},
            {100, "Unknown code G[100.0]"}, {1e12, "Unknown code G[1000000000000.0]"},
    };
    for (const auto &c : unknown) {
        SCOPED_TRACE(c.second);
        EXPECT_EQ(thrownText([&] { GCodeInterpreter::gCodeKind(c.first); }), QString::fromLatin1(c.second));
    }
    EXPECT_EQ(thrownText([] { GCodeInterpreter::gCodeKind(std::nan("")); }), QStringLiteral("Unknown code G[nan]"));
}

TEST(GCodeKind, EveryTenthFromBelowToAboveTheTableIsKnownOrRefused)
{
    // Every tenth just outside and across the range of known numbers: a known number gives its
    // kind, any other one the unknown-code text with its number.
    for (int t = -25; t <= 1005; ++t) {
        SCOPED_TRACE(t);
        const double g = t / 10.0;
        int kind = -1;
        for (int k = 0; k < 48; ++k) {
            // The expected kind comes from the inverse function, so no second table is needed. For
            // t = 5 nothing matches and the text must name G[0.5].
            if (GCodeInterpreter::gCodeFromKind(k) == double(t))
                kind = k;
        }
        if (kind >= 0)
            EXPECT_EQ(GCodeInterpreter::gCodeKind(g), kind);
        else
            EXPECT_EQ(thrownText([&] { GCodeInterpreter::gCodeKind(g); }),
                      QStringLiteral("Unknown code G[%1]").arg(QString::number(t / 10.0, 'f', 1)));
    }
    for (double g : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(thrownText([&] { GCodeInterpreter::gCodeKind(g); }).startsWith(QStringLiteral("Unknown code G[")));
}

TEST(GCodeConv, PlaneAndReturnMode)
{
    EXPECT_EQ(GCodeConv::planeFromDouble(17), 0);
    // A deviation of 0.00005 is tolerated, while 0.0002 in the refused values below is too much.
    EXPECT_EQ(GCodeConv::planeFromDouble(17.00005), 0);
    EXPECT_EQ(GCodeConv::planeFromDouble(18), 1);
    EXPECT_EQ(GCodeConv::planeFromDouble(19), 2);
    // The numbering runs against the G numbers: 98 gives 1 and 99 gives 0.
    EXPECT_EQ(GCodeConv::returnModeFromDouble(98), 1);
    EXPECT_EQ(GCodeConv::returnModeFromDouble(99), 0);
    for (double bad : {17.0002, 20.0, 98.5, std::nan("")}) {
        try {
            GCodeConv::planeFromDouble(bad);
            ADD_FAILURE() << bad;
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Cannot convert double value to a plane");
        }
    }
    try {
        GCodeConv::returnModeFromDouble(17);
        ADD_FAILURE();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Cannot convert double value to a plane");
    }
}

TEST(CodeAndExpression, AcceptedArguments)
{
    struct Case
    {
        const char *letter;
        const char *value;
        const char *accepted; // argument letters accepted, the rest refused
    };
    // The value is rounded before the lookup. G0.96 counts as G1; M62.5 becomes 63 and still takes
    // P, while M63.5 becomes 64 and takes nothing.
    const Case cases[] = {
            {"G", "0", "XYZABC"},  {"G", "1", "XYZABC"},    {"G", "28", "XYZABC"},    {"G", "31.3", "XYZABC"},
            {"G", "32", "XYZABC"}, {"G", "92", "XYZABC"},   {"G", "2", "XYZABCIJKR"}, {"G", "3", "XYZABCIJKR"},
            {"G", "4", "P"},       {"G", "64", "P"},        {"G", "10", "PXYZABCL"},  {"G", "43", "H"},
            {"G", "68", "XYZR"},   {"G", "81", "XYZABCKR"}, {"G", "82", "PXYZABCKR"}, {"G", "83", "PQXYZABCKR"},
            {"G", "90", ""},       {"G", "92.1", ""},       {"G", "0.96", "XYZABC"},  {"M", "62", "P"},
            {"M", "63", "P"},      {"M", "62.4", "P"},      {"M", "62.5", "P"},       {"M", "63.5", ""},
            {"M", "64", ""},       {"M", "3", ""},          {"#", "1", "=#"},         {"T", "1", ""},
            {"S", "100", ""},      {"F", "100", ""},        {"X", "1", ""},
    };
    // Trying every letter on each word also catches one that is accepted by mistake, not just one
    // that is missing.
    const QString all = QStringLiteral("GMPQHTSFXYZABCIJKRDNL=#");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.letter) + c.value);
        const CodeAndExpression w = word(c.letter, c.value);
        for (const QChar arg : all) {
            const bool expected = QString::fromLatin1(c.accepted).contains(arg);
            EXPECT_EQ(w.isArgumentAllowed(CodeWord(QString(arg)).getCodeId()), expected) << arg.toLatin1();
        }
    }
    // For an unknown G number the question itself throws; it does not answer false.
    EXPECT_EQ(thrownText([] { word("G", "5").isArgumentAllowed(8); }), QStringLiteral("Unknown code G[5.0]"));
}

TEST(CodeAndExpression, EvaluatedBindsTheStoreIntoAllCopies)
{
    Params store;
    store.setParam(3, 4);
    const CodeAndExpression w = word("X", "#3*10");
    // Copied before any store is bound, so a value of 40 read through it later can only come from
    // shared tokens.
    const CodeAndExpression copy = w;
    EXPECT_EQ(w.getCodeId(), 8);
    EXPECT_EQ(w.getLetter(), QStringLiteral("X"));
    // Although w is const, this call leaves the store bound: #3 reads 4, and 4*10 gives 40.
    EXPECT_EQ(w.evaluated(&store).value(), 40.0);
    // The copy shares the parameter tokens, so it reads the bound store too.
    EXPECT_EQ(copy.getExpression().value(), 40.0);
    // A null store unbinds: reads without a store give 0.
    EXPECT_EQ(copy.evaluated(nullptr).value(), 0.0);
    EXPECT_EQ(w.getExpression().value(), 0.0);
    // Parameter 5220 reads as 1 without a store, unlike #3 above, hence 10 and not 0.
    EXPECT_EQ(word("X", "#5220*10").evaluated(nullptr).value(), 10.0);
}

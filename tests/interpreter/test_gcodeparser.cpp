/*
 * Checks how a G-code line becomes a list of words, each a code letter with an expression. Tables
 * of input lines and expected text are run through the parser, and the resulting words are
 * rendered back to text so that one string comparison covers letters, values and order. Failing
 * lines are checked by return value, log message and signal together. The last test looks at the
 * masking steps on their own, where the text of expressions is blanked out so that only code
 * letters remain to be found.
 */
#include "interpreter/gcodeparser.h"
#include "params/params.h"

#include "interpretertestutil.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using interpretertest::LogCatcher;

namespace {

// The words as "LETTER:value", a complex value marked with "#"; "ERR" for a value that fails.
QString render(const GCodeWords &words, Params *store)
{
    // Evaluation happens here, after the parse, so a word the parser accepted can still fail. Only
    // std::invalid_argument becomes "ERR"; any other exception fails the test.
    QStringList parts;
    for (const CodeAndExpression &w : words) {
        QString value;
        try {
            // Ten significant digits keep the expected text short: the sine of 0.5 degrees comes
            // out as 0.008726535498.
            value = QString::number(w.evaluated(store).value(), 'g', 10);
        } catch (const std::invalid_argument &) {
            value = QStringLiteral("ERR");
        }
        // A "#" before the colon is the code letter and one after it marks a complex value, so
        // "##1" with parameter 1 at 10 gives "#:#10".
        parts << w.getLetter() + QLatin1Char(':') + (w.getExpression().isComplex() ? QStringLiteral("#") : QString())
                         + value;
    }
    return parts.join(QLatin1Char(' '));
}

struct SplitCase
{
    const char *line;
    // The expected result as text: rendered words in one test, the code mask in another.
    const char *words;
};

struct FailCase
{
    const char *line;
    // The message expected in the log; the signal carries the input line instead of this text.
    const char *log;
};

} // namespace

TEST(GCodeParser, SplitsLinesIntoWords)
{
    // Values differ from their parameter numbers, so "#1=#2" giving "#:1 =:#20" shows that the
    // left side stays a number while the right side is looked up.
    Params store;
    store.setParam(1, 10);
    store.setParam(2, 20);
    // Constant arithmetic is not complex: "X[1+2]" gives a plain 3. In "X#1+#2" the word X gets
    // the text "#1+", which parses but fails when evaluated, hence "ERR".
    const SplitCase cases[] = {
            {"G1 X10 Y-5.5", "G:1 X:10 Y:-5.5"},
            {"g1x10", "G:1 X:10"},
            {"", ""},
            {"    ", ""},
            {"\t \r", ""},
            {"%", ""},
            {"(only a comment)", ""},
            {"; only a comment", ""},
            {"%G1X1%", "G:1 X:1"},
            {"G1 X10 (a) Y5 (b)", "G:1 X:10 Y:5"}, // each comment on its own
            {"G1 X10 (a ; b) Y5", "G:1 X:10 Y:5"},
            {"G1 X10 ; (x) Y5", "G:1 X:10"},
            {"G1 X10 ((nested) Y5", "G:1 X:10 Y:5"},
            {"#1=5", "#:1 =:5"},
            {"#1=#2", "#:1 =:#20"},
            {"X#1", "X:#10"},
            {"##1", "#:#10"},
            {"#1=5#2=6", "#:1 =:5 #:2 =:6"},
            {"X#1+#2", "X:#ERR #:2"}, // the second # follows the sign, not a code letter
            {"X[#1+#2]", "X:#30"},
            {"X[0-#1]", "X:#-10"},
            {"X[1+2]Y[SIN[30]]", "X:3 Y:0.5"},
            {"XASIN[0.5]", "X:30"},
            {"X10ASIN[0.5]", "X:10 A:0.008726535498"}, // the A axis with SIN[0.5]
            {"X10ACOS[0.5]", "X:10 A:0.9999619231"},
            {"x[sin[30]]", "X:0.5"},
            {"XCOS0", "X:1"},
            {"XSQRT4", "X:2"},
            {"XABS-5", "X:5"},
            {"X2**3", "X:8"},
            {"X[LN1]", "X:0"},
            {"X[1 AND 2]", "X:1"},
            {"N10 G1 X1", "N:10 G:1 X:1"},
            {"m3 s1000", "M:3 S:1000"},
            {"G1 X1 Y2 Z3 A4 B5 C6 F100", "G:1 X:1 Y:2 Z:3 A:4 B:5 C:6 F:100"},
            {"G2 X1 Y1 I.5 J0 K-1 R2", "G:2 X:1 Y:1 I:0.5 J:0 K:-1 R:2"},
            {"G10 L2 P1 X0", "G:10 L:2 P:1 X:0"},
            {"M62 P1 Q2 H3 T4 D5", "M:62 P:1 Q:2 H:3 T:4 D:5"},
    };
    GCodeParser parser;
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.line);
        GCodeWords words;
        ASSERT_TRUE(parser.parse(QString::fromLatin1(c.line), words));
        EXPECT_EQ(render(words, &store), QString::fromLatin1(c.words));
    }
}

TEST(GCodeParser, SyntaxErrorsAreLoggedAndSignalled)
{
    // An expression without parameters fails in the parse itself, as "X[1/0]" does, not later when
    // it is evaluated.
    const FailCase cases[] = {
            {"G1 X10 (open", "Syntax error: forbidden sings"},
            {"G1 X$1", "Syntax error: forbidden sings"},
            {"G1 X1,5", "Syntax error: forbidden sings"},
            {"G1 X_1", "Syntax error: forbidden sings"},
            {"G1 X10 )", "Syntax error: forbidden sings"},
            {"G1 X\xc3\xa9", "Syntax error: forbidden sings"},
            {"X-#1", "Syntax error: not valid expression"},
            {"G1 X10 E5", "Internal error: findNextCode returned wrong position"},
            {"G1X", "Syntax error: no expression after last code"},
            {"G", "Syntax error: no expression after last code"},
            {"GX1", "Syntax error: no expression after code"},
            {"XLN1", "Syntax error: no expression after code"}, // LN is not masked outside brackets
            {"1G1", "Syntax error: wrong first letter"},
            {"[1]G1", "Syntax error: wrong first letter"},
            {"G1 X[1", "Syntax error: not closed bracket"},
            {"G1 X1]", "Syntax error: not opened bracket"},
            {"G1 X[]", "Syntax error: empty bracket"},
            {"G1 X[[]]", "Syntax error: not valid expression"},
            {"G1 X10 Y[1+]", "Syntax error: not valid expression"},
            {"G1 X1.2.3", "Syntax error: not valid expression"},
            {"G1 X[1/0]", "Syntax error: not valid expression"},
    };
    GCodeParser parser;
    // One spy serves every case. The takeFirst() at the end of each pass empties it again, so the
    // count of 1 holds per line.
    QSignalSpy spy(&parser, &GCodeParser::parseError_SIG);
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.line);
        // A new catcher for each case, so a message logged for an earlier line can't satisfy this
        // one.
        LogCatcher log;
        GCodeWords words;
        const QString line = QString::fromUtf8(c.line);
        EXPECT_FALSE(parser.parse(line, words));
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.log))) << log.messages().join('|').toStdString();
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.takeFirst().at(0).toString(), line);
    }
    // "E" is logged as an unknown expression before the failure.
    LogCatcher log;
    GCodeWords words;
    parser.parse(QStringLiteral("G1 X10 E5"), words);
    EXPECT_TRUE(log.contains(QStringLiteral("Syntax error: unknown exp")));
    EXPECT_TRUE(words.isEmpty());
}

TEST(GCodeParser, WordsBeforeAFailedExpressionStay)
{
    GCodeParser parser;
    LogCatcher log;
    // The list starts with a word that is not in the line; its absence from the rendered result
    // shows that parse() drops old content even when it fails.
    GCodeWords words{CodeAndExpression(CodeWord(8), Expression(1.0))};
    EXPECT_FALSE(parser.parse(QStringLiteral("G1 X10 Y[1+]"), words));
    // No parameter store is needed, as 1 and 10 are plain numbers.
    EXPECT_EQ(render(words, nullptr), QStringLiteral("G:1 X:10"));
    // Any other failure leaves the list empty; a success replaces what the list held.
    EXPECT_FALSE(parser.parse(QStringLiteral("G1 X10 E5"), words));
    EXPECT_TRUE(words.isEmpty());
    // Refilled first, since the failure above left the list empty and the next check would
    // otherwise prove nothing.
    words.append(CodeAndExpression(CodeWord(8), Expression(1.0)));
    EXPECT_TRUE(parser.parse(QStringLiteral("(nothing)"), words));
    EXPECT_TRUE(words.isEmpty());
}

TEST(GCodeParser, CodeMask)
{
    GCodeParser parser;
    // A mask is as long as its line, so positions in one are valid in the other. A function name
    // directly after a code letter is masked whole ("XASIN"), but after a digit its A stays as a
    // code ("X10ASIN").
    const SplitCase cases[] = {
            {"G1X10", "G@X@@"},           {"X[1+2]Y[SIN[30]]", "X@@@@@Y@@@@@@@@@"},
            {"XASIN[0.5]", "X@@@@@@@@@"}, {"X10ASIN[0.5]", "X@@A@@@@@@@@"},
            {"#1=#2", "#@=@@"},           {"X#1+#2", "X@@@#@"},
            {"X2**3", "X@@@@"},           {"xsin30", "x@@@@@"},
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.line);
        bool error = false;
        EXPECT_EQ(parser.makeCodeMask(QString::fromLatin1(c.line), error), QString::fromLatin1(c.words));
        EXPECT_FALSE(error);
    }
    // With true, the first letter survives after a digit; at the start of the text, as in the next
    // check, all four letters go. With false the whole name is masked, in either case of letters.
    EXPECT_EQ(GCodeParser::maskOperator(QStringLiteral("X1ATAN2ATAN3"), QStringLiteral("ATAN"), true),
              QStringLiteral("X1A@@@2A@@@3"));
    EXPECT_EQ(GCodeParser::maskOperator(QStringLiteral("ATAN1"), QStringLiteral("ATAN"), true),
              QStringLiteral("@@@@1"));
    EXPECT_EQ(GCodeParser::maskOperator(QStringLiteral("XmodYMOD"), QStringLiteral("MOD"), false),
              QStringLiteral("X@@@Y@@@"));
    bool error = false;
    // Positions count from 0, and -1 means that no code is left.
    EXPECT_EQ(parser.findNextCode(QStringLiteral("@@X@"), error), 2);
    EXPECT_EQ(parser.findNextCode(QStringLiteral("@@@"), error), -1);
    // An outer bracket is replaced together with what it nests: "[1+[2]]" becomes seven "@",
    // keeping the length.
    EXPECT_EQ(parser.replaceBracketsWitAt(QStringLiteral("X[1+[2]]Y[3]"), error), QStringLiteral("X@@@@@@@Y@@@"));
    EXPECT_FALSE(error);
    // Blanks and comments go, but the letter case stays.
    EXPECT_EQ(GCodeParser::cleanLine(QStringLiteral(" G1 x 10 (c) ; rest")), QStringLiteral("G1x10"));
}

/*
 * Checks the expression evaluator from single tokens up to very long inputs. An expression without
 * parameter reads is solved while it is constructed, so its errors are thrown there; one
 * containing # is kept as tokens and solved again at each value() call against the store bound
 * with setParams. Copies share those tokens and therefore the binding. The error tables compare
 * whole messages, in which each enclosing bracket can add its own line in front of the reason. The
 * last tests cover the limits on nesting and run time, and the way a token reduces the list it
 * stands in.
 */
#include "params/params.h"
#include "segments/expression.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

struct ValueCase
{
    const char *text;
    double value;
};

struct ErrorCase
{
    const char *text;
    const char *message;
};

// Expressions report errors as std::invalid_argument, so other exception types are not caught here
// and fail the test. The placeholder never equals an expected message, which makes a missing error
// visible.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::invalid_argument &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(Expression, ConstantValues)
{
    // Operators of equal rank go from left to right, powers included: 2**3**2 is 8**2 = 64. AND
    // comes before +, so 1+2 AND 0 is 1+0 = 1. MOD takes the sign of the divisor: -7 MOD 3 is 2
    // and 7 MOD -3 is -2. FIX rounds down and FUP up, also below zero, while ROUND takes halves
    // away from zero. Logic operators treat any nonzero value as true and yield 0 or 1.
    const ValueCase cases[] = {
            {"1+2*3", 7},
            {"[1+2]*3", 9},
            {"2*-3", -6},
            {"-2**2", 4}, // the sign belongs to the number
            {"2**-1", 0.5},
            {"5--3", 8},
            {"+5", 5},
            {"1++2", 3},
            {"1 2", 12}, // blanks are ignored
            {"2**3**2", 64},
            {"8/2/2", 2},
            {"1-2-3", -4},
            {"1+2 AND 0", 1}, // AND binds more tightly than +
            {"3 XOR 0", 1},
            {"3 XOR 2", 0},
            {"0 OR 0", 0},
            {"0 OR 2", 1},
            {"2 AND 3", 1},
            {"-7 MOD 3", 2},
            {"7 MOD -3", -2},
            {"7.5 MOD 2", 1.5},
            {"ROUND[2.5]", 3},
            {"ROUND[-2.5]", -3},
            {"FIX[-1.5]", -2},
            {"FUP[-1.5]", -1},
            {"ABS-5", 5}, // a function takes the next token without brackets
            {"COS0", 1},
            {"ASIN[1]", 90},
            {"ACOS[0]", 90},
            {"ATAN[1]", 45},
            {"ATAN[1]/[2]", 22.5}, // ATAN takes only the bracket that follows it
            {"SQRT[16]", 4},
            {"LN[1]", 0},
            {"EXP[0]", 1},
            {"[[2]]", 2},
            {"1.", 1},
            {".5", 0.5},
            {"-0.25", -0.25},
            {"00012.500", 12.5},
            {"0.1", 0.1},
            {"123456.789012", 123456.789012},
            {"3.14159265358979323846264338327950288", 3.141592653589793},
            {"[[0-8]**0.5] OR 0", 1}, // NaN counts as true
            {"[[0-8]**0.5] AND 0", 0},
    };
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.text);
        Expression e{QString::fromLatin1(c.text)};
        EXPECT_FALSE(e.isComplex());
        EXPECT_DOUBLE_EQ(e.value(), c.value);
    }
}

TEST(Expression, TrigonometryInDegreesAndCase)
{
    // A tolerance is needed because the conversion from degrees to radians is not exact in binary
    // floating point.
    EXPECT_NEAR(Expression(QStringLiteral("SIN[30]")).value(), 0.5, 1e-15);
    EXPECT_NEAR(Expression(QStringLiteral("sin[30]")).value(), 0.5, 1e-15);
    EXPECT_NEAR(Expression(QStringLiteral("TAN[45]")).value(), 1.0, 1e-15);
    EXPECT_NEAR(Expression(QStringLiteral("cos[60]*2")).value(), 1.0, 1e-15);
    // A negative base with a fractional exponent yields NaN without an error, whereas SQRT refuses
    // a negative argument.
    EXPECT_TRUE(std::isnan(Expression(QStringLiteral("[0-8]**0.5")).value()));
}

TEST(Expression, ParseErrorTexts)
{
    // The first line of a message repeats the text with blanks removed, so 5 MOD 0 shows as 5MOD0.
    // A failure inside a bracket names the outer text first and then the inner one, as for [1/0].
    // A minus in front of a bracket, # or function is read as a number without digits and refused.
    // 1E3 fails because exponent notation is not supported.
    const ErrorCase cases[] = {
            {"", "Expression: \nExpression is empty"},
            {"  ", "Expression: \nExpression is empty"},
            {"5 MOD 0", "Expression: 5MOD0\nMod by 0"},
            {"-[1+2]", "Expression: -[1+2]\nNumber expression: - can't be converted to actual number"},
            {"-#1", "Expression: -#1\nNumber expression: - can't be converted to actual number"},
            {"-SIN[30]", "Expression: -SIN[30]\nNumber expression: - can't be converted to actual number"},
            {"-", "Expression: -\nNumber expression: - can't be converted to actual number"},
            {".", "Expression: .\nNumber expression: . can't be converted to actual number"},
            {"[1]2", "Expression: [1]2\nExpression cannot be solved"},
            {"1.2.3", "Expression: 1.2.3\nNumber expression: 1.2.3 can't be converted to actual number"},
            {"1E3", "Expression: 1E3\nExpression is not a valid expression"},
            {"[1+2", "Expression: [1+2\nBrackets are not nested"},
            {"1+2]", "Expression: 1+2]\nExpression is not a valid expression"},
            {"[1]]", "Expression: [1]]\nExpression is not a valid expression"},
            {"=", "Expression: =\nExpression is not a valid expression"},
            {"AB", "Expression: AB\nExpression is not a valid expression"},
            {"[1/0]", "Expression: [1/0]\nExpression: 1/0\nDivision by 0"},
            {"[1+]", "Expression: [1+]\nExpression: 1+\nExpression doesn't have left or right neighbour to operate on"},
            {"*2", "Expression: *2\nExpression doesn't have left or right neighbour to operate on"},
            {"SIN", "Expression: SIN\nExpression doesn't have argument to operate on"},
            {"SQRT[0-1]", "Expression: SQRT[0-1]\nSquare root argument mustn't be negative"},
            {"LN0", "Expression: LN0\nLogarithm argument must be greater than zero"},
            {"ASIN2", "Expression: ASIN2\nasin argument must be in range [-1, 1]"},
            {"ACOS[0-2]", "Expression: ACOS[0-2]\nacos argument must be in range [-1, 1]"},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.text);
        // Constructing the object is enough to raise the error, since constants are solved at
        // once.
        EXPECT_EQ(errorOf([&] { Expression e{QString::fromLatin1(c.text)}; }), QString::fromUtf8(c.message));
    }
}

TEST(Expression, ParameterReadsWithoutStore)
{
    // Without a store 5220 reads as 1 and parameter 1 as 0, so #5220*3+1 below gives 1*3+1 = 4.
    EXPECT_EQ(Expression(QStringLiteral("#5220")).value(), 1.0);
    EXPECT_EQ(Expression(QStringLiteral("#1")).value(), 0.0);
    EXPECT_EQ(Expression(QStringLiteral("#5220*3+1")).value(), 4.0);
    Expression e(QStringLiteral("#1+1"));
    EXPECT_TRUE(e.isComplex());
    EXPECT_EQ(e.getLevel(), Expression::LevelComplex);
    EXPECT_EQ(e.getText(), QStringLiteral("#1+1"));
    // The text is kept only where a # stands directly in the expression.
    EXPECT_EQ(Expression(QStringLiteral("[#1]")).getText(), QString());
    // The outer expression is complex because of the # inside its bracket, yet it keeps no text.
    // Evaluation errors of such expressions therefore begin with an empty Expression line.
    EXPECT_TRUE(Expression(QStringLiteral("[#1]")).isComplex());
}

TEST(Expression, ParameterReadsFromStore)
{
    Params store;
    store.setParam(1, 7);
    store.setParam(2, 3.5);
    store.setParam(7, 42);
    store.setParam(100, 5);
    // The parameter number is rounded first: #1.5 reads parameter 2 and #-0.4 reads parameter 0.
    // ##1 reads parameter 1, gets 7 and then reads parameter 7, giving 42. # binds more tightly
    // than the operators, so #100*2 is 5*2. Numbers beyond the store, even beyond int, read as 0.
    const ValueCase cases[] = {
            {"#1", 7},      {"#1.5", 3.5},     {"#-0.4", 0},  {"##1", 42},         {"#[1+1]", 3.5},
            {"#100*2", 10}, {"[#1+#2]*2", 21}, {"#20000", 0}, {"#99999999999", 0}, {"ROUND[#2]+#[0+1]", 11},
    };
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.text);
        Expression e{QString::fromLatin1(c.text)};
        // Has to come before value(); an unbound expression would read 0 for these parameters.
        e.setParams(&store);
        EXPECT_DOUBLE_EQ(e.value(), c.value);
    }
}

TEST(Expression, ComplexExpressionFollowsTheStore)
{
    Params store;
    Expression e(QStringLiteral("#1+1"));
    e.setParams(&store);
    // Set after binding on purpose: the result must come from the store at the time of the call,
    // not from a value kept at binding.
    store.setParam(1, 2);
    EXPECT_EQ(e.value(), 3.0);
    store.setParam(1, 10);
    EXPECT_EQ(e.value(), 11.0);
    // A copy shares the tokens and the bound store.
    const Expression copy = e;
    store.setParam(1, -1);
    EXPECT_EQ(copy.value(), 0.0);
    EXPECT_EQ(e.value(), 0.0);
    // Unbinding falls back to the reads without a store.
    e.setParams(nullptr);
    // Only e was unbound, but the copy loses the store too: #1 reads 0, and 0+1 gives 1.
    EXPECT_EQ(copy.value(), 1.0);
}

TEST(Expression, EvaluationErrorTexts)
{
    // No store is bound, so #1 is 0 and both LN#1 and SQRT[#1-1] leave their valid range. #-0.6
    // rounds to -1 and is refused, while #-0.4 would round to 0 and pass. A # accepts a number, a
    // bracket or another #, but not a function, hence the error for #SIN[30].
    const ErrorCase cases[] = {
            {"2#1", "Expression: 2#1\nExpression cannot be solved"},
            {"[#1/0]", "Expression: \nExpression: #1/0\nDivision by 0"},
            {"[#1/0]+1", "Expression: \nExpression: #1/0\nDivision by 0"},
            {"#-0.6", "Expression: #-0.6\nParameter argument mustn't be a negative number"},
            {"#[0-1]", "Expression: #[0-1]\nParameter argument mustn't be a negative number"},
            {"#SIN[30]", "Expression: #SIN[30]\nParameter doesn't have argument to operate on"},
            {"#", "Expression: #\nParameter doesn't have argument to operate on"},
            {"#[[0-8]**0.5]", "Expression: #[[0-8]**0.5]\nParameter argument is not a number"},
            {"#1 MOD 0", "Expression: #1MOD0\nMod by 0"},
            {"SQRT[#1-1]", "Expression: \nSquare root argument mustn't be negative"}, // the # stands in the bracket
            {"LN#1", "Expression: LN#1\nLogarithm argument must be greater than zero"},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.text);
        Expression e{QString::fromLatin1(c.text)};
        // Parsing must succeed even for these inputs; their errors appear only once value() is
        // called.
        EXPECT_TRUE(e.isComplex());
        EXPECT_EQ(errorOf([&] { e.value(); }), QString::fromUtf8(c.message));
        // A failed evaluation leaves the expression as it was: the same error again.
        EXPECT_EQ(errorOf([&] { e.value(); }), QString::fromUtf8(c.message));
    }
}

TEST(Expression, ConstantsKeepNoTokens)
{
    const Expression e(QStringLiteral("[1+2]*SIN[90]"));
    // The whole expression was reduced to one number at construction, so there are no tokens left
    // to solve later.
    EXPECT_EQ(e.getLevel(), Expression::LevelNumber);
    EXPECT_TRUE(e.getSubExpressions().isEmpty());
    EXPECT_EQ(e.value(), 3.0);
    const Expression c(2.5);
    EXPECT_FALSE(c.isComplex());
    EXPECT_EQ(c.value(), 2.5);
}

TEST(Expression, OperatorNamesInMaskOrder)
{
    // The comparison is by position, so the order counts as well as the names. LN, AND, OR and XOR
    // are understood by the parser but are not in this list.
    const QStringList expected{"*",   "**",  "+",   "-",   "/",   "ABS",   "ACOS", "ASIN", "ATAN",
                               "COS", "EXP", "FIX", "FUP", "MOD", "ROUND", "SIN",  "SQRT", "TAN"};
    EXPECT_EQ(Expression::getOperatorNames(), expected);
    EXPECT_EQ(Expression::numberChars(), QStringLiteral("01234567890.+-"));
}

TEST(Expression, NumberTokenReadsUpToTheNextSign)
{
    // The position is both input and output: reading starts at the 2 of 23.5 and stops before the
    // minus. A caller has to step on by one to reach the next token.
    int pos = 2;
    NumberExpression n(QStringLiteral("1+23.5-4"), pos);
    EXPECT_EQ(n.value(), 23.5);
    EXPECT_EQ(pos, 5); // left on the number's last character
    pos = 0;
    // A sign at the start belongs to the number; the next sign ends it. In -4.5+1 the last
    // character read is the 5 at index 3.
    NumberExpression signedNumber(QStringLiteral("-4.5+1"), pos);
    EXPECT_EQ(signedNumber.value(), -4.5);
    EXPECT_EQ(pos, 3);
    pos = 9;
    EXPECT_EQ(errorOf([&] { NumberExpression(QStringLiteral("12"), pos); }), QStringLiteral("Iterator out of range"));
    pos = 0;
    EXPECT_EQ(errorOf([&] { NumberExpression(QStringLiteral("X1"), pos); }),
              QStringLiteral("Number expression: X1 doesn't start with a number"));
}

TEST(Expression, NestingIsBoundedAndHashRunsAreFlat)
{
    // Builds a 1 inside the given number of bracket pairs: depth 2 gives [[1]].
    const auto nested = [](int depth) {
        return QString(depth, QLatin1Char('[')) + QStringLiteral("1") + QString(depth, QLatin1Char(']'));
    };
    // The limit is inclusive: exactly this depth still evaluates, one more is refused with an
    // ordinary error.
    EXPECT_EQ(Expression(nested(Expression::kMaxBracketDepth)).value(), 1.0);
    const QString deep = errorOf([&] { Expression e(nested(Expression::kMaxBracketDepth + 1)); });
    // Only the end is compared, because the enclosing levels put their own text in front. The
    // failure output is cut to 200 characters for the same reason.
    EXPECT_TRUE(deep.endsWith(QStringLiteral("\nBrackets are nested too deeply"))) << deep.left(200).toStdString();

    // A long run of parameter reads: every read gives parameter 0 (or its value) without deep
    // recursion.
    Params store;
    store.setParam(0, 0);
    // This expression is never bound to the store, so #5 gives 0 and each # before it reads
    // parameter 0, again 0.
    Expression run(QString(100000, QLatin1Char('#')) + QStringLiteral("5"));
    EXPECT_EQ(run.value(), 0.0);
    store.setParam(5, 3);
    store.setParam(3, 8);
    // #5 gives 3, #3 gives 8, and adding 1 makes 9.
    Expression two(QStringLiteral("##5+1"));
    two.setParams(&store);
    EXPECT_EQ(two.value(), 9.0);
}

TEST(Expression, LongExpressionsReduceInOnePassPerLevel)
{
    // 200,000 operators: a quadratic reduction would take minutes here.
    QString sum = QStringLiteral("1");
    sum.reserve(400002);
    for (int i = 0; i < 200000; ++i)
        sum += QStringLiteral("+1");
    EXPECT_EQ(Expression(sum).value(), 200001.0);
    Params store;
    store.setParam(1, 2);
    // The replacement works on a copy because replace() changes the string in place. Each 1
    // becomes #1, so 200001 reads of 2 add up to 400002.
    Expression withReads(QString(sum).replace(QStringLiteral("1"), QStringLiteral("#1")));
    withReads.setParams(&store);
    EXPECT_EQ(withReads.value(), 400002.0);
}

TEST(Expression, TokensSolveInPlace)
{
    // Each token class reduces itself at the iterator of a list, as the evaluation defines it.
    ExpressionList list{ExpressionPtr(new NumberExpression(2)), ExpressionPtr(new SumExpression),
                        ExpressionPtr(new NumberExpression(3))};
    // The iterator must be the index of the token being solved, here the plus. Its two neighbours
    // and the token itself collapse into one number, and the iterator moves to that number's
    // index.
    int it = 1;
    list.at(1)->solve(list, it);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(it, 0);
    EXPECT_EQ(list.at(0)->value(), 5.0);

    // A function uses just its right neighbour, so it can stand first in the list.
    list = {ExpressionPtr(new SqrtExpression), ExpressionPtr(new NumberExpression(9))};
    it = 0;
    list.at(0)->solve(list, it);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0)->value(), 3.0);

    list = {ExpressionPtr(new HashExpression), ExpressionPtr(new HashExpression),
            ExpressionPtr(new NumberExpression(7))};
    it = 0;
    // Solving the first # consumes the whole run, which is why three tokens leave a single one.
    list.at(0)->solve(list, it); // #7 reads 0 without a store, so ##7 reads #0
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0)->value(), 0.0);

    list = {ExpressionPtr(new NumberExpression(2)), ExpressionPtr(new SumExpression)};
    // The plus also lacks a right neighbour here, yet the iterator error is reported: that check
    // comes first. With the index corrected below, the neighbour error appears.
    it = 0;
    EXPECT_EQ(errorOf([&] { list.at(1)->solve(list, it); }),
              QStringLiteral("Iterator doesn't point on the current Expression object"));
    it = 1;
    EXPECT_EQ(errorOf([&] { list.at(1)->solve(list, it); }),
              QStringLiteral("Expression doesn't have left or right neighbour to operate on"));
}

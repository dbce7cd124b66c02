/*
 * Checks the values of expressions, the reading of parameters, and how letters and G numbers map
 * to ids and kinds. Expressions are put together from token objects by n, op and bracket, so
 * evaluation is tested without the parser. A Tokens list without complex tokens is solved while it
 * is constructed; one with them keeps its tokens and is evaluated at value(), after setParams
 * where a store is needed. That is why the tests of evaluation errors include a parameter read.
 */
#include "interpreter/codeword.h"
#include "interpreter/expression.h"
#include "interpreter/gcode.h"
#include "interpreter/gcodeinterpreter.h"
#include "params/params.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using Token = QSharedPointer<Expression>;

// An expression made from a token list, as the tokeniser would leave it.
class Tokens : public Expression
{
public:
    Tokens(std::initializer_list<Token> tokens, const QString &text = QString())
    {
        for (const Token &t : tokens) {
            m_subExpressions.append(t);
            // One complex token, even inside a nested bracket, makes the whole list complex.
            if (t->isComplex())
                m_complex = true;
        }
        m_text = text;
        m_level = 0;
        if (!m_complex) {
            TokenIterator it = m_subExpressions.begin();
            TokenList copy = m_subExpressions;
            // The iterator must point into the copy, as that is the list solve() is given;
            // m_subExpressions keeps its own tokens.
            it = copy.begin();
            solve(copy, it);
            m_level = 1;
        }
    }
};

Token n(double v)
{
    return Token(new NumberExpression(v));
}

// Operators and functions are made without operands; they find those among their neighbours in the
// token list.
template<typename T>
Token op()
{
    return Token(new T());
}

// The nested list counts as a single token of the outer one. Its text appears in the error lines.
Token bracket(std::initializer_list<Token> tokens, const QString &text = QString())
{
    return Token(new Tokens(tokens, text));
}

// Taking the base class by value slices a Tokens argument, which loses nothing because Tokens adds
// no fields.
std::string errorOf(Expression e)
{
    try {
        e.value();
    } catch (const std::invalid_argument &x) {
        return x.what();
    }
    return "(no error)";
}

} // namespace

// Equal operators group from the left, powers too: 2**3**2 is 8**2 = 64, not 512. AND binds
// tighter than +, so 1+2 AND 0 is 1+0 = 1.
TEST(WordValues, OperatorLevelsAndAssociativity)
{
    struct Case
    {
        const char *name;
        Tokens e;
        // MOD takes the sign of the divisor (-7 MOD 3 is 2, 7 MOD -3 is -2), ROUND takes halves
        // away from zero, FIX goes down and FUP up. ATAN with one bracket takes just that: 45
        // degrees, then divided by 2.
        double expected;
    } cases[] = {
            {"2**3**2", Tokens{n(2), op<PowerExpression>(), n(3), op<PowerExpression>(), n(2)}, 64},
            {"8/2/2", Tokens{n(8), op<QuotExpression>(), n(2), op<QuotExpression>(), n(2)}, 2},
            {"1-2-3", Tokens{n(1), op<DiffExpression>(), n(2), op<DiffExpression>(), n(3)}, -4},
            {"1+2 AND 0", Tokens{n(1), op<SumExpression>(), n(2), op<AndExpression>(), n(0)}, 1},
            {"1+2*3", Tokens{n(1), op<SumExpression>(), n(2), op<ProdExpression>(), n(3)}, 7},
            {"-7 MOD 3", Tokens{n(-7), op<ModExpression>(), n(3)}, 2},
            {"7 MOD -3", Tokens{n(7), op<ModExpression>(), n(-3)}, -2},
            {"ATAN[1]/[2]", Tokens{op<AtanExpression>(), bracket({n(1)}), op<QuotExpression>(), bracket({n(2)})}, 22.5},
            {"ROUND[-2.5]", Tokens{op<RoundExpression>(), n(-2.5)}, -3},
            {"FIX[-1.5]", Tokens{op<FixExpression>(), n(-1.5)}, -2},
            {"FUP[-1.5]", Tokens{op<FupExpression>(), n(-1.5)}, -1},
            {"3 XOR 0", Tokens{n(3), op<XorExpression>(), n(0)}, 1},
    };
    for (Case &c : cases)
        EXPECT_NEAR(c.e.value(), c.expected, 1e-12) << c.name;
    Tokens sin30{op<SinExpression>(), n(30)};
    EXPECT_NEAR(sin30.value(), 0.5, 1e-15);
}

TEST(WordValues, ParameterReads)
{
    Params params;
    // Parameter 1 names parameter 7, so ##1 reads 7 and then 42.
    params.setParam(1, 7);
    params.setParam(7, 42);
    params.setParam(2, 5);
    // Without a store #5220 reads 1 and everything else 0.
    Tokens coordSystem{op<HashExpression>(), n(5220)};
    EXPECT_EQ(coordSystem.value(), 1.0);
    Tokens hashHash({op<HashExpression>(), op<HashExpression>(), n(1)}, QStringLiteral("##1"));
    // No store is set yet: #1 reads 0, then #0 reads 0.
    EXPECT_EQ(Expression(hashHash).value(), 0.0);
    hashHash.setParams(&params);
    EXPECT_EQ(hashHash.value(), 42.0);
    Tokens half({op<HashExpression>(), n(1.5)});
    half.setParams(&params);
    EXPECT_EQ(half.value(), 5.0); // #1.5 reads parameter 2
    // Evaluated twice with the parameter changed in between.
    Tokens plusOne({op<HashExpression>(), n(1), op<SumExpression>(), n(1)});
    plusOne.setParams(&params);
    EXPECT_EQ(plusOne.value(), 8.0);
    params.setParam(1, 2);
    // 2 + 1: the result of the first evaluation, 8, must not be kept.
    EXPECT_EQ(plusOne.value(), 3.0);
    Tokens negative({op<HashExpression>(), n(-0.6)}, QStringLiteral("#-0.6"));
    EXPECT_EQ(errorOf(negative), "Expression: #-0.6\nParameter argument mustn't be a negative number");
    // # wants a number right after it and does not evaluate SIN first.
    Tokens function({op<HashExpression>(), op<SinExpression>(), n(30)}, QStringLiteral("#SIN30"));
    EXPECT_EQ(errorOf(function), "Expression: #SIN30\nParameter doesn't have argument to operate on");
    // [#1/0]: one "Expression: " line per enclosing expression, innermost reason last.
    Tokens nested({bracket({op<HashExpression>(), n(1), op<QuotExpression>(), n(0)}, QStringLiteral("#1/0"))});
    // The outer bracket was given no text, hence the empty first line.
    EXPECT_EQ(errorOf(nested), "Expression: \nExpression: #1/0\nDivision by 0");
    // With plain numbers the constructor would already evaluate the MOD, outside the try block of
    // errorOf.
    Tokens mod0({op<HashExpression>(), n(1), op<ModExpression>(), n(0)});
    EXPECT_EQ(errorOf(mod0), "Expression: \nMod by 0");
}

TEST(WordValues, CodeWordsAndGKinds)
{
    EXPECT_EQ(CodeWord(QStringLiteral("x")).getCodeId(), 8);
    EXPECT_EQ(CodeWord(QStringLiteral("#")).getCodeId(), 22);
    EXPECT_EQ(CodeWord(QStringLiteral("=")).getCodeId(), 21);
    EXPECT_FALSE(CodeWord::isCode(QStringLiteral("E")));
    EXPECT_TRUE(CodeWord(30).getLetter().isEmpty());
    // An axis index out of range on either side falls back to the id of X.
    EXPECT_EQ(CodeWord::axisCodeId(6), 8);
    EXPECT_EQ(CodeWord::axisCodeId(-1), 8);
    EXPECT_THROW(CodeWord(QStringLiteral("E")), QString);

    // Numbers are matched to the nearest tenth, so 0.96 and 1.04 are both G1, kind 2.
    struct Case
    {
        double g;
        int kind;
    } kinds[] = {{0.96, 2}, {31.15, 16}, {1.04, 2}, {-1, 0}, {59.3, 31}, {99, 47}};
    for (const Case &c : kinds)
        EXPECT_EQ(GCodeInterpreter::gCodeKind(c.g), c.kind) << c.g;
    auto kindError = [](double g) {
        try {
            GCodeInterpreter::gCodeKind(g);
        } catch (const QString &e) {
            return e;
        }
        return QString();
    };
    EXPECT_EQ(kindError(5), QStringLiteral("Unknown code G[5.0]"));
    EXPECT_EQ(kindError(12.34), QStringLiteral("Unknown code G[12.3]"));
    // NaN and 1e300 fit no integer, so they must end in an error before any conversion to one.
    EXPECT_FALSE(kindError(std::nan("")).isEmpty());
    EXPECT_FALSE(kindError(1e300).isEmpty());
    // The way back gives tenths: 311 stands for G31.1.
    EXPECT_EQ(GCodeInterpreter::gCodeFromKind(15), 311.0);
    EXPECT_THROW(GCodeInterpreter::gCodeFromKind(48), QString);

    // The plane number may be off by 0.00005 but not by 0.0002.
    EXPECT_EQ(GCodeConv::planeFromDouble(17.00005), 0);
    EXPECT_THROW(GCodeConv::planeFromDouble(17.0002), std::invalid_argument);
    EXPECT_EQ(GCodeConv::returnModeFromDouble(98), 1);
    EXPECT_EQ(GCodeConv::returnModeFromDouble(99), 0);

    // The fraction is ignored here: 62.4 takes P as M62 does.
    CodeAndExpression m62(CodeWord(QStringLiteral("M")), Expression(62.4));
    EXPECT_TRUE(m62.isArgumentAllowed(CodeWord::P));
    CodeAndExpression m64(CodeWord(QStringLiteral("M")), Expression(64));
    EXPECT_FALSE(m64.isArgumentAllowed(CodeWord::P));
    CodeAndExpression g4(CodeWord(QStringLiteral("G")), Expression(4));
    EXPECT_TRUE(g4.isArgumentAllowed(CodeWord::P));
    EXPECT_FALSE(g4.isArgumentAllowed(CodeWord::X));
    CodeAndExpression g10(CodeWord(QStringLiteral("G")), Expression(10));
    EXPECT_TRUE(g10.isArgumentAllowed(CodeWord::L));
}

/*
 * Evaluates an expression held as a list of tokens by reducing it, highest level first, until a
 * single number is left. value() starts the work on a copy of the list; solve() picks the tokens,
 * and each operator replaces itself and its operands with a number token. Tokens are shared
 * between copies of an expression, and setParams() has to reach the parameter tokens before
 * value() if they are to read a store. Errors are thrown as std::invalid_argument, and value()
 * puts the expression's text in front of them.
 */
#include "interpreter/expression.h"

#include "params/params.h"

#include <climits>
#include <cmath>
#include <stdexcept>

namespace {

constexpr double kPi = 3.141592653589793;

[[noreturn]] void fail(const char *text)
{
    throw std::invalid_argument(text);
}

QSharedPointer<Expression> number(double v)
{
    return QSharedPointer<Expression>(new NumberExpression(v));
}

bool isOperand(const QSharedPointer<Expression> &e)
{
    // Level 1 is a plain number and level 0 an expression whose value() can be asked for directly;
    // operators have higher levels.
    return e->getLevel() == 0 || e->getLevel() == 1;
}

// Nearest integer, halves away from zero, as a 32-bit number. Values beyond the range saturate;
// not-a-number counts as negative so that it is refused like one.
int roundToInt(double v)
{
    if (std::isnan(v))
        return -1;
    const double r = std::round(v);
    // The range is tested while the value is still a double, because converting an out-of-range
    // double to int is undefined.
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

void checkIterator(const Expression *self, Expression::TokenList &list, Expression::TokenIterator it)
{
    // The reductions replace and remove neighbours by position, so an iterator on another token
    // would corrupt the list.
    if (it == list.end() || it->data() != self)
        fail("Iterator doesn't point on the current Expression object");
}

} // namespace

Expression::Expression(double value) : m_value(value), m_complex(false), m_level(1) { }

// Only the token pointers are copied, so a store set through one copy is seen by the others.
Expression::Expression(const Expression &other)
    : m_text(other.m_text), m_subExpressions(other.m_subExpressions), m_value(other.m_value),
      m_complex(other.m_complex), m_level(other.m_level)
{ }

Expression &Expression::operator=(const Expression &other)
{
    if (this != &other) {
        m_text = other.m_text;
        m_subExpressions = other.m_subExpressions;
        m_value = other.m_value;
        m_complex = other.m_complex;
        m_level = other.m_level;
    }
    return *this;
}

Expression::~Expression() = default;

void Expression::solve(TokenList &list, TokenIterator &it)
{
    // Reductions shrink this private list, while m_subExpressions keeps its tokens for the next
    // evaluation, when parameters may have changed.
    TokenList l = m_subExpressions;
    l.detach();
    // A lone operand needs no reduction. The iterator's token is not replaced here: a nested
    // expression stays in its caller's list and, at level 0, now counts as an operand there.
    if (l.size() == 1 && isOperand(l.first())) {
        m_value = l.first()->value();
        m_level = 0;
        return;
    }
    for (const auto &t : qAsConst(l)) {
        // Level 8 puts nested expressions ahead of parameter tokens (7) and unary functions (6),
        // which need a finished operand beside them.
        if (t->getLevel() == 0)
            t->setLevel(8);
    }
    // The sum of levels shows progress. A function and its number give 6 + 1 = 7, then 1 once
    // reduced; a pass that leaves the sum unchanged would repeat forever, so it is an error. An
    // empty list sums to 0 and fails in the first pass.
    long long previousSum = 0;
    for (;;) {
        long long sum = 0;
        int highest = 1;
        for (const auto &t : qAsConst(l)) {
            sum += t->getLevel();
            highest = std::max(highest, t->getLevel());
        }
        if (sum == previousSum)
            fail("Expression cannot be solved");
        previousSum = sum;
        // Only operands are left; more than one means that no operator joined them.
        if (highest < 2)
            break;
        // Tokens of equal level are reduced from left to right, so 8 - 3 - 2 becomes 5 - 2 and
        // then 3.
        for (auto walk = l.begin(); walk != l.end(); ++walk) {
            if ((*walk)->getLevel() != highest)
                continue;
            // Keep the token alive: solving replaces it in the list.
            const QSharedPointer<Expression> token = *walk;
            // solve() moves walk to the result, since removing list entries invalidates iterators;
            // the loop then goes on behind it.
            token->solve(l, walk);
        }
    }
    if (l.size() != 1)
        fail("Expression cannot be solved");
    // The number also takes this expression's place in the caller's list, whose length does not
    // change.
    m_value = l.first()->m_value;
    *it = number(m_value);
}

void Expression::setParams(Params *params)
{
    if (!m_complex)
        return;
    // Recurses through nested expressions until it reaches the parameter tokens, which override
    // this method to keep the store.
    for (const auto &t : qAsConst(m_subExpressions)) {
        if (t->isComplex())
            t->setParams(params);
    }
}

bool Expression::isComplex() const
{
    return m_complex;
}

double Expression::value()
{
    // A parameter token is complex but gets its number in its own solve(), so the stored value is
    // returned rather than a token list reduced.
    if (!m_complex || dynamic_cast<HashExpression *>(this))
        return m_value;
    // solve() writes its result through the iterator, so it is given a scratch list.
    TokenList l = m_subExpressions;
    l.detach();
    TokenIterator it = l.begin();
    try {
        solve(l, it);
    } catch (const std::invalid_argument &e) {
        throw std::invalid_argument(
                (QStringLiteral("Expression: ") + m_text + QLatin1Char('\n') + QString::fromUtf8(e.what()))
                        .toStdString());
    }
    return m_value;
}

NumberExpression::NumberExpression(double value) : Expression(value) { }

void NumberExpression::solve(TokenList &, TokenIterator &) { }

HashExpression::HashExpression()
{
    m_complex = true;
    m_level = 7;
}

void HashExpression::setParams(Params *params)
{
    // The store is read at each solve, so it must outlive the evaluations that use this token.
    m_params = params;
}

void HashExpression::solve(TokenList &list, TokenIterator &it)
{
    checkIterator(this, list, it);
    const int index = static_cast<int>(it - list.begin());
    if (index + 1 >= list.size())
        fail("Parameter doesn't have argument to operate on");
    QSharedPointer<Expression> next = list.at(index + 1);
    if (!isOperand(next)) {
        // Handles indirect parameters from the inside out: in ##5, if parameter 5 holds 7, the
        // list becomes #7 and parameter 7 is read. The operand is fetched again because the inner
        // solve replaced it.
        if (!next.dynamicCast<HashExpression>())
            fail("Parameter doesn't have argument to operate on");
        TokenIterator inner = list.begin() + index + 1;
        next->solve(list, inner);
        next = list.at(index + 1);
    }
    // An index of -0.4 rounds to 0 and is accepted; -0.5 rounds to -1 and is refused.
    const int n = roundToInt(next->value());
    if (n < 0)
        fail("Parameter argument mustn't be a negative number");
    if (m_params)
        m_value = m_params->getParamValue(n);
    else
        m_value = n == 5220 ? 1.0 : 0.0;
    list[index] = number(m_value);
    list.remove(index + 1);
    it = list.begin() + index;
}

BinaryExpression::BinaryExpression(int level)
{
    m_level = level;
}

void BinaryExpression::solve(TokenList &list, TokenIterator &it)
{
    checkIterator(this, list, it);
    const int index = static_cast<int>(it - list.begin());
    if (index == 0 || index + 1 >= list.size() || !isOperand(list.at(index - 1)) || !isOperand(list.at(index + 1)))
        fail("Expression doesn't have left or right neighbour to operate on");
    const double result = compute(list.at(index - 1), list.at(index + 1));
    // The result takes the left operand's place, then the operator and right operand go: 2 * 3 at
    // positions 0 to 2 leaves 6 at position 0.
    list[index - 1] = number(result);
    list.remove(index, 2);
    it = list.begin() + index - 1;
}

UnaryExpression::UnaryExpression()
{
    m_level = 6;
}

void UnaryExpression::solve(TokenList &list, TokenIterator &it)
{
    checkIterator(this, list, it);
    const int index = static_cast<int>(it - list.begin());
    if (index + 1 >= list.size() || !isOperand(list.at(index + 1)))
        fail("Expression doesn't have argument to operate on");
    const double result = compute(list.at(index + 1));
    // The result takes the function's own place and the operand behind it is removed.
    list[index] = number(result);
    list.remove(index + 1);
    it = list.begin() + index;
}

double SumExpression::compute(const QSharedPointer<Expression> &l, const QSharedPointer<Expression> &r)
{
    return l->value() + r->value();
}

double DiffExpression::compute(const QSharedPointer<Expression> &l, const QSharedPointer<Expression> &r)
{
    return l->value() - r->value();
}

double ProdExpression::compute(const QSharedPointer<Expression> &l, const QSharedPointer<Expression> &r)
{
    return l->value() * r->value();
}

double QuotExpression::compute(const QSharedPointer<Expression> &l, const QSharedPointer<Expression> &r)
{
    const double a = l->value();
    const double b = r->value();
    if (b == 0.0)
        fail("Division by 0");
    return a / b;
}

double ModExpression::compute(const QSharedPointer<Expression> &l, const QSharedPointer<Expression> &r)
{
    const double a = l->value();
    const double b = r->value();
    if (b == 0.0)
        fail("Mod by 0");
    // Flooring gives the result the sign of the divisor: -7 mod 3 has the quotient -3, so -7 + 9 =
    // 2.
    const double q = std::floor(a / b);
    // The quotient is taken as a 32-bit integer; beyond that range it saturates.
    int qi = 0;
    if (q >= static_cast<double>(INT_MAX))
        qi = INT_MAX;
    else if (q <= static_cast<double>(INT_MIN))
        qi = INT_MIN;
    else if (!std::isnan(q))
        qi = static_cast<int>(q);
    return a - b * qi;
}

double PowerExpression::compute(const QSharedPointer<Expression> &l, const QSharedPointer<Expression> &r)
{
    return std::pow(l->value(), r->value());
}

double AndExpression::compute(const QSharedPointer<Expression> &l, const QSharedPointer<Expression> &r)
{
    // Any value other than exactly 0 counts as true, including negatives and fractions.
    const bool a = l->value() != 0.0;
    const bool b = r->value() != 0.0;
    return (a && b) ? 1.0 : 0.0;
}

double OrExpression::compute(const QSharedPointer<Expression> &l, const QSharedPointer<Expression> &r)
{
    const bool a = l->value() != 0.0;
    const bool b = r->value() != 0.0;
    return (a || b) ? 1.0 : 0.0;
}

double XorExpression::compute(const QSharedPointer<Expression> &l, const QSharedPointer<Expression> &r)
{
    const bool a = l->value() != 0.0;
    const bool b = r->value() != 0.0;
    // Compares truth values, not bits: 2 and 3 are both true, so the result is 0.
    return (a != b) ? 1.0 : 0.0;
}

double AbsExpression::compute(const QSharedPointer<Expression> &x)
{
    return std::fabs(x->value());
}

double FixExpression::compute(const QSharedPointer<Expression> &x)
{
    // Rounds towards minus infinity, so -1.5 gives -2, not -1.
    return std::floor(x->value());
}

double FupExpression::compute(const QSharedPointer<Expression> &x)
{
    return std::ceil(x->value());
}

double RoundExpression::compute(const QSharedPointer<Expression> &x)
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    return std::round(x->value());
}

double SqrtExpression::compute(const QSharedPointer<Expression> &x)
{
    const double v = x->value();
    if (v < 0.0)
        fail("Square root argument mustn't be negative");
    return std::sqrt(v);
}

double LnExpression::compute(const QSharedPointer<Expression> &x)
{
    const double v = x->value();
    if (v <= 0.0)
        fail("Logarithm argument must be greater than zero");
    return std::log(v);
}

double ExpExpression::compute(const QSharedPointer<Expression> &x)
{
    return std::exp(x->value());
}

double SinExpression::compute(const QSharedPointer<Expression> &x)
{
    // Angles are in degrees, so an argument of 30 gives 0.5.
    return std::sin(x->value() * kPi / 180.0);
}

double CosExpression::compute(const QSharedPointer<Expression> &x)
{
    return std::cos(x->value() * kPi / 180.0);
}

double TanExpression::compute(const QSharedPointer<Expression> &x)
{
    // At 90 degrees the rounded value of pi gives a very large finite number rather than an error.
    return std::tan(x->value() * kPi / 180.0);
}

double AsinExpression::compute(const QSharedPointer<Expression> &x)
{
    const double v = x->value();
    if (v > 1.0 || v < -1.0)
        fail("asin argument must be in range [-1, 1]");
    // The result is in degrees from -90 to 90; 0.5 gives 30.
    return std::asin(v) * 180.0 / kPi;
}

double AcosExpression::compute(const QSharedPointer<Expression> &x)
{
    const double v = x->value();
    if (v > 1.0 || v < -1.0)
        fail("acos argument must be in range [-1, 1]");
    // The result is in degrees from 0 to 180, so -1 gives 180.
    return std::acos(v) * 180.0 / kPi;
}

double AtanExpression::compute(const QSharedPointer<Expression> &x)
{
    return std::atan(x->value()) * 180.0 / kPi;
}

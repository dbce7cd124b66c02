/*
 * Parses the text of a G-code formula into a list of tokens and reduces that list to one number. A
 * text without # is worked out while it is parsed and keeps only its value; a text with # keeps
 * its tokens, and value() reduces a copy of them on each call, so it follows the current
 * parameters. Copies of an expression share the tokens, which makes setParams() on one copy show
 * in the others. reduceList() drives the evaluation by token level, highest first, and calls
 * compute() or read() of the token classes. Errors travel as std::invalid_argument, and each
 * enclosing expression puts its own text in front.
 */
#include "segments/expression.h"
#include "base/mathconstants.h"

#include "params/params.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Errors have to be std::invalid_argument: parseClean(), value(), solve() and reduceList() catch
// just that type to add the text of the expression.
[[noreturn]] void fail(const char *message)
{
    throw std::invalid_argument(message);
}

[[noreturn]] void fail(const QString &message)
{
    throw std::invalid_argument(message.toStdString());
}

// Prefixes an error of an inner step with the "Expression: " line of the expression at hand.
[[noreturn]] void rethrowWithPrefix(const QString &text, const std::exception &e)
{
    // Nested brackets stack these lines, outermost first: 1+[2/0] reports "Expression: 1+[2/0]",
    // then "Expression: 2/0", then "Division by 0".
    std::string message = "Expression: ";
    message += text.toStdString();
    message += '\n';
    message += e.what();
    throw std::invalid_argument(message);
}

// ASCII digits only, unlike QChar::isDigit(), because fastDecimal() gets the digit's value by
// subtracting '0'.
bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Exact conversion of a short plain decimal number ([sign] digits [. digits]): the mantissa and
// the power of ten are both exact doubles, so one division rounds correctly. Returns false for
// anything it does not handle; the caller then uses the locale-independent library conversion.
bool fastDecimal(QStringView s, double &out)
{
    static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    int i = 0;
    const int n = s.size();
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = s[i];
        if (isDigit(c)) {
            // Tested before the multiplication, so a long run of digits is handed to the library
            // conversion long before 64 bits could overflow. Leading zeros do not count towards
            // the limit.
            if (mantissa > (std::uint64_t(1) << 53) / 10)
                return false;
            mantissa = mantissa * 10 + std::uint64_t(c.unicode() - '0');
            ++digits;
            if (point)
                ++fraction;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // A lone sign or point has no digits. The second test keeps the index inside kPow10, whose
    // last entry is 1e22.
    if (digits == 0 || fraction > 22)
        return false;
    // "12.50" arrives here as mantissa 1250 with two fraction digits: 1250 / 100 = 12.5.
    double v = double(mantissa) / kPow10[fraction];
    out = negative ? -v : v;
    return true;
}

double toNumber(QStringView taken)
{
    // The fast path may refuse a text that is still a number, such as one with very many digits,
    // so only the second conversion decides on an error. "1.2.3" and a lone "-" fail both.
    double v = 0.0;
    if (fastDecimal(taken, v))
        return v;
    bool ok = false;
    v = QLocale::c().toDouble(taken, &ok);
    if (!ok)
        fail(QStringLiteral("Number expression: ") + taken.toString()
             + QStringLiteral(" can't be converted to actual number"));
    return v;
}

// Truncation of a floored quotient to a 32-bit integer where it fits; beyond that range the
// floored value itself is the only sensible quotient.
double flooredQuotient(double a, double b)
{
    const double q = std::floor(a / b);
    // Converting a double outside the int32 range would be undefined behaviour, hence the test
    // first. A NaN quotient fails both comparisons and is returned as it is.
    if (q >= double(std::numeric_limits<std::int32_t>::min()) && q <= double(std::numeric_limits<std::int32_t>::max()))
        return double(std::int32_t(q));
    return q;
}

bool truth(double v)
{
    return v != 0.0; // NaN counts as true
}

} // namespace

// ---------------------------------------------------------------- Expression

Expression::Expression() = default;

Expression::Expression(double value) : m_value(value) { }

Expression::Expression(const QString &text)
{
    parse(QStringView(text));
}

Expression::Expression(QStringView text)
{
    parse(text);
}

// Base constructor for the token classes: the level decides in which pass of reduceList() the
// token is combined.
Expression::Expression(int level, bool complex) : m_complex(complex), m_level(level) { }

// Copies the list but not the tokens in it. Code that reduces an expression therefore has to put
// new tokens in a list of its own and leave the shared ones in place.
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

const QString &Expression::numberChars()
{
    static const QString chars = QStringLiteral("01234567890.+-");
    return chars;
}

bool Expression::isNumberChar(QChar c)
{
    // The same characters as numberChars(), written as comparisons; keep the two in step.
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || u == '.' || u == '+' || u == '-';
}

QStringList Expression::getOperatorNames()
{
    // Kept in the order a sorted map of the names gives (UTF-16 code units), which the line
    // parser relies on: "*" before "**", ACOS/ASIN/ATAN before COS/SIN/TAN.
    static const QStringList names = [] {
        QStringList l{QStringLiteral("ASIN"), QStringLiteral("ACOS"), QStringLiteral("ATAN"), QStringLiteral("MOD"),
                      QStringLiteral("ABS"),  QStringLiteral("FIX"),  QStringLiteral("FUP"),  QStringLiteral("ROUND"),
                      QStringLiteral("SQRT"), QStringLiteral("EXP"),  QStringLiteral("COS"),  QStringLiteral("SIN"),
                      QStringLiteral("TAN"),  QStringLiteral("**"),   QStringLiteral("+"),    QStringLiteral("-"),
                      QStringLiteral("*"),    QStringLiteral("/")};
        std::sort(l.begin(), l.end());
        return l;
    }();
    return names;
}

bool Expression::isComplex() const
{
    return m_complex;
}

void Expression::setParams(Params *params)
{
    // Without a # somewhere below there is nothing to bind, so whole branches are skipped.
    // Brackets pass the call on until it reaches the # tokens, which keep the pointer.
    if (!m_complex)
        return;
    for (const ExpressionPtr &token : qAsConst(m_subExpressions)) {
        if (token->isComplex())
            token->setParams(params);
    }
}

bool Expression::isOperand(const ExpressionPtr &token)
{
    // A token still at LevelBracket is no operand. That is what forces a bracket to be reduced
    // before its neighbours may use it.
    return token->m_level == LevelComplex || token->m_level == LevelNumber;
}

ExpressionPtr Expression::number(double v)
{
    // Results go into fresh tokens, since writing into an existing one would change every
    // expression that shares it.
    return ExpressionPtr(new NumberExpression(v));
}

double Expression::value() const
{
    // A # token has no list of its own to reduce; its m_value is the result of its last read().
    if (!m_complex || dynamic_cast<const HashExpression *>(this))
        return m_value;
    // Reduced on a copy, so the tokens are still there for the next call, when the parameters may
    // differ. Although const, this writes m_value and the levels of shared tokens, so copies of
    // one expression must not be evaluated in two threads at once.
    ExpressionList list = m_subExpressions;
    try {
        reduceList(list);
    } catch (const std::invalid_argument &e) {
        rethrowWithPrefix(m_text, e);
    }
    return m_value;
}

void Expression::solve(ExpressionList &list, int &it)
{
    // A bracket inside an enclosing list: reduce a copy of its own tokens and put the number in
    // its place.
    ExpressionList own = m_subExpressions;
    bool replace = false;
    try {
        replace = reduceList(own);
    } catch (const std::invalid_argument &e) {
        rethrowWithPrefix(m_text, e);
    }
    // When reduceList() returns false the bracket itself stays in the list: it has been set to
    // LevelComplex, holds its number and counts as an operand.
    if (replace && it >= 0 && it < list.size())
        list[it] = number(m_value);
}

// Reduces the list to one number and leaves it in m_value. Returns true when the list now holds
// that number as a new token, false when its single token was already an operand and was left
// alone. The list is used up on the way, so callers that need their tokens again pass a copy.
bool Expression::reduceList(ExpressionList &list) const
{
    // [#1] as a whole text is such a list: one bracket token, whose value() reduces its own
    // tokens.
    if (list.size() == 1 && isOperand(list.first())) {
        m_value = list.first()->value();
        m_level = LevelComplex;
        return false;
    }
    // Complex brackets go back to LevelBracket on every evaluation, because an earlier one may
    // have left them at LevelComplex. They would otherwise pass for finished operands.
    for (const ExpressionPtr &token : qAsConst(list)) {
        if (token->m_level == LevelComplex)
            token->m_level = LevelBracket;
    }
    long long previousSum = 0;
    for (;;) {
        long long sum = 0;
        int highest = LevelNumber;
        for (const ExpressionPtr &token : qAsConst(list)) {
            sum += token->m_level;
            highest = std::max(highest, token->m_level);
        }
        // Every pass has to change the sum of the levels. An unchanged sum means nothing was
        // reduced, and without this error the loop would not end.
        if (sum == previousSum)
            fail("Expression cannot be solved");
        previousSum = sum;
        // Nothing but operands is left now, and the size check after the loop decides whether they
        // form one result.
        if (highest < LevelSum)
            break;
        // One walk over the list: tokens of the highest level combine with their neighbours,
        // left to right, exactly as each token's own solve() would do it in place; the result
        // goes into a new list, so a long expression costs one pass per level.
        ExpressionList out;
        out.reserve(list.size());
        const int n = list.size();
        for (int i = 0; i < n; ++i) {
            const ExpressionPtr token = list.at(i);
            if (token->m_level != highest) {
                out.append(token);
                continue;
            }
            if (auto *binary = dynamic_cast<BinaryExpression *>(token.data())) {
                // The left operand is taken from the new list, not the old one, so it may be the
                // result of the step just before. This makes equal operators group from the left:
                // 8-3-2 goes 8, 5, 3, and 2**3**2 is 8**2 = 64.
                if (out.isEmpty() || i + 1 >= n || !isOperand(out.last()) || !isOperand(list.at(i + 1)))
                    fail("Expression doesn't have left or right neighbour to operate on");
                out.last() = number(binary->compute(out.last(), list.at(i + 1)));
                // The right operand has been used up; without this step it would be copied into
                // the new list as well.
                ++i;
            } else if (auto *unary = dynamic_cast<UnaryExpression *>(token.data())) {
                // The argument is the next token of the old list and has to be an operand already;
                // a function name at the end of the text ends here.
                if (i + 1 >= n || !isOperand(list.at(i + 1)))
                    fail("Expression doesn't have argument to operate on");
                out.append(number(unary->compute(list.at(i + 1))));
                ++i;
            } else if (dynamic_cast<HashExpression *>(token.data())) {
                int last = i;
                while (last + 1 < n && dynamic_cast<HashExpression *>(list.at(last + 1).data()))
                    ++last;
                if (last + 1 >= n || !isOperand(list.at(last + 1)))
                    fail("Parameter doesn't have argument to operate on");
                double argument = list.at(last + 1)->value();
                // From the innermost # outwards: with #1 holding 5, ##1 first reads parameter 1,
                // then parameter 5.
                for (int k = last; k >= i; --k)
                    argument = static_cast<HashExpression *>(list.at(k).data())->read(argument);
                out.append(number(argument));
                // Skips the rest of the run and its operand, all of which are part of the number
                // just added.
                i = last + 1;
            } else {
                // A bracket: its own tokens reduce to its number.
                ExpressionList own = token->m_subExpressions;
                bool replace = false;
                try {
                    replace = token->reduceList(own);
                } catch (const std::invalid_argument &e) {
                    rethrowWithPrefix(token->m_text, e);
                }
                out.append(replace ? number(token->m_value) : token);
            }
        }
        list.swap(out);
    }
    // Operands with no operator between them end here or at the level check above: [1][2] is an
    // error, not a product.
    if (list.size() != 1)
        fail("Expression cannot be solved");
    m_value = list.first()->m_value;
    list[0] = number(m_value);
    return true;
}

void Expression::parse(const QString &text)
{
    parse(QStringView(text));
}

void Expression::parse(QStringView input)
{
    // Most words are a plain number: no blanks, no letters, nothing to upper-case.
    if (!input.isEmpty() && isNumberChar(input.front())) {
        // A sign is accepted as the first character only, so "-3.5" takes this path and "1+2" goes
        // to the full parser.
        bool plain = true;
        for (int i = 1; i < input.size() && plain; ++i) {
            const QChar c = input[i];
            plain = isDigit(c) || c == QLatin1Char('.');
        }
        double v = 0.0;
        // fastDecimal() may still refuse, for "1.2.3" or too many digits. No member has been
        // touched by then and the full parser takes over.
        if (plain && fastDecimal(input, v)) {
            m_text.clear();
            m_subExpressions.clear();
            m_complex = false;
            m_level = LevelNumber;
            m_value = v;
            return;
        }
    }

    QString s;
    s.reserve(input.size());
    for (QChar c : input) {
        // Blanks vanish everywhere, even inside numbers and names: "1 0 + 2" is read as 10+2.
        // Other white space such as a tab stays and is refused by the parser.
        if (c == QLatin1Char(' '))
            continue;
        const ushort u = c.unicode();
        s.append(u >= 'a' && u <= 'z' ? QChar(u - 32) : (u < 128 ? c : c.toUpper()));
    }
    // The view points into s, which lives until the call returns; whatever is kept from it has to
    // be copied.
    parseClean(QStringView(s), 0);
}

// Expects text without blanks and in upper case, as parse() prepares it. It calls itself for the
// inside of each bracket, with depth counting the brackets already open around the text.
void Expression::parseClean(QStringView s, int depth)
{
    m_text.clear();
    m_subExpressions.clear();
    m_value = 0.0;
    m_complex = false;
    m_level = LevelNumber;

    try {
        const int n = s.size();
        for (int p = 0; p < n; ++p) {
            const QChar c = s.at(p);
            if (!isNumberChar(c)) {
                const ushort u = c.unicode();
                auto follows = [&](const char *name) {
                    // The length is checked first, so a name cut off at the end of the text, such
                    // as "SI", is simply no match.
                    const int len = int(std::strlen(name));
                    return p + len <= n && s.mid(p, len) == QLatin1String(name, len);
                };
                auto addName = [&](const char *name, Expression *token) {
                    m_subExpressions.append(ExpressionPtr(token));
                    // Leaves p on the last letter of the name; the loop's own ++p then moves past
                    // it.
                    p += int(std::strlen(name)) - 1;
                };
                switch (u) {
                case '#':
                    m_complex = true;
                    // The text is kept just for expressions with a #, which are evaluated later
                    // and need it for their messages. Further # signs find it set already.
                    if (m_text.isNull())
                        m_text = s.toString();
                    m_subExpressions.append(ExpressionPtr(new HashExpression));
                    break;
                case '*':
                    // Looks one character ahead, as "**" would otherwise become two products with
                    // nothing between them.
                    if (p + 1 < n && s.at(p + 1) == QLatin1Char('*')) {
                        m_subExpressions.append(ExpressionPtr(new PowerExpression));
                        ++p;
                    } else {
                        m_subExpressions.append(ExpressionPtr(new ProdExpression));
                    }
                    break;
                case '/':
                    m_subExpressions.append(ExpressionPtr(new QuotExpression));
                    break;
                case '[': {
                    int open = 0;
                    int close = -1;
                    // Counts brackets to find the partner of this one: in [[1]+2]*3 the count is
                    // back at zero at index 6, and the inner text is [1]+2.
                    for (int q = p; q < n; ++q) {
                        if (s.at(q) == QLatin1Char('['))
                            ++open;
                        else if (s.at(q) == QLatin1Char(']') && --open == 0) {
                            close = q;
                            break;
                        }
                    }
                    if (close < 0)
                        fail("Brackets are not nested");
                    // Each level costs a scan and a message line over its text: a bound keeps
                    // a pathological line from exhausting time, memory and stack.
                    if (depth >= kMaxBracketDepth)
                        fail("Brackets are nested too deeply");
                    ExpressionPtr bracket(new Expression);
                    bracket->parseClean(s.mid(p + 1, close - p - 1), depth + 1);
                    // A # inside makes everything around it complex too. Otherwise the outer text
                    // would be folded to a constant here and no longer follow the parameter.
                    if (!m_complex && bracket->isComplex())
                        m_complex = true;
                    m_subExpressions.append(bracket);
                    p = close;
                    break;
                }
                case 'M':
                    if (follows("MOD"))
                        addName("MOD", new ModExpression);
                    else
                        fail("Expression is not a valid expression");
                    break;
                case 'A':
                    if (follows("ABS"))
                        addName("ABS", new AbsExpression);
                    else if (follows("ASIN"))
                        addName("ASIN", new AsinExpression);
                    else if (follows("ACOS"))
                        addName("ACOS", new AcosExpression);
                    else if (follows("ATAN"))
                        addName("ATAN", new AtanExpression);
                    else if (follows("AND"))
                        addName("AND", new AndExpression);
                    else
                        fail("Expression is not a valid expression");
                    break;
                case 'F':
                    if (follows("FIX"))
                        addName("FIX", new FixExpression);
                    else if (follows("FUP"))
                        addName("FUP", new FupExpression);
                    else
                        fail("Expression is not a valid expression");
                    break;
                case 'R':
                    if (follows("ROUND"))
                        addName("ROUND", new RoundExpression);
                    else
                        fail("Expression is not a valid expression");
                    break;
                case 'S':
                    if (follows("SQRT"))
                        addName("SQRT", new SqrtExpression);
                    else if (follows("SIN"))
                        addName("SIN", new SinExpression);
                    else
                        fail("Expression is not a valid expression");
                    break;
                case 'L':
                    if (follows("LN"))
                        addName("LN", new LnExpression);
                    else
                        fail("Expression is not a valid expression");
                    break;
                case 'E':
                    if (follows("EXP"))
                        addName("EXP", new ExpExpression);
                    else
                        fail("Expression is not a valid expression");
                    break;
                case 'C':
                    if (follows("COS"))
                        addName("COS", new CosExpression);
                    else
                        fail("Expression is not a valid expression");
                    break;
                case 'T':
                    if (follows("TAN"))
                        addName("TAN", new TanExpression);
                    else
                        fail("Expression is not a valid expression");
                    break;
                case 'O':
                    if (follows("OR"))
                        addName("OR", new OrExpression);
                    else
                        fail("Expression is not a valid expression");
                    break;
                case 'X':
                    if (follows("XOR"))
                        addName("XOR", new XorExpression);
                    else
                        fail("Expression is not a valid expression");
                    break;
                default:
                    fail("Expression is not a valid expression");
                }
                continue;
            }
            // A sign after a number or a bracket is an operator; anywhere else it starts a number.
            if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && !m_subExpressions.isEmpty()) {
                // The token before decides: in 5--3 the first minus follows a number and is an
                // operator, the second follows that operator and starts -3, which gives 8. A sign
                // at the very start belongs to its number, so -2**2 is (-2)**2 = 4.
                const int last = m_subExpressions.last()->m_level;
                if (last == LevelComplex || last == LevelNumber || last == LevelBracket) {
                    if (c == QLatin1Char('-'))
                        m_subExpressions.append(ExpressionPtr(new DiffExpression));
                    else
                        m_subExpressions.append(ExpressionPtr(new SumExpression));
                    continue;
                }
            }
            // Moves p to the last character of the number, so that the loop goes on right behind
            // it.
            m_subExpressions.append(ExpressionPtr(new NumberExpression(s, p)));
        }

        // Reached for an empty text and, through the recursive call, for empty brackets.
        if (m_subExpressions.isEmpty())
            fail("Expression is empty");
        // Drops the wrapping around a single number, so [[7]] ends up as a plain 7 without tokens.
        if (m_subExpressions.size() == 1 && m_subExpressions.first()->m_level == LevelNumber) {
            m_value = m_subExpressions.first()->value();
            m_level = LevelNumber;
            m_subExpressions.clear();
        } else if (m_complex) {
            // The tokens stay unreduced, so their errors wait for value(): #1/0 parses without
            // complaint and fails when it is evaluated.
            m_level = LevelComplex;
        } else {
            m_level = LevelNumber;
            // Constant text is worked out once, here. Its errors, such as a division by 0, come
            // out of the parse, and value() merely returns the stored number afterwards.
            reduceList(m_subExpressions);
            m_level = LevelNumber;
            m_subExpressions.clear();
        }
    } catch (const std::invalid_argument &e) {
        rethrowWithPrefix(s.toString(), e);
    }
}

// ---------------------------------------------------------------- NumberExpression

NumberExpression::NumberExpression(double value) : Expression(LevelNumber, false)
{
    m_value = value;
}

NumberExpression::NumberExpression(const QString &text, int &pos) : NumberExpression(QStringView(text), pos) { }

// pos is both input and output: on entry the first character of the number, on return its last
// one, as the loop in parseClean() expects.
NumberExpression::NumberExpression(QStringView text, int &pos) : Expression(LevelNumber, false)
{
    if (pos < 0 || pos >= text.size())
        fail("Iterator out of range");
    if (!isNumberChar(text[pos]))
        fail(QStringLiteral("Number expression: ") + text.toString() + QStringLiteral(" doesn't start with a number"));
    int end = pos + 1;
    // A sign ends the number but a second point does not, so "1.2.3" is taken as one piece and
    // refused instead of being split in two.
    while (end < text.size() && isNumberChar(text[end]) && text[end] != QLatin1Char('+')
           && text[end] != QLatin1Char('-'))
        ++end;
    const QStringView taken = text.mid(pos, end - pos);
    pos = end - 1;
    m_value = toNumber(taken);
}

void NumberExpression::solve(ExpressionList &, int &) { }

// ---------------------------------------------------------------- HashExpression

HashExpression::HashExpression() : Expression(LevelHash, true) { }

void HashExpression::setParams(Params *params)
{
    // Only the pointer is kept, without ownership: the store has to outlive every read until
    // another pointer, or null, is set.
    m_params = params;
}

// Does in place what the # branch of reduceList() does while building a new list; the two have to
// give the same result.
void HashExpression::solve(ExpressionList &list, int &it)
{
    if (it < 0 || it >= list.size() || list.at(it).data() != this)
        fail("Iterator doesn't point on the current Expression object");
    // A run of # tokens (##1) reads from the innermost outwards: each read's value is the number
    // of the read before it. Walked as a loop, so a long run needs no deep recursion.
    int last = it;
    while (last + 1 < list.size() && dynamic_cast<HashExpression *>(list.at(last + 1).data()))
        ++last;
    if (last + 1 >= list.size() || !isOperand(list.at(last + 1)))
        fail("Parameter doesn't have argument to operate on");
    double argument = list.at(last + 1)->value();
    for (int k = last; k >= it; --k) {
        auto *hash = static_cast<HashExpression *>(list.at(k).data());
        argument = hash->read(argument);
    }
    list[it] = number(argument);
    // Removes the rest of the run and the operand: for ##1 at index 0, last is 1 and the two
    // tokens behind the result go.
    list.remove(it + 1, last + 1 - it);
}

double HashExpression::read(double argument)
{
    const double rounded = std::round(argument);
    // Has to come before the comparisons below, which are false for NaN and would let it through
    // to the conversion to int.
    if (std::isnan(rounded))
        fail("Parameter argument is not a number");
    // Tested after rounding to the nearest whole number: -0.4 still names parameter 0, while -0.5
    // rounds to -1 and fails. 2.5 names parameter 3.
    if (rounded < 0)
        fail("Parameter argument mustn't be a negative number");
    // Numbers beyond the 32-bit range name no parameter, like every number above 19999.
    const int nr = rounded > double(Params::kMaxParamNr) ? Params::kMaxParamNr + 1 : int(rounded);
    if (m_params)
        m_value = m_params->getParamValue(nr);
    else
        m_value = nr == 5220 ? 1.0 : 0.0;
    return m_value;
}

// ---------------------------------------------------------------- operators

void BinaryExpression::solve(ExpressionList &list, int &it)
{
    if (it < 0 || it >= list.size() || list.at(it).data() != this)
        fail("Iterator doesn't point on the current Expression object");
    if (it == 0 || it + 1 >= list.size() || !isOperand(list.at(it - 1)) || !isOperand(list.at(it + 1)))
        fail("Expression doesn't have left or right neighbour to operate on");
    // Worked out before the list changes, because removing this token from the list may drop the
    // last reference to it.
    const double result = compute(list.at(it - 1), list.at(it + 1));
    list[it - 1] = number(result);
    list.remove(it, 2);
    // The result took the left operand's place, so the index follows it: for 2*3 with it = 1, the
    // 6 lies at index 0.
    --it;
}

void UnaryExpression::solve(ExpressionList &list, int &it)
{
    if (it < 0 || it >= list.size() || list.at(it).data() != this)
        fail("Iterator doesn't point on the current Expression object");
    if (it + 1 >= list.size() || !isOperand(list.at(it + 1)))
        fail("Expression doesn't have argument to operate on");
    const double result = compute(list.at(it + 1));
    // The result replaces the function name itself, so the index stays and just the argument
    // behind it is removed.
    list[it] = number(result);
    list.remove(it + 1);
}

double SumExpression::compute(const ExpressionPtr &l, const ExpressionPtr &r) const
{
    // Operands are read through value(), so one that is still a complex bracket is evaluated at
    // this point and may throw.
    return l->value() + r->value();
}

double DiffExpression::compute(const ExpressionPtr &l, const ExpressionPtr &r) const
{
    return l->value() - r->value();
}

double ProdExpression::compute(const ExpressionPtr &l, const ExpressionPtr &r) const
{
    return l->value() * r->value();
}

double QuotExpression::compute(const ExpressionPtr &l, const ExpressionPtr &r) const
{
    const double a = l->value();
    const double b = r->value();
    // Also catches -0.0, which compares equal to 0.0.
    if (b == 0.0)
        fail("Division by 0");
    return a / b;
}

double ModExpression::compute(const ExpressionPtr &l, const ExpressionPtr &r) const
{
    const double a = l->value();
    const double b = r->value();
    if (b == 0.0)
        fail("Mod by 0");
    // The quotient is rounded down, so the result takes the sign of the divisor, unlike std::fmod:
    // -7 MOD 3 is -7 + 9 = 2, and 7 MOD -3 is 7 - 9 = -2.
    return a - b * flooredQuotient(a, b);
}

double PowerExpression::compute(const ExpressionPtr &l, const ExpressionPtr &r) const
{
    // A negative base with a fractional exponent gives NaN here, not an error.
    return std::pow(l->value(), r->value());
}

double AndExpression::compute(const ExpressionPtr &l, const ExpressionPtr &r) const
{
    // A logical operator, not a bitwise one: 6 AND 1 gives 1. Both sides are read before they are
    // combined, so an error on the right shows even when the left is 0.
    const bool a = truth(l->value());
    const bool b = truth(r->value());
    return (a && b) ? 1.0 : 0.0;
}

double OrExpression::compute(const ExpressionPtr &l, const ExpressionPtr &r) const
{
    const bool a = truth(l->value());
    const bool b = truth(r->value());
    // 2 OR 4 is 1, not 6.
    return (a || b) ? 1.0 : 0.0;
}

double XorExpression::compute(const ExpressionPtr &l, const ExpressionPtr &r) const
{
    const bool a = truth(l->value());
    const bool b = truth(r->value());
    // Compares truth values, not bits: 2 XOR 5 is 0, since both count as true.
    return (a != b) ? 1.0 : 0.0;
}

// ---------------------------------------------------------------- functions

double AbsExpression::compute(const ExpressionPtr &x) const
{
    return std::fabs(x->value());
}

double FixExpression::compute(const ExpressionPtr &x) const
{
    // Rounds down, not towards zero: -1.5 gives -2.
    return std::floor(x->value());
}

double FupExpression::compute(const ExpressionPtr &x) const
{
    // Rounds up: -1.5 gives -1.
    return std::ceil(x->value());
}

double RoundExpression::compute(const ExpressionPtr &x) const
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    return std::round(x->value());
}

double SqrtExpression::compute(const ExpressionPtr &x) const
{
    const double v = x->value();
    if (v < 0)
        fail("Square root argument mustn't be negative");
    return std::sqrt(v);
}

double LnExpression::compute(const ExpressionPtr &x) const
{
    const double v = x->value();
    // Zero is refused as well, since its logarithm would be minus infinity.
    if (v <= 0)
        fail("Logarithm argument must be greater than zero");
    return std::log(v);
}

double ExpExpression::compute(const ExpressionPtr &x) const
{
    // Has no range check: an argument such as 710 overflows to infinity.
    return std::exp(x->value());
}

double SinExpression::compute(const ExpressionPtr &x) const
{
    // Angles are in degrees in all the trigonometric functions, hence the conversion to radians.
    return std::sin(x->value() * kPi / 180.0);
}

double CosExpression::compute(const ExpressionPtr &x) const
{
    // The conversion is rounded, so COS[90] is a tiny number, not exactly 0; do not compare such
    // results for equality.
    return std::cos(x->value() * kPi / 180.0);
}

double TanExpression::compute(const ExpressionPtr &x) const
{
    // For the same reason TAN[90] is a huge finite number and raises no error.
    return std::tan(x->value() * kPi / 180.0);
}

double AsinExpression::compute(const ExpressionPtr &x) const
{
    const double v = x->value();
    // Outside this range std::asin would return NaN, which would then spread silently through the
    // formula.
    if (v > 1 || v < -1)
        fail("asin argument must be in range [-1, 1]");
    // The result lies between -90 and 90 degrees.
    return std::asin(v) * 180.0 / kPi;
}

double AcosExpression::compute(const ExpressionPtr &x) const
{
    const double v = x->value();
    if (v > 1 || v < -1)
        fail("acos argument must be in range [-1, 1]");
    // The result lies between 0 and 180 degrees: ACOS[-1] is 180.
    return std::acos(v) * 180.0 / kPi;
}

double AtanExpression::compute(const ExpressionPtr &x) const
{
    // Takes a single ratio, so the result stays between -90 and 90 degrees and the quadrant is not
    // known: ATAN[1] is 45.
    return std::atan(x->value()) * 180.0 / kPi;
}

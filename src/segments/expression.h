#pragma once

#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

class Params;
class Expression;

using ExpressionPtr = QSharedPointer<Expression>;
// The flat token list of an expression. Copies share the token objects.
using ExpressionList = QVector<ExpressionPtr>;

// The value of a G-code word: a constant, a bracketed formula or a parameter read.
//
// An expression is a flat list of tokens (numbers, operators, functions, parameter reads and
// nested brackets). Evaluation reduces a copy of that list level by level, the highest level
// first: brackets (8), parameter reads (7), functions (6), AND/OR/XOR (5), ** (4), * / MOD (3),
// + - (2); numbers are level 1. Within one level tokens reduce from left to right.
//
// Expressions without a parameter read are solved once, when they are parsed, and keep only
// their number. Expressions with a # keep their token list and are solved at every value() call,
// so they can be evaluated again after the parameters change.
//
// Every error is a std::invalid_argument. Evaluation and parsing prefix the message with one
// "Expression: <text>" line per enclosing expression, innermost reason last.
class Expression
{
public:
    // The reduction levels of the token classes.
    enum Level {
        LevelComplex = 0,
        LevelNumber = 1,
        LevelSum = 2,
        LevelProduct = 3,
        LevelPower = 4,
        LevelLogic = 5,
        LevelFunction = 6,
        LevelHash = 7,
        LevelBracket = 8
    };

    // An empty constant (value 0).
    Expression();
    // A constant with the given value.
    explicit Expression(double value);
    // Parses the text (upper-cased, blanks removed); throws std::invalid_argument.
    explicit Expression(const QString &text);
    explicit Expression(QStringView text);
    // Shares the token list; copies text, value, complex flag and level.
    Expression(const Expression &other);
    Expression &operator=(const Expression &other);

    // Reduces the token at `it` of `list` (the enclosing list). A bracket solves a copy of its
    // own token list and puts its number in its place; each token class overrides this to
    // combine itself with its neighbours and leaves `it` on the number that replaced it.
    virtual void solve(ExpressionList &list, int &it);
    virtual ~Expression();
    // Hands the parameter store down to every parameter read of a complex expression.
    virtual void setParams(Params *params);
    // True when the value depends on parameters.
    virtual bool isComplex() const;

    // The expression's number; solves a copy of the token list when complex. Throws
    // std::invalid_argument with the "Expression: " prefix of this expression.
    double value() const;

    int getLevel() const { return m_level; }
    // The upper-case text without blanks; kept only when a # stands directly in the expression.
    QString getText() const { return m_text; }
    const ExpressionList &getSubExpressions() const { return m_subExpressions; }

    // Refills this expression from a text.
    void parse(const QString &text);
    void parse(QStringView text);

    // The operator and function names the line parser masks, sorted by UTF-16 code units.
    static QStringList getOperatorNames();
    // Digits, the point and the two signs: the characters a number may hold.
    static const QString &numberChars();
    static bool isNumberChar(QChar c);

    // Deepest bracket nesting a text may have.
    static constexpr int kMaxBracketDepth = 32;

protected:
    // Parses a text that is already upper case and without blanks; `depth` counts the
    // enclosing brackets.
    void parseClean(QStringView text, int depth);

    // Levels given at construction of tokens.
    explicit Expression(int level, bool complex);

    // Reduces `list`, which holds this expression's tokens; stores the result in m_value.
    // Returns false when the list was a single operand, which leaves the enclosing list as it is.
    bool reduceList(ExpressionList &list) const;
    static bool isOperand(const ExpressionPtr &token);
    static ExpressionPtr number(double v);

    QString m_text;
    ExpressionList m_subExpressions;
    mutable double m_value = 0.0;
    bool m_complex = false;
    mutable int m_level = LevelNumber;

    friend class HashExpression;
    friend class BinaryExpression;
    friend class UnaryExpression;
};

// A number token.
class NumberExpression : public Expression
{
public:
    explicit NumberExpression(double value);
    // Reads the number that starts at `pos` of `text` and leaves `pos` on its last character.
    NumberExpression(QStringView text, int &pos);
    NumberExpression(const QString &text, int &pos);
    void solve(ExpressionList &list, int &it) override;
};

// The parameter read #: reads the parameter whose number is the following token's value.
class HashExpression : public Expression
{
public:
    HashExpression();
    void solve(ExpressionList &list, int &it) override;
    void setParams(Params *params) override;
    Params *getParams() const { return m_params; }

private:
    friend class Expression;
    // Reads the parameter numbered by the argument (rounded half away from zero) and keeps it.
    double read(double argument);

    Params *m_params = nullptr;
};

// Base of the two-operand operators.
class BinaryExpression : public Expression
{
public:
    void solve(ExpressionList &list, int &it) override;
    virtual double compute(const ExpressionPtr &left, const ExpressionPtr &right) const = 0;

protected:
    explicit BinaryExpression(int level) : Expression(level, false) { }
};

// Base of the one-argument functions.
class UnaryExpression : public Expression
{
public:
    void solve(ExpressionList &list, int &it) override;
    virtual double compute(const ExpressionPtr &argument) const = 0;

protected:
    UnaryExpression() : Expression(LevelFunction, false) { }
};

#define KESTRIN_BINARY_EXPRESSION(Name, Level) \
    class Name : public BinaryExpression \
    { \
    public: \
        Name() : BinaryExpression(Level) { } \
        double compute(const ExpressionPtr &left, const ExpressionPtr &right) const override; \
    };

KESTRIN_BINARY_EXPRESSION(SumExpression, LevelSum)
KESTRIN_BINARY_EXPRESSION(DiffExpression, LevelSum)
KESTRIN_BINARY_EXPRESSION(ProdExpression, LevelProduct)
KESTRIN_BINARY_EXPRESSION(QuotExpression, LevelProduct)
KESTRIN_BINARY_EXPRESSION(ModExpression, LevelProduct)
KESTRIN_BINARY_EXPRESSION(PowerExpression, LevelPower)
KESTRIN_BINARY_EXPRESSION(AndExpression, LevelLogic)
KESTRIN_BINARY_EXPRESSION(OrExpression, LevelLogic)
KESTRIN_BINARY_EXPRESSION(XorExpression, LevelLogic)
#undef KESTRIN_BINARY_EXPRESSION

#define KESTRIN_UNARY_EXPRESSION(Name) \
    class Name : public UnaryExpression \
    { \
    public: \
        double compute(const ExpressionPtr &argument) const override; \
    };

KESTRIN_UNARY_EXPRESSION(AbsExpression)
KESTRIN_UNARY_EXPRESSION(FixExpression)
KESTRIN_UNARY_EXPRESSION(FupExpression)
KESTRIN_UNARY_EXPRESSION(RoundExpression)
KESTRIN_UNARY_EXPRESSION(SqrtExpression)
KESTRIN_UNARY_EXPRESSION(LnExpression)
KESTRIN_UNARY_EXPRESSION(ExpExpression)
KESTRIN_UNARY_EXPRESSION(SinExpression)
KESTRIN_UNARY_EXPRESSION(CosExpression)
KESTRIN_UNARY_EXPRESSION(TanExpression)
KESTRIN_UNARY_EXPRESSION(AsinExpression)
KESTRIN_UNARY_EXPRESSION(AcosExpression)
KESTRIN_UNARY_EXPRESSION(AtanExpression)
#undef KESTRIN_UNARY_EXPRESSION

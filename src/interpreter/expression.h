#pragma once

#include <QSharedPointer>
#include <QString>
#include <QVector>

class Params;

// The value of one G-code word: a constant, a bracketed formula or a parameter read. It is kept
// as a flat list of tokens (numbers, operators, functions, parameter reads and nested brackets)
// that evaluation reduces level by level, highest level first: brackets 8, parameter reads 7,
// functions 6, AND/OR/XOR 5, ** 4, * / MOD 3, + - 2, numbers 1. Expressions without a parameter
// read are solved once, when they are made, and afterwards only return their number.
//
// Copies share the token list and the token objects; evaluation never changes the list of the
// expression itself (it reduces a copy of it), but it does write into the shared tokens (a
// parameter read keeps the last value and store, brackets carry their solve level), which never
// changes a later result. Every error is a std::invalid_argument with a fixed text.
class Expression
{
public:
    using TokenList = QVector<QSharedPointer<Expression>>;
    using TokenIterator = TokenList::iterator;

    Expression() = default;
    // A constant: not complex, solved.
    explicit Expression(double value);
    Expression(const Expression &other);
    Expression &operator=(const Expression &other);

    // Reduces: the base class solves a copy of its own token list and replaces the token at `it`
    // in `list` (the enclosing list) by the resulting number; tokens combine themselves with their
    // neighbours in `list` and leave `it` on the number that replaced them.
    virtual void solve(TokenList &list, TokenIterator &it);
    virtual ~Expression();
    // Hands the parameter store down to every parameter read (only through complex tokens).
    virtual void setParams(Params *params);
    virtual bool isComplex() const;

    // The expression's number. A complex expression is solved afresh on every call against the
    // parameters it was given last; an error comes back as std::invalid_argument whose message is
    // "Expression: " + text + "\n" + the reason.
    double value();

    int getLevel() const { return m_level; }
    void setLevel(int level) { m_level = level; }
    QString getText() const { return m_text; }

protected:
    // The value stored by the last solve (or the number of a number token).
    double storedValue() const { return m_value; }

    QString m_text;
    TokenList m_subExpressions;
    double m_value = 0.0;
    bool m_complex = false;
    int m_level = 0;
};

class NumberExpression : public Expression
{
public:
    explicit NumberExpression(double value);
    void solve(TokenList &list, TokenIterator &it) override;
};

// The parameter read #: takes the number token after it (or solves a following # first, so ##1
// reads the parameter whose number parameter 1 holds). Without a store #5220 reads 1 and every
// other parameter 0.
class HashExpression : public Expression
{
public:
    HashExpression();
    void solve(TokenList &list, TokenIterator &it) override;
    void setParams(Params *params) override;

private:
    Params *m_params = nullptr;
};

class BinaryExpression : public Expression
{
public:
    explicit BinaryExpression(int level);
    void solve(TokenList &list, TokenIterator &it) override;
    virtual double compute(const QSharedPointer<Expression> &left, const QSharedPointer<Expression> &right) = 0;
};

class UnaryExpression : public Expression
{
public:
    UnaryExpression();
    void solve(TokenList &list, TokenIterator &it) override;
    virtual double compute(const QSharedPointer<Expression> &argument) = 0;
};

#define KESTRIN_BINARY_EXPRESSION(Name, Level) \
    class Name : public BinaryExpression \
    { \
    public: \
        Name() : BinaryExpression(Level) { } \
        double compute(const QSharedPointer<Expression> &left, const QSharedPointer<Expression> &right) override; \
    };

KESTRIN_BINARY_EXPRESSION(SumExpression, 2)
KESTRIN_BINARY_EXPRESSION(DiffExpression, 2)
KESTRIN_BINARY_EXPRESSION(ProdExpression, 3)
KESTRIN_BINARY_EXPRESSION(QuotExpression, 3)
KESTRIN_BINARY_EXPRESSION(ModExpression, 3)
KESTRIN_BINARY_EXPRESSION(PowerExpression, 4)
KESTRIN_BINARY_EXPRESSION(AndExpression, 5)
KESTRIN_BINARY_EXPRESSION(OrExpression, 5)
KESTRIN_BINARY_EXPRESSION(XorExpression, 5)
#undef KESTRIN_BINARY_EXPRESSION

#define KESTRIN_UNARY_EXPRESSION(Name) \
    class Name : public UnaryExpression \
    { \
    public: \
        double compute(const QSharedPointer<Expression> &argument) override; \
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

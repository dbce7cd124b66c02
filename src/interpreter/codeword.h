#pragma once

#include "interpreter/expression.h"

#include <QList>
#include <QMap>
#include <QString>

class Params;

// A G-code code letter and its id. Ids: G 0, M 1, P 2, Q 3, H 4, T 5, S 6, F 7, X 8, Y 9, Z 10,
// A 11, B 12, C 13, I 14, J 15, K 16, R 17, D 18, N 19, L 20, "=" 21, "#" 22. Letters are matched
// without regard to case; G, M, T, S, F and # are commands, every other code an argument.
class CodeWord
{
public:
    enum CodeId {
        G = 0,
        M = 1,
        P = 2,
        Q = 3,
        H = 4,
        T = 5,
        S = 6,
        F = 7,
        X = 8,
        Y = 9,
        Z = 10,
        A = 11,
        B = 12,
        C = 13,
        I = 14,
        J = 15,
        K = 16,
        R = 17,
        D = 18,
        N = 19,
        L = 20,
        Equal = 21,
        Hash = 22
    };

    CodeWord() = default;
    // From a letter; a letter that is no code throws the QString "Wrong code string".
    explicit CodeWord(const QString &letter);
    // From an id; the letter is empty for an id without one.
    explicit CodeWord(int codeId);
    CodeWord(const CodeWord &other) = default;
    CodeWord &operator=(const CodeWord &other) = default;

    int getCodeId() const { return m_codeId; }
    QString getLetter() const { return m_letter; }
    bool isCommand() const;
    bool operator==(const CodeWord &other) const { return m_codeId == other.m_codeId; }

    // True when the one-letter text, upper-cased, is a code.
    static bool isCode(const QString &letter);
    // The code id of the word of an axis 0..5 (X..C); any other index gives X.
    static int axisCodeId(int axis);
    // The letter-to-id table, built once and read-only afterwards.
    static const QMap<QString, int> &codeMap();

private:
    int m_codeId = -1;
    QString m_letter;
};

// One G-code word: a code word and its expression. Copies share the expression's tokens.
class CodeAndExpression : public CodeWord
{
public:
    CodeAndExpression() = default;
    CodeAndExpression(const CodeWord &code, const Expression &expression);

    // A copy of the expression, after handing it the store when it reads parameters and the store
    // is given; read the number with Expression::value on the copy. Without a store #5220 reads 1
    // and every other parameter 0.
    Expression evaluated(Params *params);
    const Expression &getExpression() const { return m_expression; }
    // Whether this command word accepts an argument word of the given code id.
    bool isArgumentAllowed(int codeId);

private:
    Expression m_expression;
};

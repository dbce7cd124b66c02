#pragma once

#include "segments/expression.h"
#include "segments/recordslab.h"

#include <QChar>
#include <QList>
#include <QMap>
#include <QString>

class Params;

// A G-code code letter with its code id. G, M, T, S, F and # are commands; every other code is
// an argument that a command takes (X10 after G1, P2 after G4, "=" after #).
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

    // The code word of a letter, matched without regard to case. A text that is not a code
    // letter throws the QString "Wrong code string".
    // A G word (code id 0), for containers.
    CodeWord() = default;
    explicit CodeWord(const QString &letter);
    explicit CodeWord(QChar letter);
    // The code word of a code id; the letter is empty for an id that no letter has.
    explicit CodeWord(int codeId);
    CodeWord(const CodeWord &other) = default;
    CodeWord &operator=(const CodeWord &other) = default;

    // Upper-case letter to code id, filled once and read-only afterwards.
    static const QMap<QString, int> &codeMap();
    // True when the one-letter text, upper-cased, is a code letter.
    static bool isCode(const QString &letter);
    static bool isCode(QChar letter);
    // Code id of a letter (any case), -1 when it is not a code.
    static int codeIdOf(QChar letter);
    // Axis index 0..5 to the code id of its letter X..C; any other index gives X.
    static int axisCodeId(int axis);

    bool isCommand() const;
    int getCodeId() const { return m_codeId; }
    QString getLetter() const;
    bool operator==(const CodeWord &other) const { return m_codeId == other.m_codeId; }
    bool operator!=(const CodeWord &other) const { return m_codeId != other.m_codeId; }

private:
    int m_codeId = 0;
    QChar m_letter = QLatin1Char('G');
};

// One G-code word: a code word and its expression. Copies share the expression's tokens.
class CodeAndExpression : public CodeWord
{
public:
    // A line's words live one by one on the heap (a QList of them): they come from the record slabs.
    KESTRIN_SLAB_RECORD(alignof(CodeAndExpression))

    CodeAndExpression() = default;
    CodeAndExpression(const CodeWord &word, const Expression &expression);

    const Expression &getExpression() const { return m_expression; }
    // Binds the store into the word's parameter reads (all copies of the word share them) and
    // returns a copy of the expression; read the number with Expression::value. A null store
    // unbinds them, so the reads give 0 (#5220 gives 1) instead of reaching a store that may
    // be gone.
    Expression evaluated(Params *params) const;
    // Whether this command word accepts an argument word of the code id. Reads its own value
    // without a store; an unknown G number throws its QString error.
    bool isArgumentAllowed(int codeId) const;
    // Every code id this word accepts as an argument, one bit per id (bit CodeWord::X for X), as
    // isArgumentAllowed gives them, from one reading of its value; it throws as that does.
    quint32 argumentMask() const;

private:
    Expression m_expression;
};

using GCodeWords = QList<CodeAndExpression>;

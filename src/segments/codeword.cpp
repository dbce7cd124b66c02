/*
 * Turns code letters into small integer ids and back, and works out which argument letters a
 * command word takes. A letter's position in kLetters is its id; the lookup table, the map and the
 * constructors all draw on that one string, so its order has to match CodeWord::CodeId. A word's
 * number comes from its Expression: evaluated() binds a parameter store to it, while
 * argumentMask() reads it without a store and builds a bit mask that isArgumentAllowed() tests.
 */
#include "segments/codeword.h"

#include "base/gcode.h"

#include <cmath>

namespace {

// Code letters in code-id order.
constexpr char kLetters[] = "GMPQHTSFXYZABCIJKRDNL=#";
// Has to equal the length of kLetters without its closing zero byte; the last id is Hash, 22.
constexpr int kCodeCount = 23;

struct LetterTable
{
    signed char id[128];
    LetterTable()
    {
        for (signed char &v : id)
            v = -1;
        for (int i = 0; i < kCodeCount; ++i) {
            const char c = kLetters[i];
            id[int(c)] = static_cast<signed char>(i);
            // Lower-case letters share the id of the capital, so 'x' and 'X' both give 8.
            if (c >= 'A' && c <= 'Z')
                id[c - 'A' + 'a'] = static_cast<signed char>(i);
        }
    }
};

const LetterTable &letterTable()
{
    static const LetterTable table;
    return table;
}

// Built before main, so parse threads only ever read them.
const LetterTable &gLetterTableAtStartUp = letterTable();
const QMap<QString, int> &gCodeMapAtStartUp = CodeWord::codeMap();

double roundHalfUpValue(double v)
{
    return std::floor(v + 0.5);
}

} // namespace

const QMap<QString, int> &CodeWord::codeMap()
{
    static const QMap<QString, int> map = [] {
        QMap<QString, int> m;
        for (int i = 0; i < kCodeCount; ++i)
            m.insert(QString(QLatin1Char(kLetters[i])), i);
        return m;
    }();
    return map;
}

int CodeWord::codeIdOf(QChar letter)
{
    const ushort u = letter.unicode();
    // The table has 128 entries, so a character past ASCII is turned away before it can serve as
    // an index.
    if (u >= 128)
        return -1;
    return letterTable().id[u];
}

bool CodeWord::isCode(QChar letter)
{
    return codeIdOf(letter) >= 0;
}

bool CodeWord::isCode(const QString &letter)
{
    // The whole text is looked up: "x" is found, "X1" and an empty text are not.
    return codeMap().contains(letter.toUpper());
}

CodeWord::CodeWord(const QString &letter)
{
    const auto it = codeMap().constFind(letter.toUpper());
    if (it == codeMap().constEnd())
        throw QStringLiteral("Wrong code string");
    m_codeId = it.value();
    m_letter = QLatin1Char(kLetters[m_codeId]);
}

CodeWord::CodeWord(QChar letter)
{
    const int id = codeIdOf(letter);
    if (id < 0)
        throw QStringLiteral("Wrong code string");
    m_codeId = id;
    m_letter = QLatin1Char(kLetters[id]);
}

// Unlike the letter constructors this one does not throw: an unknown id is kept as it is, with a
// null letter.
CodeWord::CodeWord(int codeId) : m_codeId(codeId)
{
    m_letter = (codeId >= 0 && codeId < kCodeCount) ? QChar(QLatin1Char(kLetters[codeId])) : QChar();
}

QString CodeWord::getLetter() const
{
    return m_letter.isNull() ? QString() : QString(m_letter);
}

bool CodeWord::isCommand() const
{
    switch (m_codeId) {
    case G:
    case M:
    case T:
    case S:
    case F:
    case Hash:
        return true;
    default:
        return false;
    }
}

// Relies on X, Y, Z, A, B, C having the consecutive ids 8 to 13: axis 3 gives 11, which is A.
int CodeWord::axisCodeId(int axis)
{
    if (axis < 0 || axis > 5)
        return X;
    return X + axis;
}

// ---------------------------------------------------------------- CodeAndExpression

CodeAndExpression::CodeAndExpression(const CodeWord &word, const Expression &expression)
    : CodeWord(word), m_expression(expression)
{ }

Expression CodeAndExpression::evaluated(Params *params) const
{
    // The binding lands in tokens shared by all copies, so read the number before the next
    // evaluated() or argumentMask() call on any copy rebinds them.
    if (m_expression.isComplex())
        const_cast<Expression &>(m_expression).setParams(params);
    return m_expression;
}

bool CodeAndExpression::isArgumentAllowed(int codeId) const
{
    // The mask comes first, so a bad G number throws even for an id out of range. The range test
    // then keeps the shift below 32 bits.
    const quint32 mask = argumentMask();
    return codeId >= 0 && codeId < 32 && ((mask >> codeId) & 1u) != 0;
}

quint32 CodeAndExpression::argumentMask() const
{
    const auto bit = [](int codeId) {
        return quint32(1) << codeId;
    };
    const quint32 axes = bit(X) | bit(Y) | bit(Z) | bit(A) | bit(B) | bit(C);
    switch (getCodeId()) {
    case G: {
        const int kind = GCodeConv::gCodeKind(evaluated(nullptr).value());
        switch (kind) {
        case G_0:
        case G_1:
        case G_28:
        case G_30:
        case G_31:
        case G_31_1:
        case G_31_2:
        case G_31_3:
        case G_32:
        case G_92:
            return axes;
        case G_2:
        case G_3:
            return axes | bit(I) | bit(J) | bit(K) | bit(R);
        case G_4:
        case G_64:
            return bit(P);
        case G_10:
            return bit(P) | axes | bit(L);
        case G_43:
            return bit(H);
        case G_68:
            return bit(X) | bit(Y) | bit(Z) | bit(R);
        case G_81:
            return axes | bit(K) | bit(R);
        case G_82:
            return bit(P) | axes | bit(K) | bit(R);
        case G_83:
            return bit(P) | bit(Q) | axes | bit(K) | bit(R);
        default:
            return 0;
        }
    }
    case M: {
        // Halves go up, so 62.5 counts as 63 and 62.4 as 62.
        const double m = roundHalfUpValue(evaluated(nullptr).value());
        return (m == 62.0 || m == 63.0) ? bit(P) : 0;
    }
    case Hash:
        return bit(Equal) | bit(Hash);
    default:
        return 0;
    }
}

/*
 * Maps G-code letters to ids and decides which argument words a command word accepts. Both
 * constructors that take a value look it up in the one table of codeMap(), so letter and id agree.
 * The number of a word comes through evaluated(), which hands the parameter store to the
 * expression and returns a copy; isArgumentAllowed() takes the same path without a store to find
 * which G or M code it is.
 */
#include "interpreter/codeword.h"

#include "interpreter/gcodeinterpreter.h"

#include <cmath>

const QMap<QString, int> &CodeWord::codeMap()
{
    static const QMap<QString, int> map = {
            {QStringLiteral("G"), G},     {QStringLiteral("M"), M},    {QStringLiteral("P"), P},
            {QStringLiteral("Q"), Q},     {QStringLiteral("H"), H},    {QStringLiteral("T"), T},
            {QStringLiteral("S"), S},     {QStringLiteral("F"), F},    {QStringLiteral("X"), X},
            {QStringLiteral("Y"), Y},     {QStringLiteral("Z"), Z},    {QStringLiteral("A"), A},
            {QStringLiteral("B"), B},     {QStringLiteral("C"), C},    {QStringLiteral("I"), I},
            {QStringLiteral("J"), J},     {QStringLiteral("K"), K},    {QStringLiteral("R"), R},
            {QStringLiteral("D"), D},     {QStringLiteral("N"), N},    {QStringLiteral("L"), L},
            {QStringLiteral("="), Equal}, {QStringLiteral("#"), Hash},
    };
    return map;
}

CodeWord::CodeWord(const QString &letter)
{
    const QString upper = letter.toUpper();
    const auto it = codeMap().constFind(upper);
    if (it == codeMap().constEnd())
        throw QStringLiteral("Wrong code string");
    m_codeId = it.value();
    m_letter = upper;
}

// key() searches the table by value. The ids in it are unique, so the letter is unambiguous; an id
// outside 0 to 22 is kept, with an empty letter.
CodeWord::CodeWord(int codeId) : m_codeId(codeId), m_letter(codeMap().key(codeId)) { }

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

bool CodeWord::isCode(const QString &letter)
{
    return codeMap().contains(letter.toUpper());
}

int CodeWord::axisCodeId(int axis)
{
    // Relies on the ids from X to C being consecutive: axis 3 gives 8 + 3 = 11, which is A.
    return (axis >= 0 && axis <= 5) ? X + axis : X;
}

CodeAndExpression::CodeAndExpression(const CodeWord &code, const Expression &expression)
    : CodeWord(code), m_expression(expression)
{ }

Expression CodeAndExpression::evaluated(Params *params)
{
    // The returned copy shares the tokens that receive the store here, so its value() reads
    // parameters from that store.
    if (params && m_expression.isComplex())
        m_expression.setParams(params);
    return m_expression;
}

bool CodeAndExpression::isArgumentAllowed(int codeId)
{
    const bool axis = codeId >= X && codeId <= C;
    switch (getCodeId()) {
    case G: {
        const int kind = GCodeInterpreter::gCodeKind(evaluated(nullptr).value());
        switch (kind) {
        case 1:
        case 2:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 41:
            return axis;
        case 3:
        case 4:
            // Ids 8 to 17 are the six axes and I, J, K, R; P and Q lie below the range.
            return codeId >= X && codeId <= R;
        case 5:
        case 32:
            return codeId == P;
        case 6:
            return codeId == P || axis || codeId == L;
        case 20:
            return codeId == H;
        case 33:
            return (codeId >= X && codeId <= Z) || codeId == R;
        case 36:
            return axis || codeId == K || codeId == R;
        case 37:
            return codeId == P || axis || codeId == K || codeId == R;
        case 38:
            return codeId == P || codeId == Q || axis || codeId == K || codeId == R;
        default:
            return false;
        }
    }
    case M: {
        // Nearest integer, halves up.
        const double m = std::floor(evaluated(nullptr).value() + 0.5);
        // M62.4 rounds to 62 and accepts P, while M63.5 rounds to 64 and accepts nothing.
        return (m == 62.0 || m == 63.0) && codeId == P;
    }
    case Hash:
        return codeId == Equal || codeId == Hash;
    default:
        return false;
    }
}

#include "interpreter/gcodeparser.h"

#include "interpreter/interpreterlog.h"

#include <QVarLengthArray>
#include <algorithm>

namespace {

constexpr ushort kMasked = '@';

bool isAllowedChar(ushort u)
{
    if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
        return true;
    switch (u) {
    case '-':
    case '+':
    case '*':
    case '/':
    case '[':
    case ']':
    case '.':
    case '%':
    case '#':
    case '=':
        return true;
    default:
        return false;
    }
}

ushort upperAscii(ushort u)
{
    return (u >= 'a' && u <= 'z') ? ushort(u - 32) : u;
}

// The line as cleanLine gives it, written to `out`: white space and "%" dropped, each "(...)"
// dropped, everything from ";" on dropped. An opening parenthesis without a closing one stays.
template<typename Buffer>
void cleanInto(const QString &line, Buffer &out)
{
    const QChar *t = line.constData();
    const int n = line.size();
    out.clear();
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QChar c = t[i];
        const ushort u = c.unicode();
        if (u < 128 ? (u == ' ' || (u >= 9 && u <= 13)) : c.isSpace())
            continue;
        if (u == '(') {
            // The closing parenthesis is searched in the line without its white space, which
            // finds the same one.
            int close = i + 1;
            while (close < n && t[close].unicode() != ')')
                ++close;
            if (close < n) {
                i = close;
                continue;
            }
        }
        if (u == ';')
            break;
        if (u != '%')
            out.append(c);
    }
}

void warn(const char *function, const char *message)
{
    qCWarning(lcInterpreter).noquote() << function << message;
}

// The operator names in the order the mask is built, with the flag of the three whose A may be
// the A axis.
struct MaskName
{
    QString name;
    bool keepAxisLetter;
};

const QVector<MaskName> &maskNames()
{
    static const QVector<MaskName> names = [] {
        QVector<MaskName> v;
        for (const QString &n : Expression::getOperatorNames())
            v.append({n, n == QLatin1String("ASIN") || n == QLatin1String("ACOS") || n == QLatin1String("ATAN")});
        return v;
    }();
    return names;
}

// Filled before main: parse threads only read it.
const QVector<MaskName> &gMaskNamesAtStartUp = maskNames();

} // namespace

GCodeParser::GCodeParser(QObject *parent) : QObject(parent) { }

QString GCodeParser::cleanLine(const QString &line)
{
    // Most lines of a program have nothing to remove.
    bool plain = true;
    for (const QChar c : line) {
        const ushort u = c.unicode();
        if (u == ' ' || u == '(' || u == ';' || u == '%' || (u < 128 ? (u >= 9 && u <= 13) : c.isSpace())) {
            plain = false;
            break;
        }
    }
    if (plain)
        return line;
    // Blanks and every other white space go first (the line is read as one run of characters).
    QString s;
    s.reserve(line.size());
    for (const QChar c : line) {
        if (!c.isSpace())
            s.append(c);
    }
    // Each "(...)" on its own: an opening parenthesis up to the next closing one. An opening
    // parenthesis without a closing one stays and fails the character check.
    QString out;
    out.reserve(s.size());
    const int n = s.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('(')) {
            const int close = s.indexOf(QLatin1Char(')'), i + 1);
            if (close >= 0) {
                i = close;
                continue;
            }
        }
        if (c == QLatin1Char(';'))
            break;
        out.append(c);
    }
    out.remove(QLatin1Char('%'));
    return out;
}

bool GCodeParser::failed(const QString &line, const char *function, const char *message)
{
    warn(function, message);
    Q_EMIT parseError_SIG(line);
    return false;
}

int GCodeParser::findNextCodeIn(const QChar *mask, int from, int size)
{
    for (int i = from; i < size; ++i) {
        if (mask[i].unicode() != kMasked)
            return i;
    }
    return -1;
}

int GCodeParser::findNextCode(const QString &mask, bool &) const
{
    const int i = findNextCodeIn(mask.constData(), 0, mask.size());
    if (i >= 0 && !CodeWord::isCode(mask.at(i)))
        warn(Q_FUNC_INFO, "Syntax error: unknown exp");
    return i;
}

bool GCodeParser::replaceBracketsInPlace(QChar *text, int size, const char *function)
{
    int depth = 0;
    int open = -1;
    for (int i = 0; i < size; ++i) {
        const ushort u = text[i].unicode();
        if (u == '[') {
            if (depth == 0)
                open = i;
            ++depth;
        } else if (u == ']') {
            if (depth == 0) {
                warn(function, "Syntax error: not opened bracket");
                return false;
            }
            if (open == i - 1 && depth == 1) {
                warn(function, "Syntax error: empty bracket");
                return false;
            }
            if (depth == 1) {
                for (int k = open; k <= i; ++k)
                    text[k] = QChar(kMasked);
            }
            --depth;
        }
    }
    if (depth != 0) {
        warn(function, "Syntax error: not closed bracket");
        return false;
    }
    return true;
}

QString GCodeParser::replaceBracketsWitAt(const QString &text, bool &error) const
{
    QString out = text;
    if (!replaceBracketsInPlace(out.data(), out.size(), Q_FUNC_INFO))
        error = true;
    return out;
}

void GCodeParser::maskOperatorInPlace(QChar *mask, int size, QStringView name, bool keepAxisLetter)
{
    const int len = name.size();
    for (int i = 0; i + len <= size;) {
        bool match = true;
        for (int k = 0; k < len && match; ++k)
            match = upperAscii(mask[i + k].unicode()) == name[k].unicode();
        if (!match) {
            ++i;
            continue;
        }
        int from = i;
        if (keepAxisLetter && i > 0 && !CodeWord::isCode(mask[i - 1]))
            from = i + len - 3;
        for (int k = from; k < i + len; ++k)
            mask[k] = QChar(kMasked);
        i += len;
    }
}

QString GCodeParser::maskOperator(const QString &mask, const QString &name, bool keepAxisLetter)
{
    QString out = mask;
    maskOperatorInPlace(out.data(), out.size(), QStringView(name).toString().toUpper(), keepAxisLetter);
    return out;
}

bool GCodeParser::buildMask(QChar *m, int n, const char *function)
{
    if (!replaceBracketsInPlace(m, n, function))
        return false;
    // Masking only ever removes characters, so a name whose first letter is not in the line
    // cannot occur in it.
    bool present[128] = {};
    for (int i = 0; i < n; ++i) {
        const ushort u = upperAscii(m[i].unicode());
        if (u < 128)
            present[u] = true;
    }
    for (const MaskName &name : maskNames()) {
        if (present[name.name.at(0).unicode()])
            maskOperatorInPlace(m, n, name.name, name.keepAxisLetter);
    }
    for (int i = 0; i < n; ++i) {
        const ushort u = m[i].unicode();
        if ((u >= '0' && u <= '9') || u == '.')
            m[i] = QChar(kMasked);
    }
    // A # right after a code letter belongs to that code's expression (X#1, #1=#2).
    for (int i = 1; i < n; ++i) {
        if (m[i].unicode() == '#' && CodeWord::isCode(m[i - 1]))
            m[i] = QChar(kMasked);
    }
    return true;
}

QString GCodeParser::makeCodeMask(const QString &line, bool &error) const
{
    QString mask = line;
    if (!buildMask(mask.data(), mask.size(), Q_FUNC_INFO))
        error = true;
    return mask;
}

bool GCodeParser::parse(const QString &line, GCodeWords &words)
{
    words.clear();
    try {
        // The cleaned line goes to a buffer on the stack: most lines are short, and a parse
        // worker runs through hundreds of thousands of them.
        QVarLengthArray<QChar, 256> cleaned;
        cleanInto(line, cleaned);
        const QStringView s(cleaned.constData(), cleaned.size());
        if (s.isEmpty())
            return true;
        for (const QChar c : s) {
            if (!isAllowedChar(c.unicode()))
                return failed(line, Q_FUNC_INFO, "Syntax error: forbidden sings");
        }
        QVarLengthArray<QChar, 256> maskBuffer(s.size());
        std::copy(s.begin(), s.end(), maskBuffer.begin());
        if (!buildMask(maskBuffer.data(), maskBuffer.size(),
                       "QString GCodeParser::makeCodeMask(const QString&, bool&) const")) {
            Q_EMIT parseError_SIG(line);
            return false;
        }
        const int firstId = CodeWord::codeIdOf(s.at(0));
        if (firstId < 0)
            return failed(line, Q_FUNC_INFO, "Syntax error: wrong first letter");

        const int n = s.size();
        const QChar *m = maskBuffer.constData();
        int codes = 0;
        for (int i = 0; i < n; ++i)
            codes += m[i].unicode() != kMasked ? 1 : 0;
        words.reserve(codes);
        CodeWord current(firstId);
        int pos = 1; // the rest of the line and of the mask start here
        int i = -1;
        for (;;) {
            const int next = findNextCodeIn(m, pos, n);
            if (next >= 0 && !CodeWord::isCode(m[next]))
                warn("int GCodeParser::findNextCode(const QString&, bool&) const", "Syntax error: unknown exp");
            i = next < 0 ? -1 : next - pos;
            if (i <= 0)
                break;
            try {
                words.append(CodeAndExpression(current, Expression(s.mid(pos, i))));
            } catch (...) {
                return failed(line, Q_FUNC_INFO, "Syntax error: not valid expression");
            }
            const int id = CodeWord::codeIdOf(s.at(next));
            if (id < 0) {
                words.clear();
                return failed(line, Q_FUNC_INFO, "Internal error: findNextCode returned wrong position");
            }
            current = CodeWord(id);
            pos = next + 1;
        }
        if (i < 0 && pos < n) {
            try {
                words.append(CodeAndExpression(current, Expression(s.mid(pos))));
            } catch (...) {
                return failed(line, Q_FUNC_INFO, "Syntax error: not valid expression");
            }
            return true;
        }
        words.clear();
        return failed(line, Q_FUNC_INFO,
                      i < 0 ? "Syntax error: no expression after last code" : "Syntax error: no expression after code");
    } catch (...) {
        // Out of memory or another failure of the text handling: a syntax error of this line.
        words.clear();
        return failed(line, Q_FUNC_INFO, "Syntax error: not valid expression");
    }
}

#include "screen/sheetsyntax.h"

namespace sheetsyntax {

namespace {

bool isHexDigit(ushort c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isSpace(ushort c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Qt's scanner takes the letters of both cases and every character from 256 on as letters; the
// characters from 128 to 255 start no token at all.
bool isNameStart(ushort c)
{
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 256;
}

bool isNameChar(ushort c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-';
}

// What a backslash escapes in a name or a string: anything but a line end, a digit, one of the
// letters a to f (those two are hexadecimal escapes, replaced before the scanner reads; the
// capitals are not excluded) and a NUL (which the scanner reads as the end).
bool isEscaped(ushort c)
{
    return c != 0 && c != '\n' && c != '\r' && c != '\f' && !(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'f');
}

class Scanner
{
public:
    explicit Scanner(const QString &text) : s(text), n(text.size()) { }

    ushort at(int i) const { return i < n ? s.at(i).unicode() : 0; }

    int escapeAt(int i) const { return at(i) == '\\' && i + 1 < n && isEscaped(at(i + 1)) ? 2 : 0; }
    int nameStartAt(int i) const { return i < n && isNameStart(at(i)) ? 1 : escapeAt(i); }
    int nameCharAt(int i) const { return i < n && isNameChar(at(i)) ? 1 : escapeAt(i); }

    // -?{nmstart}{nmchar}*
    int identAt(int i) const
    {
        int j = i;
        if (at(j) == '-')
            ++j;
        int k = nameStartAt(j);
        if (k == 0)
            return 0;
        j += k;
        while ((k = nameCharAt(j)) > 0)
            j += k;
        return j - i;
    }

    // {nmchar}+
    int nameAt(int i) const
    {
        int j = i;
        int k = 0;
        while ((k = nameCharAt(j)) > 0)
            j += k;
        return j - i;
    }

    // [0-9]+|[0-9]*"."[0-9]+
    int numberAt(int i) const
    {
        int j = i;
        while (j < n && at(j) >= '0' && at(j) <= '9')
            ++j;
        if (at(j) == '.' && at(j + 1) >= '0' && at(j + 1) <= '9') {
            j += 2;
            while (j < n && at(j) >= '0' && at(j) <= '9')
                ++j;
        }
        return j - i;
    }

    // A quoted string from its quote: its length, closed telling whether it ends with its quote.
    // A backslash continues it over a line end (LF, CR LF, CR or FF) or escapes a character; a
    // line end, a NUL or a backslash that does neither ends it unclosed.
    int stringAt(int i, bool *closed) const
    {
        const ushort quote = at(i);
        int j = i + 1;
        *closed = false;
        while (j < n) {
            const ushort c = at(j);
            if (c == quote) {
                *closed = true;
                return j + 1 - i;
            }
            if (c == '\\') {
                const ushort next = at(j + 1);
                if (j + 1 < n && (next == '\n' || next == '\f')) {
                    j += 2;
                } else if (j + 1 < n && next == '\r') {
                    j += at(j + 2) == '\n' && j + 2 < n ? 3 : 2;
                } else if (escapeAt(j)) {
                    j += 2;
                } else {
                    break;
                }
                continue;
            }
            if (c == '\n' || c == '\r' || c == '\f' || c == 0)
                break;
            ++j;
        }
        return j - i;
    }

    // A comment from its "/*": up to its "*/", or, unclosed, up to the last character of the
    // text, which Qt's scanner leaves for a token of its own.
    int commentAt(int i) const
    {
        int j = i + 2;
        while (j < n - 1) {
            if (at(j) == '*' && at(j + 1) == '/')
                return j + 2 - i;
            ++j;
        }
        return qMax(j, i + 2) - i;
    }

    Token next(int i) const
    {
        const ushort c = at(i);
        const auto token = [i](Kind kind, int length) {
            return Token{kind, i, length};
        };
        if (isSpace(c)) {
            int j = i;
            while (j < n && isSpace(at(j)))
                ++j;
            // The tokens written {w}"{" and the like take the whitespace before them.
            switch (at(j)) {
            case '{':
                return token(Kind::LBrace, j + 1 - i);
            case '+':
                return token(Kind::Plus, j + 1 - i);
            case '>':
                return token(Kind::Greater, j + 1 - i);
            case ',':
                return token(Kind::Comma, j + 1 - i);
            case '~':
                return token(Kind::Tilde, j + 1 - i);
            default:
                return token(Kind::Space, j - i);
            }
        }
        const ushort c1 = at(i + 1);
        switch (c) {
        case '/':
            return c1 == '*' ? token(Kind::Space, commentAt(i)) : token(Kind::Slash, 1);
        case '<':
            return at(i + 1) == '!' && at(i + 2) == '-' && at(i + 3) == '-' ? token(Kind::Cdo, 4)
                                                                            : token(Kind::Stop, 1);
        case '~':
            return c1 == '=' ? token(Kind::Includes, 2) : token(Kind::Tilde, 1);
        case '|':
            return c1 == '=' ? token(Kind::DashMatch, 2) : token(Kind::Or, 1);
        case '^':
            return c1 == '=' ? token(Kind::BeginsWith, 2) : token(Kind::Stop, 1);
        case '$':
            return c1 == '=' ? token(Kind::EndsWith, 2) : token(Kind::Stop, 1);
        case '*':
            return c1 == '=' ? token(Kind::Contains, 2) : token(Kind::Star, 1);
        case '{':
            return token(Kind::LBrace, 1);
        case '+':
            return token(Kind::Plus, 1);
        case '>':
            return token(Kind::Greater, 1);
        case ',':
            return token(Kind::Comma, 1);
        case '"':
        case '\'': {
            bool closed = false;
            const int length = stringAt(i, &closed);
            return token(closed ? Kind::String : Kind::Invalid, length);
        }
        case '#': {
            const int name = nameAt(i + 1);
            return name > 0 ? token(Kind::Hash, 1 + name) : token(Kind::Stop, 1);
        }
        case '@': {
            const int ident = identAt(i + 1);
            return ident > 0 ? token(Kind::AtKeyword, 1 + ident) : token(Kind::Stop, 1);
        }
        case '!':
            return token(Kind::Exclamation, 1);
        case ':':
            return token(Kind::Colon, 1);
        case ';':
            return token(Kind::Semicolon, 1);
        case '}':
            return token(Kind::RBrace, 1);
        case '[':
            return token(Kind::LBracket, 1);
        case ']':
            return token(Kind::RBracket, 1);
        case '=':
            return token(Kind::Equal, 1);
        case '(':
            return token(Kind::LParen, 1);
        case ')':
            return token(Kind::RParen, 1);
        default:
            break;
        }
        if (c == '-' && c1 == '-' && at(i + 2) == '>')
            return token(Kind::Cdc, 3);
        if ((c >= '0' && c <= '9') || c == '.') {
            const int number = numberAt(i);
            if (number == 0)
                return token(Kind::Dot, 1);
            const int unit = identAt(i + number);
            if (unit > 0)
                return token(Kind::Length, number + unit);
            if (at(i + number) == '%')
                return token(Kind::Percentage, number + 1);
            return token(Kind::Number, number);
        }
        if (const int ident = identAt(i)) {
            if (at(i + ident) == '(' && i + ident < n)
                return token(Kind::Function, ident + 1);
            return token(Kind::Ident, ident);
        }
        if (c == '-')
            return token(Kind::Minus, 1);
        return token(Kind::Stop, 1);
    }

private:
    const QString &s;
    const int n;
};

} // namespace

Preprocessed preprocess(const QString &sheet)
{
    Preprocessed p;
    if (!sheet.contains(QLatin1Char('\\'))) {
        p.text = sheet;
        return p;
    }
    const int n = sheet.size();
    p.text.reserve(n);
    p.source.reserve(n + 1);
    int j = 0;
    while (j < n) {
        const QChar c = sheet.at(j);
        if (c != QLatin1Char('\\')) {
            p.text += c;
            p.source += j++;
            continue;
        }
        int digits = 0;
        while (digits < 7 && j + 1 + digits < n && isHexDigit(sheet.at(j + 1 + digits).unicode()))
            ++digits;
        digits = qMin(digits, 6);
        uint code = 0;
        for (int k = 0; k < digits; ++k) {
            const ushort d = sheet.at(j + 1 + k).unicode();
            code = code * 16 + uint(d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
        }
        if (digits > 0 && code <= 0xFFFF) {
            // The character stands in the escape's place; what follows the digits is read as it is.
            p.text += QChar(ushort(code));
            p.source += j;
            j += 1 + digits;
        } else {
            // No digits, or a code Qt does not take: the backslash stays, and the next character
            // (another backslash too) is read on from there.
            p.text += c;
            p.source += j++;
        }
    }
    p.source += n;
    return p;
}

QVector<Token> scan(const QString &text)
{
    QVector<Token> tokens;
    tokens.reserve(text.size() / 4 + 16);
    const Scanner scanner(text);
    int i = 0;
    while (i < text.size()) {
        const Token t = scanner.next(i);
        tokens.append(t);
        i += t.length;
    }
    return tokens;
}

QString lexem(const QString &text, const Token &token)
{
    QString out;
    out.reserve(token.length);
    for (int i = 0; i < token.length; ++i) {
        if (text.at(token.start + i) == QLatin1Char('\\') && i < token.length - 1)
            ++i;
        out += text.at(token.start + i);
    }
    return out;
}

QString encode(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < n && isHexDigit(text.at(i + 1).unicode()))
            out += QLatin1String("\\00005c"); // six digits: the hex digit after it stays a character
        else if (c.unicode() == 0)
            out += QLatin1String("\\000000");
        else
            out += c;
    }
    return out;
}

QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == 0) {
            Q_ASSERT(false); // no string holds one: a NUL ends a string for Qt's scanner
            continue;
        }
        if (u == '"' || u == '\\' || u == '\n' || u == '\r' || u == '\f')
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace sheetsyntax

#include "screen/displayformat.h"

#include "machine/iopinval.h"
#include "params/param.h"

#include <cstdio>

namespace {

// Characters the first-conversion scan passes over, and those it records.
constexpr char kScanFlags[] = "-+ #*.hljztL0123456789";
constexpr char kScanConversions[] = "diouxXfFeEgGaAcspn%";

bool in(const char *set, char c)
{
    for (const char *p = set; *p; ++p)
        if (*p == c)
            return true;
    return false;
}

// The value word of a pin or signal holds the integer 0 or 1 when it is digital, a float when
// it is analog. A signal does not say which, and a float whose bits are those of the integer 1
// is a denormal no analog input produces, so the word 1 is read as the digital on value.
bool looksDigital(const IOPinVal &v)
{
    return v.raw() == 0u || v.raw() == 1u;
}

} // namespace

void DisplayFormat::parse(const QString &format)
{
    m_format = format;
    m_conversion = 0;
    m_valid = false;
    m_kind = Kind::None;
    m_prefix.clear();
    m_suffix.clear();
    m_directive.clear();

    // The conversion recorded for the format: the first '%' and whatever follows its flags.
    const int percent = format.indexOf(QLatin1Char('%'));
    if (percent >= 0) {
        for (int i = percent + 1; i < format.size(); ++i) {
            const QChar c = format.at(i);
            const char l = c.toLatin1();
            if (c.unicode() < 128 && l && in(kScanFlags, l))
                continue;
            if (c.unicode() < 128 && l && in(kScanConversions, l))
                m_conversion = l;
            break;
        }
    }

    // The whole format as the bytes printf would see: UTF-8, ending at the first zero byte.
    QByteArray bytes = format.toUtf8();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);

    QByteArray literal;
    QByteArray directive;
    Kind kind = Kind::None;
    int i = 0;
    const int n = bytes.size();
    while (i < n) {
        const char c = bytes.at(i);
        if (c != '%') {
            literal.append(c);
            ++i;
            continue;
        }
        if (i + 1 < n && bytes.at(i + 1) == '%') {
            literal.append('%');
            i += 2;
            continue;
        }
        if (kind != Kind::None)
            return; // a second conversion
        QByteArray rebuilt("%");
        ++i;
        while (i < n && in("-+ #0", bytes.at(i)))
            rebuilt.append(bytes.at(i++));
        int width = 0;
        bool hasWidth = false;
        while (i < n && bytes.at(i) >= '0' && bytes.at(i) <= '9') {
            width = width * 10 + (bytes.at(i++) - '0');
            hasWidth = true;
            if (width > maxField)
                return;
        }
        if (hasWidth)
            rebuilt.append(QByteArray::number(width));
        if (i < n && bytes.at(i) == '.') {
            ++i;
            int precision = 0;
            while (i < n && bytes.at(i) >= '0' && bytes.at(i) <= '9') {
                precision = precision * 10 + (bytes.at(i++) - '0');
                if (precision > maxField)
                    return;
            }
            rebuilt.append('.').append(QByteArray::number(precision));
        }
        if (i >= n)
            return; // the format ends inside the conversion
        const char conv = bytes.at(i++);
        if (in("diouxX", conv))
            kind = Kind::Int;
        else if (in("aAeEfFgG", conv))
            kind = Kind::Real;
        else if (conv == 's')
            kind = Kind::Text;
        else
            return; // '*', a length modifier, 'n', 'p', 'c' or no conversion at all
        rebuilt.append(conv);
        directive = rebuilt;
        m_prefix = literal;
        literal.clear();
    }
    if (kind == Kind::None) {
        // Only "%%" directives: printf prints the literal text whatever value it is handed, so
        // every value shows the text ("Feed 100%%" shows "Feed 100%").
        if (m_conversion == '%') {
            m_prefix = literal;
            m_kind = Kind::Literal;
            m_valid = true;
        }
        return;
    }
    m_suffix = literal;
    m_directive = directive;
    m_kind = kind;
    m_valid = true;
}

bool DisplayFormat::printDirective(Kind kind, const void *value, QString *out) const
{
    if (m_valid && m_kind == Kind::Literal) {
        *out = QString::fromUtf8(m_prefix);
        return true;
    }
    if (!m_valid || kind != m_kind)
        return false;
        // The directive is one this parser built: one conversion of the value's own type.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    const auto run = [&](char *buf, size_t size) -> int {
        switch (kind) {
        case Kind::Int:
            return std::snprintf(buf, size, m_directive.constData(), *static_cast<const int *>(value));
        case Kind::Real:
            return std::snprintf(buf, size, m_directive.constData(), *static_cast<const double *>(value));
        case Kind::Text:
            return std::snprintf(buf, size, m_directive.constData(), static_cast<const char *>(value));
        case Kind::None:
        case Kind::Literal:
            break;
        }
        return -1;
    };
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    const int length = run(nullptr, 0);
    if (length < 0)
        return false;
    QByteArray printed(length + 1, '\0');
    if (run(printed.data(), static_cast<size_t>(printed.size())) != length)
        return false;
    printed.truncate(length);
    QByteArray whole = m_prefix + printed + m_suffix;
    const int nul = whole.indexOf('\0');
    if (nul >= 0)
        whole.truncate(nul);
    *out = QString::fromUtf8(whole);
    return true;
}

bool DisplayFormat::print(const QString &value, QString *out) const
{
    const QByteArray bytes = value.toUtf8();
    return printDirective(Kind::Text, bytes.constData(), out);
}

bool DisplayFormat::print(int value, QString *out) const
{
    return printDirective(Kind::Int, &value, out);
}

bool DisplayFormat::print(double value, QString *out) const
{
    return printDirective(Kind::Real, &value, out);
}

QString DisplayFormat::show(const QString &value) const
{
    QString s;
    // An empty print shows the text itself, as nothing printed would.
    if (print(value, &s) && !s.isEmpty())
        return s;
    return value;
}

QString DisplayFormat::show(int value) const
{
    QString s;
    return print(value, &s) ? s : QString::number(value);
}

QString DisplayFormat::show(float value) const
{
    QString s;
    return print(static_cast<double>(value), &s) ? s : QString::number(static_cast<double>(value), 'g', 6);
}

QString DisplayFormat::show(double value) const
{
    QString s;
    return print(value, &s) ? s : QString::number(value, 'g', 6);
}

QString DisplayFormat::show(const IOPinDescVal &value) const
{
    if (value.pin.port.portType == AnalogPort)
        return show(value.value.toFloat());
    return show(static_cast<int>(value.value.toInt()));
}

QString DisplayFormat::show(const IOSigDescVal &value) const
{
    if (looksDigital(value.value))
        return show(value.value.toInt());
    return show(value.value.toFloat());
}

QString DisplayFormat::show(const Param &value) const
{
    return show(value.getValue());
}

#pragma once

#include <QByteArray>
#include <QString>

class Param;
struct IOPinDescVal;
struct IOSigDescVal;

// A widget's display format: the printf-style template through which a bound value becomes the
// shown text ("X=%.3f", "%d%%", "%s!").
//
// Screen files travel between machines in profile archives, so a format is outside input: it is
// never handed to the C library as it stands. It is parsed here whole and accepted only when it
// holds exactly one conversion besides literal "%%", with flags ("-+ #0"), a width and a
// precision of digits only (each at most 4096), no '*', no length modifier and a conversion of
// "diouxX", "aAeEfFgG" or "s". A value prints only when that conversion suits its type; each
// print hands the C library a one-directive format rebuilt from the parse, with the one value
// of the matching width, so every accepted format prints as printf would. A format whose only
// directives are "%%" is accepted too: every value prints as its literal text ("100%%" shows
// "100%"), as printf prints it.
//
// Anything else (no directive at all, two conversions, "%n", "%*d", "%ld", "%s" for a number)
// prints nothing, and the widget shows the value's plain form.
class DisplayFormat
{
public:
    // Records a new format. `conversion()` then gives the character after the first '%' and its
    // flag characters when it is a printf conversion (0 for none); it is recorded whatever the
    // whole format's validity.
    void parse(const QString &format);

    const QString &text() const { return m_format; }
    char conversion() const { return m_conversion; }
    // The format passed the whole-format check (a value of a suiting type prints).
    bool isValid() const { return m_valid; }

    // Prints the value through the format; false (and `out` untouched) when it does not print.
    bool print(const QString &value, QString *out) const;
    bool print(int value, QString *out) const;
    bool print(double value, QString *out) const;

    // The text a widget shows for a value: printed through the format, else the plain form
    // (decimal for an int, `QString::number(v, 'g', 6)` for the real kinds, the text itself).
    // A digital pin or signal shows as the int 0 or 1, an analog one as its single-precision
    // value.
    QString show(const QString &value) const;
    QString show(int value) const;
    QString show(float value) const;
    QString show(double value) const;
    QString show(const IOPinDescVal &value) const;
    QString show(const IOSigDescVal &value) const;
    QString show(const Param &value) const;

    // Longest width or precision accepted.
    static constexpr int maxField = 4096;

private:
    enum class Kind { None, Int, Real, Text, Literal };
    bool printDirective(Kind kind, const void *value, QString *out) const;

    QString m_format;
    char m_conversion = 0;
    bool m_valid = false;
    Kind m_kind = Kind::None;
    QByteArray m_prefix;    // literal bytes before the conversion, "%%" resolved
    QByteArray m_suffix;    // literal bytes after it
    QByteArray m_directive; // the rebuilt conversion, e.g. "%-8.3f"
};

// A value through the display format; an empty print shows the value's plain form (what an empty
// format shows).
template<class V>
QString shownText(const DisplayFormat &format, const V &value)
{
    const QString printed = format.show(value);
    return printed.isEmpty() ? DisplayFormat().show(value) : printed;
}

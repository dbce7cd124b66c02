#pragma once

#include <QString>
#include <stdexcept>

// The error of file, archive, backup and configuration operations: one text that names the
// failing operation by its full signature, then ": " and a short message. Each enclosing
// operation that passes it on prepends its own signature and an arrow, so the operator reads
// the chain from the outermost operation inwards.
class TextException : public std::runtime_error
{
public:
    explicit TextException(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) { }

    QString text() const { return m_text; }

    // signature + separator + inner text; separators in use are " -> " and "->".
    static TextException chained(const QString &signature, const QString &separator, const TextException &inner)
    {
        return TextException(signature + separator + inner.text());
    }

private:
    QString m_text;
};

// The full signature text of the enclosing function, used as the head of every error text.
#define KESTRIN_SIG QString::fromUtf8(Q_FUNC_INFO)

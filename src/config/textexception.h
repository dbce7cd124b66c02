#pragma once

#include <QCoreApplication>
#include <QString>
#include <stdexcept>

// The error of file, archive, backup and configuration operations: one text that names the
// failing operation by its full signature, then ": " and a short message. Each enclosing
// operation that passes it on prepends its own signature and an arrow, so the log reads the
// chain from the outermost operation inwards.
//
// Beside it travels what the operator reads: the cause in plain words ("The file ... could not be
// written."), given where the fault is met and carried unchanged through the chain; an enclosing
// operation may put its own words around it ("The backup was not made: ..."). A window shows
// operatorText and logs text.
class TextException : public std::runtime_error
{
public:
    explicit TextException(const QString &text, const QString &reason = QString())
        : std::runtime_error(text.toStdString()), m_text(text), m_reason(reason)
    { }

    QString text() const { return m_text; }
    // The cause in plain words as the thrower gave it; empty when it gave none.
    QString reason() const { return m_reason; }
    // What a window tells the operator: the reason, or, when the thrower gave none, that the
    // details are in the log (the chain of signatures is no text for the operator).
    QString operatorText() const
    {
        return m_reason.isEmpty()
                       ? QCoreApplication::translate("TextException", "An unexpected error; the log holds its details.")
                       : m_reason;
    }

    // signature + separator + inner text; separators in use are " -> " and "->". The inner
    // reason goes on unchanged.
    static TextException chained(const QString &signature, const QString &separator, const TextException &inner)
    {
        return TextException(signature + separator + inner.text(), inner.reason());
    }

private:
    QString m_text;
    QString m_reason;
};

// The full signature text of the enclosing function, used as the head of every error text.
#define KESTRIN_SIG QString::fromUtf8(Q_FUNC_INFO)

#pragma once

#include <QRegExpValidator>

// A regular-expression validator that tells when it refuses input, so the editor can say why.
class RegExpValidator : public QRegExpValidator
{
    Q_OBJECT
public:
    RegExpValidator(const QRegExp &rx, QObject *parent) : QRegExpValidator(rx, parent) { }
    State validate(QString &input, int &pos) const override;

Q_SIGNALS:
    void inputRejected() const;
};

/*
 * Keeps QRegExpValidator's verdict and emits inputRejected for Invalid alone, not for
 * Intermediate.
 */
#include "screeneditor/regexpvalidator.h"

QValidator::State RegExpValidator::validate(QString &input, int &pos) const
{
    const State state = QRegExpValidator::validate(input, pos);
    if (state == Invalid)
        Q_EMIT inputRejected();
    return state;
}

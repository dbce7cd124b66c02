#include "scripting/scripttrace.h"

#include <QStringList>

QString redactedScriptMessage(const QString &text)
{
    static const QString head = QStringLiteral("connectionRequest:");
    if (!text.startsWith(head))
        return text;
    QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    // A request short of fields cannot say which of them is the password: all are hidden.
    if (parts.size() < 5)
        return head + QStringLiteral("<hidden>");
    // Everything from the password field on is hidden, so a malformed request with extra
    // colons cannot leak part of a password either.
    return QStringList(parts.mid(0, 4)).join(QLatin1Char(':')) + QStringLiteral(":<password hidden>");
}

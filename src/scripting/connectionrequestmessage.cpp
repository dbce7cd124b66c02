/*
 * Splits a connection request at its colons and checks the part count, the keyword and the two
 * numbers in turn, throwing at the first that does not fit.
 */
#include "scripting/connectionrequestmessage.h"

#include "config/textexception.h"

namespace {

// Plain decimal digits only, as the script modules write them: no sign, no blanks.
bool parseDecimal(const QString &text, int *value)
{
    // Nine digits at most: the largest value, 999999999, fits a 32-bit int, so toInt() cannot
    // overflow.
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    *value = text.toInt();
    return true;
}

} // namespace

ConnectionRequestMessage::ConnectionRequestMessage(const QString &text) : requestText(text)
{
    requestParts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    // Empty parts are counted too, so a request with an empty password still has five.
    if (requestParts.size() != 5)
        throw TextException(QStringLiteral("Not proper parts count"));
    if (requestParts.at(0) != QLatin1String("connectionRequest"))
        throw TextException(QStringLiteral("Not proper text"));
    if (!parseDecimal(requestParts.at(1), &commInstance) || commInstance <= 0)
        throw TextException(QStringLiteral("Not proper comm instances number"));
    if (!parseDecimal(requestParts.at(2), &appNr) || appNr < 0)
        throw TextException(QStringLiteral("Not proper app number"));
    startSource = actSourceFromText(requestParts.at(3));
    password = QString::fromUtf8(QByteArray::fromBase64(requestParts.at(4).toUtf8()));
}

#pragma once

#include "base/act.h"

#include <QString>
#include <QStringList>

// The first message of a script connection:
//   "connectionRequest:<comm instance>:<app number>:<start source text>:<password in Base64>".
// The constructor throws a TextException with the reason when the text is not such a request;
// the caller then treats the text as an ordinary command message.
class ConnectionRequestMessage
{
public:
    explicit ConnectionRequestMessage(const QString &text);

    QString requestText;
    QStringList requestParts;
    int commInstance = 0;
    int appNr = 0;
    ActSource startSource;
    QString password;
};

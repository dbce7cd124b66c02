#include "base/ipport.h"

#include <QAbstractSocket>

QString ipPortText(const IpPort &ipPort)
{
    return QStringLiteral("IP: ") + ipPort.address.toString() + QStringLiteral(", port: ")
           + QString::number(ipPort.port);
}

bool isLocalScriptPeer(const QHostAddress &address)
{
    // ::1 and the IPv4-mapped form count as 127.0.0.1; the deprecated IPv4-compatible form
    // (::127.0.0.1) and the rest of 127.0.0.0/8 do not.
    return address.isEqual(
            QHostAddress(QHostAddress::LocalHost),
            QHostAddress::ConversionMode(QHostAddress::ConvertV4MappedToIPv4 | QHostAddress::ConvertLocalHost));
}

void registerScriptingMetaTypes()
{
    qRegisterMetaType<IpPort>("IpPort");
    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
}

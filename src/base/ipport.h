#pragma once

#include <QHostAddress>
#include <QMetaType>
#include <QString>

// Address and port of one script connection: the key by which the script server, its
// connections, the connection controller and the script slots name a connection.
struct IpPort
{
    IpPort() = default;
    IpPort(const QHostAddress &a, int p) : address(a), port(p) { }

    QHostAddress address{QHostAddress::LocalHost};
    int port = 0;

    // Strict address comparison: 127.0.0.1 and ::ffff:127.0.0.1 are different keys.
    bool operator==(const IpPort &o) const
    {
        return address.isEqual(o.address, QHostAddress::StrictConversion) && port == o.port;
    }
    bool operator!=(const IpPort &o) const { return !(*this == o); }
    // By the address text (code unit by code unit), then by port.
    bool operator<(const IpPort &o) const
    {
        const int c = address.toString().compare(o.address.toString(), Qt::CaseSensitive);
        return c != 0 ? c < 0 : port < o.port;
    }
};
Q_DECLARE_METATYPE(IpPort)

// "IP: <address>, port: <port>", the form of log entries.
QString ipPortText(const IpPort &ipPort);

// True for the local host as the script link understands it: 127.0.0.1, ::1 and
// ::ffff:127.0.0.1. Every other address (127.0.0.2 included) is another host.
bool isLocalScriptPeer(const QHostAddress &address);

// Registers IpPort and the socket-error type under their signature names; idempotent.
void registerScriptingMetaTypes();

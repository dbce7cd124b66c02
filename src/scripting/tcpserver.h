#pragma once

#include "base/ipport.h"

#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QThread>

#include <atomic>

class ObjectDebugData;
class TcpSocket;

// Accepts the TCP connections of script processes, gives each a TcpSocket with its own thread,
// keeps the live connections by IpPort and relays between them and the connection controller.
// It neither reads nor checks message contents.
//
// While external connections are off it listens on the loopback addresses only (127.0.0.1 and
// ::1); once they are switched on, on every interface.
class TcpServer : public QTcpServer
{
    Q_OBJECT
public:
    static constexpr int kMaxConnections = 1000;

    TcpServer();
    ~TcpServer() override;
    // Closes every socket in the server's thread and ends that thread (from any other thread).
    void shutdown();

    // A connection is registered under ipPort and its socket is connected. Callable from any
    // thread.
    bool isConnected(const IpPort &ipPort) const;
    // The port being listened on, 0 before listening has succeeded. Callable from any thread.
    quint16 listeningPort() const { return m_listeningPort.load(); }
    // Listening on every interface (rather than on the loopback addresses only). Callable from
    // any thread.
    bool isListeningExternal() const { return m_listeningExternal.load(); }
    // Number of registered connections. Callable from any thread.
    int connectionsCount() const;

Q_SIGNALS:
    void disconnect_SIG(IpPort ipport);
    void disconnected_SIG(IpPort ipport);
    void messageReceived_SIG(QString text, IpPort ipport);
    void listen_SIG(int portNr);
    void sendMessage_SIG(QString text, IpPort ipport);
    // Listen on every interface (true) or on the loopback addresses only (false).
    void setListenExternal_SIG(bool external);

protected:
    void incomingConnection(qintptr handle) override;

private Q_SLOTS:
    void acceptError_SLOT();
    void newConnection_SLOT();
    void sendMessage_SLOT(QString text, IpPort ipport);
    void listen_SLOT(int portNr);
    void disconnect_SLOT(IpPort ipport);
    void setListenExternal_SLOT(bool external);

private:
    void relisten();
    // Closes and listens at the port on the addresses of the present mode; false on failure.
    bool listenAt(quint16 port);
    void registerSocket(TcpSocket *socket);
    void socketCleared(TcpSocket *socket);
    TcpSocket *registered(const IpPort &ipPort) const;

    QThread m_thread;
    mutable QMutex m_registryMutex;
    QMap<IpPort, TcpSocket *> m_sockets;
    // Every connection this server made and has not deleted yet, registered or not (still
    // starting, refused at the limit, replaced under its key); server thread only.
    QSet<TcpSocket *> m_owned;
    // Second listener for ::1 while listening on the loopback addresses only.
    QTcpServer *m_loopbackV6 = nullptr;
    int m_requestedPort = -1;
    bool m_external = false;
    std::atomic<quint16> m_listeningPort{0};
    std::atomic<bool> m_listeningExternal{false};
    ObjectDebugData *m_debug = nullptr;
};

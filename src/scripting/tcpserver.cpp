/*
 * Accepts script connections and routes text between them and the rest of the program. The server
 * object lives in its own thread, so the *_SIG signals emitted elsewhere are queued to slots that
 * run there. An accepted handle becomes a TcpSocket in m_owned, enters m_sockets once it reports
 * initialized_SIG, and is deleted after the sequence disconnected_SIG, clear_SIG, cleared_SIG.
 * m_sockets is guarded by a mutex because other threads query it, while m_owned is touched in the
 * server thread only.
 */
#include "scripting/tcpserver.h"

#include "scripting/scriptinglog.h"
#include "scripting/scripttrace.h"
#include "scripting/tcpsocket.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <utility>

#include <functional>

namespace {

// Hands the connections accepted on ::1 to the main listener.
class LoopbackV6Listener : public QTcpServer
{
public:
    LoopbackV6Listener(std::function<void(qintptr)> accept, QObject *parent)
        : QTcpServer(parent), m_accept(std::move(accept))
    { }

protected:
    // Replaces the default handling, which would create a QTcpSocket and queue it as pending on
    // this listener.
    void incomingConnection(qintptr handle) override { m_accept(handle); }

private:
    std::function<void(qintptr)> m_accept;
};

} // namespace

// The server has no parent because Qt refuses to move an object that has one to another thread.
TcpServer::TcpServer() : QTcpServer(nullptr)
{
    registerScriptingMetaTypes();
    m_debug = ObjectsDebugger::createDebugData(QStringLiteral("TcpServer"), ObjectDebugTcpServer);
    connect(this, &QTcpServer::acceptError, this, &TcpServer::acceptError_SLOT);
    connect(this, &QTcpServer::newConnection, this, &TcpServer::newConnection_SLOT);
    m_thread.start(QThread::InheritPriority);
    m_thread.setObjectName(QStringLiteral("TCP server thread"));
    moveToThread(&m_thread);
    connect(this, &TcpServer::listen_SIG, this, &TcpServer::listen_SLOT);
    connect(this, &TcpServer::sendMessage_SIG, this, &TcpServer::sendMessage_SLOT);
    connect(this, &TcpServer::disconnect_SIG, this, &TcpServer::disconnect_SLOT);
    connect(this, &TcpServer::setListenExternal_SIG, this, &TcpServer::setListenExternal_SLOT);
}

TcpServer::~TcpServer()
{
    if (m_debug)
        m_debug->deactivate();
    shutdown();
}

// May be called again, as the destructor does after an explicit call: once the thread has ended,
// the block is skipped and quit() and wait() return at once.
void TcpServer::shutdown()
{
    // Listening sockets and live connections belong to the server thread: close them there.
    if (m_thread.isRunning() && QThread::currentThread() != &m_thread) {
        QMetaObject::invokeMethod(
                this,
                [this]() {
                    close();
                    delete m_loopbackV6;
                    m_loopbackV6 = nullptr;
                    {
                        // Emptied under the lock before the sockets are deleted, so isConnected()
                        // in another thread can't reach a dying one.
                        QMutexLocker lock(&m_registryMutex);
                        m_sockets.clear();
                    }
                    // Connections still starting are not registered yet; each one's thread ends
                    // with it, so none outlives the server.
                    const QSet<TcpSocket *> owned = std::exchange(m_owned, {});
                    qDeleteAll(owned);
                    // An object can only be moved away by the thread it lives in, so this happens
                    // here, as the last step before that thread ends.
                    moveToThread(QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr);
                },
                Qt::BlockingQueuedConnection);
    }
    m_thread.quit();
    m_thread.wait();
}

int TcpServer::connectionsCount() const
{
    QMutexLocker lock(&m_registryMutex);
    return m_sockets.size();
}

// The pointer outlives the lock, so this is for the server thread only, where sockets are also
// deleted.
TcpSocket *TcpServer::registered(const IpPort &ipPort) const
{
    QMutexLocker lock(&m_registryMutex);
    return m_sockets.value(ipPort, nullptr);
}

bool TcpServer::isConnected(const IpPort &ipPort) const
{
    // Held during the call on the socket as well: socketCleared() needs this lock to unregister a
    // socket before deleting it.
    QMutexLocker lock(&m_registryMutex);
    TcpSocket *socket = m_sockets.value(ipPort, nullptr);
    return socket && socket->isConnected();
}

void TcpServer::acceptError_SLOT()
{
    qCDebug(lcScripting) << Q_FUNC_INFO;
}

void TcpServer::newConnection_SLOT()
{
    // Only a trace: incomingConnection() takes the handles itself and adds nothing to the pending
    // queue.
    KESTRIN_TRACE(m_debug, QString(), QString());
}

void TcpServer::listen_SLOT(int portNr)
{
    m_requestedPort = portNr;
    relisten();
}

void TcpServer::setListenExternal_SLOT(bool external)
{
    if (external == m_external)
        return;
    m_external = external;
    // Before the first listen request m_requestedPort is -1 and only the mode is stored;
    // listen_SLOT() applies it later.
    if (m_requestedPort >= 0)
        relisten();
}

// Example: port 0 was requested and the system gave 50000. Switching to external tries 50000
// again, and only if that is in use asks for port 0 once more.
void TcpServer::relisten()
{
    // A port chosen by the system on the first listen is kept when the addresses change.
    const quint16 port = m_listeningPort.load() ? m_listeningPort.load() : quint16(m_requestedPort);
    bool ok = listenAt(port);
    if (!ok && port != 0 && m_requestedPort == 0 && serverError() == QAbstractSocket::AddressInUseError) {
        // The kept port was only free on the loopback addresses: another socket holds it on
        // another address. A system-chosen port promised nothing, so the system chooses again.
        qCInfo(lcScripting) << "Script server port" << port << "is taken on another address; choosing another";
        ok = listenAt(0);
    }
    if (!ok) {
        // With the port back at 0, the next attempt starts from the requested port again.
        m_listeningPort = 0;
        m_listeningExternal = false;
        qCWarning(lcScripting).noquote() << "Script server can't listen on port" << port << ":" << errorString();
        return;
    }
    m_listeningPort = serverPort();
    m_listeningExternal = m_external;
}

bool TcpServer::listenAt(quint16 port)
{
    // A QTcpServer that is listening refuses another listen(), and the old ::1 listener would
    // still hold its port. Connections already accepted have their own sockets and carry on.
    close();
    delete m_loopbackV6;
    m_loopbackV6 = nullptr;
    bool ok = false;
    if (m_external) {
        ok = listen(QHostAddress::Any, port);
    } else {
        ok = listen(QHostAddress::LocalHost, port);
        if (ok) {
            // Uses serverPort() rather than port, so that both loopback addresses share one number
            // even when port is 0. Its handles go through the same incomingConnection().
            m_loopbackV6 = new LoopbackV6Listener([this](qintptr handle) { incomingConnection(handle); }, this);
            // Hosts without IPv6 have no ::1; the IPv4 loopback serves them.
            if (!m_loopbackV6->listen(QHostAddress::LocalHostIPv6, serverPort())) {
                delete m_loopbackV6;
                m_loopbackV6 = nullptr;
            }
        }
    }
    return ok;
}

void TcpServer::incomingConnection(qintptr handle)
{
    KESTRIN_TRACE(m_debug, QStringLiteral("handle: ") + QString::number(handle), QString());
    auto *socket = new TcpSocket(handle);
    // Recorded before the thread starts, so shutdown() also finds a connection that never gets as
    // far as registering.
    m_owned.insert(socket);
    if (socket->debugData() && m_debug)
        socket->debugData()->setParent(m_debug->getName(), m_debug->getId(), QString::fromUtf8(Q_FUNC_INFO));
    // With this as context the lambda runs in the server thread, although the signal comes from
    // the connection's thread.
    connect(socket, &TcpSocket::messageReceived_SIG, this,
            [this, socket](QString text) { Q_EMIT messageReceived_SIG(text, socket->ipPort()); });
    connect(socket, &TcpSocket::disconnected_SIG, this,
            [socket]() {
                const IpPort ipPort = socket->ipPort();
                qCDebug(lcScripting).noquote()
                        << QStringLiteral("Host disconnected: %1, %2").arg(ipPort.address.toString()).arg(ipPort.port);
                // The socket must be released in its own thread, so deletion waits for the
                // cleared_SIG that answers this request.
                Q_EMIT socket->clear_SIG();
            });
    connect(socket, &TcpSocket::cleared_SIG, this, [this, socket]() { socketCleared(socket); });
    connect(socket, &TcpSocket::initialized_SIG, this, [this, socket]() { registerSocket(socket); });
    // Comes last, so that no signal from the new thread is emitted before its handler is
    // connected.
    socket->start();
}

void TcpServer::registerSocket(TcpSocket *socket)
{
    const IpPort ipPort = socket->ipPort();
    {
        QMutexLocker lock(&m_registryMutex);
        if (m_sockets.size() >= kMaxConnections) {
            lock.unlock();
            KESTRIN_TRACE(m_debug, QStringLiteral("Max clients count achieved, connection refused"), QString());
            // Read by socketCleared(), which otherwise reports only connections found in the
            // registry. The refused socket then ends by the same path as the others.
            socket->setProperty("kestrinRefused", true);
            Q_EMIT socket->disconnect_SIG();
            return;
        }
        // Replaces an older entry with the same key; the older socket stays in m_owned until it is
        // cleared.
        m_sockets.insert(ipPort, socket);
    }
    KESTRIN_TRACE(m_debug, QStringLiteral("Socket connected"), ipPortText(ipPort));
    qCDebug(lcScripting).noquote()
            << QStringLiteral("Host connected: %1, %2").arg(ipPort.address.toString()).arg(ipPort.port);
}

void TcpServer::socketCleared(TcpSocket *socket)
{
    const IpPort ipPort = socket->ipPort();
    bool wasRegistered = false;
    {
        QMutexLocker lock(&m_registryMutex);
        auto it = m_sockets.find(ipPort);
        // The key may by now belong to a newer connection, whose entry must stay.
        if (it != m_sockets.end() && it.value() == socket) {
            m_sockets.erase(it);
            wasRegistered = true;
        }
    }
    // A connection that another one has replaced under the same key says nothing about that
    // key any more; a connection refused at the limit still reports its end.
    if (wasRegistered || socket->property("kestrinRefused").toBool())
        Q_EMIT disconnected_SIG(ipPort);
    m_owned.remove(socket);
    // A direct delete works because clear_SLOT() has moved the object back to this thread; the
    // destructor waits for the connection's thread to end.
    delete socket;
}

void TcpServer::sendMessage_SLOT(QString text, IpPort ipport)
{
    // Text for an address that is no longer registered is dropped without a report.
    if (TcpSocket *socket = registered(ipport))
        Q_EMIT socket->sendMessage_SIG(text);
}

void TcpServer::disconnect_SLOT(IpPort ipport)
{
    // The registry entry stays until the socket has closed and been cleared.
    if (TcpSocket *socket = registered(ipport))
        Q_EMIT socket->disconnect_SIG();
}

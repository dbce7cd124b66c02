/*
 * Runs one script connection in a thread of its own. start() launches the thread, where
 * threadStarted_SLOT() adopts the handle, publishes the peer address and connects the request
 * signals. Received bytes pass through the frame reader and leave as messageReceived_SIG; outgoing
 * text is framed and written. At the end clear_SLOT() destroys the QTcpSocket in this thread and
 * moves the object back to its creator's thread, which may then delete it.
 */
#include "scripting/tcpsocket.h"

#include "scripting/scriptinglog.h"
#include "scripting/scripttrace.h"

#include <QMutexLocker>
#include <QTcpSocket>

TcpSocket::TcpSocket(qint64 handle, QObject *parent)
    : QObject(parent), m_handle(handle), m_creatorThread(QThread::currentThread())
{
    registerScriptingMetaTypes();
    m_debug = ObjectsDebugger::createDebugData(QStringLiteral("TcpSocket nr: ") + QString::number(handle),
                                               ObjectDebugTcpSocket);
    // The object is moved into m_thread below, so this slot runs there rather than in the
    // creator's thread.
    connect(&m_thread, &QThread::started, this, &TcpSocket::threadStarted_SLOT);
    moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("TCP socket thread"));
}

TcpSocket::~TcpSocket()
{
    if (m_debug)
        m_debug->deactivate();
    // A socket that was never cleared belongs to the connection thread and may be in use there
    // right now (a clear on its way): it is released there, after whatever runs there ends.
    if (m_thread.isRunning() && QThread::currentThread() != &m_thread) {
        // The call is posted to a helper living in the connection thread, since this object may
        // already have moved back to its creator's thread.
        QObject inThread;
        inThread.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
                &inThread,
                [this]() {
                    if (m_socket) {
                        // abort() can emit disconnected, which must not reach an object under
                        // destruction.
                        m_socket->disconnect(this);
                        m_socket->abort();
                        m_socket.reset();
                    }
                },
                Qt::BlockingQueuedConnection);
    }
    m_thread.quit();
    m_thread.wait();
    m_socket.reset();
}

// Separate from construction so that the owner can connect its handlers first.
void TcpSocket::start()
{
    m_thread.start(QThread::InheritPriority);
}

IpPort TcpSocket::ipPort() const
{
    // Written in the connection thread and read from the server's. The value survives the clear,
    // and the server uses it afterwards to find the registry entry.
    QMutexLocker lock(&m_ipPortMutex);
    return m_ipPort;
}

void TcpSocket::threadStarted_SLOT()
{
    // Created here, not in the constructor, so that the socket belongs to the thread whose event
    // loop serves it.
    m_socket = QSharedPointer<QTcpSocket>::create();
    m_socket->setSocketDescriptor(m_handle, QAbstractSocket::ConnectedState, QIODevice::ReadWrite);
    {
        QMutexLocker lock(&m_ipPortMutex);
        m_ipPort = IpPort(m_socket->peerAddress(), m_socket->peerPort());
    }
    m_connected = m_socket->state() == QAbstractSocket::ConnectedState;
    KESTRIN_TRACE(m_debug, QStringLiteral("setSocket"),
                  QStringLiteral("ip: ") + m_socket->peerAddress().toString() + QStringLiteral(", port: ")
                          + QString::number(m_socket->peerPort()));
    const auto unique = Qt::UniqueConnection;
    connect(this, &TcpSocket::clear_SIG, this, &TcpSocket::clear_SLOT, unique);
    connect(this, &TcpSocket::disconnect_SIG, this, &TcpSocket::disconnect_SLOT, unique);
    connect(this, &TcpSocket::sendMessage_SIG, this, &TcpSocket::sendMessage_SLOT, unique);
    connect(m_socket.data(), &QTcpSocket::readyRead, this, &TcpSocket::readyRead_SLOT, unique);
    connect(m_socket.data(), &QTcpSocket::disconnected, this, &TcpSocket::disconnected_SLOT, unique);
    connect(m_socket.data(), &QAbstractSocket::errorOccurred, this, &TcpSocket::error_SLOT, unique);
    // Emitted after the address is set, because the server registers by it, and before any
    // payload, so that queued delivery lets registration run ahead of the first message.
    Q_EMIT initialized_SIG();
    // Bytes that arrived before the notifications were connected are read now.
    if (m_socket->bytesAvailable() > 0)
        readyRead_SLOT();
    // A peer that left before the socket was adopted is reported like any other close.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        disconnected_SLOT();
}

void TcpSocket::readyRead_SLOT()
{
    if (!m_socket)
        return;
    fillData(m_socket->readAll());
}

void TcpSocket::fillData(const QByteArray &bytes)
{
    QStringList payloads;
    const bool ok = m_reader.feed(bytes, &payloads);
    // Payloads finished before a framing error are still delivered: two good frames followed by a
    // bad one give two messages, then the disconnect.
    for (const QString &payload : qAsConst(payloads)) {
        KESTRIN_TRACE(m_debug, QStringLiteral("emit messageReceived_SIG"), redactedScriptMessage(payload));
        Q_EMIT messageReceived_SIG(payload);
    }
    // The broken reader returns false for each later read too, so the flag keeps the log entry and
    // the request to one.
    if (!ok && !m_closeRequested) {
        m_closeRequested = true;
        qCDebug(lcScripting).noquote() << Q_FUNC_INFO << m_reader.errorText();
        Q_EMIT disconnect_SIG();
    }
}

bool TcpSocket::cleared() const
{
    // The socket lives only in the connection thread; the clear moves this object back to its
    // creator's thread, and a request that was on its way follows it there, after the socket went.
    return QThread::currentThread() != &m_thread;
}

void TcpSocket::sendMessage_SLOT(QString text)
{
    if (cleared()) {
        qCWarning(lcScripting) << Q_FUNC_INFO << "connection already cleared";
        return;
    }
    if (!m_socket || !m_socket->isOpen()) {
        qCWarning(lcScripting) << Q_FUNC_INFO << "socket null or not open!" << m_socket.data();
        return;
    }
    const QByteArray frame = encodeScriptFrame(text);
    KESTRIN_TRACE(m_debug, QStringLiteral("write"), QStringLiteral("msg: ") + QString::fromUtf8(frame));
    // write() only buffers the frame; flush() then hands over what the system accepts without
    // blocking.
    if (m_socket->write(frame) != frame.size())
        qCDebug(lcScripting) << "Tcp socket write error";
    m_socket->flush();
}

void TcpSocket::disconnect_SLOT()
{
    // disconnectFromHost() lets buffered data go out before closing; the end is then reported
    // through disconnected_SLOT().
    if (!cleared() && m_socket)
        m_socket->disconnectFromHost();
}

void TcpSocket::disconnected_SLOT()
{
    m_connected = false;
    // Both the socket's signal and the state check in threadStarted_SLOT() can lead here, but the
    // server must start only one clear.
    if (m_disconnectReported)
        return;
    m_disconnectReported = true;
    Q_EMIT disconnected_SIG();
}

void TcpSocket::clear_SLOT()
{
    m_connected = false;
    if (m_socket) {
        // Cut off before abort(), so that a deliberate clear is not reported as a disconnect.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket.reset();
    }
    // Must follow the release of the socket: from here on cleared() is true, and late send or
    // disconnect requests are turned away.
    moveToThread(m_creatorThread);
    // The server deletes this object in response; its destructor waits for this thread, so this
    // slot returns first.
    Q_EMIT cleared_SIG();
}

void TcpSocket::error_SLOT(QAbstractSocket::SocketError socketError)
{
    // Traced only; the end of a connection is handled in disconnected_SLOT().
    KESTRIN_TRACE(m_debug, QStringLiteral("socket error: "), QString::number(int(socketError)));
}

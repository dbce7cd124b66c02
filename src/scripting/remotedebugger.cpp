#include "scripting/remotedebugger.h"

#include "base/ipport.h"
#include "scripting/scriptinglog.h"

#include <QJsonDocument>
#include <QList>
#include <QMutexLocker>
#include <QTcpSocket>

namespace {

struct PendingFrames
{
    QMutex mutex;
    QList<QByteArray> frames;
};

PendingFrames &pending()
{
    static PendingFrames p;
    return p;
}

} // namespace

RemoteDebugger::RemoteDebugger(QObject *parent) : QObject(parent)
{
    registerScriptingMetaTypes();
    m_retryTimer.setInterval(kRetryIntervalMs);
    m_retryTimer.setSingleShot(true);
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::disconnected, this, &RemoteDebugger::disconnected_SLOT);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &RemoteDebugger::connectionError_SLOT);
    connect(m_socket, &QTcpSocket::readyRead, this, &RemoteDebugger::readData_SLOT);
    connect(m_socket, &QTcpSocket::connected, this, &RemoteDebugger::connected_SIG);
    connect(m_socket, &QTcpSocket::disconnected, this, &RemoteDebugger::disconnected_SIG);
    connect(&m_retryTimer, &QTimer::timeout, this, &RemoteDebugger::establishConnection_SLOT);
    connect(this, &RemoteDebugger::flush_SIG, this, &RemoteDebugger::flush_SLOT);
}

RemoteDebugger::~RemoteDebugger() = default;

void RemoteDebugger::setServer(const QString &host, quint16 port)
{
    QMutexLocker lock(&m_mutex);
    m_host = host;
    m_port = port;
}

QString RemoteDebugger::host() const
{
    QMutexLocker lock(&m_mutex);
    return m_host;
}

quint16 RemoteDebugger::port() const
{
    QMutexLocker lock(&m_mutex);
    return m_port;
}

void RemoteDebugger::setInfoValue(const QString &key, const QString &value)
{
    QMutexLocker lock(&m_mutex);
    m_infoFrame.insert(key, value);
}

QJsonObject RemoteDebugger::infoFrame() const
{
    QMutexLocker lock(&m_mutex);
    return m_infoFrame;
}

QJsonObject RemoteDebugger::generalFrame() const
{
    QMutexLocker lock(&m_mutex);
    return m_generalFrame;
}

void RemoteDebugger::setGeneralValue(const QString &key, const QString &value)
{
    QMutexLocker lock(&m_mutex);
    m_generalFrame.insert(key, value);
}

void RemoteDebugger::enqueueFrame(const QByteArray &frame)
{
    PendingFrames &p = pending();
    QMutexLocker lock(&p.mutex);
    p.frames.append(frame);
}

int RemoteDebugger::pendingFramesCount()
{
    PendingFrames &p = pending();
    QMutexLocker lock(&p.mutex);
    return p.frames.size();
}

void RemoteDebugger::clearPendingFrames()
{
    PendingFrames &p = pending();
    QMutexLocker lock(&p.mutex);
    p.frames.clear();
}

bool RemoteDebugger::isSocketConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void RemoteDebugger::writeFrame(const QJsonObject &frame)
{
    m_socket->write(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

void RemoteDebugger::startRetryTimer()
{
    if (!m_reconnectBlocked && !m_retryTimer.isActive())
        m_retryTimer.start();
}

void RemoteDebugger::establishConnection_SLOT()
{
    m_retryTimer.stop();
    m_reconnectBlocked = false;
    const QAbstractSocket::SocketState state = m_socket->state();
    if (state != QAbstractSocket::UnconnectedState && state != QAbstractSocket::ClosingState)
        return;
    QString server;
    quint16 serverPort = 0;
    {
        QMutexLocker lock(&m_mutex);
        server = m_host;
        serverPort = m_port;
    }
    // No built-in server: until one is configured the link stays off.
    if (server.isEmpty())
        return;
    m_socket->connectToHost(server, serverPort, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void RemoteDebugger::disconnect_SLOT()
{
    m_reconnectBlocked = true;
    m_retryTimer.stop();
    m_socket->disconnectFromHost();
}

void RemoteDebugger::disconnected_SLOT()
{
    startRetryTimer();
}

void RemoteDebugger::connectionError_SLOT(QAbstractSocket::SocketError error)
{
    qCDebug(lcScripting) << "Connection error: " << error;
    startRetryTimer();
}

void RemoteDebugger::readData_SLOT()
{
    m_receiveBuffer = m_socket->readAll();
    for (const char byte : qAsConst(m_receiveBuffer)) {
        const auto request = uchar(byte);
        if (request & 0x20) {
            Q_EMIT sendLogMask_SIG(request);
        } else if (request & 0x40) {
            if (isSocketConnected())
                sendInfoFrame_SLOT();
            flush_SLOT();
        } else if (request & 0x80) {
            Q_EMIT generalFrameRequest_SIG();
        } else if (request & 0x10) {
            Q_EMIT getProfileDirectory_SIG();
        }
    }
}

void RemoteDebugger::flush_SLOT()
{
    if (!isSocketConnected())
        return;
    PendingFrames &p = pending();
    QMutexLocker lock(&p.mutex);
    while (!p.frames.isEmpty())
        m_socket->write(p.frames.takeFirst());
}

void RemoteDebugger::sendGeneralFrame_SLOT()
{
    if (!isSocketConnected())
        return;
    QJsonObject frame;
    {
        QMutexLocker lock(&m_mutex);
        frame = m_generalFrame;
    }
    writeFrame(frame);
}

void RemoteDebugger::sendInfoFrame_SLOT()
{
    if (!isSocketConnected())
        return;
    QJsonObject frame;
    {
        QMutexLocker lock(&m_mutex);
        frame = m_infoFrame;
    }
    writeFrame(frame);
}

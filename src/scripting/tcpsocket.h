#pragma once

#include "base/ipport.h"
#include "scripting/scriptframe.h"

#include <QAbstractSocket>
#include <QObject>
#include <QSharedPointer>
#include <QThread>

#include <atomic>

class ObjectDebugData;
class QTcpSocket;

// One accepted script connection, served in a thread of its own ("TCP socket thread"). It cuts
// the incoming bytes into frames, hands each checked payload on, and frames and writes the
// messages it is given. Other threads reach it only through its signals.
class TcpSocket : public QObject
{
    Q_OBJECT
public:
    // Called in the server's thread, without parent; the thread starts with start().
    explicit TcpSocket(qint64 handle, QObject *parent = nullptr);
    ~TcpSocket() override;

    void start();
    IpPort ipPort() const;
    // True while the socket is connected; callable from any thread.
    bool isConnected() const { return m_connected.load(); }
    ObjectDebugData *debugData() const { return m_debug; }

    // Reader steps, in the connection thread.
    void fillData(const QByteArray &bytes);

Q_SIGNALS:
    void connectionFinished_SIG(bool success);
    void messageReceived_SIG(QString text);
    void sendMessage_SIG(QString text);
    void disconnected_SIG();
    void disconnect_SIG();
    void clear_SIG();
    void cleared_SIG();
    void initialized_SIG();

private Q_SLOTS:
    void readyRead_SLOT();
    void sendMessage_SLOT(QString text);
    void disconnect_SLOT();
    void disconnected_SLOT();
    void clear_SLOT();
    void error_SLOT(QAbstractSocket::SocketError socketError);
    void threadStarted_SLOT();

private:
    bool cleared() const;
    const qint64 m_handle;
    QThread m_thread;
    QSharedPointer<QTcpSocket> m_socket;
    mutable QMutex m_ipPortMutex;
    IpPort m_ipPort;
    QThread *m_creatorThread = nullptr;
    ScriptFrameReader m_reader;
    bool m_closeRequested = false;
    bool m_disconnectReported = false;
    std::atomic<bool> m_connected{false};
    ObjectDebugData *m_debug = nullptr;
};

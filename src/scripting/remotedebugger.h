#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

class QTcpSocket;

// The link to the maker's remote support server: a TCP client that sends log records as they
// come and, when the server asks with single-byte requests, the info frame, the general frame
// and the exported profile folder; the server can also set the log mask. After a lost
// connection or a failed attempt it tries again every 60 s until told to disconnect.
//
// The server's host is a setting without a built-in value: with no host nothing connects.
class RemoteDebugger : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 54221;
    static constexpr int kRetryIntervalMs = 60000;

    explicit RemoteDebugger(QObject *parent = nullptr);
    ~RemoteDebugger() override;

    // Callable from any thread.
    void setServer(const QString &host, quint16 port = kDefaultPort);
    QString host() const;
    quint16 port() const;
    void setInfoValue(const QString &key, const QString &value);
    void setGeneralValue(const QString &key, const QString &value);
    // Copies of the two frames as they would be sent now.
    QJsonObject infoFrame() const;
    QJsonObject generalFrame() const;
    bool isRetryTimerActive() const { return m_retryTimer.isActive(); }

    // The program-wide queue of frames waiting for the link.
    static void enqueueFrame(const QByteArray &frame);
    static int pendingFramesCount();
    static void clearPendingFrames();

Q_SIGNALS:
    void generalFrameRequest_SIG();
    void flush_SIG();
    void sendLogMask_SIG(uchar mask);
    void connected_SIG();
    void disconnected_SIG();
    void getProfileDirectory_SIG();

public Q_SLOTS:
    void sendInfoFrame_SLOT();
    void sendGeneralFrame_SLOT();
    void disconnect_SLOT();
    void establishConnection_SLOT();

private Q_SLOTS:
    void disconnected_SLOT();
    void readData_SLOT();
    void connectionError_SLOT(QAbstractSocket::SocketError error);
    void flush_SLOT();

private:
    bool isSocketConnected() const;
    void writeFrame(const QJsonObject &frame);
    void startRetryTimer();

    mutable QMutex m_mutex; // host, port and the two frames
    QString m_host;
    quint16 m_port = kDefaultPort;
    QJsonObject m_infoFrame;
    QJsonObject m_generalFrame;
    bool m_reconnectBlocked = true;
    QTimer m_retryTimer;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_receiveBuffer;
};

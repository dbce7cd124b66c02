#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QThread>

#include <atomic>

class QUdpSocket;

// Lets programs on the local network find running instances: a question datagram to the
// finder's UDP port is answered with the answer datagram. Each datagram is the CRC-32 of its
// text as 8 lowercase hexadecimal digits, followed by the text.
//
// Askers on the local host are always answered; other hosts only while external script
// connections are enabled.
class KestrinFinder : public QObject
{
    Q_OBJECT
public:
    KestrinFinder();
    ~KestrinFinder() override;
    // Closes the socket in the finder's thread and ends that thread (from any other thread).
    void shutdown();

    static QByteArray questionDatagram();
    static QByteArray answerDatagram();
    // The bound UDP port, 0 while unbound. Callable from any thread.
    quint16 boundPort() const { return m_boundPort.load(); }

Q_SIGNALS:
    void bind_SIG(quint16 port);
    void listen_SIG(bool listen);
    void search_SIG();
    void kestrinFound_SIG(QHostAddress host);
    // Answer askers on other hosts too (true) or on the local host only (false).
    void setExtConnEnable_SIG(bool enable);

private Q_SLOTS:
    void bind_SLOT(quint16 port);
    void listen_SLOT(bool listen);
    void search_SLOT();
    void readyRead_SLOT();
    void setExtConnEnable_SLOT(bool enable);

private:
    QThread m_thread;
    QUdpSocket *m_socket = nullptr;
    const QByteArray m_question;
    const QByteArray m_answer;
    bool m_listen = false;
    bool m_extConnEnable = false;
    std::atomic<quint16> m_boundPort{0};
};

#pragma once

#include "link/udpserverhdr.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QUdpSocket>
#include <atomic>
#include <functional>

// A scripted controller on a real loopback UDP socket, running in a thread of its own so that a
// client may block in its socket waits. It answers connect, data and disconnect messages, can
// drop, delay, duplicate or corrupt its replies, and records everything it received.
class FakeController : public QObject
{
    Q_OBJECT
public:
    // One fault applied to the next data reply (consumed in order, one per reply).
    enum Fault {
        None,
        Drop,              // no reply at all
        Duplicate,         // the reply datagrams twice
        CorruptHeader,     // one header byte flipped
        CorruptPayload,    // one payload byte flipped (payload CRC no longer matches)
        WrongTrId,         // transfer id far from the expected one
        PreviousTrId,      // a stale copy with the previous transfer id first, then the reply
        ForeignFirst,      // a well-formed reply from another socket first, then the reply
        ZeroSizeWithBytes, // header says 0 payload bytes but bytes are attached
        SwapFragments,     // multi-fragment reply sent in reverse order
        ReplyType,         // reply with faultReplyType instead of srtReplyData
    };

    struct Datagram
    {
        UdpServerHdr hdr;
        QByteArray payload;
        int size = 0;
    };

    // Builds the reply payload for one reassembled request payload (runs in the fake's thread).
    using Responder = std::function<QByteArray(const QByteArray &request)>;

    explicit FakeController(const QHostAddress &address = QHostAddress("127.0.0.1"), quint16 port = 0);
    ~FakeController() override;

    QHostAddress address() const { return m_address; }
    quint16 port() const { return m_port; }

    void setResponder(Responder responder);
    void setConnectReplyType(int type);
    void setDataReplyDelayMs(int ms);
    void pushFaults(const QList<Fault> &faults);
    void setFaultReplyType(int type);
    void setSilent(bool silent);                      // answers nothing at all (a lost controller)
    void setDiscoverAnswer(const QByteArray &record); // answers discover messages with it

    QList<Datagram> received() const;
    QList<QByteArray> dataRequests() const; // reassembled payloads, in arrival order
    int countOfType(int msgType) const;
    // Discover messages read and, unless the fake is silent or has no answer, answered (any
    // thread; clearReceived leaves it).
    int discoversHandled() const { return m_discoversHandled.load(); }
    void clearReceived();
    // Reads and answers, in the fake's thread, every datagram already in its socket, and returns
    // once that is done (at most 30 s): a datagram sent to it over loopback before the call is
    // then answered, whatever the busy machine made of the fake's thread. Any thread but the fake's.
    void answerWhatArrived();

private Q_SLOTS:
    void onReadyRead();
    void setUp();
    void tearDown();

private:
    void answerData(const UdpServerHdr &hdr, const QByteArray &request);
    void send(const QByteArray &datagram, const QHostAddress &to, quint16 port);

    QHostAddress m_address;
    quint16 m_port = 0;
    quint16 m_requestedPort = 0;
    QThread m_thread;
    QUdpSocket *m_socket = nullptr;
    QUdpSocket *m_foreign = nullptr;

    mutable QMutex m_mutex;
    Responder m_responder;
    int m_connectReplyType = srtOk;
    int m_faultReplyType = srtNotConnected;
    int m_delayMs = 0;
    bool m_silent = false;
    QByteArray m_discoverAnswer;
    std::atomic<int> m_discoversHandled{0};
    QList<Fault> m_faults;
    QList<Datagram> m_received;
    QList<QByteArray> m_dataRequests;
    QHostAddress m_replyTo;
    quint16 m_replyPort = 0;
    QByteArray m_assembling;
    // A repeated request (same transfer id) is answered with the same reply, as a controller
    // does, so a retry never counts twice.
    bool m_haveLast = false;
    uint32_t m_lastTrId = 0;
    QByteArray m_lastReply;
    uint32_t m_assemblingTrId = 0;
};

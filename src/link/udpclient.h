#pragma once

#include "base/holdpoint.h"
#include "link/udpserverhdr.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QUdpSocket>
#include <cstdint>

// Passed in the client's thread when a wait for a reply datagram has reached its time-out with
// nothing left to read, just before the socket is looked at a last time. A test whose fake
// controller answers from a thread of a busy machine holds the client here until the fake has
// answered what it was sent: the exchange then does not depend on how soon that thread got the
// processor. The program installs nothing.
HoldPoint &replyWaitEndHold();

// Result of the link client's operations.
enum UdpClientStatus : int {
    ucsOk = 0,
    ucsAlreadyConnected = 1,
    ucsNotConnected = 2,
    ucsConnectionLimitExceeded = 3,
    ucsError = 4,
    ucsHigherLayerReplyParseError = 6,
};

// Name of a status as the log writes it ("unknown" for values outside the table).
const char *udpClientStatusName(int status);

// The change signals of the eight transport error counters, declared alike by the counters
// object and by the client that re-emits them.
#define KESTRIN_UDP_ERROR_COUNTER_SIGNALS \
    void errRetryCntChanged_SIG(uint32_t cntVal); \
    void errIncompleteHdrCntChanged_SIG(uint32_t cntVal); \
    void errHdrCRCCntChanged_SIG(uint32_t cntVal); \
    void errDataCRCCntChanged_SIG(uint32_t cntVal); \
    void errTrIdMismatchCntChanged_SIG(uint32_t cntVal); \
    void errTimeoutCntChanged_SIG(uint32_t cntVal); \
    void errDataOrderCntChanged_SIG(uint32_t cntVal); \
    void errDataSizeCntChanged_SIG(uint32_t cntVal);

// The eight transport error counters; every change emits the counter's signal with the new value.
class UdpClientErr : public QObject
{
    Q_OBJECT
public:
    explicit UdpClientErr(QObject *parent = nullptr);

    uint32_t errRetryCnt = 0;
    uint32_t errIncompleteHdrCnt = 0;
    uint32_t errHdrCRCCnt = 0;
    uint32_t errDataCRCCnt = 0;
    uint32_t errTrIdMismatchCnt = 0;
    uint32_t errTimeoutCnt = 0;
    uint32_t errDataOrderCnt = 0;
    uint32_t errDataSizeCnt = 0;

    void incRetry() { Q_EMIT errRetryCntChanged_SIG(++errRetryCnt); }
    void incIncompleteHdr() { Q_EMIT errIncompleteHdrCntChanged_SIG(++errIncompleteHdrCnt); }
    void incHdrCRC() { Q_EMIT errHdrCRCCntChanged_SIG(++errHdrCRCCnt); }
    void incDataCRC() { Q_EMIT errDataCRCCntChanged_SIG(++errDataCRCCnt); }
    void incTrIdMismatch() { Q_EMIT errTrIdMismatchCntChanged_SIG(++errTrIdMismatchCnt); }
    void incTimeout() { Q_EMIT errTimeoutCntChanged_SIG(++errTimeoutCnt); }
    void incDataOrder() { Q_EMIT errDataOrderCntChanged_SIG(++errDataOrderCnt); }
    void incDataSize() { Q_EMIT errDataSizeCntChanged_SIG(++errDataSizeCnt); }

    // All eight to 0, then all eight signals.
    void reset();

Q_SIGNALS:
    KESTRIN_UDP_ERROR_COUNTER_SIGNALS
};

// Client side of the controller link protocol: carries one request payload to the controller in
// one or more datagrams, checks and reassembles the reply, repeats failed exchanges and keeps
// reply-time statistics and error counters. Lives in the thread that created it.
//
// While connected (or connecting) only datagrams from the controller's own address and port are
// taken; others are counted (getForeignDatagramCnt) and dropped. Each wait for a reply datagram is
// bounded by its time-out in total, so stale or foreign datagrams cannot prolong it; what had
// arrived by then is still read (a few datagrams at most), so a reply that came in time is taken
// even when the client's thread got the processor late.
class UdpClient : public QObject
{
    Q_OBJECT
public:
    UdpClient(unsigned short port, unsigned int timeout, unsigned int attempts, QObject *parent = nullptr);
    ~UdpClient() override;

    // Connect exchange. An "already connected" answer means the controller still holds a
    // connection of this socket that no session uses (a connect answered too late, a session
    // without disconnect): it is released with a disconnect and the connect repeated once.
    UdpClientStatus connectToServer(const QHostAddress &address);
    void disconnectFromServer();
    // What a "not recognised" answer does to an exchange.
    enum class NotRecognized {
        Retry, // the attempt failed like any other; the next attempt asks again
        Ends,  // the controller has said it does not know a record of the request: asking again
               // would be refused again, so the exchange fails at once, without the warning
    };
    // One exchange with retries; sets error to true when any attempt failed (never back to false).
    UdpClientStatus sendData(const QByteArray &data, bool &error, NotRecognized notRecognized = NotRecognized::Retry);
    // The last exchange ended at a "not recognised" answer (NotRecognized::Ends).
    bool lastExchangeNotRecognized() const { return m_notRecognized; }

    void sendServerMsg(QUdpSocket &socket, UdpServerMsgType type, const QHostAddress &address, const QByteArray *data);
    bool recvServerRpl(QUdpSocket &socket, unsigned int timeout, QHostAddress *sender = nullptr,
                       unsigned short *senderPort = nullptr);

    void setCommTimeout(unsigned int ms) { m_commTimeout = ms; }
    unsigned int getCommTimeout() const { return m_commTimeout; }
    void setDiscoverTimeout(unsigned int ms);
    unsigned int getDiscoverTimeout() const { return m_discoverTimeout; }
    unsigned short getServerPort() const { return m_port; }
    unsigned int getAttempts() const { return m_attempts; }

    const QByteArray &getRplData() const { return m_rplData; }
    const UdpServerHdr &getRplHeader() const { return m_rplHeader; }
    const QByteArray &getRplPayload() const { return m_rplPayload; }
    uint32_t getTransferId() const { return m_trId; }
    QHostAddress getServerAddress() const { return m_serverAddress; }
    QUdpSocket &socket() { return m_socket; }

    double getMinRplTime() const { return m_minRplTime; }
    double getMaxRplTime() const { return m_maxRplTime; }
    double getAvgRplTime() const { return m_avgRplTime; }
    uint32_t getMaxRetriesCnt() const { return m_maxRetriesCnt; }
    UdpClientErr &getErrCounters() { return m_err; }
    const UdpClientErr &getErrCounters() const { return m_err; }
    uint32_t getForeignDatagramCnt() const { return m_foreignDatagramCnt; }

    void resetRplTimeStats();
    void resetErrCounters() { m_err.reset(); }

    static QList<QHostAddress> getBroadcastAddresses();

Q_SIGNALS:
    void minRplTimeChanged_SIG(double ms);
    void maxRplTimeChanged_SIG(double ms);
    void avgRplTimeChanged_SIG(double ms);
    void maxRetriesCntChanged_SIG(uint32_t cntVal);
    KESTRIN_UDP_ERROR_COUNTER_SIGNALS

protected:
    void updateRplTimeStats(double ms);
    // Sends a message without payload to the address and waits for one reply datagram from it.
    bool exchangeServerMsg(UdpServerMsgType type, const QHostAddress &address);

    unsigned short m_port;
    unsigned int m_commTimeout;
    unsigned int m_discoverTimeout;
    unsigned int m_attempts;
    uint32_t m_trId = 1;
    QUdpSocket m_socket;
    QHostAddress m_serverAddress;
    // Sender that replies must come from while an exchange or a connect runs; null accepts any.
    QHostAddress m_peerFilter;
    UdpServerHdr m_rplHeader;
    QByteArray m_rplPayload;
    QByteArray m_rplData;
    double m_minRplTime = 999.999;
    double m_maxRplTime = 0.0;
    double m_avgRplTime = 0.0;
    uint32_t m_maxRetriesCnt = 0;
    uint32_t m_foreignDatagramCnt = 0;
    bool m_notRecognized = false;
    UdpClientErr m_err;
};

Q_DECLARE_METATYPE(UdpClientStatus)

#include "link/udpclient.h"

#include "diagnostics/diagregistry.h"
#include "link/linklog.h"
#include "protocol/crc32.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QThread>
#include <QTime>
#include <cmath>

const char *udpClientStatusName(int status)
{
    switch (status) {
    case ucsOk:
        return "ucsOk";
    case ucsAlreadyConnected:
        return "ucsAlreadyConnected";
    case ucsNotConnected:
        return "ucsNotConnected";
    case ucsConnectionLimitExceeded:
        return "ucsConnectionLimitExceeded";
    case ucsError:
        return "ucsError";
    case ucsHigherLayerReplyParseError:
        return "ucsHigherLayerReplyParseError";
    default:
        return "unknown";
    }
}

UdpClientErr::UdpClientErr(QObject *parent) : QObject(parent) { }

void UdpClientErr::reset()
{
    errRetryCnt = errIncompleteHdrCnt = errHdrCRCCnt = errDataCRCCnt = 0;
    errTrIdMismatchCnt = errTimeoutCnt = errDataOrderCnt = errDataSizeCnt = 0;
    Q_EMIT errRetryCntChanged_SIG(errRetryCnt);
    Q_EMIT errIncompleteHdrCntChanged_SIG(errIncompleteHdrCnt);
    Q_EMIT errHdrCRCCntChanged_SIG(errHdrCRCCnt);
    Q_EMIT errDataCRCCntChanged_SIG(errDataCRCCnt);
    Q_EMIT errTrIdMismatchCntChanged_SIG(errTrIdMismatchCnt);
    Q_EMIT errTimeoutCntChanged_SIG(errTimeoutCnt);
    Q_EMIT errDataOrderCntChanged_SIG(errDataOrderCnt);
    Q_EMIT errDataSizeCntChanged_SIG(errDataSizeCnt);
}

UdpClient::UdpClient(unsigned short port, unsigned int timeout, unsigned int attempts, QObject *parent)
    : QObject(parent), m_port(port), m_commTimeout(timeout), m_discoverTimeout(timeout), m_attempts(attempts),
      m_socket(this), m_err(this)
{
    m_err.reset();
    connect(&m_err, &UdpClientErr::errRetryCntChanged_SIG, this, &UdpClient::errRetryCntChanged_SIG);
    connect(&m_err, &UdpClientErr::errIncompleteHdrCntChanged_SIG, this, &UdpClient::errIncompleteHdrCntChanged_SIG);
    connect(&m_err, &UdpClientErr::errHdrCRCCntChanged_SIG, this, &UdpClient::errHdrCRCCntChanged_SIG);
    connect(&m_err, &UdpClientErr::errDataCRCCntChanged_SIG, this, &UdpClient::errDataCRCCntChanged_SIG);
    connect(&m_err, &UdpClientErr::errTrIdMismatchCntChanged_SIG, this, &UdpClient::errTrIdMismatchCntChanged_SIG);
    connect(&m_err, &UdpClientErr::errTimeoutCntChanged_SIG, this, &UdpClient::errTimeoutCntChanged_SIG);
    connect(&m_err, &UdpClientErr::errDataOrderCntChanged_SIG, this, &UdpClient::errDataOrderCntChanged_SIG);
    connect(&m_err, &UdpClientErr::errDataSizeCntChanged_SIG, this, &UdpClient::errDataSizeCntChanged_SIG);
    qCDebug(lcLink) << "UdpClient created on thread id:" << QThread::currentThreadId();
}

UdpClient::~UdpClient()
{
    qCDebug(lcLink) << "~~udpClient";
}

void UdpClient::setDiscoverTimeout(unsigned int ms)
{
    if (ms < m_commTimeout)
        qCWarning(lcLink) << Q_FUNC_INFO << "Warning! discovery timeout < communication timeout!";
    m_discoverTimeout = ms;
}

void UdpClient::resetRplTimeStats()
{
    m_minRplTime = 999.999;
    m_maxRplTime = 0.0;
    m_avgRplTime = 0.0;
}

QList<QHostAddress> UdpClient::getBroadcastAddresses()
{
    QList<QHostAddress> result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            const QHostAddress broadcast = entry.broadcast();
            if (broadcast.isNull() || result.contains(broadcast))
                continue;
            result.append(broadcast);
        }
    }
    return result;
}

void UdpClient::sendServerMsg(QUdpSocket &socket, UdpServerMsgType type, const QHostAddress &address,
                              const QByteArray *data)
{
    // Throw away whatever is still waiting, so a late reply of an earlier exchange never
    // satisfies the coming wait (except through the previous-transfer-id rule).
    diagTimerMark(QStringLiteral("UC:flRxDtg"));
    unsigned int flushed = 0;
    while (socket.state() == QAbstractSocket::BoundState && socket.hasPendingDatagrams()) {
        const qint64 size = socket.pendingDatagramSize();
        QByteArray junk(static_cast<int>(qMax<qint64>(size, 0)), '\0');
        socket.readDatagram(junk.data(), junk.size());
        ++flushed;
    }
    diagTimerLap(QStringLiteral("UC:flRxDtg"));
    diagSetCounterMax(QStringLiteral("UC:flRxDtgCnt"), flushed);

    const bool hasData = data != nullptr && !data->isEmpty();
    if (hasData && type != smtData) {
        qCWarning(lcLink) << Q_FUNC_INFO << "Error! data payload in non-data msg type!";
        return;
    }
    if (!hasData && type == smtData) {
        qCWarning(lcLink) << Q_FUNC_INFO << "Error! no data payload in data msg type!";
        return;
    }

    const int size = hasData ? data->size() : 0;
    const int fragments = hasData ? (size + UdpServerHdr::MaxPayload - 1) / UdpServerHdr::MaxPayload : 1;
    diagTimerMark(QStringLiteral("UC:TxDtg"));
    const uint32_t trId = type == smtData ? m_trId : 0;
    for (int i = 0; i < fragments; ++i) {
        const QByteArray fragment
                = hasData ? data->mid(i * UdpServerHdr::MaxPayload, UdpServerHdr::MaxPayload) : QByteArray();
        const QByteArray datagram
                = makeUdpServerDatagram(type, trId, static_cast<uint8_t>(i), static_cast<uint8_t>(fragments), fragment);
        socket.writeDatagram(datagram, address, m_port);
    }
    diagTimerLap(QStringLiteral("UC:TxDtg"));
    diagSetCounterMax(QStringLiteral("UC:TxDtgCnt"), static_cast<unsigned int>(fragments));
}

HoldPoint &replyWaitEndHold()
{
    static HoldPoint point;
    return point;
}

bool UdpClient::recvServerRpl(QUdpSocket &socket, unsigned int timeout, QHostAddress *sender,
                              unsigned short *senderPort)
{
    m_rplPayload.clear();
    m_rplHeader = UdpServerHdr();
    // One deadline for the whole wait: skipped datagrams do not restart it.
    QDeadlineTimer deadline(static_cast<qint64>(timeout), Qt::PreciseTimer);
    // What is in the socket once the deadline has passed may have come well within it: on a busy
    // machine this thread can get the processor long after the datagram arrived, and a reply may
    // sit behind late replies of the previous exchange. So a few datagrams are still read after
    // the deadline; more than that ends the wait, so a sender that keeps the socket full never
    // holds it open.
    constexpr int kReadsAfterDeadline = 16;
    int readsAfterDeadline = 0;
    bool held = false;

    for (;;) {
        bool ready = socket.hasPendingDatagrams();
        while (!ready && !deadline.hasExpired()) {
            const int remaining = static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0));
            if (socket.state() != QAbstractSocket::BoundState) {
                QThread::msleep(static_cast<unsigned long>(remaining));
                break;
            }
            socket.waitForReadyRead(remaining);
            ready = socket.hasPendingDatagrams();
        }
        if (!ready && !held) {
            held = true;
            replyWaitEndHold().pass();
            ready = socket.hasPendingDatagrams();
        }
        if (ready && deadline.hasExpired() && ++readsAfterDeadline > kReadsAfterDeadline)
            ready = false;
        if (!ready) {
            qCWarning(lcLink) << "UdpClient::recvServerRpl: TimeOut!" << QTime::currentTime().toString("hh:mm:ss");
            m_err.incTimeout();
            return false;
        }

        const qint64 pending = socket.pendingDatagramSize();
        QByteArray datagram(static_cast<int>(qMax<qint64>(pending, 0)), '\0');
        QHostAddress from;
        quint16 fromPort = 0;
        const qint64 got = socket.readDatagram(datagram.data(), datagram.size(), &from, &fromPort);
        datagram.resize(static_cast<int>(qMax<qint64>(got, 0)));

        if (!m_peerFilter.isNull()
            && !(from.isEqual(m_peerFilter, QHostAddress::TolerantConversion) && fromPort == m_port)) {
            // Not our controller: never let it count as a reply.
            ++m_foreignDatagramCnt;
            diagSetCounter(QStringLiteral("UC:foreignDtg"), m_foreignDatagramCnt);
            continue;
        }
        if (sender)
            *sender = from;
        if (senderPort)
            *senderPort = fromPort;

        if (datagram.size() < UdpServerHdr::Size) {
            qCWarning(lcLink) << Q_FUNC_INFO << "incomplete header!";
            m_err.incIncompleteHdr();
            return false;
        }

        m_rplHeader.fromBytes(datagram);
        m_rplPayload = datagram.mid(UdpServerHdr::Size);
        const uint32_t receivedHdrCrc = m_rplHeader.hdrCrc;
        m_rplHeader.hdrCrc = 0;
        if (crc32(m_rplHeader.toBytes()) != receivedHdrCrc) {
            qCWarning(lcLink) << Q_FUNC_INFO << "Header CRC error";
            m_err.incHdrCRC();
            return false;
        }
        if (m_rplHeader.dataPayloadSize != 0 && crc32(m_rplPayload) != m_rplHeader.dataCrc) {
            qCWarning(lcLink) << Q_FUNC_INFO << "Data payload CRC error!";
            m_err.incDataCRC();
            return false;
        }
        // Also a size of 0 with bytes attached: the header must describe what arrived.
        if (m_rplPayload.size() != m_rplHeader.dataPayloadSize) {
            qCWarning(lcLink) << Q_FUNC_INFO << "rplHeader.dataPayloadSize != packetData.size()";
            m_err.incDataSize();
            return false;
        }

        if (m_rplHeader.mId != srtReplyData)
            return true;
        if (m_rplHeader.trId == m_trId)
            return true;
        if (m_rplHeader.trId == static_cast<uint32_t>(m_trId - 1)) {
            // A late reply of the previous exchange: wait on (within the same deadline).
            continue;
        }
        qCWarning(lcLink) << Q_FUNC_INFO
                          << QStringLiteral("TrId mismatch! expected:%1, got:%2").arg(m_trId).arg(m_rplHeader.trId);
        m_err.incTrIdMismatch();
        return false;
    }
}

void UdpClient::updateRplTimeStats(double t)
{
    if (t > m_maxRplTime) {
        m_maxRplTime = t;
        Q_EMIT maxRplTimeChanged_SIG(m_maxRplTime);
    }
    if (m_minRplTime > t) {
        m_minRplTime = t > 0.0 ? t : 0.1;
        Q_EMIT minRplTimeChanged_SIG(m_minRplTime);
    }
    if (std::fabs(m_avgRplTime) < 1e-5)
        m_avgRplTime = t;
    else
        m_avgRplTime = 0.999 * m_avgRplTime + 0.001 * t;
    Q_EMIT avgRplTimeChanged_SIG(m_avgRplTime);
}

UdpClientStatus UdpClient::sendData(const QByteArray &data, bool &error, NotRecognized notRecognized)
{
    QElapsedTimer timer;
    timer.start();
    m_peerFilter = m_serverAddress;
    m_notRecognized = false;

    uint32_t failed = 0;
    for (unsigned int attempt = 0; attempt < m_attempts; ++attempt) {
        diagTimerMark(QStringLiteral("UC:seSrvMsg"));
        sendServerMsg(m_socket, smtData, m_serverAddress, &data);
        diagTimerLap(QStringLiteral("UC:seSrvMsg"));
        diagTimerMark(QStringLiteral("UC:recSrvRpl"));
        const bool received = recvServerRpl(m_socket, m_commTimeout);
        diagTimerLap(QStringLiteral("UC:recSrvRpl"));

        bool complete = false;
        if (!received) {
            error = true;
            diagSetCounterMax(QStringLiteral("UC:sendErrTp"), 1);
        } else if (m_rplHeader.mId != srtReplyData) {
            m_notRecognized = notRecognized == NotRecognized::Ends && m_rplHeader.mId == srtCmdNotRecognized;
            if (!m_notRecognized)
                qCWarning(lcLink) << Q_FUNC_INFO << "Error! rplHeader.mId =" << udpServerRplTypeName(m_rplHeader.mId);
            error = true;
            ++m_trId;
            diagSetCounterMax(QStringLiteral("UC:sendErrTp"), 3);
        } else {
            m_rplData.clear();
            const int fragments = m_rplHeader.fragCnt;
            complete = true;
            for (int i = 0; i < fragments; ++i) {
                if (m_rplHeader.fragIdx != i) {
                    m_err.incDataOrder();
                    error = true;
                    diagSetCounterMax(QStringLiteral("UC:sendErrTp"), 4);
                    qCWarning(lcLink) << Q_FUNC_INFO
                                      << QStringLiteral("datagram order error! (reply) expected:%1, got:%2")
                                                 .arg(i)
                                                 .arg(m_rplHeader.fragIdx);
                    complete = false;
                    break;
                }
                m_rplData.append(m_rplPayload);
                if (i < fragments - 1 && !recvServerRpl(m_socket, m_commTimeout)) {
                    error = true;
                    diagSetCounterMax(QStringLiteral("UC:sendErrTp"), 5);
                    complete = false;
                    break;
                }
            }
        }
        if (complete) {
            updateRplTimeStats(static_cast<double>(timer.nsecsElapsed()) / 1000000.0);
            break;
        }
        ++failed;
        m_err.incRetry();
        if (m_notRecognized)
            break;
    }

    m_peerFilter.clear();
    if (failed > m_maxRetriesCnt) {
        m_maxRetriesCnt = failed;
        Q_EMIT maxRetriesCntChanged_SIG(m_maxRetriesCnt);
    }
    if (!error)
        diagSetCounterMax(QStringLiteral("UC:sendErrTp"), 0);
    diagSetCounterMax(QStringLiteral("UC:retries"), failed);

    if (failed == m_attempts || m_notRecognized)
        return ucsError;
    ++m_trId;
    return ucsOk;
}

bool UdpClient::exchangeServerMsg(UdpServerMsgType type, const QHostAddress &address)
{
    sendServerMsg(m_socket, type, address, nullptr);
    m_peerFilter = address;
    const bool received = recvServerRpl(m_socket, m_commTimeout);
    m_peerFilter.clear();
    return received;
}

UdpClientStatus UdpClient::connectToServer(const QHostAddress &address)
{
    qCDebug(lcLink) << Q_FUNC_INFO << "connecting to:" << address;
    const auto exchangeConnect = [this, &address]() {
        if (exchangeServerMsg(smtConnect, address))
            return true;
        qCWarning(lcLink) << Q_FUNC_INFO << "Can't connect, because no valid header was received from server!";
        return false;
    };
    if (!exchangeConnect())
        return ucsError;
    if (m_rplHeader.mId == srtAlreadyConnected) {
        // The controller keeps a connection for this very address and port, that is for this
        // socket: a connect of ours that it accepted after the wait for its answer had given up,
        // or a session of ours that ended without a disconnect. Nothing of ours runs on it (a new
        // session starts here), and with its old transfer ids it would refuse the new session's
        // requests; so it is released and the connect made once more. Another program's
        // connection has another port and is never touched. A second "already connected" is
        // answered as such below.
        qCWarning(lcLink) << Q_FUNC_INFO << "Already connected to host:" << address
                          << "- the stale connection of this socket is released and the connect repeated";
        exchangeServerMsg(smtDisconnect, address);
        if (!exchangeConnect())
            return ucsError;
    }
    switch (m_rplHeader.mId) {
    case srtOk:
        qCDebug(lcLink) << Q_FUNC_INFO << "Connected to UDP server:" << address;
        m_serverAddress = address;
        m_trId = 1;
        m_maxRetriesCnt = 0;
        m_err.reset();
        resetRplTimeStats();
        return ucsOk;
    case srtAlreadyConnected:
        qCWarning(lcLink) << Q_FUNC_INFO << "Already connected to host:" << address;
        return ucsAlreadyConnected;
    case srtConnLimitExceeded:
        qCWarning(lcLink) << Q_FUNC_INFO << "Connection limit exceeded on server:" << address;
        return ucsConnectionLimitExceeded;
    default:
        qCWarning(lcLink) << Q_FUNC_INFO << "Unknown connection status on server:" << address;
        return ucsError;
    }
}

void UdpClient::disconnectFromServer()
{
    qCDebug(lcLink) << Q_FUNC_INFO << "disconnect from server";
    if (!m_serverAddress.isNull()) {
        sendServerMsg(m_socket, smtDisconnect, m_serverAddress, nullptr);
        sendServerMsg(m_socket, smtDisconnect, m_serverAddress, nullptr);
    }
    m_serverAddress.clear();
    m_socket.flush();
    QThread::msleep(50);
    while (m_socket.isOpen() && m_socket.hasPendingDatagrams()) {
        QByteArray junk(static_cast<int>(qMax<qint64>(m_socket.pendingDatagramSize(), 0)), '\0');
        m_socket.readDatagram(junk.data(), junk.size());
    }
}

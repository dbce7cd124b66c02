/*
 * Serves a UDP socket from a thread of its own, recording each datagram before deciding whether to
 * answer. Data fragments are joined in onReadyRead, and a complete request goes to answerData,
 * which obtains the reply from the responder or from the stored last reply, splits it, applies one
 * queued fault and sends it. The mutex guards the settings and records shared with the test's
 * thread. Sockets, the request being assembled and the stored reply are touched only in the fake's
 * thread and need no lock.
 */
#include "fakecontroller.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSemaphore>
#include <algorithm>
#include <memory>

// The move comes before the invoke so that setUp runs in the new thread. The blocking call means
// the socket is bound and port() is valid once the constructor returns.
FakeController::FakeController(const QHostAddress &address, quint16 port) : m_address(address), m_requestedPort(port)
{
    m_thread.setObjectName("FakeController_thread");
    moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(this, "setUp", Qt::BlockingQueuedConnection);
}

// tearDown needs the thread's event loop, so it must run before quit().
FakeController::~FakeController()
{
    QMetaObject::invokeMethod(this, "tearDown", Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait(5000);
}

// The sockets are created here, not in the constructor, so that they belong to the fake's thread.
void FakeController::setUp()
{
    m_socket = new QUdpSocket(this);
    m_socket->bind(m_address, m_requestedPort);
    // A requested port of 0 lets the system choose, so the actual number is read back.
    m_port = m_socket->localPort();
    m_foreign = new QUdpSocket(this);
    // A second socket on its own port gives ForeignFirst a different sender.
    m_foreign->bind(m_address, 0);
    connect(m_socket, &QUdpSocket::readyRead, this, &FakeController::onReadyRead);
}

// Sockets must be deleted in their own thread, and an object can only be moved away from the
// thread it lives in, so both happen here. Needs a live QCoreApplication.
void FakeController::tearDown()
{
    delete m_socket;
    delete m_foreign;
    m_socket = m_foreign = nullptr;
    moveToThread(QCoreApplication::instance()->thread());
}

void FakeController::setResponder(Responder responder)
{
    QMutexLocker lock(&m_mutex);
    m_responder = std::move(responder);
}

void FakeController::setConnectReplyType(int type)
{
    QMutexLocker lock(&m_mutex);
    m_connectReplyType = type;
}

void FakeController::setDataReplyDelayMs(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_delayMs = ms;
}

// Adds to faults still waiting. Each complete data request takes one, repeated requests included.
void FakeController::pushFaults(const QList<Fault> &faults)
{
    QMutexLocker lock(&m_mutex);
    m_faults.append(faults);
}

void FakeController::setFaultReplyType(int type)
{
    QMutexLocker lock(&m_mutex);
    m_faultReplyType = type;
}

void FakeController::setDiscoverAnswer(const QByteArray &record)
{
    QMutexLocker lock(&m_mutex);
    m_discoverAnswer = record;
}

// Datagrams are still recorded and requests counted by type while silent, but data fragments
// aren't assembled, so dataRequests() doesn't grow.
void FakeController::setSilent(bool silent)
{
    QMutexLocker lock(&m_mutex);
    m_silent = silent;
}

QList<FakeController::Datagram> FakeController::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

QList<QByteArray> FakeController::dataRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_dataRequests;
}

int FakeController::countOfType(int msgType) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const Datagram &d : m_received)
        n += d.hdr.mId == msgType ? 1 : 0;
    return n;
}

void FakeController::clearReceived()
{
    QMutexLocker lock(&m_mutex);
    m_received.clear();
    m_dataRequests.clear();
}

void FakeController::answerWhatArrived()
{
    // A timed wait rather than a blocking call: a fake that is already gone costs the bound, not
    // the test.
    auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
            this,
            [this, done] {
                onReadyRead();
                done->release();
            },
            Qt::QueuedConnection);
    done->tryAcquire(1, 30000);
}

void FakeController::send(const QByteArray &datagram, const QHostAddress &to, quint16 port)
{
    m_socket->writeDatagram(datagram, to, port);
}

// Drains the socket in a loop, since one readyRead may stand for several datagrams. Datagrams
// shorter than a header are recorded but not answered.
void FakeController::onReadyRead()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        // pendingDatagramSize() can return -1, which must not become an array size.
        QByteArray dg(static_cast<int>(qMax<qint64>(m_socket->pendingDatagramSize(), 0)), '\0');
        QHostAddress from;
        quint16 fromPort = 0;
        m_socket->readDatagram(dg.data(), dg.size(), &from, &fromPort);
        Datagram rec;
        rec.size = dg.size();
        rec.hdr.fromBytes(dg);
        rec.payload = dg.mid(UdpServerHdr::Size);

        int connectReply;
        bool silent;
        QByteArray discoverAnswer;
        {
            // Settings are copied and the lock released before answering, because answerData takes
            // the same non-recursive mutex.
            QMutexLocker lock(&m_mutex);
            m_received.append(rec);
            connectReply = m_connectReplyType;
            silent = m_silent;
            discoverAnswer = m_discoverAnswer;
        }
        if (dg.size() >= UdpServerHdr::Size && rec.hdr.mId == smtDiscover) {
            if (!silent && !discoverAnswer.isEmpty())
                send(makeUdpServerDatagram(srtOk, 0, 0, 1, discoverAnswer), from, fromPort);
            // Counted after the answer is written, so whoever sees the new count knows the answer
            // is out.
            m_discoversHandled.fetch_add(1);
            continue;
        }
        if (silent || dg.size() < UdpServerHdr::Size)
            continue;

        switch (rec.hdr.mId) {
        case smtConnect:
            // A new connection may reuse a transfer id, and must not be given the stored reply of
            // the old one.
            m_haveLast = false;
            send(makeUdpServerDatagram(static_cast<uint8_t>(connectReply), 0, 0, 1), from, fromPort);
            break;
        case smtDisconnect:
            send(makeUdpServerDatagram(srtOk, 0, 0, 1), from, fromPort);
            break;
        case smtData: {
            // Fragment 0 discards any unfinished request. Later fragments are appended in arrival
            // order, and with fragCnt 3 the one with index 2 completes the request.
            if (rec.hdr.fragIdx == 0) {
                m_assembling.clear();
                m_assemblingTrId = rec.hdr.trId;
            }
            m_assembling.append(rec.payload);
            if (rec.hdr.fragIdx + 1 == rec.hdr.fragCnt) {
                const QByteArray request = m_assembling;
                {
                    QMutexLocker lock(&m_mutex);
                    m_dataRequests.append(request);
                }
                UdpServerHdr h = rec.hdr;
                h.trId = m_assemblingTrId;
                m_replyTo = from;
                m_replyPort = fromPort;
                answerData(h, request);
            }
            break;
        }
        default:
            break;
        }
    }
}

// Faults alter only the datagrams sent, never the stored reply, so a retry with the same transfer
// id gets it intact without running the responder again.
void FakeController::answerData(const UdpServerHdr &hdr, const QByteArray &request)
{
    Responder responder;
    Fault fault = None;
    int delay;
    int faultType;
    {
        QMutexLocker lock(&m_mutex);
        // Run from a copy outside the lock, so a responder may call the fake's setters and
        // getters.
        responder = m_responder;
        if (!m_faults.isEmpty())
            fault = m_faults.takeFirst();
        delay = m_delayMs;
        faultType = m_faultReplyType;
    }
    // Returns before the responder runs and before anything is stored, so a first request that is
    // dropped has no effect until it is retried.
    if (fault == Drop)
        return;
    // Sleeps in the fake's thread, which also holds up the datagrams that follow.
    if (delay > 0)
        QThread::msleep(static_cast<unsigned long>(delay));

    QByteArray reply;
    if (m_haveLast && hdr.trId == m_lastTrId) {
        reply = m_lastReply;
    } else {
        reply = responder ? responder(request) : QByteArray();
        m_haveLast = true;
        m_lastTrId = hdr.trId;
        m_lastReply = reply;
    }
    // Rounds up: MaxPayload bytes fit in one datagram, one byte more takes two. An empty reply
    // still sends one, so datagrams[0] exists for the faults below.
    const int fragments
            = reply.isEmpty() ? 1 : (reply.size() + UdpServerHdr::MaxPayload - 1) / UdpServerHdr::MaxPayload;
    QList<QByteArray> datagrams;
    for (int i = 0; i < fragments; ++i) {
        const QByteArray part = reply.mid(i * UdpServerHdr::MaxPayload, UdpServerHdr::MaxPayload);
        datagrams.append(makeUdpServerDatagram(fault == ReplyType ? uint8_t(faultType) : uint8_t(srtReplyData),
                                               hdr.trId, uint8_t(i), uint8_t(fragments), part));
    }

    switch (fault) {
    case Duplicate:
        datagrams += datagrams;
        break;
    case CorruptHeader:
        datagrams[0][5] = char(datagrams[0][5] ^ 0x40);
        break;
    case CorruptPayload:
        // An empty reply has no payload byte to flip and goes out unchanged.
        if (datagrams[0].size() > UdpServerHdr::Size)
            datagrams[0][UdpServerHdr::Size] = char(datagrams[0][UdpServerHdr::Size] ^ 0x01);
        break;
    case WrongTrId:
        // Only the first fragment gets the wrong id; the others keep the right one.
        datagrams[0] = makeUdpServerDatagram(srtReplyData, hdr.trId + 100, 0, uint8_t(fragments),
                                             datagrams[0].mid(UdpServerHdr::Size));
        break;
    case PreviousTrId:
        datagrams.prepend(makeUdpServerDatagram(srtReplyData, hdr.trId - 1, 0, 1, QByteArray("\x13", 1)));
        break;
    case ForeignFirst:
        // Sent at once, ahead of the real reply, with the right transfer id: only the sender's
        // port tells it apart. The explicit length keeps the zero byte.
        m_foreign->writeDatagram(makeUdpServerDatagram(srtReplyData, hdr.trId, 0, 1, QByteArray("\x0b\x00", 2)),
                                 m_replyTo, m_replyPort);
        break;
    case ZeroSizeWithBytes: {
        QByteArray bytes = reply.isEmpty() ? QByteArray("\x01", 1) : reply.left(UdpServerHdr::MaxPayload);
        // The header is built for an empty payload and the bytes are attached afterwards, so it
        // doesn't account for them.
        datagrams[0] = makeUdpServerDatagram(srtReplyData, hdr.trId, 0, 1) + bytes;
        break;
    }
    case SwapFragments:
        // Has no effect on a reply of a single fragment.
        std::reverse(datagrams.begin(), datagrams.end());
        break;
    default:
        break;
    }
    for (const QByteArray &d : datagrams)
        send(d, m_replyTo, m_replyPort);
}

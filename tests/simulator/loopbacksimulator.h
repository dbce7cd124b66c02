#pragma once

// A controller simulator for tests of any area: it runs in its own thread as in the program, but
// serves 127.0.0.1 on a port the system picks, so tests never touch the product's port 43123.
//
//     LoopbackSimulator sim;              // IP-K; waits until the server listens
//     ASSERT_TRUE(sim.isRunning());
//     HardwareConnector link(nullptr, sim.port());
//     sim.inSimulatorThread([&] { sim.device()->... });   // inspect or adjust, in its thread
//
// Header only: include it from tests/<area>/ as "simulator/loopbacksimulator.h".
#include "link/udpserverhdr.h"
#include "simulator/zerbinsimulator.h"
#include "simulator/zerbinudpserver.h"
#include "simulator/zerbinvirtualdevice.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QThread>
#include <QUdpSocket>
#include <atomic>
#include <functional>
#include <memory>

namespace simtest {

class LoopbackSimulator
{
public:
    explicit LoopbackSimulator(ZerbinType type = zrbIPK, quint16 port = 0, int waitMs = 5000)
        : m_simulator(new ZerbinSimulator(type, port, QHostAddress(QHostAddress::LocalHost)))
    {
        QDeadlineTimer deadline(waitMs);
        while (!m_simulator->isBuilt() && !deadline.hasExpired())
            QThread::msleep(2);
    }
    ~LoopbackSimulator() { stop(); }
    LoopbackSimulator(const LoopbackSimulator &) = delete;
    LoopbackSimulator &operator=(const LoopbackSimulator &) = delete;

    bool isRunning() const { return m_simulator && m_simulator->isBuilt() && m_simulator->getBoundPort() != 0; }
    quint16 port() const { return m_simulator ? m_simulator->getBoundPort() : 0; }
    QHostAddress address() const { return QHostAddress(QHostAddress::LocalHost); }
    ZerbinSimulator *simulator() const { return m_simulator.get(); }
    // Objects of the simulator thread: use them inside inSimulatorThread only.
    ZerbinVirtualDevice *device() const { return m_simulator->getDevice(); }
    ZerbinUdpServer *server() const { return m_simulator->getServer(); }

    // Runs fn in the simulator thread and waits for it.
    void inSimulatorThread(const std::function<void()> &fn)
    {
        QMetaObject::invokeMethod(m_simulator.get(), fn, Qt::BlockingQueuedConnection);
    }

    // Keeps the simulator thread busy for ms, as a loaded machine does: datagrams that arrive
    // meanwhile wait in its socket and are answered late. Returns once the stall has begun.
    void stallFor(int ms)
    {
        auto begun = std::make_shared<std::atomic<bool>>(false);
        QMetaObject::invokeMethod(
                m_simulator.get(),
                [begun, ms] {
                    begun->store(true);
                    QThread::msleep(static_cast<unsigned long>(ms));
                },
                Qt::QueuedConnection);
        QDeadlineTimer deadline(5000);
        while (!begun->load() && !deadline.hasExpired())
            QThread::msleep(1);
    }

    // The server's current connections (read in the simulator thread).
    int connectionsCount()
    {
        int n = 0;
        inSimulatorThread([&] { n = server()->getConnectionsCount(); });
        return n;
    }

    // Tears the simulator down (its socket closed) before returning.
    void stop()
    {
        if (!m_simulator)
            return;
        m_simulator->cleanupAndWait();
        m_simulator.reset();
    }

private:
    std::unique_ptr<ZerbinSimulator> m_simulator;
};

// A client endpoint that speaks the link protocol datagram by datagram.
class RawClient
{
public:
    struct Reply
    {
        bool received = false;
        UdpServerHdr header;
        QByteArray payload;
        bool headerCrcOk = false;
        bool payloadCrcOk = false;
    };

    explicit RawClient(quint16 serverPort) : m_port(serverPort)
    {
        m_socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
    }
    quint16 localPort() const { return m_socket.localPort(); }

    void sendRaw(const QByteArray &datagram)
    {
        m_socket.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), m_port);
    }
    void send(uint8_t type, uint32_t trId = 0, uint8_t fragIdx = 0, uint8_t fragCnt = 1,
              const QByteArray &payload = QByteArray())
    {
        sendRaw(makeUdpServerDatagram(type, trId, fragIdx, fragCnt, payload));
    }
    // Sends a data request in fragments of at most 1455 bytes.
    void sendRequest(uint32_t trId, const QByteArray &payload)
    {
        const int n
                = payload.isEmpty() ? 1 : (payload.size() + UdpServerHdr::MaxPayload - 1) / UdpServerHdr::MaxPayload;
        for (int i = 0; i < n; ++i)
            send(smtData, trId, uint8_t(i), uint8_t(n),
                 payload.mid(i * UdpServerHdr::MaxPayload, UdpServerHdr::MaxPayload));
    }

    // The default bound is far above any answer time of a busy machine: an answer ends the wait.
    Reply receive(int timeoutMs = 30000)
    {
        Reply r;
        QDeadlineTimer deadline(timeoutMs);
        while (!m_socket.hasPendingDatagrams()) {
            const qint64 left = deadline.remainingTime();
            if (left <= 0)
                return r;
            m_socket.waitForReadyRead(int(left));
        }
        QByteArray datagram(int(qMax<qint64>(m_socket.pendingDatagramSize(), 0)), '\0');
        QHostAddress from;
        quint16 fromPort = 0;
        datagram.resize(
                int(qMax<qint64>(m_socket.readDatagram(datagram.data(), datagram.size(), &from, &fromPort), 0)));
        if (fromPort != m_port || datagram.size() < UdpServerHdr::Size)
            return r;
        r.received = true;
        r.header.fromBytes(datagram);
        r.payload = datagram.mid(UdpServerHdr::Size);
        UdpServerHdr zeroed = r.header;
        zeroed.hdrCrc = 0;
        r.headerCrcOk = crc32(zeroed.toBytes()) == r.header.hdrCrc;
        r.payloadCrcOk = crc32(r.payload) == r.header.dataCrc;
        return r;
    }
    // Nothing arrives within the time.
    bool silentFor(int ms) { return !receive(ms).received; }

    // One exchange; the reply fragments are joined (received false when any is missing).
    Reply request(uint32_t trId, const QByteArray &payload, int *fragments = nullptr, int timeoutMs = 30000)
    {
        sendRequest(trId, payload);
        Reply first = receive(timeoutMs);
        if (!first.received)
            return first;
        int count = 1;
        for (int i = 1; i < first.header.fragCnt; ++i) {
            const Reply next = receive(timeoutMs);
            if (!next.received || next.header.fragIdx != i)
                return Reply();
            first.payload += next.payload;
            ++count;
        }
        if (fragments)
            *fragments = count;
        return first;
    }

private:
    QUdpSocket m_socket;
    quint16 m_port;
};

} // namespace simtest

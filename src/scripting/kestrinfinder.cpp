#include "scripting/kestrinfinder.h"

#include "base/ipport.h"
#include "protocol/crc32.h"
#include "scripting/scriptinglog.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {

constexpr quint16 kSearchPort = 60000;

QByteArray checksumDigits(const QByteArray &text)
{
    return QByteArray::number(crc32(text), 16).rightJustified(8, '0');
}

QByteArray datagramOf(const QByteArray &text)
{
    return checksumDigits(text) + text;
}

} // namespace

KestrinFinder::KestrinFinder()
    : m_question(QByteArrayLiteral("Is there Kestrin on this network")), m_answer(QByteArrayLiteral("I am Kestrin"))
{
    registerScriptingMetaTypes();
    m_socket = new QUdpSocket(this);
    m_thread.start(QThread::InheritPriority);
    m_thread.setObjectName(QStringLiteral("Kestrin instance finder"));
    moveToThread(&m_thread);
    const auto unique = Qt::UniqueConnection;
    connect(m_socket, SIGNAL(readyRead()), this, SLOT(readyRead_SLOT()), unique);
    connect(this, SIGNAL(bind_SIG(quint16)), this, SLOT(bind_SLOT(quint16)), unique);
    connect(this, SIGNAL(listen_SIG(bool)), this, SLOT(listen_SLOT(bool)), unique);
    connect(this, SIGNAL(search_SIG()), this, SLOT(search_SLOT()), unique);
    connect(this, SIGNAL(setExtConnEnable_SIG(bool)), this, SLOT(setExtConnEnable_SLOT(bool)), unique);
}

KestrinFinder::~KestrinFinder()
{
    shutdown();
}

void KestrinFinder::shutdown()
{
    // The socket's notifiers belong to the finder's thread: delete it there.
    if (m_thread.isRunning() && QThread::currentThread() != &m_thread) {
        QMetaObject::invokeMethod(
                this,
                [this]() {
                    delete m_socket;
                    m_socket = nullptr;
                },
                Qt::BlockingQueuedConnection);
    }
    m_thread.quit();
    m_thread.wait();
    delete m_socket;
    m_socket = nullptr;
}

QByteArray KestrinFinder::questionDatagram()
{
    return datagramOf(QByteArrayLiteral("Is there Kestrin on this network"));
}

QByteArray KestrinFinder::answerDatagram()
{
    return datagramOf(QByteArrayLiteral("I am Kestrin"));
}

void KestrinFinder::bind_SLOT(quint16 port)
{
    if (m_socket->state() == QAbstractSocket::BoundState)
        return;
    if (!m_socket->bind(QHostAddress::Any, port)) {
        qCCritical(lcScripting) << "PythonUdpSocket bind failed! port" << port;
        return;
    }
    m_boundPort = m_socket->localPort();
}

void KestrinFinder::listen_SLOT(bool listen)
{
    m_listen = listen;
}

void KestrinFinder::setExtConnEnable_SLOT(bool enable)
{
    m_extConnEnable = enable;
}

void KestrinFinder::search_SLOT()
{
    m_socket->writeDatagram(datagramOf(m_question), QHostAddress::Broadcast, kSearchPort);
}

void KestrinFinder::readyRead_SLOT()
{
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        const QByteArray data = datagram.data();
        if (data.size() < 8)
            continue;
        const QByteArray text = data.mid(8);
        if (data.left(8) != checksumDigits(text))
            continue;
        if (text == m_question) {
            const bool localAsker = isLocalScriptPeer(datagram.senderAddress());
            if (m_listen && (localAsker || m_extConnEnable))
                m_socket->writeDatagram(datagramOf(m_answer), datagram.senderAddress(), quint16(datagram.senderPort()));
        } else if (text == m_answer) {
            Q_EMIT kestrinFound_SIG(datagram.senderAddress());
        }
    }
}

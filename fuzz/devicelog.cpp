// Device-log datagrams: a log receiver that has just sent its discovery gets discovery answers
// and log messages over loopback from the controller's log port, and keeps what it accepts.
//
// Input: a list of datagrams, each a 2-byte little-endian length and that many bytes, all sent
// from the controller's log port.
#include "link/devicelog.h"
#include "support/fuzzsupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initQt();
    static QUdpSocket *controller = fuzz::bindLoopback();
    fuzz::check(controller != nullptr, "loopback socket");
    fuzz::drain(*controller);
    const QHostAddress local(QHostAddress::LocalHost);

    LogReceiver receiver(controller->localPort());
    receiver.setDiscoverAddresses({local});
    receiver.discover_SLOT();
    if (!fuzz::waitDatagram(*controller))
        return 0;
    QHostAddress from;
    quint16 receiverPort = 0;
    QByteArray request(64, '\0');
    controller->readDatagram(request.data(), request.size(), &from, &receiverPort);

    for (const QByteArray &datagram : fuzz::splitRecords(data, size)) {
        if (datagram.isEmpty())
            continue;
        controller->writeDatagram(datagram, local, receiverPort);
        receiver.onSocketReadyRead_SLOT();
    }

    QList<LogMsg> messages;
    if (receiver.getHostMessages(local, messages)) {
        fuzz::check(messages.size() <= LoggingHost::kMaxMessages, "more messages kept than the limit");
        for (const LogMsg &m : qAsConst(messages)) {
            fuzz::check(m.functionText().size() <= 32 && m.messageText().size() <= 128, "text beyond its field");
        }
    }
    return 0;
}

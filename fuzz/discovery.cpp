// Discovery answers: the link discovery's answer datagrams (header, checksums and the answer
// record, received over loopback by the link client as a discovery run receives them) and the
// identity record older 2.x firmware answers with.
//
// Input: byte 0 bit 0 chooses the older-firmware record (the rest is that record); otherwise the
// rest is a list of datagrams (2-byte length + bytes each), sent one by one to a link client.
// With byte 0 bit 1 each datagram is "reply type, payload" and the harness adds a header with
// valid checksums, so mutations reach the answer record instead of stopping at the CRCs.
#include "link/oldfirmware.h"
#include "link/udpclient.h"
#include "link/zerbindescriptor.h"
#include "support/fuzzsupport.h"

#include <cstdint>

namespace {

struct Loopback
{
    QUdpSocket *controller = fuzz::bindLoopback();
    QUdpSocket *client = fuzz::bindLoopback();
    UdpClient link{43123, 50, 1};
};

void linkAnswers(const QList<QByteArray> &datagrams, bool seal)
{
    static Loopback net;
    fuzz::check(net.controller && net.client, "loopback sockets");
    fuzz::drain(*net.client);

    for (const QByteArray &record : datagrams) {
        QByteArray datagram = record;
        if (seal) {
            if (record.isEmpty())
                continue;
            datagram = makeUdpServerDatagram(uint8_t(record.at(0)), 1, 0, 1, record.mid(1));
        }
        if (datagram.isEmpty() || datagram.size() > 65000)
            continue;
        net.controller->writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), net.client->localPort());
        if (!fuzz::waitDatagram(*net.client))
            continue;
        // The acceptance rules of a discovery run, answer by answer.
        QHostAddress sender;
        if (!net.link.recvServerRpl(*net.client, 50, &sender))
            continue;
        if (net.link.getRplHeader().mId != srtOk)
            continue;
        const QByteArray &payload = net.link.getRplPayload();
        UdpServerDescriptor server;
        if (!server.fromAnswerRecord(payload, sender))
            continue;
        fuzz::check(payload.size() >= UdpServerDescriptor::AnswerRecordSize, "short answer accepted");
        server.serialNumberText();
        server.macText();
        server.fmwVersionText();
        ZerbinDescriptor descriptor(server);
        descriptor._details.modelText();
    }
}

void olderFirmwareAnswer(const QByteArray &record)
{
    Firmware2xReply reply;
    if (!Firmware2xReply::fromBytes(record, reply))
        return;
    fuzz::check(record.size() >= Firmware2xReply::kMinSize, "short older-firmware record accepted");
    fuzz::check(reply.raw.size() <= Firmware2xReply::kMaxSize, "older-firmware record kept too many bytes");
    Firmware2xDiscover::modelText(reply.deviceType);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initQt();
    if (size < 1)
        return 0;
    if (data[0] & 1)
        olderFirmwareAnswer(QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1)));
    else
        linkAnswers(fuzz::splitRecords(data + 1, size - 1), (data[0] & 2) != 0);
    return 0;
}

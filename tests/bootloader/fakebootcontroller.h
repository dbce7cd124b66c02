#pragma once
// A fake controller for bootloader tests: its command port answers the identify request while it
// runs its application, its frame port answers the bootloader frames. Header-only so that other
// test areas can include it as "bootloader/fakebootcontroller.h".

#include "bootloader/fakeudppeer.h"

#include <QStringList>
#include <atomic>
#include <memory>

namespace testpeer {

// How one fake controller behaves on its command port and its bootloader frame port.
struct Behaviour
{
    bool running = false; // answers "ConnDvr\n" with 'identity'
    IdentitySpec identity;
    int identifyFrom = 1; // answers only from the n-th identify request on
    QByteArray boardId;   // answers board queries when not empty
    bool answerSerial = true;
    quint64 bootSerial = 0;
    bool answerMac = true;
    QByteArray bootMac = QByteArray::fromHex("a1b2c3d4e5f6");
    bool macBeforeSerial = false;
    bool answerPolls = true;
    int nackHeader = -1;
    QList<QByteArray> junk; // sent before every genuine answer
};

class FakeController
{
public:
    FakeController(const QString &address, quint16 commandPort, quint16 framePort, const Behaviour &b)
        : m_address(address), m_behaviour(b), commands(m_address, commandPort), frames(m_address, framePort)
    {
        auto identifies = std::make_shared<std::atomic<int>>(0);
        m_identifies = identifies;
        const Behaviour be = b;
        commands.setHandler([be, identifies](const Datagram &d) -> QList<QByteArray> {
            if (d.data != "ConnDvr\n")
                return {};
            const int n = ++*identifies;
            if (!be.running || n < be.identifyFrom)
                return {};
            return be.junk + QList<QByteArray>{identityRecord(be.identity)};
        });
        auto heldSerial = std::make_shared<bool>(false);
        frames.setHandler([be, heldSerial](const Datagram &d) -> QList<QByteArray> {
            QList<QByteArray> out = be.junk;
            switch (frameType(d.data)) {
            case 0:
                if (!be.answerPolls)
                    return {};
                out << bootAck();
                break;
            case 2:
                if (be.boardId.isEmpty())
                    return {};
                out << bootBoardAnswer(be.boardId);
                break;
            case 5:
                if (!be.answerSerial)
                    return {};
                if (be.macBeforeSerial) {
                    *heldSerial = true;
                    return {};
                }
                out << bootSerialAnswer(be.bootSerial);
                break;
            case 6:
                if (!be.answerMac && !*heldSerial)
                    return {};
                if (be.answerMac)
                    out << bootMacAnswer(be.bootMac);
                if (*heldSerial)
                    out << bootSerialAnswer(be.bootSerial);
                break;
            case 11:
                out << (be.nackHeader >= 0 ? bootNack(static_cast<uint32_t>(be.nackHeader)) : bootAck());
                break;
            case 12:
                out << bootAck();
                break;
            default:
                return {};
            }
            return out;
        });
    }

    int identifyRequests() const { return *m_identifies; }
    QStringList frameTypes() const
    {
        QStringList out;
        for (const Datagram &d : frames.received())
            out << QString::number(frameType(d.data));
        return out;
    }
    quint32 ip() const { return m_address.toIPv4Address(); }

private:
    QHostAddress m_address;
    Behaviour m_behaviour;
    std::shared_ptr<std::atomic<int>> m_identifies;

public:
    FakeUdpPeer commands;
    FakeUdpPeer frames;
};

} // namespace testpeer

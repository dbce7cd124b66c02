#pragma once

#include "base/ipport.h"
#include "protocol/linktypes.h"
#include "simulator/zerbinexternaltrajctrl.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QVector>
#include <cstdint>
#include <memory>

class Descriptor;
class ZerbinVirtualDevice;

// What a connection of the simulator's server calls: the interpreter of complete request
// payloads and the connection's lifecycle hooks.
class ZerbinUdpConnectionHandler
{
public:
    virtual ~ZerbinUdpConnectionHandler();
    // Executes the request and writes the reply payload into 'reply' (at most replyCapacity
    // bytes). Returns the reply length, -1 when a reply record did not fit, -2 when the payload
    // holds an unknown opcode or a record that runs past its end.
    virtual int onNewDataReceived(const char *request, qint64 size, QByteArray &reply, int replyCapacity) = 0;
    virtual void onNewConnection(const IpPort &client) = 0;
    virtual void onConnectionClosed(bool closedByClient) = 0;
};

// The simulated controller's command layer: walks a request payload record by record, executes
// each against the virtual device and appends the matching reply records.
class ZerbinUdpCtrlConnectionHandler : public ZerbinUdpConnectionHandler
{
public:
    static constexpr int ReplyNotFit = -1;
    static constexpr int NotRecognized = -2;

    explicit ZerbinUdpCtrlConnectionHandler(ZerbinVirtualDevice *device);
    ~ZerbinUdpCtrlConnectionHandler() override;

    int onNewDataReceived(const char *request, qint64 size, QByteArray &reply, int replyCapacity) override;
    void onNewConnection(const IpPort &client) override;
    void onConnectionClosed(bool closedByClient) override;

    // The record length of an opcode whose length is fixed; 0 for a variable or unknown one.
    static int fixedRecordLength(int opcode);
    // The whole length of the record at 'record' (64-bit, never reading past 'available'
    // bytes); 0 for an unknown opcode, -1 when the count field itself is cut off.
    qint64 recordLength(const char *record, qint64 available) const;

    // Executes one whole record (its length checked by the caller) and appends its reply.
    int parseCommand(const char *record, qint64 length, QByteArray &reply, int replyCapacity);

    int execCmdIOSignalCfg(const char *record, QByteArray &reply, int replyCapacity);
    int execCmdIOSignalUnmap(const char *record);
    int execCmdSetAxisCfg(const char *record);
    int execCmdSetMKitMapping(const char *record);
    int execCmdMotionKitCfg(const char *record);
    int execCmdVirtSwitches(const char *record);

    uint32_t getRequestsReceived() const { return m_requestsReceived; }
    uint32_t getRepliesWithData() const { return m_repliesWithData; }
    quint64 getDroppedPoints() const { return m_droppedPoints; }

private:
    // A poll never carries more samples per stream than this (the record counts them in a byte).
    static constexpr int kMaxScopeSamplesPerPoll = 200;

    int addTrajPoints(const char *record, qint64 length);
    QByteArray statusRecord();
    int scopeSamplesRecords(QByteArray &reply, int replyCapacity);

    ZerbinVirtualDevice *m_device;
    uint8_t m_axesCount;
    uint32_t m_requestsReceived = 0;
    uint32_t m_repliesWithData = 0;
    quint64 m_droppedPoints = 0;
    QVector<TrajPoint> m_pointPositions;
    QElapsedTimer m_scopeClock;
    qint64 m_scopeSampledUs = 0;
};

// The owner of an IO signal named in a configuration record, by owner descriptor kind (with the
// IO function deciding for other kinds); null when there is none.
std::shared_ptr<const Descriptor> zerbinSignalOwner(int kind, int function, int kitNr, int moduleType, int moduleIndex,
                                                    int axis);
// "ZERBIN/IP", "ZERBIN-IO", ..., "unknown?": module names of the configuration log lines.
QString zerbinModuleName(int moduleType);

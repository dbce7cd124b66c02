#pragma once

#include "link/pendingcommands.h"

#include <QByteArray>
#include <QList>

class AutonomousFunction;
class DriverDelegat;

// Packs one request frame from the pending commands: which records go into a frame, in which
// order, and the room rules that keep every frame within the controller's 4096-byte receive
// buffer. A record's pending entry leaves when the record is appended (a frame lost on a failed
// exchange is not sent again).
//
// The writer works on state it is given: the pending commands, the synchronisation counts (a
// sync point moves an event from pending to in flight), the link's state flags, the
// controller-executed functions (each active one appends its own records) and the axis positions
// that sync points carry. Link thread only.
class FrameWriter
{
public:
    static constexpr int MaxFrameSize = 4096;
    static constexpr int PointBytes = 104;
    static constexpr int PointsRecordHeader = 5;
    static constexpr int PollRoom = 32;
    static constexpr uint8_t SyncPointKind = 6;

    struct LinkState
    {
        bool configured = false;
        bool statusReceived = false;
        bool testDataPolls = false;
        // Per axis: handwheel, jog, homing, autotuning, parallel move; the probing one last.
        const QList<AutonomousFunction *> *functions = nullptr;
        // Axis positions of the sync points; none: zeros.
        const DriverDelegat *axes = nullptr;
    };

    FrameWriter(PendingCommands &pending, SyncEventCounts &sync, const LinkState &state)
        : m_pending(pending), m_sync(sync), m_state(state)
    { }

    // Packs one frame into frame (cleared first): a full frame when configured and the status
    // has been received, else a restricted one. Records that go only into a cycle's first frame
    // are packed when firstFrame is set. Returns true when the frame ended frame-full (more is
    // waiting for another frame of the same cycle).
    bool pack(QByteArray &frame, bool firstFrame);

    // The last packed frame carried a factory calibration write.
    bool carriesFactoryCal() const { return m_carriesFactoryCal; }

private:
    bool packFullFrame(QByteArray &frame, bool firstFrame);
    void packFirstFrameRecords(QByteArray &frame);
    void packRestrictedFrame(QByteArray &frame);
    bool buildPollRecords(QByteArray &frame);
    void stepFunctions(QByteArray &frame);
    void writeAxisExtRefSrc(QByteArray &frame);
    bool writeTrajectoryPoints(QByteArray &frame);
    bool writeQueues(QByteArray &frame);
    bool writeTail(QByteArray &frame);
    bool anyFunctionActiveOnAxis(int axis) const;

    PendingCommands &m_pending;
    SyncEventCounts &m_sync;
    LinkState m_state;
    bool m_carriesFactoryCal = false;

    // Address of the previous module firmware chunk sent, for the gap warning; lives as long as
    // the program, across links.
    static uint32_t s_prevFirmwareChunkAddr;
};

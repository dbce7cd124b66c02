#pragma once

#include "config/descriptor.h"

#include <QList>
#include <QVector>
#include <cstdint>
#include <memory>

class IOSignal;
class ZerbinIOSignalMap;

// One axis of a simulated point set: position, velocity and acceleration.
struct TrajPoint
{
    double position = 0.0;
    double velocity = 0.0;
    double acceleration = 0.0;
};

// The 8-byte header the program sends in front of each trajectory point's positions: byte 4
// holds the point command in bits 0 to 6 (bit 7 is kept but not interpreted), byte 5 its
// argument, bytes 6 and 7 the point number (little-endian). Bytes 0 to 3 are not read.
struct ZerbinCmdTrajPt
{
    uint8_t bytes[8] = {};

    static constexpr int Size = 8;
    static ZerbinCmdTrajPt fromBytes(const char *data);

    int command() const { return bytes[4] & 0x7F; }
    uint8_t argument() const { return bytes[5]; }
    uint16_t pointNumber() const { return static_cast<uint16_t>(bytes[6] | (bytes[7] << 8)); }
    void setCommand(int code) { bytes[4] = static_cast<uint8_t>((bytes[4] & 0x80) | (code & 0x7F)); }
    void clearCommand() { setCommand(0); }
};

// Point commands of the header.
enum ZerbinTrajCmd : int {
    tcmdMotion = 0,
    tcmdWaitTriggerRise = 1,
    tcmdWaitTriggerFall = 2,
    tcmdWaitTriggerChange = 3,
    tcmdSyncOutOn = 4,
    tcmdSyncOutOff = 5,
    tcmdSync = 6,
    tcmdIgnoreAxis3WaitChange = 9,
    tcmdHold = 10,
    tcmdMotorStop = 12,
    tcmdLaser = 13,
    tcmdFirstHalting = 14, // 14 and above stop execution for good
};

// Catmull-Rom interpolation of one axis over the last four consumed positions, relative to the
// oldest of them, in single precision.
struct AxisInterpolator
{
    double h[4] = {};
    double base = 0.0;
    float p[4] = {};
    float a3 = 0.0f, a2 = 0.0f, a1 = 0.0f, a0 = 0.0f;
    float d3a3 = 0.0f, d2a2 = 0.0f, d6a3 = 0.0f;

    void push(double v);
    // Restarts from rest at v: all history and coefficients collapse onto it.
    void restart(double v);
    void evaluate(float t, float R, TrajPoint &out) const;
};

// The simulated controller's trajectory buffer and executor: queues the streamed points,
// consumes one per 0.5 ms tick, interpolates positions, velocities and accelerations, and
// carries out the commands in the point headers (trigger waits, synchronised outputs, laser
// power, synchronisation points, motor-stop reports). Lives in the simulator thread.
class ZerbinExternalTrajCtrl
{
public:
    ZerbinExternalTrajCtrl(float samplePeriod, int axesCount, float bufferTime, ZerbinIOSignalMap *signalMap);
    ~ZerbinExternalTrajCtrl();
    ZerbinExternalTrajCtrl(const ZerbinExternalTrajCtrl &) = delete;
    ZerbinExternalTrajCtrl &operator=(const ZerbinExternalTrajCtrl &) = delete;

    // Queues one point (only the positions of the list are used; missing axes read 0). A point
    // that finds the ring full is counted and dropped: returns false.
    bool addTrajPoint(const ZerbinCmdTrajPt &header, const QVector<TrajPoint> &positions);
    // One 0.5 ms tick: the per-axis point set, or null when the tick yields none.
    const QVector<TrajPoint> *updateISR();

    int getFreePlaces() const;
    float getFillLevel() const;
    bool popSyncEvent();
    uint8_t popMotorStopMask();
    bool isBuffEmptyWhileNotStill() const { return m_buffEmptyWhileNotStill; }
    // The number of the point consumed before the most recently consumed one.
    uint16_t getCurrentPointNumber() const;

    int getCapacity() const { return m_capacity; }
    int getQueuedPoints() const { return m_count; }
    quint64 getDroppedPoints() const { return m_dropped; }
    // Points accepted into the ring, and points taken from it, since construction.
    quint64 getAcceptedPoints() const { return m_accepted; }
    quint64 getConsumedPoints() const { return m_consumed; }
    int getAxesCount() const { return m_axes; }
    const ZerbinCmdTrajPt &getCurrentHeader() const { return m_current; }
    QList<IOSignal *> getTriggerInputs() const { return m_triggerInputs; }
    QList<IOSignal *> getSyncOutputs() const { return m_syncOutputs; }
    IOSignal *getLaserOutput() const { return m_laserOutput; }

    static constexpr int TriggerInputs = 4;
    static constexpr int SyncOutputs = 4;

private:
    void consumePoints();
    void restartInterpolators();
    int triggerValue(int index) const;

    const float m_T;
    const float m_R;
    const float m_B;
    const int m_axes;
    int m_capacity;
    ZerbinIOSignalMap *m_map;

    QVector<ZerbinCmdTrajPt> m_headers;
    QVector<double> m_positions;
    int m_read = 0;
    int m_write = 0;
    int m_count = 0;
    quint64 m_dropped = 0;
    quint64 m_accepted = 0;
    quint64 m_consumed = 0;

    ZerbinCmdTrajPt m_current;
    bool m_syncWarned = false;
    QVector<TrajPoint> m_sample;
    QVector<TrajPoint> m_output;
    QVector<AxisInterpolator> m_interpolators;
    float m_tau = 0.0f;
    int m_triggerIndex = 0;
    int m_lastTrigger = 0;
    int m_syncEvents = 0;
    QVector<uint8_t> m_motorStops;
    uint16_t m_lastNumbers[3] = {0, 0, 0};
    int m_lastNumberPos = 0;
    bool m_buffEmptyWhileNotStill = false;

    std::shared_ptr<const Descriptor> m_owner;
    QList<IOSignal *> m_triggerInputs;
    QList<IOSignal *> m_syncOutputs;
    IOSignal *m_laserOutput = nullptr;
};

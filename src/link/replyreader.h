#pragma once

#include "config/descriptor.h"
#include "machine/iopinval.h"
#include "machine/ioports.h"
#include "protocol/linktypes.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <array>
#include <cstdint>

// The decoded fields of the reply records that carry more than two or three values. Values are
// as the controller sent them; what they mean to the link is the sink's business.
struct BufferStateRecord
{
    int32_t freePlaces = 0;
    bool syncEvent = false;
    uint8_t motorStopMask = 0;
    bool emptyWhileNotStill = false;
};

struct CtrlStatusRecord
{
    int state = 0;
    int8_t cpuUsage = 0;
    uint32_t memFree = 0;
    float vcc5 = 0.0f;
    float vcc24 = 0.0f;
    float cpuTemp = 0.0f;
    int emergency = 0;
    uint8_t dsErr = 0;
    uint8_t vnqErr = 0;
    int emcyKitNr = 0;
    int emcyModuleType = 0;
    int emcyModuleIndex = 0;
    int emcyFunctionId = 0;
    int32_t emcyFollowingError = 0;
    int emcyTrajProbingState = 0;
    int emcyTrajProbingError = 0;
    int emcyHomingError = 0;
    int emcyHomingAxis = 0;
    int emcyAxisState = 0;

    // The motion kit an emergency names.
    MotionKitDescriptor emcyKit() const
    {
        return MotionKitDescriptor(ModuleDescriptor(static_cast<SysModuleType>(emcyModuleType), emcyModuleIndex),
                                   emcyKitNr);
    }
};

struct AxisStatesRecord
{
    struct Axis
    {
        int homingStatus = 0;
        int homingState = 0; // 0 homed, -1 failed
        int axisState = 0;
    };
    std::array<Axis, 12> axes{};
};

struct ModuleStateRecord
{
    ModuleDescriptor module;
    int state = 0;
    int bootState = 0;
    uint16_t fmwVersion = 0;
    uint32_t progSeqNr = 0;
};

struct AutotuningReportRecord
{
    bool done = false;
    bool success = false;
    int axis = 0;
    int state = 0;
    int gainType = 0;
};

struct AutotuningGainsRecord
{
    MotionKitDescriptor kit;
    double kp = 0, ki = 0, kff0 = 0, kff1 = 0;
    int32_t alarmThreshold = 0;
    double zeroOffset = 0;
};

// What a reply walk hands on, one call per record (a motion-data record: one call per kit, then
// motionDataEnd). Every call has an empty default, so a sink takes only what it needs. A call
// that returns bool ends the walk with a failure by returning false.
class ReplySink
{
public:
    virtual ~ReplySink() = default;

    virtual void motionKitData(const MotionKitDescriptor &, const MotionKitMotionData &) { }
    // After the last kit of a motion-data record, with the first kit's point number.
    virtual void motionDataEnd(uint16_t /*ptNr*/) { }
    virtual bool bufferState(const BufferStateRecord &) { return true; }
    virtual void moduleSummary(const ModuleDescriptor &, int /*portsNr*/, int /*motionKitsNr*/) { }
    virtual void ioPortSummary(const IOPortDescriptor &, int /*pinCount*/) { }
    // Value j belongs to pin j of the port.
    virtual void ioPinValues(const IOPortDescriptor &, const QVector<IOPinVal> &) { }
    virtual void probingResult(int /*kind*/, const QVector<double> &) { }
    virtual void ctrlStatus(const CtrlStatusRecord &) { }
    virtual void enableResult(int /*result*/) { }
    virtual void trajProbing(int /*state*/, const std::array<double, 6> &) { }
    virtual void axisStates(const AxisStatesRecord &) { }
    virtual void moduleState(const ModuleStateRecord &) { }
    virtual void parallelMoveReport(bool /*done*/, int /*axis*/) { }
    virtual void autotuningReport(const AutotuningReportRecord &) { }
    virtual void datagramCounters(int32_t /*receivedByController*/, int32_t /*sentByController*/) { }
    virtual void scopeSamples(int /*scope*/, int /*channel*/, const QVector<float> &) { }
    virtual void autoZeroOffsetResult(const MotionKitDescriptor &, bool /*success*/, double /*value*/) { }
    virtual void autotuningGains(const AutotuningGainsRecord &) { }
    virtual void motionKitOutputInfo(const MotionKitDescriptor &, uint32_t /*maxFreq*/, int /*feedbackType*/) { }
    virtual void firmwareDateTime(const QString &) { }
    virtual void factoryCalInfo(const FactoryCalInfo &) { }
    virtual void testData(const TestExData &) { }
};

// Walks one reply payload record by record and hands each decoded record to a sink. It keeps
// nothing between walks. The walk checks every record's whole length against what remains
// before it reads a field, lengths taken from fields included, and fails on the first record
// it cannot walk: cut short (dropped and counted), undefined type, or motion data while the
// controller has no kits.
// The records before that one have been handed on.
class ReplyReader
{
public:
    static constexpr int MotionDataBlockBytes = 62;

    // The number of motion kits the connected controller has: the blocks of a motion-data record.
    explicit ReplyReader(int motionKitsCount) : m_kits(motionKitsCount) { }

    // True when every record was walked and the walk ended exactly at the end of the payload.
    // A record whose length (counts included) runs past the payload is dropped unread, and
    // counted in *dropped when given; the walk fails there, since nothing after it can be found.
    bool walk(const QByteArray &reply, ReplySink &sink, int *dropped = nullptr) const;

private:
    bool handOn(ReplyType type, const char *p, qint64 length, ReplySink &sink) const;

    int m_kits;
};

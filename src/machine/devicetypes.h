#pragma once

#include "config/descriptor.h"
#include "machine/iosignaldescriptor.h"

#include <QMetaType>
#include <QString>
#include <cstdint>

class IOSignal;

// Result of the connect sequence.
enum ConnectionResult : int32_t {
    crOk = 0,
    crErrVersionMismatch = 2,  // bootloader state, 2.x firmware or not the expected version
    crErrDevAddress = 3,       // the requested address is null
    crErrAlreadyConnected = 4, // the link is connected, or a connect sequence is already running
    crErrNotConnected = 5,     // the link could not connect, the controller was not found, or it did
                               // not report its modules and ports in time
};

// "crOk", "crErrVersionMismatch", ...; "unknown" for other values.
QString connectionResultName(int result);

// A copy of one IO signal as the device facade hands it out: other threads get the signal's
// binding at the moment of the call, never a pointer into the device model (whose signals a
// reconnect deletes). A default-constructed value stands for "no such signal".
class IOSignalInfo
{
public:
    IOSignalInfo() = default;
    explicit IOSignalInfo(const IOSignal *signal);

    bool isNull() const { return m_null; }
    QString getName() const { return m_name; }
    IOSignalDescriptor getDescriptor() const { return m_descriptor; }
    IOPinDescriptor getPin() const { return m_pin; }
    bool isInverted() const { return m_inverted; }
    bool isAssigned() const { return m_pin.pinNr >= 0; }
    IOPortType getPortType() const { return m_portType; }
    IOPortDir getPortDirection() const { return m_portDirection; }
    int isOwnModuleOnly() const { return m_ownModuleOnly; }

private:
    bool m_null = true;
    QString m_name;
    IOSignalDescriptor m_descriptor;
    IOPinDescriptor m_pin;
    bool m_inverted = false;
    IOPortType m_portType = DigitalPort;
    IOPortDir m_portDirection = InputPort;
    int m_ownModuleOnly = 0;
};

// The link's eight transport error counters, as values.
struct UdpErrCounters
{
    uint32_t errRetryCnt = 0;
    uint32_t errIncompleteHdrCnt = 0;
    uint32_t errHdrCRCCnt = 0;
    uint32_t errDataCRCCnt = 0;
    uint32_t errTrIdMismatchCnt = 0;
    uint32_t errTimeoutCnt = 0;
    uint32_t errDataOrderCnt = 0;
    uint32_t errDataSizeCnt = 0;
};

// Text a controller supplied (firmware date, names) made safe to show: cut at the first NUL
// and to maxLength characters, control characters dropped and the markup brackets '<' and '>'
// replaced, so that no receiver can take it for rich text.
QString controllerPlainText(const QString &text, int maxLength);

// Registers the device model's value types for queued signals (idempotent); the driver core
// calls it in its constructor, the engine at its construction.
void registerDeviceMetaTypes();

Q_DECLARE_METATYPE(ConnectionResult)
Q_DECLARE_METATYPE(IOSignalInfo)
Q_DECLARE_METATYPE(UdpErrCounters)

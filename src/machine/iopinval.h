#pragma once

#include "config/descriptor.h"
#include "machine/iosignaldescriptor.h"

#include <QDebug>
#include <QMetaType>
#include <cstdint>
#include <cstring>

// The two values of a digital pin, as scripts name them.
enum DIOPinVal : int32_t { PinReset = 0, PinSet = 1 };
Q_DECLARE_METATYPE(DIOPinVal)

// One 32-bit pin value. Digital pins carry an integer (0 reset, 1 set), analog pins a
// single-precision float in the same cell; each user reads the form that fits the pin.
class IOPinVal
{
public:
    IOPinVal() = default;
    explicit IOPinVal(int32_t intValue) { setInt(intValue); }

    static IOPinVal fromInt(int32_t v) { return IOPinVal(v); }
    static IOPinVal fromFloat(float v)
    {
        IOPinVal p;
        p.setFloat(v);
        return p;
    }
    static IOPinVal fromRaw(uint32_t raw)
    {
        IOPinVal p;
        p.m_raw = raw;
        return p;
    }

    int32_t toInt() const
    {
        int32_t v;
        std::memcpy(&v, &m_raw, sizeof v);
        return v;
    }
    float toFloat() const
    {
        float v;
        std::memcpy(&v, &m_raw, sizeof v);
        return v;
    }
    uint32_t raw() const { return m_raw; }

    void setInt(int32_t v) { std::memcpy(&m_raw, &v, sizeof v); }
    void setFloat(float v) { std::memcpy(&m_raw, &v, sizeof v); }

    // Bit-exact comparison of the cell.
    bool operator==(const IOPinVal &o) const { return m_raw == o.m_raw; }
    bool operator!=(const IOPinVal &o) const { return m_raw != o.m_raw; }

private:
    uint32_t m_raw = 0;
};

// A pin with its value.
struct IOPinDescVal
{
    IOPinDescVal() = default;
    IOPinDescVal(const IOPinDescriptor &p, IOPinVal v) : pin(p), value(v) { }
    bool operator==(const IOPinDescVal &o) const { return pin == o.pin && value == o.value; }

    IOPinDescriptor pin;
    IOPinVal value;
};

// An IO signal with its value.
struct IOSigDescVal
{
    IOSigDescVal() = default;
    IOSigDescVal(const IOSignalDescriptor &s, IOPinVal v) : signal(s), value(v) { }
    bool operator==(const IOSigDescVal &o) const { return signal == o.signal && value == o.value; }

    IOSignalDescriptor signal;
    IOPinVal value;
};

QDebug operator<<(QDebug dbg, const IOPinVal &v);

Q_DECLARE_METATYPE(IOPinVal)
Q_DECLARE_METATYPE(IOPinDescVal)
Q_DECLARE_METATYPE(IOSigDescVal)

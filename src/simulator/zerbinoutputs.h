#pragma once

#include "config/descriptor.h"

#include <QObject>
#include <memory>

class IOSignal;
class ZerbinIOSignalMap;

// The simulated controller's spindle outputs: clockwise, counter-clockwise and the analog speed
// output, written to whatever pins the program bound those signals to.
class ZerbinSpindleController : public QObject
{
    Q_OBJECT
public:
    explicit ZerbinSpindleController(ZerbinIOSignalMap *signalMap);
    ~ZerbinSpindleController() override;

    // Logical values (a digital output follows its inverted setting); the analog value is
    // written as the program sent it.
    void setOutputs(int cw, int ccw, int analog);

    IOSignal *getCwSignal() const { return m_cw; }
    IOSignal *getCcwSignal() const { return m_ccw; }
    IOSignal *getAnalogSignal() const { return m_analog; }

private:
    std::shared_ptr<const Descriptor> m_owner;
    ZerbinIOSignalMap *m_map;
    IOSignal *m_cw;
    IOSignal *m_ccw;
    IOSignal *m_analog;
};

// The simulated controller's coolant outputs: flood and mist.
class ZerbinCoolantController : public QObject
{
    Q_OBJECT
public:
    explicit ZerbinCoolantController(ZerbinIOSignalMap *signalMap);
    ~ZerbinCoolantController() override;

    void setOutputs(int flood, int mist);

    IOSignal *getFloodSignal() const { return m_flood; }
    IOSignal *getMistSignal() const { return m_mist; }

private:
    std::shared_ptr<const Descriptor> m_owner;
    ZerbinIOSignalMap *m_map;
    IOSignal *m_flood;
    IOSignal *m_mist;
};

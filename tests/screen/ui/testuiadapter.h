/*
 * Offers signals and current values by numeric id, so a binding can look up the signal to connect
 * to and read the value to start from. The two sides are independent: assigning a value field
 * emits nothing, and emitting a signal leaves the fields as they were. An id that is not served
 * gives null from a signal lookup but an exception from a read.
 */
#pragma once

#include "engine/engine.h"
#include "machine/iosignalmanager.h"
#include "params/params.h"

#include <QObject>
#include <QPointer>
#include <stdexcept>

// Stands in for the engine UI adapter in the input-binding tests: a few plain ids with relay
// signals the test emits, and the current-value reads of the routed ids answered from a real
// engine's parameter store and IO signal manager when one is set.
class TestUiAdapter : public QObject
{
    Q_OBJECT
public:
    // The shared instance is built on first use and lives until the program exits, so values and
    // the engine set by one test remain for the next unless they are put back.
    static TestUiAdapter *getInstance()
    {
        static TestUiAdapter instance;
        return &instance;
    }

    // Plain ids served: 10 QString, 20 int, 50 float, 30 double, 80 bool.
    using StringSig = void (TestUiAdapter::*)(const QString &);
    using IntSig = void (TestUiAdapter::*)(int);
    using FloatSig = void (TestUiAdapter::*)(float);
    using DoubleSig = void (TestUiAdapter::*)(double);
    using BoolSig = void (TestUiAdapter::*)(bool);
    // Type and id must both match: id 20 gives null here, although getIntSignal serves it.
    StringSig getStringSignal(int id) const { return id == 10 ? &TestUiAdapter::stringChanged : nullptr; }
    IntSig getIntSignal(int id) const { return id == 20 ? &TestUiAdapter::intChanged : nullptr; }
    FloatSig getFloatSignal(int id) const { return id == 50 ? &TestUiAdapter::floatChanged : nullptr; }
    DoubleSig getDoubleSignal(int id) const { return id == 30 ? &TestUiAdapter::doubleChanged : nullptr; }
    BoolSig getBoolSignal(int id) const { return id == 80 ? &TestUiAdapter::boolChanged : nullptr; }

    // The descriptors and the last number are ignored for plain ids; they matter only to the
    // routed reads below.
    QString getStringValue(int id, IOSignalDescriptor, IOPinDescriptor, int) const
    {
        return id == 10 ? stringValue : throw std::invalid_argument("Unknown id");
    }
    int getIntValue(int id, IOSignalDescriptor, IOPinDescriptor, int) const
    {
        return id == 20 ? intValue : throw std::invalid_argument("Unknown id");
    }
    float getFloatValue(int id, IOSignalDescriptor, IOPinDescriptor, int) const
    {
        // A fixed value, so emitting floatChanged with another number does not alter what a later
        // read returns.
        return id == 50 ? 1.5f : throw std::invalid_argument("Unknown id");
    }
    double getDoubleValue(int id, IOSignalDescriptor, IOPinDescriptor, int) const
    {
        return id == 30 ? doubleValue : throw std::invalid_argument("Unknown id");
    }
    bool getBoolValue(int id, IOSignalDescriptor, IOPinDescriptor, int) const
    {
        return id == 80 ? true : throw std::invalid_argument("Unknown id");
    }
    IOSigDescVal getIOSigDescValue(int id, IOSignalDescriptor s, IOPinDescriptor, int) const
    {
        // The checks run left to right, so the engine is not dereferenced when it is null.
        if (id != 520 || !engine || !engine->getIoSignalManager())
            throw std::invalid_argument("Unknown id");
        return IOSigDescVal(s, IOPinVal(0));
    }
    IOPinDescVal getIOPinDescValue(int id, IOSignalDescriptor, IOPinDescriptor p, int) const
    {
        if (id != 530 || !engine || !engine->getIoSignalManager())
            throw std::invalid_argument("Unknown id");
        // Read from the manager at each call, so a pin change shows in the next read without any
        // signal from this class.
        return IOPinDescVal(p, engine->getIoSignalManager()->getIOPinValue(p));
    }
    Param getParamValue(int id, IOSignalDescriptor, IOPinDescriptor, int nr) const
    {
        if (id != 1340 || !engine || !engine->getParams())
            throw std::invalid_argument("Unknown id");
        // Here the last argument selects the parameter by number.
        return engine->getParams()->getParam(nr);
    }

    QString stringValue = QStringLiteral("at load");
    int intValue = 7;
    double doubleValue = 2.25;
    // QPointer turns null when the engine is destroyed. This object can outlive a test's engine,
    // and routed reads then throw instead of following a dangling pointer.
    QPointer<Engine> engine;

Q_SIGNALS:
    void stringChanged(const QString &v);
    void intChanged(int v);
    void floatChanged(float v);
    void doubleChanged(double v);
    void boolChanged(bool v);
};

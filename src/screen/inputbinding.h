#pragma once

#include "config/descriptor.h"
#include "machine/iopinval.h"
#include "machine/iosignaldescriptor.h"
#include "params/param.h"
#include "screen/engineuiadapter.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/widgetbase.h"

#include <QJsonObject>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <type_traits>

// Which plain value types a bindable property shows, and in which order its current value is
// asked for when a screen is loaded.
enum class InputKind {
    Text,     // QString, int, float, double
    Value,    // int, float, double
    State,    // bool, QString, int, float, double
    Interval, // int only, never through the binding router
};

// Input ids that carry their own address and are delivered by the binding router.
namespace inputids {
constexpr int ioSignal = 520;
constexpr int ioPin = 530;
constexpr int param = 1340;
} // namespace inputids

// What a property shows for each delivered type (its set<P>Input overloads). A type the
// property does not accept stays empty.
struct InputTargets
{
    std::function<void(const QString &)> string;
    std::function<void(int)> integer;
    std::function<void(float)> real;
    std::function<void(double)> dbl;
    std::function<void(bool)> boolean;
    std::function<void(const IOPinDescVal &)> pin;
    std::function<void(const IOSigDescVal &)> signal;
    std::function<void(const Param &)> param;
};

// The live binding of one bindable widget property to a machine value: the property's binding
// state, its record under "inputs" in the widget's store, and the one live channel (a queued
// connection to the UI adapter's change signal of the id, or a binding-router registration for
// IO signal, IO pin and parameter ids). Each call of setId replaces the previous binding whole.
//
// `Adapter` is the engine UI adapter: getInstance(), the change-signal getters
// get{String,Int,Float,Double,Bool}Signal(id) (null for ids they do not serve) and the current
// value reads get{String,Int,Float,Double,Bool,IOPinDesc,IOSigDesc,Param}Value(id, signal, pin,
// paramNr) that throw std::invalid_argument for ids outside their type.
template<class Adapter>
class InputBindingT
{
public:
    // `context` is the widget's QObject side: adapter connections end with it.
    InputBindingT(WidgetBase *widget, QObject *context, QString routerName, QString recordKey, InputKind kind,
                  InputTargets targets)
        : m_widget(widget), m_context(context), m_routerName(std::move(routerName)), m_recordKey(std::move(recordKey)),
          m_kind(kind), m_targets(std::move(targets))
    { }
    InputBindingT(const InputBindingT &) = delete;
    InputBindingT &operator=(const InputBindingT &) = delete;

    // Binds the property to `id`. With `init` false, ids that need a target ask the operator for
    // it (preset from the record); with `init` true the passed targets are taken as they are.
    void setId(int id, bool init = false, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
               IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1)
    {
        if (m_connection)
            QObject::disconnect(m_connection);
        m_connection = QMetaObject::Connection();
        Adapter *adapter = adapterInstance();
        m_id = id;
        auto &router = ValueChangedWithArgumentManager::getInstance();
        router.unregisterInput(m_widget, m_routerName);

        if (!connectPlain(adapter, id)) {
            const bool routed = m_kind != InputKind::Interval;
            if (routed && id == inputids::ioSignal && m_targets.signal) {
                if (!init)
                    sigDesc = m_widget->chooseSigDesc(m_recordKey);
                m_sigDesc = sigDesc;
                router.registerIoSignalInput(m_widget, m_routerName, sigDesc, m_targets.signal);
            } else if (routed && id == inputids::ioPin && m_targets.pin) {
                if (!init)
                    pinDesc = m_widget->choosePinDesc(0, m_recordKey);
                m_pinDesc = pinDesc;
                router.registerIoPinInput(m_widget, m_routerName, pinDesc, m_targets.pin);
            } else if (routed && id == inputids::param && m_targets.param) {
                if (!init)
                    paramNr = m_widget->chooseParamNr(0, m_recordKey);
                m_paramNr = paramNr;
                router.registerParamInput(m_widget, m_routerName, paramNr, m_targets.param);
            }
        }
        writeRecord(id, sigDesc, pinDesc, paramNr);
    }

    // The binding step of a widget's fromJson: binds from the record and shows the current value.
    void loadFromStore()
    {
        const QJsonObject rec = m_widget->getJsonValue(bindingkeys::inputs).toObject().value(m_recordKey).toObject();
        const int paramNr = rec.value(bindingkeys::paramNr).toInt(-1);
        const IOSignalDescriptor sigDesc(rec.value(bindingkeys::sigDesc).toString());
        IOPinDescriptor pinDesc;
        try {
            pinDesc = IOPinDescriptor(rec.value(bindingkeys::pinDesc).toString());
        } catch (...) {
            pinDesc = IOPinDescriptor();
        }
        ValueChangedWithArgumentManager::getInstance().unregisterInput(m_widget, m_routerName);
        setId(rec.value(bindingkeys::id).toInt(0), true, sigDesc, pinDesc, paramNr);
        showCurrentValue();
    }

    // Asks the adapter for the bound id's current value in the kind's order; every read that
    // answers a value is shown, every refusal is swallowed. A read that answers no number (NaN:
    // a position while no controller has given one) shows nothing: the property keeps what it
    // shows.
    void showCurrentValue()
    {
        Adapter *a = adapterInstance();
        if (!a)
            return;
        const auto tryString = [&] {
            tryShow(m_targets.string, [&] { return a->getStringValue(m_id, m_sigDesc, m_pinDesc, m_paramNr); });
        };
        const auto tryInt = [&] {
            tryShow(m_targets.integer, [&] { return a->getIntValue(m_id, m_sigDesc, m_pinDesc, m_paramNr); });
        };
        const auto tryFloat = [&] {
            tryShow(m_targets.real, [&] { return a->getFloatValue(m_id, m_sigDesc, m_pinDesc, m_paramNr); });
        };
        const auto tryDouble = [&] {
            tryShow(m_targets.dbl, [&] { return a->getDoubleValue(m_id, m_sigDesc, m_pinDesc, m_paramNr); });
        };
        const auto tryBool = [&] {
            tryShow(m_targets.boolean, [&] { return a->getBoolValue(m_id, m_sigDesc, m_pinDesc, m_paramNr); });
        };
        const auto tryRouted = [&] {
            tryShow(m_targets.pin, [&] { return a->getIOPinDescValue(m_id, m_sigDesc, m_pinDesc, m_paramNr); });
            tryShow(m_targets.signal, [&] { return a->getIOSigDescValue(m_id, m_sigDesc, m_pinDesc, m_paramNr); });
            tryShow(m_targets.param, [&] { return a->getParamValue(m_id, m_sigDesc, m_pinDesc, m_paramNr); });
        };
        switch (m_kind) {
        case InputKind::Text:
            tryString();
            tryInt();
            tryFloat();
            tryDouble();
            tryRouted();
            break;
        case InputKind::Value:
            tryDouble();
            tryInt();
            tryFloat();
            tryRouted();
            break;
        case InputKind::State:
            tryBool();
            tryString();
            tryInt();
            tryFloat();
            tryDouble();
            tryRouted();
            break;
        case InputKind::Interval:
            tryInt();
            break;
        }
    }

    // Binds every property, and sends every widget output, to this adapter instead of the
    // program's (an adapter over an engine of its own); null returns to the program's.
    static void useAdapter(Adapter *adapter) { adapterOverride() = adapter; }
    // The adapter the bindings use now (the outputs of the widgets use the same one).
    static Adapter *adapter() { return adapterInstance(); }

    int getId() const { return m_id; }
    const IOSignalDescriptor &getSigDesc() const { return m_sigDesc; }
    const IOPinDescriptor &getPinDesc() const { return m_pinDesc; }
    int getParamNr() const { return m_paramNr; }
    bool hasAdapterConnection() const { return static_cast<bool>(m_connection); }
    const QString &routerName() const { return m_routerName; }
    const QString &recordKey() const { return m_recordKey; }

private:
    template<class T>
    static Adapter *toPointer(T *p)
    {
        return p;
    }
    template<class T>
    static Adapter *toPointer(T &r)
    {
        return &r;
    }
    static Adapter *&adapterOverride()
    {
        static Adapter *adapter = nullptr;
        return adapter;
    }
    static Adapter *adapterInstance()
    {
        if (Adapter *a = adapterOverride())
            return a;
        return toPointer(Adapter::getInstance());
    }

    template<class T>
    static bool isShownValue(const T &)
    {
        return true;
    }
    static bool isShownValue(double v) { return std::isfinite(v); }
    static bool isShownValue(float v) { return std::isfinite(v); }

    template<class F, class Read>
    static void tryShow(const F &target, Read &&read)
    {
        if (!target)
            return;
        try {
            const auto value = read();
            if (isShownValue(value))
                target(value);
        } catch (...) {
            // This read does not serve the id (or the engine is gone): nothing to show.
        }
    }

    template<class Sig, class F>
    bool connectSignal(Adapter *adapter, Sig sig, const F &target)
    {
        if (!sig || !target)
            return false;
        using Arg = typename QtPrivate::FunctionPointer<Sig>::Arguments::Car;
        using Value = std::decay_t<Arg>;
        m_connection = QObject::connect(
                adapter, sig, m_context, [target](Arg v) { target(static_cast<Value>(v)); }, Qt::QueuedConnection);
        return true;
    }

    // Connects a plain value id of a type the property accepts; false when there is none.
    bool connectPlain(Adapter *a, int id)
    {
        if (!a)
            return false;
        switch (m_kind) {
        case InputKind::Text:
            return connectSignal(a, a->getStringSignal(id), m_targets.string)
                   || connectSignal(a, a->getIntSignal(id), m_targets.integer)
                   || connectSignal(a, a->getFloatSignal(id), m_targets.real)
                   || connectSignal(a, a->getDoubleSignal(id), m_targets.dbl);
        case InputKind::Value:
            return connectSignal(a, a->getIntSignal(id), m_targets.integer)
                   || connectSignal(a, a->getFloatSignal(id), m_targets.real)
                   || connectSignal(a, a->getDoubleSignal(id), m_targets.dbl);
        case InputKind::State:
            return connectSignal(a, a->getBoolSignal(id), m_targets.boolean)
                   || connectSignal(a, a->getStringSignal(id), m_targets.string)
                   || connectSignal(a, a->getIntSignal(id), m_targets.integer)
                   || connectSignal(a, a->getFloatSignal(id), m_targets.real)
                   || connectSignal(a, a->getDoubleSignal(id), m_targets.dbl);
        case InputKind::Interval:
            return connectSignal(a, a->getIntSignal(id), m_targets.integer);
        }
        return false;
    }

    void writeRecord(int id, const IOSignalDescriptor &sigDesc, const IOPinDescriptor &pinDesc, int paramNr)
    {
        QJsonObject inputs = m_widget->getJsonValue(bindingkeys::inputs).toObject();
        QJsonObject rec = inputs.value(m_recordKey).toObject();
        rec.insert(bindingkeys::id, id);
        rec.insert(bindingkeys::sigDesc, sigDesc.toString());
        rec.insert(bindingkeys::pinDesc, pinDesc.toString());
        rec.insert(bindingkeys::paramNr, paramNr);
        inputs.insert(m_recordKey, rec);
        m_widget->setJsonValue(bindingkeys::inputs, inputs);
    }

    WidgetBase *const m_widget;
    QObject *const m_context;
    const QString m_routerName;
    const QString m_recordKey;
    const InputKind m_kind;
    const InputTargets m_targets;

    int m_id = 0;
    IOSignalDescriptor m_sigDesc;
    IOPinDescriptor m_pinDesc;
    int m_paramNr = -1;
    QMetaObject::Connection m_connection;
};

// The input binding of the screen widgets, over the program's engine UI adapter.
using InputBinding = InputBindingT<EngineUiAdapter>;

#pragma once

#include "config/descriptor.h"
#include "machine/iopinval.h"
#include "machine/iosignaldescriptor.h"
#include "params/param.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>

class WidgetBase;

// Delivers parameter, IO pin and IO signal changes from the engine side to the widget
// properties bound to them. One program-wide object on the GUI thread; fed queued by the
// engine's parameter store and IO signal manager. A widget property registers one callback
// per key; a second registration of the same (widget, property) in a map replaces the first.
class ValueChangedWithArgumentManager : public QObject
{
    Q_OBJECT
public:
    template<class V>
    struct InputBinding
    {
        const WidgetBase *widget = nullptr; // identity only, never called through
        QString property;
        std::function<void(const V &)> callback;
    };

    using ParamCallback = std::function<void(const Param &)>;
    using IoPinCallback = std::function<void(const IOPinDescVal &)>;
    using IoSignalCallback = std::function<void(const IOSigDescVal &)>;

    static ValueChangedWithArgumentManager &getInstance();

    void registerParamInput(const WidgetBase *widget, const QString &property, int paramNr, ParamCallback cb);
    void registerIoPinInput(const WidgetBase *widget, const QString &property, const IOPinDescriptor &pin,
                            IoPinCallback cb);
    void registerIoSignalInput(const WidgetBase *widget, const QString &property, const IOSignalDescriptor &signal,
                               IoSignalCallback cb);

    // An empty property name matches every property of the widget.
    void unregisterParamInput(const WidgetBase *widget, const QString &property);
    void unregisterIoPinInput(const WidgetBase *widget, const QString &property);
    void unregisterIoSignalInput(const WidgetBase *widget, const QString &property);
    void unregisterInput(const WidgetBase *widget, const QString &property);

    void clear();
    // Every binding, taken out (the manager then holds none) and put back: a screen build that
    // fails keeps the screen shown, whose widgets follow their values again.
    struct Bindings
    {
        QMap<int, QList<InputBinding<Param>>> params;
        QMap<IOPinDescriptor, QList<InputBinding<IOPinDescVal>>> ioPins;
        QMap<QString, QList<InputBinding<IOSigDescVal>>> ioSignals;
    };
    Bindings takeAll();
    void restoreAll(Bindings bindings);

    // Number of bindings of all keys of each map (for the editor's and tests' inspection).
    int paramBindingCount() const;
    int ioPinBindingCount() const;
    int ioSignalBindingCount() const;

public Q_SLOTS:
    void ioPinValueChanged_SLOT(const IOPinDescVal &v);
    void ioSignalValueChanged_SLOT(const IOSigDescVal &v);
    void paramChanged_SLOT(const Param &p);

private:
    ValueChangedWithArgumentManager() = default;

    QMap<int, QList<InputBinding<Param>>> paramMap;
    QMap<IOPinDescriptor, QList<InputBinding<IOPinDescVal>>> ioPinMap;
    QMap<QString, QList<InputBinding<IOSigDescVal>>> ioSignalMap;
};

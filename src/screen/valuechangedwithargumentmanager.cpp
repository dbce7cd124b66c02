/*
 * Keeps three maps, for parameters, IO pins and IO signals, from a key to the widget property
 * callbacks bound to it, and calls a key's callbacks when a change arrives at the matching slot.
 * Registering first removes the property's earlier binding in that map, so a property follows at
 * most one key per map. Widgets are compared by address alone, so a widget must be unregistered
 * before it goes away. Shared templates do the removing, delivering and counting for the three
 * maps.
 */
#include "screen/valuechangedwithargumentmanager.h"

#include <algorithm>
#include <utility>

namespace {

// Searches every key, because the caller gives no key: a property moved from parameter 5 to 7 is
// found under 5 without being told.
template<class K, class V>
void removeBindings(QMap<K, QList<ValueChangedWithArgumentManager::InputBinding<V>>> &map, const WidgetBase *widget,
                    const QString &property)
{
    for (auto it = map.begin(); it != map.end();) {
        auto &list = it.value();
        // Runs from the end so that removing an entry does not shift the ones still to be visited.
        for (int i = list.size() - 1; i >= 0; --i) {
            const auto &b = list.at(i);
            if (b.widget == widget && (property.isEmpty() || b.property == property))
                list.removeAt(i);
        }
        // No empty list stays in the map. The erase already returns the next position, so only the
        // other branch steps on.
        if (list.isEmpty())
            it = map.erase(it);
        else
            ++it;
    }
}

template<class K, class V>
void deliver(const QMap<K, QList<ValueChangedWithArgumentManager::InputBinding<V>>> &map, const K &key, const V &value)
{
    auto it = map.constFind(key);
    if (it == map.constEnd())
        return;
    // A copy: a callback may rebind or unbind (and so change the list) while we walk it. A
    // binding removed meanwhile (its widget may be gone) is skipped.
    const auto list = it.value();
    // The key is looked up afresh for each binding, as the previous callback may have erased it.
    // If the first callback unregisters the second widget, that one is still in the copy but no
    // longer in the map, and is passed over. Bindings added during the walk first hear the next
    // change.
    for (const auto &b : list) {
        const auto now = map.constFind(key);
        if (now == map.constEnd())
            return;
        const bool live = std::any_of(now.value().cbegin(), now.value().cend(),
                                      [&b](const auto &x) { return x.widget == b.widget && x.property == b.property; });
        if (live && b.callback)
            b.callback(value);
    }
}

template<class K, class V>
int countBindings(const QMap<K, QList<ValueChangedWithArgumentManager::InputBinding<V>>> &map)
{
    // Counts bindings, not keys: two properties on parameter 5 and one on 7 give 3.
    int n = 0;
    for (const auto &list : map)
        n += list.size();
    return n;
}

} // namespace

ValueChangedWithArgumentManager &ValueChangedWithArgumentManager::getInstance()
{
    static ValueChangedWithArgumentManager instance;
    return instance;
}

void ValueChangedWithArgumentManager::registerParamInput(const WidgetBase *widget, const QString &property, int paramNr,
                                                         ParamCallback cb)
{
    removeBindings(paramMap, widget, property);
    paramMap[paramNr].append({widget, property, std::move(cb)});
}

void ValueChangedWithArgumentManager::registerIoPinInput(const WidgetBase *widget, const QString &property,
                                                         const IOPinDescriptor &pin, IoPinCallback cb)
{
    removeBindings(ioPinMap, widget, property);
    ioPinMap[pin].append({widget, property, std::move(cb)});
}

void ValueChangedWithArgumentManager::registerIoSignalInput(const WidgetBase *widget, const QString &property,
                                                            const IOSignalDescriptor &signal, IoSignalCallback cb)
{
    removeBindings(ioSignalMap, widget, property);
    // The signal's text is the key, so the slot that delivers signal changes must form it with the
    // same toString call or nothing matches.
    ioSignalMap[signal.toString()].append({widget, property, std::move(cb)});
}

void ValueChangedWithArgumentManager::unregisterParamInput(const WidgetBase *widget, const QString &property)
{
    removeBindings(paramMap, widget, property);
}

void ValueChangedWithArgumentManager::unregisterIoPinInput(const WidgetBase *widget, const QString &property)
{
    removeBindings(ioPinMap, widget, property);
}

void ValueChangedWithArgumentManager::unregisterIoSignalInput(const WidgetBase *widget, const QString &property)
{
    removeBindings(ioSignalMap, widget, property);
}

void ValueChangedWithArgumentManager::unregisterInput(const WidgetBase *widget, const QString &property)
{
    unregisterIoPinInput(widget, property);
    unregisterIoSignalInput(widget, property);
    unregisterParamInput(widget, property);
}

void ValueChangedWithArgumentManager::clear()
{
    ioPinMap.clear();
    ioSignalMap.clear();
    paramMap.clear();
}

ValueChangedWithArgumentManager::Bindings ValueChangedWithArgumentManager::takeAll()
{
    // Each exchange leaves an empty map behind. The order has to follow the fields of Bindings:
    // parameters, pins, signals.
    Bindings taken{std::exchange(paramMap, {}), std::exchange(ioPinMap, {}), std::exchange(ioSignalMap, {})};
    return taken;
}

void ValueChangedWithArgumentManager::restoreAll(Bindings bindings)
{
    // Replaces the maps whole, so bindings registered since takeAll are dropped rather than
    // merged.
    paramMap = std::move(bindings.params);
    ioPinMap = std::move(bindings.ioPins);
    ioSignalMap = std::move(bindings.ioSignals);
}

int ValueChangedWithArgumentManager::paramBindingCount() const
{
    return countBindings(paramMap);
}

int ValueChangedWithArgumentManager::ioPinBindingCount() const
{
    return countBindings(ioPinMap);
}

int ValueChangedWithArgumentManager::ioSignalBindingCount() const
{
    return countBindings(ioSignalMap);
}

void ValueChangedWithArgumentManager::paramChanged_SLOT(const Param &p)
{
    deliver(paramMap, p.getNr(), p);
}

void ValueChangedWithArgumentManager::ioPinValueChanged_SLOT(const IOPinDescVal &v)
{
    deliver(ioPinMap, v.pin, v);
}

void ValueChangedWithArgumentManager::ioSignalValueChanged_SLOT(const IOSigDescVal &v)
{
    deliver(ioSignalMap, v.signal.toString(), v);
}

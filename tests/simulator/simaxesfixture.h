#pragma once

// A simulated controller's motion part driven by the test itself: the step clock is a number the
// test advances, and every 5 ms the kits, the axes and the manager run their updates in turn, so
// that nothing depends on timers or the machine's load.
#include "machine/axes.h"
#include "machine/machinetypes.h"
#include "machine/motionkits.h"
#include "simulator/zerbinaxesmanager.h"
#include "simulator/zerbiniosignalmap.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace simtest {

inline const ModuleDescriptor &ip0()
{
    static const ModuleDescriptor m(SysModuleIP, 0);
    return m;
}

inline MotionKitDescriptor kit(int nr)
{
    return MotionKitDescriptor(ip0(), nr);
}

inline IOPinDescriptor pin(IOPortType type, IOPortDir dir, int nr)
{
    return IOPinDescriptor(IOPortDescriptor(ip0(), type, dir), nr);
}

inline IOSignalDescriptor kitSignal(IOFunctionId fn, int kitNr)
{
    return IOSignalDescriptor::withOwner(fn, 0, kit(kitNr));
}

struct SimAxes
{
    qint64 now = 1000000000;
    IOPorts ports;
    ZerbinIOSignalMap map{&ports};
    std::unique_ptr<ZerbinAxesManager> manager;

    explicit SimAxes(ZerbinType type = zrbIPK)
    {
        registerMachineMetaTypes();
        ports.buildSimulatedLayout(type);
        manager = std::make_unique<ZerbinAxesManager>(type, &map, &ports);
        manager->setStepClock([this] { return now; });
    }

    Axes *axes() const { return manager->getAxes(); }
    MotionKits *kits() const { return manager->getMotionKits(); }
    MotionKit *kitAt(int nr) const { return kits()->getMotionKit(kit(nr)); }

    // Binds a kit's Home, Limit++ or Limit-- signal to a digital input.
    bool bind(IOFunctionId fn, int kitNr, int inputPin, bool inverted = false)
    {
        return map.mapSignal(kitSignal(fn, kitNr), pin(DigitalPort, InputPort, inputPin), inverted);
    }
    int input(int inputPin) const { return ports.getIOPinValue(pin(DigitalPort, InputPort, inputPin)).toInt(); }

    // Advances the simulation by whole 5 ms ticks.
    void advance(int ms)
    {
        for (int t = 0; t < ms; t += 5) {
            now += 5000000;
            for (const MotionKitDescriptor *d : kits()->getMotionKitsDescriptors())
                kits()->getMotionKit(*d)->update_SLOT();
            for (int a = 0; a < axes()->getAxesCount(); ++a)
                axes()->getAxis(a)->update_SLOT();
            manager->update_SLOT();
        }
    }
    // Advances until the predicate holds (checked after each tick) or the time is up.
    bool advanceUntil(const std::function<bool()> &pred, int maxMs)
    {
        for (int t = 0; t < maxMs; t += 5) {
            if (pred())
                return true;
            advance(5);
        }
        return pred();
    }

    // An enabled axis with its kits (master first), running on the kits' own generators.
    void setupAxis(int axis, const QList<int> &kitNrs)
    {
        axes()->setAxisEnable(axis, true);
        for (int i = 0; i < kitNrs.size(); ++i)
            axes()->setAxisMotionKit(axis, kit(kitNrs.at(i)), i == 0);
        manager->setAxisExternalMode(axis, false);
    }
    bool enableAndRun(int axis)
    {
        manager->setEnable(true);
        return advanceUntil([&] { return axes()->getAxisState(axis) == axRun; }, 2000);
    }
};

// Collects what is logged while it lives (from any thread).
class LogCapture
{
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handler)) { instance() = this; }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    int count(const QString &text) const
    {
        QMutexLocker lock(&m_mutex);
        int n = 0;
        for (const Line &m : m_messages)
            n += m.text.contains(text) ? 1 : 0;
        return n;
    }

    struct Line
    {
        QtMsgType type;
        QString category;
        QString text;
    };
    QList<Line> lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }

private:
    // Read by the handler in whichever thread logs.
    static std::atomic<LogCapture *> &instance()
    {
        static std::atomic<LogCapture *> p{nullptr};
        return p;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        if (LogCapture *c = instance()) {
            QMutexLocker lock(&c->m_mutex);
            c->m_messages.append({type, QString::fromLatin1(context.category ? context.category : ""), msg});
        }
    }
    QtMessageHandler m_previous;
    mutable QMutex m_mutex;
    QList<Line> m_messages;
};

} // namespace simtest

#pragma once

// The machine-bound screen widgets' tests: the whole engine on its built-in simulator
// (engine/enginerig.h), a view controller of its own, a clean widget id map, a way to put the
// engine into a state without running anything, and screenshots kept with the build.

#include "engine/enginerig.h"
#include "screen/viewcontrollers.h"
#include "screen/widgetbase.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <memory>

namespace machinewidgets {

class Rig
{
public:
    Rig() { WidgetBase::clearIdMap(); }
    ~Rig() { WidgetBase::clearIdMap(); }

    Engine *engine() const { return rig.engine.get(); }

    // The state set in the engine thread, as the engine's own transitions set it, and its
    // announcement delivered here.
    bool setState(EngineState s)
    {
        Engine *e = engine();
        QMetaObject::invokeMethod(
                e, [e, s] { e->setState_SLOT(s); }, Qt::BlockingQueuedConnection);
        const bool reached = rig.waitState(s, 5000);
        QCoreApplication::processEvents();
        return reached;
    }

    // Connected to the simulator with three linear axes, enabled and Idle.
    bool readyToRun()
    {
        return rig.connect() && rig.configureMachine() && rig.enable() == int(EngineError::NoError)
               && rig.waitState(Idle);
    }

    enginetest::EngineRig rig;
    ViewController views{rig.engine.get()};
};

// Saves the widget's picture as <build>/test-artifacts/screen/<name>.png; the path, or empty.
inline QString saveShot(QWidget *w, const QString &name)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-artifacts/screen");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    return w->grab().save(path) ? path : QString();
}

} // namespace machinewidgets

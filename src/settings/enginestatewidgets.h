#pragma once

#include "base/enginestate.h"

#include <QString>
#include <QWidget>

class DeviceDelegat;
class Engine;

// A widget told of every engine state change (in the GUI thread, in the engine's order).
class EngineStateSensibleWidget : public QWidget
{
    Q_OBJECT
public:
    // Uses the given engine, or the program's one when none is given.
    explicit EngineStateSensibleWidget(QWidget *parent = nullptr, Engine *engine = nullptr);

    Engine *engine() const { return m_engine; }

    virtual void engineStateChanged(EngineState state);

private:
    Engine *m_engine;
};

// Enabled, with everything inside it, only while the engine is in E-stop; machine settings are
// edited only on a stopped machine. The enabling follows the state notice, which is queued and
// may come late, so the operator's input is also checked against the engine's state when it
// comes (see editgate below).
class EnableWhenEstopWidget : public EngineStateSensibleWidget
{
    Q_OBJECT
public:
    explicit EnableWhenEstopWidget(QWidget *parent = nullptr, Engine *engine = nullptr);

public Q_SLOTS:
    void engineStateChanged(EngineState state) override;
};

// The check of an edit at the moment it is taken. A part of a page that enables itself from the
// engine's state notice still looks enabled between the machine's leaving the allowed states and
// the notice's arrival; an edit made then must not reach the machine. A guarded part takes the
// operator's input (mouse, keys, wheel, shortcuts, drops, in the part itself and in the popups it
// opens, such as a combo box's list) only while the engine's state getter allows it; otherwise the
// input is dropped and the part's warning goes out through Engine::warning_SIG. The enabling from
// the notice stays as it is: it is the look, the getter decides. A guarded part inside another
// has its own rule: the innermost one decides.
namespace editgate {

using StateRule = bool (*)(EngineState);

bool estopOnly(EngineState state);
bool estopOrIdle(EngineState state);

// Guards root and everything inside it, as long as root lives. A second call for the same root
// replaces its rule.
void guard(QWidget *root, Engine *engine, StateRule allowed, const QString &warning);

// For an edit that is taken without input to the guarded part (a field's end of editing when the
// focus leaves it, the answer to a question box): true when no guarded part holds w or every one
// that does allows the engine's present state; otherwise sends the warning and returns false.
bool allows(const QWidget *w);

// The parts that show what a connected controller holds (the settings window's controller pages,
// and the windows they open): an end of editing there while no controller is connected is not
// taken, and the text stays as typed, still changed. It comes as the link drops, when the
// reconnect prompt takes the focus: sent then, the value would reach a device model that has no
// controller to take it, and be gone without a word at the next connection.
void needsController(QWidget *root, DeviceDelegat *device);

} // namespace editgate

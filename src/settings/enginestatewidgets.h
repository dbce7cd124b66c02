#pragma once

#include "base/enginestate.h"

#include <QWidget>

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
// edited only on a stopped machine.
class EnableWhenEstopWidget : public EngineStateSensibleWidget
{
    Q_OBJECT
public:
    explicit EnableWhenEstopWidget(QWidget *parent = nullptr, Engine *engine = nullptr);

public Q_SLOTS:
    void engineStateChanged(EngineState state) override;
};

#pragma once

#include <QObject>

class Engine;

// Turns the axis tuning window's autotuning request into the engine's requests: the axis's
// parameters first, then the start of the act {autotuning, axis}, both queued into
// "EngineThread" in that order. The axis settings page makes one per tuning window, with the
// window as its parent; it lives in the GUI thread and runs no program of its own.
class AutotuningExeProxy : public QObject
{
    Q_OBJECT
public:
    // The engine is the program's one (Engine::getInstance) unless another is given.
    explicit AutotuningExeProxy(QObject *parent = nullptr, Engine *engine = nullptr);
    ~AutotuningExeProxy() override;

public Q_SLOTS:
    void startAutotuning_SLOT(int axis, double stiffness, double dist);

private:
    Engine *m_engine = nullptr;
};

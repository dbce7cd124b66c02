#pragma once

#include "protocol/linktypes.h"

#include <QObject>
#include <QString>

class QTimer;

// The simulated controller's state: an enable walks Disabled (or Fault) -> Prepare -> Init ->
// Run, one step every 400 ms; a disable returns to Disabled at once, from any state.
class ZerbinCtrlManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int StepMs = 400;

    ZerbinCtrlManager();
    ~ZerbinCtrlManager() override;

    // On: starts the sequence unless it is already under way. Off: stops it, state Disabled.
    void setEnable(bool on);
    ZerbinCtrlState getState() const { return m_state; }
    bool isSequenceRunning() const;
    // Time left until the next step of a running sequence, -1 when none runs.
    int remainingStepMs() const;

    // "Init", "Disabled", "Prepare", "Run", "Fault", "Unknown!" for any other value.
    static QString stateName(int state);

public Q_SLOTS:
    void nextState_SLOT();

private:
    ZerbinCtrlState m_state = zcsDisabled;
    QTimer *m_timer;
};

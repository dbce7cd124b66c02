#pragma once

#include "scripting/pythonactions.h"

class Python;

// The concrete Python action: runs its script in a script slot of its own, numbered like the
// action, ends its act when the slot reports the end of a run, and for TIMER actions runs its
// script on its blocked timer, holding the timer while the script runs.
class PythonAction : public IPythonAction
{
    Q_OBJECT
public:
    explicit PythonAction(int nr, QObject *parent = nullptr, ExtMsgController *controller = nullptr);
    // Stops a running script and waits for its interpreter process to end.
    ~PythonAction() override;

    void stopAct(const StopActSource &src) override;
    bool startAct(const ActSource &src) override;
    int getPythonNr() const;
    // The script's path: in the profile's scripts folder for location 0, else in the current
    // screen's; empty when the script name is not one plain file name.
    QString scriptPath() const;

public Q_SLOTS:
    void startAct_SLOT() override;
    void pyStateChanged_SLOT(int state, int slotNr) override;
    // The slot's report that a run has ended (also a refused or failed one): the act turns Idle,
    // then the report goes on.
    void scriptFinished_SLOT(int slotNr, StopActSource stopSource, bool success);
    void actStateChanged_SLOT(ActId id, ActState state);
    void stopTimer_SLOT();
    void startTimer_SLOT();

private:
    void init(ExtMsgController *controller);

    Python *m_python = nullptr;
    ObjectDebugData *m_debug = nullptr;
};

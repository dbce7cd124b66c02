#pragma once

#include "scripting/pythonactions.h"

class Python;

// The concrete Python action: runs its script in a script slot of its own, numbered like the
// action, follows the slot's state into the state of its act, and for TIMER actions runs its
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
    void actStateChanged_SLOT(ActId id, ActState state);
    void stopTimer_SLOT();
    void startTimer_SLOT();

private:
    void init(ExtMsgController *controller);

    Python *m_python = nullptr;
    ObjectDebugData *m_debug = nullptr;
};

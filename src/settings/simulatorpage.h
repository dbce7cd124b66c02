#pragma once

#include "simulator/zerbintype.h"

#include <QWidget>

class Engine;
class QCheckBox;
class QComboBox;

// The simulator switch and the controller model it imitates; editable in every engine state.
// Edits go to the engine, which restarts the simulator; the controls show what comes back.
class SimulatorConfigWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SimulatorConfigWidget(QWidget *parent = nullptr, Engine *engine = nullptr);

private Q_SLOTS:
    void cbEnableChanged_SLOT();
    void cbTypeChanged_SLOT(int index);
    void simulatorEnableChanged_SLOT(bool enable);
    void simulatorTypeChanged_SLOT(ZerbinType type);

private:
    Engine *m_engine;
    QCheckBox *m_enable;
    QComboBox *m_type;
};

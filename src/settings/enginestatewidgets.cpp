#include "settings/enginestatewidgets.h"

#include "engine/engine.h"

EngineStateSensibleWidget::EngineStateSensibleWidget(QWidget *parent, Engine *engine)
    : QWidget(parent), m_engine(engine ? engine : Engine::getInstance())
{
    connect(m_engine, &Engine::stateChanged_SIG, this, &EngineStateSensibleWidget::engineStateChanged);
}

void EngineStateSensibleWidget::engineStateChanged(EngineState) { }

EnableWhenEstopWidget::EnableWhenEstopWidget(QWidget *parent, Engine *engine)
    : EngineStateSensibleWidget(parent, engine)
{
    // Our own override: a derived class is not constructed yet.
    EnableWhenEstopWidget::engineStateChanged(this->engine()->getState());
}

void EnableWhenEstopWidget::engineStateChanged(EngineState state)
{
    setEnabled(state == EStop);
}

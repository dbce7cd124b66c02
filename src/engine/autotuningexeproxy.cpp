#include "engine/autotuningexeproxy.h"

#include "engine/engine.h"
#include "engine/enginelog.h"

AutotuningExeProxy::AutotuningExeProxy(QObject *parent, Engine *engine) : QObject(parent), m_engine(engine) { }

AutotuningExeProxy::~AutotuningExeProxy() = default;

void AutotuningExeProxy::startAutotuning_SLOT(int axis, double stiffness, double dist)
{
    Engine *engine = m_engine ? m_engine : Engine::getInstance();
    // The engine ignores parameters of an axis outside 0..5 and the act manager refuses what
    // may not start; the request itself goes on unchanged.
    Q_EMIT engine->setAutotuningParams_SIG(axis, stiffness, dist);
    Q_EMIT engine->startAct_SIG(ActId(ActType::autotuning, axis),
                                ActSource(ActSourceType::startAutotuningButton, axis));
    qCDebug(lcEngine) << "Autotuning start request. stiffness: " << stiffness << "motion dist: " << dist;
}

/*
 * Keeps one process-wide list of installed engines behind a mutex and hands out the newest entry.
 * Removing that entry uncovers the engine installed before it, and an engine's destructor takes
 * its own entry out, so later lookups do not find it.
 */
#include "trajectory/trajectoryengine.h"

#include "trajectory/segmentsexecutor.h"
#include "trajectory/starttrajmanager.h"
#include "trajectory/trajpointreport.h"

#include <QMutex>
#include <QVector>

namespace {

// Never destroyed: planner threads that are not joined at exit may still look up their engine.
QMutex &installMutex()
{
    static auto *m = new QMutex;
    return *m;
}

QVector<TrajectoryEngine *> &installed()
{
    static auto *list = new QVector<TrajectoryEngine *>;
    return *list;
}

} // namespace

TrajectoryEngine::~TrajectoryEngine()
{
    removeTrajectoryEngine(this);
}

void installTrajectoryEngine(TrajectoryEngine *engine)
{
    if (!engine)
        return;
    QMutexLocker lock(&installMutex());
    // An engine installed again moves to the end instead of standing in the list twice: A, B, then
    // A again gives B, A, and A is current.
    installed().removeAll(engine);
    installed().append(engine);
}

void removeTrajectoryEngine(TrajectoryEngine *engine)
{
    QMutexLocker lock(&installMutex());
    installed().removeAll(engine);
}

TrajectoryEngine *trajectoryEngine()
{
    QMutexLocker lock(&installMutex());
    return installed().isEmpty() ? nullptr : installed().last();
}

void registerTrajectoryMetaTypes()
{
    qRegisterMetaType<UpdateEngineData>("UpdateEngineData");
    qRegisterMetaType<EngineState>("EngineState");
    qRegisterMetaType<EngineError::Code>("EngineError::Code");
    qRegisterMetaType<TestType>("TestType");
    qRegisterMetaType<TrajPointReports>("TrajPointReports");
    registerStartTrajMetaTypes();
}

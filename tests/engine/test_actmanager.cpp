#include "engine/actmanager.h"
#include "enginerig.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Stands in for the engine: every start succeeds unless told otherwise, and every call is
// recorded, so the act rules can be examined on their own.
class RecordingDelegate : public EngineActionsDelegate
{
public:
    QStringList calls;
    ActError::Code result = ActError::Ok;
    EngineState state = Idle;
    EngineState stateBeforeMdi = Idle;
    QList<ActError::Code> mdiReports;
    QList<ActSource> afterTrajectories;
    // The acts of the Python actions and of the script connections, as the engine lists them.
    QList<QSharedPointer<Act>> actionActs;
    QList<QSharedPointer<Act>> connectionActs;

    ActError::Code executeGCode(const ActSource &) override { return record("executeGCode"); }
    void reportMdiStartError(ActError::Code e) override { mdiReports.append(e); }
    ActError::Code checkStartTrajectory() override { return ActError::Ok; }
    ActError::Code startTrajectory(const ActSource &, bool) override { return record("startTrajectory"); }
    ActError::Code runScript(const ActSource &, const QString &) override { return record("runScript"); }
    ActError::Code startProbing() override { return record("startProbing"); }
    ActError::Code startJog(int axis) override { return record(QStringLiteral("startJog%1").arg(axis)); }
    ActError::Code startJogStep(const ActSource &) override { return record("startJogStep"); }
    ActError::Code startHoming() override { return record("startHoming"); }
    ActError::Code startParallelMove(int) override { return record("startParallelMove"); }
    ActError::Code executeAutotuning(int) override { return record("executeAutotuning"); }
    ActError::Code runEditorScript(const ActSource &, const QString &) override { return record("runEditorScript"); }
    ActError::Code runStartTrajectoryPyActions(const ActSource &) override { return record("startPyActions"); }
    ActError::Code runStopTrajectoryPyActions(const ActSource &) override { return record("stopPyActions"); }
    ActError::Code runFinishTrajectoryPyActions(const ActSource &) override { return record("finishPyActions"); }
    ActError::Code startMPG() override { return record("startMPG"); }
    void stopMdiExec(const StopActSource &) override { calls << QStringLiteral("stopMdiExec"); }
    void stopTrajectory(const StopActSource &) override { calls << QStringLiteral("stopTrajectory"); }
    void stopScript(const StopActSource &) override { calls << QStringLiteral("stopScript"); }
    void stopProbing(const StopActSource &) override { calls << QStringLiteral("stopProbing"); }
    void stopJog(int axis) override { calls << QStringLiteral("stopJog%1").arg(axis); }
    void stopHoming(const StopActSource &) override { calls << QStringLiteral("stopHoming"); }
    void stopParallelMove(int axis) override { calls << QStringLiteral("stopParallelMove%1").arg(axis); }
    void stopPythonAction(const StopActSource &, int nr) override
    {
        calls << QStringLiteral("stopPythonAction%1").arg(nr);
    }
    void stopExternalProgram(const StopActSource &, int index) override
    {
        calls << QStringLiteral("stopExternalProgram%1").arg(index);
    }
    QList<QSharedPointer<Act>> getPythonActionActs() const override { return actionActs; }
    QList<QSharedPointer<Act>> getExtMsgControllerActs() const override { return connectionActs; }
    void afterTrajectory(const ActSource &source) override { afterTrajectories.append(source); }
    void setEngineState(EngineState s) override { state = s; }
    EngineState getEngineState() const override { return state; }
    EngineState getEngineStateBeforeMdi() const override { return stateBeforeMdi; }
    QString programWorkText() const override { return programWork; }
    // The work on the program the engine has under way, as the engine names it.
    QString programWork;

private:
    ActError::Code record(const char *name) { return record(QString::fromLatin1(name)); }
    ActError::Code record(const QString &name)
    {
        calls << name;
        return result;
    }
};

struct Fixture
{
    RecordingDelegate *delegate = new RecordingDelegate;
    ActManager manager{delegate};

    ActState state(ActType type, int index = 0) const { return manager.getActState(ActId(type, index)); }
};

const ActSource kRunButton(ActSourceType::mainWindowRunTrajButton, 0);
using enginetest::kMdiLine;
using enginetest::kScriptRun;

StopActSource stopBy(ActSource emitter, ActStopReason reason,
                     ActSource emitterStart = ActSource(ActSourceType::none, 0))
{
    return StopActSource(emitter, emitterStart, reason);
}

} // namespace

TEST(ActManager, OwnActsInTheirOrder)
{
    Fixture f;
    const QList<QSharedPointer<Act>> acts = f.manager.getOwnActs();
    ASSERT_EQ(acts.size(), 29);
    EXPECT_EQ(acts.first()->getActId(), ActId(ActType::probing));
    EXPECT_EQ(acts.at(4)->getActId(), ActId(ActType::jogContinous, 0));
    EXPECT_EQ(acts.at(15)->getActId(), ActId(ActType::parallelMove, 5));
    EXPECT_EQ(acts.at(16)->getActId(), ActId(ActType::autotuning, 0));
    EXPECT_EQ(acts.at(22)->getActId(), ActId(ActType::executeGCode));
    EXPECT_EQ(acts.at(24)->getActId(), ActId(ActType::startTrajectory));
    EXPECT_EQ(acts.last()->getActId(), ActId(ActType::editorScript));
    // An id with no act reads as idle and blocks nothing.
    EXPECT_EQ(f.state(ActType::pythonAction, 3), ActState::Idle);
}

// One running act, one requested act: blocked or not, in the direction the rules give.
TEST(ActManager, ConflictTable)
{
    const struct
    {
        ActId running;
        ActSource runningSource;
        ActId requested;
        ActSource requestedSource;
        ActError::Code expected;
    } cases[] = {
            // A program run blocks manual motions, not MDI (that is the planner's business).
            {ActId(ActType::startTrajectory), kRunButton, ActId(ActType::jogContinous, 0), kRunButton,
             ActError::ActionBlocked},
            {ActId(ActType::startTrajectory), kRunButton, ActId(ActType::homing), kRunButton, ActError::ActionBlocked},
            {ActId(ActType::startTrajectory), kRunButton, ActId(ActType::executeGCode), kMdiLine,
             ActError::PlannerInUse},
            {ActId(ActType::startTrajectory), kRunButton, ActId(ActType::executeGCode), kRunButton, ActError::Ok},
            {ActId(ActType::startTrajectory), kRunButton, ActId(ActType::parallelMove, 2), kRunButton, ActError::Ok},
            {ActId(ActType::startTrajectory), kRunButton, ActId(ActType::editorScript), kRunButton, ActError::Ok},
            // Conflicts hold in one direction only.
            {ActId(ActType::jogContinous, 1), kMdiLine, ActId(ActType::executeGCode), kMdiLine, ActError::Ok},
            {ActId(ActType::executeGCode), kMdiLine, ActId(ActType::jogContinous, 1), kMdiLine,
             ActError::ActionBlocked},
            // A continuous jog does not block the other axes' jogs; autotunings likewise.
            {ActId(ActType::jogContinous, 1), kMdiLine, ActId(ActType::jogContinous, 2), kMdiLine, ActError::Ok},
            {ActId(ActType::autotuning, 1), kMdiLine, ActId(ActType::autotuning, 3), kMdiLine, ActError::Ok},
            {ActId(ActType::autotuning, 1), kMdiLine, ActId(ActType::jogContinous, 3), kMdiLine,
             ActError::ActionBlocked},
            // Handwheel against the program and its Python actions.
            {ActId(ActType::mpg), kMdiLine, ActId(ActType::startTrajectory), kRunButton, ActError::ActionBlocked},
            {ActId(ActType::startTrajectoryPythonActions), kRunButton, ActId(ActType::mpg), kMdiLine,
             ActError::ActionBlocked},
            {ActId(ActType::homing), kMdiLine, ActId(ActType::runScript), kScriptRun, ActError::ActionBlocked},
            // The act itself busy: not blocked, but not idle.
            {ActId(ActType::probing), kMdiLine, ActId(ActType::probing), kMdiLine, ActError::ActionNotIdle},
            // Script and MDI share the planner only with their own source.
            {ActId(ActType::runScript), kScriptRun, ActId(ActType::executeGCode), kScriptRun, ActError::Ok},
            {ActId(ActType::runScript), kScriptRun, ActId(ActType::executeGCode), kMdiLine, ActError::PlannerInUse},
    };
    for (const auto &c : cases) {
        Fixture f;
        ASSERT_EQ(f.manager.startAct_SLOT(c.running, c.runningSource), ActError::Ok);
        QSignalSpy results(&f.manager, &ActManager::startActionResult_SIG);
        const ActError::Code got = f.manager.startAct_SLOT(c.requested, c.requestedSource);
        EXPECT_EQ(got, c.expected) << actIdText(c.running).toStdString() << " then "
                                   << actIdText(c.requested).toStdString();
        ASSERT_EQ(results.count(), 1);
        EXPECT_EQ(results.at(0).at(1).value<ActError::Code>(), c.expected);
        if (c.expected != ActError::Ok && c.running != c.requested) {
            EXPECT_EQ(f.manager.getActState(c.requested), ActState::Idle);
        }
    }
}

// While the engine rewrites the program's lists a run's start, from any source, is refused before
// anything of it begins: no start, no stop, no after-run step (whose macros a refused start that
// had begun would run); the refusal is shown and names the work. MDI lines and scripts, which do
// not run the program, start as before; once the work is over a run starts again.
TEST(ActManager, ARunsStartWhileTheProgramIsRewrittenIsRefusedBeforeItBegins)
{
    Fixture f;
    f.delegate->programWork = QStringLiteral("the program's load");
    QSignalSpy results(&f.manager, &ActManager::startActionResult_SIG);
    for (const ActSource &source : {kRunButton, kScriptRun, ActSource(ActSourceType::startTrajWindowRunButton, 0)}) {
        EXPECT_EQ(f.manager.startAct_SLOT(ActId(ActType::startTrajectory), source), ActError::PlannerInUse);
        EXPECT_EQ(f.manager.refusalPlannerUser(), QStringLiteral("the program's load"));
        EXPECT_EQ(f.state(ActType::startTrajectory), ActState::Idle);
    }
    EXPECT_TRUE(f.delegate->calls.isEmpty()) << f.delegate->calls.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(f.delegate->afterTrajectories.isEmpty());
    ASSERT_EQ(results.count(), 3);
    for (const QList<QVariant> &r : qAsConst(results))
        EXPECT_TRUE(r.at(3).toBool()) << "the refusal is shown";

    EXPECT_EQ(f.manager.startAct_SLOT(ActId(ActType::executeGCode), kMdiLine), ActError::Ok);
    f.manager.finished_SLOT(ActId(ActType::executeGCode));
    EXPECT_EQ(f.manager.startAct_SLOT(ActId(ActType::runScript), kScriptRun), ActError::Ok);
    f.manager.finished_SLOT(ActId(ActType::runScript));

    f.delegate->programWork.clear();
    f.delegate->calls.clear();
    EXPECT_EQ(f.manager.startAct_SLOT(ActId(ActType::startTrajectory), kRunButton), ActError::Ok);
    EXPECT_EQ(f.delegate->calls, QStringList{QStringLiteral("startTrajectory")});
}

TEST(ActManager, RefusedMdiRequestsAreAlwaysReported)
{
    // Blocked, planner in use, and the engine's own refusal: each one reaches the MDI
    // bookkeeping, so a requester waiting for its reply never hangs.
    Fixture f;
    ASSERT_EQ(f.manager.startAct_SLOT(ActId(ActType::homing), kMdiLine), ActError::Ok);
    EXPECT_EQ(f.manager.startAct_SLOT(ActId(ActType::executeGCode), kMdiLine), ActError::ActionBlocked);
    f.manager.finished_SLOT(ActId(ActType::homing));
    ASSERT_EQ(f.manager.startAct_SLOT(ActId(ActType::runScript), kScriptRun), ActError::Ok);
    EXPECT_EQ(f.manager.startAct_SLOT(ActId(ActType::executeGCode), kMdiLine), ActError::PlannerInUse);
    f.manager.finished_SLOT(ActId(ActType::runScript));
    f.delegate->result = ActError::GCodeSyntaxError;
    EXPECT_EQ(f.manager.startAct_SLOT(ActId(ActType::executeGCode), kMdiLine), ActError::GCodeSyntaxError);
    EXPECT_EQ(f.delegate->mdiReports,
              (QList<ActError::Code>{ActError::ActionBlocked, ActError::PlannerInUse, ActError::GCodeSyntaxError}));
    // The failed start ended the act.
    EXPECT_EQ(f.state(ActType::executeGCode), ActState::Idle);
}

TEST(ActManager, StopTrajectoryPythonActionsWaitForTheStartGroup)
{
    Fixture f;
    ASSERT_EQ(f.manager.startAct_SLOT(ActId(ActType::startTrajectoryPythonActions), kRunButton), ActError::Ok);
    QSignalSpy results(&f.manager, &ActManager::startActionResult_SIG);
    EXPECT_EQ(f.manager.startAct_SLOT(ActId(ActType::stopTrajectoryPythonActions), kRunButton),
              ActError::ActionBlocked);
    EXPECT_FALSE(results.at(0).at(3).toBool()); // no warning for a waiting request
    EXPECT_TRUE(f.manager.isStopTrajActWaiting());
    f.manager.finished_SLOT(ActId(ActType::startTrajectoryPythonActions));
    EXPECT_EQ(f.manager.startAct_SLOT(ActId(ActType::stopTrajectoryPythonActions), kRunButton), ActError::Ok);
    EXPECT_FALSE(f.manager.isStopTrajActWaiting());
}

// Which running acts a stop request selects.
TEST(ActManager, StopSelectionTable)
{
    const struct
    {
        ActId act;
        ActSource started;
        StopActSource stop;
        bool stops;
    } cases[] = {
            // Listed emitters and reasons.
            {ActId(ActType::startTrajectory), kRunButton,
             stopBy(ActSource(ActSourceType::mainWindowStopTrajButton, 0), ActStopReason::none), true},
            {ActId(ActType::startTrajectory), kRunButton,
             stopBy(ActSource(ActSourceType::mainWindowStopTrajButton, 1), ActStopReason::none), false},
            {ActId(ActType::parallelMove, 3), kScriptRun,
             stopBy(ActSource(ActSourceType::engine, 0), ActStopReason::engineStateChangedToEstop), true},
            {ActId(ActType::mpg), kMdiLine,
             stopBy(ActSource(ActSourceType::engine, 0), ActStopReason::engineStateChangedToEstop), false},
            {ActId(ActType::mpg), kMdiLine, stopBy(ActSource(ActSourceType::engine, 0), ActStopReason::mpgError), true},
            // The operator's stop (the trajectory stop buttons, and the script stop button, which
            // stands for them) stops the G-code of every source and a script's parallel moves;
            // the MDI line's macros by their source.
            {ActId(ActType::executeGCode), kMdiLine,
             stopBy(ActSource(ActSourceType::scriptsEditorStopTrajButton, 0), ActStopReason::none), true},
            {ActId(ActType::executeGCode), kMdiLine,
             stopBy(ActSource(ActSourceType::python, 4), ActStopReason::stopButtonFromScript), true},
            {ActId(ActType::runScript), kMdiLine,
             stopBy(ActSource(ActSourceType::mainWindowStopTrajButton, 0), ActStopReason::none), true},
            {ActId(ActType::executeGCode), kScriptRun,
             stopBy(ActSource(ActSourceType::mainWindowStopTrajButton, 0), ActStopReason::none), true},
            {ActId(ActType::executeGCode), ActSource(ActSourceType::pyAction, 2),
             stopBy(ActSource(ActSourceType::scriptsEditorStopTrajButton, 0), ActStopReason::none), true},
            {ActId(ActType::executeGCode), ActSource(ActSourceType::externalProgram, 5),
             stopBy(ActSource(ActSourceType::engineWrapper, 0), ActStopReason::stopButtonFromScript), true},
            {ActId(ActType::parallelMove, 3), kScriptRun,
             stopBy(ActSource(ActSourceType::mainWindowStopTrajButton, 0), ActStopReason::none), true},
            {ActId(ActType::parallelMove, 0), ActSource(ActSourceType::externalProgram, 5),
             stopBy(ActSource(ActSourceType::engineWrapper, 0), ActStopReason::stopButtonFromScript), true},
            // Not the handwheel, which the operator's hand moves.
            {ActId(ActType::mpg), ActSource(ActSourceType::mpgController, 0),
             stopBy(ActSource(ActSourceType::mainWindowStopTrajButton, 0), ActStopReason::none), false},
            // A script's own trajectory stop stops no G-code, its own or another's.
            {ActId(ActType::executeGCode), kScriptRun,
             stopBy(ActSource(ActSourceType::engineWrapper, 0), ActStopReason::stopTrajectoryFromScript, kScriptRun),
             false},
            {ActId(ActType::executeGCode), kMdiLine,
             stopBy(ActSource(ActSourceType::engineWrapper, 0), ActStopReason::stopTrajectoryFromScript, kScriptRun),
             false},
            // Same start source: the stop cascades to acts of the emitter's source.
            {ActId(ActType::executeGCode), kScriptRun,
             stopBy(ActSource(ActSourceType::actManager, 0), ActStopReason::none, kScriptRun), true},
            // ... but never for the script trajectory stops.
            {ActId(ActType::executeGCode), kScriptRun,
             stopBy(ActSource(ActSourceType::actManager, 0), ActStopReason::finishTrajectoryFromScript, kScriptRun),
             false},
            // Same script owner.
            {ActId(ActType::executeGCode), ActSource(ActSourceType::pyAction, 2),
             stopBy(ActSource(ActSourceType::pyAction, 2), ActStopReason::none), true},
            {ActId(ActType::executeGCode), ActSource(ActSourceType::pyAction, 2),
             stopBy(ActSource(ActSourceType::pyAction, 3), ActStopReason::none), false},
    };
    for (const auto &c : cases) {
        // The act manager's own rules for the act.
        Fixture f;
        for (const QSharedPointer<Act> &a : f.manager.getOwnActs()) {
            if (a->getActId() == c.act) {
                a->setStartSource(c.started);
                EXPECT_EQ(ActManager::shouldStop(*a, c.stop), c.stops)
                        << actIdText(c.act).toStdString() << " / " << stopActSourceText(c.stop).toStdString();
            }
        }
    }
}

// The operator's stop of a script's G-code ends the move and the macro it runs (acts of the same
// source) but not the script itself, a script connection or a Python action, which hears that its
// move was stopped and goes on. A Python action that the stop buttons stop by its setting is
// stopped all the same, and the operator's stop of a run that a script started still ends that
// script's connection with the run.
TEST(ActManager, OperatorStopOfAScriptsMoveLeavesTheScriptRunning)
{
    const StopActSource operatorStops[] = {
            stopBy(ActSource(ActSourceType::mainWindowStopTrajButton, 0), ActStopReason::none),
            stopBy(ActSource(ActSourceType::scriptsEditorStopTrajButton, 0), ActStopReason::none),
            stopBy(ActSource(ActSourceType::engineWrapper, 0), ActStopReason::stopButtonFromScript),
    };
    const struct
    {
        ActId script;
        ActSource source;
        QString stopCall;
    } scripts[] = {
            {ActId(ActType::externalProgram, 5), ActSource(ActSourceType::externalProgram, 5),
             QStringLiteral("stopExternalProgram5")},
            {ActId(ActType::pythonAction, 2), ActSource(ActSourceType::pyAction, 2),
             QStringLiteral("stopPythonAction2")},
    };
    for (const auto &script : scripts) {
        for (const StopActSource &stop : operatorStops) {
            const std::string what
                    = actIdText(script.script).toStdString() + " / " + stopActSourceText(stop).toStdString();
            Fixture f;
            auto own = QSharedPointer<Act>::create(script.script);
            own->setStartSource(script.source);
            own->setState(ActState::Run, QStringLiteral("script"));
            (script.script.type == ActType::pythonAction ? f.delegate->actionActs : f.delegate->connectionActs) << own;
            ASSERT_EQ(f.manager.startAct_SLOT(ActId(ActType::executeGCode), script.source), ActError::Ok);
            ASSERT_EQ(f.manager.startAct_SLOT(ActId(ActType::runScript), script.source, QStringLiteral("m6")),
                      ActError::Ok);
            f.delegate->state = MDI;
            f.manager.stopAct_SLOT(stop);
            EXPECT_TRUE(f.delegate->calls.contains(QStringLiteral("stopMdiExec"))) << what;
            EXPECT_TRUE(f.delegate->calls.contains(QStringLiteral("stopScript"))) << what << ": the move's macro";
            EXPECT_FALSE(f.delegate->calls.contains(script.stopCall)) << what;
            EXPECT_EQ(own->getState(), ActState::Run) << what;
            EXPECT_EQ(f.state(ActType::executeGCode), ActState::Idle) << what;
            EXPECT_EQ(f.state(ActType::runScript), ActState::Idle) << what;
            EXPECT_EQ(f.delegate->state, Idle) << what;
        }
    }

    // A Python action stopped by the stop buttons by its setting.
    {
        Fixture f;
        auto own = QSharedPointer<Act>::create(ActId(ActType::pythonAction, 2));
        own->setStartSource(ActSource(ActSourceType::pyAction, 2));
        own->addStopEmitter(ActSource(ActSourceType::mainWindowStopTrajButton, 0));
        own->setState(ActState::Run, QStringLiteral("script"));
        f.delegate->actionActs << own;
        ASSERT_EQ(f.manager.startAct_SLOT(ActId(ActType::executeGCode), ActSource(ActSourceType::pyAction, 2)),
                  ActError::Ok);
        f.manager.stopAct_SLOT(operatorStops[0]);
        EXPECT_TRUE(f.delegate->calls.contains(QStringLiteral("stopMdiExec")));
        EXPECT_TRUE(f.delegate->calls.contains(QStringLiteral("stopPythonAction2")));
    }
    // A run started by a script connection ends with the connection, also while the run's own
    // G-code (a macro's move) runs, whose stop comes first.
    for (bool withMdi : {false, true}) {
        Fixture f;
        const ActSource connection(ActSourceType::externalProgram, 5);
        auto own = QSharedPointer<Act>::create(ActId(ActType::externalProgram, 5));
        own->setStartSource(connection);
        own->setState(ActState::Run, QStringLiteral("script"));
        f.delegate->connectionActs << own;
        ASSERT_EQ(f.manager.startAct_SLOT(ActId(ActType::startTrajectory), connection), ActError::Ok);
        if (withMdi) {
            ASSERT_EQ(f.manager.startAct_SLOT(ActId(ActType::executeGCode), connection), ActError::Ok);
        }
        f.delegate->state = Trajectory;
        f.manager.stopAct_SLOT(operatorStops[0]);
        EXPECT_EQ(f.delegate->calls.contains(QStringLiteral("stopMdiExec")), withMdi);
        EXPECT_TRUE(f.delegate->calls.contains(QStringLiteral("stopTrajectory"))) << withMdi;
        EXPECT_TRUE(f.delegate->calls.contains(QStringLiteral("stopExternalProgram5"))) << withMdi;
    }
    // A script's parallel move.
    {
        Fixture f;
        ASSERT_EQ(
                f.manager.startAct_SLOT(ActId(ActType::parallelMove, 3), ActSource(ActSourceType::externalProgram, 5)),
                ActError::Ok);
        f.manager.stopAct_SLOT(operatorStops[2]);
        EXPECT_TRUE(f.delegate->calls.contains(QStringLiteral("stopParallelMove3")));
        EXPECT_EQ(f.state(ActType::parallelMove, 3), ActState::Idle);
    }
}

// Each stop of the run's act is recorded with how the run ended, as the after-run step is told,
// and with what stopped it.
TEST(ActManager, RecordsHowEachRunEnded)
{
    Fixture f;
    EXPECT_EQ(f.manager.lastRunEnd().count, 0);
    EXPECT_EQ(f.manager.lastRunEnd().how, ActSourceType::none);
    const struct
    {
        StopActSource stop;
        ActSourceType how;
    } runs[] = {
            {stopBy(ActSource(ActSourceType::engine, 0), ActStopReason::trajectoryFinished, kRunButton),
             ActSourceType::trajectoryFinished},
            {stopBy(ActSource(ActSourceType::mainWindowStopTrajButton, 0), ActStopReason::none),
             ActSourceType::trajectoryStopped},
            {stopBy(ActSource(ActSourceType::engineWrapper, 0), ActStopReason::simpleStopTrajectoryFromScript,
                    kScriptRun),
             ActSourceType::trajectorySimpleStopped},
            {stopBy(ActSource(ActSourceType::engineWrapper, 0), ActStopReason::finishTrajectoryFromScript, kScriptRun),
             ActSourceType::trajectoryFinished},
            {stopBy(ActSource(ActSourceType::engine, 0), ActStopReason::engineStateChangedToEstop),
             ActSourceType::trajectoryStopped},
            {stopBy(ActSource(ActSourceType::actManager, 0), ActStopReason::startActConditionsError, kRunButton),
             ActSourceType::trajectoryStopped},
    };
    int ended = 0;
    for (const auto &run : runs) {
        ASSERT_EQ(f.manager.startAct_SLOT(ActId(ActType::startTrajectory), kRunButton), ActError::Ok);
        f.delegate->state = Trajectory;
        f.manager.stopAct_SLOT(run.stop);
        ++ended;
        EXPECT_EQ(f.manager.lastRunEnd().count, ended) << stopActSourceText(run.stop).toStdString();
        EXPECT_EQ(f.manager.lastRunEnd().how, run.how) << stopActSourceText(run.stop).toStdString();
        ActSourceType emitter = ActSourceType::none;
        ActStopReason reason = ActStopReason::none;
        EXPECT_EQ(f.manager.lastRunEnd(&emitter, &reason).count, ended);
        EXPECT_EQ(emitter, run.stop.stopEmitter.type) << stopActSourceText(run.stop).toStdString();
        EXPECT_EQ(reason, run.stop.reason) << stopActSourceText(run.stop).toStdString();
        EXPECT_EQ(f.state(ActType::startTrajectory), ActState::Idle);
    }
    // A stop that finds no run records nothing.
    f.manager.stopAct_SLOT(stopBy(ActSource(ActSourceType::mainWindowStopTrajButton, 0), ActStopReason::none));
    EXPECT_EQ(f.manager.lastRunEnd().count, ended);
    EXPECT_EQ(f.manager.lastRunEnd().how, ActSourceType::trajectoryStopped);
}

TEST(ActManager, EndOfProgramRestoresIdleAndRunsTheAfterStepOnce)
{
    Fixture f;
    ASSERT_EQ(f.manager.startAct_SLOT(ActId(ActType::startTrajectory), kRunButton), ActError::Ok);
    ASSERT_EQ(f.manager.startAct_SLOT(ActId(ActType::executeGCode), kRunButton), ActError::Ok);
    f.delegate->state = Trajectory;
    f.manager.stopAct_SLOT(stopBy(ActSource(ActSourceType::trajectoryManager, 0), ActStopReason::trajectoryFinished));
    EXPECT_EQ(f.delegate->state, Idle);
    EXPECT_EQ(f.state(ActType::startTrajectory), ActState::Idle);
    EXPECT_EQ(f.state(ActType::executeGCode), ActState::Idle); // listed emitter trajectoryManager
    EXPECT_EQ(f.delegate->afterTrajectories, QList<ActSource>{ActSource(ActSourceType::trajectoryFinished, 0)});
    EXPECT_EQ(f.delegate->calls.count(QStringLiteral("stopTrajectory")), 1);
    EXPECT_EQ(f.manager.getStopActLevel(), 0);
}

TEST(ActManager, StopButtonDuringARunGivesTheStoppedAfterStep)
{
    Fixture f;
    ASSERT_EQ(f.manager.startAct_SLOT(ActId(ActType::startTrajectory), kRunButton), ActError::Ok);
    f.delegate->state = Trajectory;
    f.manager.stopAct_SLOT(stopBy(ActSource(ActSourceType::mainWindowStopTrajButton, 0), ActStopReason::none));
    EXPECT_EQ(f.delegate->state, Idle);
    EXPECT_EQ(f.delegate->afterTrajectories, QList<ActSource>{ActSource(ActSourceType::trajectoryStopped, 0)});
    // A second stop finds nothing running.
    f.manager.stopAct_SLOT(stopBy(ActSource(ActSourceType::mainWindowStopTrajButton, 0), ActStopReason::none));
    EXPECT_EQ(f.delegate->afterTrajectories.size(), 1);
}

TEST(ActManager, StoppedMdiReturnsToTheStateBeforeIt)
{
    for (EngineState before : {Idle, EStop}) {
        Fixture f;
        ASSERT_EQ(f.manager.startAct_SLOT(ActId(ActType::executeGCode), kMdiLine), ActError::Ok);
        f.manager.incActExecCnt(ActId(ActType::executeGCode));
        f.delegate->state = MDI;
        f.delegate->stateBeforeMdi = before;
        f.manager.stopAct_SLOT(stopBy(ActSource(ActSourceType::mainWindowStopTrajButton, 0), ActStopReason::none));
        EXPECT_EQ(f.delegate->state, before);
        EXPECT_TRUE(f.delegate->calls.contains(QStringLiteral("stopMdiExec")));
        // Still counted as one open level: stays Stopping until the level closes.
        EXPECT_EQ(f.state(ActType::executeGCode), ActState::Stopping);
        f.manager.decActExecCnt(ActId(ActType::executeGCode));
        f.manager.finished_SLOT(ActId(ActType::executeGCode));
        EXPECT_EQ(f.state(ActType::executeGCode), ActState::Idle);
    }
}

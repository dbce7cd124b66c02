// The planner on a machine at rest, Idle with its program loaded: the operator's Start and an MDI
// line while the program's own work still holds it (the program-time calculation that a load
// starts; the spindle- and coolant-off macros of a run's end, for which a Start waits and says
// so), a Start while a load or a rewind rewrites the program (refused at once, never kept), and
// the refusal that names the holder when something the operator started holds it. The whole
// engine on its simulator.
#include "enginerig.h"

#include "engine/actmanager.h"
#include "scripting/pythonmodules.h"
#include "scripting/scripttestutil.h"
#include "support/holdgate.h"
#include "tester/tester.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace enginetest;

namespace {

const QString kPlannerInUse = QStringLiteral("Another operation use planner");

// A connected, configured and enabled machine, Idle, and what the engine tells the test.
class PlannerUseMachine
{
public:
    PlannerUseMachine()
    {
        QObject::connect(rig.engine.get(), &Engine::mdiFinished_SIG, &m_receiver,
                         [this](int number, EngineError::Code code) { mdiAnswers << qMakePair(number, int(code)); });
        QObject::connect(rig.engine.get(), &Engine::generatingTestPointsStarted_SIG, &m_receiver,
                         [this](TestType type) { testsStarted << int(type); });
        QObject::connect(rig.engine.get(), &Engine::generatingTestPointsFinished_SIG, &m_receiver,
                         [this](TestType type, bool stopped) { testsFinished << qMakePair(int(type), stopped); });
        QObject::connect(rig.engine.get(), &Engine::startWaitChanged_SIG, &m_receiver,
                         [this](int reason) { startWaits << reason; });
        QObject::connect(rig.engine.get(), &Engine::startTrajectoryAnswer_SIG, &m_receiver,
                         [this](int number) { scriptStartAnswers << number; });
    }

    // Says which step failed and what the engine warned of on the way.
    testing::AssertionResult ready()
    {
        const auto failed = [this](const char *step) {
            return testing::AssertionFailure()
                   << step << "; warnings: " << rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
        };
        if (!rig.connect())
            return failed("connect");
        if (!rig.configureMachine())
            return failed("configure");
        const int enabled = rig.enable();
        if (enabled != int(EngineError::NoError))
            return failed("enable") << " (answered " << enabled << ")";
        if (!rig.waitState(Idle))
            return failed("Idle");
        return testing::AssertionSuccess();
    }

    // The screen's Start and Stop, and the MDI line's request.
    void pressStart() { QMetaObject::invokeMethod(rig.engine.get(), "startTrajFromGUI_SLOT", Qt::QueuedConnection); }
    void pressStop() { QMetaObject::invokeMethod(rig.engine.get(), "stopTrajFromGUI_SLOT", Qt::QueuedConnection); }
    void mdi(const QString &line, int number) { Q_EMIT rig.engine->executeGCodes_SIG({line}, number, kMdiLine); }
    // Returns once the engine thread has taken every request sent before (its queue is in order),
    // also while it waits in a local event loop; the engine's reports sent meanwhile are here then.
    void takenByTheEngine()
    {
        QMetaObject::invokeMethod(
                rig.engine.get(), [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    }
    template<typename F>
    auto inEngine(F f)
    {
        decltype(f()) result{};
        QMetaObject::invokeMethod(
                rig.engine.get(), [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }
    QStringList refusals() const { return rig.rec.warnings.filter(kPlannerInUse); }
    // Starts and MDI lines waiting for the after-run step or the screen module.
    int waiting()
    {
        return inEngine([&] { return rig.engine->waitingStartCount(); });
    }

    int answerOf(int number) const
    {
        for (const auto &a : mdiAnswers)
            if (a.first == number)
                return a.second;
        return -1;
    }

    // What the engine announced a run start waits for besides the start's own work (the after-run
    // step, the screen module): a start's own waits (its rebuild, the time calculation's stop, its
    // start code) are told when they last half a second, which a busy machine may make them.
    QList<int> waitsForOthers() const
    {
        QList<int> told;
        for (int reason : startWaits) {
            if (reason >= int(Engine::StartWaitsForRebuild))
                continue;
            if (reason == int(Engine::NoStartWait) && (told.isEmpty() || told.last() == int(Engine::NoStartWait)))
                continue;
            told << reason;
        }
        return told;
    }

    EngineRig rig;
    QList<QPair<int, int>> mdiAnswers;
    // What the engine announced a waiting run start waits for (Engine::StartWaitReason).
    QList<int> startWaits;
    QList<int> scriptStartAnswers;
    QList<int> testsStarted;
    QList<QPair<int, bool>> testsFinished;

private:
    QObject m_receiver;
};

// Short moves at 1 mm/s: a program-time calculation that takes many steps and long.
QByteArray longProgram()
{
    QByteArray text = "G21 G90\n";
    for (int i = 0; i < 3000; ++i)
        text += "G1 X" + QByteArray::number(i % 2) + " Y" + QByteArray::number(i * 0.001, 'f', 3) + " F60\n";
    return text;
}

} // namespace

// The program-time calculation that a load starts holds the program's segments while it runs. A
// Start that comes meanwhile stops it at its next step and runs; the calculation is made again.
// Held where it has taken the segments but not yet marked itself running, while the Start looks at
// it (and sees it idle), it still gives way: it runs no step while the Start waits for the
// segments. An MDI line needs none of it and runs beside it.
TEST(EnginePlannerUse, TheTimeCalculationGivesWayToAStartAndLeavesAnMdiLineAlone)
{
    const struct
    {
        const char *name;
        bool heldAsItBegins; // else held after its first step
        bool mdi;            // else the screen's Start
    } rows[] = {
            {"a running calculation, Start", false, false},
            {"a calculation taking the program as the Start looks, Start", true, false},
            {"a running calculation, MDI line", false, true},
            {"a calculation taking the program, MDI line", true, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PlannerUseMachine m;
        ASSERT_TRUE(m.ready());
        Tester *tester = m.rig.engine->getTester();
        ASSERT_NE(tester, nullptr);
        auto held = std::make_unique<testutil::HoldGate>(row.heldAsItBegins ? tester->startHoldPoint()
                                                                            : tester->stepHoldPoint());
        // Steps the calculation takes while a writer waits for the program.
        std::atomic<int> stepsWhileWaitedFor{0};
        if (row.heldAsItBegins) {
            tester->stepHoldPoint().set([&] {
                if (tester->programGuard().writers.load() > 0)
                    ++stepsWhileWaitedFor;
            });
        }
        const auto clearObserver = qScopeGuard([&] {
            held->release();
            if (row.heldAsItBegins)
                tester->stepHoldPoint().clear();
        });
        ASSERT_TRUE(m.rig.load(longProgram()));
        ASSERT_TRUE(held->waitHeld(60000)) << "the calculation after the load";

        if (row.mdi) {
            m.mdi(QStringLiteral("G91 G1 Z0.5 F600"), 7);
            ASSERT_TRUE(testutil::waitUntil([&] { return m.answerOf(7) != -1 && m.rig.engine->getState() == Idle; },
                                            60000));
            // A start the start rule refused (no fresh position report) is answered as stopped: the
            // warnings name it.
            EXPECT_EQ(m.answerOf(7), int(EngineError::NoError))
                    << m.rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(testutil::waitUntil([&] { return m.rig.standsAt(Vector6(0, 0, 0.5, 0, 0, 0), 1e-4); }, 30000));
            EXPECT_TRUE(held->isHeld()) << "the MDI line neither waited for the calculation nor stopped it";
            EXPECT_EQ(tester->getState(), row.heldAsItBegins ? Tester::NotGenerating : Tester::Generating);
            EXPECT_TRUE(m.refusals().isEmpty()) << m.refusals().join(QStringLiteral(" | ")).toStdString();
            continue;
        }

        if (row.heldAsItBegins) {
            // The Start finds the program taken by a calculation not yet running (its request to
            // stop finds nothing to stop), and waits for the program only once the calculation has
            // gone on.
            testutil::HoldGate looked(m.rig.engine->testerOffHoldPoint());
            m.pressStart();
            ASSERT_TRUE(looked.waitHeld(60000));
            EXPECT_EQ(tester->getState(), Tester::NotGenerating);
            held->release();
            ASSERT_TRUE(testutil::waitUntil([&] { return tester->getState() != Tester::NotGenerating; }, 30000)
                        || !m.testsFinished.isEmpty());
            looked.release();
        } else {
            m.pressStart();
            // The Start has asked the running calculation to stop; it goes on to its next step.
            ASSERT_TRUE(testutil::waitUntil([&] { return tester->getState() == Tester::StoppingGeneration; }, 60000));
            held->release();
        }
        ASSERT_TRUE(testutil::waitUntil(
                [&] { return m.rig.engine->getState() == Trajectory || !m.refusals().isEmpty(); }, 60000));
        EXPECT_TRUE(m.refusals().isEmpty()) << m.refusals().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(m.rig.engine->getState(), Trajectory);
        EXPECT_EQ(stepsWhileWaitedFor.load(), 0);
        ASSERT_TRUE(testutil::waitUntil([&] { return m.testsFinished.contains(qMakePair(1, true)); }, 30000))
                << "the calculation the Start met ended as stopped";
        // The calculation is made again, for the program as the run has it.
        EXPECT_TRUE(testutil::waitUntil([&] { return m.testsStarted.count(1) >= 2; }, 30000));
        m.pressStop();
        ASSERT_TRUE(m.rig.waitState(Idle, 60000));
    }
}

// A Start waits for its own work: the rebuild of the program from its line and, before that, the
// program-time calculation's end (the calculation holds the program's segments). On a busy
// computer that takes seconds while the machine stays Idle: the Start says what it waits for
// once it has waited half a second, a second press meanwhile is that Start again (no refusal of
// the press, no second run), the Stop cancels it (the notice goes, nothing runs), and without a
// Stop the machine starts once the work is done.
TEST(EnginePlannerUse, AStartThatWaitsForItsOwnWorkSaysSoAndASecondPressIsTheSameStart)
{
    const struct
    {
        const char *name;
        bool timeCalculation; // else the Start's rebuild is held
        bool stop;
    } rows[] = {
            {"its rebuild, runs", false, false},
            {"its rebuild, Stop", false, true},
            {"the time calculation, runs", true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PlannerUseMachine m;
        ASSERT_TRUE(m.ready());
        Tester *tester = m.rig.engine->getTester();
        ASSERT_NE(tester, nullptr);
        std::unique_ptr<testutil::HoldGate> held;
        if (row.timeCalculation) {
            held = std::make_unique<testutil::HoldGate>(tester->stepHoldPoint());
            ASSERT_TRUE(m.rig.load(longProgram()));
            ASSERT_TRUE(held->waitHeld(60000)) << "the calculation after the load";
        } else {
            ASSERT_TRUE(m.rig.load("G21 G91\nG1 X1 F600\n"));
            ASSERT_TRUE(m.rig.programWorkDone());
            held = std::make_unique<testutil::HoldGate>(m.rig.engine->programTaskHoldPoint());
        }
        const auto letGo = qScopeGuard([&] { held->release(); });
        const int reason
                = row.timeCalculation ? int(Engine::StartWaitsForTimeCalculation) : int(Engine::StartWaitsForRebuild);
        // Refusals of a press (a Stop's end of the waiting Start is told as stopped, as for any
        // start the operator stops).
        const auto canNotBeExecuted = [&] {
            QStringList refused;
            for (const QString &w : m.rig.rec.warnings.filter(QStringLiteral("can't be executed"))) {
                if (!(row.stop && w.endsWith(QStringLiteral("Error: Action stopped"))))
                    refused << w;
            }
            return refused;
        };
        m.rig.rec.states.clear();
        m.startWaits.clear();
        m.pressStart();
        if (!row.timeCalculation) {
            ASSERT_TRUE(held->waitHeld(60000)) << "the Start's rebuild";
        }
        ASSERT_TRUE(testutil::waitUntil([&] { return m.startWaits.contains(reason); }, 60000));
        EXPECT_EQ(m.rig.engine->getState(), Idle);
        m.pressStart();
        m.takenByTheEngine();
        EXPECT_TRUE(canNotBeExecuted().isEmpty()) << canNotBeExecuted().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(m.startWaits.last(), reason) << "the notice stays while the Start waits";
        if (row.stop) {
            m.pressStop();
            ASSERT_TRUE(testutil::waitUntil([&] { return m.startWaits.last() == int(Engine::NoStartWait); }, 60000))
                    << "the notice goes with the Stop, the work still under way";
        }
        held->release();
        if (row.stop) {
            ASSERT_TRUE(testutil::waitUntil([&] { return m.rig.programWorkDone(); }, 60000));
            m.takenByTheEngine();
            EXPECT_FALSE(m.rig.rec.states.contains(int(Trajectory))) << "the cancelled Start ran";
        } else {
            ASSERT_TRUE(testutil::waitUntil([&] { return m.rig.rec.states.contains(int(Trajectory)); }, 60000))
                    << m.rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
            // No notice once the machine moves.
            EXPECT_EQ(m.startWaits.last(), int(Engine::NoStartWait));
            m.pressStop();
            ASSERT_TRUE(m.rig.waitState(Idle, 60000));
            m.takenByTheEngine();
            EXPECT_EQ(m.rig.rec.states.count(int(Trajectory)), 1) << "the second press ran the program again";
        }
        EXPECT_TRUE(canNotBeExecuted().isEmpty()) << canNotBeExecuted().join(QStringLiteral(" | ")).toStdString();
    }
}

// On a busy computer the program-time calculation at a low priority reaches its next step late:
// a script's load and a script's Start wait for it to give the program up, however long that
// takes (here longer than the ten seconds after which they used to give up with "the program
// could not be loaded" and a planner in use), and then load and run.
TEST(EnginePlannerUse, ALoadAndAStartWaitForATimeCalculationThatEndsLate)
{
    constexpr int kHeldMs = 11000;
    for (const bool load : {true, false}) {
        SCOPED_TRACE(load ? "a load" : "a script's Start");
        PlannerUseMachine m;
        ASSERT_TRUE(m.ready());
        Tester *tester = m.rig.engine->getTester();
        ASSERT_NE(tester, nullptr);
        auto held = std::make_unique<testutil::HoldGate>(tester->stepHoldPoint());
        const auto letGo = qScopeGuard([&] { held->release(); });
        ASSERT_TRUE(m.rig.load(longProgram()));
        ASSERT_TRUE(held->waitHeld(60000)) << "the calculation after the load";
        std::atomic<bool> waiting{false};
        m.rig.engine->testerOffHoldPoint().set([&] { waiting = true; });
        const auto clearHook = qScopeGuard([&] { m.rig.engine->testerOffHoldPoint().clear(); });
        QTemporaryDir dir;
        const QString second = QDir(dir.path()).filePath(QStringLiteral("second.ngc"));
        ASSERT_TRUE(testutil::writeFile(second, "G21 G91\nG1 Y2 F600\n"));
        m.rig.rec.states.clear();
        if (load)
            Q_EMIT m.rig.engine->loadGCodeFile_SIG(second);
        else
            Q_EMIT m.rig.engine->startTrajectory_SIG(kScriptRun);
        ASSERT_TRUE(testutil::waitUntil([&] { return waiting.load(); }, 60000));
        QElapsedTimer heldFor;
        heldFor.start();
        while (heldFor.elapsed() < kHeldMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        EXPECT_TRUE(m.rig.rec.warnings.isEmpty()) << m.rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(m.rig.rec.states.contains(int(Trajectory)));
        held->release();
        if (load) {
            ASSERT_TRUE(testutil::waitUntil([&] { return m.rig.rec.loadedFiles.contains(second); }, 60000))
                    << m.rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(m.rig.engine->isGCodeFileLoaded());
        } else {
            ASSERT_TRUE(testutil::waitUntil([&] { return m.rig.rec.states.contains(int(Trajectory)); }, 60000))
                    << m.rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(m.startWaits.contains(int(Engine::StartWaitsForTimeCalculation)));
            Q_EMIT m.rig.engine->stopTrajectory_SIG(kScriptStop);
            ASSERT_TRUE(m.rig.waitState(Idle, 60000));
        }
        EXPECT_TRUE(m.rig.rec.warnings.isEmpty()) << m.rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
    }
}

namespace {

// The engine's scripts on python3 and a profile whose spindle-off macro holds the run's end for
// as long as the test wants: it marks that it runs, waits for a file, and marks its end; the
// coolant-off macro marks its run.
class AfterRunMacros
{
public:
    bool prepare(const QString &python)
    {
        const QDir folder(m_dir.path());
        running = folder.filePath(QStringLiteral("m5.running"));
        release = folder.filePath(QStringLiteral("m5.release"));
        marks = folder.filePath(QStringLiteral("marks.txt"));
        const QString m5 = QStringLiteral("import os, time\n"
                                          "open(r'%1', 'w').write('1')\n"
                                          "while not os.path.exists(r'%2'):\n"
                                          "    time.sleep(0.02)\n"
                                          "os.remove(r'%2')\n"
                                          "open(r'%3', 'a').write('M5 ')\n")
                                   .arg(running, release, marks);
        const QString m9 = QStringLiteral("open(r'%1', 'a').write('M9 ')\n").arg(marks);
        return QDir().mkpath(QFileInfo(pythonInstallationPathFile()).path())
               && testutil::writeFile(pythonInstallationPathFile(), python.toUtf8() + "\n")
               && guardPythonModules(profileScriptsDir()) && testutil::writeFile(macroScriptPath(5), m5.toUtf8())
               && testutil::writeFile(macroScriptPath(9), m9.toUtf8());
    }
    // The spindle-off macro of the run's end runs and waits; let it go on.
    bool holding() const { return QFileInfo::exists(running); }
    void letGo()
    {
        QFile::remove(running);
        testutil::writeFile(release, "1");
    }
    QByteArray marked() const { return testutil::readFile(marks); }

    QString running;
    QString release;
    QString marks;

private:
    QTemporaryDir m_dir;
};

} // namespace

// Right after a run its spindle- and coolant-off macros hold the planner, the machine Idle: a
// Start or an MDI line then waits for them (they switch the spindle and the coolant off, and are
// not cut short) and runs after them, refused for nothing; a waiting Start is announced for as
// long as it waits, an MDI line is not. The operator's Stop meanwhile drops what waits, an MDI
// line answered as stopped. A Rewind or a load that begins while a Start waits would change what
// it runs: the Start is refused then, told once, and never runs.
TEST(EnginePlannerUse, AStartOrAnMdiLineRightAfterARunWaitsForItsMacrosAndRuns)
{
    // The engine's script host takes a free port, never the product's.
    qputenv("KESTRIN_SCRIPT_PORT", "0");
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed";
    enum class Then { Runs, Stop, Rewind, Load };
    const struct
    {
        const char *name;
        bool mdi; // else the screen's Start
        Then then;
    } rows[] = {
            {"Start", false, Then::Runs},
            {"MDI line", true, Then::Runs},
            {"Start, then Stop", false, Then::Stop},
            {"MDI line, then Stop", true, Then::Stop},
            {"Start, then Rewind", false, Then::Rewind},
            {"Start, then a load", false, Then::Load},
    };
    const QString waitWord = QStringLiteral("Error: ") + kPlannerInUse + QStringLiteral("\nThe planner is used by: ");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PlannerUseMachine m;
        AfterRunMacros macros;
        ASSERT_TRUE(macros.prepare(python));
        ASSERT_TRUE(m.ready());
        // Each run moves X by 1.
        ASSERT_TRUE(m.rig.load("G21 G91\nG1 X1 F600\n"));
        const auto letGo = qScopeGuard([&] { macros.letGo(); });
        QTemporaryDir dir;
        const QString second = QDir(dir.path()).filePath(QStringLiteral("second.ngc"));
        ASSERT_TRUE(testutil::writeFile(second, "G21 G91\nG1 Y2 F600\n"));

        m.pressStart();
        ASSERT_TRUE(testutil::waitUntil([&] { return macros.holding(); }, 60000)) << "the run's spindle-off macro";
        ASSERT_EQ(m.rig.engine->getState(), Idle);
        ASSERT_TRUE(testutil::waitUntil([&] { return m.rig.standsAt(Vector6(1, 0, 0, 0, 0, 0), 1e-4); }, 30000));
        m.rig.rec.states.clear();
        if (row.mdi) {
            m.mdi(QStringLiteral("G91 G1 Y0.5 F600"), 11);
        } else {
            // The run left its last line the actual one: Rewind, then Start once the rewind's
            // rebuild has ended, as the operator does.
            ASSERT_TRUE(m.rig.rewind());
            m.pressStart();
        }
        // Taken, and waiting: not refused, not started; a Start says what it waits for.
        ASSERT_TRUE(testutil::waitUntil([&] { return m.waiting() == 1 || !m.refusals().isEmpty(); }, 60000));
        EXPECT_TRUE(m.refusals().isEmpty()) << m.refusals().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(m.answerOf(11), -1);
        EXPECT_FALSE(m.rig.rec.states.contains(int(Trajectory)) || m.rig.rec.states.contains(int(MDI)));
        if (row.mdi) {
            m.takenByTheEngine();
            EXPECT_TRUE(m.waitsForOthers().isEmpty());
        } else {
            ASSERT_TRUE(testutil::waitUntil([&] { return !m.waitsForOthers().isEmpty(); }, 30000));
            EXPECT_EQ(m.waitsForOthers(), QList<int>{int(Engine::StartWaitsForAfterRunStep)});
        }
        if (row.then == Then::Stop) {
            m.pressStop();
            ASSERT_TRUE(testutil::waitUntil([&] { return m.waiting() == 0; }, 60000));
        } else if (row.then == Then::Rewind) {
            Q_EMIT m.rig.engine->rewindTrajectory_SIG();
        } else if (row.then == Then::Load) {
            Q_EMIT m.rig.engine->loadGCodeFile_SIG(second);
        }
        if (row.then == Then::Rewind || row.then == Then::Load) {
            // Refused as the work begins, while the macros still hold the planner.
            ASSERT_TRUE(testutil::waitUntil([&] { return !m.refusals().isEmpty(); }, 60000));
            EXPECT_EQ(m.waiting(), 0);
            EXPECT_TRUE(macros.holding());
            const QString work = row.then == Then::Load ? QStringLiteral("the program's load")
                                                        : QStringLiteral("the program's rebuild");
            EXPECT_TRUE(m.refusals().first().endsWith(waitWord + work)) << m.refusals().first().toStdString();
        }
        if (!row.mdi && row.then != Then::Runs) {
            // No longer announced as waiting, the macros still running.
            ASSERT_TRUE(testutil::waitUntil([&] { return m.waitsForOthers().size() == 2; }, 30000));
            EXPECT_EQ(m.waitsForOthers().last(), int(Engine::NoStartWait));
            EXPECT_TRUE(macros.holding());
        }
        if (row.then == Then::Load) {
            ASSERT_TRUE(testutil::waitUntil([&] { return m.rig.rec.loadedFiles.contains(second); }, 60000));
        }
        macros.letGo();
        // The macros end the step; what waited runs (or is gone).
        ASSERT_TRUE(testutil::waitUntil([&] { return macros.marked() == "M5 M9 "; }, 60000)) << macros.marked().data();
        ASSERT_TRUE(testutil::waitUntil(
                [&] {
                    return !m.inEngine([&] { return m.rig.engine->getActManager()->isAfterTrajectoryStepPending(); });
                },
                60000));
        m.takenByTheEngine();
        if (row.then != Then::Runs) {
            if (row.mdi) {
                ASSERT_TRUE(testutil::waitUntil([&] { return m.answerOf(11) != -1; }, 30000));
                EXPECT_EQ(m.answerOf(11), int(EngineError::FunctionStopped));
            }
            m.takenByTheEngine();
            EXPECT_FALSE(m.rig.rec.states.contains(int(Trajectory)) || m.rig.rec.states.contains(int(MDI)));
            EXPECT_EQ(m.rig.engine->getState(), Idle);
            EXPECT_TRUE(m.rig.standsAt(Vector6(1, 0, 0, 0, 0, 0), 1e-4));
            EXPECT_EQ(m.refusals().size(), row.then == Then::Stop ? 0 : 1)
                    << m.refusals().join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(m.waitsForOthers().size(), row.mdi ? 0 : 2);
            continue;
        }
        if (row.mdi) {
            ASSERT_TRUE(testutil::waitUntil([&] { return m.answerOf(11) != -1 && m.rig.engine->getState() == Idle; },
                                            60000));
            EXPECT_EQ(m.answerOf(11), int(EngineError::NoError));
            EXPECT_TRUE(testutil::waitUntil([&] { return m.rig.standsAt(Vector6(1, 0.5, 0, 0, 0, 0), 1e-4); }, 30000));
        } else {
            // The second run: X by 1 again, and its own macros at its end.
            ASSERT_TRUE(testutil::waitUntil([&] { return m.rig.rec.states.contains(int(Trajectory)); }, 60000));
            ASSERT_TRUE(testutil::waitUntil([&] { return macros.holding(); }, 60000));
            macros.letGo();
            ASSERT_TRUE(testutil::waitUntil([&] { return macros.marked() == "M5 M9 M5 M9 "; }, 60000))
                    << macros.marked().data();
            EXPECT_TRUE(testutil::waitUntil([&] { return m.rig.standsAt(Vector6(2, 0, 0, 0, 0, 0), 1e-4); }, 30000));
            // Announced as waiting once, and as no longer waiting once it ran.
            EXPECT_EQ(m.waitsForOthers(),
                      (QList<int>{int(Engine::StartWaitsForAfterRunStep), int(Engine::NoStartWait)}));
        }
        EXPECT_TRUE(m.refusals().isEmpty()) << m.refusals().join(QStringLiteral(" | ")).toStdString();
    }
}

// The screen set-up runs the screen-module generator ("___GUIUPD.py") as a script, which needs
// no planner but counts as its user while it runs; on a busy machine its interpreter takes
// seconds to start. Here it runs as long as the test wants: a Start or an MDI line meanwhile waits
// for it and runs after it, refused for nothing.
TEST(EnginePlannerUse, AStartOrAnMdiLineWhileTheScreenModuleIsMadeWaitsForItAndRuns)
{
    qputenv("KESTRIN_SCRIPT_PORT", "0");
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed";
    for (const bool mdi : {false, true}) {
        SCOPED_TRACE(mdi ? "MDI line" : "Start");
        PlannerUseMachine m;
        QTemporaryDir dir;
        const QString running = QDir(dir.path()).filePath(QStringLiteral("gui.running"));
        const QString release = QDir(dir.path()).filePath(QStringLiteral("gui.release"));
        // The generator as the screen set-up finds it, made slow: importing it (which generates
        // once) waits for the test.
        const QString generator = QStringLiteral("import os, time\n"
                                                 "open(r'%1', 'w').write('1')\n"
                                                 "while not os.path.exists(r'%2'):\n"
                                                 "    time.sleep(0.02)\n"
                                                 "def generateGui(comm):\n"
                                                 "    pass\n")
                                          .arg(running, release);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(pythonInstallationPathFile()).path()));
        ASSERT_TRUE(testutil::writeFile(pythonInstallationPathFile(), python.toUtf8() + "\n"));
        ASSERT_TRUE(guardPythonModules(profileScriptsDir()));
        ASSERT_TRUE(testutil::writeFile(guiUpdateScriptPath(), generator.toUtf8()));
        const auto letGo = qScopeGuard([&] { testutil::writeFile(release, "1"); });
        ASSERT_TRUE(m.ready());
        ASSERT_TRUE(m.rig.load("G21 G91\nG1 X1 F600\n"));

        // As the screen manager asks for it at the end of every screen set-up.
        Q_EMIT m.rig.engine->startAct_SIG(ActId(ActType::runScript),
                                          ActSource(ActSourceType::mainWindowCompileUpdateGuiPyc),
                                          guiUpdateScriptPath());
        ASSERT_TRUE(testutil::waitUntil([&] { return QFileInfo::exists(running); }, 60000)) << "the generator runs";
        ASSERT_EQ(m.rig.engine->getState(), Idle);
        m.rig.rec.states.clear();
        if (mdi)
            m.mdi(QStringLiteral("G91 G1 Y0.5 F600"), 21);
        else
            m.pressStart();
        ASSERT_TRUE(testutil::waitUntil([&] { return m.waiting() == 1 || !m.refusals().isEmpty(); }, 60000));
        EXPECT_TRUE(m.refusals().isEmpty()) << m.refusals().join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(m.rig.rec.states.contains(int(Trajectory)) || m.rig.rec.states.contains(int(MDI)));
        if (!mdi) {
            ASSERT_TRUE(testutil::waitUntil([&] { return !m.waitsForOthers().isEmpty(); }, 30000));
            EXPECT_EQ(m.waitsForOthers(), QList<int>{int(Engine::StartWaitsForScreenModule)});
        }

        testutil::writeFile(release, "1");
        if (mdi) {
            ASSERT_TRUE(testutil::waitUntil([&] { return m.answerOf(21) != -1 && m.rig.engine->getState() == Idle; },
                                            60000));
            EXPECT_EQ(m.answerOf(21), int(EngineError::NoError))
                    << m.rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(testutil::waitUntil([&] { return m.rig.standsAt(Vector6(0, 0.5, 0, 0, 0, 0), 1e-4); }, 30000));
        } else {
            ASSERT_TRUE(testutil::waitUntil([&] { return m.rig.rec.states.contains(int(Trajectory)); }, 60000));
            ASSERT_TRUE(m.rig.waitState(Idle, 60000));
            EXPECT_TRUE(testutil::waitUntil([&] { return m.rig.standsAt(Vector6(1, 0, 0, 0, 0, 0), 1e-4); }, 30000))
                    << m.rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
        }
        EXPECT_EQ(m.waiting(), 0);
        EXPECT_EQ(m.waitsForOthers(),
                  mdi ? QList<int>() : (QList<int>{int(Engine::StartWaitsForScreenModule), int(Engine::NoStartWait)}));
        EXPECT_TRUE(m.refusals().isEmpty()) << m.refusals().join(QStringLiteral(" | ")).toStdString();
    }
}

// A load or a rewind rewrites the program's lists in a task of its own while the engine waits for
// it in a local event loop, which delivers a Start pressed meanwhile. That Start is refused at
// once, told once with what holds the planner, and is not kept: the work's end starts nothing. A
// Start once the work has ended runs the program the work left. Held as the load's task begins,
// and as the rewind's rebuild has returned but the engine has not yet heard; the screen's Start
// and a script's, which is answered as not started.
TEST(EnginePlannerUse, AStartDuringALoadOrARewindIsRefusedAtOnceAndNothingRunsWhenItEnds)
{
    const struct
    {
        const char *name;
        bool load; // else a rewind
        bool script;
    } rows[] = {
            {"a load, the screen's Start", true, false},
            {"a load, a script's start", true, true},
            {"a rewind, the screen's Start", false, false},
            {"a rewind, a script's start", false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PlannerUseMachine m;
        ASSERT_TRUE(m.ready());
        ASSERT_TRUE(m.rig.load("G21 G91\nG1 X1 F600\n"));
        QTemporaryDir dir;
        const QString second = QDir(dir.path()).filePath(QStringLiteral("second.ngc"));
        ASSERT_TRUE(testutil::writeFile(second, "G21 G91\nG1 X2 F600\n"));
        testutil::HoldGate task(row.load ? m.rig.engine->loadTaskStartHoldPoint()
                                         : m.rig.engine->programTaskHoldPoint());
        const auto letGo = qScopeGuard([&] { task.release(); });
        if (row.load)
            Q_EMIT m.rig.engine->loadGCodeFile_SIG(second);
        else
            Q_EMIT m.rig.engine->rewindTrajectory_SIG();
        ASSERT_TRUE(task.waitHeld(60000));
        m.rig.rec.states.clear();
        if (row.script)
            Q_EMIT m.rig.engine->scriptStartTrajectory_SIG(kScriptRun, 77);
        else
            m.pressStart();
        ASSERT_TRUE(testutil::waitUntil([&] { return !m.refusals().isEmpty(); }, 60000));
        const QString refusal = m.refusals().first();
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("Action \"start trajectory\" can't be executed.")))
                << refusal.toStdString();
        EXPECT_TRUE(refusal.endsWith(QStringLiteral("Error: ") + kPlannerInUse
                                     + QStringLiteral("\nThe planner is used by: the program's ")
                                     + (row.load ? QStringLiteral("load") : QStringLiteral("rebuild"))))
                << refusal.toStdString();
        if (row.script) {
            ASSERT_TRUE(testutil::waitUntil([&] { return m.scriptStartAnswers.contains(77); }, 30000));
            EXPECT_FALSE(m.rig.engine->isTrajectoryStarted());
        }
        EXPECT_EQ(m.waiting(), 0);
        EXPECT_TRUE(task.isHeld()) << "refused while the work is under way";

        task.release();
        if (row.load) {
            ASSERT_TRUE(testutil::waitUntil([&] { return m.rig.rec.loadedFiles.contains(second); }, 60000));
        }
        ASSERT_TRUE(testutil::waitUntil([&] { return m.rig.programWorkDone(); }, 60000));
        // Whatever the work's end had queued has run by now.
        m.takenByTheEngine();
        m.takenByTheEngine();
        EXPECT_FALSE(m.rig.rec.states.contains(int(Trajectory))) << "a run began when the work ended";
        EXPECT_EQ(m.rig.engine->getState(), Idle);
        EXPECT_EQ(m.refusals().size(), 1) << m.refusals().join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(m.startWaits.isEmpty());
        EXPECT_TRUE(m.rig.standsAt(Vector6(0, 0, 0, 0, 0, 0), 1e-4));

        // Pressed once the work has ended, Start runs the program the work left.
        m.pressStart();
        ASSERT_TRUE(testutil::waitUntil(
                [&] { return m.rig.rec.states.contains(int(Trajectory)) || m.refusals().size() > 1; }, 60000));
        ASSERT_EQ(m.refusals().size(), 1) << m.refusals().join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(m.rig.waitState(Idle, 60000));
        EXPECT_TRUE(testutil::waitUntil([&] { return m.rig.standsAt(Vector6(row.load ? 2 : 1, 0, 0, 0, 0, 0), 1e-4); },
                                        30000));
    }
}

// A Start can also come while the engine thread is held inside the work without delivering events:
// here a close of the program waits for the program-time calculation to end its step (the engine
// held as it begins to wait). The Start then reaches the engine only after the close has
// returned; it was sent during the close and is refused as the close's, not as a start without a
// program. A Start sent after the close is refused for the missing program, as always.
TEST(EnginePlannerUse, AStartSentWhileTheEngineIsHeldInsideACloseIsRefusedAsTheClosesOnceItEnds)
{
    PlannerUseMachine m;
    ASSERT_TRUE(m.ready());
    Tester *tester = m.rig.engine->getTester();
    ASSERT_NE(tester, nullptr);
    auto step = std::make_unique<testutil::HoldGate>(tester->stepHoldPoint());
    const auto letGo = qScopeGuard([&] { step->release(); });
    ASSERT_TRUE(m.rig.load(longProgram()));
    ASSERT_TRUE(step->waitHeld(60000)) << "the calculation after the load";

    QObject receiver;
    QList<bool> closed;
    QObject::connect(m.rig.engine.get(), &Engine::gcodeDataLoaded_SIG, &receiver,
                     [&](EngineError::Code, const QStringList &lines, bool) { closed << lines.isEmpty(); });
    {
        testutil::HoldGate waiting(m.rig.engine->testerOffHoldPoint());
        Q_EMIT m.rig.engine->closeGCodeFile_SIG();
        ASSERT_TRUE(waiting.waitHeld(60000)) << "the close waits for the calculation";
        m.rig.rec.states.clear();
        // Sent while the engine thread cannot take it.
        m.pressStart();
    }
    step->release();
    ASSERT_TRUE(testutil::waitUntil([&] { return closed.contains(true); }, 60000));
    ASSERT_TRUE(testutil::waitUntil([&] { return !m.refusals().isEmpty(); }, 60000))
            << m.rig.rec.warnings.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(m.refusals().first().endsWith(QStringLiteral("The planner is used by: the program's close")))
            << m.refusals().first().toStdString();
    EXPECT_FALSE(m.rig.engine->isGCodeFileLoaded());

    ASSERT_TRUE(m.rig.programWorkDone());
    const int warningsBefore = m.rig.rec.warnings.size();
    m.pressStart();
    ASSERT_TRUE(testutil::waitUntil([&] { return m.rig.rec.warnings.size() > warningsBefore; }, 60000));
    EXPECT_FALSE(m.rig.rec.warnings.last().contains(kPlannerInUse)) << m.rig.rec.warnings.last().toStdString();
    EXPECT_FALSE(m.rig.rec.states.contains(int(Trajectory)));
    EXPECT_EQ(m.refusals().size(), 1);
}

// What the operator started and still runs holds the planner for real: a Start while an MDI line
// moves, an MDI line while a program runs. Both are refused, and the refusal names the holder.
TEST(EnginePlannerUse, ARefusalNamesWhatTheOperatorStartedThatHoldsThePlanner)
{
    const struct
    {
        const char *name;
        bool holderIsMdi; // else a program run from the screen's Start
        const char *holder;
    } rows[] = {
            {"Start while an MDI line moves", true,
             "The planner is used by: execute g-code, started by mdiLineRunButton 0"},
            {"MDI line while a program runs", false,
             "The planner is used by: start trajectory, started by mainWindowRunTrajButton 0"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PlannerUseMachine m;
        ASSERT_TRUE(m.ready());
        ASSERT_TRUE(m.rig.load("G21 G91\nG1 X20 F300\n"));
        if (row.holderIsMdi) {
            m.mdi(QStringLiteral("G91 G1 Y20 F300"), 3);
            ASSERT_TRUE(m.rig.waitState(MDI));
            m.pressStart();
        } else {
            m.pressStart();
            ASSERT_TRUE(m.rig.waitState(Trajectory));
            m.mdi(QStringLiteral("G91 G1 Y1 F300"), 4);
        }
        ASSERT_TRUE(testutil::waitUntil([&] { return !m.refusals().isEmpty(); }, 30000));
        const QString refusal = m.refusals().first();
        EXPECT_TRUE(refusal.startsWith(row.holderIsMdi
                                               ? QStringLiteral("Action \"start trajectory\" can't be executed.")
                                               : QStringLiteral("Action \"execute g-code\" can't be executed.")))
                << refusal.toStdString();
        EXPECT_TRUE(refusal.endsWith(QStringLiteral("Error: ") + kPlannerInUse + QLatin1Char('\n')
                                     + QLatin1String(row.holder)))
                << refusal.toStdString();
        if (!row.holderIsMdi) {
            EXPECT_TRUE(testutil::waitUntil([&] { return m.answerOf(4) != -1; }, 30000));
        }
        m.pressStop();
        ASSERT_TRUE(m.rig.waitState(Idle, 60000));
    }
}

// A line's pre-run (the start-from-line dialog's and the G-code list's modal state before a line)
// sets the positions of the program's own segments again, which the program-time calculation
// copies in its thread. Asked for while the calculation is held inside a step, it waits for that
// step and ends the calculation there, runs, and the calculation is made again afterwards.
TEST(EnginePlannerUse, ALinesPreRunWaitsForTheTimeCalculationsStepAndTheCalculationIsMadeAgain)
{
    PlannerUseMachine m;
    ASSERT_TRUE(m.ready());
    Tester *tester = m.rig.engine->getTester();
    ASSERT_NE(tester, nullptr);
    QByteArray text = "G21 G90\nG1 X1 F600\nM3 S1000\nG1 Y1\n";
    text += longProgram().mid(8);
    ASSERT_TRUE(m.rig.load(text));
    ASSERT_TRUE(testutil::waitUntil([&] { return tester->getState() == Tester::NotGenerating; }, 60000));
    Q_EMIT m.rig.engine->setGCodeLineNr_SIG(3, 2);
    ASSERT_TRUE(testutil::waitUntil([&] { return m.rig.engine->getGCodeLineNr() == 3; }, 30000));

    testutil::HoldGate held(tester->stepHoldPoint());
    const auto release = qScopeGuard([&] { held.release(); });
    const int startedBefore = m.testsStarted.size();
    QMetaObject::invokeMethod(m.rig.engine.get(), "recalcGCodeTime_SLOT", Qt::QueuedConnection);
    ASSERT_TRUE(held.waitHeld(60000)) << "the calculation's step";

    std::atomic<bool> returned{false};
    QMap<int, double> state;
    std::thread preRun([&] {
        state = m.rig.engine->getGCodeLineMap();
        returned.store(true);
    });
    const auto joined = qScopeGuard([&] {
        held.release();
        preRun.join();
    });
    // The calculation is inside its step with the segments: the pre-run waits for it.
    QTest::qWait(300);
    EXPECT_FALSE(returned.load()) << "the pre-run rewrote the segments while the calculation read them";
    held.release();
    ASSERT_TRUE(testutil::waitUntil([&] { return returned.load(); }, 30000));
    EXPECT_FALSE(state.isEmpty()) << "the pre-run ran: the lines before change the modal state";
    // The calculation the pre-run ended is made again.
    EXPECT_TRUE(testutil::waitUntil([&] { return m.testsStarted.size() > startedBefore + 1; }, 60000));
}

// Scripts that the engine runs, with a real python3 against the engine's own script host: the
// Python actions of a controller connection, script acts with their numbering and results, the
// installation check, and script names that would reach outside the scripts' folders.
#include "enginerig.h"

#include "diagnostics/objectsdebugger.h"
#include "engine/actmanager.h"
#include "engine/actsnapshot.h"
#include "scripting/pythonactions.h"
#include "scripting/pythonmodules.h"
#include "scripting/pythonslot.h"
#include "scripting/scripttestutil.h"
#include "thc/thccontroller.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMap>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

using namespace enginetest;

namespace {

const ActSource kFromScript(ActSourceType::engineWrapper, 0);

class EngineScriptsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program-wide script host listens on a free port, never the product's.
        qputenv("KESTRIN_SCRIPT_PORT", "0");
        python = scripttest::python3Interpreter();
        ASSERT_FALSE(python.isEmpty()) << "python3 is needed (scripts/install-deps.sh installs it)";
    }

    // A rig whose profile scripts folder holds the start modules and whose python folder
    // names the interpreter.
    void prepare(EngineRig &rig)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(pythonInstallationPathFile()).path()));
        ASSERT_TRUE(testutil::writeFile(pythonInstallationPathFile(), python.toUtf8() + "\n"));
        ASSERT_TRUE(guardPythonModules(profileScriptsDir()));
        Q_UNUSED(rig);
    }

    // A script that leaves a marker file with the given text.
    static QByteArray marking(const QString &marker, const QString &text)
    {
        return QStringLiteral("open(r'%1', 'w').write('%2')\n").arg(marker, text).toUtf8();
    }

    ActError::Code runAct(EngineRig &rig, const QString &name)
    {
        ActError::Code result = ActError::OtherError;
        QMetaObject::invokeMethod(
                rig.engine.get(),
                [&] {
                    result = rig.engine->getActManager()->startAct_SLOT(ActId(ActType::runScript), kFromScript, name);
                },
                Qt::BlockingQueuedConnection);
        return result;
    }

    QString python;
};

} // namespace

TEST(EngineScriptNames, OnlyTheProfilesScriptsAndTheProgramsPythonFolder)
{
    testutil::TempDataRoot root;
    setCurrentProfileName(QStringLiteral("Router"));
    const QString scripts = QDir::fromNativeSeparators(profileScriptsDir());
    const QString program = QFileInfo(testScriptPath()).path();
    struct Case
    {
        QString name;
        QString expected; // empty: refused
    };
    const QList<Case> cases = {
            {QStringLiteral("m6.py"), scripts + QStringLiteral("/m6.py")},
            {scripts + QStringLiteral("/probing.py"), scripts + QStringLiteral("/probing.py")},
            {program + QStringLiteral("/test.py"), program + QStringLiteral("/test.py")},
            {scripts + QStringLiteral("/../config.xml"), QString()},
            {scripts + QStringLiteral("/sub/x.py"), QString()},
            {scripts + QStringLiteral("/./../../x.py"), QString()},
            {QStringLiteral("../evil.py"), QString()},
            {QStringLiteral("sub/x.py"), QString()},
            {QStringLiteral("/tmp/x.py"), QString()},
            {QStringLiteral(".."), QString()},
            {QString(), QString()},
            {scripts, QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QDir::fromNativeSeparators(Engine::confinedScriptPath(c.name)), c.expected) << c.name.toStdString();
    }
    setCurrentProfileName(QString());
}

// The connection runs the profile's connect-event actions; an action whose stored script name
// points elsewhere runs nothing.
TEST_F(EngineScriptsTest, ConnectionRunsTheConnectEventActionsOnly)
{
    EngineRig rig;
    prepare(rig);
    QTemporaryDir out;
    const QString ran = out.filePath(QStringLiteral("connected.txt"));
    const QString evil = out.filePath(QStringLiteral("evil.txt"));
    ASSERT_TRUE(testutil::writeFile(profileScriptPath(QStringLiteral("onconnect")), marking(ran, "yes")));
    // Where "../evil" would lead from the scripts folder.
    ASSERT_TRUE(testutil::writeFile(QDir(profileDir()).filePath(QStringLiteral("evil.py")), marking(evil, "yes")));
    ASSERT_TRUE(testutil::writeFile(profileConfigPath(), "<Engine><pyActions>"
                                                         "<pyAction_1><scriptName>onconnect</scriptName><name>a</"
                                                         "name><actionType>ZERBIN_CONNECTED</actionType><on>true</on>"
                                                         "</pyAction_1>"
                                                         "<pyAction_2><scriptName>../evil</scriptName><name>b</"
                                                         "name><actionType>ZERBIN_CONNECTED</actionType><on>true</on>"
                                                         "</pyAction_2>"
                                                         "</pyActions></Engine>\n"));
    ASSERT_TRUE(rig.connect());
    EXPECT_TRUE(testutil::waitUntil([&] { return QFile::exists(ran); }, 30000));
    QTest::qWait(500);
    EXPECT_FALSE(QFile::exists(evil));
    // Once the action is back at rest the engine stops cleanly.
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                for (const auto &a : rig.engine->getPythonActions()->getActs()) {
                    if (a->getState() != ActState::Idle)
                        return false;
                }
                return true;
            },
            30000));
}

TEST_F(EngineScriptsTest, ScriptActsRunInNumberedInstancesAndReportTheirEnd)
{
    EngineRig rig;
    prepare(rig);
    QTemporaryDir out;
    const QString ran = out.filePath(QStringLiteral("ran.txt"));
    ASSERT_TRUE(testutil::writeFile(QDir(profileScriptsDir()).filePath(QStringLiteral("good.py")), marking(ran, "ok")));
    ASSERT_TRUE(testutil::writeFile(QDir(profileScriptsDir()).filePath(QStringLiteral("bad.py")),
                                    "import sys\nsys.exit(7)\n"));
    QObject receiver;
    QList<int> numbers;
    QObject::connect(rig.engine.get(), &Engine::pyStateChanged_SIG, &receiver, [&](int state, int nr) {
        if (state == 1)
            numbers << nr;
    });

    EXPECT_EQ(runAct(rig, QStringLiteral("good.py")), ActError::Ok);
    EXPECT_TRUE(QFile::exists(ran));
    EXPECT_EQ(rig.engine->getScriptInstanceCount(), 0);
    EXPECT_EQ(runAct(rig, QStringLiteral("bad.py")), ActError::ScriptNonZeroExit);
    EXPECT_EQ(rig.engine->getScriptInstanceCount(), 0);
    // With no instance left, numbering starts again at 1000.
    ASSERT_TRUE(testutil::waitUntil([&] { return numbers.size() == 2; }, 30000));
    EXPECT_EQ(numbers, (QList<int>{1000, 1000}));

    // A name that leads out of the scripts folder starts nothing and is reported.
    EXPECT_EQ(runAct(rig, QStringLiteral("../config.xml")), ActError::ScriptCantStart);
    EXPECT_EQ(runAct(rig, QDir(profileDir()).filePath(QStringLiteral("x.py"))), ActError::ScriptCantStart);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.warnings.size() >= 2; }, 30000));
    EXPECT_TRUE(rig.rec.warnings.last().contains(QStringLiteral("x.py")));
    EXPECT_EQ(rig.engine->getScriptInstanceCount(), 0);
    EXPECT_EQ(numbers.size(), 2);
}

// With object debugging on, a script act leaves the making and the removal of its instance in
// the engine's debug record, the last removal telling the act manager that no script is left.
TEST_F(EngineScriptsTest, ScriptInstancesAreTracedInTheEnginesDebugRecord)
{
    EngineRig rig;
    prepare(rig);
    ASSERT_TRUE(testutil::writeFile(QDir(profileScriptsDir()).filePath(QStringLiteral("quiet.py")), "pass\n"));
    ObjectDebugData *record = rig.engine->getDebugData();
    ASSERT_NE(record, nullptr);
    ObjectsDebugger::setOn(true);
    EXPECT_EQ(runAct(rig, QStringLiteral("quiet.py")), ActError::Ok);
    ObjectsDebugger::setOn(false);
    const auto indicatorsOf = [&](const char *method) {
        QStringList out;
        for (const ObjectDebugLog &log : record->getLogs()) {
            if (log.method.contains(QLatin1String(method)))
                out << log.indicator;
        }
        return out;
    };
    EXPECT_EQ(indicatorsOf("Engine::createPython"), (QStringList{"start", "incrementExecCnt - runScript"}));
    EXPECT_EQ(indicatorsOf("Engine::deletePython"), (QStringList{"start", "finish - runScript", "runScriptFinished"}));
}

TEST_F(EngineScriptsTest, InstallationCheckKeepsTheTestScriptsResult)
{
    EngineRig rig;
    prepare(rig);
    const ActSource check(ActSourceType::mainWindowCheckPython, 0);
    const auto runCheck = [&] {
        QMetaObject::invokeMethod(
                rig.engine.get(), [&] { rig.engine->checkPythonInstallation_SLOT(check); },
                Qt::BlockingQueuedConnection);
        return rig.engine->getPythonCheckResult();
    };
    ASSERT_TRUE(testutil::writeFile(testScriptPath(), "print('fine')\n"));
    EXPECT_EQ(runCheck(), ActError::Ok);
    ASSERT_TRUE(testutil::writeFile(testScriptPath(), "raise SystemExit(2)\n"));
    EXPECT_EQ(runCheck(), ActError::ScriptNonZeroExit);
}

// The probing script is the profile's "probing" script, run as the act runScript: before and
// after a controller connection, after a disconnection and in E-stop; not once the engine has
// begun its stop.
TEST_F(EngineScriptsTest, ProbingScriptRunsTheProfilesProbingScriptUntilTheStop)
{
    EngineRig rig;
    prepare(rig);
    QTemporaryDir out;
    const QString marker = out.filePath(QStringLiteral("probing.txt"));
    ASSERT_TRUE(testutil::writeFile(probingScriptPath(),
                                    QStringLiteral("open(r'%1', 'a').write('p')\n").arg(marker).toUtf8()));
    const ActSource src(ActSourceType::mainWindowProbeButton, 0);
    int runs = 0;
    const auto probe = [&] {
        ++runs;
        QMetaObject::invokeMethod(rig.engine.get(), "runProbingScript_SLOT", Qt::QueuedConnection,
                                  Q_ARG(ActSource, src));
        return testutil::waitUntil(
                [&] { return testutil::readFile(marker).size() == runs && rig.engine->isScriptSlotListEmpty(); },
                30000);
    };
    EXPECT_EQ(rig.engine->getState(), EStop);
    EXPECT_TRUE(probe());
    ASSERT_TRUE(rig.connect());
    EXPECT_TRUE(probe());
    ASSERT_TRUE(rig.disconnect());
    EXPECT_TRUE(probe());

    rig.engine->stop();
    QMetaObject::invokeMethod(rig.engine.get(), "runProbingScript_SLOT", Qt::QueuedConnection, Q_ARG(ActSource, src));
    QTest::qWait(500);
    EXPECT_EQ(testutil::readFile(marker).size(), runs);
}

// Screen events run only a script file of the profile's or the current screen's scripts folder;
// anything else is refused with the warning "Script location invalid." and never reaches the
// screen-event actions.
TEST(EngineGuiEventScripts, ScriptNamesAreConfined)
{
    testutil::TempDataRoot root;
    setCurrentProfileName(QStringLiteral("Router"));
    setCurrentScreenName(QStringLiteral("Panel"));
    class TestEngine : public Engine
    {
    public:
        TestEngine() { createObjects(); }
    } engine;
    QLoggingCategory::setFilterRules(QStringLiteral("kestrin.scripting.debug=true"));
    // The handler runs in every thread that logs (the scripts' threads too): the list and the
    // pointer to it are kept under the lock.
    QStringList handed;
    static QMutex s_mutex;
    static QStringList *s_handed = nullptr;
    {
        QMutexLocker lock(&s_mutex);
        s_handed = &handed;
    }
    const auto handedCount = [&] {
        QMutexLocker lock(&s_mutex);
        return handed.size();
    };
    const QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &c, const QString &m) {
                  QMutexLocker lock(&s_mutex);
                  if (s_handed && QLatin1String(c.category) == QLatin1String("kestrin.scripting")
                      && m.startsWith(QStringLiteral("screen event script")))
                      *s_handed << m;
              });
    QSignalSpy warnings(&engine, &Engine::warning_SIG);
    const QString scripts = profileScriptsDir();
    const QString screenScripts = currentScreenScriptsDir();
    QDir().mkpath(scripts);
    QDir().mkpath(screenScripts);
    ASSERT_TRUE(testutil::writeFile(QDir(scripts).filePath(QStringLiteral("button.py")), "pass\n"));
    ASSERT_TRUE(testutil::writeFile(QDir(screenScripts).filePath(QStringLiteral("panel.py")), "pass\n"));
    ASSERT_TRUE(testutil::writeFile(QDir(scripts).filePath(QStringLiteral("notes.txt")), "x\n"));
    const struct
    {
        QString name;
        bool runs;
    } cases[] = {
            {QStringLiteral("button.py"), true},
            {QDir(scripts).filePath(QStringLiteral("button.py")), true},
            {QDir(screenScripts).filePath(QStringLiteral("panel.py")), true},
            {QDir(QFileInfo(testScriptPath()).path()).filePath(QStringLiteral("tool.py")), false},
            {QStringLiteral("missing.py"), false},
            {QStringLiteral("notes.txt"), false},
            {QStringLiteral("../config.xml"), false},
            {QStringLiteral("sub/x.py"), false},
            {QStringLiteral("/etc/passwd"), false},
            {QDir(scripts).filePath(QStringLiteral("../x.py")), false},
            {QString(), false},
    };
    for (const auto &c : cases) {
        const int before = handedCount();
        const int warned = warnings.count();
        GuiEventScript ges;
        ges.eventKey = QStringLiteral("3:") + c.name; // a key of its own: one running event does not hold the next
        ges.scriptPath = c.name;
        ASSERT_TRUE(QMetaObject::invokeMethod(&engine, "runGuiPythonAction_SLOT", Qt::DirectConnection,
                                              Q_ARG(GuiEventScript, ges)));
        EXPECT_EQ(handedCount() - before, c.runs ? 1 : 0) << c.name.toStdString();
        EXPECT_EQ(warnings.count() - warned, c.runs ? 0 : 1) << c.name.toStdString();
        if (!c.runs && warnings.count() > warned) {
            EXPECT_TRUE(warnings.last().at(0).toString().startsWith(QStringLiteral("Script location invalid.")));
        }
    }
    // Once the engine has stopped, no screen script starts and nothing is said.
    engine.stop();
    GuiEventScript ges;
    ges.scriptPath = QStringLiteral("button.py");
    const int before = handedCount();
    QMetaObject::invokeMethod(&engine, "runGuiPythonAction_SLOT", Qt::DirectConnection, Q_ARG(GuiEventScript, ges));
    EXPECT_EQ(handedCount(), before);
    qInstallMessageHandler(previous);
    {
        QMutexLocker lock(&s_mutex);
        s_handed = nullptr;
    }
    QLoggingCategory::setFilterRules(QString());
    setCurrentProfileName(QString());
}

namespace {

// The act of the Python action with the given name.
QSharedPointer<Act> actionAct(EngineRig &rig, const QString &name)
{
    for (const auto &a : static_cast<PythonActions *>(rig.engine->getPythonActions())->getActions()) {
        if (a->getName() == name)
            return a->getAct();
    }
    return {};
}

void runAction(EngineRig &rig, const QString &name)
{
    QMetaObject::invokeMethod(rig.engine.get(), "runPyAction_SLOT", Qt::QueuedConnection,
                              Q_ARG(ActSource, ActSource(ActSourceType::python, 0)), Q_ARG(int, 1),
                              Q_ARG(QString, name));
}

bool actIs(const QSharedPointer<Act> &act, ActState state, int timeoutMs = 60000)
{
    return testutil::waitUntil([&] { return act && act->getState() == state; }, timeoutMs);
}

} // namespace

// A running Python action is one of the engine's acts: the E-stop and the stop button end it when
// its "stopped by stop buttons" setting is on, and leave it running when it is off; the button
// that stops every script ends it in any case.
TEST_F(EngineScriptsTest, StopsReachRunningPythonActionsByTheirSetting)
{
    EngineRig rig;
    prepare(rig);
    QTemporaryDir out;
    const auto sleeper = [&](const QString &name) {
        const QString marker = out.filePath(name + QStringLiteral(".txt"));
        // Far longer than the test runs, however slowly: only the stops below may end them.
        return QStringLiteral("import time\nopen(r'%1', 'a').write('r')\ntime.sleep(3600)\n").arg(marker).toUtf8();
    };
    ASSERT_TRUE(testutil::writeFile(profileScriptPath(QStringLiteral("held")), sleeper(QStringLiteral("held"))));
    ASSERT_TRUE(testutil::writeFile(profileScriptPath(QStringLiteral("free")), sleeper(QStringLiteral("free"))));
    ASSERT_TRUE(testutil::writeFile(
            profileConfigPath(),
            "<Engine><pyActions>"
            "<pyAction_1><scriptName>held</scriptName><name>held</name><actionType>NONE</actionType><on>true</on>"
            "<stoppedByStopBtn>true</stoppedByStopBtn></pyAction_1>"
            "<pyAction_2><scriptName>free</scriptName><name>free</name><actionType>NONE</actionType><on>true</on>"
            "<stoppedByStopBtn>false</stoppedByStopBtn></pyAction_2>"
            "</pyActions></Engine>\n"));
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_EQ(rig.enable(), 0);
    const QSharedPointer<Act> held = actionAct(rig, QStringLiteral("held"));
    const QSharedPointer<Act> free = actionAct(rig, QStringLiteral("free"));
    ASSERT_TRUE(held && free);
    const auto started = [&](const QString &name, int runs) {
        return testutil::waitUntil(
                [&] { return testutil::readFile(out.filePath(name + QStringLiteral(".txt"))).size() == runs; }, 60000);
    };

    // E-stop.
    runAction(rig, QStringLiteral("held"));
    runAction(rig, QStringLiteral("free"));
    ASSERT_TRUE(started(QStringLiteral("held"), 1) && started(QStringLiteral("free"), 1));
    EXPECT_EQ(held->getState(), ActState::Run);
    Q_EMIT rig.engine->setEstopState_SIG(true);
    ASSERT_TRUE(rig.waitState(EStop));
    EXPECT_TRUE(actIs(held, ActState::Idle));
    QTest::qWait(300);
    EXPECT_EQ(free->getState(), ActState::Run);

    // The stop button, outside any program run.
    ASSERT_EQ(rig.enable(), 0);
    runAction(rig, QStringLiteral("held"));
    ASSERT_TRUE(started(QStringLiteral("held"), 2));
    ASSERT_TRUE(actIs(held, ActState::Run));
    QMetaObject::invokeMethod(rig.engine.get(), "stopTrajFromGUI_SLOT", Qt::QueuedConnection);
    EXPECT_TRUE(actIs(held, ActState::Idle));
    EXPECT_EQ(free->getState(), ActState::Run);

    // The button that stops every script reaches the action through the act manager.
    Q_EMIT rig.engine->stopAct_SIG(StopActSource(ActSource(ActSourceType::stopAllScriptsButton, 0),
                                                 ActSource(ActSourceType::none, 0), ActStopReason::none));
    EXPECT_TRUE(actIs(free, ActState::Idle));
}

// The actions list's stop button: until the stopped run has ended and been reported, the
// action's act reads Stopping and a start of the action is refused (48, not ready); once the act
// reads Idle, a start is taken at once and runs (the report of the stopped run does not stop it).
// The slot's thread is held where its run has ended but is not yet reported: the act used to read
// Idle there, while the action refused a start or took one that the report then stopped.
TEST_F(EngineScriptsTest, AStoppedActionReadsIdleOnlyOnceItStartsAgain)
{
    EngineRig rig;
    prepare(rig);
    QTemporaryDir out;
    const QString marker = out.filePath(QStringLiteral("worker.txt"));
    ASSERT_TRUE(testutil::writeFile(
            profileScriptPath(QStringLiteral("worker")),
            QStringLiteral("import time\nopen(r'%1', 'a').write('r')\ntime.sleep(120)\n").arg(marker).toUtf8()));
    ASSERT_TRUE(testutil::writeFile(profileConfigPath(),
                                    "<Engine><pyActions>"
                                    "<pyAction_1><scriptName>worker</scriptName><name>worker</name>"
                                    "<actionType>NONE</actionType><on>true</on></pyAction_1>"
                                    "</pyActions></Engine>\n"));
    ASSERT_TRUE(rig.connect());
    auto *actions = static_cast<PythonActions *>(rig.engine->getPythonActions());
    ASSERT_EQ(actions->rowCount(), 1);
    const int nr = actions->getAction(0)->getNr();

    // Holds the action's slot at the end of its first run until released. The hook may still be
    // running in the slot's thread after the test, so what it uses is shared with it.
    struct RunEndHold
    {
        QSemaphore entered;
        QSemaphore released;
        std::atomic<bool> holding{true};
    };
    const auto held = std::make_shared<RunEndHold>();
    Python::setRunEndHook([held, nr](int slot) {
        if (slot != nr || !held->holding.exchange(false))
            return;
        held->entered.release();
        held->released.acquire();
    });
    const auto unhold = qScopeGuard([held] {
        Python::setRunEndHook({});
        held->holding = false;
        held->released.release(100);
    });

    QMap<int, int> answers;
    QObject receiver;
    QObject::connect(rig.engine.get(), &Engine::runPyActionFinished_SIG, &receiver,
                     [&](int op, EngineError::Code code) { answers.insert(op, int(code)); });
    const auto start = [&](int op) {
        QMetaObject::invokeMethod(rig.engine.get(), "runPyAction_SLOT", Qt::QueuedConnection,
                                  Q_ARG(ActSource, ActSource(ActSourceType::python, 0)), Q_ARG(int, op),
                                  Q_ARG(QString, QStringLiteral("worker")));
        return testutil::waitUntil([&] { return answers.contains(op); }, 30000) ? answers.value(op) : -1;
    };
    // The act as the acts list shows it.
    const auto actState = [&] {
        QList<ActRecord> records;
        EXPECT_TRUE(rig.engine->getActRecords(records, 5000));
        for (const ActRecord &r : records) {
            if (r.id == ActId(ActType::pythonAction, nr))
                return r.state;
        }
        ADD_FAILURE() << "no act of the action";
        return ActState::Idle;
    };
    const auto runs = [&](int n) {
        return testutil::waitUntil([&] { return testutil::readFile(marker).size() == n; }, 30000);
    };

    ASSERT_EQ(start(1), int(EngineError::NoError));
    ASSERT_TRUE(runs(1));
    EXPECT_EQ(actState(), ActState::Run);

    ASSERT_TRUE(actions->setData(actions->index(0), true, Qt::UserRole));
    ASSERT_TRUE(held->entered.tryAcquire(1, 30000)) << "the stopped run ends";
    // Whatever the stop and the slot's Idle did in the engine thread is done.
    QMetaObject::invokeMethod(
            rig.engine.get(), [] {}, Qt::BlockingQueuedConnection);
    EXPECT_EQ(actState(), ActState::Stopping);
    EXPECT_EQ(start(2), int(EngineError::ActionNotReady));
    EXPECT_TRUE(actions->data(actions->index(0), Qt::UserRole).toBool()) << "the list shows it busy";

    held->released.release();
    ASSERT_TRUE(testutil::waitUntil([&] { return actState() == ActState::Idle; }, 30000));
    EXPECT_EQ(start(3), int(EngineError::NoError)) << "started as soon as it reads Idle";
    EXPECT_TRUE(runs(2));
    EXPECT_EQ(actState(), ActState::Run) << "the new run is not stopped by the old one's report";
    Q_EMIT rig.engine->stopAct_SIG(StopActSource(ActSource(ActSourceType::stopAllScriptsButton, 0),
                                                 ActSource(ActSourceType::none, 0), ActStopReason::none));
    EXPECT_TRUE(testutil::waitUntil([&] { return actState() == ActState::Idle; }, 30000));
}

// The actions of the controller's enable and disable and of the pause run on their events, and
// torch-height control learns the controller's enable state; a pause without its actions runs
// none.
TEST_F(EngineScriptsTest, EnableDisableAndPauseRunTheirActions)
{
    EngineRig rig;
    prepare(rig);
    QTemporaryDir out;
    const QString marker = out.filePath(QStringLiteral("events.txt"));
    const auto mark = [&](const char *letter) {
        return QStringLiteral("open(r'%1', 'a').write('%2')\n").arg(marker, QLatin1String(letter)).toUtf8();
    };
    ASSERT_TRUE(testutil::writeFile(profileScriptPath(QStringLiteral("en")), mark("e")));
    ASSERT_TRUE(testutil::writeFile(profileScriptPath(QStringLiteral("dis")), mark("d")));
    ASSERT_TRUE(testutil::writeFile(profileScriptPath(QStringLiteral("pon")), mark("p")));
    ASSERT_TRUE(testutil::writeFile(profileScriptPath(QStringLiteral("poff")), mark("o")));
    QByteArray config = "<Engine><pyActions>";
    const QList<QPair<QByteArray, QByteArray>> actions = {{"en", "CTRL_ENABLE"},
                                                          {"dis", "CTRL_DISABLE"},
                                                          {"pon", "TRAJECTORY_PAUSE_ON"},
                                                          {"poff", "TRAJECTORY_PAUSE_OFF"}};
    int n = 0;
    for (const auto &a : actions) {
        ++n;
        config += "<pyAction_" + QByteArray::number(n) + "><scriptName>" + a.first + "</scriptName><name>" + a.first
                  + "</name><actionType>" + a.second + "</actionType><on>true</on></pyAction_" + QByteArray::number(n)
                  + ">";
    }
    config += "</pyActions></Engine>\n";
    ASSERT_TRUE(testutil::writeFile(profileConfigPath(), config));
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    THCController *thc = rig.engine->getThcController();
    ASSERT_TRUE(thc);
    EXPECT_FALSE(thc->isZerbinEnabled());
    const auto marked = [&](const QByteArray &expected) {
        return testutil::waitUntil(
                [&] { return testutil::readFile(marker) == expected && rig.engine->isScriptSlotListEmpty(); }, 30000);
    };
    // The actions run one at a time: each is waited for before the next event.
    const auto idle = [&] {
        return testutil::waitUntil(
                [&] {
                    for (const auto &a : rig.engine->getPythonActions()->getActs()) {
                        if (a->getState() != ActState::Idle)
                            return false;
                    }
                    return true;
                },
                30000);
    };

    ASSERT_EQ(rig.enable(), 0);
    EXPECT_TRUE(marked("e")) << testutil::readFile(marker).toStdString();
    EXPECT_TRUE(thc->isZerbinEnabled());
    ASSERT_TRUE(idle());
    Q_EMIT rig.engine->pauseTrajectory_SIG(true, true);
    EXPECT_TRUE(marked("ep")) << testutil::readFile(marker).toStdString();
    ASSERT_TRUE(idle());
    Q_EMIT rig.engine->pauseTrajectory_SIG(false, true);
    EXPECT_TRUE(marked("epo")) << testutil::readFile(marker).toStdString();
    ASSERT_TRUE(idle());
    Q_EMIT rig.engine->pauseTrajectory_SIG(true, false);
    Q_EMIT rig.engine->pauseTrajectory_SIG(false, false);
    QTest::qWait(500);
    EXPECT_EQ(testutil::readFile(marker), QByteArray("epo"));

    // E-stop disables the controller, whose report runs the disable actions.
    Q_EMIT rig.engine->setEstopState_SIG(true);
    ASSERT_TRUE(rig.waitState(EStop));
    EXPECT_TRUE(marked("epod")) << testutil::readFile(marker).toStdString();
    EXPECT_TRUE(testutil::waitUntil([&] { return !thc->isZerbinEnabled(); }, 30000));
}

namespace {

// Nothing of the engine's own is left running or waiting to be deleted: its thread has ended,
// and the script slots, the Python actions (with their slots' threads), the tester and the
// points maker are gone.
void expectNothingLeftRunning(Engine *engine)
{
    EXPECT_FALSE(engine->getEngineThread()->isRunning());
    EXPECT_EQ(engine->getEngineScriptSlot(), nullptr);
    EXPECT_EQ(engine->getPythonActions(), nullptr);
    EXPECT_EQ(engine->getTester(), nullptr);
    EXPECT_EQ(engine->getPointsMaker(), nullptr);
    EXPECT_EQ(engine->getTrajectoryManager(), nullptr);
}

} // namespace

// The stop of a run whose start-trajectory action is still running: the action is stopped first,
// nothing is deleted while the engine thread is still inside the start, and no owned thread is
// left running once the stop has returned; then the engine goes without waiting on anything.
TEST_F(EngineScriptsTest, StopDuringAStartTrajectoryActionLeavesNoThreadRunning)
{
    QElapsedTimer stopping;
    {
        EngineRig rig;
        prepare(rig);
        QTemporaryDir out;
        const QString marker = out.filePath(QStringLiteral("start.txt"));
        ASSERT_TRUE(testutil::writeFile(
                profileScriptPath(QStringLiteral("onstart")),
                QStringLiteral("import time\nopen(r'%1', 'w').write('s')\ntime.sleep(120)\n").arg(marker).toUtf8()));
        ASSERT_TRUE(testutil::writeFile(profileConfigPath(),
                                        "<Engine><pyActions>"
                                        "<pyAction_1><scriptName>onstart</scriptName><name>s</"
                                        "name><actionType>START_TRAJECTORY</actionType><on>true</on>"
                                        "</pyAction_1></pyActions></Engine>\n"));
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(rig.configureMachine());
        ASSERT_EQ(rig.enable(), 0);
        ASSERT_TRUE(rig.load("G1 X1 F100\n"));
        Q_EMIT rig.engine->startTrajectory_SIG(ActSource(ActSourceType::python, 1000));
        ASSERT_TRUE(testutil::waitUntil([&] { return QFile::exists(marker); }, 30000));
        EXPECT_TRUE(rig.engine->isStartTrajectoryRunning());

        stopping.start();
        rig.engine->stop();
        // The script sleeps for two minutes: a stop that waited for it would take that long.
        EXPECT_LT(stopping.elapsed(), 60000);
        expectNothingLeftRunning(rig.engine.get());
        // The run never began.
        EXPECT_NE(rig.engine->getState(), Trajectory);
        rig.shutDown();
    }
}

// The link drops during a run and is not brought back: the engine still stops and goes cleanly.
TEST_F(EngineScriptsTest, StopAfterTheLinkDroppedMidRunEndsCleanly)
{
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_EQ(rig.enable(), 0);
    ASSERT_TRUE(rig.load("G1 X5 Y5 F100\nG1 X0 Y0\n"));
    Q_EMIT rig.engine->startTrajectory_SIG(ActSource(ActSourceType::python, 1000));
    ASSERT_TRUE(rig.waitState(Trajectory));
    rig.engine->getSimulatorManager()->setSimulatorEnable(false);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.rec.lost >= 1; }, 60000));
    ASSERT_TRUE(rig.waitState(EStop));
    EXPECT_DOUBLE_EQ(rig.engine->getTestTimeStep(), 0.0005);
    rig.engine->stop();
    expectNothingLeftRunning(rig.engine.get());
    EXPECT_DOUBLE_EQ(rig.engine->getTestTimeStep(), 0.0);
    rig.shutDown();
}

namespace {
StopActSource stopAllScripts()
{
    return StopActSource(ActSource(ActSourceType::stopAllScriptsButton, 0), ActSource(ActSourceType::none, 0),
                         ActStopReason::none);
}
} // namespace

// A script act started while another one runs (a macro script whose MDI line calls another macro)
// waits in its own nested loop, takes the next number and gives it back; a stopped script answers
// ScriptStopped, and no stop leaves an instance behind or the act running.
TEST_F(EngineScriptsTest, NestedScriptActsTakeTheNextNumberAndAStoppedOneAnswersStopped)
{
    EngineRig rig;
    prepare(rig);
    QTemporaryDir out;
    const QString slowRan = out.filePath(QStringLiteral("slow.txt"));
    ASSERT_TRUE(testutil::writeFile(QDir(profileScriptsDir()).filePath(QStringLiteral("slow.py")),
                                    marking(slowRan, "r") + "import time\ntime.sleep(120)\n"));
    ASSERT_TRUE(testutil::writeFile(QDir(profileScriptsDir()).filePath(QStringLiteral("quick.py")), "pass\n"));
    QObject receiver;
    QList<int> numbers;
    QObject::connect(rig.engine.get(), &Engine::pyStateChanged_SIG, &receiver, [&](int state, int nr) {
        if (state == 1)
            numbers << nr;
    });

    const auto outer = std::make_shared<std::atomic<int>>(-1);
    Engine *engine = rig.engine.get();
    QMetaObject::invokeMethod(
            engine,
            [engine, outer] {
                *outer = engine->getActManager()->startAct_SLOT(ActId(ActType::runScript), kFromScript,
                                                                QStringLiteral("slow.py"));
            },
            Qt::QueuedConnection);
    ASSERT_TRUE(testutil::waitUntil([&] { return QFile::exists(slowRan); }, 30000));
    EXPECT_EQ(engine->getScriptInstanceCount(), 1);

    // Runs inside the outer script's wait.
    EXPECT_EQ(runAct(rig, QStringLiteral("quick.py")), ActError::Ok);
    EXPECT_EQ(engine->getScriptInstanceCount(), 1);
    const QSharedPointer<Act> act = engine->getActManager()->getAct(ActId(ActType::runScript));
    ASSERT_TRUE(act);
    EXPECT_EQ(act->getState(), ActState::Run);
    EXPECT_EQ(outer->load(), -1);

    Q_EMIT engine->stopAct_SIG(stopAllScripts());
    ASSERT_TRUE(testutil::waitUntil([&] { return outer->load() != -1; }, 30000));
    EXPECT_EQ(outer->load(), int(ActError::ScriptStopped));
    EXPECT_EQ(engine->getScriptInstanceCount(), 0);
    EXPECT_TRUE(actIs(act, ActState::Idle));
    ASSERT_TRUE(testutil::waitUntil([&] { return numbers.size() == 2; }, 30000));
    EXPECT_EQ(numbers, (QList<int>{1000, 1001}));
}

// The engine's own slot runs one editor script at a time; the act ends only when that slot
// reports Idle (reports of other slots, or of Run, leave it running), and after the engine's stop
// nothing starts.
TEST_F(EngineScriptsTest, EditorScriptsRunOneAtATimeOnTheEnginesSlot)
{
    EngineRig rig;
    prepare(rig);
    QTemporaryDir out;
    const QString ran = out.filePath(QStringLiteral("editor.txt"));
    const QString slow = QDir(profileScriptsDir()).filePath(QStringLiteral("editor.py"));
    ASSERT_TRUE(testutil::writeFile(slow, marking(ran, "r") + "import time\ntime.sleep(120)\n"));
    Engine *engine = rig.engine.get();
    const ActSource fromEditor(ActSourceType::scriptsEditorRunButton, 0);
    const auto inEngine = [engine](const std::function<void()> &f) {
        QMetaObject::invokeMethod(engine, f, Qt::BlockingQueuedConnection);
    };
    ActError::Code started = ActError::OtherError;
    inEngine([&] { started = engine->getActManager()->startAct_SLOT(ActId(ActType::editorScript), fromEditor, slow); });
    ASSERT_EQ(started, ActError::Ok);
    ASSERT_TRUE(testutil::waitUntil([&] { return QFile::exists(ran); }, 30000));
    const QSharedPointer<Act> act = engine->getActManager()->getAct(ActId(ActType::editorScript));
    ASSERT_TRUE(act);
    EXPECT_EQ(act->getState(), ActState::Run);

    ActError::Code second = ActError::Ok;
    inEngine([&] {
        second = engine->runEditorScript(fromEditor, slow);
        engine->pyStateChanged_SLOT(0, 1000);
        engine->pyStateChanged_SLOT(1, 2100);
    });
    EXPECT_EQ(second, ActError::PythonBusy);
    EXPECT_EQ(act->getState(), ActState::Run);
    EXPECT_EQ(engine->getScriptInstanceCount(), 0);

    Q_EMIT engine->stopAct_SIG(stopAllScripts());
    EXPECT_TRUE(actIs(act, ActState::Idle));

    rig.engine->stop();
    QFile::remove(ran);
    ActError::Code afterStop = ActError::OtherError;
    afterStop = engine->runEditorScript(fromEditor, slow);
    EXPECT_EQ(afterStop, ActError::Ok);
    QTest::qWait(500);
    EXPECT_FALSE(QFile::exists(ran));
    rig.shutDown();
}

// The warning of an act that could not start is plain text: the operator's message box shows it
// as written, so the note on a missing script stands on a line of its own, without markup.
TEST(EngineActWarning, AMissingScriptsNoteIsAPlainLineOfItsOwn)
{
    enginetest::EngineRig rig;
    const QString missing = QDir(QDir::tempPath()).filePath(QStringLiteral("no-such-dir/m77.py"));
    QMetaObject::invokeMethod(rig.engine.get(), "startActionResult_SLOT", Qt::QueuedConnection,
                              Q_ARG(ActId, ActId(ActType::runScript)), Q_ARG(ActError::Code, ActError::ScriptCantStart),
                              Q_ARG(QString, missing), Q_ARG(bool, true));
    ASSERT_TRUE(testutil::waitUntil([&] { return !rig.rec.warnings.isEmpty(); }, 30000));
    const QString text = rig.rec.warnings.last();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nScript name: m77.py\nnote: file doesn't exist!"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QLatin1Char('<'))) << qPrintable(text);
}

// The installation check's act reports its failure to the main window, which says what failed in
// one message of its own; a macro's failed act still warns (above).
TEST_F(EngineScriptsTest, AFailedPythonCheckLeavesItsReportToTheMainWindow)
{
    EngineRig rig;
    prepare(rig);
    ASSERT_TRUE(testutil::writeFile(testScriptPath(), "import sys\nsys.exit(1)\n"));
    QMetaObject::invokeMethod(rig.engine.get(), "checkPythonInstallation_SLOT", Qt::BlockingQueuedConnection,
                              Q_ARG(ActSource, ActSource(ActSourceType::mainWindowCheckPython, 0)));
    EXPECT_EQ(rig.engine->getPythonCheckResult(), ActError::ScriptNonZeroExit);
    // A macro that fails the same way is the control: its warning arrives.
    const QString macro = QDir(profileScriptsDir()).filePath(QStringLiteral("m77.py"));
    ASSERT_TRUE(testutil::writeFile(macro, "import sys\nsys.exit(1)\n"));
    EXPECT_EQ(runAct(rig, macro), ActError::ScriptNonZeroExit);
    ASSERT_TRUE(testutil::waitUntil([&] { return !rig.rec.warnings.isEmpty(); }, 30000));
    EXPECT_EQ(rig.rec.warnings.size(), 1) << qPrintable(rig.rec.warnings.join('\n'));
    EXPECT_TRUE(rig.rec.warnings.last().contains(QStringLiteral("Script name: m77.py")))
            << qPrintable(rig.rec.warnings.last());
}

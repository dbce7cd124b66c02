/*
 * Drives CommandExecutor objects with script-protocol messages and checks which replies, finishes
 * and engine requests come out, and in what order. The fixture stands in for the engine's MDI: it
 * records an execution request with its number, and the test emits the finish signal itself, so a
 * command waits exactly as long as the test wants. The usual path is a message, a command run off
 * the test thread, signals gathered by a Watch, and a comparison of the gathered list. The engine
 * is shared by the whole program, so what a test connects to it has to be taken off again. Two
 * tests without the fixture check argument splitting and the command table.
 */
#include "config/datapaths.h"
#include "device/devicedelegat.h"
#include "diagnostics/objectsdebugger.h"
#include "engine/engine.h"
#include "scripting/commandexecutor.h"
#include "scripting/enginewrapper.h"
#include "scripting/scriptcommands.h"

#include <QSet>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "scripting/scripttestutil.h"

using scripttest::Collected;

namespace {

using Wrapper = EngineWrapper<Engine>;

// Catches what the executors ask of the shared engine in two lists. A test reads the execution
// number from there to know which answer will release its command. GoogleTest builds a new fixture
// object for each test, so the lists start empty while the engine and its connections carry over.
class ExecutorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine = scripttest::sharedEngine();
        // The requests are recorded here instead of being run by the engine's own MDI, whose
        // answers would race with the ones the tests give.
        QObject::disconnect(engine, &Engine::executeGCodes_SIG, engine, nullptr);
        // A direct connection runs the lambda inside the emit, on the emitting thread. The request
        // is therefore recorded before the command goes on, without the engine's event loop, and
        // the list is written from another thread than the one that reads it.
        QObject::connect(
                engine, &Engine::executeGCodes_SIG, engine,
                [this](QStringList lines, int number, ActSource source) {
                    // The number is what mdiFinished_SIG has to carry to end the wait; the source
                    // tells which connection asked.
                    executions.add(qMakePair(number, source));
                    Q_UNUSED(lines)
                },
                Qt::DirectConnection);
        QObject::connect(
                engine, &Engine::stopAct_SIG, engine, [this](StopActSource stop) { stopRequests.add(stop); },
                Qt::DirectConnection);
    }
    void TearDown() override
    {
        // The recording lambdas capture this fixture but hang on the engine, which outlives it;
        // left connected, a later emit would write into a destroyed object. A lambda cannot be
        // named for disconnecting, so the null method takes off all connections from this signal
        // to the engine.
        QObject::disconnect(engine, &Engine::executeGCodes_SIG, engine, nullptr);
        QObject::disconnect(engine, &Engine::stopAct_SIG, engine, nullptr);
    }

    // An executor with the commands the tests need besides the table's own.
    std::unique_ptr<CommandExecutor> makeExecutor(int appNr = 0, int instance = 1, int port = 4000,
                                                  ActSource source = ActSource(ActSourceType::pyAction, 3))
    {
        auto executor
                = std::make_unique<CommandExecutor>(instance, appNr, IpPort(QHostAddress::LocalHost, port), source);
        // The commands live inside the executor, so they can hold a plain pointer to it. Handing
        // the unique_ptr to the caller does not move the object.
        CommandExecutor *e = executor.get();
        // The brackets make an empty rest visible: "echo:" answers ok:[].
        e->addCommand(QStringLiteral("echo"),
                      [e](QString &rest, Wrapper &) { e->reply(QStringLiteral("ok:[") + rest + ']'); });
        // Blocks until an answer with its own number or a stop arrives, which is how the tests
        // keep a command pending.
        e->addCommand(QStringLiteral("gcode"), [e](QString &rest, Wrapper &wrapper) {
            e->reply(engineErrorText(wrapper.executeGCodes({rest}, e->execFuncSource())));
        });
        e->addCommand(QStringLiteral("lateGcode"), [e](QString &rest, Wrapper &wrapper) {
            QThread::msleep(300); // the stop comes before the wait begins
            e->reply(engineErrorText(wrapper.executeGCodes({rest}, e->execFuncSource())));
        });
        e->addCommand(QStringLiteral("stopTraj"), [e](QString &, Wrapper &wrapper) {
            e->reply(wrapper.stopTrajectory(e->execFuncSource(), ActStopReason::stopTrajectoryFromScript));
        });
        // Axis 2 is fixed here; ParallelMoveAnswerIsMatchedByRequestNumber expects it in the
        // request and repeats it in its answers.
        e->addCommand(QStringLiteral("parallel"), [e](QString &, Wrapper &wrapper) {
            e->reply(wrapper.executeParallelMove(2, 10.0, 100.0, e->execFuncSource()));
        });
        e->addCommand(QStringLiteral("silent"), [](QString &, Wrapper &) {});
        executor->runAct();
        return executor;
    }

    // Puts replies, finishes and console text into one list, so that a test can check their order
    // among each other; a separate spy per signal would lose it.
    struct Watch
    {
        explicit Watch(CommandExecutor *e)
        {
            QObject::connect(e, &CommandExecutor::result_SIG, e,
                             [this](QString text) { order.add(QStringLiteral("result ") + text); });
            // The bool is formatted as a number, so a stop without success reads "finished
            // pythonStopped 0" and a good end "finished scriptFinishedCorrectly 1".
            QObject::connect(e, &CommandExecutor::finished_SIG, e, [this](StopActSource stop, bool success) {
                order.add(QStringLiteral("finished %1 %2").arg(actStopReasonText(stop.reason)).arg(success));
            });
            QObject::connect(e, &CommandExecutor::pyConsoleChanged_SIG, e,
                             [this](QString text) { order.add(QStringLiteral("console ") + text); });
        }
        Collected<QString> order;
    };

    Engine *engine = nullptr;
    Collected<QPair<int, ActSource>> executions;
    Collected<StopActSource> stopRequests;
    testutil::TempDataRoot root;
};

} // namespace

TEST_F(ExecutorTest, SplitsOrderAndRestAtTheFirstColon)
{
    auto executor = makeExecutor();
    Watch watch(executor.get());
    // The messages go one at a time, with a wait for the reply in between, because a command sent
    // while another runs stops the executor.
    for (const char *message : {"echo:", "echo:a:b", "echo"}) {
        const int before = watch.order.count();
        executor->executeCommandInSeparateThread(QString::fromLatin1(message));
        ASSERT_TRUE(watch.order.waitCount(before + 1));
    }
    // "echo:a:b" is cut once, leaving the rest "a:b". Without a colon the whole message serves as
    // both order and rest, hence ok:[echo] for the bare "echo".
    EXPECT_EQ(watch.order.values(), (QList<QString>{QStringLiteral("result commandExecuted:ok:[]"),
                                                    QStringLiteral("result commandExecuted:ok:[a:b]"),
                                                    QStringLiteral("result commandExecuted:ok:[echo]")}));
}

TEST_F(ExecutorTest, CommandWithoutReplyTextStillGetsOneReply)
{
    auto executor = makeExecutor();
    Watch watch(executor.get());
    executor->executeCommandInSeparateThread(QStringLiteral("echo:x"));
    ASSERT_TRUE(watch.order.waitCount(1));
    // The echo before it has left a reply text behind; the silent command must answer with the
    // standard text and not with that old one.
    executor->executeCommandInSeparateThread(QStringLiteral("silent:"));
    ASSERT_TRUE(watch.order.waitCount(2));
    EXPECT_EQ(watch.order.values().at(1), QStringLiteral("result ") + CommandExecutor::noReplyText());
}

TEST_F(ExecutorTest, ConsoleTextPassesAtOnceAlsoWhileACommandWaits)
{
    auto executor = makeExecutor();
    Watch watch(executor.get());
    executor->executeCommandInSeparateThread(QStringLiteral("gcode:G0 X1"));
    ASSERT_TRUE(executions.waitCount(1));
    // The G-code is still unanswered here, so this shows that console text does not count as a
    // second command and stops nothing. The text keeps its own colon, since the cut is made at the
    // first one.
    executor->executeCommandInSeparateThread(QStringLiteral("console:tick: 1"));
    ASSERT_TRUE(watch.order.waitCount(1));
    EXPECT_EQ(watch.order.values(), QList<QString>{QStringLiteral("console tick: 1")});
    Q_EMIT engine->mdiFinished_SIG(executions.values().first().first, EngineError::NoError);
    ASSERT_TRUE(watch.order.waitCount(2));
    EXPECT_EQ(watch.order.values().at(1), QStringLiteral("result commandExecuted:ok"));
}

TEST_F(ExecutorTest, AnswerForAnotherExecutionLeavesTheWaitGoing)
{
    auto executor = makeExecutor();
    Watch watch(executor.get());
    executor->executeCommandInSeparateThread(QStringLiteral("gcode:G1 X2"));
    ASSERT_TRUE(executions.waitCount(1));
    const auto execution = executions.values().first();
    // The request carries the connection itself as its source, not the pyAction 3 that
    // makeExecutor hands over.
    EXPECT_EQ(execution.second, ActSource(ActSourceType::externalProgram, executor->getNumber()));
    // A foreign number must not end the wait: no reply may come within 300 ms. The right number
    // then brings the error text, which also shows that the first answer's NoError was not kept.
    Q_EMIT engine->mdiFinished_SIG(execution.first + 1, EngineError::NoError);
    EXPECT_FALSE(watch.order.waitCount(1, 300));
    Q_EMIT engine->mdiFinished_SIG(execution.first, EngineError::WrongGCodeSyntax);
    ASSERT_TRUE(watch.order.waitCount(1));
    EXPECT_EQ(watch.order.values().first(), QStringLiteral("result commandExecuted:Wrong GCode syntax"));
}

TEST_F(ExecutorTest, SecondCommandStopsTheExecutorAfterTheFirstReply)
{
    auto executor = makeExecutor();
    Watch watch(executor.get());
    executor->executeCommandInSeparateThread(QStringLiteral("gcode:G0 X1"));
    ASSERT_TRUE(executions.waitCount(1));
    executor->executeCommandInSeparateThread(QStringLiteral("echo:second"));
    ASSERT_TRUE(watch.order.waitCount(2));
    // The pending command is released and answered before the finish is reported, so the script
    // still gets its reply. The second command gets none: it only causes the stop.
    EXPECT_EQ(watch.order.values(), (QList<QString>{QStringLiteral("result commandExecuted:Function stopped"),
                                                    QStringLiteral("finished secondCommandExecute 0")}));
    // The engine was asked to stop what this request started, for this connection's act.
    ASSERT_TRUE(stopRequests.waitCount(1));
    // The stop names the same source that the request carried, which ties it to this connection's
    // work.
    EXPECT_EQ(stopRequests.values().first().emitterStartSource, executions.values().first().second);
    EXPECT_EQ(stopRequests.values().first().stopEmitter,
              ActSource(ActSourceType::commandExecutor, executor->getNumber()));
    // Messages after a stop are ignored.
    executor->executeCommandInSeparateThread(QStringLiteral("echo:late"));
    EXPECT_FALSE(watch.order.waitCount(3, 300));
}

TEST_F(ExecutorTest, UnknownOrderRepliesThenFinishes)
{
    // Orders are matched exactly: a different case, a trailing space or an empty order before the
    // colon is unknown. An unknown order ends the act, so each message needs a fresh executor.
    for (const char *message : {"nope:with rest", "isconnected:", "isConnected :", ":getState"}) {
        auto executor = makeExecutor();
        Watch watch(executor.get());
        executor->executeCommandInSeparateThread(QString::fromUtf8(message));
        ASSERT_TRUE(watch.order.waitCount(2)) << message;
        // Takes the text before the first colon. For ":getState" that is empty, and the expected
        // reply ends right after "not recognized: ".
        const QString order = QString::fromUtf8(message).section(QLatin1Char(':'), 0, 0);
        EXPECT_EQ(watch.order.values(),
                  (QList<QString>{QStringLiteral("result commandExecuted:Command not recognized: ") + order,
                                  QStringLiteral("finished unknownPythonFunction 0")}))
                << message;
    }
}

TEST_F(ExecutorTest, EndMessageFinishesOnceWithSuccess)
{
    auto executor = makeExecutor();
    Watch watch(executor.get());
    executor->executeCommandInSeparateThread(QStringLiteral("scriptFinished"));
    ASSERT_TRUE(watch.order.waitCount(1));
    // Two more reasons to stop, after the act has already ended. Neither may report a second
    // finish or turn the success into a failure.
    executor->stopAsDisconnected();
    executor->requestStop(StopActSource());
    EXPECT_FALSE(watch.order.waitCount(2, 300));
    EXPECT_EQ(watch.order.values(), QList<QString>{QStringLiteral("finished scriptFinishedCorrectly 1")});
}

TEST_F(ExecutorTest, ClosedSocketStopsOnlyIndependentConnections)
{
    // Of these, the one that survives a closed socket is instance 1 of a nonzero appNr. With appNr
    // 0, or as instance 2, the connection finishes by itself.
    const struct
    {
        int appNr;
        int instance;
        bool stops;
    } cases[] = {{0, 1, true}, {3, 2, true}, {3, 1, false}};
    for (const auto &c : cases) {
        auto executor = makeExecutor(c.appNr, c.instance);
        Watch watch(executor.get());
        executor->stopAsDisconnected();
        // Waits up to 5000 ms where a finish is due, but 300 ms where none may come, as that case
        // uses up its whole time.
        EXPECT_EQ(watch.order.waitCount(1, c.stops ? 5000 : 300), c.stops) << c.appNr << " " << c.instance;
        if (c.stops) {
            EXPECT_EQ(watch.order.values().first(), QStringLiteral("finished tcpSocketDisconnected 0"));
        }
    }
}

TEST_F(ExecutorTest, ClosedSocketReleasesTheWaitOfASlotsMainConnection)
{
    // The combination that does not finish on a closed socket. Its pending command must return all
    // the same, or it would wait for an answer nobody is going to give.
    auto executor = makeExecutor(3, 1);
    Watch watch(executor.get());
    executor->executeCommandInSeparateThread(QStringLiteral("gcode:G0 X1"));
    ASSERT_TRUE(executions.waitCount(1));
    executor->stopAsDisconnected();
    ASSERT_TRUE(watch.order.waitCount(1));
    EXPECT_EQ(watch.order.values().first(), QStringLiteral("result commandExecuted:Function stopped"));
    EXPECT_FALSE(watch.order.waitCount(2, 300)); // no finish: the slot ends this connection
}

TEST_F(ExecutorTest, StopReleasesOnlyItsOwnConnectionsWait)
{
    auto first = makeExecutor(0, 1, 4001);
    auto second = makeExecutor(0, 1, 4002);
    Watch watchFirst(first.get());
    Watch watchSecond(second.get());
    first->executeCommandInSeparateThread(QStringLiteral("gcode:G0 X1"));
    second->executeCommandInSeparateThread(QStringLiteral("gcode:G0 Y1"));
    ASSERT_TRUE(executions.waitCount(2));
    first->requestStop(StopActSource(ActSource(ActSourceType::python, 1), ActSource(), ActStopReason::pythonStopped));
    ASSERT_TRUE(watchFirst.order.waitCount(2));
    EXPECT_EQ(watchFirst.order.values().last(), QStringLiteral("finished pythonStopped 0"));
    EXPECT_FALSE(watchSecond.order.waitCount(1, 300));
    int secondNumber = -1;
    // The two commands run in separate threads, so their requests may be recorded in either order.
    // The source's index, which is the executor's number, finds the right one.
    for (const auto &execution : executions.values()) {
        if (execution.second.index == second->getNumber())
            secondNumber = execution.first;
    }
    Q_EMIT engine->mdiFinished_SIG(secondNumber, EngineError::NoError);
    ASSERT_TRUE(watchSecond.order.waitCount(1));
    EXPECT_EQ(watchSecond.order.values().first(), QStringLiteral("result commandExecuted:ok"));
}

TEST_F(ExecutorTest, StopBeforeTheWaitBeginsStillEndsIt)
{
    auto executor = makeExecutor();
    Watch watch(executor.get());
    // This command sleeps 300 ms before it calls the engine, so the stop on the next line arrives
    // when nothing waits yet. A stop that merely woke a waiting thread would be lost here, and the
    // command would then wait on.
    executor->executeCommandInSeparateThread(QStringLiteral("lateGcode:G0 X1"));
    executor->requestStop(StopActSource());
    ASSERT_TRUE(watch.order.waitCount(2));
    EXPECT_EQ(watch.order.values().first(), QStringLiteral("result commandExecuted:Function stopped"));
    EXPECT_EQ(executions.count(), 0); // nothing was asked of the engine
}

// A wait that is not released would show as a hang in the destructor and not as a failed check, so
// reaching the end is the whole result.
TEST_F(ExecutorTest, DestroyingAnExecutorReleasesItsWait)
{
    auto executor = makeExecutor();
    executor->executeCommandInSeparateThread(QStringLiteral("gcode:G0 X1"));
    ASSERT_TRUE(executions.waitCount(1));
    executor.reset(); // returns: the wait was released
    SUCCEED();
}

TEST_F(ExecutorTest, ActStandsForTheConnection)
{
    auto outside = makeExecutor(0, 1, 4010, ActSource(ActSourceType::pyAction, 3));
    auto started = makeExecutor(2, 1, 4011, ActSource(ActSourceType::pyAction, 3));
    // Numbers are handed out in order of creation, one per executor, whatever its appNr.
    EXPECT_EQ(started->getNumber(), outside->getNumber() + 1);
    EXPECT_EQ(outside->getAct()->getActId(), ActId(ActType::externalProgram, outside->getNumber()));
    // With appNr 0 the source passed in is replaced by the connection itself; with appNr 2, below,
    // the given pyAction 3 stays the start source.
    EXPECT_EQ(outside->getAct()->getStartSource(), ActSource(ActSourceType::externalProgram, outside->getNumber()));
    EXPECT_EQ(started->getAct()->getStartSource(), ActSource(ActSourceType::pyAction, 3));
    EXPECT_EQ(started->getAct()->getState(), ActState::Run);
    EXPECT_TRUE(started->getAct()->hasStopReason(ActStopReason::closeMainWindow));
    // Set up after runAct, so the change to Run is not counted and the one signal expected is the
    // change to Stopping. The state is read without waiting: requestStop has set it by the time it
    // returns.
    QSignalSpy states(started.get(), &CommandExecutor::actStateChanged_SIG);
    started->requestStop(StopActSource());
    EXPECT_EQ(started->getAct()->getState(), ActState::Stopping);
    EXPECT_EQ(states.count(), 1);
}

TEST_F(ExecutorTest, StopTrajectoryWaitsForTheEngine)
{
    auto executor = makeExecutor();
    Watch watch(executor.get());
    Collected<StopActSource> requests;
    // The test answers in the engine's place, from inside the handler. The command's reply depends
    // on stopTrajectoryExecuted_SIG, which has no request number to match. With the executor as
    // context, the connection ends with it.
    QObject::connect(engine, &Engine::stopTrajectory_SIG, executor.get(), [&](StopActSource stop) {
        requests.add(stop);
        Q_EMIT engine->stopTrajectoryExecuted_SIG();
    });
    executor->executeCommandInSeparateThread(QStringLiteral("stopTraj:"));
    ASSERT_TRUE(watch.order.waitCount(1));
    EXPECT_EQ(watch.order.values().first(), QStringLiteral("result commandExecuted:ok"));
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.values().first(),
              StopActSource(ActSource(ActSourceType::engineWrapper, 0), executor->getAct()->getStartSource(),
                            ActStopReason::stopTrajectoryFromScript));
}

TEST_F(ExecutorTest, ParallelMoveAnswerIsMatchedByRequestNumber)
{
    // The requests are recorded here instead of being run by the engine.
    QObject::disconnect(engine, &Engine::startParallelMoveRequest_SIG, engine, nullptr);
    Collected<QPair<int, int>> started; // axis, number
    QObject::connect(
            engine, &Engine::startParallelMoveRequest_SIG, engine,
            [&](int axis, double, double, int number, ActSource) { started.add(qMakePair(axis, number)); },
            Qt::DirectConnection);
    auto executor = makeExecutor();
    Watch watch(executor.get());
    // Both rounds use one executor. Each adds one request and one reply, so `before`, 0 and then
    // 1, serves as the base for both counts.
    for (EngineError::Code code : {EngineError::NoError, EngineError::IOSignalNotAssigned}) {
        const int before = watch.order.count();
        executor->executeCommandInSeparateThread(QStringLiteral("parallel:"));
        ASSERT_TRUE(started.waitCount(before + 1));
        const int number = started.values().last().second;
        // Another request's answer on the same axis (a refused second move) leaves the wait going.
        Q_EMIT engine->parallelMoveFinished_SIG(number + 1, 2, EngineError::AxisMoving);
        EXPECT_FALSE(watch.order.waitCount(before + 1, 200));
        Q_EMIT engine->parallelMoveFinished_SIG(number, 2, code);
        ASSERT_TRUE(watch.order.waitCount(before + 1));
    }
    // Takes off the recording lambda, which refers to locals of this test, and then connects the
    // engine's own slot again, since later users of the shared engine would otherwise find no
    // handler. UniqueConnection keeps a connection that already exists from being doubled.
    QObject::disconnect(engine, &Engine::startParallelMoveRequest_SIG, engine, nullptr);
    QObject::connect(engine, SIGNAL(startParallelMoveRequest_SIG(int, double, double, int, ActSource)), engine,
                     SLOT(startParallelMoveRequest_SLOT(int, double, double, int, ActSource)), Qt::UniqueConnection);
    EXPECT_EQ(started.values().first().first, 2);
    // No controller: the axis cannot report a successful move.
    EXPECT_EQ(watch.order.values(), (QList<QString>{QStringLiteral("result commandExecuted:Parallel move error"),
                                                    QStringLiteral("result commandExecuted:IO Signal not assigned")}));
}

TEST(EngineWrapperArguments, TakeNextArgument)
{
    const struct
    {
        const char *rest;
        const char *argument;
        const char *left;
    } cases[] = {{"a:b:c", "a", "b:c"}, {"abc", "abc", ""}, {"", "", ""}, {":x", "", "x"}, {"x:", "x", ""}};
    // The colon is consumed: "a:b:c" gives "a" and leaves "b:c". "x" and "x:" cannot be told apart
    // afterwards, as both leave an empty rest.
    for (const auto &c : cases) {
        // Starts with a text so that the cases with an empty argument, "" and ":x", prove it is
        // overwritten and not just left alone.
        QString argument = QStringLiteral("old");
        QString rest = QString::fromLatin1(c.rest);
        Wrapper::takeNextArgument(argument, rest);
        EXPECT_EQ(argument, QString::fromLatin1(c.argument)) << c.rest;
        EXPECT_EQ(rest, QString::fromLatin1(c.left)) << c.rest;
    }
}

TEST(CommandTable, BuiltRowsAreOrdersOfTheProtocol)
{
    const QStringList orders = scriptCommandOrders();
    EXPECT_EQ(orders.size(), 149);
    // A set drops duplicates, so an equal size means that no order is listed twice.
    EXPECT_EQ(QSet<QString>(orders.begin(), orders.end()).size(), 149);
    // No runAct here: the table is complete once the executor is constructed.
    CommandExecutor executor(1, 0, IpPort(), ActSource());
    for (const QString &order : executor.commandOrders())
        EXPECT_TRUE(orders.contains(order)) << order.toStdString();
    // And every order of the protocol has its row: none is answered as not recognised.
    for (const QString &order : orders)
        EXPECT_TRUE(executor.hasCommand(order)) << order.toStdString();
    // Spelled out by hand, because the comparisons above would still hold if an order were
    // misspelt in the list and the table alike.
    for (const char *order : {"scriptFinished", "getState", "isConnected", "getProfileName", "executeHoming",
                              "moveToPosition", "executeProbing", "waitForZeroVelocity", "setJogStep", "getJogMode"})
        EXPECT_TRUE(executor.hasCommand(QString::fromLatin1(order))) << order;
}

TEST_F(ExecutorTest, RecordHoldsNeitherARequestPasswordNorARegisteredSecretFromReplies)
{
    // The secret takes two ways into the record: Base64-coded in a request that lacks its source
    // field, and as plain text in an echo reply. Registration and recording come before the
    // executors exist, so their messages are covered from the start.
    const QString secret = QStringLiteral("Tr0ub4dor");
    const QString encoded = QString::fromLatin1(secret.toUtf8().toBase64());
    ObjectsDebugger::addSecret(secret);
    ObjectsDebugger::setOn(true);
    // A request short of a field is no request: it lands among the commands, unknown (which
    // ends the act, so each message has an executor of its own).
    const QStringList messages = {QStringLiteral("connectionRequest:1:0:") + encoded, QStringLiteral("echo:") + secret};
    // Keeps the executors alive beyond the loop, so that they still exist when the dump is
    // written.
    std::vector<std::unique_ptr<CommandExecutor>> executors;
    for (const QString &message : messages) {
        executors.push_back(makeExecutor(0, 1, 4001 + int(executors.size())));
        Watch watch(executors.back().get());
        executors.back()->executeCommandInSeparateThread(message);
        ASSERT_TRUE(watch.order.waitCount(1)) << message.toStdString();
    }
    // Dumps go into the current profile's folder; with none there is no file at all.
    setCurrentProfileName(QStringLiteral("Secrets"));
    const QString file = ObjectsDebugger::makeDebugFile(true);
    // Profile name and recording are global, so they are set back before the assertion on the
    // file: a failing ASSERT leaves the test at once and would carry them into the next one.
    setCurrentProfileName(QString());
    ObjectsDebugger::setOn(false);
    ASSERT_TRUE(file.startsWith(QStringLiteral("File created: "))) << file.toStdString();
    // The result is a message with the path behind its prefix; cutting off the prefix leaves the
    // path to read.
    const QByteArray text = testutil::readFile(file.mid(int(qstrlen("File created: "))));
    // These two checks prove that both messages reached the dump. Without them, the absence checks
    // below would also pass on an empty file.
    EXPECT_TRUE(text.contains("Command not recognized")) << text.left(300).constData();
    EXPECT_TRUE(text.contains("result: commandExecuted:ok:[<hidden>]")) << text.constData();
    EXPECT_FALSE(text.contains(secret.toUtf8()));
    EXPECT_FALSE(text.contains(encoded.toUtf8()));
}

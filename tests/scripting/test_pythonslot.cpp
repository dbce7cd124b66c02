/*
 * Runs scripts through a real slot, a real interpreter and a real controller, and checks how each
 * run ends. A test writes a script, emits the slot's start signal and waits for the finish record,
 * which carries the slot number, the stop source with its reason, and the success flag. Console
 * text comes back through the controller, while finishes and states come from the slot, so both
 * are gathered in collectors that other threads may fill. Some tests replace the start module in
 * the profile's script folder to force an order or a delay that an ordinary script cannot produce.
 */
#include "config/datapaths.h"
#include "diagnostics/objectsdebugger.h"
#include "engine/engine.h"
#include "scripting/extmsgcontroller.h"
#include "scripting/pythonmodules.h"
#include "scripting/pythonslot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <memory>

#include "scripting/scripttestutil.h"

using scripttest::Collected;

namespace {

using scripttest::Finish;

// The start source used unless a test passes another one. A finish must hand it back as
// emitterStartSource, which shows which run request the finish answers.
const ActSource kEditor(ActSourceType::scriptsEditorRunButton, 0);

// A real python3 started by a real slot, connecting back to a controller on a free port.
class PythonSlotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString python = scripttest::python3Interpreter();
        ASSERT_FALSE(python.isEmpty()) << "python3 is needed (scripts/install-deps.sh installs it)";
        // The steps build on each other: the interpreter path is stored before a slot exists, the
        // profile name decides the folder the modules are written to, and the controller must
        // listen before a script can connect to it.
        setInterpreter(python);
        setCurrentProfileName(QStringLiteral("Scripts"));
        ASSERT_TRUE(guardPythonModules(profileScriptsDir()));
        scripttest::sharedEngine();
        controller = std::make_unique<ExtMsgController>(0, 0);
        // The controller was made with port 0 and so gets a free one from the system. Waiting for
        // a nonzero number ensures that a script is not given a port that is still unknown.
        ASSERT_TRUE(testutil::waitUntil([this] { return controller->tcpPort() != 0; }));
        // With a direct connection the lambda runs in the thread that emits, at the moment of the
        // signal. The order in the collectors is therefore the order of the signals, and no event
        // loop of the test thread is needed.
        QObject::connect(
                controller.get(), &ExtMsgController::pyConsoleChanged_SIG, controller.get(),
                [this](QString text) { console.add(text); }, Qt::DirectConnection);
        QObject::connect(
                controller.get(), qOverload<IpPort, bool>(&ExtMsgController::scriptFinished_SIG), controller.get(),
                [this](IpPort, bool success) { events.add(QStringLiteral("end message %1").arg(success)); },
                Qt::DirectConnection);
        slot = std::make_unique<Python>(1000, nullptr, controller.get());
        QObject::connect(
                slot.get(), qOverload<int, StopActSource, bool>(&Python::scriptFinished_SIG), slot.get(),
                [this](int nr, StopActSource stop, bool success) {
                    // The event first: a test that waits for the finish then reads the events.
                    events.add(QStringLiteral("finished"));
                    finishes.add({nr, stop, success});
                },
                Qt::DirectConnection);
        QObject::connect(
                slot.get(), &Python::pyStateChanged_SIG, slot.get(), [this](int state, int) { states.add(state); },
                Qt::DirectConnection);
    }
    void TearDown() override
    {
        // The slot goes first, since it was given a plain pointer to the controller and may still
        // use it while it shuts down.
        slot.reset();
        controller.reset();
        setCurrentProfileName(QString());
    }

    void setInterpreter(const QString &program)
    {
        // The folder is created first because writing the file does not have to create missing
        // folders.
        QDir().mkpath(root.filePath(QStringLiteral("python")));
        ASSERT_TRUE(testutil::writeFile(pythonInstallationPathFile(), program.toUtf8() + "\n"));
    }

    QString writeScript(const QString &name, const QByteArray &text)
    {
        const QString path = root.filePath(name);
        EXPECT_TRUE(testutil::writeFile(path, text));
        return path;
    }

    // The pieces are joined without a separator, because a script's line ends arrive as part of
    // the text. A comparison with the whole string therefore also shows that nothing else was
    // printed.
    QString consoleText() const { return QStringList(console.values()).join(QString()); }

    // Starting is only a request: the outcome arrives later in the collectors, so each test waits
    // there and not on this call.
    void run(const QString &script, const ActSource &source = kEditor) { Q_EMIT slot->runScript_SIG(source, script); }

    // Stands before the other members and is therefore destroyed last, after the slot and the
    // controller that work with its files.
    testutil::TempDataRoot root;
    // The collectors are filled from the controller's and the slot's threads: declared first,
    // they outlive both.
    Collected<QString> console;
    Collected<QString> events;
    Collected<Finish> finishes;
    Collected<int> states;
    std::unique_ptr<ExtMsgController> controller;
    std::unique_ptr<Python> slot;
};

} // namespace

TEST_F(PythonSlotTest, ScriptConnectsRunsACommandPrintsAndEndsWithSuccess)
{
    // The script uses "d" without creating it, so it relies on the start module to provide the
    // device object. The last line holds raw UTF-8 bytes, among them a character beyond U+FFFF,
    // which needs a surrogate pair in a QString.
    const QString script = writeScript(QStringLiteral("hello.py"), "print('connected:', d.isConnected())\n"
                                                                   "print('state:', d.getState().name)\n"
                                                                   "print('h\xc3\xa9llo \xf0\x9d\x84\x9e')\n");
    run(script);
    ASSERT_TRUE(finishes.waitCount(1, 30000));
    const Finish finish = finishes.values().first();
    EXPECT_EQ(finish.nr, 1000);
    EXPECT_TRUE(finish.success) << consoleText().toStdString();
    // When a script ends by itself, the slot is its own stop emitter and the reason is none. A
    // stop from outside carries the reason of that request.
    EXPECT_EQ(finish.stop.stopEmitter, ActSource(ActSourceType::python, 1000));
    EXPECT_EQ(finish.stop.emitterStartSource, kEditor);
    EXPECT_EQ(finish.stop.reason, ActStopReason::none);
    const QString text = consoleText();
    // The text itself came over the script's connection, so "False" cannot mean that link;
    // isConnected answers for something else.
    EXPECT_TRUE(text.contains(QStringLiteral("connected: False\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("state: EStop\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("h\u00e9llo ") + QString::fromUcs4(U"\U0001D11E"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("execution error.")));
    // The script's end message came before the slot reported the end of the run.
    EXPECT_EQ(events.values(), (QList<QString>{QStringLiteral("end message 1"), QStringLiteral("finished")}));
    // One pass through Run and back to Idle, without a repeated or additional state.
    EXPECT_EQ(states.values(), (QList<int>{int(PYTHON_STATE::Run), int(PYTHON_STATE::Idle)}));
    EXPECT_TRUE(slot->isReady());
    // Polled and not compared at once, because the controller may clear away the script's executor
    // a little after the slot has reported the finish.
    EXPECT_TRUE(testutil::waitUntil([this] { return controller->getCommandExecutorsCount() == 0; }));
}

TEST_F(PythonSlotTest, ScriptWithTwoConnectionsEndsWhenBothHaveEnded)
{
    // Besides the device object that the start module provides, the script opens a second
    // connection. Each sends its own end message, and the slot may report the finish only after
    // both, whatever their order.
    const QString script = writeScript(QStringLiteral("two.py"), "second = Device()\n"
                                                                 "print('second:', second.getProfileName())\n");
    run(script);
    ASSERT_TRUE(finishes.waitCount(1, 30000));
    EXPECT_TRUE(finishes.values().first().success) << consoleText().toStdString();
    EXPECT_TRUE(consoleText().contains(QStringLiteral("second: Scripts")));
    EXPECT_EQ(events.values().count(QStringLiteral("end message 1")), 2);
    EXPECT_EQ(events.values().last(), QStringLiteral("finished"));
}

// The pipe is what forces the order. The child closes its own write end, so its read returns only
// when the parent has exited and the system has closed the last one. The child also closes its
// copy of the second socket without sending anything, as an open copy would keep that connection
// alive. Setting the instance counter to 1 before the first createComm and to 0 in the child gives
// the early connection number 2 and the late one number 1.
TEST_F(PythonSlotTest, RunWaitsForItsFirstConnectionThatComesAfterTheOthersHaveEnded)
{
    // Each connection reaches the program through a thread of its own, so the first one may
    // still be on its way when the process has ended and every other connection has ended. This
    // start module forces that order: its first connection (instance 1) is opened by a child
    // only after the interpreter has exited, the second one has ended before.
    ASSERT_TRUE(testutil::writeFile(initScriptPath(), "import os\n"
                                                      "from ___COMM import Comm, createComm\n"
                                                      "Comm._comm_instances = 1\n"
                                                      "second = createComm()\n"
                                                      "second.sendAndWait('getProfileName')\n"
                                                      "r, w = os.pipe()\n"
                                                      "if os.fork() == 0:\n"
                                                      "    os.close(w)\n"
                                                      "    second._closed = True\n"
                                                      "    second.socket.close()\n"
                                                      "    os.read(r, 1)\n" // the parent has exited
                                                      "    Comm._comm_instances = 0\n"
                                                      "    Comm._live = []\n"
                                                      "    main = createComm()\n"
                                                      "    main.console('main: late\\n')\n"
                                                      "    main.finish()\n"
                                                      "    main.waitClosed(60)\n"
                                                      "    os._exit(0)\n"
                                                      "os.close(r)\n"
                                                      "second.finish()\n"));
    // The replaced start module never runs the script, so an empty one is enough, and the console
    // holds only what the late connection sends.
    run(writeScript(QStringLiteral("unused.py"), ""));
    ASSERT_TRUE(finishes.waitCount(1, 30000));
    EXPECT_TRUE(finishes.values().first().success) << consoleText().toStdString();
    EXPECT_EQ(consoleText(), QStringLiteral("main: late\n"));
    EXPECT_EQ(events.values(), (QList<QString>{QStringLiteral("end message 1"), QStringLiteral("end message 1"),
                                               QStringLiteral("finished")}));
}

// The script writes 64 times 65536 bytes to each channel, 4 MiB apiece. A pipe that nobody empties
// would fill up and block the write, and the run would then never finish.
TEST_F(PythonSlotTest, InterpretersOwnOutputNeverBlocksTheScript)
{
    // Far more than a pipe holds, written past the console to the interpreter's own channels;
    // with object debugging off it goes nowhere, with it on it is read as it comes.
    const QString script = writeScript(QStringLiteral("chatty.py"), "import sys\n"
                                                                    "for i in range(64):\n"
                                                                    "    sys.__stdout__.write('x' * 65536)\n"
                                                                    "    sys.__stderr__.write('y' * 65536)\n"
                                                                    "sys.__stdout__.flush()\n"
                                                                    "print('done')\n");
    for (bool debugging : {false, true}) {
        ObjectsDebugger::setOn(debugging);
        run(script);
        // The collector is not cleared between the rounds, so the second round waits for a total
        // of two finishes.
        ASSERT_TRUE(finishes.waitCount(debugging ? 2 : 1, 60000)) << debugging;
        EXPECT_TRUE(finishes.values().last().success) << debugging;
    }
    // The switch is shared by the whole process and would otherwise stay on for the tests that
    // follow.
    ObjectsDebugger::setOn(false);
    // An exact comparison: none of the bytes written to the interpreter's own channels may show up
    // in the console, with debugging on or off.
    EXPECT_EQ(consoleText(), QStringLiteral("done\ndone\n"));
}

TEST_F(PythonSlotTest, DebugRecordsNeverHoldTheAccessCode)
{
    // The code goes to the interpreter in its arguments; the script echoes them on its own
    // channels, which are traced while object debugging is on.
    const QString script = writeScript(QStringLiteral("argv.py"), "import sys\n"
                                                                  "sys.__stdout__.write('args ' + ' '.join(sys.argv))\n"
                                                                  "sys.__stdout__.flush()\n"
                                                                  "sys.__stderr__.write('err ' + ' '.join(sys.argv))\n"
                                                                  "sys.__stderr__.flush()\n");
    // Switched on before the start, so that the launch of the process and its arguments are among
    // the records.
    ObjectsDebugger::setOn(true);
    run(script);
    ASSERT_TRUE(finishes.waitCount(1, 30000));
    const QString message = ObjectsDebugger::makeDebugFile(true);
    // Switched off before the next assertion, because a failing ASSERT leaves the test at once.
    ObjectsDebugger::setOn(false);
    ASSERT_TRUE(message.startsWith(QStringLiteral("File created: "))) << message.toStdString();
    // The message is a fixed text followed by the path, so cutting off the text leaves the name of
    // the file to read.
    const QByteArray file = testutil::readFile(message.mid(int(qstrlen("File created: "))));
    EXPECT_TRUE(file.contains("indicator: start process\r\n")) << file.left(400).constData();
    // Both checks are needed. The replacement text proves that the arguments were recorded at all;
    // without it, the absence of the code could simply mean that nothing was traced.
    EXPECT_TRUE(file.contains("<hidden>"));
    EXPECT_FALSE(file.contains(Python::accessCode().toUtf8()));
}

TEST_F(PythonSlotTest, ExitCodeDecidesTheReason)
{
    // Exit code 3 means a start error and 5 a stop; other codes count as a crash, here 7 and the 1
    // that Python returns after an uncaught exception such as the division by zero.
    const struct
    {
        const char *code;
        ActStopReason reason;
    } cases[] = {{"raise SystemExit(7)\n", ActStopReason::scriptCrash},
                 {"1/0\n", ActStopReason::scriptCrash},
                 {"raise SystemExit(3)\n", ActStopReason::scriptStartError},
                 {"raise SystemExit(5)\n", ActStopReason::pythonStopped}};
    int runs = 0;
    for (const auto &c : cases) {
        // The same file is overwritten for each case, which works because the wait below ends the
        // round only when the run has finished.
        run(writeScript(QStringLiteral("exit.py"), c.code));
        ASSERT_TRUE(finishes.waitCount(++runs, 30000)) << c.code;
        const Finish finish = finishes.values().last();
        EXPECT_FALSE(finish.success) << c.code;
        EXPECT_EQ(finish.stop.reason, c.reason) << c.code;
    }
    // The traceback of the failing script reached the console, and each failure was announced.
    EXPECT_TRUE(consoleText().contains(QStringLiteral("ZeroDivisionError")));
    // One announcement for each of the four cases, so the run that ended with the stop code 5 is
    // announced too.
    EXPECT_EQ(consoleText().count(QStringLiteral("execution error.")), 4);
}

TEST_F(PythonSlotTest, NoConnectBackIsAStartErrorAfterTheWait)
{
    // An interpreter that runs and ends at once, without ever connecting.
    ASSERT_TRUE(testutil::writeFile(initScriptPath(), "import sys\nsys.exit(0)\n"));
    QElapsedTimer clock;
    clock.start();
    const QString script = writeScript(QStringLiteral("never.py"), "print('never')\n");
    run(script);
    // The slot first waits for a connection and may then wait for an end message, so the limit is
    // the sum of both waits plus ten seconds of reserve.
    ASSERT_TRUE(finishes.waitCount(1, Python::kStartWaitMs + Python::kEndMessageWaitMs + 10000));
    // An interpreter that exits with 0 does not cut the wait short, since a connection may still
    // be on its way. The 100 ms allow for timers that fire a little early.
    EXPECT_GE(clock.elapsed(), Python::kStartWaitMs - 100);
    const Finish finish = finishes.values().first();
    EXPECT_FALSE(finish.success);
    EXPECT_EQ(finish.stop.reason, ActStopReason::scriptStartError);
    // The announcement is the whole console text, which also shows that the script's own print
    // never ran.
    EXPECT_EQ(consoleText(), QStringLiteral("Script ") + script + QStringLiteral(" execution error."));
}

TEST_F(PythonSlotTest, StopEndsARunningScript)
{
    const QString script = writeScript(QStringLiteral("long.py"), "import time\nprint('started')\ntime.sleep(60)\n");
    run(script);
    // Waiting for the printed word makes sure that the script is connected and running, so the
    // stop does not fall into the start wait, which has a test of its own.
    ASSERT_TRUE(testutil::waitUntil([this] { return consoleText().contains(QStringLiteral("started")); }, 30000));
    QElapsedTimer clock;
    clock.start();
    // The reason given here must come back in the finish. The script would sleep for 60 seconds,
    // so a finish within ten can only come from the stop.
    slot->stop(StopActSource(ActSource(ActSourceType::scriptsEditorStopScriptButton, 0), kEditor,
                             ActStopReason::pythonStopped));
    ASSERT_TRUE(finishes.waitCount(1, 10000));
    EXPECT_LT(clock.elapsed(), 10000);
    const Finish finish = finishes.values().first();
    EXPECT_FALSE(finish.success);
    EXPECT_EQ(finish.stop.reason, ActStopReason::pythonStopped);
    EXPECT_TRUE(testutil::waitUntil([this] { return controller->getCommandExecutorsCount() == 0; }));
    // A second stop, and a stop while idle, change nothing.
    slot->stop(StopActSource());
    // Waits a short time for a second finish that must not come. A false result is the expected
    // one here.
    EXPECT_FALSE(finishes.waitCount(2, 300));
}

TEST_F(PythonSlotTest, StopDuringTheStartWaitEndsItAtOnce)
{
    // This start module never connects and sleeps on, so the slot stays in its start wait until
    // something ends it.
    ASSERT_TRUE(testutil::writeFile(initScriptPath(), "import time\ntime.sleep(30)\n"));
    run(writeScript(QStringLiteral("slow.py"), "pass\n"));
    // The first state shows that the slot has taken up the run. A stop sent before that could find
    // it idle and would then change nothing.
    ASSERT_TRUE(states.waitCount(1));
    QElapsedTimer clock;
    clock.start();
    slot->stop(StopActSource(ActSource(ActSourceType::scriptsEditorStopScriptButton, 0), kEditor,
                             ActStopReason::pythonStopped));
    ASSERT_TRUE(finishes.waitCount(1, 10000));
    // Half the start wait is the bound: a slot that noticed the stop only after the full wait
    // would fail here.
    EXPECT_LT(clock.elapsed(), Python::kStartWaitMs / 2);
    EXPECT_EQ(finishes.values().first().stop.reason, ActStopReason::pythonStopped);
}

TEST_F(PythonSlotTest, BusySlotRefusesAndLeavesTheRunningRunAlone)
{
    const QString script = writeScript(QStringLiteral("long.py"), "import time\nprint('started')\ntime.sleep(60)\n");
    run(script);
    ASSERT_TRUE(testutil::waitUntil([this] { return consoleText().contains(QStringLiteral("started")); }, 30000));
    EXPECT_FALSE(slot->isReady());
    // A different start source is needed to tell the two requests apart, as both name the same
    // script.
    const ActSource other(ActSourceType::pyAction, 4);
    run(script, other);
    // The first script is still asleep, so the first finish to arrive must be the refusal of the
    // second request. It carries the source of the refused request, with the slot itself as the
    // emitter.
    ASSERT_TRUE(finishes.waitCount(1));
    const Finish refusal = finishes.values().first();
    EXPECT_FALSE(refusal.success);
    EXPECT_EQ(refusal.stop.reason, ActStopReason::pythonBusy);
    EXPECT_EQ(refusal.stop.emitterStartSource, other);
    EXPECT_EQ(refusal.stop.stopEmitter, ActSource(ActSourceType::python, 1000));

    slot->stop(StopActSource(ActSource(ActSourceType::scriptsEditorStopScriptButton, 0), kEditor,
                             ActStopReason::pythonStopped));
    // Two finishes for two requests: the refusal and the end of the run that was stopped.
    ASSERT_TRUE(finishes.waitCount(2, 10000));
    // The run that was going on keeps its own start source.
    EXPECT_EQ(finishes.values().last().stop.emitterStartSource, kEditor);
    EXPECT_EQ(finishes.values().last().stop.reason, ActStopReason::pythonStopped);
}

// A stop is followed directly by another run on the same slot. The second run must connect and
// succeed, so no stop request or half-closed connection of the first may be carried over.
TEST_F(PythonSlotTest, NextRunAfterAStopConnectsNormally)
{
    run(writeScript(QStringLiteral("long.py"), "import time\nprint('started')\ntime.sleep(60)\n"));
    ASSERT_TRUE(testutil::waitUntil([this] { return consoleText().contains(QStringLiteral("started")); }, 30000));
    slot->stop(StopActSource(ActSource(ActSourceType::scriptsEditorStopScriptButton, 0), kEditor,
                             ActStopReason::pythonStopped));
    ASSERT_TRUE(finishes.waitCount(1, 10000));
    run(writeScript(QStringLiteral("short.py"), "print('again', d.isConnected())\n"));
    ASSERT_TRUE(finishes.waitCount(2, 30000));
    EXPECT_TRUE(finishes.values().last().success) << consoleText().toStdString();
    EXPECT_TRUE(consoleText().contains(QStringLiteral("again False")));
}

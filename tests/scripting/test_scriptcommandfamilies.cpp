// The program, run, override, position, offset, parameter, tool, Python-action, debug and
// screen-widget commands, sent as framed payloads over a real TCP connection to the script
// server, answered by the program's engine. Replies are compared byte for byte.
#include "config/datapaths.h"
#include "device/device.h"
#include "device/devicedelegat.h"
#include "diagnostics/objectsdebugger.h"
#include "engine/actsnapshot.h"
#include "engine/engine.h"
#include "link/discovery.h"
#include "machine/motionkits.h"
#include "outside/outsidemanager.h"
#include "scripting/enginewrapper.h"
#include "scripting/extmsgcontroller.h"
#include "scripting/pythonmodules.h"
#include "scripting/scriptcommandargs.h"
#include "trajectory/pointsparamsdebugger.h"
#include "trajectory/trajectorypointsmaker.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "scripting/scripttestutil.h"
#include "support/holdgate.h"

using scripttest::Collected;
using scripttest::RawClient;

namespace {

// One row of a command table: the text sent and the full reply expected for it, both as UTF-8
// literals. Rows may depend on the rows before them, because expectTable() sends them in order
// over one connection.
struct Case
{
    const char *command;
    const char *reply;
};

// Each test gets a script server and a client connection of its own, while the engine comes from
// scripttest::sharedEngine() and is not owned here. A test therefore brings the engine into the
// state it needs, for instance by closing the program first, instead of counting on a fresh one.
class CommandFamiliesTest : public ::testing::Test
{
protected:
    // The order matters. The port reads 0 until the server listens, so it is fetched after the
    // wait; the signal is connected before the client connects, so that the first connection
    // cannot be missed; and the test body starts once that connection has been reported as
    // established. A failed ASSERT here keeps the test body from running at all.
    void SetUp() override
    {
        engine = scripttest::sharedEngine();
        controller = std::make_unique<ExtMsgController>(0, 0);
        ASSERT_TRUE(testutil::waitUntil([this] { return controller->tcpPort() != 0; }));
        port = controller->tcpPort();
        QObject::connect(
                controller.get(), &ExtMsgController::connectionEstablished_SIG, controller.get(),
                [this](int, IpPort ipPort) { established.add(ipPort.port); }, Qt::DirectConnection);
        ASSERT_TRUE(client.connectTo(port));
        client.sendRequest();
        ASSERT_TRUE(established.waitCount(1));
    }

    // Sends one command and takes the next reply on the same connection. Commands and replies are
    // matched by order alone, so a reply left unread by an earlier command would be taken for the
    // answer to this one.
    QString ask(const QString &command, int timeoutMs = 15000)
    {
        client.send(command);
        return client.nextReply(timeoutMs);
    }

    // Goes on after a mismatch, with the command as the message, so one run shows each row that
    // differs. A row that sets a value and a later row that reads it belong together; moving rows
    // apart or reordering them changes what they prove.
    void expectTable(const QList<Case> &cases)
    {
        for (const Case &c : cases)
            EXPECT_EQ(ask(QString::fromUtf8(c.command)), QString::fromUtf8(c.reply)) << c.command;
    }

    // Declared before the controller on purpose of lifetime: members are destroyed in reverse
    // order, so the client goes first, then the controller, and this collection last. The slot
    // connected in SetUp() runs directly in the emitting thread and writes here, so the collection
    // has to outlive the controller.
    Collected<int> established;
    std::unique_ptr<ExtMsgController> controller;
    quint16 port = 0;
    RawClient client;
    Engine *engine = nullptr;
    QTemporaryDir work;
};

// The file lives as long as the temporary directory passed in. The returned path is what a test
// sends in openGCodeFile: and later compares with the path the engine reports.
QString writeProgram(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    testutil::writeFile(path, text);
    return path;
}

} // namespace

TEST_F(CommandFamiliesTest, ProgramReadsWithoutAProgramAndArgumentErrors)
{
    // The engine may still hold a program from an earlier test, so it is closed before the replies
    // for the unloaded state are compared.
    ASSERT_EQ(ask(QStringLiteral("closeGCodeFile:")), QStringLiteral("commandExecuted:ok"));
    // Two kinds of refusal meet here. A readable argument reaches the program check and is
    // answered "not loaded"; an unreadable one is refused first, so getGCodeLine:x reports its
    // type although no program is loaded. The wording differs in small ways that scripts can see:
    // the file path reply ends in a full stop, the line replies do not, and argument errors have a
    // space after the colon.
    expectTable({
            {"isGcodeFileLoaded:", "commandExecuted:ok:False"},
            {"getGCodeFilePath:", "commandExecuted:GCode file is not loaded."},
            {"getGCodeLinesCount:", "commandExecuted:GCode file is not loaded"},
            {"getGCodeLine:0", "commandExecuted:GCode file is not loaded"},
            {"getGCodeCurrentLine:", "commandExecuted:GCode file is not loaded"},
            {"getGCodeCurrentLineNumber:", "commandExecuted:GCode file is not loaded"},
            {"setGCodeNextLine:", "commandExecuted:GCode file is not loaded"},
            {"setGCodeCurrentLineNumber:0", "commandExecuted:GCode file is not loaded"},
            {"getGCodeLine:x", "commandExecuted: Wrong argument type, expected int"},
            {"getGCodeLine:1.5", "commandExecuted: Wrong argument type, expected int"},
            {"getGCodeLine:", "commandExecuted: Wrong argument type, expected int"},
            {"setGCodeCurrentLineNumber:nan", "commandExecuted: Wrong argument type, expected int"},
            {"executeGCodeList:-1:G0 X1", "commandExecuted: Wrong argument type, expected List<string>"},
            {"executeGCodeList:-3", "commandExecuted: Wrong argument type, expected List<string>"},
            // A 2^31-1 count on a 3-character line is refused at once, not built as a list.
            {"executeGCodeList:2147483647:(x)", "commandExecuted: Wrong argument type, expected List<string>"},
    });
}

// The argument is a count, a colon and lines separated by semicolons. Fewer lines than sent are
// cut off, more are filled by repeating the last one, and the count may not exceed the length of
// the whole argument. "3:A" is three characters long, so a count of 3 passes and gives A three
// times; "4:A" is also three characters long, so 4 is refused. A count that is not a number reads
// as 0 and gives an empty list without an error, while a negative count is an error.
TEST(GCodeListArgument, LinesCountAndTheBoundOfRepetition)
{
    const struct
    {
        const char *argument;
        bool ok;
        QStringList lines;
    } cases[] = {
            {"2:G0 X1;G1 Y2", true, {"G0 X1", "G1 Y2"}},
            {"1:G0 X1;G1 Y2", true, {"G0 X1"}},
            {"3:;;", true, {"", "", ""}},
            {"0:G0 X1", true, {}},
            {"x:G0 X1", true, {}},
            {"", true, {}},
            {"1", true, {""}},
            // Beyond the lines sent the last one repeats, up to the argument's own length.
            {"3:A;B", true, {"A", "B", "B"}},
            {"3:A", true, {"A", "A", "A"}},
            {"4:A", false, {}},
            {"2147483647:(x)", false, {}},
            {"-1:G0 X1", false, {}},
            {"-2147483648:A", false, {}},
    };
    for (const auto &c : cases) {
        // The list starts with an entry of its own, which shows that the function empties it in
        // each case, the refused ones included, rather than appending to what the caller had.
        QStringList lines{QStringLiteral("stale")};
        EXPECT_EQ(scriptargs::readGCodeList(QString::fromUtf8(c.argument), &lines), c.ok) << c.argument;
        EXPECT_EQ(lines, c.lines) << c.argument;
    }
    // A long list comes back whole and in order (read in one pass).
    QStringList many;
    // The lines are joined behind the count 100000, well below the length of the argument, so the
    // bound on repetition does not come into play and the result must equal the input line by
    // line.
    for (int i = 0; i < 100000; ++i)
        many << QStringLiteral("G1 X%1").arg(i);
    QStringList lines;
    ASSERT_TRUE(scriptargs::readGCodeList(QString::number(many.size()) + QLatin1Char(':') + many.join(QLatin1Char(';')),
                                          &lines));
    EXPECT_EQ(lines, many);
}

TEST_F(CommandFamiliesTest, ProgramLoadLinesAndCurrentLine)
{
    const QString path = writeProgram(work, QStringLiteral("a.ngc"), "G21 G90\nG1 X1 F100\nG1 Y2 (a:b)\nG0 X0\n");
    ASSERT_EQ(ask(QStringLiteral("openGCodeFile:") + path), QStringLiteral("commandExecuted:ok"));
    EXPECT_EQ(ask(QStringLiteral("isGcodeFileLoaded:")), QStringLiteral("commandExecuted:ok:True"));
    EXPECT_EQ(ask(QStringLiteral("getGCodeFilePath:")), QStringLiteral("commandExecuted:ok:") + path);
    const QString countReply = ask(QStringLiteral("getGCodeLinesCount:"));
    ASSERT_TRUE(countReply.startsWith(QStringLiteral("commandExecuted:ok:"))) << qPrintable(countReply);
    // The prefix "commandExecuted:ok:" is 19 characters long: 15 for the first word, 1 for the
    // colon, 2 for ok and 1 for the second colon. The same offset is used wherever a value is cut
    // out of a successful reply.
    const int count = countReply.mid(19).toInt();
    // The file has four lines and a final line break. The test demands at least four and derives
    // the later limits from the count the engine gave, so it does not depend on how the end of the
    // file is counted.
    ASSERT_GE(count, 4);
    // Line numbers start at 0, so the valid ones run from 0 to count - 1, and count itself is the
    // first that must be refused.
    EXPECT_EQ(ask(QStringLiteral("getGCodeLine:%1").arg(count)),
              QStringLiteral("commandExecuted:GCode line does not exist"));
    EXPECT_EQ(ask(QStringLiteral("getGCodeLine:-1")), QStringLiteral("commandExecuted:GCode line does not exist"));
    // Number 2 is the third line, the one with a comment holding a colon. The colon also separates
    // the fields of a reply, so this line shows that the text after "ok:" is passed on uncut.
    EXPECT_EQ(ask(QStringLiteral("getGCodeLine:2")), QStringLiteral("commandExecuted:ok:") + engine->getGCodeLine(2));
    EXPECT_TRUE(engine->getGCodeLine(2).contains(QStringLiteral("a:b")));

    // From here the current line is moved step by step: set to 1, advanced to 2, then put on the
    // last line. Each move is read back through a separate command, so an "ok" that changed
    // nothing would be noticed.
    EXPECT_EQ(ask(QStringLiteral("setGCodeCurrentLineNumber:1")), QStringLiteral("commandExecuted:ok"));
    EXPECT_EQ(ask(QStringLiteral("getGCodeCurrentLineNumber:")), QStringLiteral("commandExecuted:ok:1"));
    EXPECT_EQ(ask(QStringLiteral("getGCodeCurrentLine:")),
              QStringLiteral("commandExecuted:ok:") + engine->getGCodeLine(1));
    EXPECT_EQ(ask(QStringLiteral("setGCodeNextLine:")), QStringLiteral("commandExecuted:ok"));
    EXPECT_EQ(ask(QStringLiteral("getGCodeCurrentLineNumber:")), QStringLiteral("commandExecuted:ok:2"));
    EXPECT_EQ(ask(QStringLiteral("setGCodeCurrentLineNumber:%1").arg(count - 1)), QStringLiteral("commandExecuted:ok"));
    // On the last line there is no next one. Both this step and the jump to count are refused, and
    // the read afterwards must still give count - 1: a refused move leaves the current line where
    // it was.
    EXPECT_EQ(ask(QStringLiteral("setGCodeNextLine:")), QStringLiteral("commandExecuted:GCode line does not exist"));
    EXPECT_EQ(ask(QStringLiteral("setGCodeCurrentLineNumber:%1").arg(count)),
              QStringLiteral("commandExecuted:GCode line does not exist"));
    EXPECT_EQ(ask(QStringLiteral("getGCodeCurrentLineNumber:")),
              QStringLiteral("commandExecuted:ok:%1").arg(count - 1));

    // A file that is not there: the engine's own refusal, and the loaded program is gone.
    EXPECT_EQ(ask(QStringLiteral("openGCodeFile:") + work.filePath(QStringLiteral("missing.ngc"))),
              QStringLiteral("commandExecuted:Other error"));
    // An endless device is refused as no program, never read and never "ok".
    ASSERT_EQ(ask(QStringLiteral("openGCodeFile:") + path), QStringLiteral("commandExecuted:ok"));
    EXPECT_EQ(ask(QStringLiteral("openGCodeFile:/dev/zero")), QStringLiteral("commandExecuted:Other error"));
    EXPECT_EQ(ask(QStringLiteral("isGcodeFileLoaded:")), QStringLiteral("commandExecuted:ok:False"));
    // Closing when nothing is loaded is answered "ok" as well, which is why other tests can use
    // the command as a starting step without looking at the state.
    EXPECT_EQ(ask(QStringLiteral("closeGCodeFile:")), QStringLiteral("commandExecuted:ok"));
    EXPECT_EQ(ask(QStringLiteral("isGcodeFileLoaded:")), QStringLiteral("commandExecuted:ok:False"));
}

TEST_F(CommandFamiliesTest, OverridesFeedRateAndPause)
{
    // The upper limit is taken from the engine instead of being written down, so the checks below
    // follow its setting: limit + 1 is refused and the limit itself is accepted.
    const int froMax = engine->getFroMax();
    ASSERT_GT(froMax, 0);
    // Feed rates come back with six significant digits: 1234.56789 reads as 1234.57 and 1e6 as
    // 1e+06. The reads after the refused values must repeat the last accepted one, so a refusal
    // may not touch the stored rate. An integer command does not take 100.0, and a decimal comma
    // is no number.
    expectTable({
            {"setFRO:-1", "commandExecuted:Input value out of range"},
            {"setFRO:100.0", "commandExecuted: Wrong argument type, expected int"},
            {"setFRO:nan", "commandExecuted: Wrong argument type, expected int"},
            {"setFRO:", "commandExecuted: Wrong argument type, expected int"},
            {"setSRO:x", "commandExecuted: Wrong argument type, expected int"},
            {"setFeedrate:1234.56789", "commandExecuted:ok"},
            {"getFeedrate:", "commandExecuted:ok:1234.57"},
            {"setFeedrate:-5", "commandExecuted:Feedrate must not be nagative"},
            {"getFeedrate:", "commandExecuted:ok:1234.57"},
            {"setFeedrate:inf", "commandExecuted: Wrong argument type, expected float"},
            {"setFeedrate:nan", "commandExecuted: Wrong argument type, expected float"},
            {"setFeedrate:-inf", "commandExecuted: Wrong argument type, expected float"},
            {"setFeedrate:1,5", "commandExecuted: Wrong argument type, expected float"},
            {"setFeedrate:", "commandExecuted: Wrong argument type, expected float"},
            {"getFeedrate:", "commandExecuted:ok:1234.57"},
            {"setFeedrate:1e6", "commandExecuted:ok"},
            {"getFeedrate:", "commandExecuted:ok:1e+06"},
            {"setFeedrate:0.1", "commandExecuted:ok"},
            {"getFeedrate:", "commandExecuted:ok:0.1"},
            {"setFeedrate:1500", "commandExecuted:ok"},
            {"getFeedrate:", "commandExecuted:ok:1500"},
    });
    EXPECT_EQ(ask(QStringLiteral("setFRO:%1").arg(froMax + 1)),
              QStringLiteral("commandExecuted:Input value out of range"));
    EXPECT_EQ(ask(QStringLiteral("setFRO:%1").arg(froMax)), QStringLiteral("commandExecuted:ok"));
    EXPECT_EQ(ask(QStringLiteral("getFRO:")), QStringLiteral("commandExecuted:ok:%1").arg(froMax));
    // Puts the feed override back to 100 after the test of its maximum, so later runs on the same
    // engine are not left at that maximum.
    EXPECT_EQ(ask(QStringLiteral("setFRO:100")), QStringLiteral("commandExecuted:ok"));
    EXPECT_EQ(ask(QStringLiteral("getFRO:")), QStringLiteral("commandExecuted:ok:100"));

    // Without a controller the spindle override's maximum reads 0: only 0 is taken.
    if (!engine->isConnected()) {
        EXPECT_EQ(ask(QStringLiteral("setSRO:1")), QStringLiteral("commandExecuted:Input value out of range"));
        EXPECT_EQ(ask(QStringLiteral("setSRO:0")), QStringLiteral("commandExecuted:ok"));
        EXPECT_EQ(ask(QStringLiteral("getSRO:")), QStringLiteral("commandExecuted:ok:0"));
    }

    // Only the exact text "True" pauses.
    expectTable({
            {"setTrajectoryPause:True", "commandExecuted:ok"},
            {"getTrajectoryPause:", "commandExecuted:ok:True"},
            {"setTrajectoryPause:true", "commandExecuted:ok"},
            {"getTrajectoryPause:", "commandExecuted:ok:False"},
            {"setTrajectoryPause:True", "commandExecuted:ok"},
            {"setTrajectoryPause:1", "commandExecuted:ok"},
            {"getTrajectoryPause:", "commandExecuted:ok:False"},
    });
}

TEST_F(CommandFamiliesTest, RunStopsAndAStartThatCannotRun)
{
    ASSERT_EQ(ask(QStringLiteral("closeGCodeFile:")), QStringLiteral("commandExecuted:ok"));
    // The refusal is checked just for the E-stop state, since which state the engine is in depends
    // on what ran before. The stop commands below are sent in whatever state it has.
    if (engine->getState() == EStop) {
        EXPECT_EQ(ask(QStringLiteral("startTrajectory:")), QStringLiteral("commandExecuted:Start trajectory error"));
    }
    // Stopping when nothing runs is still answered "ok", whatever the reason.
    expectTable({
            {"stopTrajectory:", "commandExecuted:ok"},
            {"simpleStopTrajectory:", "commandExecuted:ok"},
            {"finishTrajectory:", "commandExecuted:ok"},
            {"stopButton:", "commandExecuted:ok"},
    });
}

// A script's startTrajectory while the operator's load of a program is under way (its task held as
// it begins) is answered at once as refused, while the load is still held, and the operator is
// told what held the planner; the load's end starts nothing.
TEST_F(CommandFamiliesTest, AStartDuringTheOperatorsLoadIsRefusedAtOnce)
{
    const QString program = writeProgram(work, QStringLiteral("held.ngc"), "G21 G91\nG1 X1 F600\n");
    // Belongs to the test's thread, so the slots connected through it run there when events are
    // processed. The plain lists they fill therefore need no lock, and the connections end
    // together with this object.
    QObject receiver;
    QStringList warnings;
    QStringList loaded;
    QList<int> states;
    QObject::connect(engine, &Engine::warning_SIG, &receiver, [&](const QString &w) { warnings << w; });
    QObject::connect(engine, &Engine::gcodeFileLoaded_SIG, &receiver, [&](const QString &f) { loaded << f; });
    QObject::connect(engine, &Engine::stateChanged_SIG, &receiver, [&](EngineState s) { states << int(s); });
    {
        // The gate keeps the load's task at its start for as long as this block lasts. Everything
        // that must happen during the load is inside the block; the wait for the finished load has
        // to stand behind it, because the task cannot go on before.
        testutil::HoldGate task(engine->loadTaskStartHoldPoint());
        Q_EMIT engine->loadGCodeFile_SIG(program);
        // The start command may go out only when the task is known to be held. Sent earlier, it
        // could reach the engine before the load had begun, and the refusal would have another
        // cause.
        ASSERT_TRUE(task.waitHeld(60000));
        EXPECT_EQ(ask(QStringLiteral("startTrajectory:")), QStringLiteral("commandExecuted:Start trajectory error"));
        // The reply has arrived and the task is still held, so the refusal cannot have waited for
        // the load to end.
        EXPECT_TRUE(task.isHeld());
        EXPECT_TRUE(testutil::waitUntil(
                [&] {
                    return !warnings.filter(QStringLiteral("The planner is used by: the program's load")).isEmpty();
                },
                30000))
                << warnings.join(QStringLiteral(" | ")).toStdString();
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return loaded.contains(program); }, 60000));
    EXPECT_EQ(ask(QStringLiteral("isGcodeFileLoaded:")), QStringLiteral("commandExecuted:ok:True"));
    // The states were recorded from before the load until after it. A start that had been put off
    // instead of refused would show up here as Trajectory once the load was through.
    EXPECT_FALSE(states.contains(int(Trajectory)));
    EXPECT_FALSE(engine->isStartTrajectoryRunning());
    ASSERT_EQ(ask(QStringLiteral("closeGCodeFile:")), QStringLiteral("commandExecuted:ok"));
}

TEST_F(CommandFamiliesTest, WorkOffsetsPositionsAndParameters)
{
    // Rows build on each other: offset 1 is made active, written, and then read both by number and
    // as the current one. The refused writes that follow must leave it unchanged, which the later
    // getWorkOffset:1 confirms. When both arguments are bad, as in setWorkOffset:1.5:1;2, the
    // first is the one named. Lists need at least six finite numbers; a seventh is dropped. Offset
    // 1 is made active again before the position checks.
    expectTable({
            {"setWorkOffsetNumber:1", "commandExecuted:ok"},
            {"setWorkOffset:1:10;20;30;40;0;0", "commandExecuted:ok"},
            {"getWorkOffset:1", "commandExecuted:ok:10.000000;20.000000;30.000000;40.000000;0.000000;0.000000"},
            {"getCurrentWorkOffset:", "commandExecuted:ok:10.000000;20.000000;30.000000;40.000000;0.000000;0.000000"},
            {"getCurrentWorkOffset:ignored",
             "commandExecuted:ok:10.000000;20.000000;30.000000;40.000000;0.000000;0.000000"},
            // Seven numbers: the seventh is ignored.
            {"setWorkOffset:2:1;2;3;4;5;6;7", "commandExecuted:ok"},
            {"getWorkOffset:2", "commandExecuted:ok:1.000000;2.000000;3.000000;4.000000;5.000000;6.000000"},
            {"setWorkOffset:2:-0.25;12.5;0;0;0;0:extra", "commandExecuted:ok"},
            {"getWorkOffset:2", "commandExecuted:ok:-0.250000;12.500000;0.000000;0.000000;0.000000;0.000000"},
            {"setWorkOffset:1:1;2;3;4;5", "commandExecuted: Wrong argument 2 type, expected List<float>(6)"},
            {"setWorkOffset:1:1;2;x;4;5;6", "commandExecuted: Wrong argument 2 type, expected List<float>(6)"},
            {"setWorkOffset:1:1;2;nan;4;5;6", "commandExecuted: Wrong argument 2 type, expected List<float>(6)"},
            {"setWorkOffset:1:1;2;3;inf;5;6", "commandExecuted: Wrong argument 2 type, expected List<float>(6)"},
            {"setWorkOffset:1.5:1;2", "commandExecuted: Wrong argument 1 type, expected int"},
            {"setWorkOffset:", "commandExecuted: Wrong argument 1 type, expected int"},
            {"setCurrentWorkOffset:1;2;3;4;5", "commandExecuted: Wrong argument type, expected List<float>(6)"},
            {"getWorkOffset:1", "commandExecuted:ok:10.000000;20.000000;30.000000;40.000000;0.000000;0.000000"},
            {"setWorkOffsetNumber:10", "commandExecuted:Wrong work offset index"},
            {"setWorkOffsetNumber:x", "commandExecuted: Wrong argument type, expected int"},
            {"setWorkOffset:0:1;2;3;4;5;6", "commandExecuted:Wrong work offset index"},
            {"getWorkOffset:12", "commandExecuted:Wrong offset index"},
            {"getWorkOffset:1e0", "commandExecuted: Wrong argument type, expected int"},
            {"setWorkOffsetNumber:2", "commandExecuted:ok"},
            {"getWorkOffsetNumber:", "commandExecuted:ok:2"},
            {"setCurrentWorkOffset:7;8;9;0;0;0", "commandExecuted:ok"},
            {"getWorkOffset:2", "commandExecuted:ok:7.000000;8.000000;9.000000;0.000000;0.000000;0.000000"},
            {"setWorkOffsetNumber:1", "commandExecuted:ok"},
            // Names are exact: anything else gets its argument error, never an older reply.
            {"getPosition:machine", "commandExecuted: Wrong argument type, expected CoordMode"},
            {"getPosition:", "commandExecuted: Wrong argument type, expected CoordMode"},
            {"getProbingPosition:Machine ", "commandExecuted: Wrong argument type, expected CoordMode"},
            {"setAxisProgPosition:z:0", "commandExecuted: Wrong argument 1 type, expected Axis"},
            {"setAxisProgPosition:Z:abc", "commandExecuted: Wrong argument 2 type, expected float"},
            {"setAxisProgPosition:Z:inf", "commandExecuted: Wrong argument 2 type, expected float"},
            {"setAxisProgPosition:Z", "commandExecuted: Wrong argument 2 type, expected float"},
            {"setMachineParam:20000:1", "commandExecuted:Failed: could not set machine parameter"},
            {"setMachineParam:-1:1", "commandExecuted:Failed: could not set machine parameter"},
            {"setMachineParam:5.5:1", "commandExecuted: Wrong argument 1 type, expected int"},
            {"setMachineParam:5.5:x", "commandExecuted: Wrong argument 1 type, expected int"},
            {"setMachineParam:100:abc", "commandExecuted: Wrong argument 2 type, expected float"},
            {"setMachineParam:100:nan", "commandExecuted: Wrong argument 2 type, expected float"},
            {"setMachineParam:100:2.5", "commandExecuted:ok"},
            {"getMachineParam:100", "commandExecuted:ok:2.500000"},
            {"getMachineParam:19876", "commandExecuted:ok:0.000000"},
            {"getMachineParam:abc", "commandExecuted: Wrong argument type, expected int"},
    });

    // The program position of one axis is made by shifting the active work offset.
    ASSERT_EQ(ask(QStringLiteral("setAxisProgPosition:Z:5")), QStringLiteral("commandExecuted:ok"));
    // The reply carries six numbers, X first, so index 2 is Z and must show the 5 just set. The
    // machine position and the probing position are checked for their count of values alone, since
    // their content depends on where the machine stands.
    const QString program = ask(QStringLiteral("getPosition:Program"));
    ASSERT_TRUE(program.startsWith(QStringLiteral("commandExecuted:ok:"))) << qPrintable(program);
    const QStringList values = program.mid(19).split(QLatin1Char(';'));
    ASSERT_EQ(values.size(), 6);
    EXPECT_EQ(values.at(2), QStringLiteral("5.000000"));
    const QString machine = ask(QStringLiteral("getPosition:Machine"));
    EXPECT_EQ(machine.mid(19).split(QLatin1Char(';')).size(), 6) << qPrintable(machine);
    EXPECT_EQ(ask(QStringLiteral("getProbingPosition:Program")).mid(19).split(QLatin1Char(';')).size(), 6);
}

TEST_F(CommandFamiliesTest, ToolTable)
{
    // Tool numbers 0 and 256 are refused when written, so 1 to 255 is the range these rows mark
    // out. The wear limit includes its end: 0.5 is taken and 0.6 is not. One bad part refuses a
    // whole list, so after 0.1;0.7;0.3 the older 0.1;0.2;0.3 is still stored. A tool offset keeps
    // its first three values and reads 0 for the rest. The length written for tool 2 appears as
    // machine parameter 6026, so both commands reach the same stored value.
    expectTable({
            {"setToolDiameter:0:1", "commandExecuted:Wrong tool number"},
            {"getToolDiameter:256", "commandExecuted:Wrong tool number"},
            {"getToolDiameter:-1", "commandExecuted:Wrong tool number"},
            {"getToolDiameter:3.0", "commandExecuted: Wrong argument type, expected int"},
            {"setToolDiameter:2:4", "commandExecuted:ok"},
            {"getToolDiameter:2", "commandExecuted:ok:4.000000"},
            {"setToolDiameter:2", "commandExecuted: Wrong argument 2 type, expected float"},
            {"setToolDiameter:2:nan", "commandExecuted: Wrong argument 2 type, expected float"},
            {"setToolDiameter:x:1", "commandExecuted: Wrong argument 1 type, expected int"},
            {"getToolDiameter:2", "commandExecuted:ok:4.000000"},
            {"setToolDiameterWear:1:0.6", "commandExecuted:Wrong tool number or wear offset value out of range (+/- "
                                          "0.5mm or +/- 0.02'')"},
            {"setToolDiameterWear:1:0.5", "commandExecuted:ok"},
            {"getToolDiameterWear:1", "commandExecuted:ok:0.500000"},
            {"setToolOffset:3:1;2;3;4;5;6", "commandExecuted:ok"},
            {"getToolOffset:3", "commandExecuted:ok:1.000000;2.000000;3.000000;0.000000;0.000000;0.000000"},
            {"setToolOffset:3:1;2;3", "commandExecuted: Wrong argument 2 type, expected List<float>(6)"},
            {"setToolOffset:3:1;2;x;4;5;6", "commandExecuted: Wrong argument 2 type, expected List<float>(6)"},
            {"setToolOffset:3:inf;2;3;4;5;6", "commandExecuted: Wrong argument 2 type, expected List<float>(6)"},
            {"setToolOffset:-1:1;2;3;4;5;6", "commandExecuted:Wrong tool number"},
            {"setToolOffset:0:1;2;3;4;5;6", "commandExecuted:Wrong tool number"},
            {"setToolOffset:256:1;2;3;4;5;6", "commandExecuted:Wrong tool number"},
            {"getToolOffset:3", "commandExecuted:ok:1.000000;2.000000;3.000000;0.000000;0.000000;0.000000"},
            {"setToolWearOffset:3:0.1;0.2;0.3;0;0;0", "commandExecuted:ok"},
            {"setToolWearOffset:3:0.1;0.7;0.3;0;0;0", "commandExecuted:Wrong tool number or wear offset value out "
                                                      "of range (+/- 0.5mm or +/- 0.02'')"},
            {"getToolWearOffset:3", "commandExecuted:ok:0.100000;0.200000;0.300000;0.000000;0.000000;0.000000"},
            {"setToolLength:2:12.5", "commandExecuted:ok"},
            {"getToolLength:2", "commandExecuted:ok:12.500000"},
            {"getMachineParam:6026", "commandExecuted:ok:12.500000"},
            {"setSelectedToolNumber:1.5", "commandExecuted: Wrong argument type, expected int"},
            {"setSelectedToolNumber:300", "commandExecuted:Wrong tool number"},
            {"setSelectedToolNumber:-1", "commandExecuted:Wrong tool number"},
            {"setSelectedToolNumber:5", "commandExecuted:ok"},
            {"getSelectedToolNumber:", "commandExecuted:ok:5"},
            {"setToolOffsetNumber:256", "commandExecuted:Tool nr offset not set. Wrong tool number."},
            {"setToolOffsetNumber:4", "commandExecuted:ok"},
            {"getToolOffsetNumber:", "commandExecuted:ok:4"},
    });
}

TEST_F(CommandFamiliesTest, PythonActionsDebugRecordsAndScreenName)
{
    // The debug commands are answered "ok" with or without a comment, and the comment may hold
    // colons although the colon separates arguments elsewhere.
    expectTable({
            {"runPyAction:no such action", "commandExecuted:PyAction doesn't exists"},
            {"stopDbgGraph:", "commandExecuted:ok"},
            {"makeExecSegDbgFile:", "commandExecuted:ok"},
            {"makePointsDbgFile:", "commandExecuted:ok"},
            {"makePointsDbgFile:a comment: with colons", "commandExecuted:ok"},
            {"resetPointsDbgParams:", "commandExecuted:ok"},
    });
    // The expected name is asked of the engine at this moment, so the check holds whichever screen
    // is set.
    EXPECT_EQ(ask(QStringLiteral("getScreenName:")), QStringLiteral("commandExecuted:ok:") + engine->getScreenName());
}

namespace {

// The screen's side of the outside manager, in the test's thread as the screen lives in the
// user-interface thread: it answers attribute reads from a table and records attribute writes.
class FakeScreen : public QObject
{
public:
    // Both slots have this object as context, so they run in its thread even when a command's
    // thread emits the request. The answer repeats the request's number, by which the manager can
    // tell which waiting read it belongs to. An id and attribute without an entry give an invalid
    // QVariant, which the script sees as "str:" with no text.
    FakeScreen()
    {
        OutsideManager &outside = OutsideManager::getInstance();
        connect(&outside, &OutsideManager::getAttributeRequest_SIG, this,
                [this, &outside](const QString &id, const QString &attribute, int number) {
                    Q_EMIT outside.returnAttribute_SIG(number, values.value(id + QLatin1Char('.') + attribute));
                });
        connect(&outside, &OutsideManager::setAttribute_SIG, this,
                [this](const QString &id, const QString &attribute, const QVariant &value) {
                    // The type name is recorded along with the text, so the test can tell a bool
                    // true from the word "true" and see to which C++ type each script type was
                    // converted.
                    written << id + QLatin1Char('.') + attribute + QLatin1Char('=') + value.typeName()
                                       + QLatin1Char(':') + value.toString();
                });
    }

    // Keys have the form id.attribute, for example chk.CheckboxState. Entries are made before the
    // commands that read them are sent.
    QMap<QString, QVariant> values;
    QStringList written;
};

} // namespace

TEST_F(CommandFamiliesTest, ScreenWidgetsBeforeAndAfterTheScreenIsSetUp)
{
    // The manager is one object for the whole process, so what is set here would reach other
    // tests. The test starts by marking it as not set up and ends by doing the same and clearing
    // the widget ids.
    OutsideManager &outside = OutsideManager::getInstance();
    outside.setInitialized(false);
    // The rows show the order of the checks: a well-formed request is told that the screen is
    // missing, while a malformed one is told about its arguments even though the screen is missing
    // too. A bool must be written True, not true, and 1.5 is no int.
    expectTable({
            {"gui_getWidgetsId:", "commandExecuted:Outside manager not initialized"},
            {"gui_setAttribute:w:Text:str:x", "commandExecuted:Outside manager not initialized"},
            {"gui_getAttribute:w:Text", "commandExecuted:Outside manager not initialized"},
            // Malformed arguments are told first.
            {"gui_setAttribute:", "commandExecuted: gui_setArrtibute error"},
            {"gui_setAttribute:w", "commandExecuted: gui_setArrtibute error"},
            {"gui_setAttribute:w:Text", "commandExecuted: gui_setArrtibute error"},
            {"gui_setAttribute:w:State:bool:true", "commandExecuted: gui_setArrtibute error"},
            {"gui_setAttribute:w:Value:int:1.5", "commandExecuted: gui_setArrtibute error"},
            {"gui_setAttribute:w:Value:float:nan", "commandExecuted: gui_setArrtibute error"},
            {"gui_getAttribute:", "commandExecuted: gui_setArrtibute error"},
            {"gui_getAttribute:w", "commandExecuted: gui_setArrtibute error"},
    });

    // Created after the first table, because up to then no request may need an answer. The values
    // cover each type a script can get back: two bools, a double, an int and a text with a colon.
    FakeScreen screen;
    screen.values.insert(QStringLiteral("chk.CheckboxState"), false);
    screen.values.insert(QStringLiteral("chk2.CheckboxState"), true);
    screen.values.insert(QStringLiteral("dial.Value"), 2.5);
    screen.values.insert(QStringLiteral("led.LedInterval"), 7);
    screen.values.insert(QStringLiteral("lbl.Text"), QStringLiteral("a:b"));
    // lbl1 is given twice. The reply further down lists it once, at its first place, so the ids
    // are freed of duplicates without losing their order.
    outside.setWidgetIds(
            {QStringLiteral("lbl1"), QStringLiteral("grp"), QStringLiteral("lbl1"), QStringLiteral("btn1")});
    outside.setInitialized(true);
    // A script's read logs its way through the manager's record while objects are debugged.
    ObjectsDebugger::setOn(true);
    ASSERT_TRUE(outside.debugRecord());
    // The record may hold entries from before, so the length is noted and just the entries behind
    // it are looked at. Debugging is switched off again straight after the one read, which keeps
    // the other commands out of the four entries expected.
    const int logsBefore = outside.debugRecord()->getLogs().size();
    expectTable({{"gui_getAttribute:lbl:Text", "commandExecuted:ok:str:a:b"}});
    ObjectsDebugger::setOn(false);
    QStringList traced;
    for (const ObjectDebugLog &entry : outside.debugRecord()->getLogs().mid(logsBefore))
        traced << entry.indicator + QLatin1Char('/') + entry.info;
    // A single read leaves four entries in a fixed order: its start with the names asked for, the
    // wait, the returned value with the operation's number, and the finish. The number differs
    // from run to run, so the third entry is compared at its two ends only. The size is asserted
    // first because at() needs the index to exist.
    ASSERT_EQ(traced.size(), 4) << qPrintable(traced.join(QLatin1Char('|')));
    EXPECT_EQ(traced.at(0), QStringLiteral("start/id: lbl, attrib: Text"));
    EXPECT_EQ(traced.at(1), QStringLiteral("wait/"));
    EXPECT_TRUE(traced.at(2).startsWith(QStringLiteral("return attrib/opNr: "))) << qPrintable(traced.at(2));
    EXPECT_TRUE(traced.at(2).endsWith(QStringLiteral(", result: a:b"))) << qPrintable(traced.at(2));
    EXPECT_EQ(traced.at(3), QStringLiteral("finish/"));
    // A false value comes back as "bool:" with nothing behind it and a true one as "bool:true", so
    // a script must read an empty text as False. In a write, the text begins after the third colon
    // and keeps its own colons: a:b:c arrives whole, and an empty text is a valid value.
    expectTable({
            {"gui_getWidgetsId:", "commandExecuted:ok:lbl1;grp;btn1"},
            {"gui_setAttribute:lbl:Text:str:a:b:c", "commandExecuted:ok"},
            {"gui_setAttribute:lbl:Text:str:", "commandExecuted:ok"},
            {"gui_setAttribute:chk:CheckboxState:bool:True", "commandExecuted:ok"},
            {"gui_setAttribute:dial:Value:float:1.25", "commandExecuted:ok"},
            {"gui_setAttribute:led:LedInterval:int:-3", "commandExecuted:ok"},
            {"gui_setAttribute:lbl:Text:NoneType:None", "commandExecuted:ok"},
            {"gui_getAttribute:chk:CheckboxState", "commandExecuted:ok:bool:"},
            {"gui_getAttribute:chk2:CheckboxState", "commandExecuted:ok:bool:true"},
            {"gui_getAttribute:dial:Value", "commandExecuted:ok:float:2.5"},
            {"gui_getAttribute:led:LedInterval", "commandExecuted:ok:int:7"},
            {"gui_getAttribute:lbl:Text", "commandExecuted:ok:str:a:b"},
            {"gui_getAttribute:nothing:Text", "commandExecuted:ok:str:"},
    });
    // "ok" may reach the client before the write has been delivered to the screen's thread, so the
    // six records are waited for before they are compared in order.
    EXPECT_TRUE(testutil::waitUntil([&] { return screen.written.size() >= 6; }));
    EXPECT_EQ(screen.written,
              (QStringList{QStringLiteral("lbl.Text=QString:a:b:c"), QStringLiteral("lbl.Text=QString:"),
                           QStringLiteral("chk.CheckboxState=bool:true"), QStringLiteral("dial.Value=float:1.25"),
                           QStringLiteral("led.LedInterval=int:-3"), QStringLiteral("lbl.Text=QString:None")}));
    outside.setInitialized(false);
    outside.setWidgetIds({});
}

TEST_F(CommandFamiliesTest, OpenFromAnotherHostOnlyInsideTheDataFolders)
{
    // The remote side is played by a client bound to a second loopback address. Where the system
    // does not offer one, the test is skipped and not failed.
    if (!scripttest::secondLoopbackUsable())
        GTEST_SKIP() << "127.0.0.2 is not usable here";
    testutil::TempDataRoot root;
    // The folder is made inside a data root of the test's own, so that the path check works on
    // known folders. The program outside lies in the fixture's work directory, which is no part of
    // that root.
    QDir().mkpath(root.filePath(QStringLiteral("tmp")));
    const QString inside = root.filePath(QStringLiteral("tmp/in.ngc"));
    testutil::writeFile(inside, "G0 X1\n");
    const QString outside = writeProgram(work, QStringLiteral("out.ngc"), "G0 X1\n");
    // A link inside the data folders that leads out of them.
    const QString link = root.filePath(QStringLiteral("tmp/link.ngc"));
    ASSERT_TRUE(QFile::link(outside, link));

    // Access from other hosts needs both the password and the switch, and both take effect in the
    // controller's own time; the wait covers the two of them before the remote client connects.
    controller->setPassword(QStringLiteral("pw"));
    Q_EMIT controller->setExtConnEnable_SIG(true);
    ASSERT_TRUE(
            testutil::waitUntil([this] { return controller->isListeningExternal() && controller->isPasswordSet(); }));
    RawClient remote(QHostAddress(QStringLiteral("127.0.0.2")));
    // The port is asked for again instead of using the one stored in SetUp(), since listening for
    // other hosts has been switched on in between.
    ASSERT_TRUE(remote.connectTo(controller->tcpPort()));
    remote.sendRequest(1, 0, QStringLiteral("externalProgram 0"), QStringLiteral("pw"));
    // The fixture's own client was the first connection, so the remote one is the second.
    ASSERT_TRUE(established.waitCount(2));
    const auto askRemote = [&remote](const QString &command) {
        remote.send(command);
        return remote.nextReply(15000);
    };
    // Four paths show the rule. One outside the data folders is refused, and so is a link that
    // lies inside but leads out, so the target of the link counts. A relative path is refused even
    // though such a file exists under the root. A path with .. in it is accepted when it ends up
    // inside.
    EXPECT_EQ(askRemote(QStringLiteral("openGCodeFile:") + outside),
              QStringLiteral("commandExecuted: Wrong argument value"));
    EXPECT_EQ(askRemote(QStringLiteral("openGCodeFile:") + link),
              QStringLiteral("commandExecuted: Wrong argument value"));
    EXPECT_EQ(askRemote(QStringLiteral("openGCodeFile:tmp/in.ngc")),
              QStringLiteral("commandExecuted: Wrong argument value"));
    EXPECT_EQ(askRemote(QStringLiteral("openGCodeFile:") + root.filePath(QStringLiteral("tmp/../tmp/in.ngc"))),
              QStringLiteral("commandExecuted:ok"));
    // The engine was given the resolved path, not the text the client sent: tmp/../tmp/in.ngc is
    // reported as the canonical tmp/in.ngc.
    EXPECT_EQ(engine->getGCodeFilePath(), QFileInfo(inside).canonicalFilePath());
    EXPECT_EQ(askRemote(QStringLiteral("closeGCodeFile:")), QStringLiteral("commandExecuted:ok"));
    // With the program closed the engine names no program path.
    EXPECT_TRUE(testutil::waitUntil([this] { return engine->getGCodeFilePath().isEmpty(); }));
}

namespace {

// The program's engine on its built-in simulator, as a machine builder has it: connected, three
// linear axes on the simulator's kits without soft limits, the E-stop input bound, enabled and
// Idle. Its profile lives in a data root of the test's own.
class SimulatorMachine
{
public:
    // The members are built before this body runs, so the temporary data root is already in force
    // when the profile's folder and file are created. The settings path is moved to a temporary
    // directory as well, which keeps the user's own settings out of the test. A test that needs
    // another profile content must write it after this constructor and before connectAndEnable().
    explicit SimulatorMachine(Engine *engine) : m_engine(engine)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        setCurrentProfileName(QStringLiteral("Router"));
        QDir().mkpath(profileDir());
        testutil::writeFile(profileConfigPath(), "<Engine/>\n");
    }
    // The order is needed: the E-stop ends what still moves, then the device is disconnected, and
    // after that the profile name is cleared and the temporary folders go. The blocking call makes
    // sure the disconnect is over before the files disappear; it must come from a thread other
    // than the engine's, where it would wait for itself.
    ~SimulatorMachine()
    {
        Q_EMIT m_engine->setEstopState_SIG(true);
        QMetaObject::invokeMethod(
                m_engine, [this] { m_engine->disconnectDevice(); }, Qt::BlockingQueuedConnection);
        setCurrentProfileName(QString());
    }

    // Failed checks in here return from this method alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test. It connects, sets up the axes and enables, each
    // step waiting for the one before it.
    void connectAndEnable()
    {
        ASSERT_TRUE(m_engine->isSimulatorEnabled());
        // Keeps the search for controllers on the loopback address, with one attempt and waits of
        // 10 ms, so that connecting to the simulator is not held up by a search of the network.
        ControllerDiscoverySettings d;
        d.useFixedAddresses = true;
        d.addresses = {QHostAddress(QHostAddress::LocalHost)};
        d.bootloaderPort = 9;
        d.bootloaderReplyTimeoutMs = 10;
        d.bootloaderAttempts = 1;
        d.oldFirmware.port = 9;
        d.oldFirmware.waitMs = 10;
        d.oldFirmware.useFixedAddresses = true;
        d.oldFirmware.addresses = {QHostAddress(QHostAddress::LocalHost)};
        m_engine->getDevice()->getDriver()->configureLinkDiscovery(d, 200);
        Collected<int> configured;
        Collected<int> enabled;
        QObject receiver;
        // Both results are collected from before the request is sent, because the answer could
        // otherwise come before anyone listens.
        QObject::connect(m_engine, &Engine::setConfigFromXmlCompleted_SIG, &receiver,
                         [&configured] { configured.add(1); });
        QObject::connect(m_engine, &Engine::setZerbinEnableRes_SIG, &receiver,
                         [&enabled](EngineError::Code code) { enabled.add(int(code)); });
        Q_EMIT m_engine->connectToDevice_SIG(QHostAddress(QHostAddress::LocalHost), QString());
        // Connection and configuration are two separate events, and the axis settings below are
        // made after both. Sent before the profile had been applied, they could be overwritten by
        // it.
        ASSERT_TRUE(testutil::waitUntil([&] { return configured.count() > 0 && m_engine->isConnected(); }, 30000));

        DeviceDelegat *f = m_engine->getDeviceDelegat();
        const auto kit = [](int k) {
            return MotionKitDescriptor(ModuleDescriptor(SysModuleIP, 0), k);
        };
        // Axis n gets motion kit n, with limits of 8 units/s, 100 units/s^2 and 1000 units/s^3.
        // The stop check and the run times in the tests are worked out from these numbers, so a
        // change here has to be carried over there. Position limits are off so that long relative
        // moves are not refused.
        for (int axis = 0; axis < 3; ++axis) {
            Q_EMIT f->setAxisMotionKitDesc_SIG(axis, kit(axis), true);
            Q_EMIT f->setMotionKitVelocityLimit_SIG(kit(axis), 8.0);
            Q_EMIT f->setMotionKitAccelLimit_SIG(kit(axis), 100.0);
            Q_EMIT f->setMotionKitJerkLimit_SIG(kit(axis), 1000.0);
            Q_EMIT f->setAxisPosLimitsEnable_SIG(axis, false);
            Q_EMIT f->setAxisEnable_SIG(axis, true);
        }
        Q_EMIT f->setIOSignal_SIG(
                IOSignalDescriptor::withOwner(iofnEStop, 0, EmergencyControllerDescriptor()),
                IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort), 0), false);
        Q_EMIT f->configurationFinished_SIG();
        // The settings are sent as signals and take effect later. The wait looks at the E-stop
        // input and at the velocity limit of axis 2, the last axis configured, before the machine
        // is enabled.
        ASSERT_TRUE(testutil::waitUntil(
                [f] { return f->getEStopIOSignal().isAssigned() && f->getAxisVelocityLimit(2) == 8.0; }, 30000));
        // The answer to the enable request and the Idle state are checked one after the other,
        // since an accepted request does not mean that the state has already changed.
        Q_EMIT m_engine->setZerbinEnable_SIG(true);
        ASSERT_TRUE(enabled.waitCount(1, 15000));
        ASSERT_EQ(enabled.values().last(), int(EngineError::NoError));
        ASSERT_TRUE(testutil::waitUntil([this] { return m_engine->getState() == Idle; }, 30000));
    }

private:
    Engine *m_engine;
    testutil::TempDataRoot m_root;
    QTemporaryDir m_settings;
};

// The profile's scripts run by the program's python3: the interpreter named, the script modules in
// the profile's scripts folder.
void prepareProfileScripts(const QString &python)
{
    // The paths depend on the current data root and profile name, so a SimulatorMachine must exist
    // before this is called. Called without one, it would write to whatever profile is current.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(pythonInstallationPathFile()).path()));
    ASSERT_TRUE(testutil::writeFile(pythonInstallationPathFile(), python.toUtf8() + "\n"));
    ASSERT_TRUE(guardPythonModules(profileScriptsDir()));
}

// Runs a python3 script with the given arguments, pointed at a script port; its exit code (-1
// when it did not end normally), standard output and standard error.
struct ScriptRun
{
    // Stays -1 when the process could not be started or was ended by force, so a test that expects
    // 0 or 1 cannot mistake either for a normal end.
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks until the script has ended. The wait runs through testutil::waitUntil, during which this
// thread's events are processed, so signals from the engine still reach the slots of the test
// while the script is at work. The script finds its server through the port in its environment.
ScriptRun runPythonScript(const QString &python, const QString &script, const QStringList &arguments, quint16 port,
                          const QString &workingDirectory = QString())
{
    ScriptRun run;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTRIN_SCRIPT_PORT"), QString::number(port));
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(python, QStringList{script} + arguments);
    // A process that did not start gives back the untouched defaults: exit code -1 and two empty
    // texts.
    if (!process.waitForStarted(60000))
        return run;
    testutil::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 300000);
    // After five minutes the script is killed, so a hanging script cannot hang the test. A killed
    // process does not end normally, which turns its exit code into -1 below, and the output up to
    // that moment is still returned.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(10000);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A python3 script that runs while the test acts on the machine: started against a script port,
// its standard output read as it comes.
class WatchedScript
{
public:
    // Returns as soon as the process runs, not when it has connected. A test that needs the script
    // at a certain point has it print a line and waits for that with readUntil().
    bool start(const QString &python, const QStringList &arguments, quint16 port)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KESTRIN_SCRIPT_PORT"), QString::number(port));
        m_process.setProcessEnvironment(environment);
        m_process.start(python, arguments);
        return m_process.waitForStarted(60000);
    }
    // The output holds the text (false once the script has ended without it).
    bool readUntil(const QByteArray &text)
    {
        // Output is collected over the object's whole life, so a text that has already been read
        // is found at once. To wait for a new event the text must be one the script has not
        // printed before. The end of the process stops the wait as well, and the final check then
        // tells the two cases apart.
        return testutil::waitUntil(
                       [&] {
                           m_out += m_process.readAllStandardOutput();
                           return m_out.contains(text) || m_process.state() == QProcess::NotRunning;
                       },
                       180000)
               && m_out.contains(text);
    }
    bool waitEnded()
    {
        const bool ended = testutil::waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, 180000);
        // Reads what came between the last poll and the end of the process. lines() and exitCode()
        // are meaningful after this call; before it, the last lines could be missing.
        m_out += m_process.readAllStandardOutput();
        return ended;
    }
    QStringList lines() const { return QString::fromUtf8(m_out).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    int exitCode() const { return m_process.exitCode(); }
    // What the script wrote so far, both channels, for a failure's message.
    std::string report()
    {
        m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
        return (m_out + m_err).toStdString();
    }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

// The start of the scripts that run programs with runTrajectory(): the device module from the
// folder of the first argument, x() the machine position of X, and run(name, timeout) prints how
// runTrajectory() ended: "<name> returned <state>" or "<name> raised <message>".
const char kRunScriptStart[] = "import sys, time\n"
                               "sys.path.insert(0, sys.argv[1])\n"
                               "from ___DEVICE import *\n"
                               "d = Device()\n"
                               "def x():\n"
                               "    return d.getPosition(CoordMode.Machine)[0]\n"
                               "def run(name, timeout=None):\n"
                               "    try:\n"
                               "        print(name, 'returned', d.runTrajectory(timeout).name)\n"
                               "    except KestrinException as e:\n"
                               "        print(name, 'raised', e.value)\n"
                               "    sys.stdout.flush()\n";

} // namespace

// A real python3 script drives a whole run through the device module: it loads a program,
// starts it, waits until the state leaves the run and reads where the machine ended, against
// the engine connected to its built-in simulator.
TEST_F(CommandFamiliesTest, PythonScriptRunsAProgramOnTheSimulator)
{
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed";
    // Declared before anything that uses the machine, and destroyed at the end of the test, when
    // it stops and disconnects the simulator again.
    SimulatorMachine machine(engine);
    ASSERT_NO_FATAL_FAILURE(machine.connectAndEnable());

    // Coordinates are absolute, so the end does not depend on the start: the last line leads to X1
    // Y2 Z1, the target the script waits for.
    const QString program
            = writeProgram(work, QStringLiteral("run.ngc"), "G21 G90\nG1 X2 Y1 F300\nG1 X3 Y-1 Z0.5\nG0 X1 Y2 Z1\n");
    QTemporaryDir modules;
    ASSERT_TRUE(guardPythonModules(modules.path()));
    const QString script = work.filePath(QStringLiteral("run.py"));
    // The script polls instead of relying on one reading: first until the state has left
    // Trajectory, then until the position is within 0.001 of the target, since points already sent
    // may still be carried out. Both loops have a time limit, so a failure is printed as a wrong
    // state or position. Adding 0.0 after rounding turns a negative zero into 0, which would
    // otherwise print as -0.0000. The last call passes 100.0, which is sent as that text and
    // refused as an integer.
    ASSERT_TRUE(
            testutil::writeFile(script, QByteArray("import sys, time\n"
                                                   "sys.path.insert(0, sys.argv[1])\n"
                                                   "from ___DEVICE import *\n"
                                                   "d = Device()\n"
                                                   "d.setWorkOffsetNumber(1)\n"
                                                   "d.setWorkOffset(1, [0, 0, 0, 0, 0, 0])\n"
                                                   "d.openGCodeFile(sys.argv[2])\n"
                                                   "assert d.isGcodeFileLoaded()\n"
                                                   "assert d.getGCodeLinesCount() >= 4\n"
                                                   "d.setFRO(100)\n"
                                                   "d.startTrajectory()\n"
                                                   "end = time.time() + 60\n"
                                                   "while d.getState() == State.Trajectory and time.time() < end:\n"
                                                   "    time.sleep(0.05)\n"
                                                   "print('state', d.getState().name)\n"
                                                   "# The last points sent may still be under way.\n"
                                                   "target = [1, 2, 1, 0, 0, 0]\n"
                                                   "end = time.time() + 10\n"
                                                   "while True:\n"
                                                   "    at = d.getPosition(CoordMode.Machine)\n"
                                                   "    if max(abs(a - b) for a, b in zip(at, target)) < 1e-3 "
                                                   "or time.time() > end:\n"
                                                   "        break\n"
                                                   "    time.sleep(0.05)\n"
                                                   "print('at', ' '.join('%.4f' % (round(v, 4) + 0.0) for v in at))\n"
                                                   "try:\n"
                                                   "    d.setFRO(100.0)\n"
                                                   "except KestrinException as e:\n"
                                                   "    print('refused', e.value)\n")));
    // Uses the port of the fixture's own controller. The arguments arrive in the script as the
    // module folder and the program, in that order.
    const ScriptRun run = runPythonScript(python, script, {modules.path(), program}, port, work.path());
    const QString &out = run.out;
    ASSERT_EQ(run.exitCode, 0) << out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("state Idle"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("at 1.0000 2.0000 1.0000 0.0000 0.0000 0.0000"))) << out.toStdString();
    // Two blanks follow "refused": one from print between its arguments and one that begins the
    // message itself.
    EXPECT_TRUE(out.contains(QStringLiteral("refused  Wrong argument type, expected int"))) << out.toStdString();
}

// Through the program's own script host, whose connections' acts the engine's act manager
// stops: a script that starts a run with startTrajectory() loses its connection when the run
// ends, as the stop rules say. runTrajectory() starts the run through a connection of its own and
// watches it from the script's, which stays: two programs run one after the other with the
// positions read between them, a refused start raises and leaves the connection as it was.
TEST_F(CommandFamiliesTest, ScriptRunsProgramsOneAfterAnotherAndKeepsItsConnection)
{
    // The script needs an interpreter, and so do the macros of this test, which the program runs
    // through the path written by prepareProfileScripts().
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed";
    SimulatorMachine machine(engine);
    ASSERT_NO_FATAL_FAILURE(machine.connectAndEnable());
    // Not the fixture's controller but the single instance the program itself uses. Its port may
    // still be 0 when the test gets here, so it is waited for.
    ExtMsgController *host = ExtMsgController::getInstance();
    ASSERT_TRUE(testutil::waitUntil([host] { return host->tcpPort() != 0; }, 30000));
    QStringList warnings;
    QObject receiver;
    QObject::connect(engine, &Engine::warning_SIG, &receiver, [&warnings](const QString &w) { warnings << w; });

    // The spindle- and coolant-off macros of the after-run step take their time: a start while
    // they run would be refused.
    ASSERT_NO_FATAL_FAILURE(prepareProfileScripts(python));
    // Each macro appends its name after half a second, so the file shows which macros ran and in
    // what order. It lies in the work directory and starts out missing.
    const QString marker = work.filePath(QStringLiteral("macros.txt"));
    for (int m : {5, 9}) {
        ASSERT_TRUE(testutil::writeFile(macroScriptPath(m),
                                        QStringLiteral("import time\ntime.sleep(0.5)\nopen(r'%1', 'a').write('M%2 ')\n")
                                                .arg(marker)
                                                .arg(m)
                                                .toUtf8()));
    }

    QTemporaryDir modules;
    ASSERT_TRUE(guardPythonModules(modules.path()));
    // Both programs use absolute coordinates and end at different points, X1 Y2 Z0 and X3 Y3 Z1. A
    // second run that never took place would leave the machine at the first point and be seen in
    // the printed position.
    const QString first = writeProgram(work, QStringLiteral("first.ngc"), "G21 G90\nG1 X2 Y1 Z0 F300\nG1 X1 Y2\n");
    const QString second = writeProgram(work, QStringLiteral("second.ngc"), "G21 G90\nG1 X3 Y3 Z1 F300\n");
    const QString script = work.filePath(QStringLiteral("runs.py"));
    // The second program is opened and started straight after the first run on the same Device
    // object, while the macros of the first run may still be at work. at() gives back the position
    // even when its time is up, so a wrong end appears as text in the comparison. Closing the
    // program makes the last start fail for a known reason, and the final line shows that the
    // connection still answers.
    ASSERT_TRUE(testutil::writeFile(
            script, "import sys, time\n"
                    "sys.path.insert(0, sys.argv[1])\n"
                    "from ___DEVICE import *\n"
                    "d = Device()\n"
                    "def at(target):\n"
                    "    # The last points sent may still be under way.\n"
                    "    end = time.time() + 20\n"
                    "    while True:\n"
                    "        p = d.getPosition(CoordMode.Machine)\n"
                    "        if max(abs(a - b) for a, b in zip(p, target)) < 1e-3 or time.time() > end:\n"
                    "            return ' '.join('%.3f' % (round(v, 3) + 0.0) for v in p[:3])\n"
                    "for program, target in ((sys.argv[2], [1, 2, 0, 0, 0, 0]), (sys.argv[3], [3, 3, 1, 0, 0, 0])):\n"
                    "    d.openGCodeFile(program)\n"
                    "    print('run', d.runTrajectory().name, at(target))\n"
                    "# A start Kestrin refuses raises; this connection stays.\n"
                    "d.closeGCodeFile()\n"
                    "try:\n"
                    "    d.runTrajectory()\n"
                    "except KestrinException as e:\n"
                    "    print('refused', e.value)\n"
                    "print('still', d.getState().name)\n"));
    const ScriptRun run = runPythonScript(python, script, {modules.path(), first, second}, host->tcpPort());
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString()
                               << warnings.join(QStringLiteral(" | ")).toStdString();
    // The lines are compared as a whole, so an additional message or a missing one fails as well
    // as a wrong position.
    EXPECT_EQ(run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{"run Idle 1.000 2.000 0.000", "run Idle 3.000 3.000 1.000", "refused Start trajectory error",
                           "still Idle"}))
            << run.err.toStdString();
    // Both runs had their after-run step (so had the refused start).
    EXPECT_TRUE(testutil::waitUntil([&] { return testutil::readFile(marker).startsWith("M5 M9 M5 M9 "); }, 60000))
            << testutil::readFile(marker).toStdString();

    // The plain start: the run goes to its end, and the connection that started it is closed.
    const QString plain = work.filePath(QStringLiteral("plain.py"));
    // The script keeps asking for the state so that it notices the closed connection soon. If the
    // connection stayed open, the loop would end after two minutes and print a line that the
    // comparison below does not allow.
    ASSERT_TRUE(testutil::writeFile(plain, "import sys, time\n"
                                           "sys.path.insert(0, sys.argv[1])\n"
                                           "from ___DEVICE import *\n"
                                           "d = Device()\n"
                                           "d.openGCodeFile(sys.argv[2])\n"
                                           "d.startTrajectory()\n"
                                           "print('started')\n"
                                           "end = time.time() + 120\n"
                                           "while time.time() < end:\n"
                                           "    d.getState()\n"
                                           "    time.sleep(0.05)\n"
                                           "print('still open')\n"));
    const ScriptRun lost = runPythonScript(python, plain, {modules.path(), first}, host->tcpPort());
    EXPECT_EQ(lost.out.trimmed(), QStringLiteral("started")) << lost.err.toStdString();
    EXPECT_TRUE(lost.err.contains(QStringLiteral("Connection closed by Kestrin"))) << lost.err.toStdString();
    // The run had been started by a script that is now gone, so the test waits until the engine is
    // Idle before the machine is taken down.
    EXPECT_TRUE(testutil::waitUntil([this] { return engine->getState() == Idle; }, 60000));
}

// A script's start that waits for the previous run's after-run step is given up when the script
// goes meanwhile: no run starts once the step has ended.
TEST_F(CommandFamiliesTest, StartWaitingForTheAfterRunStepIsDroppedWithItsScript)
{
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed";
    SimulatorMachine machine(engine);
    ASSERT_NO_FATAL_FAILURE(machine.connectAndEnable());
    ExtMsgController *host = ExtMsgController::getInstance();
    ASSERT_TRUE(testutil::waitUntil([host] { return host->tcpPort() != 0; }, 30000));
    ASSERT_NO_FATAL_FAILURE(prepareProfileScripts(python));
    const QString marker = work.filePath(QStringLiteral("macros.txt"));
    // Four seconds make the step after the first run long enough for the test to read the script's
    // message and kill the script while the second start is still waiting.
    ASSERT_TRUE(testutil::writeFile(
            macroScriptPath(5),
            QStringLiteral("import time\ntime.sleep(4)\nopen(r'%1', 'a').write('M5 ')\n").arg(marker).toUtf8()));
    QTemporaryDir modules;
    ASSERT_TRUE(guardPythonModules(modules.path()));
    // Each run moves X by 2.
    const QString program = writeProgram(work, QStringLiteral("p.ngc"), "G21 G91\nG1 X2 F300\n");
    const QString script = work.filePath(QStringLiteral("again.py"));
    // The line "again" is written to the process's own standard output and flushed between the two
    // runs. When the test sees it, the first run has returned and the second call is next.
    ASSERT_TRUE(testutil::writeFile(script, "import sys\n"
                                            "sys.path.insert(0, sys.argv[1])\n"
                                            "from ___DEVICE import *\n"
                                            "d = Device()\n"
                                            "d.openGCodeFile(sys.argv[2])\n"
                                            "d.runTrajectory()\n"
                                            "sys.__stdout__.write('again\\n')\n"
                                            "sys.__stdout__.flush()\n"
                                            "d.runTrajectory()\n"));
    // Taken before the script starts, because the expected end is measured from here and the
    // machine need not stand at 0.
    const double startX = engine->getDeviceDelegat()->getAxisRefPosition(0);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTRIN_SCRIPT_PORT"), QString::number(host->tcpPort()));
    process.setProcessEnvironment(environment);
    process.start(python, {script, modules.path(), program});
    ASSERT_TRUE(process.waitForStarted(60000));
    QByteArray out;
    // Also ends when the process does, so a script that failed early is reported with its errors
    // instead of after two minutes; the next check tells which of the two happened.
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                out += process.readAllStandardOutput();
                return out.contains("again") || process.state() == QProcess::NotRunning;
            },
            120000))
            << out.toStdString();
    ASSERT_TRUE(out.contains("again")) << out.toStdString() << process.readAllStandardError().toStdString();
    // The second start waits while the spindle-off macro runs; the script goes.
    EXPECT_TRUE(testutil::readFile(marker).isEmpty());
    process.kill();
    ASSERT_TRUE(process.waitForFinished(30000));
    // The step must finish first, since a start still on hold would begin exactly then. The two
    // seconds after it give such a start time to show itself.
    ASSERT_TRUE(testutil::waitUntil([&] { return testutil::readFile(marker) == "M5 "; }, 60000));
    QTest::qWait(2000);
    EXPECT_EQ(engine->getState(), Idle);
    // One run of 2 units. A second start that had survived its script would have brought X to
    // startX + 4.
    EXPECT_NEAR(engine->getDeviceDelegat()->getAxisRefPosition(0), startX + 2.0, 1e-4);
}

namespace {

// No act runs (the acts of the scripts that have ended included) and the machine stands.
// No act of the engine runs.
bool actsIdle(Engine *engine)
{
    // A failed query counts as not idle, so callers that poll simply ask again and never take a
    // missing answer for rest.
    QList<ActRecord> records;
    if (!engine->getActRecords(records, 1000))
        return false;
    for (const ActRecord &r : records) {
        if (r.state != ActState::Idle)
            return false;
    }
    return true;
}

// Requires three things in the same poll: no act running, the Idle state and no reference
// velocity. One alone can hold for a moment while the others do not, for example an act that is
// still being ended after the axes have stopped.
bool machineCalm(Engine *engine)
{
    return testutil::waitUntil(
            [engine] { return actsIdle(engine) && engine->getState() == Idle && engine->isZeroRefVelocity(); }, 60000);
}

// The axes at rest: no reference velocity, and X where it stood 200 ms earlier.
bool cameToRest(Engine *engine, double *x)
{
    // A reference velocity of zero at a single moment is not enough, so it is read twice, 200 ms
    // apart, with X unchanged between. On success x holds the position at rest; on a timeout it
    // holds the last reading, if there was one, and the caller must not use it.
    DeviceDelegat *f = engine->getDeviceDelegat();
    return testutil::waitUntil(
            [&] {
                if (!engine->isZeroRefVelocity())
                    return false;
                const double before = f->getAxisRefPosition(0);
                QTest::qWait(200);
                *x = f->getAxisRefPosition(0);
                return engine->isZeroRefVelocity() && std::fabs(*x - before) < 1e-6;
            },
            30000);
}

// The last points handed to the controller stay within the kits' limits (8 units/s, 100
// units/s^2) and end at rest: a stop decelerates as the limits allow, never by a jump.
void expectStopWithinTheLimits(Engine *engine, const std::string &what)
{
    // Works on the recorded points of the X axis. The vectors are sized before the copy, which
    // fills them. At least two points must have been recorded, as the final speed is taken from
    // the last pair.
    const PointsParamsDebugger &sent = engine->getPointsMaker()->debugger();
    QVector<Vector6> pos(sent.size()), vel(sent.size()), acc(sent.size()), jerk(sent.size());
    QVector<double> times(sent.size());
    QVector<int> lines(sent.size()), types(sent.size());
    sent.copy(pos, vel, acc, jerk, times, lines, types);
    // Speed and acceleration are worked out from the positions and not read from the recorded
    // values, so a jump in the stream cannot hide behind correct figures. With points 0.0005 s
    // apart, 8 units/s is a step of 0.004 units, and 100 units/s^2 changes that step by 0.000025
    // from one point to the next.
    const double dt = 0.0005;
    double fastest = 0.0;
    double hardest = 0.0;
    // Starts at 2 because the second difference needs the two points before the current one.
    for (int i = 2; i < pos.size(); ++i) {
        const double v = (pos.at(i).value(0) - pos.at(i - 1).value(0)) / dt;
        const double a = (pos.at(i).value(0) - 2.0 * pos.at(i - 1).value(0) + pos.at(i - 2).value(0)) / (dt * dt);
        fastest = std::max(fastest, std::fabs(v));
        hardest = std::max(hardest, std::fabs(a));
    }
    const double last = (pos.last().value(0) - pos.at(pos.size() - 2).value(0)) / dt;
    // A final speed of 0.001 units/s means that the last two points differ by no more than
    // 0.0000000005 units. The limits below leave 5 percent for rounding in the differences: 8.4
    // units/s and 105 units/s^2.
    EXPECT_LE(std::fabs(last), 0.001) << what << ": the stream ended at " << last << " units/s";
    EXPECT_LT(fastest, 8.0 * 1.05) << what;
    EXPECT_LT(hardest, 100.0 * 1.05) << what;
}

} // namespace

// The operator's stop stops the machine whoever started the move: the Stop of the main window
// and its screens (the stop button's request to the engine), the script editor's trajectory stop
// and a script's stopButton(), which stands for them, each stop an MDI line, a script's
// executeGCode and moveToPosition (run by a program outside, over the script link) and a Python
// action's G-code. The move comes to rest short of its end within the kits' limits, the machine
// is Idle, and whoever asked for the move is told it was stopped; the scripts go on.
TEST_F(CommandFamiliesTest, OperatorStopStopsEveryMoveWhoeverStartedIt)
{
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed";
    // Just creates the profile. Connecting comes further down, after the action's script and the
    // profile's configuration have been written, because the engine reads the configuration when
    // it connects.
    SimulatorMachine machine(engine);
    ASSERT_NO_FATAL_FAILURE(prepareProfileScripts(python));
    QTemporaryDir modules;
    ASSERT_TRUE(guardPythonModules(modules.path()));
    const QString told = work.filePath(QStringLiteral("action.txt"));
    // Every move goes X 2400 at 8 units/s: five minutes, far longer than any stop takes to come (a
    // python3 started after the move began may start late on a busy machine), so the stop always
    // finds the move going. The action's script writes what it was told.
    ASSERT_TRUE(testutil::writeFile(profileScriptPath(QStringLiteral("mover")),
                                    QStringLiteral("try:\n"
                                                   "    d.executeGCode('G91 G1 X2400 F480')\n"
                                                   "    r = 'ok'\n"
                                                   "except KestrinException as e:\n"
                                                   "    r = e.value\n"
                                                   "open(r'%1', 'a').write('told %s\\nalive %s\\n' % "
                                                   "(r, d.isConnected()))\n")
                                            .arg(told)
                                            .toUtf8()));
    // Replaces the empty configuration with one that holds a single action. Its name is used below
    // to run it, and its script name must match the file written above.
    ASSERT_TRUE(testutil::writeFile(profileConfigPath(),
                                    "<Engine><pyActions><pyAction_1><scriptName>mover</scriptName><name>mover</name>"
                                    "<actionType>NONE</actionType><on>true</on></pyAction_1></pyActions></Engine>\n"));
    ASSERT_NO_FATAL_FAILURE(machine.connectAndEnable());
    ExtMsgController *host = ExtMsgController::getInstance();
    ASSERT_TRUE(testutil::waitUntil([host] { return host->tcpPort() != 0; }, 30000));
    // The action runs as its triggers run it, on its own behalf.
    ASSERT_NE(engine->getPythonActions(), nullptr);
    // Shows that the configuration was read and supplies the index of the action's act. The source
    // built from it makes the engine treat the G-code as asked for by the action and not by the
    // test.
    const QList<QSharedPointer<Act>> actionActs = engine->getPythonActions()->getActs();
    ASSERT_EQ(actionActs.size(), 1);
    const ActSource actionSource(ActSourceType::pyAction, actionActs.first()->getActId().index);

    const QString mover = work.filePath(QStringLiteral("mover.py"));
    // One script serves two kinds of move, chosen by its second argument. A feed of 480 per minute
    // is 8 units/s, the kits' limit, so 2400 units take 300 s. The last line asks over the same
    // connection, so it also proves that the stop did not close it.
    ASSERT_TRUE(testutil::writeFile(mover, "import sys\n"
                                           "sys.path.insert(0, sys.argv[1])\n"
                                           "from ___DEVICE import *\n"
                                           "d = Device()\n"
                                           "try:\n"
                                           "    if sys.argv[2] == 'executeGCode':\n"
                                           "        d.executeGCode('G91 G1 X2400 F480')\n"
                                           "    else:\n"
                                           "        p = d.getPosition(CoordMode.Machine)\n"
                                           "        p[0] += 2400\n"
                                           "        d.moveToPosition(CoordMode.Machine, p, 480)\n"
                                           "    print('told ok')\n"
                                           "except KestrinException as e:\n"
                                           "    print('told', e.value)\n"
                                           "print('alive', d.isConnected())\n"));
    // Runs as a process of its own with its own connection, so the script that presses Stop is not
    // the one that moves.
    const QString stopper = work.filePath(QStringLiteral("stopper.py"));
    ASSERT_TRUE(testutil::writeFile(stopper, "import sys\n"
                                             "sys.path.insert(0, sys.argv[1])\n"
                                             "from ___DEVICE import *\n"
                                             "d = Device()\n"
                                             "d.stopButton()\n"
                                             "print('pressed', d.isConnected())\n"));
    QList<QPair<int, int>> mdiAnswers;
    QObject receiver;
    QObject::connect(engine, &Engine::mdiFinished_SIG, &receiver,
                     [&](int nr, EngineError::Code code) { mdiAnswers.append(qMakePair(nr, int(code))); });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTRIN_SCRIPT_PORT"), QString::number(host->tcpPort()));
    DeviceDelegat *f = engine->getDeviceDelegat();

    // The branches below compare against these lists by position: entry 0 is the MDI line and
    // entry 3 the action, the two between are scripts. Reordering the lists would change which
    // branch a kind takes. Four movers and three stops give twelve rounds.
    const QStringList movers = {QStringLiteral("MDI line"), QStringLiteral("executeGCode"),
                                QStringLiteral("moveToPosition"), QStringLiteral("Python action")};
    const QStringList stops
            = {QStringLiteral("Stop"), QStringLiteral("script editor's stop"), QStringLiteral("stopButton()")};
    for (const QString &moverKind : movers) {
        for (const QString &stopKind : stops) {
            const std::string what = (moverKind + QStringLiteral(" / ") + stopKind).toStdString();
            // Each round starts from rest with no act running, so that a remainder of the round
            // before cannot be taken for the new move or its answer.
            ASSERT_TRUE(machineCalm(engine)) << what;
            const double x0 = f->getAxisRefPosition(0);
            mdiAnswers.clear();
            // The action's script appends to this file, so an answer left from the round before
            // would satisfy the wait for "alive" too early.
            QFile::remove(told);
            QProcess script;
            script.setProcessEnvironment(environment);
            if (moverKind == movers.at(0)) {
                // The number -1 comes back in mdiFinished_SIG and is expected there as the first
                // half of the answer.
                Q_EMIT engine->executeGCodes_SIG({QStringLiteral("G91 G1 X2400 F480")}, -1,
                                                 ActSource(ActSourceType::mdiLineRunButton, 0));
            } else if (moverKind == movers.at(3)) {
                QMetaObject::invokeMethod(engine, "runPyAction_SLOT", Qt::QueuedConnection,
                                          Q_ARG(ActSource, actionSource), Q_ARG(int, 7),
                                          Q_ARG(QString, QStringLiteral("mover")));
            } else {
                script.start(python, {mover, modules.path(), moverKind});
                ASSERT_TRUE(script.waitForStarted(60000)) << what;
            }
            // At speed, far from the move's end (a python3 that asks for the move may take long to
            // start on a crowded machine; the move lasts far longer still).
            ASSERT_TRUE(testutil::waitUntil([&] { return f->getAxisRefPosition(0) > x0 + 2.0; }, 180000))
                    << what << script.readAllStandardError().toStdString();

            if (stopKind == stops.at(0)) {
                QMetaObject::invokeMethod(engine, "stopTrajFromGUI_SLOT", Qt::QueuedConnection);
            } else if (stopKind == stops.at(1)) {
                // The source names the button that was pressed, and the second source is empty.
                // The engine is thus told who stops, not which act is meant.
                Q_EMIT engine->stopAct_SIG(StopActSource(ActSource(ActSourceType::scriptsEditorStopTrajButton, 0),
                                                         ActSource(ActSourceType::none, 0), ActStopReason::none));
            } else {
                const ScriptRun pressed = runPythonScript(python, stopper, {modules.path()}, host->tcpPort());
                // Answered, and the script that pressed it goes on.
                EXPECT_EQ(pressed.exitCode, 0) << what << pressed.err.toStdString();
                EXPECT_EQ(pressed.out.trimmed(), QStringLiteral("pressed True")) << what;
            }
            double x = 0.0;
            ASSERT_TRUE(cameToRest(engine, &x)) << what;
            EXPECT_TRUE(testutil::waitUntil([&] { return engine->getState() == Idle; }, 30000)) << what;
            // The move would have ended at x0 + 2400. Coming to rest below x0 + 2399 shows that
            // the stop cut it short and did not just wait for its end.
            EXPECT_LT(x, x0 + 2399.0) << what << ": the move ran to its end";
            expectStopWithinTheLimits(engine, what);

            // Told, and still there.
            if (moverKind == movers.at(0)) {
                EXPECT_TRUE(testutil::waitUntil([&] { return !mdiAnswers.isEmpty(); }, 30000)) << what;
                // Exactly one answer is allowed, with the number given above and the code for a
                // stopped function; a second answer for the same line would fail here.
                EXPECT_EQ(mdiAnswers, (QList<QPair<int, int>>{qMakePair(-1, int(EngineError::FunctionStopped))}))
                        << what;
            } else if (moverKind == movers.at(3)) {
                // The script writes both lines with a single call, so once "alive" can be read the
                // answer before it is there as well.
                EXPECT_TRUE(testutil::waitUntil([&] { return testutil::readFile(told).contains("alive"); }, 60000))
                        << what;
                EXPECT_EQ(testutil::readFile(told), QByteArray("told Function stopped\nalive True\n")) << what;
            } else {
                ASSERT_TRUE(testutil::waitUntil([&] { return script.state() == QProcess::NotRunning; }, 60000)) << what;
                EXPECT_EQ(
                        QString::fromUtf8(script.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                        (QStringList{QStringLiteral("told Function stopped"), QStringLiteral("alive True")}))
                        << what << script.readAllStandardError().toStdString();
            }
        }
    }
}

// runTrajectory() tells a run that reached the end of its program from one that did not: a time
// limit shorter than the program stops the run, and the exception comes with the machine at rest
// and Idle, after which the next program runs; a run stopped by the operator and one ended by a
// failing M-code script raise as well, each naming its cause.
TEST_F(CommandFamiliesTest, RunTrajectoryStopsItsRunAtTheTimeLimitAndTellsAStoppedRun)
{
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed";
    SimulatorMachine machine(engine);
    ASSERT_NO_FATAL_FAILURE(prepareProfileScripts(python));
    // The spindle macro fails.
    ASSERT_TRUE(testutil::writeFile(macroScriptPath(3), "import sys\nsys.exit(3)\n"));
    ASSERT_NO_FATAL_FAILURE(machine.connectAndEnable());
    ExtMsgController *host = ExtMsgController::getInstance();
    ASSERT_TRUE(testutil::waitUntil([host] { return host->tcpPort() != 0; }, 30000));
    QTemporaryDir modules;
    ASSERT_TRUE(guardPythonModules(modules.path()));
    // Five seconds at 8 units/s; a short one; one whose spindle macro fails before it moves.
    const QString longer = writeProgram(work, QStringLiteral("long.ngc"), "G21 G91\nG1 X40 F480\n");
    const QString shorter = writeProgram(work, QStringLiteral("short.ngc"), "G21 G91\nG1 X2 F480\n");
    const QString spindle = writeProgram(work, QStringLiteral("spindle.ngc"), "G21 G91\nM3 S1000\nG1 X2 F480\n");
    const QString script = work.filePath(QStringLiteral("runs.py"));
    // X is read as soon as the exception arrives and again half a second later. Equal values mean
    // that the machine was already at rest when runTrajectory() raised. The program is opened anew
    // before each run, and the flushed line before the operator's case tells the test that the
    // next movement is the one to stop.
    ASSERT_TRUE(testutil::writeFile(
            script, QByteArray(kRunScriptStart)
                            + "d.openGCodeFile(sys.argv[2])\n"
                              "x0 = x()\n"
                              "run('timeout', 1)\n"
                              "a = x()\n"
                              "time.sleep(0.5)\n"
                              "print('then', d.getState().name, 'at rest', x() == a, 'short of the end', a < x0 + 39)\n"
                              "d.openGCodeFile(sys.argv[3])\n"
                              "b = x()\n"
                              "run('next')\n"
                              "end = time.time() + 20\n"
                              "while abs(x() - (b + 2)) > 1e-3 and time.time() < end:\n"
                              "    time.sleep(0.05)\n"
                              "print('moved', round(x() - b, 3))\n"
                              "d.openGCodeFile(sys.argv[2])\n"
                              "print('waiting for the operator')\n"
                              "sys.stdout.flush()\n"
                              "run('operator')\n"
                              "d.openGCodeFile(sys.argv[4])\n"
                              "run('macro')\n"
                              "print('still', d.getState().name)\n"));
    // The record the script reads: how many runs have ended, how the last one did and what ended it.
    const auto runEnds = [this] {
        const QString reply = ask(QStringLiteral("getTrajectoryEnd:"));
        const QRegularExpressionMatch m
                = QRegularExpression(QStringLiteral("^commandExecuted:ok:(\\d+);(Finished|Stopped|None);\\w+$"))
                          .match(reply);
        EXPECT_TRUE(m.hasMatch()) << reply.toStdString();
        return qMakePair(m.captured(1).toInt(), m.captured(2));
    };
    // The count covers the engine's whole life, so the test works with the difference to this
    // value.
    const int endedBefore = runEnds().first;
    WatchedScript process;
    ASSERT_TRUE(process.start(python, {script, modules.path(), longer, shorter, spindle}, host->tcpPort()));
    ASSERT_TRUE(process.readUntil("waiting for the operator")) << process.report();
    // The operator presses Stop once the run moves.
    DeviceDelegat *f = engine->getDeviceDelegat();
    // Read after the script's line and before the run is under way, so 1 unit beyond it means that
    // the long program is moving, with most of its 40 units still ahead.
    const double x0 = f->getAxisRefPosition(0);
    ASSERT_TRUE(testutil::waitUntil([&] { return f->getAxisRefPosition(0) > x0 + 1.0; }, 60000));
    QMetaObject::invokeMethod(engine, "stopTrajFromGUI_SLOT", Qt::QueuedConnection);
    ASSERT_TRUE(process.waitEnded());
    EXPECT_EQ(process.exitCode(), 0) << process.report();
    // Each cause has its own sentence: time limit, operator and failed macro. The short program
    // between them returns normally and moves 2 units, so a stopped run does not spoil the next
    // one.
    EXPECT_EQ(process.lines(),
              (QStringList{QStringLiteral("timeout raised The run has not ended within 1 s and was stopped"),
                           QStringLiteral("then Idle at rest True short of the end True"),
                           QStringLiteral("next returned Idle"), QStringLiteral("moved 2.0"),
                           QStringLiteral("waiting for the operator"),
                           QStringLiteral("operator raised The run was stopped before the end of the program by "
                                          "the operator's Stop"),
                           QStringLiteral("macro raised The run was stopped before the end of the program by an "
                                          "M-code script that failed"),
                           QStringLiteral("still Idle")}))
            << process.report();
    // Four runs ended, the last one stopped by its failed M-code script.
    EXPECT_EQ(runEnds(), qMakePair(endedBefore + 4, QStringLiteral("Stopped")));
    EXPECT_EQ(ask(QStringLiteral("getTrajectoryEnd:")),
              QStringLiteral("commandExecuted:ok:%1;Stopped;MCode").arg(endedBefore + 4));
}

// A script stopped while it waits in openGCodeFile() stops the load it asked for, and only that
// one: the script editor's Stop of an editor script, and the main window's stop of all scripts for
// a script the program runs. The interleaving is forced: the load's task is held at its start (a
// busy pool holds it there) while the stop arrives, or the script's load waits its turn behind the
// operator's. The script's load ends stopped and is never announced as loaded; the program loaded
// before it (or none) stays when the load had not begun to read. The operator's load, running
// before the script's or asked for after it, is loaded and announced as loaded.
TEST_F(CommandFamiliesTest, AStoppedScriptStopsTheLoadItAskedForAndNoOther)
{
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed";
    SimulatorMachine machine(engine);
    ASSERT_NO_FATAL_FAILURE(prepareProfileScripts(python));
    ASSERT_NO_FATAL_FAILURE(machine.connectAndEnable());
    // 60001 lines for the script's program against 4 and 3 in the others, so the line count
    // announced by the engine tells which program it is about.
    QByteArray big = "G21 G90 F1000\n";
    for (int i = 0; i < 60000; ++i)
        big += "G1 X" + QByteArray::number(i % 97) + " Y" + QByteArray::number(i % 13) + "\n";
    const QString scriptFile = writeProgram(work, QStringLiteral("script.ngc"), big);
    const QString earlier = writeProgram(work, QStringLiteral("earlier.ngc"), "G21 G90\nG0 X1\nG0 X2\nG0 X3\n");
    const QString operatorFile = writeProgram(work, QStringLiteral("operator.ngc"), "G21 G90\nG0 Y1\nG0 Y2\n");
    const QString told = work.filePath(QStringLiteral("told.txt"));
    // Writes what it was told only after openGCodeFile() has come back. A script that is ended
    // while waiting may leave no file, so the end of each case looks just for the absence of "told
    // ok".
    ASSERT_TRUE(testutil::writeFile(profileScriptPath(QStringLiteral("loader")),
                                    QStringLiteral("try:\n"
                                                   "    d.openGCodeFile(r'%1')\n"
                                                   "    r = 'ok'\n"
                                                   "except KestrinException as e:\n"
                                                   "    r = e.value\n"
                                                   "open(r'%2', 'a').write('told %s\\n' % r)\n")
                                            .arg(scriptFile, told)
                                            .toUtf8()));

    // What the engine announces, and the script's requests as they go out (in the script's
    // command thread).
    QObject receiver;
    // These lists are filled in the test's thread when its events are processed, unlike the
    // script's requests further down, which are recorded directly in the thread that emits them
    // and need a collection made for that.
    QList<QPair<int, int>> announced; // code, lines
    QStringList loadedFiles;
    QList<QPair<int, int>> answers; // number, code
    int stopsTaken = 0;
    QObject::connect(engine, &Engine::gcodeDataLoaded_SIG, &receiver,
                     [&](EngineError::Code c, const QStringList &lines, bool) {
                         announced << qMakePair(int(c), int(lines.size()));
                     });
    QObject::connect(engine, &Engine::gcodeFileLoaded_SIG, &receiver, [&](const QString &f) { loadedFiles << f; });
    QObject::connect(engine, &Engine::gcodeFileLoadAnswer_SIG, &receiver,
                     [&](int number, EngineError::Code c) { answers << qMakePair(number, int(c)); });
    QObject::connect(engine, &Engine::loadingGCodeStopped_SIG, &receiver, [&] { ++stopsTaken; });
    Collected<int> scriptRequests;
    QObject::connect(
            engine, &Engine::scriptLoadGCodeFile_SIG, &receiver,
            [&scriptRequests](const QString &, int number) { scriptRequests.add(number); }, Qt::DirectConnection);
    const auto scriptsEnded = [this] {
        return testutil::waitUntil([this] { return actsIdle(engine) && engine->getScriptInstanceCount() == 0; }, 60000);
    };
    // Waits for one more entry than before instead of for a name, so loading the same file again
    // in a later case is noticed too.
    const auto operatorLoads = [&](const QString &file) {
        const int before = loadedFiles.size();
        Q_EMIT engine->loadGCodeFile_SIG(file);
        return testutil::waitUntil([&] { return loadedFiles.size() > before; }, 120000);
    };

    enum class Order { ScriptsLoadHeld, ScriptsLoadBehindTheOperators, OperatorsLoadAfterTheScripts };
    // Two different buttons: the editor's stop goes with the editor script, the stop of all
    // scripts with a script the program runs itself. Each case below pairs the stop with the
    // matching kind of act.
    const StopActSource editorStop(ActSource(ActSourceType::scriptsEditorStopScriptButton, 0),
                                   ActSource(ActSourceType::none, 0), ActStopReason::none);
    const StopActSource allScriptsStop(ActSource(ActSourceType::stopAllScriptsButton, 0),
                                       ActSource(ActSourceType::none, 0), ActStopReason::none);
    // A case fixes who started the script, which stop is used, whether a program was loaded
    // before, and in what order the two loads meet. The last field decides the branches below and
    // the result expected at the end.
    const struct
    {
        const char *what;
        ActId act;
        ActSource startedBy;
        StopActSource stop;
        bool programBefore;
        Order order;
    } cases[] = {
            {"editor script, its load held at the start, a program loaded before", ActId(ActType::editorScript),
             ActSource(ActSourceType::scriptsEditorRunButton, 0), editorStop, true, Order::ScriptsLoadHeld},
            {"program's script, its load held at the start, no program before", ActId(ActType::runScript),
             ActSource(ActSourceType::engineWrapper, 0), allScriptsStop, false, Order::ScriptsLoadHeld},
            {"editor script, its load waiting behind the operator's", ActId(ActType::editorScript),
             ActSource(ActSourceType::scriptsEditorRunButton, 0), editorStop, true,
             Order::ScriptsLoadBehindTheOperators},
            {"program's script, the operator's load asked for after its own", ActId(ActType::runScript),
             ActSource(ActSourceType::engineWrapper, 0), allScriptsStop, true, Order::OperatorsLoadAfterTheScripts},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The script of the case before must be gone, otherwise the stop could hit it instead of
        // the new one.
        ASSERT_TRUE(scriptsEnded());
        if (c.programBefore) {
            ASSERT_TRUE(operatorLoads(earlier));
            ASSERT_EQ(engine->getGCodeFilePath(), earlier);
        } else {
            announced.clear();
            Q_EMIT engine->closeGCodeFile_SIG();
            // The close is announced through the same signal as a load, so the wait for an entry
            // shows that the engine has dealt with it.
            ASSERT_TRUE(testutil::waitUntil([&] { return !announced.isEmpty(); }, 30000));
            ASSERT_FALSE(engine->isGCodeFileLoaded());
        }
        // Pending signals are delivered first and the lists cleared after that. In the other
        // order, an entry from the preparation could arrive late and be counted as a result of the
        // case.
        QCoreApplication::processEvents();
        announced.clear();
        loadedFiles.clear();
        answers.clear();
        QFile::remove(told);
        // The requests and the stops are not cleared between cases, so the new ones are told from
        // the old by these counts.
        const int requestsBefore = scriptRequests.count();
        const int stopsBefore = stopsTaken;
        {
            testutil::HoldGate task(engine->loadTaskStartHoldPoint());
            // When the operator's load goes first, it is the one caught by the gate, and the
            // script's load has to queue behind it. In the other orders the gate catches the
            // script's own load.
            if (c.order == Order::ScriptsLoadBehindTheOperators) {
                Q_EMIT engine->loadGCodeFile_SIG(operatorFile);
                ASSERT_TRUE(task.waitHeld(60000));
            }
            Q_EMIT engine->startAct_SIG(c.act, c.startedBy, profileScriptPath(QStringLiteral("loader")));
            ASSERT_TRUE(scriptRequests.waitCount(requestsBefore + 1, 120000));
            // The number the engine was given with the script's request. The answer for the
            // stopped load must carry the same one, which ties it to this script.
            const int number = scriptRequests.values().last();
            if (c.order != Order::ScriptsLoadBehindTheOperators) {
                ASSERT_TRUE(task.waitHeld(60000));
            }
            // Asked for before the stop is sent, so the stop finds two loads and has to leave this
            // one alone.
            if (c.order == Order::OperatorsLoadAfterTheScripts)
                Q_EMIT engine->loadGCodeFile_SIG(operatorFile);
            Q_EMIT engine->stopAct_SIG(c.stop);
            if (c.order == Order::ScriptsLoadBehindTheOperators) {
                // Dropped from its turn and answered while the operator's load is still held.
                ASSERT_TRUE(testutil::waitUntil([&] { return !answers.isEmpty(); }, 60000));
                EXPECT_EQ(answers, (QList<QPair<int, int>>{qMakePair(number, int(EngineError::FunctionStopped))}));
            } else {
                // The engine has taken the stop while the task is held.
                ASSERT_TRUE(testutil::waitUntil([&] { return stopsTaken > stopsBefore; }, 60000));
            }
            // Up to the end of the block neither load may have been announced, and the gate must
            // still be closed; otherwise the order this case is about did not take place.
            EXPECT_TRUE(loadedFiles.isEmpty());
            EXPECT_TRUE(task.isHeld());
        }
        // A load that ran as a task is announced even when it was stopped, but with an empty file
        // name. So two entries come when both loads had their turn, and one when the script's load
        // was alone or was dropped from the queue.
        const int loads = c.order == Order::OperatorsLoadAfterTheScripts ? 2 : 1;
        ASSERT_TRUE(testutil::waitUntil([&] { return loadedFiles.size() == loads && answers.size() == 1; }, 120000));
        ASSERT_TRUE(scriptsEnded());
        QCoreApplication::processEvents();
        EXPECT_EQ(answers.value(0).second, int(EngineError::FunctionStopped));
        switch (c.order) {
        // With a program loaded before, the announcement carries the stop's code together with the
        // 4 lines that remain; without one it carries 0 lines. The empty name in loadedFiles is
        // the stopped load.
        case Order::ScriptsLoadHeld:
            EXPECT_EQ(loadedFiles, QStringList{QString()});
            if (c.programBefore) {
                // The stopped load had not begun to read: the program stays, and so do its lines.
                EXPECT_EQ(announced, (QList<QPair<int, int>>{qMakePair(int(EngineError::FunctionStopped), 4)}));
                EXPECT_EQ(engine->getGCodeFilePath(), earlier);
                EXPECT_EQ(engine->getGCodeLinesCount(), 4);
            } else {
                EXPECT_EQ(announced, (QList<QPair<int, int>>{qMakePair(int(EngineError::FunctionStopped), 0)}));
                EXPECT_FALSE(engine->isGCodeFileLoaded());
            }
            break;
        case Order::ScriptsLoadBehindTheOperators:
            // The script's load never began: only the operator's is announced.
            EXPECT_EQ(loadedFiles, (QStringList{operatorFile}));
            EXPECT_EQ(announced, (QList<QPair<int, int>>{qMakePair(int(EngineError::NoError), 3)}));
            break;
        // Both loads are announced in turn: the stopped one first, with the 4 lines of the earlier
        // program still in place, then the operator's with no error and 3 lines.
        case Order::OperatorsLoadAfterTheScripts:
            EXPECT_EQ(loadedFiles, (QStringList{QString(), operatorFile}));
            EXPECT_EQ(announced, (QList<QPair<int, int>>{qMakePair(int(EngineError::FunctionStopped), 4),
                                                         qMakePair(int(EngineError::NoError), 3)}));
            break;
        }
        // In both orders that involve the operator, the operator's program must be the one loaded
        // at the end, whatever happened to the script's.
        if (c.order != Order::ScriptsLoadHeld) {
            EXPECT_EQ(engine->getGCodeFilePath(), operatorFile);
            EXPECT_EQ(engine->getGCodeLinesCount(), 3);
        }
        // A stopped script is not told "ok" (its process may also be gone before it could write).
        EXPECT_FALSE(testutil::readFile(told).contains("told ok"));
    }
}

// A stop that reaches the script's openGCodeFile() after its wait began and before its load
// request went out (the command held there) keeps the request from going out: no load is asked
// for, none is announced, the program stays, and the script is not told "ok".
TEST_F(CommandFamiliesTest, AStopBeforeTheScriptsLoadRequestWentOutAsksForNoLoad)
{
    const QString path = writeProgram(work, QStringLiteral("p.ngc"), "G21 G90\nG0 X1\n");
    const QString other = writeProgram(work, QStringLiteral("q.ngc"), "G21 G90\nG0 X1\nG0 X2\n");
    // Loaded through the fixture's connection before the signals are connected, so this load is
    // not among the announcements counted below.
    ASSERT_EQ(ask(QStringLiteral("openGCodeFile:") + path), QStringLiteral("commandExecuted:ok"));
    QObject receiver;
    int announced = 0;
    QObject::connect(engine, &Engine::gcodeDataLoaded_SIG, &receiver, [&] { ++announced; });
    Collected<int> scriptRequests;
    QObject::connect(
            engine, &Engine::scriptLoadGCodeFile_SIG, &receiver,
            [&scriptRequests](const QString &, int number) { scriptRequests.add(number); }, Qt::DirectConnection);
    // The fixture's client is connected already, so the first entry here is the new client. Its
    // address and port identify the connection to be stopped.
    Collected<IpPort> connected;
    QObject::connect(
            controller.get(), &ExtMsgController::connectionEstablished_SIG, controller.get(),
            [&connected](int, IpPort ipPort) { connected.add(ipPort); }, Qt::DirectConnection);
    RawClient stopped;
    ASSERT_TRUE(stopped.connectTo(port));
    stopped.sendRequest();
    ASSERT_TRUE(connected.waitCount(1));
    const IpPort connection = connected.values().first();

    EngineWrapper<Engine> &wrapper = EngineWrapper<Engine>::getInstance();
    {
        // Holds the command between the start of its wait and the sending of its load request, the
        // short span this test is about. Without the gate the request would nearly always be out
        // before the stop arrives.
        testutil::HoldGate request(wrapper.requestHoldPoint());
        stopped.send(QStringLiteral("openGCodeFile:") + other);
        ASSERT_TRUE(request.waitHeld(60000));
        // The registered stop function proves that the wait has begun. A stop sent before that
        // would find nothing to release.
        ASSERT_TRUE(wrapper.hasStopFunction(connection));
        Q_EMIT controller->stopScript_SIG(connection,
                                          StopActSource(ActSource(ActSourceType::stopAllScriptsButton, 0),
                                                        ActSource(ActSourceType::none, 0), ActStopReason::none));
        // The stop has released the wait while its request is held.
        ASSERT_TRUE(testutil::waitUntil([&] { return !wrapper.hasStopFunction(connection); }, 30000));
    }
    // The command has ended once the script has its reply or its connection is closed.
    const QString reply = stopped.nextReply(60000);
    EXPECT_NE(reply, QStringLiteral("commandExecuted:ok"));
    QCoreApplication::processEvents();
    EXPECT_EQ(scriptRequests.count(), 0);
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(engine->getGCodeFilePath(), path);
    // The first program has 2 lines and the other one 3, so the count confirms that the loaded
    // lines stayed along with the path.
    EXPECT_EQ(engine->getGCodeLinesCount(), 2);
    // The fixture's own connection goes on loading.
    EXPECT_EQ(ask(QStringLiteral("openGCodeFile:") + other), QStringLiteral("commandExecuted:ok"));
    EXPECT_EQ(scriptRequests.count(), 1);
    EXPECT_EQ(engine->getGCodeLinesCount(), 3);
}

// A run that an E-stop ends is no finished run either: runTrajectory() raises the message that
// names the E-stop, and once the operator has left the E-stop the same script goes on, on the
// same connection: it runs the next program to its end.
TEST_F(CommandFamiliesTest, RunTrajectoryRaisesForAnEStopAndTheScriptGoesOnAfterIt)
{
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed";
    SimulatorMachine machine(engine);
    ASSERT_NO_FATAL_FAILURE(prepareProfileScripts(python));
    ASSERT_NO_FATAL_FAILURE(machine.connectAndEnable());
    ExtMsgController *host = ExtMsgController::getInstance();
    ASSERT_TRUE(testutil::waitUntil([host] { return host->tcpPort() != 0; }, 30000));
    QTemporaryDir modules;
    ASSERT_TRUE(guardPythonModules(modules.path()));
    const QString longer = writeProgram(work, QStringLiteral("long.ngc"), "G21 G91\nG1 X40 F480\n");
    const QString shorter = writeProgram(work, QStringLiteral("short.ngc"), "G21 G91\nG1 X2 F480\n");
    const QString script = work.filePath(QStringLiteral("estop.py"));
    // The script reports the state right after the exception, then waits up to two minutes for
    // Idle, which the test brings about from outside. It does not reconnect, so the second program
    // runs over the connection that saw the E-stop.
    ASSERT_TRUE(testutil::writeFile(script, QByteArray(kRunScriptStart)
                                                    + "d.openGCodeFile(sys.argv[2])\n"
                                                      "print('waiting for the E-stop')\n"
                                                      "sys.stdout.flush()\n"
                                                      "run('estop')\n"
                                                      "print('then', d.getState().name)\n"
                                                      "sys.stdout.flush()\n"
                                                      "end = time.time() + 120\n"
                                                      "while d.getState() != State.Idle and time.time() < end:\n"
                                                      "    time.sleep(0.05)\n"
                                                      "print('left', d.getState().name)\n"
                                                      "d.openGCodeFile(sys.argv[3])\n"
                                                      "b = x()\n"
                                                      "run('next')\n"
                                                      "end = time.time() + 20\n"
                                                      "while abs(x() - (b + 2)) > 1e-3 and time.time() < end:\n"
                                                      "    time.sleep(0.05)\n"
                                                      "print('moved', round(x() - b, 3))\n"));
    WatchedScript process;
    ASSERT_TRUE(process.start(python, {script, modules.path(), longer, shorter}, host->tcpPort()));
    ASSERT_TRUE(process.readUntil("waiting for the E-stop")) << process.report();
    // The operator presses E-stop once the run moves, far from its end.
    DeviceDelegat *f = engine->getDeviceDelegat();
    // The script prints its line before it starts the run, so this is the position at or near the
    // start, and 1 unit beyond it shows a run in progress.
    const double x0 = f->getAxisRefPosition(0);
    ASSERT_TRUE(testutil::waitUntil([&] { return f->getAxisRefPosition(0) > x0 + 1.0; }, 60000));
    Q_EMIT engine->setEstopState_SIG(true);
    // "then " is printed after runTrajectory() has raised, so the enable request below cannot
    // overtake the message about the E-stop.
    ASSERT_TRUE(process.readUntil("then ")) << process.report();
    // The program would have ended at x0 + 40; less than x0 + 39 means that the E-stop cut it
    // short.
    EXPECT_LT(f->getAxisRefPosition(0), x0 + 39.0);
    // ... and leaves it: the controller has reported leaving its enabled state first.
    ASSERT_TRUE(testutil::waitUntil([&] { return int(f->getCtrlState()) != 3; }, 30000));
    Collected<int> enabled;
    QObject receiver;
    QObject::connect(engine, &Engine::setZerbinEnableRes_SIG, &receiver,
                     [&enabled](EngineError::Code code) { enabled.add(int(code)); });
    // The result is collected from before this request. Once it is accepted the script sees Idle
    // and goes on by itself, with no further signal from the test.
    Q_EMIT engine->setZerbinEnable_SIG(true);
    ASSERT_TRUE(enabled.waitCount(1, 15000));
    EXPECT_EQ(enabled.values().last(), int(EngineError::NoError));
    ASSERT_TRUE(process.waitEnded());
    EXPECT_EQ(process.exitCode(), 0) << process.report();
    // The order of the lines carries the proof: EStop follows the exception, Idle follows the
    // enable, and the next run returns normally with its 2 units moved.
    EXPECT_EQ(
            process.lines(),
            (QStringList{QStringLiteral("waiting for the E-stop"),
                         QStringLiteral("estop raised The run was stopped before the end of the program by an E-stop"),
                         QStringLiteral("then EStop"), QStringLiteral("left Idle"),
                         QStringLiteral("next returned Idle"), QStringLiteral("moved 2.0")}))
            << process.report();
}

// What ends a script and what it is told. An E-stop that stops a script's move stops every act
// the move's source started, the script's own act too; so does a start that the engine refuses
// once it has taken it up (a G-code line beyond a soft limit, a parallel move whose conditions do
// not hold), which undoes everything its source started. The script is told why, and its
// connection closes: its next command ends it with "Connection closed by Kestrin". A request
// refused before anything starts (a second script's G-code while another's runs, a parallel move
// or a homing in E-stop) raises the exception with its reason and the script goes on, on the same
// connection. Each case runs a real python3 script against the program's engine on its simulator.
TEST_F(CommandFamiliesTest, WhatEndsAScriptAndWhatTheScriptIsTold)
{
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed";
    SimulatorMachine machine(engine);
    ASSERT_NO_FATAL_FAILURE(prepareProfileScripts(python));
    ASSERT_NO_FATAL_FAILURE(machine.connectAndEnable());
    ExtMsgController *host = ExtMsgController::getInstance();
    ASSERT_TRUE(testutil::waitUntil([host] { return host->tcpPort() != 0; }, 30000));
    QTemporaryDir modules;
    ASSERT_TRUE(guardPythonModules(modules.path()));
    DeviceDelegat *f = engine->getDeviceDelegat();
    // Each script tries one command and prints what it was told. One that is to end then asks
    // on until Kestrin has closed its connection (its stop comes in its own time), which ends it
    // (SystemExit with the reason, on stderr); one that goes on asks once more.
    enum Then { Ends, GoesOn };
    // Writes a script around one command and starts it. The command is put behind four blanks
    // inside a try block, so it has to be a single line of Python. A failed ASSERT leaves this
    // function alone, which is why calls are wrapped in ASSERT_NO_FATAL_FAILURE.
    const auto startScript = [&](WatchedScript &script, const QString &name, const QByteArray &command, Then then) {
        const QString path = work.filePath(name + QStringLiteral(".py"));
        // A script expected to end keeps asking every 20 ms until its connection is closed; if
        // that never came, it would print a line after two minutes that no comparison allows. The
        // other kind asks once and must get True.
        const QByteArray after = then == Ends ? QByteArray("end = time.time() + 120\n"
                                                           "while time.time() < end:\n"
                                                           "    d.isConnected()\n"
                                                           "    time.sleep(0.02)\n"
                                                           "print('still connected')\n")
                                              : QByteArray("print('connected', d.isConnected())\n");
        ASSERT_TRUE(testutil::writeFile(path, "import sys, time\n"
                                              "sys.path.insert(0, sys.argv[1])\n"
                                              "from ___DEVICE import *\n"
                                              "d = Device()\n"
                                              "print('started')\n"
                                              "sys.stdout.flush()\n"
                                              "try:\n"
                                              "    " + command
                                                      + "\n"
                                                        "    print('told ok')\n"
                                                        "except KestrinException as e:\n"
                                                        "    print('told', e.value)\n"
                                                        "sys.stdout.flush()\n"
                                                      + after));
        ASSERT_TRUE(script.start(python, {path, modules.path()}, host->tcpPort()));
    };
    const QString closed = QStringLiteral("Connection closed by Kestrin\n");
    // Leaves the E-stop by enabling the machine and then waits until no act runs. Without that
    // wait the next case could begin while the E-stop's effects are still being worked off.
    const auto leaveEstop = [&] {
        ASSERT_TRUE(testutil::waitUntil([&] { return int(f->getCtrlState()) != 3; }, 30000));
        Collected<int> enabled;
        QObject receiver;
        QObject::connect(engine, &Engine::setZerbinEnableRes_SIG, &receiver,
                         [&enabled](EngineError::Code code) { enabled.add(int(code)); });
        Q_EMIT engine->setZerbinEnable_SIG(true);
        ASSERT_TRUE(enabled.waitCount(1, 15000));
        ASSERT_EQ(enabled.values().last(), int(EngineError::NoError));
        ASSERT_TRUE(machineCalm(engine));
    };

    // An E-stop while the script's move runs (40 units at 8 units/s, stopped after the first).
    {
        WatchedScript script;
        ASSERT_NO_FATAL_FAILURE(
                startScript(script, QStringLiteral("estop"), "d.executeGCode('G91 G1 X40 F480')", Ends));
        ASSERT_TRUE(script.readUntil("started")) << script.report();
        const double x0 = f->getAxisRefPosition(0);
        ASSERT_TRUE(testutil::waitUntil([&] { return f->getAxisRefPosition(0) > x0 + 1.0; }, 120000))
                << script.report();
        Q_EMIT engine->setEstopState_SIG(true);
        ASSERT_TRUE(script.waitEnded());
        // The report is standard output followed by the errors, so the closing message comes last
        // although it was written to another channel. An exit through SystemExit with a text gives
        // code 1, which the next line expects.
        EXPECT_EQ(script.report(), "started\ntold Function stopped\n" + closed.toStdString());
        EXPECT_EQ(script.exitCode(), 1);

        // In E-stop a G-code line is refused once taken up, and ends its script; a parallel move
        // and a homing are refused before they start.
        WatchedScript line;
        // The machine is still in E-stop here, left so on purpose for the three scripts that
        // follow. Just the G-code line costs its script the connection; the other two requests are
        // refused before anything has started, and their scripts end with code 0.
        ASSERT_NO_FATAL_FAILURE(
                startScript(line, QStringLiteral("estopline"), "d.executeGCode('G91 G1 X1 F480')", Ends));
        ASSERT_TRUE(line.waitEnded());
        EXPECT_EQ(line.report(),
                  "started\ntold Device is not in Idle nor in trajectory state\n" + closed.toStdString());
        EXPECT_EQ(line.exitCode(), 1);
        WatchedScript parallel;
        ASSERT_NO_FATAL_FAILURE(startScript(parallel, QStringLiteral("estopparallel"),
                                            "d.parallelMoveToPosition(CoordMode.Machine, Axis.X, 1, 100)", GoesOn));
        ASSERT_TRUE(parallel.waitEnded());
        EXPECT_EQ(parallel.report(), "started\ntold Device in EStop mode\nconnected True\n");
        EXPECT_EQ(parallel.exitCode(), 0);
        WatchedScript homing;
        ASSERT_NO_FATAL_FAILURE(startScript(homing, QStringLiteral("estophoming"), "d.executeHoming()", GoesOn));
        ASSERT_TRUE(homing.waitEnded());
        EXPECT_EQ(homing.report(), "started\ntold Device not in idle state\nconnected True\n");
        EXPECT_EQ(homing.exitCode(), 0);
        ASSERT_NO_FATAL_FAILURE(leaveEstop());
    }

    // A G-code line whose end lies beyond X's soft limit: refused, nothing moves.
    {
        const double x0 = f->getAxisRefPosition(0);
        // The limits lie 5 units to either side of the present position, and the move asks for 40,
        // so its end is outside wherever the machine stands. They are set before they are switched
        // on, so that older limits never apply.
        Q_EMIT f->setAxisPosLimitMax_SIG(0, x0 + 5.0);
        Q_EMIT f->setAxisPosLimitMin_SIG(0, x0 - 5.0);
        Q_EMIT f->setAxisPosLimitsEnable_SIG(0, true);
        ASSERT_TRUE(testutil::waitUntil([&] { return f->getAxisPosLimitEnable(0); }, 30000));
        WatchedScript script;
        ASSERT_NO_FATAL_FAILURE(
                startScript(script, QStringLiteral("softlimit"), "d.executeGCode('G91 G1 X40 F480')", Ends));
        ASSERT_TRUE(script.waitEnded());
        EXPECT_EQ(script.report(), "started\ntold Destination point outside a soft limit\n" + closed.toStdString());
        EXPECT_EQ(script.exitCode(), 1);
        // The position is the same as before the script, so the line was refused as a whole and
        // not run up to the limit.
        EXPECT_NEAR(f->getAxisRefPosition(0), x0, 1e-6);
        // Switched off again and waited for, because the long move of the last case would
        // otherwise be refused as well.
        Q_EMIT f->setAxisPosLimitsEnable_SIG(0, false);
        ASSERT_TRUE(testutil::waitUntil([&] { return !f->getAxisPosLimitEnable(0); }, 30000));
        ASSERT_TRUE(machineCalm(engine));
    }

    // A parallel move whose conditions do not hold (no speed), asked for in Idle.
    {
        WatchedScript script;
        // The last argument is the speed, 0 here. In Idle the request is taken up before it fails,
        // so the script loses its connection, unlike the same kind of request in E-stop above.
        ASSERT_NO_FATAL_FAILURE(startScript(script, QStringLiteral("parallel"),
                                            "d.parallelMoveToPosition(CoordMode.Machine, Axis.X, 1, 0)", Ends));
        ASSERT_TRUE(script.waitEnded());
        EXPECT_EQ(script.report(), "started\ntold Other error\n" + closed.toStdString());
        EXPECT_EQ(script.exitCode(), 1);
        ASSERT_TRUE(machineCalm(engine));
    }

    // A second script's G-code line while the first one's moves the machine: the move (800 units,
    // 100 s) lasts until the second script has been answered, and the operator's Stop ends it.
    {
        WatchedScript first;
        ASSERT_NO_FATAL_FAILURE(
                startScript(first, QStringLiteral("first"), "d.executeGCode('G91 G1 X800 F480')", GoesOn));
        ASSERT_TRUE(first.readUntil("started")) << first.report();
        // The second script may start only when the first one's move is under way, otherwise the
        // two requests could arrive in either order. At 8 units/s the 800 units leave about 100 s
        // for the second to be answered.
        const double x0 = f->getAxisRefPosition(0);
        ASSERT_TRUE(testutil::waitUntil([&] { return f->getAxisRefPosition(0) > x0 + 1.0; }, 120000)) << first.report();
        WatchedScript second;
        ASSERT_NO_FATAL_FAILURE(
                startScript(second, QStringLiteral("second"), "d.executeGCode('G91 G1 Y1 F480')", GoesOn));
        ASSERT_TRUE(second.waitEnded());
        // Refused with a reason but still connected: the second script's request had not started
        // anything, so nothing of it has to be undone.
        EXPECT_EQ(second.report(), "started\ntold Other error\nconnected True\n");
        EXPECT_EQ(second.exitCode(), 0);
        QMetaObject::invokeMethod(engine, "stopTrajFromGUI_SLOT", Qt::QueuedConnection);
        ASSERT_TRUE(first.waitEnded());
        // The operator's Stop ends the move and not the script, in contrast to the E-stop in the
        // first case, where the same message is followed by a closed connection.
        EXPECT_EQ(first.report(), "started\ntold Function stopped\nconnected True\n");
        EXPECT_EQ(first.exitCode(), 0);
        ASSERT_TRUE(machineCalm(engine));
    }
}

// The device module composes each command from its parameters and converts each reply; the
// connection is replaced by a recorder that answers from a table.
TEST(DeviceModule, ComposesCommandsAndConvertsReplies)
{
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed";
    QTemporaryDir modules;
    ASSERT_TRUE(guardPythonModules(modules.path()));
    QTemporaryDir work;
    const QString script = work.filePath(QStringLiteral("compose.py"));
    // Comm is replaced in the module before Device() is created, so the object talks to the
    // recorder from its first call. Replies are looked up by the text before the first colon; a
    // command without an entry gets an empty text, which the setters called here accept. Seven
    // offsets are cut to six when sent, while three raise IndexError before a message goes out,
    // which the unchanged length of sent confirms.
    ASSERT_TRUE(testutil::writeFile(
            script,
            "import sys\n"
            "sys.path.insert(0, sys.argv[1])\n"
            "import ___DEVICE\n"
            "from ___DEVICE import *\n"
            "sent = []\n"
            "replies = {'getState': 'Idle', 'getCurrentWorkOffset': '1.000000;2.5;-3;4;5;6',\n"
            "           'getModule': 'IO;1', 'getModuleList': 'IO;1;ENC;0', 'getAnalogIOs': '',\n"
            "           'getDigitalIOs': 'PinSet;PinReset', 'getAnalogIO': '2.5', 'getEncoderIOPositionCount': '3',\n"
            "           'getTrajectoryPause': 'True', 'getJogMode': 'Step', 'getFeedrate': '1e+06',\n"
            "           'getEncoderIOPositions': ''}\n"
            "class Recorder:\n"
            "    def __init__(self, *args):\n"
            "        pass\n"
            "    def sendAndWait(self, msg):\n"
            "        sent.append(msg)\n"
            "        return replies.get(msg.split(':')[0], '')\n"
            "___DEVICE.Comm = Recorder\n"
            "d = Device()\n"
            "d.setFRO(100.0); d.setFRO(100); d.setTrajectoryPause(True); d.setTrajectoryPause(1)\n"
            "d.executeGCodeList(['G0 X1', 'G1 Y2']); d.executeGCode('G0 X1 (a:b)')\n"
            "d.setAxisProgPosition(Axis.Z, 12.5); d.setFeedrate(1e-05)\n"
            "d.setWorkOffset(1, [1, 2, 3, 4, 5, 6, 7]); d.getPosition(CoordMode.Program)\n"
            "d.setToolOffset(3, (1.5, 2, 3, 4, 5, 6)); d.getState(); d.isGcodeFileLoaded()\n"
            "m = d.getModule(ModuleType.IO, 1)\n"
            "m.getAnalogIO(IOPortDir.InputPort, 3)\n"
            "m.getEncoderIOPositionCount(Device.Module('ENC', '2', d.comm))\n"
            "print(d.getState() is State.Idle, d.getCurrentWorkOffset(), d.getTrajectoryPause())\n"
            "print([(x.type, x.id) for x in d.getModuleList()], (m.type, m.id), d.getJogMode(), d.getFeedrate())\n"
            "print(m.getAnalogIOs(IOPortDir.InputPort), m.getDigitalIOs(IOPortDir.OutputPort),\n"
            "      m.getEncoderIOPositions(m))\n"
            "before = len(sent)\n"
            "try:\n"
            "    d.setCurrentWorkOffset([1, 2, 3])\n"
            "except IndexError:\n"
            "    print('short list refused before sending', len(sent) == before)\n"
            "print('\\n'.join(sent))\n"));
    // Runs without a server and without a port in its environment, since nothing is sent over a
    // connection.
    QProcess process;
    process.start(python, {script, modules.path()});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    ASSERT_EQ(process.exitCode(), 0) << out.toStdString() << process.readAllStandardError().toStdString();
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first four lines are converted replies: texts become enum members, floats and lists, and
    // an empty reply becomes an empty list. The rest are the commands in the order they were sent.
    // Values go out as Python writes them, so 100.0 and 100 differ, True is a word, and a module
    // is passed as its type and id joined by a semicolon.
    const QStringList expected = {
            QStringLiteral("True [1.0, 2.5, -3.0, 4.0, 5.0, 6.0] True"),
            QStringLiteral("[('IO', '1'), ('ENC', '0')] ('IO', '1') JogMode.Step 1000000.0"),
            QStringLiteral("[] [<DIOPinVal.PinSet: 1>, <DIOPinVal.PinReset: 0>] []"),
            QStringLiteral("short list refused before sending True"),
            QStringLiteral("setFRO:100.0"),
            QStringLiteral("setFRO:100"),
            QStringLiteral("setTrajectoryPause:True"),
            QStringLiteral("setTrajectoryPause:1"),
            QStringLiteral("executeGCodeList:2:G0 X1;G1 Y2"),
            QStringLiteral("executeGCode:G0 X1 (a:b)"),
            QStringLiteral("setAxisProgPosition:Z:12.5"),
            QStringLiteral("setFeedrate:1e-05"),
            QStringLiteral("setWorkOffset:1:1;2;3;4;5;6"),
            QStringLiteral("getPosition:Program"),
            QStringLiteral("setToolOffset:3:1.5;2;3;4;5;6"),
            QStringLiteral("getState:"),
            QStringLiteral("isGcodeFileLoaded:"),
            QStringLiteral("getModule:IO:1"),
            QStringLiteral("getAnalogIO:InputPort:3:IO;1"),
            QStringLiteral("getEncoderIOPositionCount:ENC;2"),
    };
    // The comparison follows the expected list, and value() gives an empty text past the end of
    // the output, so a missing line fails with its index instead of reading out of range. Lines
    // beyond the list, from later calls in the script, are not compared.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines.value(i), expected.at(i)) << i;
}

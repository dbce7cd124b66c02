// The program, run, override, position, offset, parameter, tool, Python-action, debug and
// screen-widget commands, sent as framed payloads over a real TCP connection to the script
// server, answered by the program's engine. Replies are compared byte for byte.
#include "config/datapaths.h"
#include "device/device.h"
#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "link/discovery.h"
#include "machine/motionkits.h"
#include "outside/outsidemanager.h"
#include "scripting/extmsgcontroller.h"
#include "scripting/pythonmodules.h"
#include "scripting/scriptcommandargs.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "scripting/scripttestutil.h"

using scripttest::Collected;
using scripttest::RawClient;

namespace {

struct Case
{
    const char *command;
    const char *reply;
};

class CommandFamiliesTest : public ::testing::Test
{
protected:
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

    QString ask(const QString &command, int timeoutMs = 15000)
    {
        client.send(command);
        return client.nextReply(timeoutMs);
    }

    void expectTable(const QList<Case> &cases)
    {
        for (const Case &c : cases)
            EXPECT_EQ(ask(QString::fromUtf8(c.command)), QString::fromUtf8(c.reply)) << c.command;
    }

    Collected<int> established;
    std::unique_ptr<ExtMsgController> controller;
    quint16 port = 0;
    RawClient client;
    Engine *engine = nullptr;
    QTemporaryDir work;
};

QString writeProgram(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    testutil::writeFile(path, text);
    return path;
}

} // namespace

TEST_F(CommandFamiliesTest, ProgramReadsWithoutAProgramAndArgumentErrors)
{
    ASSERT_EQ(ask(QStringLiteral("closeGCodeFile:")), QStringLiteral("commandExecuted:ok"));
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
        QStringList lines{QStringLiteral("stale")};
        EXPECT_EQ(scriptargs::readGCodeList(QString::fromUtf8(c.argument), &lines), c.ok) << c.argument;
        EXPECT_EQ(lines, c.lines) << c.argument;
    }
    // A long list comes back whole and in order (read in one pass).
    QStringList many;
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
    const int count = countReply.mid(19).toInt();
    ASSERT_GE(count, 4);
    EXPECT_EQ(ask(QStringLiteral("getGCodeLine:%1").arg(count)),
              QStringLiteral("commandExecuted:GCode line does not exist"));
    EXPECT_EQ(ask(QStringLiteral("getGCodeLine:-1")), QStringLiteral("commandExecuted:GCode line does not exist"));
    EXPECT_EQ(ask(QStringLiteral("getGCodeLine:2")), QStringLiteral("commandExecuted:ok:") + engine->getGCodeLine(2));
    EXPECT_TRUE(engine->getGCodeLine(2).contains(QStringLiteral("a:b")));

    EXPECT_EQ(ask(QStringLiteral("setGCodeCurrentLineNumber:1")), QStringLiteral("commandExecuted:ok"));
    EXPECT_EQ(ask(QStringLiteral("getGCodeCurrentLineNumber:")), QStringLiteral("commandExecuted:ok:1"));
    EXPECT_EQ(ask(QStringLiteral("getGCodeCurrentLine:")),
              QStringLiteral("commandExecuted:ok:") + engine->getGCodeLine(1));
    EXPECT_EQ(ask(QStringLiteral("setGCodeNextLine:")), QStringLiteral("commandExecuted:ok"));
    EXPECT_EQ(ask(QStringLiteral("getGCodeCurrentLineNumber:")), QStringLiteral("commandExecuted:ok:2"));
    EXPECT_EQ(ask(QStringLiteral("setGCodeCurrentLineNumber:%1").arg(count - 1)), QStringLiteral("commandExecuted:ok"));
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
    EXPECT_EQ(ask(QStringLiteral("closeGCodeFile:")), QStringLiteral("commandExecuted:ok"));
    EXPECT_EQ(ask(QStringLiteral("isGcodeFileLoaded:")), QStringLiteral("commandExecuted:ok:False"));
}

TEST_F(CommandFamiliesTest, OverridesFeedRateAndPause)
{
    const int froMax = engine->getFroMax();
    ASSERT_GT(froMax, 0);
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

TEST_F(CommandFamiliesTest, WorkOffsetsPositionsAndParameters)
{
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
    expectTable({
            {"runPyAction:no such action", "commandExecuted:PyAction doesn't exists"},
            {"stopDbgGraph:", "commandExecuted:ok"},
            {"makeExecSegDbgFile:", "commandExecuted:ok"},
            {"makePointsDbgFile:", "commandExecuted:ok"},
            {"makePointsDbgFile:a comment: with colons", "commandExecuted:ok"},
            {"resetPointsDbgParams:", "commandExecuted:ok"},
    });
    EXPECT_EQ(ask(QStringLiteral("getScreenName:")), QStringLiteral("commandExecuted:ok:") + engine->getScreenName());
}

namespace {

// The screen's side of the outside manager, in the test's thread as the screen lives in the
// user-interface thread: it answers attribute reads from a table and records attribute writes.
class FakeScreen : public QObject
{
public:
    FakeScreen()
    {
        OutsideManager &outside = OutsideManager::getInstance();
        connect(&outside, &OutsideManager::getAttributeRequest_SIG, this,
                [this, &outside](int number, const QString &id, const QString &attribute) {
                    Q_EMIT outside.returnAttribute_SIG(number, values.value(id + QLatin1Char('.') + attribute));
                });
        connect(&outside, &OutsideManager::setAttribute_SIG, this,
                [this](const QString &id, const QString &attribute, const QVariant &value) {
                    written << id + QLatin1Char('.') + attribute + QLatin1Char('=') + value.typeName()
                                       + QLatin1Char(':') + value.toString();
                });
    }

    QMap<QString, QVariant> values;
    QStringList written;
};

} // namespace

TEST_F(CommandFamiliesTest, ScreenWidgetsBeforeAndAfterTheScreenIsSetUp)
{
    OutsideManager &outside = OutsideManager::getInstance();
    outside.setInitialized(false);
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

    FakeScreen screen;
    screen.values.insert(QStringLiteral("chk.CheckboxState"), false);
    screen.values.insert(QStringLiteral("chk2.CheckboxState"), true);
    screen.values.insert(QStringLiteral("dial.Value"), 2.5);
    screen.values.insert(QStringLiteral("led.LedInterval"), 7);
    screen.values.insert(QStringLiteral("lbl.Text"), QStringLiteral("a:b"));
    outside.setWidgetIds(
            {QStringLiteral("lbl1"), QStringLiteral("grp"), QStringLiteral("lbl1"), QStringLiteral("btn1")});
    outside.setInitialized(true);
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
    if (!scripttest::secondLoopbackUsable())
        GTEST_SKIP() << "127.0.0.2 is not usable here";
    testutil::TempDataRoot root;
    QDir().mkpath(root.filePath(QStringLiteral("tmp")));
    const QString inside = root.filePath(QStringLiteral("tmp/in.ngc"));
    testutil::writeFile(inside, "G0 X1\n");
    const QString outside = writeProgram(work, QStringLiteral("out.ngc"), "G0 X1\n");
    // A link inside the data folders that leads out of them.
    const QString link = root.filePath(QStringLiteral("tmp/link.ngc"));
    ASSERT_TRUE(QFile::link(outside, link));

    controller->setPassword(QStringLiteral("pw"));
    Q_EMIT controller->setExtConnEnable_SIG(true);
    ASSERT_TRUE(
            testutil::waitUntil([this] { return controller->isListeningExternal() && controller->isPasswordSet(); }));
    RawClient remote(QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(remote.connectTo(controller->tcpPort()));
    remote.sendRequest(1, 0, QStringLiteral("externalProgram 0"), QStringLiteral("pw"));
    ASSERT_TRUE(established.waitCount(2));
    const auto askRemote = [&remote](const QString &command) {
        remote.send(command);
        return remote.nextReply(15000);
    };
    EXPECT_EQ(askRemote(QStringLiteral("openGCodeFile:") + outside),
              QStringLiteral("commandExecuted: Wrong argument value"));
    EXPECT_EQ(askRemote(QStringLiteral("openGCodeFile:") + link),
              QStringLiteral("commandExecuted: Wrong argument value"));
    EXPECT_EQ(askRemote(QStringLiteral("openGCodeFile:tmp/in.ngc")),
              QStringLiteral("commandExecuted: Wrong argument value"));
    EXPECT_EQ(askRemote(QStringLiteral("openGCodeFile:") + root.filePath(QStringLiteral("tmp/../tmp/in.ngc"))),
              QStringLiteral("commandExecuted:ok"));
    EXPECT_EQ(engine->getGCodeFilePath(), QFileInfo(inside).canonicalFilePath());
    EXPECT_EQ(askRemote(QStringLiteral("closeGCodeFile:")), QStringLiteral("commandExecuted:ok"));
}

namespace {

// The program's engine on its built-in simulator, as a machine builder has it: connected, three
// linear axes on the simulator's kits without soft limits, the E-stop input bound, enabled and
// Idle. Its profile lives in a data root of the test's own.
class SimulatorMachine
{
public:
    explicit SimulatorMachine(Engine *engine) : m_engine(engine)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        setCurrentProfileName(QStringLiteral("Router"));
        QDir().mkpath(profileDir());
        testutil::writeFile(profileConfigPath(), "<Engine/>\n");
    }
    ~SimulatorMachine()
    {
        Q_EMIT m_engine->setEstopState_SIG(true);
        QMetaObject::invokeMethod(
                m_engine, [this] { m_engine->disconnectDevice(); }, Qt::BlockingQueuedConnection);
        setCurrentProfileName(QString());
    }

    void connectAndEnable()
    {
        ASSERT_TRUE(m_engine->isSimulatorEnabled());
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
        QObject::connect(m_engine, &Engine::setConfigFromXmlCompleted_SIG, &receiver,
                         [&configured] { configured.add(1); });
        QObject::connect(m_engine, &Engine::setZerbinEnableRes_SIG, &receiver,
                         [&enabled](EngineError::Code code) { enabled.add(int(code)); });
        Q_EMIT m_engine->connectToDevice_SIG(QHostAddress(QHostAddress::LocalHost), QString());
        ASSERT_TRUE(testutil::waitUntil([&] { return configured.count() > 0 && m_engine->isConnected(); }, 30000));

        DeviceDelegat *f = m_engine->getDeviceDelegat();
        const auto kit = [](int k) {
            return MotionKitDescriptor(ModuleDescriptor(SysModuleIP, 0), k);
        };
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
        ASSERT_TRUE(testutil::waitUntil(
                [f] { return f->getEStopIOSignal().isAssigned() && f->getAxisVelocityLimit(2) == 8.0; }, 5000));
        Q_EMIT m_engine->setZerbinEnable_SIG(true);
        ASSERT_TRUE(enabled.waitCount(1, 15000));
        ASSERT_EQ(enabled.values().last(), int(EngineError::NoError));
        ASSERT_TRUE(testutil::waitUntil([this] { return m_engine->getState() == Idle; }, 5000));
    }

private:
    Engine *m_engine;
    testutil::TempDataRoot m_root;
    QTemporaryDir m_settings;
};

// Runs a python3 script with the given arguments, pointed at a script port; its exit code (-1
// when it did not end normally), standard output and standard error.
struct ScriptRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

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
    if (!process.waitForStarted(60000))
        return run;
    testutil::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 300000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(10000);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

// A real python3 script drives a whole run through the device module: it loads a program,
// starts it, waits until the state leaves the run and reads where the machine ended, against
// the engine connected to its built-in simulator.
TEST_F(CommandFamiliesTest, PythonScriptRunsAProgramOnTheSimulator)
{
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed";
    SimulatorMachine machine(engine);
    ASSERT_NO_FATAL_FAILURE(machine.connectAndEnable());

    const QString program
            = writeProgram(work, QStringLiteral("run.ngc"), "G21 G90\nG1 X2 Y1 F300\nG1 X3 Y-1 Z0.5\nG0 X1 Y2 Z1\n");
    QTemporaryDir modules;
    ASSERT_TRUE(guardPythonModules(modules.path()));
    const QString script = work.filePath(QStringLiteral("run.py"));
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
    const ScriptRun run = runPythonScript(python, script, {modules.path(), program}, port, work.path());
    const QString &out = run.out;
    ASSERT_EQ(run.exitCode, 0) << out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("state Idle"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("at 1.0000 2.0000 1.0000 0.0000 0.0000 0.0000"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("refused  Wrong argument type, expected int"))) << out.toStdString();
}

// Through the program's own script host, whose connections' acts the engine's act manager
// stops: a script that starts a run with startTrajectory() loses its connection when the run
// ends, as the stop rules say. runTrajectory() starts the run through a connection of its own and
// watches it from the script's, which stays: two programs run one after the other with the
// positions read between them, a refused start raises and leaves the connection as it was.
TEST_F(CommandFamiliesTest, ScriptRunsProgramsOneAfterAnotherAndKeepsItsConnection)
{
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed";
    SimulatorMachine machine(engine);
    ASSERT_NO_FATAL_FAILURE(machine.connectAndEnable());
    ExtMsgController *host = ExtMsgController::getInstance();
    ASSERT_TRUE(testutil::waitUntil([host] { return host->tcpPort() != 0; }, 10000));
    QStringList warnings;
    QObject receiver;
    QObject::connect(engine, &Engine::warning_SIG, &receiver, [&warnings](const QString &w) { warnings << w; });

    // The spindle- and coolant-off macros of the after-run step take their time: a start while
    // they run would be refused.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(pythonInstallationPathFile()).path()));
    ASSERT_TRUE(testutil::writeFile(pythonInstallationPathFile(), python.toUtf8() + "\n"));
    ASSERT_TRUE(guardPythonModules(profileScriptsDir()));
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
    const QString first = writeProgram(work, QStringLiteral("first.ngc"), "G21 G90\nG1 X2 Y1 Z0 F300\nG1 X1 Y2\n");
    const QString second = writeProgram(work, QStringLiteral("second.ngc"), "G21 G90\nG1 X3 Y3 Z1 F300\n");
    const QString script = work.filePath(QStringLiteral("runs.py"));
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
    EXPECT_EQ(run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{"run Idle 1.000 2.000 0.000", "run Idle 3.000 3.000 1.000", "refused Start trajectory error",
                           "still Idle"}))
            << run.err.toStdString();
    // Both runs had their after-run step (so had the refused start).
    EXPECT_TRUE(testutil::waitUntil([&] { return testutil::readFile(marker).startsWith("M5 M9 M5 M9 "); }, 60000))
            << testutil::readFile(marker).toStdString();

    // The plain start: the run goes to its end, and the connection that started it is closed.
    const QString plain = work.filePath(QStringLiteral("plain.py"));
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
    ASSERT_TRUE(testutil::waitUntil([host] { return host->tcpPort() != 0; }, 10000));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(pythonInstallationPathFile()).path()));
    ASSERT_TRUE(testutil::writeFile(pythonInstallationPathFile(), python.toUtf8() + "\n"));
    ASSERT_TRUE(guardPythonModules(profileScriptsDir()));
    const QString marker = work.filePath(QStringLiteral("macros.txt"));
    ASSERT_TRUE(testutil::writeFile(
            macroScriptPath(5),
            QStringLiteral("import time\ntime.sleep(4)\nopen(r'%1', 'a').write('M5 ')\n").arg(marker).toUtf8()));
    QTemporaryDir modules;
    ASSERT_TRUE(guardPythonModules(modules.path()));
    // Each run moves X by 2.
    const QString program = writeProgram(work, QStringLiteral("p.ngc"), "G21 G91\nG1 X2 F300\n");
    const QString script = work.filePath(QStringLiteral("again.py"));
    ASSERT_TRUE(testutil::writeFile(script, "import sys\n"
                                            "sys.path.insert(0, sys.argv[1])\n"
                                            "from ___DEVICE import *\n"
                                            "d = Device()\n"
                                            "d.openGCodeFile(sys.argv[2])\n"
                                            "d.runTrajectory()\n"
                                            "sys.__stdout__.write('again\\n')\n"
                                            "sys.__stdout__.flush()\n"
                                            "d.runTrajectory()\n"));
    const double startX = engine->getDeviceDelegat()->getAxisRefPosition(0);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTRIN_SCRIPT_PORT"), QString::number(host->tcpPort()));
    process.setProcessEnvironment(environment);
    process.start(python, {script, modules.path(), program});
    ASSERT_TRUE(process.waitForStarted(60000));
    QByteArray out;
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
    ASSERT_TRUE(testutil::waitUntil([&] { return testutil::readFile(marker) == "M5 "; }, 60000));
    QTest::qWait(2000);
    EXPECT_EQ(engine->getState(), Idle);
    EXPECT_NEAR(engine->getDeviceDelegat()->getAxisRefPosition(0), startX + 2.0, 1e-4);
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
    QProcess process;
    process.start(python, {script, modules.path()});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    ASSERT_EQ(process.exitCode(), 0) << out.toStdString() << process.readAllStandardError().toStdString();
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines.value(i), expected.at(i)) << i;
}

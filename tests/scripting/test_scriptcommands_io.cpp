// The module, IO, spindle, coolant and torch-height commands through a real script connection:
// a framed TCP client talks to the program's connection controller, whose executors run the
// commands against the program's engine (no controller connected).
#include "engine/engine.h"
#include "scripting/extmsgcontroller.h"
#include "scripting/pythonmodules.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "scripting/scripttestutil.h"

using scripttest::Collected;
using scripttest::RawClient;

namespace {

// Fixture that gives each test its own controller and its own client connection, while the engine
// comes from scripttest::sharedEngine(). Tests must therefore not lean on engine state that
// another test may have changed; they set what they later read, or expect refusals and idle
// states.
class ScriptIoCommandsTest : public ::testing::Test
{
protected:
    // The steps depend on each other: engine, controller, port, signal hook, client, handshake. A
    // fatal assertion here makes GoogleTest skip the test body, so run() is not reached with a
    // half-open connection.
    void SetUp() override
    {
        scripttest::sharedEngine();
        controller = std::make_unique<ExtMsgController>(0, 0);
        // The port reads 0 until the controller is listening, and the client needs the real number
        // to connect.
        ASSERT_TRUE(testutil::waitUntil([this] { return controller->tcpPort() != 0; }));
        // Connected before the client dials in, so the announcement cannot be missed. With a
        // direct connection the lambda runs at once in the emitting thread, without waiting for an
        // event loop to deliver it.
        QObject::connect(
                controller.get(), &ExtMsgController::connectionEstablished_SIG, controller.get(),
                [this](int appNr, IpPort ipPort) { established.add(qMakePair(appNr, ipPort)); }, Qt::DirectConnection);
        ASSERT_TRUE(client.connectTo(controller->tcpPort()));
        client.sendRequest();
        // Commands may start only once the controller has announced the connection; sending the
        // request alone does not prove that.
        ASSERT_TRUE(established.waitCount(1));
    }

    // The exact reply of one command.
    QString run(const QString &command)
    {
        // Replies are matched to commands by order alone, so one command is sent and its reply
        // taken before the next goes out.
        client.send(command);
        return client.nextReply(15000);
    }

    // One table row: the command as sent and the complete reply expected, including the
    // "commandExecuted:" prefix and any space after it.
    struct Case
    {
        const char *command;
        const char *reply;
    };
    // Rows run in order over the same connection, so a row may rely on state set by an earlier
    // one. A mismatch is reported with its command and the remaining rows still run, which means
    // one failed setter can also show up as failures further down.
    void runTable(const std::initializer_list<Case> &cases)
    {
        for (const Case &c : cases)
            EXPECT_EQ(run(QString::fromUtf8(c.command)), QString::fromUtf8(c.reply)) << c.command;
    }

    // Declared before the controller so that it is destroyed after it: the lambda connected in
    // SetUp writes here for as long as the controller can emit.
    Collected<QPair<int, IpPort>> established;
    std::unique_ptr<ExtMsgController> controller;
    RawClient client;
};

} // namespace

// With no modules the list is still a success, "ok:" with nothing after it, and surplus text is
// ignored. The integer argument is strict: "1.0" and a missing argument get the same type error as
// "one". Names are case sensitive, so "io" fails on argument 1 before the index matters.
TEST_F(ScriptIoCommandsTest, ModuleCommandsWithoutController)
{
    runTable({
            {"getModuleList:", "commandExecuted:ok:"},
            {"getModuleList:ignored:text", "commandExecuted:ok:"},
            {"getModule:IO:1", "commandExecuted:No such module"},
            {"getModule:IO:one", "commandExecuted: Wrong argument 2 type, expected int"},
            {"getModule:IO:1.0", "commandExecuted: Wrong argument 2 type, expected int"},
            {"getModule:IO", "commandExecuted: Wrong argument 2 type, expected int"},
            // An unknown name gets its own reply, never the previous command's again.
            {"getModule:io:1", "commandExecuted: Wrong argument 1 type, expected ModuleType"},
            {"getModule:", "commandExecuted: Wrong argument 1 type, expected ModuleType"},
    });
}

// Arguments are checked before the pin is looked up, so "No such pin" shows that every argument
// parsed. Pin -1 is a valid int and fails only at the lookup. A module is written as type and
// index joined by a semicolon, exactly two parts: "IO", "IO;x" and "IO;0;1" are all refused as
// argument 3, whereas an extra colon-separated argument is ignored.
TEST_F(ScriptIoCommandsTest, PinAndEncoderCommandsCheckEveryArgument)
{
    // The float rows separate two failures. "abc" and "1,5" are not numbers and give a type error;
    // 1e39 is a number, but lies above the single-precision maximum of about 3.4e38 and gives the
    // range error. -2.5e3 passes both checks and gets as far as the pin lookup.
    runTable({
            {"getAnalogIO:InputPort:0:IO;0", "commandExecuted:No such pin"},
            {"getAnalogIO:InputPort:x:IO;0", "commandExecuted: Wrong argument 2 type, expected int"},
            {"getAnalogIO:InputPort:0:io;0", "commandExecuted: Wrong argument 3 type, expected Module"},
            {"getAnalogIO:InputPort:0:IO;0;1", "commandExecuted: Wrong argument 3 type, expected Module"},
            {"getAnalogIO:InputPort:0:IO;x", "commandExecuted: Wrong argument 3 type, expected Module"},
            {"getAnalogIO:InputPort:0", "commandExecuted: Wrong argument 3 type, expected Module"},
            {"getDigitalIO:Input:0:IO;0", "commandExecuted: Wrong argument 1 type, expected IOPortDir"},
            {"getDigitalIO:OutputPort:0:IO;0:extra", "commandExecuted:No such pin"},
            {"getDigitalIO:OutputPort:-1:IO;0", "commandExecuted:No such pin"},
            {"getEncoderIOAngle:0:ENC;0", "commandExecuted:Desired port doesn't exist"},
            {"getEncoderIOAngle:a:ENC;0", "commandExecuted: Wrong argument 1 type, expected int"},
            {"getEncoderIOPosition:0:ENC", "commandExecuted: Wrong argument 2 type, expected Module"},
            {"getEncoderIORPM:1.5:ENC;0", "commandExecuted: Wrong argument 1 type, expected int"},
            {"setAnalogIO:0:abc:IO;0", "commandExecuted: Wrong argument 2 type, expected float"},
            {"setAnalogIO:x:1.5:IO;0", "commandExecuted: Wrong argument 1 type, expected int"},
            {"setAnalogIO:0:1.5:IO", "commandExecuted: Wrong argument 3 type, expected Module"},
            {"setAnalogIO:0:1,5:IO;0", "commandExecuted: Wrong argument 2 type, expected float"},
            // Values a single-precision pin cannot hold never reach the engine.
            {"setAnalogIO:0:nan:IO;0", "commandExecuted:Input value out of range"},
            {"setAnalogIO:0:inf:IO;0", "commandExecuted:Input value out of range"},
            {"setAnalogIO:0:-inf:IO;0", "commandExecuted:Input value out of range"},
            {"setAnalogIO:0:1e39:IO;0", "commandExecuted:Input value out of range"},
            {"setAnalogIO:0:1.5:IO;0", "commandExecuted:No such pin"},
            {"setAnalogIO:0:-2.5e3:IO;0", "commandExecuted:No such pin"},
            {"setDigitalIO:3:PinSet:IO;0", "commandExecuted:No such pin"},
            {"setDigitalIO:3:PinReset:IO;0", "commandExecuted:No such pin"},
            {"setDigitalIO:3:pinset:IO;0", "commandExecuted: Wrong argument 2 type, expected DIOPinVal"},
            {"setDigitalIO:3:1:IO;0", "commandExecuted: Wrong argument 2 type, expected DIOPinVal"},
            {"setDigitalIO:3:PinSet:IO;0;1", "commandExecuted: Wrong argument 3 type, expected Module"},
            {"setDigitalIO:three:PinSet:IO;0", "commandExecuted: Wrong argument 1 type, expected int"},
    });
}

// Asking about an absent module is no error here: ENC;9 counts 0, and the lists answer a bare "ok"
// without the trailing colon that an empty getModuleList has. Commands with a single argument
// leave the argument number out of their type error, while those with two name it.
TEST_F(ScriptIoCommandsTest, CountAndListCommands)
{
    runTable({
            {"getDigitalIOCount:InputPort:IO;0", "commandExecuted:ok:0"},
            {"getAnalogIOCount:OutputPort:IO", "commandExecuted: Wrong argument 2 type, expected Module"},
            {"getAnalogIOCount:Out:IO;0", "commandExecuted: Wrong argument 1 type, expected IOPortDir"},
            {"getEncoderIOPositionCount:ENC;9", "commandExecuted:ok:0"},
            {"getEncoderIOVelocityCount:ENC", "commandExecuted: Wrong argument type, expected Module"},
            {"getEncoderIOAngleCount:ENC;0:more", "commandExecuted:ok:0"},
            {"getDigitalIOs:InputPort:IO;0", "commandExecuted:ok"},
            {"getAnalogIOs:OutputPort:IP;0", "commandExecuted:ok"},
            {"getAnalogIOs:OutputPort:IP", "commandExecuted: Wrong argument 2 type, expected Module"},
            {"getEncoderIOPositions:ENC;0", "commandExecuted:ok"},
            {"getEncoderIOVelocities:ENC;0:anything", "commandExecuted:ok"},
            {"getEncoderIOAngles:XYZ;0", "commandExecuted: Wrong argument type, expected Module"},
    });
}

// A known signal name with a valid index reaches the lookup and gives "No such signal". iofnNone
// is refused as an argument just like a misspelt or empty name, so it cannot be used to query an
// unassigned function.
TEST_F(ScriptIoCommandsTest, SignalValueCommands)
{
    runTable({
            {"getDigitalIOSignalValue:iofnEStop:0", "commandExecuted:No such signal"},
            {"getAnalogIOSignalValue:iofnSpindleAO:0", "commandExecuted:No such signal"},
            {"getVelocityIOSignalValue:iofnMPGEncSpeed:x", "commandExecuted: Wrong argument 2 type, expected int"},
            {"getPositionIOSignalValue:iofnMPGEncPosition", "commandExecuted: Wrong argument 2 type, expected int"},
            {"getDigitalIOSignalValue:iofnNone:0", "commandExecuted: Wrong argument 1 type, expected IOFunctionId"},
            {"getDigitalIOSignalValue:iofnestop:0", "commandExecuted: Wrong argument 1 type, expected IOFunctionId"},
            {"getAngleIOSignalValue::0", "commandExecuted: Wrong argument 1 type, expected IOFunctionId"},
    });
}

// EStop blocks switching on but not switching off: CW_ON, CCW_ON and ON are refused, while OFF
// succeeds even when the output is already off. Setting the speed and the tool number is also
// accepted in this state.
TEST_F(ScriptIoCommandsTest, SpindleAndCoolantInEStopWithoutController)
{
    // Row order matters. 1200.5 is stored and read back with six decimals, then -5 is refused and
    // the second read shows that the stored speed survived. Here nan and inf are type errors,
    // unlike in setAnalogIO. Tool numbers run from 0 to 255, with both ends accepted and -1 and
    // 256 refused; the last write puts the number back to 0.
    runTable({
            {"setSpindleSpeed:abc", "commandExecuted: Wrong argument type, expected float"},
            {"setSpindleSpeed:nan", "commandExecuted: Wrong argument type, expected float"},
            {"setSpindleSpeed:inf", "commandExecuted: Wrong argument type, expected float"},
            {"setSpindleSpeed:1200.5", "commandExecuted:ok"},
            {"getSpindleSpeed:", "commandExecuted:ok:1200.500000"},
            {"setSpindleSpeed:-5", "commandExecuted:Negative spindle speed"},
            {"getSpindleSpeed:", "commandExecuted:ok:1200.500000"},
            {"setSpindleSpeed:1200.5", "commandExecuted:ok"},
            {"getSpindleState:", "commandExecuted:ok:OFF"},
            {"setSpindleState:CW_ON", "commandExecuted:Device in EStop mode"},
            {"setSpindleState:CCW_ON", "commandExecuted:Device in EStop mode"},
            {"setSpindleState:cw_on", "commandExecuted: Wrong argument type, expected SpindleState"},
            {"setSpindleState:", "commandExecuted: Wrong argument type, expected SpindleState"},
            {"setSpindleState:OFF", "commandExecuted:ok"},
            {"waitForSpindleSetSpeed:2.5", "commandExecuted: Wrong argument type, expected int"},
            {"waitForSpindleSetSpeed:0", "commandExecuted:Spindle RPM not reached"},
            {"waitForSpindleSetSpeed:1", "commandExecuted:Spindle RPM not reached"},
            {"setSpindleToolNumber:256", "commandExecuted:Spindle tool nr not set. Wrong tool number."},
            {"setSpindleToolNumber:-1", "commandExecuted:Spindle tool nr not set. Wrong tool number."},
            {"setSpindleToolNumber:2.0", "commandExecuted: Wrong argument type, expected int"},
            {"setSpindleToolNumber:255", "commandExecuted:ok"},
            {"getSpindleToolNumber:", "commandExecuted:ok:255"},
            {"setSpindleToolNumber:0", "commandExecuted:ok"},
            {"getSpindleToolNumber:", "commandExecuted:ok:0"},
            {"getFloodState:", "commandExecuted:ok:OFF"},
            {"setFloodState:ON", "commandExecuted:Device in EStop mode"},
            {"setFloodState:OFF", "commandExecuted:ok"},
            {"setFloodState:on", "commandExecuted: Wrong argument type, expected FloodState"},
            {"getMistState:", "commandExecuted:ok:OFF"},
            {"setMistState:ON", "commandExecuted:Device in EStop mode"},
            {"setMistState:OFF", "commandExecuted:ok"},
            {"setMistState:1", "commandExecuted: Wrong argument type, expected MistState"},
    });
}

// The state words are "On" and "Off", not the "ON" and "OFF" of the coolant commands, so "on" is a
// type error. "On" parses but is refused while the mode is off, and the final read confirms that
// the state is still Off.
TEST_F(ScriptIoCommandsTest, TorchHeightCommands)
{
    runTable({
            {"getThcState:", "commandExecuted:ok:Off"},
            {"setThcState:on", "commandExecuted: Wrong argument type, expected ThcState"},
            {"setThcState:On", "commandExecuted:Thc mode is off"},
            {"setThcState:Off", "commandExecuted:ok"},
            {"getThcState:", "commandExecuted:ok:Off"},
    });
}

// A real python3 script talks to the program through the embedded connection module: the
// replies reach it as values, refusals and argument errors as the module's exception text.
TEST(ScriptIoCommandsPython, ScriptReadsAndSwitchesThroughTheConnectionModule)
{
    // A missing interpreter fails the test instead of skipping it.
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed (scripts/install-deps.sh installs it)";
    scripttest::sharedEngine();
    // Two directories keep the importable modules apart from the script and its result file. Both
    // are removed when the test returns.
    QTemporaryDir modules;
    QTemporaryDir work;
    // This has to succeed before the script starts, because the script imports ___COMM from that
    // directory.
    ASSERT_TRUE(guardPythonModules(modules.path()));
    ExtMsgController controller(0, 0);
    ASSERT_TRUE(testutil::waitUntil([&] { return controller.tcpPort() != 0; }));

    const QString result = work.filePath(QStringLiteral("result.txt"));
    // Each reply is wrapped in ok[...] or err[...], so an empty value still shows as "ok[]" and a
    // refusal cannot pass for a value. The raw string hands the backslash in '\n' to Python
    // unchanged. Only KestrinException is caught; any other error ends the script before the
    // result file is written.
    const QByteArray script = R"PY(
import sys, os
sys.path.insert(0, os.environ['KESTRIN_TEST_MODULES'])
from ___COMM import Comm, KestrinException
c = Comm('127.0.0.1', int(os.environ['KESTRIN_SCRIPT_PORT']), '')
out = []
for m in ['getSpindleState:', 'setFloodState:ON', 'setFloodState:OFF', 'getMistState:',
          'setSpindleState:sideways', 'getModule:IO:one', 'setSpindleToolNumber:12',
          'getSpindleToolNumber:', 'setDigitalIO:3:PinSet:IO;0']:
    try:
        out.append('ok[' + c.sendAndWait(m) + ']')
    except KestrinException as e:
        out.append('err[' + e.value + ']')
with open(os.environ['RESULT'], 'w') as f:
    f.write('\n'.join(out))
c.finish()
)PY";
    const QString path = work.filePath(QStringLiteral("io.py"));
    ASSERT_TRUE(testutil::writeFile(path, script));
    QProcess process;
    // setProcessEnvironment replaces the child's whole environment, so the system's variables are
    // copied first and the three extra ones added to them.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTRIN_TEST_MODULES"), modules.path());
    environment.insert(QStringLiteral("KESTRIN_SCRIPT_PORT"), QString::number(controller.tcpPort()));
    environment.insert(QStringLiteral("RESULT"), result);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(work.path());
    process.start(python, {path});
    // The program's side keeps running here while the script waits for its replies.
    ASSERT_TRUE(testutil::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000));
    // An uncaught Python error gives a non-zero exit code, and its traceback from standard error
    // becomes the failure message.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    QFile file(result);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Nine messages give nine lines in sending order. The module strips the reply's prefix:
    // "commandExecuted:ok:OFF" arrives as "OFF" and a bare "ok" as an empty string. Type errors
    // keep the space that follows the colon, hence "err[ Wrong". Tool number 12 is set and read
    // back over the same connection.
    EXPECT_EQ(
            QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')),
            (QStringList{QStringLiteral("ok[OFF]"), QStringLiteral("err[Device in EStop mode]"), QStringLiteral("ok[]"),
                         QStringLiteral("ok[OFF]"), QStringLiteral("err[ Wrong argument type, expected SpindleState]"),
                         QStringLiteral("err[ Wrong argument 2 type, expected int]"), QStringLiteral("ok[]"),
                         QStringLiteral("ok[12]"), QStringLiteral("err[No such pin]")}));
}

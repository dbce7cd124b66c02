// The machine-state, motion and jog command families over the script protocol: a raw framed
// client on loopback, the program's connection controller and its one engine (in E-stop and
// without a controller, as after start-up).
#include "engine/engine.h"
#include "params/params.h"
#include "scripting/extmsgcontroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "scripting/scripttestutil.h"

using scripttest::Collected;
using scripttest::RawClient;

namespace {

const char *const kFloat = "commandExecuted: Wrong argument type, expected float";

class MotionCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine = scripttest::sharedEngine();
        controller = std::make_unique<ExtMsgController>(0, 0);
        ASSERT_TRUE(testutil::waitUntil([this] { return controller->tcpPort() != 0; }));
        Collected<int> established;
        QObject::connect(
                controller.get(), &ExtMsgController::connectionEstablished_SIG, controller.get(),
                [&established](int appNr, IpPort) { established.add(appNr); }, Qt::DirectConnection);
        ASSERT_TRUE(client.connectTo(controller->tcpPort()));
        client.sendRequest();
        ASSERT_TRUE(established.waitCount(1));
    }
    void TearDown() override
    {
        QObject::disconnect(engine, &Engine::executeGCodes_SIG, engine, nullptr);
        client.send(QStringLiteral("scriptFinished"));
        client.waitClosed();
        controller.reset();
    }

    QString ask(const QString &command) { return askRaw(command).mid(int(qstrlen("commandExecuted:"))); }
    QString askRaw(const QString &command)
    {
        client.send(command);
        return client.nextReply(20000);
    }

    // G-code executions are recorded here and answered by the test instead of the engine.
    void recordGCode()
    {
        QObject::disconnect(engine, &Engine::executeGCodes_SIG, engine, nullptr);
        QObject::connect(
                engine, &Engine::executeGCodes_SIG, engine,
                [this](QStringList lines, int number, ActSource) {
                    lines_.add(lines.join(QLatin1Char('|')));
                    numbers.add(number);
                },
                Qt::DirectConnection);
    }

    Engine *engine = nullptr;
    testutil::TempDataRoot root;
    std::unique_ptr<ExtMsgController> controller;
    RawClient client;
    Collected<QString> lines_;
    Collected<int> numbers;
};

} // namespace

TEST_F(MotionCommandsTest, ArgumentErrorsAtEachPositionAndType)
{
    const struct
    {
        const char *command;
        const char *reply;
    } cases[] = {
            // jog family
            {"setJogSpeed:abc", kFloat},
            {"setJogSpeed:", kFloat},
            {"setJogSpeed:nan", kFloat},
            {"setJogSpeed:inf", kFloat},
            {"setJogSpeed:-inf", kFloat},
            {"setJogStep:1,5", kFloat},
            {"setJogStep:NaN", kFloat},
            {"setJogMode:step", "commandExecuted: Wrong argument type, expected JogMode"},
            {"setJogMode:", "commandExecuted: Wrong argument type, expected JogMode"},
            // machine-state family
            {"executeAxisHoming:x", "commandExecuted: Wrong argument type, expected Axis"},
            {"getSoftLimitsState:XY", "commandExecuted: Wrong argument type, expected Axis"},
            {"setSoftLimitsState:W:True", "commandExecuted: Wrong argument 1 type, expected Axis"},
            {"getSoftLimitValue:positive:X", "commandExecuted: Wrong argument 1 type, expected Direction"},
            {"getSoftLimitValue:Positive:Q", "commandExecuted: Wrong argument 2 type, expected Axis"},
            // motion family
            {"moveAxisIncremental:Q:1:2", "commandExecuted: Wrong argument 1 type, expected Axis"},
            {"moveAxisIncremental:X:abc:2", "commandExecuted: Wrong argument 2 type, expected float"},
            {"moveAxisIncremental:X:inf:2", "commandExecuted: Wrong argument 2 type, expected float"},
            {"moveAxisIncremental:X:1:nan", "commandExecuted: Wrong argument 3 type, expected float"},
            {"moveAxisIncremental:X:1", "commandExecuted: Wrong argument 3 type, expected float"},
            {"moveToPosition:machine:1;2;3;4;5;6:5", "commandExecuted: Wrong argument 1 type, expected CoordMode"},
            {"moveToPosition:Machine:1;2;3;4;5:5", "commandExecuted: Wrong argument 2 type, expected List<float>(6)"},
            {"moveToPosition:Machine:1;2;3;4;5;nan:5",
             "commandExecuted: Wrong argument 2 type, expected List<float>(6)"},
            {"moveToPosition:Program:1;2;3;4;5;6:inf", "commandExecuted: Wrong argument 3 type, expected float"},
            {"parallelMoveToPosition:Prog:X:1:2", "commandExecuted: Wrong argument 1 type, expected CoordMode"},
            {"parallelMoveToPosition:Machine:E0:1:2", "commandExecuted: Wrong argument 2 type, expected Axis"},
            {"parallelMoveToPosition:Machine:X:nan:2", "commandExecuted: Wrong argument 3 type, expected float"},
            {"parallelMoveToPosition:Machine:X:1:-inf", "commandExecuted: Wrong argument 4 type, expected float"},
            {"executeProbing:Other:0;0;-50;0;0;0:0:100", "commandExecuted: Wrong argument 1 type, expected CoordMode"},
            {"executeProbing:Machine:0;0;x;0;0;0:0:100",
             "commandExecuted: Wrong argument 2 type, expected List<float>(6)"},
            {"executeProbing:Machine:0;0;-50;0;0;0:1.5:100", "commandExecuted: Wrong argument 3 type, expected int"},
            {"executeProbing:Machine:0;0;-50;0;0;0:0:inf", "commandExecuted: Wrong argument 4 type, expected float"},
            {"waitForZeroVelocity:soon", kFloat},
            {"waitForZeroVelocity:nan", kFloat},
    };
    recordGCode();
    for (const auto &c : cases)
        EXPECT_EQ(askRaw(QString::fromLatin1(c.command)), QString::fromLatin1(c.reply)) << c.command;
    // Nothing reached the engine.
    EXPECT_EQ(lines_.count(), 0);
}

TEST_F(MotionCommandsTest, JogSettingsRangesAndSinglePrecision)
{
    const struct
    {
        const char *command;
        const char *reply;
    } cases[] = {
            {"setJogSpeed:100.5", "Input value out of range"},
            {"setJogSpeed:-1", "Input value out of range"},
            {"setJogSpeed:1e3", "Input value out of range"},
            {"setJogSpeed:100", "ok"},
            {"getJogSpeed", "ok:100.000000"},
            {"setJogSpeed:0", "ok"},
            {"getJogSpeed", "ok:0.000000"},
            {"setJogSpeed:33.3", "ok"},
            {"getJogSpeed", "ok:33.299999"},
            {"setJogSpeed:+5e1", "ok"},
            {"getJogSpeed", "ok:50.000000"},
            {"setJogStep:0", "Input value out of range"},
            {"setJogStep:-2", "Input value out of range"},
            {"setJogStep:25", "ok"},
            {"getJogStep", "ok:10.000000"},
            {"setJogStep:0.1", "ok"},
            {"getJogStep", "ok:0.100000"},
            {"setJogMode:Step", "ok"},
            {"getJogMode", "ok:Step"},
            {"setJogMode:Continous", "ok"},
            {"getJogMode", "ok:Continous"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ask(QString::fromLatin1(c.command)), QString::fromLatin1(c.reply)) << c.command;
}

TEST_F(MotionCommandsTest, MachineStateAndRefusalsInEstop)
{
    ASSERT_EQ(engine->getState(), EStop);
    EXPECT_EQ(ask(QStringLiteral("getState")), QStringLiteral("ok:EStop"));
    EXPECT_EQ(ask(QStringLiteral("isConnected")), QStringLiteral("ok:False"));
    // Not Idle and no macro: homing is refused before anything is sent.
    EXPECT_EQ(ask(QStringLiteral("executeHoming")), QStringLiteral("Device not in idle state"));
    EXPECT_EQ(ask(QStringLiteral("executeAxisHoming:Z")), QStringLiteral("Device not in idle state"));
    // Without a controller the enable is refused with the engine's code.
    EXPECT_EQ(ask(QStringLiteral("enableMachine:True")), engineErrorText(EngineError::NoDevice));
    // Any text but "True" asks to disable, which E-stop already is.
    EXPECT_EQ(ask(QStringLiteral("enableMachine:true")), QStringLiteral("ok"));
    EXPECT_EQ(ask(QStringLiteral("getSoftLimitsState:X")), QStringLiteral("ok:False"));
    EXPECT_EQ(ask(QStringLiteral("getSoftLimitValue:Positive:A")), QStringLiteral("ok:0.000000"));
    EXPECT_EQ(ask(QStringLiteral("setSoftLimitsState:X:True")), QStringLiteral("ok"));
    EXPECT_EQ(ask(QStringLiteral("setTangentialAxisEnable:False")), QStringLiteral("ok"));
    EXPECT_EQ(ask(QStringLiteral("getCurrentXYZVelocity")), QStringLiteral("ok:0.000000"));
    // Standing machine: the wait ends at once, with or without a time limit.
    EXPECT_EQ(ask(QStringLiteral("waitForZeroVelocity:0")), QStringLiteral("ok:True"));
    EXPECT_EQ(ask(QStringLiteral("waitForZeroVelocity:2.5")), QStringLiteral("ok:True"));
    // The parallel move is refused by the engine in E-stop and answered, never left waiting.
    EXPECT_EQ(ask(QStringLiteral("parallelMoveToPosition:Machine:X:10:600")),
              engineErrorText(EngineError::DeviceInEStop));
}

TEST_F(MotionCommandsTest, ProbingRefusalsMoveNothing)
{
    recordGCode();
    Params *params = engine->getParams();
    ASSERT_NE(params, nullptr);
    const double feed = params->getFeedrate();
    const struct
    {
        const char *command;
        EngineError::Code code;
    } cases[] = {
            {"executeProbing:Machine:0;0;-50;0;0;0:4:100", EngineError::WrongProbeNumber},
            {"executeProbing:Machine:0;0;-50;0;0;0:-1:100", EngineError::WrongProbeNumber},
            // A seventh number is ignored: the list passes and the next argument decides.
            {"executeProbing:Machine:0;0;-50;0;0;0;7:4:100", EngineError::WrongProbeNumber},
            {"executeProbing:Program:0;0;-50;0;0;0;x:0:0", EngineError::VelocityNotPositive},
            {"executeProbing:Machine:0;0;-50;0;0;0:0:0", EngineError::VelocityNotPositive},
            {"executeProbing:Program:0;0;-50;0;0;0:0:-3", EngineError::VelocityNotPositive},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ask(QString::fromLatin1(c.command)), engineErrorText(c.code)) << c.command;
    EXPECT_EQ(lines_.count(), 0);
    EXPECT_EQ(params->getFeedrate(), feed);
}

TEST_F(MotionCommandsTest, MovesComposeOneLineAndPutTheParametersBack)
{
    recordGCode();
    Params *params = engine->getParams();
    ASSERT_NE(params, nullptr);
    params->setDistanceMode(MOVE_ABSOLUTE);
    params->setFro100(false);
    const double feed = params->getFeedrate();

    // Answered by the test: first a refusal, then success.
    for (EngineError::Code code : {EngineError::DeviceInEStop, EngineError::NoError}) {
        const int before = numbers.count();
        client.send(QStringLiteral("moveAxisIncremental:A:90:3600"));
        ASSERT_TRUE(numbers.waitCount(before + 1));
        EXPECT_TRUE(params->isFro100());                                                   // held while the move runs
        Q_EMIT engine->mdiFinished_SIG(numbers.values().last() + 1, EngineError::NoError); // not ours
        Q_EMIT engine->mdiFinished_SIG(numbers.values().last(), code);
        EXPECT_EQ(client.nextReply(20000), QStringLiteral("commandExecuted:") + engineErrorText(code));
        EXPECT_EQ(params->getDistanceMode(), MOVE_ABSOLUTE);
        EXPECT_FALSE(params->isFro100());
        EXPECT_EQ(params->getFeedrate(), feed);
    }
    EXPECT_EQ(lines_.values().first(), QStringLiteral("G91 G1 A90.000000 F3600.000000"));

    // A hold that was on before the move stays on after it.
    params->setFro100(true);
    client.send(QStringLiteral("moveToPosition:Machine:1;2;3;4;5;6:500:ignored"));
    ASSERT_TRUE(numbers.waitCount(3));
    Q_EMIT engine->mdiFinished_SIG(numbers.values().last(), EngineError::NoError);
    EXPECT_EQ(client.nextReply(20000), QStringLiteral("commandExecuted:ok"));
    EXPECT_TRUE(params->isFro100());
    params->setFro100(false);
    EXPECT_EQ(lines_.values().last(),
              QStringLiteral("G53 G1 X1.000000 Y2.000000 Z3.000000 A4.000000 B5.000000 C6.000000 F500.000000"));

    client.send(QStringLiteral("moveToPosition:Program:-1;0;0;0;0;0.5:1e2"));
    ASSERT_TRUE(numbers.waitCount(4));
    Q_EMIT engine->mdiFinished_SIG(numbers.values().last(), EngineError::WrongGCodeSyntax);
    EXPECT_EQ(client.nextReply(20000), QStringLiteral("commandExecuted:Wrong GCode syntax"));
    EXPECT_EQ(lines_.values().last(),
              QStringLiteral("G1 X-1.000000 Y0.000000 Z0.000000 A0.000000 B0.000000 C0.500000 F100.000000"));

    // Elements after the sixth are ignored: the line carries the first six.
    client.send(QStringLiteral("moveToPosition:Machine:1;2;3;4;5;6;7:500"));
    ASSERT_TRUE(numbers.waitCount(5));
    Q_EMIT engine->mdiFinished_SIG(numbers.values().last(), EngineError::NoError);
    EXPECT_EQ(client.nextReply(20000), QStringLiteral("commandExecuted:ok"));
    EXPECT_EQ(lines_.values().last(),
              QStringLiteral("G53 G1 X1.000000 Y2.000000 Z3.000000 A4.000000 B5.000000 C6.000000 F500.000000"));
}

TEST_F(MotionCommandsTest, ClosedConnectionReleasesAMoveWait)
{
    recordGCode();
    Params *params = engine->getParams();
    ASSERT_NE(params, nullptr);
    params->setFro100(false);
    client.send(QStringLiteral("moveAxisIncremental:X:10:500"));
    ASSERT_TRUE(numbers.waitCount(1));
    EXPECT_EQ(lines_.values().first(), QStringLiteral("G91 G1 X10.000000 F500.000000"));
    EXPECT_TRUE(params->isFro100());
    client.socket().abort();
    // The stop ends the wait and the parameters are put back without an answer of the engine.
    EXPECT_TRUE(testutil::waitUntil([params] { return !params->isFro100(); }, 30000));
}

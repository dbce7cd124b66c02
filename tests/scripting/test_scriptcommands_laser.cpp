// The laser commands through a real script connection: a framed TCP client talks to the
// program's connection controller, whose executors run the commands against the program's
// engine and its laser manager (no controller connected, so the laser output is not bound).
#include "config/datapaths.h"
#include "engine/engine.h"
#include "params/params.h"
#include "scripting/extmsgcontroller.h"
#include "scripting/pythonmodules.h"
#include "scripting/scriptcommandargs.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "scripting/scripttestutil.h"

using scripttest::Collected;
using scripttest::RawClient;

namespace {

// Fixture for the socket tests: each one gets its own controller and client but shares the engine
// with the others. Values set by one test would therefore leak into the next if SetUp did not
// reset them.
class ScriptLaserCommandsTest : public ::testing::Test
{
protected:
    // The order matters: the engine comes first, then the controller, then the signal hook, and
    // the client last. A fatal assertion in here makes gtest skip the test body, so no test talks
    // to a half-built connection.
    void SetUp() override
    {
        scripttest::sharedEngine();
        controller = std::make_unique<ExtMsgController>(0, 0);
        // The controller is built with zeros and reports its TCP port later. Connecting before
        // tcpPort() is non-zero would aim the client at port 0.
        ASSERT_TRUE(testutil::waitUntil([this] { return controller->tcpPort() != 0; }));
        // Hooked up before the client connects, otherwise the signal could fire unseen and the
        // wait below would run out. The direct connection runs the lambda in the emitting thread,
        // so it does not depend on this thread's event loop.
        QObject::connect(
                controller.get(), &ExtMsgController::connectionEstablished_SIG, controller.get(),
                [this](int appNr, IpPort ipPort) { established.add(qMakePair(appNr, ipPort)); }, Qt::DirectConnection);
        ASSERT_TRUE(client.connectTo(controller->tcpPort()));
        client.sendRequest();
        ASSERT_TRUE(established.waitCount(1));
        // Every test starts from the manager's defaults.
        ASSERT_EQ(run(QStringLiteral("setLaserImgDefaultConfig:")), QStringLiteral("commandExecuted:ok"));
        // The power curve has a reset command of its own.
        // PowerCurveChecksEachValueAndReadsBackItsEndPoints relies on it: its first row expects
        // 0;0;100;10, and the test itself ends on a steep curve.
        ASSERT_EQ(run(QStringLiteral("setLaserDefaultPowerCurve:")), QStringLiteral("commandExecuted:ok"));
    }

    // Sends one command and takes the next reply as its answer, so commands and replies must stay
    // in step. A reply left unread would shift later comparisons by one.
    QString run(const QString &command)
    {
        client.send(command);
        return client.nextReply(15000);
    }

    // One row of a table: the command as sent and the whole reply expected for it, both decoded as
    // UTF-8.
    struct Case
    {
        const char *command;
        const char *reply;
    };
    // Runs the rows in order over the one connection, and the order is part of the test: a getter
    // row checks what the setter rows above it left behind. EXPECT lets the table go on after a
    // mismatch, so one wrong setter can also fail the getters after it.
    void runTable(const std::initializer_list<Case> &cases)
    {
        for (const Case &c : cases)
            EXPECT_EQ(run(QString::fromUtf8(c.command)), QString::fromUtf8(c.reply)) << c.command;
    }

    // Declared before the controller so that it is destroyed after it: members go in reverse
    // order, and the lambda connected in SetUp writes here as long as the controller can emit.
    Collected<QPair<int, IpPort>> established;
    std::unique_ptr<ExtMsgController> controller;
    RawClient client;
};

} // namespace

// A refused value must leave the old one in place: after 101, -1, 50.5, an empty argument and 0x10
// the brightness still reads 50. Both ends of the range, 0 and 100, are accepted.
TEST_F(ScriptLaserCommandsTest, PercentSettingsCheckTypeAndRangeAndReadBack)
{
    // Replies are compared to the character: a type error has a blank after "commandExecuted:", a
    // range error has none.
    runTable({
            {"getLaserImgBrightness:", "commandExecuted:ok:50"},
            {"setLaserImgBrightness:101", "commandExecuted:0 <= laser brightness <= 100"},
            {"setLaserImgBrightness:-1", "commandExecuted:0 <= laser brightness <= 100"},
            {"setLaserImgBrightness:50.5", "commandExecuted: Wrong argument type, expected int"},
            {"setLaserImgBrightness:", "commandExecuted: Wrong argument type, expected int"},
            {"setLaserImgBrightness:0x10", "commandExecuted: Wrong argument type, expected int"},
            {"getLaserImgBrightness:", "commandExecuted:ok:50"},
            {"setLaserImgBrightness:0", "commandExecuted:ok"},
            {"getLaserImgBrightness:", "commandExecuted:ok:0"},
            {"setLaserImgBrightness:100", "commandExecuted:ok"},
            {"getLaserImgBrightness:", "commandExecuted:ok:100"},
            {"setLaserImgContrast:101", "commandExecuted:0 <= laser contrast <= 100"},
            {"setLaserImgContrast:nan", "commandExecuted: Wrong argument type, expected int"},
            {"setLaserImgContrast:33", "commandExecuted:ok"},
            {"getLaserImgContrast:", "commandExecuted:ok:33"},
            {"setLaserImgBWThreshold:-5", "commandExecuted:0 <= laser threshold <= 100"},
            {"setLaserImgBWThreshold:7", "commandExecuted:ok"},
            {"getLaserImgBWThreshold:", "commandExecuted:ok:7"},
    });
}

// Two different rules meet here. Zero and negative sizes are refused, while a positive size below
// the floor is accepted and raised: pixel size 0.0001 reads back as 0.001, width 0.5 as 1. A
// script therefore cannot take "ok" to mean that its exact value was stored.
TEST_F(ScriptLaserCommandsTest, SizesAreRaisedToTheirFloorsAndNoNumberIsRefused)
{
    // -0 is a valid float but not greater than 0, so it gets the range error, whereas nan, inf and
    // a decimal comma fail as types. Getters print six significant digits, which turns 1234567
    // into 1.23457e+06.
    runTable({
            {"getLaserImgPixelSize:", "commandExecuted:ok:0.5"},
            {"setLaserImgPixelSize:0", "commandExecuted:0 < pixel size"},
            {"setLaserImgPixelSize:-1", "commandExecuted:0 < pixel size"},
            {"setLaserImgPixelSize:nan", "commandExecuted: Wrong argument type, expected float"},
            {"setLaserImgPixelSize:inf", "commandExecuted: Wrong argument type, expected float"},
            {"setLaserImgPixelSize:0,5", "commandExecuted: Wrong argument type, expected float"},
            {"setLaserImgPixelSize:0.0001", "commandExecuted:ok"},
            {"getLaserImgPixelSize:", "commandExecuted:ok:0.001"},
            {"setLaserImgWidth:0", "commandExecuted:0 < image width"},
            {"setLaserImgWidth:0.5", "commandExecuted:ok"},
            {"getLaserImgWidth:", "commandExecuted:ok:1"},
            {"setLaserImgWidth:1234567", "commandExecuted:ok"},
            {"getLaserImgWidth:", "commandExecuted:ok:1.23457e+06"},
            {"setLaserImgHeight:-0", "commandExecuted:0 < image height"},
            {"setLaserImgHeight:-inf", "commandExecuted: Wrong argument type, expected float"},
            {"setLaserImgHeight:250.25", "commandExecuted:ok"},
            {"getLaserImgHeight:", "commandExecuted:ok:250.25"},
    });
}

// Names are matched with their case, and numbers do not stand in for them: "vertical" and "1" are
// refused and the orientation stays Vertical. The flag is more lenient: "true" is answered with ok
// but reads back as False, and only the spelling "True" is shown to switch it on.
TEST_F(ScriptLaserCommandsTest, NamedSettingsAndFlags)
{
    runTable({
            {"getLaserKeepAspectRatio:", "commandExecuted:ok:True"},
            {"setLaserKeepAspectRatio:true", "commandExecuted:ok"},
            {"getLaserKeepAspectRatio:", "commandExecuted:ok:False"},
            {"setLaserKeepAspectRatio:True", "commandExecuted:ok"},
            {"getLaserKeepAspectRatio:", "commandExecuted:ok:True"},
            {"getLaserRasterOrientation:", "commandExecuted:ok:Horizontal"},
            {"setLaserRasterOrientation:Vertical", "commandExecuted:ok"},
            {"getLaserRasterOrientation:", "commandExecuted:ok:Vertical"},
            {"setLaserRasterOrientation:vertical", "commandExecuted: Wrong argument type, expected RasterOrientation"},
            {"setLaserRasterOrientation:1", "commandExecuted: Wrong argument type, expected RasterOrientation"},
            {"getLaserRasterOrientation:", "commandExecuted:ok:Vertical"},
            {"getLaserImgColorMode:", "commandExecuted:ok:Grayscale"},
            {"setLaserImgColorMode:Dithering", "commandExecuted:ok"},
            {"getLaserImgColorMode:", "commandExecuted:ok:Dithering"},
            {"setLaserImgColorMode:Threshold", "commandExecuted:ok"},
            {"getLaserImgColorMode:", "commandExecuted:ok:Threshold"},
            {"setLaserImgColorMode:", "commandExecuted: Wrong argument type, expected ImgColorMode"},
            // The defaults come back whole.
            {"setLaserImgDefaultConfig:", "commandExecuted:ok"},
            {"getLaserImgColorMode:", "commandExecuted:ok:Grayscale"},
            {"getLaserRasterOrientation:", "commandExecuted:ok:Horizontal"},
            {"getLaserImgWidth:", "commandExecuted:ok:100"},
            {"getLaserImgContrast:", "commandExecuted:ok:50"},
    });
}

// The argument is parsed before the output is looked at: "manual", "abc" and "nan" give type
// errors although the signal is unbound, and well-formed arguments get as far as the engine's
// refusal.
TEST_F(ScriptLaserCommandsTest, ModeAndManualOutputAnswerWithTheEngineCode)
{
    Params *params = Engine::getInstance()->getParams();
    ASSERT_TRUE(params);
    // Set directly in the parameters because the command is refused in this setup. The known 2.5
    // lets the last row show that the refused setLaserManualOut:5 did not overwrite it.
    params->setLaserManualOut(2.5);
    runTable({
            // No laser output is bound without a controller: every mode and output is refused.
            {"setLaserMode:Manual", "commandExecuted:IO Signal not assigned"},
            {"setLaserMode:Image", "commandExecuted:IO Signal not assigned"},
            {"setLaserMode:manual", "commandExecuted: Wrong argument type, expected LaserMode"},
            {"setLaserMode:", "commandExecuted: Wrong argument type, expected LaserMode"},
            {"getLaserMode:", "commandExecuted:ok:Off"},
            {"setLaserManualOut:5", "commandExecuted:IO Signal not assigned"},
            {"setLaserManualOut:abc", "commandExecuted: Wrong argument type, expected float"},
            {"setLaserManualOut:nan", "commandExecuted: Wrong argument type, expected float"},
            {"getLaserManualOut:", "commandExecuted:ok:2.5"},
    });
}

// The arguments are two points, gray_1:volt_1:gray_2:volt_2, with gray in percent. The first gray
// must lie in 0 to 50 and the second in 50 to 100, so the points cannot swap sides; both voltages
// lie in 0 to 10.
TEST_F(ScriptLaserCommandsTest, PowerCurveChecksEachValueAndReadsBackItsEndPoints)
{
    // Type errors name the argument by its position counted from 1, and a missing one counts as a
    // wrong type: 10:1:60 fails at argument 4. After all the refusals the curve still reads
    // 0;0;100;10, so no part of a refused curve is stored.
    runTable({
            {"getLaserPowerCurve:", "commandExecuted:ok:0;0;100;10"},
            {"setLaserPowerCurve:x:1:60:9", "commandExecuted: Wrong argument 1 type, expected float"},
            {"setLaserPowerCurve:10:x:60:9", "commandExecuted: Wrong argument 2 type, expected float"},
            {"setLaserPowerCurve:10:1:nan:9", "commandExecuted: Wrong argument 3 type, expected float"},
            {"setLaserPowerCurve:10:1:60", "commandExecuted: Wrong argument 4 type, expected float"},
            {"setLaserPowerCurve:60:1:60:9", "commandExecuted:0 <= gray_1 <= 50"},
            {"setLaserPowerCurve:-1:1:60:9", "commandExecuted:0 <= gray_1 <= 50"},
            {"setLaserPowerCurve:10:11:60:9", "commandExecuted:0 <= volt_1 <= 10"},
            {"setLaserPowerCurve:10:1:49:9", "commandExecuted:50 <= gray_2 <= 100"},
            {"setLaserPowerCurve:10:1:60:-0.5", "commandExecuted:0 <= volt_2 <= 10"},
            {"getLaserPowerCurve:", "commandExecuted:ok:0;0;100;10"},
            // The line through (0 %, 0 V) and (100 %, 5 V) reads back as those end points.
            {"setLaserPowerCurve:0:0:100:5", "commandExecuted:ok"},
            {"getLaserPowerCurve:", "commandExecuted:ok:0;0;100;5"},
            {"setLaserDefaultPowerCurve:", "commandExecuted:ok"},
            {"getLaserPowerCurve:", "commandExecuted:ok:0;0;100;10"},
    });
    // Both points at the middle stay apart: a steep line, clipped at 0 V and 10 V.
    EXPECT_EQ(run(QStringLiteral("setLaserPowerCurve:50:0:50:10")), QStringLiteral("commandExecuted:ok"));
    // Read separately rather than in a table, because the two gray values are computed fractions
    // that need a tolerance.
    const QString curve = run(QStringLiteral("getLaserPowerCurve:"));
    ASSERT_TRUE(curve.startsWith(QStringLiteral("commandExecuted:ok:"))) << curve.toStdString();
    // 19 is the length of "commandExecuted:ok:" (15 + 1 + 2 + 1), which leaves the four numbers
    // separated by semicolons.
    const QStringList parts = curve.mid(19).split(QLatin1Char(';'));
    // Fatal on purpose: the at() calls below need four parts.
    ASSERT_EQ(parts.size(), 4);
    // The two gray values lie evenly around 50 and about 0.05 apart, so the line climbs 10 V
    // within that gap, roughly 200 V per percent. The voltages are the clip limits themselves and
    // are compared as exact text.
    EXPECT_NEAR(parts.at(0).toDouble(), 49.9749, 1e-3);
    EXPECT_EQ(parts.at(1), QStringLiteral("0"));
    EXPECT_NEAR(parts.at(2).toDouble(), 50.0251, 1e-3);
    EXPECT_EQ(parts.at(3), QStringLiteral("10"));
}

// Two kinds of failure are kept apart: a relative or empty path is refused as an argument, while
// an absolute path to something that is no readable image gets past that check and fails on
// opening.
TEST_F(ScriptLaserCommandsTest, OpenLaserImageRefusesRelativePathsAndReportsUnreadableImages)
{
    QTemporaryDir dir;
    const QString notImage = dir.filePath(QStringLiteral("image.png"));
    ASSERT_TRUE(testutil::writeFile(notImage, "not an image"));
    // Remembered so that the end of the test can show that no failed open replaced the loaded
    // program's path.
    const QString before = Engine::getInstance()->getGCodeFilePath();
    EXPECT_EQ(run(QStringLiteral("openLaserImage:image.png")),
              QStringLiteral("commandExecuted: Wrong argument type, expected path"));
    EXPECT_EQ(run(QStringLiteral("openLaserImage:")),
              QStringLiteral("commandExecuted: Wrong argument type, expected path"));
    EXPECT_EQ(run(QStringLiteral("openLaserImage:") + notImage),
              QStringLiteral("commandExecuted:Open laser image error"));
    // The file name holds a colon, the character that separates arguments in commands such as
    // setLaserPowerCurve. The path still passes the argument check and fails only because there is
    // no such file.
    EXPECT_EQ(run(QStringLiteral("openLaserImage:") + dir.filePath(QStringLiteral("missing:name.png"))),
              QStringLiteral("commandExecuted:Open laser image error"));
    // The current program stays.
    EXPECT_EQ(Engine::getInstance()->getGCodeFilePath(), before);
}

// Another host may open only files inside the data folders, named absolutely and by their
// resolved names: a link out of the folders does not count as inside.
TEST(ScriptLaserPaths, RemotePeersOpenOnlyResolvedFilesInsideTheDataFolders)
{
    testutil::TempDataRoot root;
    // No connection is made here. The peer is just an argument of openablePath, so both a remote
    // and a local caller can be tried on the same files.
    const IpPort remote(QHostAddress(QStringLiteral("192.0.2.7")), 5000);
    const IpPort local(QHostAddress(QHostAddress::LocalHost), 5000);
    const QString tmp = dataRootDir() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    const QString inside = tmp + QStringLiteral("/in.png");
    ASSERT_TRUE(testutil::writeFile(inside, "x"));
    QTemporaryDir outsideDir;
    const QString outside = outsideDir.filePath(QStringLiteral("out.png"));
    ASSERT_TRUE(testutil::writeFile(outside, "x"));
    // The link's own name lies inside the data folder while its target lies outside, so a check on
    // the text of the path alone would let it through.
    const QString link = tmp + QStringLiteral("/link.png");
    ASSERT_TRUE(QFile::link(outside, link));

    // The expected value is resolved too, because the temporary folder may itself be reached
    // through a link; comparing with the plain name would then fail.
    EXPECT_EQ(scriptargs::openablePath(inside, remote), QFileInfo(inside).canonicalFilePath());
    EXPECT_TRUE(scriptargs::openablePath(outside, remote).isEmpty());
    EXPECT_TRUE(scriptargs::openablePath(link, remote).isEmpty());
    // Refused for being relative, although a file of that name does exist below the data root.
    EXPECT_TRUE(scriptargs::openablePath(QStringLiteral("tmp/in.png"), remote).isEmpty());
    // The ".." leads back into the tmp folder, so the place is allowed, but the file does not
    // exist and has no resolved name to check.
    EXPECT_TRUE(scriptargs::openablePath(tmp + QStringLiteral("/../tmp/missing.png"), remote).isEmpty());
    // A local peer is not held to the data folders and gets the path back exactly as given.
    EXPECT_EQ(scriptargs::openablePath(outside, local), outside);
}

// A real python3 script sets and reads the laser through the device module.
TEST(ScriptLaserCommandsPython, ScriptSetsAndReadsTheLaserThroughTheDeviceModule)
{
    const QString python = scripttest::python3Interpreter();
    ASSERT_FALSE(python.isEmpty()) << "python3 is needed (scripts/install-deps.sh installs it)";
    scripttest::sharedEngine();
    QTemporaryDir modules;
    QTemporaryDir work;
    // The script puts this same folder first in sys.path, so its ___COMM and ___DEVICE imports are
    // looked up here before anywhere else.
    ASSERT_TRUE(guardPythonModules(modules.path()));
    ExtMsgController controller(0, 0);
    ASSERT_TRUE(testutil::waitUntil([&] { return controller.tcpPort() != 0; }));

    const QString result = work.filePath(QStringLiteral("result.txt"));
    // step() writes one entry per call: ok[...] with the repr of the result, or err[...] with the
    // text of the device exception. The repr keeps types visible, so 42 differs from '42' and
    // False from 'False'. Other exceptions are not caught: they end the script with a non-zero
    // exit code before the result file is written.
    const QByteArray script = R"PY(
import sys, os
sys.path.insert(0, os.environ['KESTRIN_TEST_MODULES'])
from ___COMM import KestrinException
from ___DEVICE import Device, LaserMode, RasterOrientation, ImgColorMode
d = Device()
c = d.getComm()
out = []
def step(f):
    try:
        out.append('ok[' + repr(f()) + ']')
    except KestrinException as e:
        out.append('err[' + e.value + ']')
step(lambda: d.setLaserImgDefaultConfig())
step(lambda: d.setLaserImgBrightness(42))
step(lambda: d.getLaserImgBrightness())
step(lambda: d.setLaserImgBrightness(120))
step(lambda: d.setLaserImgPixelSize(0.25))
step(lambda: d.getLaserImgPixelSize())
step(lambda: d.setLaserKeepAspectRatio(False))
step(lambda: d.getLaserKeepAspectRatio())
step(lambda: d.setLaserRasterOrientation(RasterOrientation.Vertical))
step(lambda: d.getLaserRasterOrientation().name)
step(lambda: d.setLaserImgColorMode(ImgColorMode.Threshold))
step(lambda: d.getLaserImgColorMode().name)
step(lambda: d.setLaserPowerCurve(0, 0, 100, 5))
step(lambda: d.getLaserPowerCurve())
step(lambda: d.setLaserMode(LaserMode.Manual))
step(lambda: d.getLaserMode().name)
step(lambda: d.setLaserImgDefaultConfig())
step(lambda: d.setLaserDefaultPowerCurve())
with open(os.environ['RESULT'], 'w') as f:
    f.write('\n'.join(out))
c.finish()
)PY";
    const QString path = work.filePath(QStringLiteral("laser.py"));
    ASSERT_TRUE(testutil::writeFile(path, script));
    QProcess process;
    // The system environment is extended, not replaced, so the interpreter still finds what it
    // needs. The port is known only at run time and is handed over the same way.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTRIN_TEST_MODULES"), modules.path());
    environment.insert(QStringLiteral("KESTRIN_SCRIPT_PORT"), QString::number(controller.tcpPort()));
    environment.insert(QStringLiteral("RESULT"), result);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(work.path());
    process.start(python, {path});
    ASSERT_TRUE(testutil::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000));
    // Checked before the result file is opened, with Python's error output as the message; a
    // traceback says more than a missing file would.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    QFile file(result);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One entry for each of the 18 steps, in order. Brightness 120 and LaserMode.Manual arrive as
    // exceptions with the same texts the socket tests expect, and the mode still reads Off
    // afterwards. The last two entries are the resets that leave the shared engine at its
    // defaults.
    EXPECT_EQ(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("ok[None]"), QStringLiteral("ok[None]"), QStringLiteral("ok[42]"),
                           QStringLiteral("err[0 <= laser brightness <= 100]"), QStringLiteral("ok[None]"),
                           QStringLiteral("ok[0.25]"), QStringLiteral("ok[None]"), QStringLiteral("ok[False]"),
                           QStringLiteral("ok[None]"), QStringLiteral("ok['Vertical']"), QStringLiteral("ok[None]"),
                           QStringLiteral("ok['Threshold']"), QStringLiteral("ok[None]"),
                           QStringLiteral("ok[[0.0, 0.0, 100.0, 5.0]]"), QStringLiteral("err[IO Signal not assigned]"),
                           QStringLiteral("ok['Off']"), QStringLiteral("ok[None]"), QStringLiteral("ok[None]")}));
}

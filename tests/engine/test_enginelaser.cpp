// Laser mode, manual laser output and the route from an image file to the loaded engraving job,
// on the engine with its own device model and simulator.
#include "enginerig.h"

#include "params/params.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace enginetest;

namespace {

struct LaserAnswers
{
    QList<QPair<int, int>> mode;   // request number, code
    QList<QPair<int, int>> manual; // request number, code
    QList<bool> route;
    int saved = 0;
    int updated = 0;

    void attach(Engine *e, QObject *receiver)
    {
        QObject::connect(e, &Engine::setLaserModeFinished_SIG, receiver,
                         [this](int nr, EngineError::Code c) { mode << qMakePair(nr, int(c)); });
        QObject::connect(e, &Engine::setLaserManualOutFinished_SIG, receiver,
                         [this](int nr, EngineError::Code c) { manual << qMakePair(nr, int(c)); });
        QObject::connect(e, &Engine::loadLaserImageAndSetFinished_SIG, receiver, [this](bool r) { route << r; });
        QObject::connect(e, &Engine::laserImageSaved_SIG, receiver, [this] { ++saved; });
        QObject::connect(e, &Engine::laserImageUpdated_SIG, receiver, [this] { ++updated; });
    }
};

class EngineLaserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        answers.attach(rig.engine.get(), &receiver);
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(rig.configureMachine());
    }

    bool assignLaser()
    {
        DeviceDelegat *f = rig.facade();
        Q_EMIT f->setIOSignal_SIG(
                IOSignalDescriptor::withOwner(iofnLaserAOut, 0, ExternalTrajCtrlDescriptor()),
                IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), AnalogPort, OutputPort), 0), false);
        return testutil::waitUntil([f] { return f->getLaserAnalogOutIOSignal().isAssigned(); }, 30000);
    }

    int mode(LaserMode v, bool fromScript, int nr)
    {
        const int before = answers.mode.size();
        Q_EMIT rig.engine->setLaserMode_SIG(v, fromScript, nr);
        if (!testutil::waitUntil([&] { return answers.mode.size() > before; }, 30000))
            return -1;
        EXPECT_EQ(answers.mode.last().first, nr);
        return answers.mode.last().second;
    }

    int manual(double v, int nr)
    {
        const int before = answers.manual.size();
        Q_EMIT rig.engine->setLaserManualOut_SIG(v, nr);
        if (!testutil::waitUntil([&] { return answers.manual.size() > before; }, 30000))
            return -1;
        EXPECT_EQ(answers.manual.last().first, nr);
        return answers.manual.last().second;
    }

    bool route(const QString &image)
    {
        const int before = answers.route.size();
        Q_EMIT rig.engine->loadLaserImageAndSet_SIG(image);
        EXPECT_TRUE(testutil::waitUntil([&] { return answers.route.size() > before; }, 30000));
        return answers.route.size() > before && answers.route.last();
    }

    QString writeImage()
    {
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::gray);
        const QString path = m_dir.filePath(QStringLiteral("picture.png"));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    LaserMode currentMode() const { return rig.engine->getParams()->getLaserMode(); }

    EngineRig rig;
    QObject receiver;
    LaserAnswers answers;

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(EngineLaserTest, ModeAndManualOutputAnswersCarryTheirRequestNumber)
{
    // Without the laser output bound to a pin everything is refused.
    EXPECT_EQ(mode(LASER_MANUAL, false, 7), int(EngineError::IOSignalNotAssigned));
    EXPECT_EQ(manual(1.0, 8), int(EngineError::IOSignalNotAssigned));
    EXPECT_EQ(currentMode(), LASER_OFF);

    ASSERT_TRUE(assignLaser());
    EXPECT_EQ(mode(LASER_IMAGE, true, 1), int(EngineError::NotSettableFromScript));
    EXPECT_EQ(currentMode(), LASER_OFF);
    EXPECT_EQ(mode(LASER_IMAGE, false, 2), int(EngineError::NoError));
    EXPECT_EQ(mode(LASER_MANUAL, true, 3), int(EngineError::LaserImageModeActive));
    EXPECT_EQ(currentMode(), LASER_IMAGE);
    EXPECT_EQ(mode(LASER_MANUAL, false, 4), int(EngineError::NoError));
    EXPECT_EQ(currentMode(), LASER_MANUAL);
    EXPECT_EQ(mode(LASER_CUT, true, 5), int(EngineError::NoError));
    EXPECT_EQ(currentMode(), LASER_CUT);

    const double inf = std::numeric_limits<double>::infinity();
    const QList<QPair<double, int>> outputs = {
            {-0.00001, int(EngineError::NoError)},          {-0.00002, int(EngineError::WrongIOValue)},
            {100010.0, int(EngineError::NoError)},          {100010.5, int(EngineError::WrongIOValue)},
            {std::nan(""), int(EngineError::WrongIOValue)}, {inf, int(EngineError::WrongIOValue)},
            {-inf, int(EngineError::WrongIOValue)},         {4.5, int(EngineError::NoError)},
    };
    int nr = 100;
    for (const auto &o : outputs)
        EXPECT_EQ(manual(o.first, ++nr), o.second) << o.first;
    EXPECT_DOUBLE_EQ(rig.engine->getParams()->getLaserManualOut(), 4.5);
}

TEST_F(EngineLaserTest, RouteLoadsTheJobAndSetsImageMode)
{
    ASSERT_TRUE(assignLaser());
    ASSERT_TRUE(route(writeImage()));
    EXPECT_EQ(answers.saved, 1);
    EXPECT_EQ(QDir::cleanPath(rig.engine->getGCodeFilePath()), QDir::cleanPath(laserGCodePath()));
    EXPECT_TRUE(QFile::exists(laserImagePath()));
    EXPECT_EQ(currentMode(), LASER_IMAGE);
    ASSERT_FALSE(answers.mode.isEmpty());
    EXPECT_EQ(answers.mode.last(), qMakePair(-1, int(EngineError::NoError)));
}

TEST_F(EngineLaserTest, RouteFailuresAnswerFalseAndLeaveTheModeAlone)
{
    ASSERT_TRUE(assignLaser());
    ASSERT_EQ(mode(LASER_MANUAL, false, 1), int(EngineError::NoError));

    // An image that cannot be read ends the route at once.
    EXPECT_FALSE(route(QStringLiteral("/nonexistent/picture.png")));
    EXPECT_EQ(answers.updated, 0);
    EXPECT_EQ(answers.saved, 0);

    // A job that cannot be written (a folder stands where the file goes): the warning, a failed
    // route and the mode unchanged.
    ASSERT_TRUE(QDir().mkpath(laserGCodePath()));
    EXPECT_FALSE(route(writeImage()));
    EXPECT_EQ(answers.saved, 1);
    EXPECT_TRUE(rig.rec.warnings.contains(QStringLiteral("Laser trajectory preparation error")));
    EXPECT_EQ(currentMode(), LASER_MANUAL);
    EXPECT_FALSE(rig.engine->isGCodeFileLoaded());
}

TEST_F(EngineLaserTest, NumberedRouteRequestsAreAnsweredWithTheirNumberAlsoAfterTheStop)
{
    ASSERT_TRUE(assignLaser());
    QList<QPair<int, bool>> numbered;
    QObject::connect(rig.engine.get(), &Engine::loadLaserImageAndSetAnswer_SIG, &receiver,
                     [&numbered](int nr, bool r) { numbered << qMakePair(nr, r); });
    Q_EMIT rig.engine->loadLaserImageAndSetRequest_SIG(QStringLiteral("/nonexistent/picture.png"), 41);
    Q_EMIT rig.engine->loadLaserImageAndSetRequest_SIG(writeImage(), 42);
    ASSERT_TRUE(testutil::waitUntil([&] { return numbered.size() == 2; }, 30000));
    EXPECT_EQ(numbered.at(0), qMakePair(41, false));
    EXPECT_EQ(numbered.at(1), qMakePair(42, true));
    // The unnumbered answer goes out as well, for the operator's side.
    EXPECT_TRUE(testutil::waitUntil([&] { return answers.route.size() == 2; }, 30000));

    // A settings request answers with the manager's report, the value raised to its floor.
    QList<double> widths;
    QObject::connect(rig.engine.get(), &Engine::laserWidthChanged_SIG, &receiver, [&widths](double w) { widths << w; });
    Q_EMIT rig.engine->setLaserWidth_SIG(0.25);
    Q_EMIT rig.engine->setLaserWidth_SIG(std::nan(""));
    ASSERT_TRUE(testutil::waitUntil([&] { return widths.size() == 2; }, 30000));
    EXPECT_EQ(widths, (QList<double>{1.0, 1.0}));
    EXPECT_EQ(rig.engine->getLaserImgWidth(), 1.0);

    rig.engine->stop();
    QMetaObject::invokeMethod(rig.engine.get(), "loadLaserImageAndSetRequest_SLOT", Qt::DirectConnection,
                              Q_ARG(QString, writeImage()), Q_ARG(int, 43));
    ASSERT_TRUE(testutil::waitUntil([&] { return numbered.size() == 3; }, 30000));
    EXPECT_EQ(numbered.at(2), qMakePair(43, false));
    EXPECT_EQ(rig.engine->getLaserImgWidth(), 0.0);
}

// An engraving run drives the laser output from the image: the simulated controller's laser
// output follows the pixels (10 V at black with the default gray-to-voltage line, nothing at
// white), and closing the program afterwards leaves the mode Image.
TEST_F(EngineLaserTest, EngravingRunDrivesTheLaserFromTheImage)
{
    ASSERT_TRUE(assignLaser());
    Engine *e = rig.engine.get();
    Q_EMIT e->setLaserProportion_SIG(false);
    Q_EMIT e->setLaserWidth_SIG(4.0);
    Q_EMIT e->setLaserHeight_SIG(1.0);
    Q_EMIT e->setLaserLineHeight_SIG(0.5);
    Q_EMIT e->setLaserGTVDefault_SIG();
    // The job carries no F word: it runs at the modal feed, 600 units per minute here.
    ASSERT_NE(e->getParams(), nullptr);
    e->getParams()->setFeedrate(600.0);
    // Black on the left half, white on the right.
    QImage image(8, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 2; ++y)
            image.setPixel(x, y, qRgb(0, 0, 0));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("half.png"));
    ASSERT_TRUE(image.save(path, "PNG"));
    ASSERT_TRUE(route(path));
    ASSERT_EQ(currentMode(), LASER_IMAGE);
    EXPECT_DOUBLE_EQ(e->getLaserImageVoltage(1.0, 0.25), 10.0);
    EXPECT_DOUBLE_EQ(e->getLaserImageVoltage(3.0, 0.25), 0.0);
    EXPECT_DOUBLE_EQ(e->getLaserImageVoltage(-1.0, 0.25), 0.0);
    EXPECT_DOUBLE_EQ(e->getLaserImageVoltage(std::nan(""), 0.25), 0.0);
    EXPECT_DOUBLE_EQ(e->getLaserOutputAt(1.0, 0.25), 10.0);
    EXPECT_EQ(e->getLaserImage().size(), QSize(8, 2));
    EXPECT_DOUBLE_EQ(e->getLaserImageAspectRatio(), 0.25);

    // The laser output pin's values as the device model reports them during the run.
    QList<double> volts;
    QObject::connect(rig.facade(), &DeviceDelegat::ioPinValueChanged_SIG, &receiver, [&volts](IOPinDescVal v) {
        if (v.pin.port.portType == AnalogPort && v.pin.port.portDirection == OutputPort && v.pin.pinNr == 0)
            volts << double(v.value.toFloat());
    });
    ASSERT_EQ(rig.enable(), int(EngineError::NoError));
    Q_EMIT e->startTrajectory_SIG(ActSource(ActSourceType::python, 1000));
    ASSERT_TRUE(rig.waitState(Trajectory));
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    QTest::qWait(300);
    ASSERT_FALSE(volts.isEmpty());
    const double highest = *std::max_element(volts.begin(), volts.end());
    EXPECT_NEAR(highest, 10.0, 0.05);

    // Closing the program ends the mode Image, answered as a mode request.
    const int answered = answers.mode.size();
    Q_EMIT e->closeGCodeFile_SIG();
    ASSERT_TRUE(testutil::waitUntil([&] { return answers.mode.size() > answered; }, 30000));
    EXPECT_EQ(answers.mode.last().second, int(EngineError::NoError));
    EXPECT_EQ(currentMode(), LASER_OFF);

    // Once stopped, the image queries answer their neutral values.
    e->stop();
    EXPECT_DOUBLE_EQ(e->getLaserOutputAt(1.0, 0.25), 0.0);
    EXPECT_TRUE(e->getLaserImage().isNull());
    EXPECT_DOUBLE_EQ(e->getLaserImageAspectRatio(), 1.0);
}

// Without the laser output bound, closing the program in mode Image answers that and keeps the
// mode; the program is closed all the same.
TEST_F(EngineLaserTest, ClosingInImageModeWithoutTheLaserOutputKeepsTheMode)
{
    rig.engine->getParams()->setLaserMode(LASER_IMAGE);
    ASSERT_TRUE(rig.load("G1 X1 F100\n"));
    const int answered = answers.mode.size();
    Q_EMIT rig.engine->closeGCodeFile_SIG();
    ASSERT_TRUE(testutil::waitUntil([&] { return answers.mode.size() > answered; }, 30000));
    EXPECT_EQ(answers.mode.last().second, int(EngineError::IOSignalNotAssigned));
    EXPECT_EQ(currentMode(), LASER_IMAGE);
    EXPECT_TRUE(testutil::waitUntil([&] { return !rig.engine->isGCodeFileLoaded(); }, 30000));
}

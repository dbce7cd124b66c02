// The laser image settings through the engine: request signals reach the laser manager, its
// answers come back as the engine's signals, the getters read it; and the engraving job loads
// the text it has just written, whatever the job file holds by the time the load runs.
#include "enginerig.h"

#include "params/params.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

class EngineLaserImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(rig.configureMachine());
    }

    // Sends the request and waits for the engine's answer signal (queued to this thread); its
    // arguments.
    template<typename Answer, typename Request>
    QList<QVariant> ask(Answer answer, Request request)
    {
        QObject receiver;
        bool arrived = false;
        QList<QVariant> got;
        QObject::connect(rig.engine.get(), answer, &receiver, [&arrived, &got](auto... value) {
            if (!arrived)
                got = QList<QVariant>{QVariant::fromValue(value)...};
            arrived = true;
        });
        request();
        if (!testutil::waitUntil([&arrived] { return arrived; }, 30000))
            return {QStringLiteral("no answer")};
        return got;
    }

    QString picture(int w, int h, QColor colour)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_dir.filePath(QStringLiteral("picture%1x%2.png").arg(w).arg(h));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    EngineRig rig;

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(EngineLaserImageTest, RequestsAnswersAndGettersGoThroughTheEngine)
{
    Engine *e = rig.engine.get();
    // Each request answered by the relayed change signal carrying the stored value.
    EXPECT_EQ(ask(&Engine::laserBrightnessChanged_SIG, [e] { Q_EMIT e->setLaserBrightness_SIG(0.75); }).value(0),
              QVariant(0.75));
    EXPECT_EQ(ask(&Engine::laserContrastChanged_SIG, [e] { Q_EMIT e->setLaserContrast_SIG(0.25); }).value(0),
              QVariant(0.25));
    EXPECT_EQ(ask(&Engine::laserBWThresholdChanged_SIG, [e] { Q_EMIT e->setLaserBWThreshold_SIG(0.4); }).value(0),
              QVariant(0.4));
    EXPECT_EQ(ask(&Engine::laserBWChanged_SIG, [e] { Q_EMIT e->setLaserBW_SIG(IMG_DITHERING); })
                      .value(0)
                      .value<ImgColorMode>(),
              IMG_DITHERING);
    EXPECT_EQ(ask(&Engine::laserDirChanged_SIG, [e] { Q_EMIT e->setLaserDir_SIG(RASTER_VERTICAL); })
                      .value(0)
                      .value<RasterOrientation>(),
              RASTER_VERTICAL);
    EXPECT_EQ(ask(&Engine::laserLineHeightChanged_SIG, [e] { Q_EMIT e->setLaserLineHeight_SIG(0.0); }).value(0),
              QVariant(0.001));
    const QList<QVariant> gtv = ask(&Engine::laserGTVChanged_SIG, [e] { Q_EMIT e->setLaserGTV_SIG(1.5, 0.03); });
    ASSERT_EQ(gtv.size(), 2);
    EXPECT_EQ(gtv.at(0), QVariant(1.5));
    EXPECT_EQ(gtv.at(1), QVariant(0.03));
    EXPECT_EQ(e->getLaserImgBrightness(), 0.75);
    EXPECT_EQ(e->getLaserImgBW(), IMG_DITHERING);
    EXPECT_EQ(e->getLaserImgColorMode(), int(IMG_DITHERING));
    EXPECT_EQ(e->getLaserDir(), RASTER_VERTICAL);
    EXPECT_EQ(e->getLaserGTV(0), 0.03);
    EXPECT_EQ(e->getLaserGTV(1), 1.5);
    EXPECT_EQ(e->getLaserImgPixelSize(), 0.001);
    EXPECT_TRUE(ask(&Engine::laserImageDefaultIsSet_SIG, [e] { Q_EMIT e->setLaserImageDefault_SIG(); }).isEmpty());
    EXPECT_TRUE(ask(&Engine::laserGTVDefaultIsSet_SIG, [e] { Q_EMIT e->setLaserGTVDefault_SIG(); }).isEmpty());
    EXPECT_EQ(e->getLaserImgPixelSize(), 0.5);
    EXPECT_EQ(e->getLaserGTV(0), 10.0 / 255.0);

    // Load (the keep-aspect step sets the height, as the width was set last), update and save,
    // each answered through the engine; the getters read the picture and the adjusted image.
    EXPECT_EQ(ask(&Engine::laserWidthChanged_SIG, [e] { Q_EMIT e->setLaserWidth_SIG(50.0); }).value(0), QVariant(50.0));
    const QString path = picture(40, 10, Qt::black);
    // The first load's own end is awaited too: its answer must not be taken for the second's.
    int loads = 0;
    QObject loadCounter;
    QObject::connect(e, &Engine::laserImageLoaded_SIG, &loadCounter, [&loads](bool) { ++loads; });
    EXPECT_EQ(ask(&Engine::laserHeightChanged_SIG, [e, path] { Q_EMIT e->loadLaserImage_SIG(path); }).value(0),
              QVariant(12.5));
    ASSERT_TRUE(testutil::waitUntil([&loads] { return loads == 1; }));
    EXPECT_EQ(ask(&Engine::laserImageLoaded_SIG, [e, path] { Q_EMIT e->loadLaserImage_SIG(path); }).value(0),
              QVariant(true));
    EXPECT_EQ(e->getLaserImgHeight(), 12.5);
    EXPECT_EQ(e->getLaserImgRatio(), 0.25);
    EXPECT_EQ(e->getLaserImageAspectRatio(), 0.25);
    EXPECT_TRUE(ask(&Engine::laserImageUpdated_SIG, [e] { Q_EMIT e->updateLaserImage_SIG(); }).isEmpty());
    EXPECT_EQ(e->getLaserImage().size(), QSize(100, 25));
    EXPECT_EQ(ask(&Engine::laserImageSaved_SIG, [e] { Q_EMIT e->saveLaserImage_SIG(); }).value(0), QVariant(true));
    EXPECT_EQ(QImage(laserImagePath()).size(), QSize(100, 25));
    EXPECT_EQ(ask(&Engine::laserImageLoaded_SIG, [e] { Q_EMIT e->loadLaserImage_SIG(QString()); }).value(0),
              QVariant(false));

    // Once stopped the getters answer their neutral values.
    e->stop();
    EXPECT_EQ(e->getLaserImgRatio(), 1.0);
    EXPECT_EQ(e->getLaserImgBW(), IMG_GRAYSCALE);
    EXPECT_TRUE(e->getLaserImage().isNull());
}

TEST_F(EngineLaserImageTest, JobLoadsTheTextItWroteNotAFileSwappedBeforeTheLoad)
{
    Engine *e = rig.engine.get();
    e->getParams()->setFeedrate(600.0);
    Q_EMIT e->setLaserProportion_SIG(false);
    Q_EMIT e->setLaserWidth_SIG(2.0);
    Q_EMIT e->setLaserHeight_SIG(1.0);
    Q_EMIT e->setLaserLineHeight_SIG(0.5);
    // Another user's program put in the job file's place once the job is written, just before
    // the load reads it (the load's start notice runs in the engine's thread here).
    const QByteArray swapped("G0X777Y0Z0\r\nM30");
    QByteArray written;
    QObject receiver;
    QObject::connect(
            e, &Engine::loadingGCodeFileStarted_SIG, &receiver,
            [&written, &swapped] {
                written = testutil::readFile(laserGCodePath());
                testutil::writeFile(laserGCodePath(), swapped);
            },
            Qt::DirectConnection);
    QList<QStringList> loaded;
    QObject::connect(e, &Engine::gcodeDataLoaded_SIG, &receiver,
                     [&loaded](EngineError::Code code, const QStringList &lines, bool) {
                         if (code == EngineError::NoError && !lines.isEmpty())
                             loaded << lines;
                     });
    QList<bool> finished;
    QObject::connect(e, &Engine::loadLaserImageAndSetFinished_SIG, &receiver, [&finished](bool r) { finished << r; });
    Q_EMIT e->loadLaserImageAndSet_SIG(picture(4, 2, Qt::gray));
    ASSERT_TRUE(testutil::waitUntil([&] { return !finished.isEmpty(); }, 30000));
    EXPECT_TRUE(finished.first());
    ASSERT_EQ(loaded.size(), 1);

    // The raster job ran into the load: two lines of 2 x 1 at 0.5, no trace of the swapped text;
    // the file on disk keeps the job's name and now holds the other program.
    ASSERT_TRUE(written.startsWith("G90\r\n"));
    const QStringList lines = loaded.first();
    EXPECT_EQ(lines.size(), written.count('\n') + 1);
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("777")));
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("G90")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("M30")));
    EXPECT_EQ(QDir::cleanPath(e->getGCodeFilePath()), QDir::cleanPath(laserGCodePath()));
    EXPECT_EQ(testutil::readFile(laserGCodePath()), swapped);
}

// The engine's own laser route (a script's or a screen button's picture): a pipe with no writer
// and a header announcing 20000 x 20000 pixels are refused at once on the engine's thread, the
// route ends as failed and the operator reads why among the warnings; the engine goes on loading
// programs, and the program loaded before stays.
TEST_F(EngineLaserImageTest, TheRouteSaysWhyItRefusedAPictureAndTheEngineGoesOn)
{
    Engine *e = rig.engine.get();
    ASSERT_TRUE(rig.load("G21 G90\nG0 X1\nM30\n"));
    QString before = e->getGCodeFilePath();
    QTemporaryDir dir;
    const testutil::HoldingFiles holding = testutil::makeHoldingFiles(dir.path(), QStringLiteral(".png"));
    ASSERT_TRUE(holding.made);
    testutil::PipeUnblocker unblocker(holding.pipe);
    const struct
    {
        QString path;
        QString reason;
    } cases[] = {
            {holding.pipe, QStringLiteral("It is not a regular file (a folder, a device or a pipe).")},
            {holding.liar,
             QStringLiteral("It is a picture of 20000 x 20000 pixels, more than the limit of 67.1 million pixels.")},
    };
    QObject receiver;
    QList<bool> finished;
    QObject::connect(e, &Engine::loadLaserImageAndSetFinished_SIG, &receiver, [&finished](bool r) { finished << r; });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        finished.clear();
        rig.rec.warnings.clear();
        Q_EMIT e->loadLaserImageAndSet_SIG(c.path);
        ASSERT_TRUE(testutil::waitUntil([&] { return !finished.isEmpty(); }, 30000));
        EXPECT_EQ(finished, QList<bool>{false});
        EXPECT_EQ(rig.rec.warnings,
                  QStringList{QStringLiteral("The picture %1 was not opened. %2").arg(c.path, c.reason)});
        EXPECT_EQ(e->getGCodeFilePath(), before);
        EXPECT_TRUE(rig.load("G21 G90\nG0 X2\nM30\n"));
        before = e->getGCodeFilePath();
    }
    EXPECT_FALSE(unblocker.unblocked());
}

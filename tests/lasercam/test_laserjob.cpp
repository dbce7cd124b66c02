// The laser engraving job: the raster program text in both orientations, the run-up the
// planner gives, the power map read back from the saved image with its own geometry, and the
// volt lookup at the edges, past the map and with NaN.
#include "config/datapaths.h"
#include "lasercam/lasermanager.h"
#include "params/params.h"
#include "segments/plannerrecords.h"
#include "support/testutil.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

QList<QByteArray> lines(const QByteArray &text)
{
    return text.split('\n');
}

MaxMotionValues limits(double vel, double acc, double jerk)
{
    MaxMotionValues m;
    for (int i = 0; i < 6; ++i) {
        m.setVelocity(i, vel);
        m.setAcceleration(i, acc);
        m.setJerk(i, jerk);
    }
    return m;
}

// Points the data folder at a temporary one for one test.
class DataRoot
{
public:
    testutil::TempDataRoot dir;
};

// Saves image as the power image and loads it into the manager's map.
bool loadMap(LaserManager &m, const QImage &image)
{
    if (!QDir().mkpath(tmpDir()) || !image.save(laserImagePath(), "PNG"))
        return false;
    return m.loadPowerMap();
}

} // namespace

TEST(LaserJobText, BothOrientationsAndClosingMoves)
{
    const struct
    {
        double w, h, l;
        RasterOrientation dir;
        const char *text;
    } cases[] = {
            {2, 1, 0.5, RASTER_HORIZONTAL,
             "G90\r\nG0X-3.000000Y0.750000Z0\r\nG1X5.000000Y0.750000Z0\r\nG0X5.000000Y0.250000Z0\r\n"
             "G1X-3.000000Y0.250000Z0\r\nG1X-3.500000\r\nM30"},
            {1, 2, 0.5, RASTER_VERTICAL,
             "G90\r\nG0X0.250000Y5.000000Z0\r\nG1X0.250000Y-3.000000Z0\r\nG0X0.750000Y-3.000000Z0\r\n"
             "G1X0.750000Y5.000000Z0\r\nG1Y5.500000\r\nM30"},
            // An odd count of lines ends to the right (or downwards).
            {2, 1.5, 0.5, RASTER_HORIZONTAL,
             "G90\r\nG0X-3.000000Y1.250000Z0\r\nG1X5.000000Y1.250000Z0\r\nG0X5.000000Y0.750000Z0\r\n"
             "G1X-3.000000Y0.750000Z0\r\nG0X-3.000000Y0.250000Z0\r\nG1X5.000000Y0.250000Z0\r\n"
             "G1X5.500000\r\nM30"},
            {0.5, 2, 0.5, RASTER_VERTICAL,
             "G90\r\nG0X0.250000Y5.000000Z0\r\nG1X0.250000Y-3.000000Z0\r\nG1Y-3.500000\r\nM30"},
            // A line height over twice the size leaves no raster line.
            {2, 1, 2.5, RASTER_HORIZONTAL, "G90\r\nG1X7.500000\r\nM30"},
            {1, 2, 2.5, RASTER_VERTICAL, "G90\r\nG1Y-5.500000\r\nM30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LaserManager::laserJobText(c.w, c.h, c.l, c.dir, 3.0), QByteArray(c.text));
    }
    // Negative numbers keep their sign and six decimals; no F, S or M3 word.
    const QByteArray text = LaserManager::laserJobText(10, 10, 0.1, RASTER_HORIZONTAL, 1.25);
    EXPECT_EQ(lines(text).first(), "G90\r");
    EXPECT_TRUE(text.endsWith("\r\nM30"));
    EXPECT_EQ(text.count("G0X-1.250000Y"), 50);
    EXPECT_FALSE(text.contains('F') || text.contains('S') || text.contains("M3\r"));
}

TEST(LaserJobRunUp, MatchesJerkLimitedAcceleration)
{
    Params params;
    // vel 100/s, acc 1000/s^2, jerk 100000/s^3: reaching 50/s takes a jerk-limited start.
    double d = -1.0;
    ASSERT_TRUE(LaserManager::laserRunUp(&params, limits(100, 1000, 100000), 50.0, &d));
    // Bounded by the distance at constant acceleration and by the one at the jerk-only ramp.
    const double constAcc = 50.0 * 50.0 / (2.0 * 1000.0);
    EXPECT_GT(d, constAcc);
    EXPECT_LT(d, constAcc + 50.0 * 1000.0 / 100000.0 + 1e-9);
    // Higher feed, longer run-up.
    double d2 = 0.0;
    ASSERT_TRUE(LaserManager::laserRunUp(&params, limits(100, 1000, 100000), 80.0, &d2));
    EXPECT_GT(d2, d);
    // No feed, or one that is not a number, gives no plan.
    for (double f : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(LaserManager::laserRunUp(&params, limits(100, 1000, 100000), f, &d));
}

TEST(LaserJobFile, WrittenAndReturnedOrEmptiedOnFailure)
{
    DataRoot root;
    Params params;
    params.setFeedrate(600.0); // 10 units per second
    LaserManager m;
    m.setJobSize(2.0, 1.0, 0.5);
    ASSERT_TRUE(QDir().mkpath(tmpDir()));
    QByteArray text;
    ASSERT_TRUE(m.writeLaserGCode(&params, limits(100, 1000, 100000), laserGCodePath(), &text));
    QFile file(laserGCodePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text);
    file.close();
    EXPECT_EQ(text.count("G0X"), 2);

    // A plan that fails (no feed) leaves the file empty.
    params.setFeedrate(0.0);
    EXPECT_FALSE(m.writeLaserGCode(&params, limits(100, 1000, 100000), laserGCodePath(), &text));
    EXPECT_EQ(QFileInfo(laserGCodePath()).size(), 0);
    // A folder that does not exist.
    params.setFeedrate(600.0);
    EXPECT_FALSE(m.writeLaserGCode(&params, limits(100, 1000, 100000), root.dir.filePath("no/such/job.tap")));
}

// In an inch program the job runs at F inches per minute: its run-up is the distance the machine
// needs to reach that feed in millimetres, written in inches as the job's other lengths are.
TEST(LaserJobFile, RunUpOfAnInchJobIsPlannedAtTheFeedItRunsAt)
{
    DataRoot root;
    ASSERT_TRUE(QDir().mkpath(tmpDir()));
    LaserManager m;
    m.setJobSize(2.0, 1.0, 0.5);
    double d = 0.0;
    ASSERT_TRUE(LaserManager::laserRunUp(nullptr, limits(100, 1000, 100000), 50.0, &d)); // mm, mm/s
    for (const bool inch : {false, true}) {
        SCOPED_TRACE(inch ? "G20" : "G21");
        Params params;
        params.setNativeUnits(UNITS_MM, false);
        params.setUnits(inch ? UNITS_INCH : UNITS_MM);
        params.setFeedrate(inch ? 3000.0 / 25.4 : 3000.0); // 50 mm/s
        QByteArray text;
        ASSERT_TRUE(m.writeLaserGCode(&params, limits(100, 1000, 100000), laserGCodePath(), &text));
        const QByteArray expected = "G0X" + QByteArray::number(-(inch ? d / 25.4 : d), 'f', 6) + "Y";
        EXPECT_TRUE(text.contains(expected)) << text.left(80).constData() << " lacks " << expected.constData();
    }
}

TEST(LaserJobVolt, EdgesPastTheMapAndTheCurve)
{
    DataRoot root;
    LaserManager m;
    EXPECT_EQ(m.getLaserVolt(1.0, 1.0), 0.0); // no map yet
    m.setJobSize(2.0, 1.0, 0.5);
    // 4 x 2 cells: top row black, bottom row gray 51 in the first cell, white elsewhere.
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < 4; ++x)
        image.setPixel(x, 0, qRgb(0, 0, 0));
    image.setPixel(0, 1, qRgb(51, 51, 51));
    ASSERT_TRUE(loadMap(m, image));
    m.setGTV(10.0 / 255.0, 0.0);
    const double eps = 1e-9;
    EXPECT_EQ(m.getLaserVolt(0.0, 0.25), 0.0);
    EXPECT_EQ(m.getLaserVolt(0.25, 0.0), 0.0);
    EXPECT_EQ(m.getLaserVolt(2.0, 0.25), 0.0);
    EXPECT_EQ(m.getLaserVolt(0.25, 1.0), 0.0);
    EXPECT_NEAR(m.getLaserVolt(eps, eps), (255 - 51) * 10.0 / 255.0, 1e-9); // bottom row
    EXPECT_NEAR(m.getLaserVolt(eps, 1.0 - eps), 10.0, 1e-9);                // top-left
    EXPECT_EQ(m.getLaserVolt(1.5, 0.25), 0.0);                              // white
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(m.getLaserVolt(bad, 0.5), 0.0);
        EXPECT_EQ(m.getLaserVolt(0.5, bad), 0.0);
    }
    // An offset of 12 V gives the full 10 V everywhere; a negative line gives 0.
    m.setGTV(10.0 / 255.0, 12.0);
    EXPECT_EQ(m.getLaserVolt(1.5, 0.25), 10.0);
    m.setGTV(-1.0, 0.0);
    EXPECT_EQ(m.getLaserVolt(eps, 1.0 - eps), 0.0);

    // The map keeps the geometry of its job: changing the settings afterwards does not move it,
    // and a larger job size over the same map reads 0 past the map, never the next row.
    m.setGTV(10.0 / 255.0, 0.0);
    m.setJobSize(50.0, 50.0, 0.1);
    EXPECT_NEAR(m.getLaserVolt(eps, 1.0 - eps), 10.0, 1e-9);
    EXPECT_EQ(m.getLaserVolt(1.9, 1.9), 0.0);
    m.setJobSize(3.0, 1.0, 0.5);
    ASSERT_TRUE(loadMap(m, image));
    EXPECT_EQ(m.getLaserVolt(2.25, 0.75), 0.0); // column 4 of a 4-wide map
    m.setJobSize(2.0, 2.0, 0.5);
    ASSERT_TRUE(loadMap(m, image));
    EXPECT_EQ(m.getLaserVolt(0.25, 1.75), 0.0); // row -2
    EXPECT_NEAR(m.getLaserVolt(0.25, 0.25), (255 - 51) * 10.0 / 255.0, 1e-9);
    EXPECT_NEAR(m.getLaserVolt(0.25, 0.75), 10.0, 1e-9); // the map's top row

    // A missing image leaves the map as it was.
    QFile::remove(laserImagePath());
    EXPECT_FALSE(m.loadPowerMap());
    EXPECT_NEAR(m.getLaserVolt(0.25, 0.25), (255 - 51) * 10.0 / 255.0, 1e-9);
}

TEST(LaserJobVolt, PropertyGrayToVoltOverGeneratedPixels)
{
    DataRoot root;
    LaserManager m;
    std::mt19937 rng(46);
    std::uniform_int_distribution<int> level(0, 255);
    QImage image(16, 8, QImage::Format_Grayscale8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            image.scanLine(y)[x] = uchar(level(rng));
    m.setJobSize(8.0, 4.0, 0.5);
    ASSERT_TRUE(loadMap(m, image));
    m.setGTV(0.05, 1.0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const double px = (x + 0.5) * 0.5;
            const double py = 4.0 - (y + 0.5) * 0.5;
            const double want = std::clamp((255 - image.constScanLine(y)[x]) * 0.05 + 1.0, 0.0, 10.0);
            EXPECT_NEAR(m.getLaserVolt(px, py), want, 1e-9) << x << "," << y;
        }
    }
}

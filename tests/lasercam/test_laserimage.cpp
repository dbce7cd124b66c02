// The laser image settings: the setters' limits, the raster grid, gray conversion, the
// adjustment (brightness, contrast, threshold, dithering with its rounding), the load with its
// keep-aspect step, the update and the save on real picture files in a temporary folder, and
// the profile node with its texts and announcements.
#include "config/configlist.h"
#include "config/datapaths.h"
#include "lasercam/lasermanager.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>

namespace {

// Points the data folder (and so the tmp folder) at a temporary one for one test.
class LaserImageDataRoot
{
public:
    testutil::TempDataRoot dir;
};

// One row of gray levels as a 32-bit picture, opaque.
QImage grayRow(const QVector<int> &grays, int rows = 1)
{
    QImage image(grays.size(), rows, QImage::Format_ARGB32);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < grays.size(); ++x)
            image.setPixel(x, y, qRgb(grays[x], grays[x], grays[x]));
    return image;
}

int grayAt(const QImage &image, int x, int y)
{
    return int(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x] & 0xffu);
}

// Every signal of the manager by name, in the order sent, with its first argument as text.
class LaserSignalLog : public QObject
{
public:
    explicit LaserSignalLog(LaserManager *m)
    {
        const auto add = [this](const char *name, const QString &value = QString()) {
            entries << (value.isEmpty() ? QString::fromLatin1(name) : QString::fromLatin1(name) + "=" + value);
        };
        connect(m, &LaserManager::laserBrightnessChanged_SIG, this,
                [add](double v) { add("brightness", QString::number(v)); });
        connect(m, &LaserManager::laserContrastChanged_SIG, this,
                [add](double v) { add("contrast", QString::number(v)); });
        connect(m, &LaserManager::laserBWThresholdChanged_SIG, this,
                [add](double v) { add("threshold", QString::number(v)); });
        connect(m, &LaserManager::laserBWChanged_SIG, this, [add](ImgColorMode v) { add("bw", QString::number(v)); });
        connect(m, &LaserManager::laserProportionChanged_SIG, this,
                [add](bool v) { add("proportion", v ? QStringLiteral("true") : QStringLiteral("false")); });
        connect(m, &LaserManager::laserWidthChanged_SIG, this, [add](double v) { add("width", QString::number(v)); });
        connect(m, &LaserManager::laserHeightChanged_SIG, this, [add](double v) { add("height", QString::number(v)); });
        connect(m, &LaserManager::laserLineHeightChanged_SIG, this,
                [add](double v) { add("lineHeight", QString::number(v)); });
        connect(m, &LaserManager::laserGTVChanged_SIG, this, [add](double offset, double gain) {
            add("gtv", QString::number(offset) + "," + QString::number(gain));
        });
        connect(m, &LaserManager::laserDirChanged_SIG, this,
                [add](RasterOrientation v) { add("dir", QString::number(v)); });
        connect(m, &LaserManager::laserImageDefaultIsSet_SIG, this, [add] { add("imageDefault"); });
        connect(m, &LaserManager::laserGTVDefaultIsSet_SIG, this, [add] { add("gtvDefault"); });
        connect(m, &LaserManager::laserImageLoaded_SIG, this,
                [add](bool r) { add("loaded", r ? QStringLiteral("true") : QStringLiteral("false")); });
        connect(m, &LaserManager::laserImageUpdated_SIG, this, [add] { add("updated"); });
        connect(m, &LaserManager::laserImageSaved_SIG, this,
                [add](bool r) { add("saved", r ? QStringLiteral("true") : QStringLiteral("false")); });
    }
    QStringList entries;
};

// The profile node "laserManager" holding those keys (nested "a/b" for the curve's children).
std::unique_ptr<ConfigList> laserNode(const QList<QPair<QString, QString>> &keys)
{
    auto root = std::make_unique<ConfigList>(QStringLiteral("Engine"));
    auto *node = new ConfigList(QStringLiteral("laserManager"), QString());
    ConfigList *gtv = nullptr;
    for (const auto &k : keys) {
        if (k.first.startsWith(QLatin1String("gtv/"))) {
            if (!gtv) {
                gtv = new ConfigList(QStringLiteral("gtv"), QString());
                node->addChild(gtv);
            }
            gtv->addChild(new ConfigList(k.first.mid(4), k.second));
        } else {
            node->addChild(new ConfigList(k.first, k.second));
        }
    }
    root->addChild(node);
    return root;
}

QString childValue(const ConfigList *node, const QString &name)
{
    for (int i = 0; i < node->childCount(); ++i)
        if (node->getChild(i)->getName() == name)
            return node->getChild(i)->getValue();
    return QStringLiteral("<missing>");
}

// The error diffusion written out cell by cell from its rule, as the oracle of the property test.
QVector<int> ditherOracle(QVector<int> gray, int w, int h, int t)
{
    std::map<std::pair<int, int>, int> error;
    const auto give = [&error, w, h](int i, int j, double share) {
        if (i >= h || j < 0 || j >= w)
            return;
        int &q = error[{i, j}];
        q = q < 0 ? int(std::floor(q + share)) : int(std::trunc(q + share));
    };
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            const int f = gray[i * w + j] + error[{i, j}];
            const int e = f >= t ? f - 255 : f;
            gray[i * w + j] = f >= t ? 255 : 0;
            give(i, j + 1, e * 7.0 / 16.0);
            give(i + 1, j + 1, e * 1.0 / 16.0);
            give(i + 1, j, e * 5.0 / 16.0);
            give(i + 1, j - 1, e * 3.0 / 16.0);
        }
    }
    return gray;
}

} // namespace

TEST(LaserImageSettings, ConstructionValuesAndSetterLimits)
{
    LaserManager m;
    EXPECT_EQ(m.objectName(), QStringLiteral("laserManager"));
    EXPECT_EQ(m.getBrightness(), 0.5);
    EXPECT_EQ(m.getContrast(), 0.5);
    EXPECT_EQ(m.getBWThreshold(), 0.5);
    EXPECT_EQ(m.getColorMode(), IMG_GRAYSCALE);
    EXPECT_TRUE(m.getProportion());
    EXPECT_EQ(m.getWidth(), 100.0);
    EXPECT_EQ(m.getHeight(), 100.0);
    EXPECT_EQ(m.getLineHeight(), 0.2);
    EXPECT_EQ(m.getRasterOrientation(), RASTER_HORIZONTAL);
    EXPECT_EQ(m.getGTV(0), 10.0 / 255.0);
    EXPECT_EQ(m.getGTV(1), 0.0);
    EXPECT_EQ(m.getGTV(2), 0.0);
    EXPECT_FALSE(m.isHeightSetLast());
    EXPECT_TRUE(m.getLaserImage().isNull());
    EXPECT_EQ(m.getLaserImgRatio(), 1.0);

    // Stored value, announced, also when nothing changes; the sizes have their floors; a value
    // that is no number is refused and the stored one announced.
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        void (LaserManager::*set)(double);
        double (LaserManager::*get)() const;
        void (LaserManager::*changed)(double);
        double value;
        double stored;
    } cases[] = {
            {&LaserManager::setLaserWidth_SLOT, &LaserManager::getWidth, &LaserManager::laserWidthChanged_SIG, 0.5,
             1.0},
            {&LaserManager::setLaserWidth_SLOT, &LaserManager::getWidth, &LaserManager::laserWidthChanged_SIG, 250,
             250},
            {&LaserManager::setLaserWidth_SLOT, &LaserManager::getWidth, &LaserManager::laserWidthChanged_SIG, nan,
             250},
            {&LaserManager::setLaserHeight_SLOT, &LaserManager::getHeight, &LaserManager::laserHeightChanged_SIG, -3,
             1.0},
            {&LaserManager::setLaserHeight_SLOT, &LaserManager::getHeight, &LaserManager::laserHeightChanged_SIG, inf,
             1.0},
            {&LaserManager::setLaserLineHeight_SLOT, &LaserManager::getLineHeight,
             &LaserManager::laserLineHeightChanged_SIG, 0.0, 0.001},
            {&LaserManager::setLaserLineHeight_SLOT, &LaserManager::getLineHeight,
             &LaserManager::laserLineHeightChanged_SIG, 0.001, 0.001},
            {&LaserManager::setLaserBrightness_SLOT, &LaserManager::getBrightness,
             &LaserManager::laserBrightnessChanged_SIG, 1.7, 1.7},
            {&LaserManager::setLaserBrightness_SLOT, &LaserManager::getBrightness,
             &LaserManager::laserBrightnessChanged_SIG, nan, 1.7},
            {&LaserManager::setLaserContrast_SLOT, &LaserManager::getContrast, &LaserManager::laserContrastChanged_SIG,
             -0.25, -0.25},
            {&LaserManager::setLaserBWThreshold_SLOT, &LaserManager::getBWThreshold,
             &LaserManager::laserBWThresholdChanged_SIG, 0.0, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        QSignalSpy spy(&m, c.changed);
        (m.*c.set)(c.value);
        EXPECT_EQ((m.*c.get)(), c.stored);
        ASSERT_EQ(spy.size(), 1);
        EXPECT_EQ(spy.at(0).at(0).toDouble(), c.stored);
    }
    // Which size was set last follows the setters (a refused value does not count).
    m.setLaserWidth_SLOT(10);
    EXPECT_FALSE(m.isHeightSetLast());
    m.setLaserHeight_SLOT(10);
    EXPECT_TRUE(m.isHeightSetLast());
    m.setLaserWidth_SLOT(nan);
    EXPECT_TRUE(m.isHeightSetLast());
}

TEST(LaserImageSettings, DefaultsAndEmitAllValuesSendTheirSignalsInOrder)
{
    LaserManager m;
    m.setLaserWidth_SLOT(7);
    m.setLaserBW_SLOT(IMG_DITHERING);
    m.setLaserGTV_SLOT(1.5, 0.02);
    LaserSignalLog log(&m);
    m.setLaserImageDefault_SLOT();
    EXPECT_EQ(log.entries, (QStringList{"brightness=0.5", "contrast=0.5", "threshold=0.5", "bw=0", "proportion=true",
                                        "width=100", "height=100", "lineHeight=0.5", "dir=0", "imageDefault"}));
    EXPECT_TRUE(m.isHeightSetLast());
    // The curve is not part of the image defaults.
    EXPECT_EQ(m.getGTV(1), 1.5);

    log.entries.clear();
    m.setLaserGTVDefault_SLOT();
    EXPECT_EQ(log.entries, (QStringList{"gtv=0," + QString::number(10.0 / 255.0), "gtvDefault"}));

    // Nine values, the curve offset first, and no line height.
    log.entries.clear();
    m.emitAllValues();
    EXPECT_EQ(log.entries, (QStringList{"brightness=0.5", "contrast=0.5", "threshold=0.5", "bw=0", "proportion=true",
                                        "width=100", "height=100", "gtv=0," + QString::number(10.0 / 255.0), "dir=0"}));
}

TEST(LaserImageSteps, RasterGridSizes)
{
    const double nan = std::nan("");
    const struct
    {
        double w, h, l;
        QSize grid;
    } cases[] = {
            {100, 50, 0.3, QSize(333, 166)},  {0.2, 10, 0.5, QSize(1, 20)},
            {10, 0.2, 0.5, QSize(20, 1)},     {4, 1, 0.5, QSize(8, 2)},
            {1, 1, 0.001, QSize(1000, 1000)}, {100, 100, 0, QSize()},
            {100, 100, -1, QSize()},          {100, 100, nan, QSize()},
            {nan, 100, 0.5, QSize()}, // beyond the pixel limit, and beyond an int
            {10000, 10000, 0.5, QSize()},     {1e300, 1, 0.001, QSize()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LaserManager::rasterGrid(c.w, c.h, c.l), c.grid) << c.w << " " << c.h << " " << c.l;
}

TEST(LaserImageSteps, GrayConversionTruncatesAndKeepsAlpha)
{
    const struct
    {
        QRgb in;
        int gray;
    } cases[] = {
            {qRgb(255, 255, 255), 255}, {qRgb(0, 0, 0), 0},
            {qRgb(1, 1, 1), 0},         {qRgb(2, 2, 2), 1},
            {qRgb(128, 128, 128), 127}, {qRgb(255, 0, 0), 76},
            {qRgb(0, 255, 0), 149},     {qRgb(0, 0, 255), 29},
            {qRgb(10, 200, 30), 123},   {qRgba(255, 255, 255, 0), 255},
    };
    QImage image(int(std::size(cases)), 1, QImage::Format_ARGB32);
    for (int i = 0; i < image.width(); ++i)
        image.setPixel(i, 0, cases[i].in);
    LaserManager::toGray(image);
    for (int i = 0; i < image.width(); ++i) {
        const QRgb px = image.pixel(i, 0);
        SCOPED_TRACE(i);
        EXPECT_EQ(qBlue(px), cases[i].gray);
        EXPECT_EQ(qGreen(px), cases[i].gray);
        EXPECT_EQ(qRed(px), cases[i].gray);
        EXPECT_EQ(qAlpha(px), qAlpha(cases[i].in));
    }
}

TEST(LaserImageSteps, AdjustmentOfBrightnessContrastAndThreshold)
{
    // With the defaults every gray stays, and the scaled image itself is not changed.
    QVector<int> all(256);
    for (int g = 0; g < 256; ++g)
        all[g] = g;
    const QImage every = grayRow(all);
    const QImage same = LaserManager::adjustImage(every, 0.5, 0.5, IMG_GRAYSCALE, 0.5);
    for (int g = 0; g < 256; ++g)
        ASSERT_EQ(grayAt(same, g, 0), g);

    const struct
    {
        int gray;
        double brightness, contrast;
        ImgColorMode mode;
        double threshold;
        int out;
    } cases[] = {
            // brightness 1 adds 178 before the clamp, 0 takes 178 away
            {50, 1.0, 0.5, IMG_GRAYSCALE, 0.5, 228},
            {100, 1.0, 0.5, IMG_GRAYSCALE, 0.5, 255},
            {200, 0.0, 0.5, IMG_GRAYSCALE, 0.5, 22},
            {100, 0.0, 0.5, IMG_GRAYSCALE, 0.5, 0},
            // contrast 1 doubles, 0 halves the value itself (not its distance from middle gray)
            {100, 0.5, 1.0, IMG_GRAYSCALE, 0.5, 200},
            {200, 0.5, 1.0, IMG_GRAYSCALE, 0.5, 255},
            {100, 0.5, 0.0, IMG_GRAYSCALE, 0.5, 50},
            {201, 0.5, 0.0, IMG_GRAYSCALE, 0.5, 100},
            // brightness 0.75 gives +89, contrast 0.75 a factor 1.4375: (40 + 89) * 1.4375 = 185.4
            {40, 0.75, 0.75, IMG_GRAYSCALE, 0.5, 185},
            // a shift below 0 is clamped before the factor
            {10, 0.25, 1.0, IMG_GRAYSCALE, 0.5, 0},
            // threshold 0.5 gives t = 127: 127 black, 128 white (m > t)
            {127, 0.5, 0.5, IMG_THRESHOLD, 0.5, 0},
            {128, 0.5, 0.5, IMG_THRESHOLD, 0.5, 255},
            // the threshold compares the adjusted value: 100 doubled is over 127
            {100, 0.5, 1.0, IMG_THRESHOLD, 0.5, 255},
            {255, 0.5, 0.5, IMG_THRESHOLD, 1.0, 0},
            {0, 0.5, 0.5, IMG_THRESHOLD, -0.01, 255},
            // a lone pixel whose gray plus error is 127 is white when dithered (f >= t)
            {127, 0.5, 0.5, IMG_DITHERING, 0.5, 255},
            {126, 0.5, 0.5, IMG_DITHERING, 0.5, 0},
            // settings far out of range neither overflow nor wrap
            {100, 1e300, 0.5, IMG_GRAYSCALE, 0.5, 255},
            {100, -1e300, 0.5, IMG_GRAYSCALE, 0.5, 0},
            {100, 0.5, 1e200, IMG_GRAYSCALE, 0.5, 255},
            {255, 0.5, 0.5, IMG_THRESHOLD, 1e300, 0},
            {0, 0.5, 0.5, IMG_DITHERING, -1e300, 255},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.gray << " b" << c.brightness << " c" << c.contrast << " m" << c.mode
                                        << " t" << c.threshold);
        QImage one = grayRow({c.gray});
        one.setPixel(0, 0, qRgba(c.gray, c.gray, c.gray, 77));
        const QImage out = LaserManager::adjustImage(one, c.brightness, c.contrast, c.mode, c.threshold);
        EXPECT_EQ(grayAt(out, 0, 0), c.out);
        EXPECT_EQ(qRed(out.pixel(0, 0)), c.out);
        EXPECT_EQ(qAlpha(out.pixel(0, 0)), 77);
        EXPECT_EQ(grayAt(one, 0, 0), c.gray);
    }
}

TEST(LaserImageSteps, DitheringDiffusesErrorsAndRoundsNegativeCellsDown)
{
    // 3 x 2 of gray 100 at t = 129. The cell (1, 1) collects 6, -35, +9.5625 and +48.125: a
    // negative cell rounds down (-19.4375 to -20), so it ends at 128, under t, and goes black;
    // truncation would give 129 and white. Its error then makes (1, 2) white.
    const QImage flat = grayRow({100, 100, 100}, 2);
    const QImage out = LaserManager::adjustImage(flat, 0.5, 0.5, IMG_DITHERING, 129.5 / 255.0);
    const int want[2][3] = {{0, 255, 0}, {0, 0, 255}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(grayAt(out, x, y), want[y][x]) << x << "," << y;

    // Generated pictures and thresholds against the rule written out cell by cell.
    std::mt19937 rng(4606);
    std::uniform_int_distribution<int> level(0, 255);
    std::uniform_int_distribution<int> side(1, 9);
    for (int round = 0; round < 200; ++round) {
        const int w = side(rng);
        const int h = side(rng);
        const double threshold = level(rng) / 255.0 + 0.001;
        QVector<int> grays(w * h);
        QImage image(w, h, QImage::Format_ARGB32);
        for (int i = 0; i < w * h; ++i) {
            grays[i] = level(rng);
            image.setPixel(i % w, i / w, qRgb(grays[i], grays[i], grays[i]));
        }
        const QVector<int> expect = ditherOracle(grays, w, h, int(threshold * 255.0));
        const QImage dithered = LaserManager::adjustImage(image, 0.5, 0.5, IMG_DITHERING, threshold);
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(grayAt(dithered, i % w, i / w), expect[i]) << "round " << round << " pixel " << i;
    }
}

TEST(LaserImageRoute, LoadUpdateAndSaveRealPictures)
{
    LaserImageDataRoot root;
    LaserManager m;
    LaserSignalLog log(&m);
    m.setLaserProportion_SLOT(false);
    // Red and white side by side, saved as a PNG file.
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(255, 255, 255));
    const QString path = root.dir.filePath(QStringLiteral("two.png"));
    ASSERT_TRUE(picture.save(path, "PNG"));
    log.entries.clear();
    m.loadLaserImage_SLOT(path);
    EXPECT_EQ(log.entries, QStringList{"loaded=true"});
    const QImage source = m.getLoadedImage();
    ASSERT_EQ(source.size(), QSize(2, 1));
    EXPECT_EQ(source.format(), QImage::Format_ARGB32);
    EXPECT_EQ(source.pixel(0, 0), qRgb(76, 76, 76));
    EXPECT_EQ(m.getLaserImgRatio(), 0.5);
    // A load does not rebuild the adjusted image.
    EXPECT_TRUE(m.getLaserImage().isNull());

    // 4 x 1 units at 0.5: an 8 x 2 grid, the picture stretched by nearest pixels.
    m.setLaserWidth_SLOT(4);
    m.setLaserHeight_SLOT(1);
    m.setLaserLineHeight_SLOT(0.5);
    m.setLaserBW_SLOT(IMG_THRESHOLD);
    log.entries.clear();
    m.updateLaserImage_SLOT();
    EXPECT_EQ(log.entries, QStringList{"updated"});
    const QImage adjusted = m.getLaserImage();
    ASSERT_EQ(adjusted.size(), QSize(8, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(grayAt(adjusted, x, y), x < 4 ? 0 : 255) << x << "," << y;
    // Width 100, height 50 at 0.3: 333 x 166.
    m.setLaserWidth_SLOT(100);
    m.setLaserHeight_SLOT(50);
    m.setLaserLineHeight_SLOT(0.3);
    m.updateLaserImage_SLOT();
    EXPECT_EQ(m.getLaserImage().size(), QSize(333, 166));
    // The settings alone change nothing until the next update.
    m.setLaserLineHeight_SLOT(1);
    EXPECT_EQ(m.getLaserImage().size(), QSize(333, 166));

    // The save writes the adjusted image as the power image, creating the tmp folder.
    ASSERT_FALSE(QDir(tmpDir()).exists());
    log.entries.clear();
    EXPECT_TRUE(m.saveLaserImage());
    EXPECT_EQ(log.entries, QStringList{"saved=true"});
    QImage saved(laserImagePath());
    ASSERT_EQ(saved.size(), QSize(333, 166));
    EXPECT_EQ(qBlue(saved.pixel(0, 0)), 0);
    EXPECT_EQ(qBlue(saved.pixel(332, 165)), 255);

    // An empty path changes nothing; an unreadable file leaves no picture, so the update gives
    // an empty image and the save reports false.
    log.entries.clear();
    m.loadLaserImage_SLOT(QString());
    EXPECT_EQ(m.getLoadedImage().size(), QSize(2, 1));
    const QString junk = root.dir.filePath(QStringLiteral("junk.png"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG\r\n\x1a\nnot really");
    file.close();
    m.loadLaserImage_SLOT(junk);
    EXPECT_TRUE(m.getLoadedImage().isNull());
    EXPECT_EQ(m.getLaserImgRatio(), 1.0);
    m.loadLaserImage_SLOT(root.dir.filePath(QStringLiteral("missing.png")));
    m.updateLaserImage_SLOT();
    EXPECT_TRUE(m.getLaserImage().isNull());
    EXPECT_FALSE(m.saveLaserImage());
    EXPECT_EQ(log.entries, (QStringList{"loaded=false", "loaded=false", "loaded=false", "updated", "saved=false"}));

    // A tmp folder that cannot be made (a file in its place) fails the save.
    m.loadLaserImage_SLOT(path);
    m.updateLaserImage_SLOT();
    ASSERT_FALSE(m.getLaserImage().isNull());
    ASSERT_TRUE(QDir(tmpDir()).removeRecursively());
    QFile blocker(tmpDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(m.saveLaserImage());
}

// A picture is read by the rule of outside files on the manager's thread (the engine's, which runs
// the machine): a pipe named .png is never opened (its opening would wait for a writer), /dev/zero
// and a folder neither, and a header announcing 20000 x 20000 pixels is refused before anything is
// decoded. Each refusal is said with the file's name and the reason just before the answer, and
// leaves no picture; the operator's own pictures load beside them.
TEST(LaserImageRoute, PicturesTheRuleRefusesAreSaidAndLeaveNoPicture)
{
    LaserImageDataRoot root;
    LaserManager m;
    m.setLaserProportion_SLOT(false);
    LaserSignalLog log(&m);
    QStringList refusals;
    QObject::connect(&m, &LaserManager::laserImageRefused_SIG, &log, [&](const QString &reason) {
        refusals << reason;
        log.entries << QStringLiteral("refused");
    });
    const testutil::HoldingFiles holding = testutil::makeHoldingFiles(root.dir.path(), QStringLiteral(".png"));
    ASSERT_TRUE(holding.made);
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(QColor(90, 90, 90));
    const QString png = root.dir.filePath(QStringLiteral("job.png"));
    const QString jpeg = root.dir.filePath(QStringLiteral("job.jpg"));
    ASSERT_TRUE(photo.save(png, "PNG") && photo.save(jpeg, "JPG"));
    const QString notRegular = QStringLiteral("It is not a regular file (a folder, a device or a pipe).");
    const struct
    {
        const char *what;
        QString path;
        QString reason; // empty: it loads
    } cases[] = {
            {"a PNG", png, QString()},
            {"a pipe", holding.pipe, notRegular},
            {"a JPEG", jpeg, QString()},
            {"/dev/zero", holding.zero, notRegular},
            {"a folder", holding.folder, notRegular},
            {"a header that lies", holding.liar,
             QStringLiteral("It is a picture of 20000 x 20000 pixels, more than the limit of 67.1 million pixels.")},
    };
    testutil::PipeUnblocker unblocker(holding.pipe);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        log.entries.clear();
        refusals.clear();
        m.loadLaserImage_SLOT(c.path);
        if (c.reason.isEmpty()) {
            EXPECT_EQ(log.entries, QStringList{"loaded=true"});
            EXPECT_EQ(m.getLoadedImage().size(), QSize(300, 200));
            continue;
        }
        EXPECT_EQ(log.entries, (QStringList{"refused", "loaded=false"}));
        EXPECT_EQ(refusals, QStringList{QStringLiteral("The picture %1 was not opened. %2").arg(c.path, c.reason)});
        EXPECT_TRUE(m.getLoadedImage().isNull());
    }
    EXPECT_FALSE(unblocker.unblocked());
}

TEST(LaserImageRoute, KeepAspectLetsTheSizeSetLastLead)
{
    LaserImageDataRoot root;
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    const QString path = root.dir.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(wide.save(path, "PNG"));

    LaserManager m;
    m.setLaserHeight_SLOT(100);
    m.setLaserWidth_SLOT(100);
    LaserSignalLog log(&m);
    m.loadLaserImage_SLOT(path);
    EXPECT_EQ(log.entries, (QStringList{"height=50", "loaded=true"}));
    EXPECT_EQ(m.getHeight(), 50.0);
    EXPECT_TRUE(m.isHeightSetLast());
    // The second load finds the width already 50 / 0.5.
    log.entries.clear();
    m.loadLaserImage_SLOT(path);
    EXPECT_EQ(log.entries, QStringList{"loaded=true"});
    EXPECT_EQ(m.getWidth(), 100.0);

    // The height set last leads: the width follows, and then counts as set last.
    m.setLaserHeight_SLOT(30);
    log.entries.clear();
    m.loadLaserImage_SLOT(path);
    EXPECT_EQ(log.entries, (QStringList{"width=60", "loaded=true"}));
    EXPECT_FALSE(m.isHeightSetLast());
    // A follower under the floor of 1 is raised to it.
    QImage tall(2, 300, QImage::Format_RGB32);
    tall.fill(Qt::black);
    const QString tallPath = root.dir.filePath(QStringLiteral("tall.png"));
    ASSERT_TRUE(tall.save(tallPath, "PNG"));
    m.setLaserHeight_SLOT(100);
    m.loadLaserImage_SLOT(tallPath);
    EXPECT_EQ(m.getWidth(), 1.0);

    // Without keep-aspect the sizes stay.
    m.setLaserProportion_SLOT(false);
    m.setLaserWidth_SLOT(100);
    m.setLaserHeight_SLOT(100);
    log.entries.clear();
    m.loadLaserImage_SLOT(path);
    EXPECT_EQ(log.entries, QStringList{"loaded=true"});
    EXPECT_EQ(m.getHeight(), 100.0);
}

TEST(LaserImageConfig, WrittenNodeReadsBackWithItsTextRules)
{
    LaserManager written;
    std::unique_ptr<ConfigList> node(written.getConfig());
    EXPECT_EQ(node->getName(), QStringLiteral("laserManager"));
    EXPECT_TRUE(node->getValue().isEmpty());
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i)
        names << node->getChild(i)->getName();
    EXPECT_EQ(names, (QStringList{"brightness", "contrast", "bwThreshold", "bw", "proportion", "width", "height",
                                  "lineHeight", "gtv", "dir"}));
    EXPECT_EQ(childValue(node.get(), "bw"), QStringLiteral("grayscale"));
    EXPECT_EQ(childValue(node.get(), "proportion"), QStringLiteral("true"));
    EXPECT_EQ(childValue(node.get(), "lineHeight"), QStringLiteral("0.2"));
    EXPECT_EQ(childValue(node.get(), "dir"), QStringLiteral("horizontal"));
    const ConfigList *gtv = node->findChild(QStringLiteral("gtv"));
    ASSERT_NE(gtv, nullptr);
    EXPECT_EQ(childValue(gtv, "gtv_0"), QStringLiteral("0.0392157"));
    EXPECT_EQ(childValue(gtv, "gtv_1"), QStringLiteral("0"));

    // Read back: six significant digits, not 10/255; every applied key announced in order.
    LaserManager read;
    read.setLaserLineHeight_SLOT(3);
    ConfigList root(QStringLiteral("Engine"));
    root.addChild(written.getConfig());
    LaserSignalLog log(&read);
    read.setConfig(&root);
    EXPECT_EQ(read.getGTV(0), 0.0392157);
    EXPECT_EQ(read.getLineHeight(), 0.2);
    EXPECT_TRUE(read.isHeightSetLast()); // the height key comes after the width key
    EXPECT_EQ(log.entries, (QStringList{"brightness=0.5", "contrast=0.5", "threshold=0.5", "bw=0", "proportion=true",
                                        "width=100", "height=100", "lineHeight=0.2", "gtv=0,0.0392157", "dir=0"}));

    // The words: only the exact lower-case ones, anything else is the last choice.
    const struct
    {
        const char *bw, *dir, *proportion;
        ImgColorMode mode;
        RasterOrientation orientation;
        bool keep;
    } words[] = {
            {"grayscale", "horizontal", "true", IMG_GRAYSCALE, RASTER_HORIZONTAL, true},
            {"threshold", "vertical", "false", IMG_THRESHOLD, RASTER_VERTICAL, false},
            {"dithering", "vertical", "true", IMG_DITHERING, RASTER_VERTICAL, true},
            {"Dithering", "Horizontal", "True", IMG_DITHERING, RASTER_VERTICAL, false},
            {"Grayscale", "", "1", IMG_DITHERING, RASTER_VERTICAL, false},
    };
    for (const auto &w : words) {
        SCOPED_TRACE(w.bw);
        LaserManager m;
        auto tree = laserNode({{"bw", w.bw}, {"dir", w.dir}, {"proportion", w.proportion}});
        m.setConfig(tree.get());
        EXPECT_EQ(m.getColorMode(), w.mode);
        EXPECT_EQ(m.getRasterOrientation(), w.orientation);
        EXPECT_EQ(m.getProportion(), w.keep);
    }
}

TEST(LaserImageConfig, DamagedKeysAreSkippedOneByOne)
{
    const struct
    {
        const char *name;
        QList<QPair<QString, QString>> keys;
        QStringList announced;
    } cases[] = {
            {"a width that is no number",
             {{"width", "abc"}, {"height", "20"}, {"lineHeight", "0"}},
             {"height=20", "lineHeight=0.001"}},
            {"infinite and NaN numbers",
             {{"brightness", "inf"}, {"contrast", "nan"}, {"bwThreshold", " 0.25 "}},
             {"threshold=0.25"}},
            {"a curve without its offset", {{"gtv/gtv_0", "0.1"}, {"width", "0.5"}}, {"width=1"}},
            {"a curve with a bad number", {{"gtv/gtv_0", "0.1"}, {"gtv/gtv_1", "x"}}, {}},
            {"a whole curve", {{"gtv/gtv_1", "2"}, {"gtv/gtv_0", "0.5"}}, {"gtv=2,0.5"}},
            {"no keys", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LaserManager m;
        LaserSignalLog log(&m);
        auto tree = laserNode(c.keys);
        m.setConfig(tree.get());
        EXPECT_EQ(log.entries, c.announced);
        EXPECT_EQ(m.getWidth(), c.keys.contains({"width", "0.5"}) ? 1.0 : 100.0);
    }
    // A tree without the node leaves everything as it was and says nothing.
    LaserManager m;
    LaserSignalLog log(&m);
    ConfigList other(QStringLiteral("Engine"));
    other.addChild(new ConfigList(QStringLiteral("params")));
    m.setConfig(&other);
    m.setConfig(nullptr);
    EXPECT_TRUE(log.entries.isEmpty());
}

/*
 * Holds the settings of a laser raster job and turns a picture into laser power and G-code. A
 * picture is loaded and grayed, then updateLaserImage_SLOT scales it to one pixel per raster cell
 * and adjusts it, and saveLaserImage writes the result to disk. loadPowerMap reads that file back
 * into a map, from which getLaserVolt answers the power at a position, so saving has to come
 * before loading. writeLaserGCode writes the matching back-and-forth moves from the same size and
 * line height. The settings slots announce the value in force, whether or not they accepted the
 * new one.
 */
#include "lasercam/lasermanager.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include "base/boundedfile.h"
#include "base/segmenttype.h"
#include "config/configlist.h"
#include "config/datapaths.h"
#include "lasercam/lasercamlog.h"
#include "params/params.h"
#include "segments/pathsegment.h"
#include "segments/plannerrecords.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Lets the two enums travel as arguments of queued signals. Registering again is harmless, so each
// constructor call may repeat it.
void registerLaserMetaTypes()
{
    qRegisterMetaType<ImgColorMode>("ImgColorMode");
    qRegisterMetaType<RasterOrientation>("RasterOrientation");
}

LaserManager::LaserManager(QObject *parent) : QObjectConf(parent)
{
    LaserManager::setDefaultConfigName();
    setObjectName(m_configName);
    registerLaserMetaTypes();
    // The defaults with their announcements (nobody listens yet), then the finer line of a new
    // manager, with the width as the size set last.
    setLaserImageDefault_SLOT();
    setLaserGTVDefault_SLOT();
    // The defaults above left 0.5 here and, by setting the height after the width, m_heightSetLast
    // true. Both are overwritten directly, without a signal.
    m_lineHeight = 0.2;
    m_heightSetLast = false;
}

LaserManager::~LaserManager() = default;

void LaserManager::setDefaultConfigName()
{
    m_configName = QStringLiteral("laserManager");
}

namespace {

QString laserConfigNumber(double v)
{
    // Six significant digits: the default slope 10/255 is stored as 0.0392157. Black then gives
    // 10.0000035, which the cap at 10 in the output methods absorbs.
    return QString::number(v, 'g', 6);
}

// The first direct child of that name (never the node itself).
const ConfigList *laserConfigKey(const ConfigList *node, const QString &name)
{
    // Nested keys are not seen from the outer node, so gtv_0 has to be looked up on the gtv node.
    // Of duplicates the first counts.
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->getChild(i)->getName() == name)
            return node->getChild(i);
    }
    return nullptr;
}

// A key's finite number; false (logged) when the text is no finite number.
bool laserConfigValue(const ConfigList *key, double *value)
{
    bool ok = false;
    const double v = key->getValue().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        qCWarning(lcLasercam).noquote() << "laser setting" << key->getName()
                                        << "in the profile is no number:" << key->getValue() << "- kept as it was";
        return false;
    }
    *value = v;
    return true;
}

// A product of the adjustment as an int, truncated toward zero; held far beyond any gray so a
// huge setting cannot overflow the conversion.
int laserTruncated(double v)
{
    // Clamping would pass NaN through, and converting NaN to int is undefined.
    if (std::isnan(v))
        return 0;
    return int(std::clamp(v, -1e9, 1e9));
}

inline int laserGrayOf(QRgb px)
{
    // Reads the lowest (blue) byte, which is the gray only once toGray or laserWithGray has made
    // the three colour bytes equal.
    return int(px & 0xffu);
}

inline QRgb laserWithGray(QRgb px, int gray)
{
    // The alpha byte is kept. The gray has to be within 0 to 255, or its bits would spill into the
    // neighbouring channels.
    const auto g = QRgb(gray);
    return (px & 0xff000000u) | (g << 16) | (g << 8) | g;
}

// Adds a share of a diffused error to a cell: a negative cell rounds down, any other truncates
// toward zero.
inline void laserAddShare(qint32 &cell, double share)
{
    // The sign of the cell before the addition decides, not that of the sum: -3 plus 1.4 becomes
    // -2, while 3 minus 4.4 becomes -1.
    const double sum = double(cell) + share;
    cell = qint32(cell < 0 ? std::floor(sum) : std::trunc(sum));
}

} // namespace

void LaserManager::emitAllValues()
{
    Q_EMIT laserBrightnessChanged_SIG(m_brightness);
    Q_EMIT laserContrastChanged_SIG(m_contrast);
    Q_EMIT laserBWThresholdChanged_SIG(m_bwThreshold);
    Q_EMIT laserBWChanged_SIG(m_colorMode.load());
    Q_EMIT laserProportionChanged_SIG(m_proportion);
    Q_EMIT laserWidthChanged_SIG(m_width);
    Q_EMIT laserHeightChanged_SIG(m_height);
    // The signal carries the offset first and the slope second, the reverse of the order in m_gtv.
    Q_EMIT laserGTVChanged_SIG(m_gtv[1], m_gtv[0]);
    Q_EMIT laserDirChanged_SIG(m_orientation.load());
}

// The keys and words written here are the ones setConfig looks for, so the two have to change
// together. The tree is new on each call and is not kept here.
ConfigList *LaserManager::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    node->addChild(new ConfigList(QStringLiteral("brightness"), laserConfigNumber(m_brightness)));
    node->addChild(new ConfigList(QStringLiteral("contrast"), laserConfigNumber(m_contrast)));
    node->addChild(new ConfigList(QStringLiteral("bwThreshold"), laserConfigNumber(m_bwThreshold)));
    // Anything but the first two modes is written as dithering, just as setConfig reads an unknown
    // word as dithering.
    const char *bw = m_colorMode == IMG_GRAYSCALE   ? "grayscale"
                     : m_colorMode == IMG_THRESHOLD ? "threshold"
                                                    : "dithering";
    node->addChild(new ConfigList(QStringLiteral("bw"), QLatin1String(bw)));
    node->addChild(new ConfigList(QStringLiteral("proportion"),
                                  m_proportion ? QStringLiteral("true") : QStringLiteral("false")));
    node->addChild(new ConfigList(QStringLiteral("width"), laserConfigNumber(m_width)));
    node->addChild(new ConfigList(QStringLiteral("height"), laserConfigNumber(m_height)));
    node->addChild(new ConfigList(QStringLiteral("lineHeight"), laserConfigNumber(m_lineHeight)));
    auto *gtv = new ConfigList(QStringLiteral("gtv"), QString());
    gtv->addChild(new ConfigList(QStringLiteral("gtv_0"), laserConfigNumber(m_gtv[0])));
    gtv->addChild(new ConfigList(QStringLiteral("gtv_1"), laserConfigNumber(m_gtv[1])));
    node->addChild(gtv);
    node->addChild(new ConfigList(QStringLiteral("dir"), m_orientation == RASTER_HORIZONTAL
                                                                 ? QStringLiteral("horizontal")
                                                                 : QStringLiteral("vertical")));
    return node;
}

void LaserManager::setConfig(ConfigList *config)
{
    if (!config)
        return;
    const ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    // Each key as its setter takes it, in this order; one that does not read is skipped.
    double v = 0.0;
    if (const ConfigList *key = laserConfigKey(node, QStringLiteral("brightness")); key && laserConfigValue(key, &v))
        setLaserBrightness_SLOT(v);
    if (const ConfigList *key = laserConfigKey(node, QStringLiteral("contrast")); key && laserConfigValue(key, &v))
        setLaserContrast_SLOT(v);
    if (const ConfigList *key = laserConfigKey(node, QStringLiteral("bwThreshold")); key && laserConfigValue(key, &v))
        setLaserBWThreshold_SLOT(v);
    if (const ConfigList *key = laserConfigKey(node, QStringLiteral("bw"))) {
        const QString text = key->getValue().trimmed();
        setLaserBW_SLOT(text == QLatin1String("grayscale")   ? IMG_GRAYSCALE
                        : text == QLatin1String("threshold") ? IMG_THRESHOLD
                                                             : IMG_DITHERING);
    }
    if (const ConfigList *key = laserConfigKey(node, QStringLiteral("proportion")))
        setLaserProportion_SLOT(key->getValue().trimmed() == QLatin1String("true"));
    if (const ConfigList *key = laserConfigKey(node, QStringLiteral("width")); key && laserConfigValue(key, &v))
        setLaserWidth_SLOT(v);
    // Applied after the width, so a profile with both sizes leaves the height as the one set last,
    // and keepAspect then derives the width from it.
    if (const ConfigList *key = laserConfigKey(node, QStringLiteral("height")); key && laserConfigValue(key, &v))
        setLaserHeight_SLOT(v);
    if (const ConfigList *key = laserConfigKey(node, QStringLiteral("lineHeight")); key && laserConfigValue(key, &v))
        setLaserLineHeight_SLOT(v);
    // Slope and offset are taken together or not at all, so a damaged entry cannot mix an old
    // slope with a new offset.
    if (const ConfigList *gtv = laserConfigKey(node, QStringLiteral("gtv"))) {
        const ConfigList *gain = laserConfigKey(gtv, QStringLiteral("gtv_0"));
        const ConfigList *offset = laserConfigKey(gtv, QStringLiteral("gtv_1"));
        double g = 0.0;
        double o = 0.0;
        if (gain && offset && laserConfigValue(gain, &g) && laserConfigValue(offset, &o))
            setLaserGTV_SLOT(o, g);
        else
            qCWarning(lcLasercam) << "laser power curve in the profile is damaged; the current one is kept";
    }
    // Any word other than "horizontal" selects vertical.
    if (const ConfigList *key = laserConfigKey(node, QStringLiteral("dir")))
        setLaserDir_SLOT(key->getValue().trimmed() == QLatin1String("horizontal") ? RASTER_HORIZONTAL
                                                                                  : RASTER_VERTICAL);
}

double LaserManager::getGTV(int index) const
{
    // Index 0 is the slope per gray step and 1 the offset; any other index gives 0 instead of
    // reading past the array.
    return index == 0 || index == 1 ? m_gtv[index].load() : 0.0;
}

double LaserManager::getLaserImgRatio() const
{
    // The lock keeps the picture from being exchanged between reading its height and its width.
    // The ratio is height over width, 0.5 for 400 x 200 pixels, and 1.0 when there is no picture.
    QMutexLocker lock(&m_imageMutex);
    if (m_loadedImage.isNull() || m_loadedImage.width() <= 0)
        return 1.0;
    return double(m_loadedImage.height()) / double(m_loadedImage.width());
}

// Power for a job position taken from the image in memory and the current settings, whereas
// getLaserVolt uses the map loaded from disk.
double LaserManager::getLaserOutputAt(double x, double y) const
{
    // Comparisons written so that NaN lands outside.
    if (!(x > 0.0 && x < m_width && y > 0.0 && y < m_height) || !(m_lineHeight > 0.0))
        return 0.0;
    const QImage image = getLaserImage();
    if (image.isNull())
        return 0.0;
    const double column = std::floor(x / m_lineHeight);
    // Job Y points up and image rows count down. With 200 rows of 0.5, y = 0.25 falls in row 199
    // at the bottom and y = 99.75 in row 0.
    const double row = double(image.height()) - std::ceil(y / m_lineHeight);
    if (!(column >= 0.0 && column < image.width() && row >= 0.0 && row < image.height()))
        return 0.0;
    const int gray = laserGrayOf(image.pixel(int(column), int(row)));
    // Darker means more power: with the default curve black gives 10 and white 0. The result is
    // held between 0 and 10, and NaN becomes 0.
    const double out = (255.0 - gray) * m_gtv[0] + m_gtv[1];
    if (!(out > 0.0))
        return 0.0;
    return std::min(out, 10.0);
}

void LaserManager::toGray(QImage &image)
{
    // The loop reads each scan line as 32-bit pixels, so any other format has to be converted
    // first.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    for (int row = 0; row < image.height(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int col = 0; col < w; ++col) {
            // The weights add up to 1, so the gray stays within a byte; pure red gives 76.245,
            // stored as 76. Alpha is left alone.
            const QRgb px = line[col];
            // Green and red first, then blue, in double precision; truncated.
            const double sum = double(qGreen(px)) * 0.587 + double(qRed(px)) * 0.299;
            line[col] = laserWithGray(px, int(sum + double(qBlue(px)) * 0.114));
        }
    }
}

// Cells of a job at one pixel per line height: 100 x 50 at 0.5 gives 200 x 100. A partial cell is
// dropped, but each side keeps at least one. An empty size tells the caller that there is no
// usable grid.
QSize LaserManager::rasterGrid(double width, double height, double lineHeight)
{
    if (!(lineHeight > 0.0) || std::isnan(width) || std::isnan(height))
        return QSize();
    const double w = std::trunc(std::max(width / lineHeight, 1.0));
    const double h = std::trunc(std::max(height / lineHeight, 1.0));
    // Beyond the pixel limit (or an int) there is no grid to hold.
    if (!(w * h <= double(kMaxImagePixels)))
        return QSize();
    // Both sides are at least 1, so the limit on the product also bounds each side.
    return QSize(int(w), int(h));
}

// The contrast factor scales the brightness-shifted value itself. Threshold mode makes black and
// white by m > t; dithering diffuses each pixel's error to its right and lower neighbours
// (7/16, 1/16, 5/16, 3/16) and compares gray plus error by f >= t.
QImage LaserManager::adjustImage(const QImage &scaled, double brightness, double contrast, ImgColorMode mode,
                                 double bwThreshold)
{
    if (scaled.isNull())
        return QImage();
    // Its own copy: writing the pixels below detaches it from the caller's image.
    QImage out = scaled.convertToFormat(QImage::Format_ARGB32);
    // Brightness 0.5 shifts nothing; 1.0 shifts by 178 and 0.0 by -178, since 178.5 is truncated.
    const int b = laserTruncated((brightness - 0.5) * 357.0);
    // The default 0.5 gives 127, so in threshold mode a gray of 127 turns black and 128 white.
    const int t = laserTruncated(bwThreshold * 255.0);
    // Contrast 0.5 gives a factor of exactly 1, 0.0 gives 0.5 and 1.0 gives 2. Default brightness
    // and contrast therefore leave the grays unchanged.
    const double k = contrast * contrast + 0.5 * contrast + 0.5;
    const int w = out.width();
    const int h = out.height();
    for (int row = 0; row < h; ++row) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(row));
        for (int col = 0; col < w; ++col) {
            // Held to a byte before the contrast is applied, so what the brightness shift cuts off
            // is not brought back by a low contrast.
            const int v = std::clamp(laserGrayOf(line[col]) + b, 0, 255);
            const int m = std::clamp(laserTruncated(double(v) * k), 0, 255);
            const int gray = mode == IMG_THRESHOLD ? (m > t ? 255 : 0) : m;
            line[col] = laserWithGray(line[col], gray);
        }
    }
    if (mode != IMG_DITHERING)
        return out;
    // One cell per pixel for the error carried forward. The size is multiplied as size_t so that a
    // large picture does not overflow an int.
    std::vector<qint32> error(size_t(w) * size_t(h), 0);
    for (int i = 0; i < h; ++i) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(i));
        qint32 *here = error.data() + size_t(i) * size_t(w);
        qint32 *below = i + 1 < h ? here + w : nullptr;
        for (int j = 0; j < w; ++j) {
            // Gray 100 with no carried error and t = 127 turns black and leaves e = 100: 43 goes
            // right, 6 below right, 31 below and 18 below left. Gray 200 turns white and passes on
            // -55 in the same shares.
            const int f = laserGrayOf(line[j]) + here[j];
            int e = f;
            if (f >= t) {
                line[j] = laserWithGray(line[j], 255);
                e = f - 255;
            } else {
                line[j] = laserWithGray(line[j], 0);
            }
            // Shares that would leave the picture are dropped. Without this check the last column
            // would write into the first cell of a following row, or past the buffer.
            const bool lastColumn = j + 1 == w;
            if (!lastColumn)
                laserAddShare(here[j + 1], e * 7 / 16.0);
            if (below) {
                if (!lastColumn)
                    laserAddShare(below[j + 1], e * 1 / 16.0);
                laserAddShare(below[j], e * 5 / 16.0);
                if (j > 0)
                    laserAddShare(below[j - 1], e * 3 / 16.0);
            }
        }
    }
    return out;
}

// Sets the job size without signals and without touching m_heightSetLast. A value out of range is
// ignored here, while the slots raise it to their minimum.
void LaserManager::setJobSize(double width, double height, double lineHeight)
{
    if (std::isfinite(width) && width >= 1.0)
        m_width = width;
    if (std::isfinite(height) && height >= 1.0)
        m_height = height;
    if (std::isfinite(lineHeight) && lineHeight > 0.0)
        m_lineHeight = lineHeight;
}

void LaserManager::setGTV(double point0, double point1)
{
    // Slope (point0) and offset (point1) are accepted only as a pair.
    if (std::isfinite(point0) && std::isfinite(point1)) {
        m_gtv[0] = point0;
        m_gtv[1] = point1;
    }
}

// The signal goes out even when the value is refused, so a control showing the refused number is
// set back to the one in force. The other numeric setters follow the same pattern.
void LaserManager::setLaserBrightness_SLOT(double v)
{
    if (std::isfinite(v))
        m_brightness = v;
    Q_EMIT laserBrightnessChanged_SIG(m_brightness);
}

void LaserManager::setLaserContrast_SLOT(double v)
{
    if (std::isfinite(v))
        m_contrast = v;
    Q_EMIT laserContrastChanged_SIG(m_contrast);
}

void LaserManager::setLaserBWThreshold_SLOT(double v)
{
    if (std::isfinite(v))
        m_bwThreshold = v;
    Q_EMIT laserBWThresholdChanged_SIG(m_bwThreshold);
}

void LaserManager::setLaserBW_SLOT(ImgColorMode mode)
{
    // Keeps out numbers cast to the enum that name no mode; the test relies on the threshold mode
    // lying between these two.
    if (mode >= IMG_GRAYSCALE && mode <= IMG_DITHERING)
        m_colorMode = mode;
    Q_EMIT laserBWChanged_SIG(m_colorMode.load());
}

void LaserManager::setLaserProportion_SLOT(bool keep)
{
    // Only stores the choice; the size is fitted when the next picture is loaded.
    m_proportion = keep;
    Q_EMIT laserProportionChanged_SIG(keep);
}

void LaserManager::setLaserWidth_SLOT(double v)
{
    if (std::isfinite(v)) {
        // Records which side was set last, for keepAspect. The other side is not changed here.
        m_heightSetLast = false;
        m_width = std::max(v, 1.0);
    }
    Q_EMIT laserWidthChanged_SIG(m_width);
}

void LaserManager::setLaserHeight_SLOT(double v)
{
    if (std::isfinite(v)) {
        m_heightSetLast = true;
        m_height = std::max(v, 1.0);
    }
    Q_EMIT laserHeightChanged_SIG(m_height);
}

void LaserManager::setLaserLineHeight_SLOT(double v)
{
    // The minimum keeps the divisions by the line height away from zero.
    if (std::isfinite(v))
        m_lineHeight = std::max(v, 0.001);
    Q_EMIT laserLineHeightChanged_SIG(m_lineHeight);
}

void LaserManager::setLaserDir_SLOT(RasterOrientation orientation)
{
    if (orientation == RASTER_HORIZONTAL || orientation == RASTER_VERTICAL)
        m_orientation = orientation;
    Q_EMIT laserDirChanged_SIG(m_orientation.load());
}

void LaserManager::setLaserGTV_SLOT(double offset, double slope)
{
    // This slot takes the offset first, setGTV the slope first, hence the swap.
    setGTV(slope, offset);
    Q_EMIT laserGTVChanged_SIG(m_gtv[1], m_gtv[0]);
}

void LaserManager::setLaserGTVDefault_SLOT()
{
    // Spreads the 255 gray steps over the full output range: black gives 10, white 0.
    setLaserGTV_SLOT(0.0, 10.0 / 255.0);
    Q_EMIT laserGTVDefaultIsSet_SIG();
}

// Goes through the slots so that each value is announced before the closing signal. The power
// curve is not part of it; setLaserGTVDefault_SLOT resets that.
void LaserManager::setLaserImageDefault_SLOT()
{
    setLaserBrightness_SLOT(0.5);
    setLaserContrast_SLOT(0.5);
    setLaserBWThreshold_SLOT(0.5);
    setLaserBW_SLOT(IMG_GRAYSCALE);
    setLaserProportion_SLOT(true);
    setLaserWidth_SLOT(100.0);
    setLaserHeight_SLOT(100.0);
    setLaserLineHeight_SLOT(0.5);
    setLaserDir_SLOT(RASTER_HORIZONTAL);
    Q_EMIT laserImageDefaultIsSet_SIG();
}

void LaserManager::loadLaserImage_SLOT(QString filePath)
{
    // An empty path reports failure but returns before the clearing below, so the earlier picture
    // stays.
    if (filePath.isEmpty()) {
        Q_EMIT laserImageLoaded_SIG(false);
        return;
    }
    // A failed read leaves no picture behind.
    setLoadedImage(QImage());
    // The operator's own picture, held to its own limit (not to a screen's): never opened unless
    // it is a regular file (a pipe would keep this thread, which runs the machine, waiting for a
    // writer), and decoded only once its header's size is within the limit.
    const boundedfile::Picture picture
            = boundedfile::readPicture(filePath, boundedfile::kMaxPictureFileBytes, kMaxImagePixels);
    if (!picture.ok()) {
        const QString reason = tr("The picture %1 was not opened. %2")
                                       .arg(QDir::toNativeSeparators(filePath), boundedfile::reasonText(picture));
        qCWarning(lcLasercam).noquote() << reason;
        Q_EMIT laserImageRefused_SIG(reason);
        Q_EMIT laserImageLoaded_SIG(false);
        return;
    }
    QImage image = picture.image.convertToFormat(QImage::Format_ARGB32);
    toGray(image);
    setLoadedImage(image);
    // Comes after the new picture is stored, because keepAspect reads its ratio, and before the
    // signal, so that listeners find the fitted size.
    if (m_proportion)
        keepAspect();
    Q_EMIT laserImageLoaded_SIG(true);
}

// Fits the side not set last to the picture: width 100 with a 400 x 200 picture gives height 50.
// The tolerance avoids a change and a signal for mere rounding differences. The ratio cannot be
// zero, since a picture that is not null has at least one row.
void LaserManager::keepAspect()
{
    const double ratio = getLaserImgRatio();
    if (!m_heightSetLast) {
        const double h = m_width * ratio;
        if (std::fabs(h - m_height) > 1e-5)
            setLaserHeight_SLOT(h);
    } else {
        const double w = m_height / ratio;
        if (std::fabs(w - m_width) > 1e-5)
            setLaserWidth_SLOT(w);
    }
}

void LaserManager::updateLaserImage_SLOT()
{
    const QImage source = getLoadedImage();
    // Stays null when there is no picture or the grid is too large. That null image is stored too
    // and the signal still goes out, so no stale image remains and listeners have to check for
    // null.
    QImage adjusted;
    if (!source.isNull()) {
        const QSize grid = rasterGrid(m_width, m_height, m_lineHeight);
        if (grid.isEmpty()) {
            qCWarning(lcLasercam) << "laser raster grid of" << m_width.load() << "x" << m_height.load() << "at"
                                  << m_lineHeight.load() << "is larger than" << kMaxImagePixels << "pixels";
        } else {
            // Nearest pixels, the picture's shape ignored.
            const QImage scaled = source.scaled(grid, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            adjusted = adjustImage(scaled, m_brightness, m_contrast, m_colorMode, m_bwThreshold);
        }
    }
    setPreparedImage(adjusted);
    Q_EMIT laserImageUpdated_SIG();
}

bool LaserManager::saveLaserImage()
{
    const QString path = laserImagePath();
    const QImage image = getLaserImage();
    bool ok = QDir().mkpath(tmpDir()) && !image.isNull();
    if (ok) {
        // QSaveFile replaces the target only on commit, so a failed save leaves the previous power
        // image intact. PNG is lossless, which keeps the gray values exact for loadPowerMap.
        QSaveFile file(path);
        ok = file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
    }
    Q_EMIT laserImageSaved_SIG(ok);
    return ok;
}

// Builds the job for width w, height h, line height l and run-up d. The lines run through the
// middle of the cells and reach d beyond the picture at both ends, where getLaserVolt gives no
// power, so the speed changes happen outside the image.
QByteArray LaserManager::laserJobText(double w, double h, double l, RasterOrientation dir, double d)
{
    const auto n = [](double v) {
        return QByteArray::number(v, 'f', 6);
    };
    QByteArray out("G90\r\n");
    // A line height of zero or less would keep the loops below from ending; such input gives a
    // program without moves.
    if (!(l > 0.0) || !std::isfinite(w) || !std::isfinite(h) || !std::isfinite(l) || !std::isfinite(d)) {
        out += "M30";
        return out;
    }
    bool forward = true; // left to right, or top to bottom
    if (dir == RASTER_HORIZONTAL) {
        bool any = false;
        // From the top down, turning round after each line. With w = 10, h = 1, l = 0.5 and d = 2,
        // the line at y = 0.75 runs from X-2 to X12 and the one at 0.25 back from X12 to X-2.
        for (double y = h - l / 2.0; y > 0.0; y -= l) {
            if (forward)
                out += "G0X" + n(-d) + "Y" + n(y) + "Z0\r\nG1X" + n(w + d) + "Y" + n(y) + "Z0\r\n";
            else
                out += "G0X" + n(w + d) + "Y" + n(y) + "Z0\r\nG1X" + n(-d) + "Y" + n(y) + "Z0\r\n";
            forward = !forward;
            any = true;
        }
        // forward has already been flipped for a next line, so false means the last one ended on
        // the right. The closing move goes one line height further the same way, to X-2.5 in the
        // example above.
        const bool lastRight = !any || !forward;
        out += "G1X" + (lastRight ? n(w + d + l) : n(-d - l)) + "\r\n";
    } else {
        bool any = false;
        // Columns go from left to right, the first one from top to bottom.
        for (double x = l / 2.0; x < w; x += l) {
            if (forward)
                out += "G0X" + n(x) + "Y" + n(h + d) + "Z0\r\nG1X" + n(x) + "Y" + n(-d) + "Z0\r\n";
            else
                out += "G0X" + n(x) + "Y" + n(-d) + "Z0\r\nG1X" + n(x) + "Y" + n(h + d) + "Z0\r\n";
            forward = !forward;
            any = true;
        }
        const bool lastDown = !any || !forward;
        out += "G1Y" + (lastDown ? n(-d - l) : n(h + d + l)) + "\r\n";
    }
    out += "M30";
    return out;
}

// Finds the distance needed to reach the feed by planning one straight X move from standstill and
// adding up its first four phases. *runUp is written only on success.
bool LaserManager::laserRunUp(Params *params, const MaxMotionValues &limits, double feed, double *runUp)
{
    Q_UNUSED(params);
    if (!(feed > 0.0) || !std::isfinite(feed))
        return false;
    PathSegment seg(TP_STRAIGHT_FEED);
    // Far longer than a real line, so that the length does not limit the speed reached.
    const double len = 1000000.0;
    seg.setMaxMotionValues(limits);
    seg.setStartPos(Vector6());
    seg.setEndPos(Vector6(len, 0.0, 0.0, 0.0, 0.0, 0.0));
    seg.setFeed(feed);
    seg.setLen(len);
    seg.setOrigLen(len);
    GeomBlock g = GeomBlock::Zero();
    g(0, 0) = 1.0;
    seg.setGeomBlock(g);
    seg.setStartCut(0.0);
    seg.setEndCut(0.0);
    seg.setSMax(len);
    seg.init(1.0, false, 0.0);
    if (seg.planPhases(0.0, feed, 0.0, 1).failed)
        return false;
    double d = 0.0;
    for (int i = 0; i < 4; ++i)
        d += seg.getPhaseDist(i);
    if (!std::isfinite(d) || d < 0.0)
        return false;
    *runUp = d;
    return true;
}

bool LaserManager::writeLaserGCode(Params *params, const MaxMotionValues &limits, const QString &path, QByteArray *text)
{
    // Opened (and emptied) before the planning, so a failed plan leaves an empty file.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The run-up is planned in native units at the feed the job runs at (F is in the program's
    // units) and written in the program's units, as the job's other lengths are.
    const double feed = params ? PathSegment::nativeFeed(params->getFeedrate(), params) / 60.0 : 0.0;
    double d = 0.0;
    if (!laserRunUp(params, limits, feed, &d))
        return false;
    if (params)
        d = params->toCurrentUnits(d);
    const QByteArray job = laserJobText(m_width, m_height, m_lineHeight, m_orientation, d);
    // A short write or a failed flush, as on a full disk, counts as failure, and *text is then
    // left untouched.
    if (file.write(job) != job.size() || !file.flush())
        return false;
    if (text)
        *text = job;
    return true;
}

// Replaces the map only at the very end, so after a failed read getLaserVolt goes on with the
// previous one.
bool LaserManager::loadPowerMap()
{
    // The program's own power image, in the data root's temporary folder: read by the same rule.
    const boundedfile::Picture picture
            = boundedfile::readPicture(laserImagePath(), boundedfile::kMaxPictureFileBytes, kMaxImagePixels);
    if (!picture.ok()) {
        qCWarning(lcLasercam).noquote() << "laser power image" << laserImagePath()
                                        << "not read:" << boundedfile::reasonText(picture);
        return false;
    }
    // The gray sits in the lowest byte of each 32-bit pixel (all three colour bytes are equal in
    // a saved power image).
    const QImage argb = picture.image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull())
        return false;
    auto map = std::make_shared<PowerMap>();
    map->width = argb.width();
    map->height = argb.height();
    map->bytes.resize(map->width * map->height);
    char *bytes = map->bytes.data();
    for (int row = 0; row < map->height; ++row) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(row));
        for (int col = 0; col < map->width; ++col)
            *bytes++ = char(line[col] & 0xffu);
    }
    // The geometry is frozen with the pixels, so later changes of size or line height do not shift
    // a loaded map. The settings therefore have to be those the image was made with when this
    // runs.
    map->jobWidth = m_width;
    map->jobHeight = m_height;
    map->lineHeight = m_lineHeight;
    // The map is filled while still private and then published in one atomic step, so a reader on
    // another thread sees either the old map or the complete new one.
    std::atomic_store(&m_powerMap, std::shared_ptr<const PowerMap>(std::move(map)));
    return true;
}

double LaserManager::getLaserVolt(double x, double y) const
{
    // This copy of the pointer keeps the map alive for the whole call, even if loadPowerMap
    // publishes another meanwhile.
    const std::shared_ptr<const PowerMap> map = std::atomic_load(&m_powerMap);
    if (!map)
        return 0.0;
    const double l = map->lineHeight;
    // Written so that NaN lands outside.
    if (!(x > 0.0 && y > 0.0 && x < map->jobWidth && y < map->jobHeight) || !(l > 0.0))
        return 0.0;
    const double column = std::floor(x / l);
    // Rows count from the top: with 100 rows of 0.5, y = 0.2 lies in row 99, the last one.
    const double row = std::trunc(double(map->height) - std::ceil(y / l));
    // Cells past the right edge or the last row hold no power (no wrap into the next row).
    if (!(column >= 0.0 && column < map->width && row >= 0.0 && row < map->height))
        return 0.0;
    // char may be signed, so a gray of 200 could read as -56 without the cast.
    const int gray = quint8(map->bytes.at(int(column) + int(row) * map->width));
    // The curve is read live and not from the map, so a new slope or offset acts at once. With the
    // default curve gray 51 gives 204 * 10 / 255 = 8.
    const double v = (255.0 - gray) * m_gtv[0] + m_gtv[1];
    if (!(v > 0.0))
        return 0.0;
    return std::min(v, 10.0);
}

#include "lasercam/lasermanager.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include "base/segmenttype.h"
#include "config/configlist.h"
#include "config/datapaths.h"
#include "lasercam/lasercamlog.h"
#include "params/params.h"
#include "segments/pathsegment.h"
#include "segments/plannerrecords.h"

#include <algorithm>
#include <cmath>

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
}

LaserManager::~LaserManager() = default;

void LaserManager::setDefaultConfigName()
{
    m_configName = QStringLiteral("laserManager");
}

namespace {

QString numberText(double v)
{
    return QString::number(v, 'g', 6);
}

// The first direct child of that name (never the node itself).
const ConfigList *keyOf(const ConfigList *node, const QString &name)
{
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->getChild(i)->getName() == name)
            return node->getChild(i);
    }
    return nullptr;
}

// A present key's number: false when the text is not a finite number. An absent key is fine
// and leaves *value as it is.
bool readNumber(const ConfigList *node, const QString &name, double *value)
{
    const ConfigList *key = keyOf(node, name);
    if (!key)
        return true;
    bool ok = false;
    const double v = key->getValue().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

} // namespace

ConfigList *LaserManager::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    node->addChild(new ConfigList(QStringLiteral("brightness"), numberText(m_brightness)));
    node->addChild(new ConfigList(QStringLiteral("contrast"), numberText(m_contrast)));
    node->addChild(new ConfigList(QStringLiteral("bwThreshold"), numberText(m_bwThreshold)));
    const char *bw = m_colorMode == IMG_GRAYSCALE   ? "grayscale"
                     : m_colorMode == IMG_THRESHOLD ? "threshold"
                                                    : "dithering";
    node->addChild(new ConfigList(QStringLiteral("bw"), QLatin1String(bw)));
    node->addChild(new ConfigList(QStringLiteral("proportion"),
                                  m_proportion ? QStringLiteral("true") : QStringLiteral("false")));
    node->addChild(new ConfigList(QStringLiteral("width"), numberText(m_width)));
    node->addChild(new ConfigList(QStringLiteral("height"), numberText(m_height)));
    node->addChild(new ConfigList(QStringLiteral("lineHeight"), numberText(m_lineHeight)));
    auto *gtv = new ConfigList(QStringLiteral("gtv"), QString());
    gtv->addChild(new ConfigList(QStringLiteral("gtv_0"), numberText(m_gtv[0])));
    gtv->addChild(new ConfigList(QStringLiteral("gtv_1"), numberText(m_gtv[1])));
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
    // Read everything first; only a whole node is applied.
    double brightness = m_brightness;
    double contrast = m_contrast;
    double threshold = m_bwThreshold;
    double width = m_width;
    double height = m_height;
    double lineHeight = m_lineHeight;
    double gtv[2] = {m_gtv[0], m_gtv[1]};
    bool ok = readNumber(node, QStringLiteral("brightness"), &brightness)
              && readNumber(node, QStringLiteral("contrast"), &contrast)
              && readNumber(node, QStringLiteral("bwThreshold"), &threshold)
              && readNumber(node, QStringLiteral("width"), &width)
              && readNumber(node, QStringLiteral("height"), &height)
              && readNumber(node, QStringLiteral("lineHeight"), &lineHeight);
    if (ok) {
        if (const ConfigList *g = keyOf(node, QStringLiteral("gtv"))) {
            ok = keyOf(g, QStringLiteral("gtv_0")) && keyOf(g, QStringLiteral("gtv_1"))
                 && readNumber(g, QStringLiteral("gtv_0"), &gtv[0]) && readNumber(g, QStringLiteral("gtv_1"), &gtv[1]);
        }
    }
    if (!ok) {
        qCWarning(lcLasercam) << "laser settings in the profile are damaged; the current ones are kept";
        return;
    }
    m_brightness = brightness;
    m_contrast = contrast;
    m_bwThreshold = threshold;
    m_width = std::max(width, 1.0);
    m_height = std::max(height, 1.0);
    m_lineHeight = std::max(lineHeight, 0.001);
    m_gtv[0] = gtv[0];
    m_gtv[1] = gtv[1];
    if (const ConfigList *bw = keyOf(node, QStringLiteral("bw"))) {
        const QString v = bw->getValue().trimmed();
        m_colorMode = v == QLatin1String("grayscale")   ? IMG_GRAYSCALE
                      : v == QLatin1String("threshold") ? IMG_THRESHOLD
                                                        : IMG_DITHERING;
    }
    if (const ConfigList *p = keyOf(node, QStringLiteral("proportion")))
        m_proportion = p->getValue().trimmed() == QLatin1String("true");
    if (const ConfigList *dir = keyOf(node, QStringLiteral("dir")))
        m_orientation = dir->getValue().trimmed() == QLatin1String("horizontal") ? RASTER_HORIZONTAL : RASTER_VERTICAL;
}

double LaserManager::getGTV(int index) const
{
    return index == 0 || index == 1 ? m_gtv[index].load() : 0.0;
}

double LaserManager::getImageAspectRatio() const
{
    if (m_loadedImage.isNull() || m_loadedImage.width() <= 0)
        return 1.0;
    return double(m_loadedImage.height()) / double(m_loadedImage.width());
}

double LaserManager::getLaserOutputAt(double x, double y) const
{
    // Comparisons written so that NaN lands outside.
    if (!(x > 0.0 && x < m_width && y > 0.0 && y < m_height) || !(m_lineHeight > 0.0))
        return 0.0;
    const QImage image = getPreparedImage();
    if (image.isNull())
        return 0.0;
    const double column = std::floor(x / m_lineHeight);
    const double row = double(image.height()) - std::ceil(y / m_lineHeight);
    if (!(column >= 0.0 && column < image.width() && row >= 0.0 && row < image.height()))
        return 0.0;
    const int gray = qGray(image.pixel(int(column), int(row)));
    const double out = (255.0 - gray) * m_gtv[0] + m_gtv[1];
    if (!(out > 0.0))
        return 0.0;
    return std::min(out, 10.0);
}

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
    if (std::isfinite(point0) && std::isfinite(point1)) {
        m_gtv[0] = point0;
        m_gtv[1] = point1;
    }
}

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
    if (mode >= IMG_GRAYSCALE && mode <= IMG_DITHERING)
        m_colorMode = mode;
    Q_EMIT laserBWChanged_SIG(m_colorMode.load());
}

void LaserManager::setLaserProportion_SLOT(bool keep)
{
    m_proportion = keep;
    Q_EMIT laserProportionChanged_SIG(keep);
}

void LaserManager::setLaserWidth_SLOT(double v)
{
    if (std::isfinite(v))
        m_width = std::max(v, 1.0);
    Q_EMIT laserWidthChanged_SIG(m_width);
}

void LaserManager::setLaserHeight_SLOT(double v)
{
    if (std::isfinite(v))
        m_height = std::max(v, 1.0);
    Q_EMIT laserHeightChanged_SIG(m_height);
}

void LaserManager::setLaserLineHeight_SLOT(double v)
{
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
    setGTV(slope, offset);
    Q_EMIT laserGTVChanged_SIG(m_gtv[1], m_gtv[0]);
}

void LaserManager::setLaserGTVDefault_SLOT()
{
    setLaserGTV_SLOT(0.0, 10.0 / 255.0);
    Q_EMIT laserGTVDefaultIsSet_SIG();
}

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
    QImage image;
    const bool ok = !filePath.isEmpty() && image.load(filePath) && !image.isNull();
    if (ok)
        m_loadedImage = image;
    Q_EMIT laserImageLoaded_SIG(ok);
}

void LaserManager::updateLaserImage_SLOT()
{
    setPreparedImage(m_loadedImage.isNull() ? QImage() : m_loadedImage.convertToFormat(QImage::Format_Grayscale8));
    Q_EMIT laserImageUpdated_SIG();
}

bool LaserManager::saveImage()
{
    const QString path = laserImagePath();
    const QImage image = getPreparedImage();
    bool ok = !image.isNull() && QDir().mkpath(QFileInfo(path).path());
    if (ok) {
        QSaveFile file(path);
        ok = file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
    }
    Q_EMIT laserImageSaved_SIG(ok);
    return ok;
}

QByteArray LaserManager::laserJobText(double w, double h, double l, RasterOrientation dir, double d)
{
    const auto n = [](double v) {
        return QByteArray::number(v, 'f', 6);
    };
    QByteArray out("G90\r\n");
    if (!(l > 0.0) || !std::isfinite(w) || !std::isfinite(h) || !std::isfinite(l) || !std::isfinite(d)) {
        out += "M30";
        return out;
    }
    bool forward = true; // left to right, or top to bottom
    if (dir == RASTER_HORIZONTAL) {
        bool any = false;
        for (double y = h - l / 2.0; y > 0.0; y -= l) {
            if (forward)
                out += "G0X" + n(-d) + "Y" + n(y) + "Z0\r\nG1X" + n(w + d) + "Y" + n(y) + "Z0\r\n";
            else
                out += "G0X" + n(w + d) + "Y" + n(y) + "Z0\r\nG1X" + n(-d) + "Y" + n(y) + "Z0\r\n";
            forward = !forward;
            any = true;
        }
        const bool lastRight = !any || !forward;
        out += "G1X" + (lastRight ? n(w + d + l) : n(-d - l)) + "\r\n";
    } else {
        bool any = false;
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

bool LaserManager::laserRunUp(Params *params, const MaxMotionValues &limits, double feed, double *runUp)
{
    Q_UNUSED(params);
    if (!(feed > 0.0) || !std::isfinite(feed))
        return false;
    PathSegment seg(TP_STRAIGHT_FEED);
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
    const double feed = params ? params->getFeedrate() / 60.0 : 0.0;
    double d = 0.0;
    if (!laserRunUp(params, limits, feed, &d))
        return false;
    const QByteArray job = laserJobText(m_width, m_height, m_lineHeight, m_orientation, d);
    if (file.write(job) != job.size() || !file.flush())
        return false;
    if (text)
        *text = job;
    return true;
}

bool LaserManager::loadPowerMap()
{
    QImage image;
    if (!image.load(laserImagePath()) || image.isNull())
        return false;
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    auto map = std::make_shared<PowerMap>();
    map->width = gray.width();
    map->height = gray.height();
    map->bytes.resize(map->width * map->height);
    for (int row = 0; row < map->height; ++row)
        std::copy_n(gray.constScanLine(row), map->width, map->bytes.data() + row * map->width);
    map->jobWidth = m_width;
    map->jobHeight = m_height;
    map->lineHeight = m_lineHeight;
    std::atomic_store(&m_powerMap, std::shared_ptr<const PowerMap>(std::move(map)));
    return true;
}

double LaserManager::getLaserVolt(double x, double y) const
{
    const std::shared_ptr<const PowerMap> map = std::atomic_load(&m_powerMap);
    if (!map)
        return 0.0;
    const double l = map->lineHeight;
    // Written so that NaN lands outside.
    if (!(x > 0.0 && y > 0.0 && x < map->jobWidth && y < map->jobHeight) || !(l > 0.0))
        return 0.0;
    const double column = std::floor(x / l);
    const double row = std::trunc(double(map->height) - std::ceil(y / l));
    // Cells past the right edge or the last row hold no power (no wrap into the next row).
    if (!(column >= 0.0 && column < map->width && row >= 0.0 && row < map->height))
        return 0.0;
    const int gray = quint8(map->bytes.at(int(column) + int(row) * map->width));
    const double v = (255.0 - gray) * m_gtv[0] + m_gtv[1];
    if (!(v > 0.0))
        return 0.0;
    return std::min(v, 10.0);
}

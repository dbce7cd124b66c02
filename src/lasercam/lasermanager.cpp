#include "lasercam/lasermanager.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include "config/datapaths.h"
#include "trajectory/plannerrecords.h"

#include <algorithm>
#include <cmath>

void registerLaserMetaTypes()
{
    qRegisterMetaType<ImgColorMode>("ImgColorMode");
    qRegisterMetaType<RasterOrientation>("RasterOrientation");
}

LaserManager::LaserManager(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("laserManager"));
    registerLaserMetaTypes();
}

LaserManager::~LaserManager() = default;

double LaserManager::getGTV(int index) const
{
    return index == 0 || index == 1 ? m_gtv[index] : 0.0;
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
    if (m_preparedImage.isNull())
        return 0.0;
    const double column = std::floor(x / m_lineHeight);
    const double row = double(m_preparedImage.height()) - std::ceil(y / m_lineHeight);
    if (!(column >= 0.0 && column < m_preparedImage.width() && row >= 0.0 && row < m_preparedImage.height()))
        return 0.0;
    const int gray = qGray(m_preparedImage.pixel(int(column), int(row)));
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
    m_preparedImage = m_loadedImage.isNull() ? QImage() : m_loadedImage.convertToFormat(QImage::Format_Grayscale8);
    Q_EMIT laserImageUpdated_SIG();
}

bool LaserManager::saveImage()
{
    const QString path = laserImagePath();
    bool ok = !m_preparedImage.isNull() && QDir().mkpath(QFileInfo(path).path());
    if (ok) {
        QSaveFile file(path);
        ok = file.open(QIODevice::WriteOnly) && m_preparedImage.save(&file, "PNG") && file.commit();
    }
    Q_EMIT laserImageSaved_SIG(ok);
    return ok;
}

bool LaserManager::loadSavedImage()
{
    QImage image;
    if (!image.load(laserImagePath()) || image.isNull())
        return false;
    m_preparedImage = image.convertToFormat(QImage::Format_Grayscale8);
    return true;
}

bool LaserManager::makeLaserGCode(const MaxMotionValues &limits, const QString &path)
{
    // Written so that NaN and infinities fail.
    if (!(m_width > 0.0 && m_height > 0.0 && m_lineHeight > 0.0) || !std::isfinite(m_width) || !std::isfinite(m_height)
        || !std::isfinite(m_lineHeight))
        return false;
    const double lines = std::floor(m_height / m_lineHeight) + 1.0;
    if (!(lines <= 1e6))
        return false;
    // Units per minute from the slower of X and Y (limits are per second).
    const double velocity = std::min(limits.getVelocity(0), limits.getVelocity(1));
    if (!(velocity > 0.0) || !std::isfinite(velocity))
        return false;
    const double feed = velocity * 60.0;
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    const auto num = [](double v) {
        return QString::number(v, 'f', 4);
    };
    out << "G90\nG0 X0 Y0\n";
    const int count = int(lines);
    for (int i = 0; i < count; ++i) {
        const double y = std::min(i * m_lineHeight, m_height);
        const double x = i % 2 == 0 ? m_width : 0.0;
        if (i > 0)
            out << "G1 Y" << num(y) << " F" << num(feed) << "\n";
        out << "G1 X" << num(x) << " F" << num(feed) << "\n";
    }
    out << "M2\n";
    out.flush();
    return out.status() == QTextStream::Ok && file.commit();
}

// ---- settings setters (the engine's requests)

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
    if (std::isfinite(v) && v >= 0.0 && v <= 255.0)
        m_bwThreshold = v;
    Q_EMIT laserBWThresholdChanged_SIG(m_bwThreshold);
}

void LaserManager::setLaserBW_SLOT(ImgColorMode v)
{
    m_colorMode = v;
    Q_EMIT laserBWChanged_SIG(m_colorMode);
}

void LaserManager::setLaserProportion_SLOT(bool v)
{
    m_proportion = v;
    Q_EMIT laserProportionChanged_SIG(m_proportion);
}

void LaserManager::setLaserWidth_SLOT(double v)
{
    setJobSize(v, m_height, m_lineHeight);
    Q_EMIT laserWidthChanged_SIG(m_width);
}

void LaserManager::setLaserHeight_SLOT(double v)
{
    setJobSize(m_width, v, m_lineHeight);
    Q_EMIT laserHeightChanged_SIG(m_height);
}

void LaserManager::setLaserLineHeight_SLOT(double v)
{
    setJobSize(m_width, m_height, v);
    Q_EMIT laserLineHeightChanged_SIG(m_lineHeight);
}

void LaserManager::setLaserGTV_SLOT(double point0, double point1)
{
    setGTV(point0, point1);
    Q_EMIT laserGTVChanged_SIG(m_gtv[0], m_gtv[1]);
}

void LaserManager::setLaserDir_SLOT(RasterOrientation v)
{
    m_orientation = v;
    Q_EMIT laserDirChanged_SIG(m_orientation);
}

void LaserManager::setLaserImageDefault_SLOT()
{
    const LaserManager defaults;
    m_brightness = defaults.m_brightness;
    m_contrast = defaults.m_contrast;
    m_bwThreshold = defaults.m_bwThreshold;
    m_colorMode = defaults.m_colorMode;
    Q_EMIT laserBrightnessChanged_SIG(m_brightness);
    Q_EMIT laserContrastChanged_SIG(m_contrast);
    Q_EMIT laserBWThresholdChanged_SIG(m_bwThreshold);
    Q_EMIT laserBWChanged_SIG(m_colorMode);
    Q_EMIT laserImageDefaultIsSet_SIG();
}

void LaserManager::setLaserGTVDefault_SLOT()
{
    const LaserManager defaults;
    m_gtv[0] = defaults.m_gtv[0];
    m_gtv[1] = defaults.m_gtv[1];
    Q_EMIT laserGTVChanged_SIG(m_gtv[0], m_gtv[1]);
    Q_EMIT laserGTVDefaultIsSet_SIG();
}

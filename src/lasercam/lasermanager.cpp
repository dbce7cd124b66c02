#include "lasercam/lasermanager.h"

#include <QColor>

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

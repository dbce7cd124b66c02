// Laser pictures: any bytes as a picture file through the laser manager's load (the platform's
// image reader, gray conversion, keep-aspect step) and update (nearest-pixel scaling to the
// raster grid, brightness, contrast, threshold or dithering).
//
// Input: byte 0 bits 0-1 the colour mode (3 is dithering too), bits 2-4 the file's suffix, bit 5
// keep-aspect, bit 6 the height set last; bytes 1 to 3 brightness, contrast and threshold in
// 255ths; the rest is the file.
#include "lasercam/lasermanager.h"
#include "support/fuzzsupport.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>

namespace {

// Larger pictures only make each input slow: the reader and the steps are the same.
constexpr qint64 kLaserFuzzMaxPixels = 512 * 512;

bool laserFuzzGrayOnly(const QImage &image, bool blackWhite)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int g = qBlue(line[x]);
            if (qRed(line[x]) != g || qGreen(line[x]) != g || (blackWhite && g != 0 && g != 255))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initQt();
    static QTemporaryDir dir(fuzz::scratchTemplate());
    if (size < 4)
        return 0;
    static const char *const suffixes[] = {"png", "bmp", "gif", "jpg", "pgm", "xpm", "ico", "pic"};
    const int flags = data[0];
    const auto mode = ImgColorMode(std::min(flags & 3, 2));
    const QString path = dir.filePath(QStringLiteral("picture.") + QLatin1String(suffixes[(flags >> 2) & 7]));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data + 4), qint64(size - 4)) != qint64(size - 4))
        return 0;
    file.close();
    const QSize announced = QImageReader(path).size();
    if (announced.isValid() && qint64(announced.width()) * announced.height() > kLaserFuzzMaxPixels)
        return 0;

    LaserManager m;
    m.setLaserProportion_SLOT(flags & 0x20);
    m.setLaserLineHeight_SLOT(0.5);
    if (flags & 0x40) {
        m.setLaserWidth_SLOT(8);
        m.setLaserHeight_SLOT(4);
    } else {
        m.setLaserHeight_SLOT(4);
        m.setLaserWidth_SLOT(8);
    }
    m.setLaserBrightness_SLOT(data[1] / 255.0);
    m.setLaserContrast_SLOT(data[2] / 255.0);
    m.setLaserBWThreshold_SLOT(data[3] / 255.0);
    m.setLaserBW_SLOT(mode);

    bool loaded = false;
    QObject::connect(&m, &LaserManager::laserImageLoaded_SIG, [&loaded](bool r) { loaded = r; });
    m.loadLaserImage_SLOT(path);
    const QImage source = m.getLoadedImage();
    const double ratio = m.getLaserImgRatio();
    fuzz::check(std::isfinite(ratio) && ratio > 0.0, "a picture ratio that is no positive number");
    fuzz::check(std::isfinite(m.getWidth()) && m.getWidth() >= 1.0 && std::isfinite(m.getHeight())
                        && m.getHeight() >= 1.0,
                "a size the keep-aspect step left below 1 or not a number");
    if (!loaded) {
        fuzz::check(source.isNull(), "a failed load that left a picture");
        m.updateLaserImage_SLOT();
        fuzz::check(m.getLaserImage().isNull(), "an adjusted image without a picture");
        return 0;
    }
    fuzz::check(!source.isNull() && source.format() == QImage::Format_ARGB32, "a loaded picture that is not 32-bit");
    fuzz::check(laserFuzzGrayOnly(source, false), "a loaded picture that is not gray");
    // A picture of extreme shape makes a long grid; the steps are the same on a shorter one.
    if (m.rasterGrid(m.getWidth(), m.getHeight(), m.getLineHeight()).isEmpty()
        || qint64(m.getWidth() / 0.5) * qint64(m.getHeight() / 0.5) > 1 << 16)
        return 0;
    m.updateLaserImage_SLOT();
    const QImage adjusted = m.getLaserImage();
    fuzz::check(adjusted.size() == LaserManager::rasterGrid(m.getWidth(), m.getHeight(), m.getLineHeight()),
                "an adjusted image off the raster grid");
    fuzz::check(laserFuzzGrayOnly(adjusted, mode != IMG_GRAYSCALE), "an adjusted pixel off its colour mode");
    return 0;
}

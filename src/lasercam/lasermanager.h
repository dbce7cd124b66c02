#pragma once

#include "config/qobjectconf.h"

#include <QImage>
#include <QMetaType>
#include <QMutex>
#include <QMutexLocker>
#include <QSize>
#include <QString>

class ConfigList;
class MaxMotionValues;

#include <QByteArray>

#include <atomic>
#include <memory>

class Params;

// How the engraving image is reduced to laser power: gray levels, black and white by a
// threshold, or dithered.
enum ImgColorMode : int {
    IMG_GRAYSCALE = 0,
    IMG_THRESHOLD = 1,
    IMG_DITHERING = 2,
};
Q_DECLARE_METATYPE(ImgColorMode)

// Direction of the engraving lines.
enum RasterOrientation : int {
    RASTER_HORIZONTAL = 0,
    RASTER_VERTICAL = 1,
};
Q_DECLARE_METATYPE(RasterOrientation)

void registerLaserMetaTypes();

// The laser raster-image settings the engine reads: image adjustments, job size, the
// gray-to-voltage line and the adjusted image, and the laser output of one image point.
//
// A picture is loaded as gray levels (the source image), scaled to the raster grid of the
// engraving size by nearest pixels, adjusted (brightness, contrast, threshold or dithering) into
// the adjusted image, and saved as the power image the engraving job reads back.
//
// The settings are kept in the profile's node "laserManager".
class LaserManager : public QObjectConf
{
    Q_OBJECT
public:
    // The most pixels a picture or the raster grid may have (8192 x 8192): a larger picture is
    // refused by the load before it is decoded, a larger grid gives an empty adjusted image.
    static constexpr qint64 kMaxImagePixels = qint64(1) << 26;

    explicit LaserManager(QObject *parent = nullptr);
    ~LaserManager() override;

    double getBrightness() const { return m_brightness; }
    double getContrast() const { return m_contrast; }
    double getBWThreshold() const { return m_bwThreshold; }
    ImgColorMode getColorMode() const { return m_colorMode; }
    RasterOrientation getRasterOrientation() const { return m_orientation; }
    bool getProportion() const { return m_proportion; }
    double getWidth() const { return m_width; }
    double getHeight() const { return m_height; }
    double getLineHeight() const { return m_lineHeight; }
    // Which size the operator set last: the other one follows a loaded picture's shape.
    bool isHeightSetLast() const { return m_heightSetLast; }
    // Gain (index 0) or offset (index 1) of the gray-to-voltage line; 0 for any other index.
    double getGTV(int index) const;
    // The loaded picture as gray levels (32-bit, the gray in all three colour bytes).
    QImage getLoadedImage() const
    {
        QMutexLocker lock(&m_imageMutex);
        return m_loadedImage;
    }
    // The adjusted image: one pixel per raster cell.
    QImage getLaserImage() const
    {
        QMutexLocker lock(&m_imageMutex);
        return m_preparedImage;
    }
    // Height over width of the loaded picture in pixels; 1.0 without a picture or with a width
    // that is not positive.
    double getLaserImgRatio() const;
    // The laser output in volts at (x, y) of the adjusted image, y counting upwards: 0 outside
    // it, else (255 - gray) * gain + offset, limited to 0..10.
    double getLaserOutputAt(double x, double y) const;

    // ---- the image steps, on 32-bit images whose gray sits in the lowest (blue) byte
    // Each pixel to gray (G * 0.587 + R * 0.299 + B * 0.114, truncated), alpha kept.
    static void toGray(QImage &image);
    // The raster grid of that size: width and height over the line height, truncated, at
    // least 1 each. An empty size for a line height that is not positive or a size that is not
    // a number.
    static QSize rasterGrid(double width, double height, double lineHeight);
    // A copy of scaled with brightness, contrast and the colour mode applied (see the .cpp).
    static QImage adjustImage(const QImage &scaled, double brightness, double contrast, ImgColorMode mode,
                              double bwThreshold);

    // ---- the engraving job
    // The laser command in volts (0..10) at (x, y) from the work origin, read from the power map
    // of the last job with that job's own geometry: 0 outside the job, on its lower and left
    // edges, and for cells the map does not hold.
    double getLaserVolt(double x, double y) const;
    // Writes the job file: the raster lines over the image with run-ups of the distance the
    // planner needs to reach the current feed rate. False when the file cannot be written or the
    // run-up cannot be planned (the file is then left empty). *text receives what was written.
    bool writeLaserGCode(Params *params, const MaxMotionValues &limits, const QString &path,
                         QByteArray *text = nullptr);
    // Reads the saved power image into a new power map, published whole for the points thread.
    bool loadPowerMap();
    // The job text for those settings and run-up d.
    static QByteArray laserJobText(double width, double height, double lineHeight, RasterOrientation dir, double runUp);
    // The distance a straight X feed move needs to reach feed (units per second) from
    // standstill under those limits; false when the planner finds no plan.
    static bool laserRunUp(Params *params, const MaxMotionValues &limits, double feed, double *runUp);

    // The adjusted image (tests and the image route).
    void setPreparedImage(const QImage &image)
    {
        QMutexLocker lock(&m_imageMutex);
        m_preparedImage = image;
    }
    void setJobSize(double width, double height, double lineHeight);
    void setGTV(double point0, double point1);

    // Brightness, contrast, threshold, colour mode, keep-aspect flag, width, height, the curve
    // (offset, gain) and the orientation; the line height is not sent again.
    void emitAllValues() override;
    // Node "laserManager": numbers with six significant digits, the colour mode and raster
    // direction as words, "gtv" with "gtv_0" and "gtv_1".
    ConfigList *getConfig() override;
    // Applies each key present in order, as its setter does, and announces it: a number that
    // does not read as a finite value is skipped (logged), and a "gtv" without both of its
    // numbers leaves the curve as it was.
    void setConfig(ConfigList *config) override;
    void setDefaultConfigName() override;

    // ---- the image route: load, adjust and save the image, write the engraving job
    // Saves the adjusted image as the laser image file in the temporary folder (created when
    // missing); reports laserImageSaved_SIG with the outcome. False for an empty image.
    bool saveLaserImage();

public Q_SLOTS:
    // Reads the picture (boundedfile::readPicture: a regular file only, its size checked before
    // it is decoded), turns it to gray and, with the keep-aspect flag, makes the size set first
    // follow the picture's shape; answers laserImageLoaded_SIG. A failed read leaves no picture and
    // says why with laserImageRefused_SIG first; an empty path changes nothing.
    void loadLaserImage_SLOT(QString filePath);
    // Scales the picture to the raster grid and adjusts it; answers laserImageUpdated_SIG.
    void updateLaserImage_SLOT();

    // The image settings, set in the manager's thread. Every set answers with its change
    // signal, also when the value stays; a value that is no finite number is not stored.
    void setLaserBrightness_SLOT(double v);
    void setLaserContrast_SLOT(double v);
    void setLaserBWThreshold_SLOT(double v);
    void setLaserBW_SLOT(ImgColorMode mode);
    void setLaserProportion_SLOT(bool keep);
    // Width and height at least 1, the line height (pixel size) at least 0.001.
    void setLaserWidth_SLOT(double v);
    void setLaserHeight_SLOT(double v);
    void setLaserLineHeight_SLOT(double v);
    void setLaserDir_SLOT(RasterOrientation orientation);
    // The gray-to-voltage line, offset first.
    void setLaserGTV_SLOT(double offset, double slope);
    // 10 V at black (gray 0), 0 V at white (gray 255).
    void setLaserGTVDefault_SLOT();
    // Brightness, contrast and threshold 0.5, gray levels, keep aspect, 100 x 100, line height
    // 0.5, horizontal lines; the curve stays.
    void setLaserImageDefault_SLOT();

Q_SIGNALS:
    void laserBrightnessChanged_SIG(double v);
    void laserContrastChanged_SIG(double v);
    void laserBWThresholdChanged_SIG(double v);
    void laserBWChanged_SIG(ImgColorMode v);
    void laserProportionChanged_SIG(bool v);
    void laserWidthChanged_SIG(double v);
    void laserHeightChanged_SIG(double v);
    void laserLineHeightChanged_SIG(double v);
    void laserGTVChanged_SIG(double offset, double slope);
    void laserDirChanged_SIG(RasterOrientation v);
    void laserImageDefaultIsSet_SIG();
    void laserGTVDefaultIsSet_SIG();
    void laserImageLoaded_SIG(bool result);
    // Why the picture asked for was not loaded, for the operator (its path and the reason).
    void laserImageRefused_SIG(QString reason);
    void laserImageUpdated_SIG();
    void laserImageSaved_SIG(bool result);

private:
    // The keep-aspect step of a load: the size not set last follows the picture.
    void keepAspect();
    void setLoadedImage(const QImage &image)
    {
        QMutexLocker lock(&m_imageMutex);
        m_loadedImage = image;
    }

    // Read from the script commands' and the window's threads while the manager's thread sets
    // them.
    std::atomic<double> m_brightness{0.5};
    std::atomic<double> m_contrast{0.5};
    std::atomic<double> m_bwThreshold{0.5};
    std::atomic<ImgColorMode> m_colorMode{IMG_GRAYSCALE};
    std::atomic<RasterOrientation> m_orientation{RASTER_HORIZONTAL};
    std::atomic<bool> m_proportion{true};
    std::atomic<double> m_width{100.0};
    std::atomic<double> m_height{100.0};
    std::atomic<double> m_lineHeight{0.2};
    // Gain (index 0) and offset (index 1) of the gray-to-voltage line.
    std::atomic<double> m_gtv[2] = {{10.0 / 255.0}, {0.0}};
    // Manager's thread only.
    bool m_heightSetLast = false;
    // The window and the scripts copy both images from their threads.
    mutable QMutex m_imageMutex;
    QImage m_loadedImage;
    QImage m_preparedImage;
    // One job's power map with the geometry it was made for; never changed once published.
    struct PowerMap
    {
        QByteArray bytes;
        int width = 0;
        int height = 0;
        double jobWidth = 0.0;
        double jobHeight = 0.0;
        double lineHeight = 0.0;
    };
    // Replaced whole by std::atomic_store, read by std::atomic_load.
    std::shared_ptr<const PowerMap> m_powerMap;
};

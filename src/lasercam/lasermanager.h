#pragma once

#include "config/qobjectconf.h"

#include <QImage>
#include <QMetaType>
#include <QMutex>
#include <QMutexLocker>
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
// gray-to-voltage line and the prepared image, and the laser output of one image point.
//
// This is the least the engine needs: the values keep their defaults, an image is loaded and
// prepared as gray levels, saved and turned into a plain raster job. The image adjustments
// (brightness, contrast, threshold, dithering) come with the laser work.
//
// The settings are kept in the profile's node "laserManager".
class LaserManager : public QObjectConf
{
    Q_OBJECT
public:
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
    // Point 0 or 1 of the gray-to-voltage line; 0 for any other index.
    double getGTV(int index) const;
    QImage getLoadedImage() const { return m_loadedImage; }
    QImage getPreparedImage() const
    {
        QMutexLocker lock(&m_imageMutex);
        return m_preparedImage;
    }
    // Height over width of the loaded image; 1.0 without an image or with a width that is not
    // positive.
    double getImageAspectRatio() const;
    // The laser output in volts at (x, y) of the job, y counting upwards: 0 outside the job or
    // the prepared image, else (255 - gray) * point 0 + point 1, limited to 0..10.
    double getLaserOutputAt(double x, double y) const;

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

    // The prepared image (tests and the image route).
    void setPreparedImage(const QImage &image)
    {
        QMutexLocker lock(&m_imageMutex);
        m_preparedImage = image;
    }
    void setJobSize(double width, double height, double lineHeight);
    void setGTV(double point0, double point1);

    // Node "laserManager": numbers with six significant digits, the colour mode and raster
    // direction as words, "gtv" with "gtv_0" and "gtv_1".
    ConfigList *getConfig() override;
    // Applies the keys present, all or none: a number that does not read as a finite value, or a
    // "gtv" without both of its numbers, leaves every setting as it was (logged).
    void setConfig(ConfigList *config) override;
    void setDefaultConfigName() override;

    // ---- the image route: load, adjust and save the image, write the engraving job
    // Saves the prepared image as the laser image file in the temporary folder; reports
    // laserImageSaved_SIG with the outcome.
    bool saveImage();

public Q_SLOTS:
    void loadLaserImage_SLOT(QString filePath);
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
    // 10 V at gray 255, 0 V at gray 0.
    void setLaserGTVDefault_SLOT();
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
    void laserImageUpdated_SIG();
    void laserImageSaved_SIG(bool result);

private:
    // Read from the script commands' threads while the manager's thread sets them.
    std::atomic<double> m_brightness{0.0};
    std::atomic<double> m_contrast{0.0};
    std::atomic<double> m_bwThreshold{128.0};
    std::atomic<ImgColorMode> m_colorMode{IMG_GRAYSCALE};
    std::atomic<RasterOrientation> m_orientation{RASTER_HORIZONTAL};
    std::atomic<bool> m_proportion{true};
    std::atomic<double> m_width{100.0};
    std::atomic<double> m_height{100.0};
    std::atomic<double> m_lineHeight{0.1};
    // Slope (index 0) and offset (index 1) of the gray-to-voltage line.
    std::atomic<double> m_gtv[2] = {{0.0}, {0.0}};
    QImage m_loadedImage;
    // The points maker reads the prepared image from its own thread while a job runs.
    mutable QMutex m_imageMutex;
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

#pragma once

#include "lasercam/lasermanager.h"

#include <QDialog>

class Engine;
class QCheckBox;
class QComboBox;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// The operator's window for turning a picture into a laser engraving job. It keeps no setting
// of its own: every edit goes to the engine as a request, and the controls show what the engine
// announces it kept. The preview shows the engine's adjusted image, one pixel per raster cell.
// Ok has the engine save the adjusted image and then build and load the job. Closed in any way,
// the dialog deletes itself.
//
// Loading, refreshing and saving wait for the engine's answer in a local event loop (no time
// limit: the engine always answers), so other events, further announcements included, keep
// arriving meanwhile.
class LaserImageDialog : public QDialog
{
    Q_OBJECT
public:
    // path: the picture to load (none when blank); engine: the program's engine when null.
    explicit LaserImageDialog(const QString &path, QWidget *parent = nullptr, Engine *engine = nullptr);
    ~LaserImageDialog() override;

    bool isImageLoaded() const { return m_imageLoaded; }
    // Why the picture was not loaded, as the dialog shows it above the preview (empty once one is).
    QString refusalText() const;
    int gridWidth() const { return m_gridWidth; }
    int gridHeight() const { return m_gridHeight; }
    double zoom() const { return m_zoom; }
    QGraphicsView *view() const { return m_graphicsView; }
    QGraphicsScene *previewScene() const { return m_scene; }
    QGraphicsPixmapItem *pixmapItem() const { return m_pixmapItem; }

public Q_SLOTS:
    // What the engine announces.
    void laserBrightnessChanged_SLOT(double v);
    void laserContrastChanged_SLOT(double v);
    void laserBWThresholdChanged_SLOT(double v);
    void laserBWChanged_SLOT(ImgColorMode v);
    void laserProportionChanged_SLOT(bool v);
    void laserWidthChanged_SLOT(double v);
    void laserHeightChanged_SLOT(double v);
    void laserLineHeightChanged_SLOT(double v);
    void laserDirChanged_SLOT(RasterOrientation v);
    // The operator's edits, sent as requests.
    void brightnessSChanged_SLOT(int position);
    void contrastSChanged_SLOT(int position);
    void bwThresholdSChanged_SLOT(int position);
    void bwCBChanged_SLOT(int index);
    void proportionCBChanged_SLOT(int state);
    void widthLEChanged_SLOT();
    void heightLEChanged_SLOT();
    void lineHeightLEChanged_SLOT();
    void okBClicked_SLOT();
    void dirCBChanged_SLOT(int index);
    void btnCancelClicked_SLOT();
    void zoomIn_SLOT();
    void zoomOut_SLOT();
    void origSize_SLOT();
    void adjustSize_SLOT();
    void defaultValues_SLOT();
    void grayToVolt_SLOT();

public:
    // Escape and the dialog's own buttons end here, without a close event: the window is closed
    // from here too, so its clean-up runs however it was closed.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildForm();
    void makeConnections();
    void loadValuesFromEngine();
    // Each of these may wait for the engine; false when the dialog went meanwhile (the caller
    // then returns at once).
    bool loadImage(const QString &path);
    bool updateSceneRect(bool widthLeads);
    bool refreshPreview();
    // Updates the scene and the preview after a size announcement; false as above.
    bool sizeChanged(bool widthLeads);
    // Reads a size box: the number, or the engine's value put back (nullopt-like: false).
    bool readSizeBox(QLineEdit *box, double engineValue, double *value);
    void showSize(QLineEdit *box, double value);
    void showSlider(QSlider *slider, double value);
    void showColorMode(int mode);

    Engine *m_engine = nullptr;
    bool m_imageLoaded = false;
    QGraphicsScene *m_scene = nullptr;
    QGraphicsPixmapItem *m_pixmapItem = nullptr;
    int m_gridWidth = 0;
    int m_gridHeight = 0;
    double m_zoom = 1.0;

    QLabel *m_refusal = nullptr;
    QString m_refusalText;
    QGraphicsView *m_graphicsView = nullptr;
    QPushButton *m_plusB = nullptr;
    QPushButton *m_minusB = nullptr;
    QPushButton *m_origB = nullptr;
    QPushButton *m_adjustB = nullptr;
    QSlider *m_brightness = nullptr;
    QSlider *m_contrast = nullptr;
    QComboBox *m_bw = nullptr;
    QSlider *m_bwThreshold = nullptr;
    QLineEdit *m_width = nullptr;
    QLineEdit *m_height = nullptr;
    QCheckBox *m_proportion = nullptr;
    QLineEdit *m_lineHeight = nullptr;
    QComboBox *m_dirCB = nullptr;
    QPushButton *m_grayToVoltB = nullptr;
    QPushButton *m_defaultB = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QPushButton *m_btnOk = nullptr;
};

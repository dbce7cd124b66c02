/*
 * Drives the laser image window as a go-between for its controls and the engine. An edit travels
 * out as a request signal, and the engine's announcement comes back to a slot that rewrites the
 * control and, where size or picture is affected, updates the scene grid and fetches the preview
 * again. Loading, refreshing and saving run a local event loop until the engine answers. The
 * dialog can be destroyed during such a wait, so the code after it checks a guarded pointer, or a
 * returned false, before it touches a member. The controls must exist before the connections, and
 * both before the first values and the first picture.
 */
#include "lasercam/ui/laserimagedialog.h"

#include "engine/engine.h"
#include "lasercam/ui/curvedialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFormLayout>
#include <QFrame>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// Sizes closer than this count as equal when the aspect ratio is kept.
constexpr double kLaserAspectTolerance = 1e-5;
// Slack of the slider position read from a fraction.
constexpr double kLaserSliderSlack = 1e-9;
// A grid side is at least one cell; the upper bound only keeps the count an int.
constexpr double kLaserPreviewMaxCells = 1e7;

// Sends the request and waits in a local event loop for the engine's answer, connected for this
// wait only; gives the answer's flag (true for an answer without one).
template<typename Answer>
bool waitForLaserImageAnswer(Engine *engine, Answer answer, const std::function<void()> &request)
{
    // The answer is connected before the request is made, so one that arrives inside request() is
    // not missed. In that case quit() finds no running loop, and done is what keeps exec() from
    // waiting for an answer already given. The wait uses its own copy of the engine pointer and
    // locals, so it can finish even if the dialog that called it is gone.
    QEventLoop loop;
    bool done = false;
    bool result = true;
    const QMetaObject::Connection c = QObject::connect(engine, answer, &loop, [&](auto... value) {
        // Folds over whatever arguments the signal carries. With none the fold does nothing and
        // flag stays true; with one bool it takes that value.
        bool flag = true;
        ((flag = bool(value)), ...);
        result = flag;
        done = true;
        loop.quit();
    });
    request();
    // exec() is entered again if the loop ends for another reason than the answer.
    while (!done)
        loop.exec();
    QObject::disconnect(c);
    return result;
}

// Whole cells that fit along a side, at least 1. Length 50 with cell 0.3 gives 166.67 and so 166;
// length 0.2 with cell 0.5 gives 0.4 and so 1.
int laserPreviewCells(double length, double cellSize)
{
    const double cells = length / cellSize;
    // Written as a negated comparison so that NaN (0 / 0) also gives 1, as do negative quotients.
    if (!(cells >= 1.0))
        return 1;
    // The limit is applied while the value is still a double: a positive length over a zero cell
    // is infinite, and converting that to int would be undefined.
    return int(std::min(cells, kLaserPreviewMaxCells));
}

QFrame *laserDialogLine(const QString &name, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// The order matters. The connections need the widgets that buildForm creates, and loadImage comes
// last because its wait already lets announcements in, whose slots use both. Until a picture is
// loaded those slots only update the controls, since the scene and preview steps return early.
LaserImageDialog::LaserImageDialog(const QString &path, QWidget *parent, Engine *engine)
    : QDialog(parent), m_engine(engine ? engine : Engine::getInstance())
{
    registerLaserMetaTypes();
    buildForm();
    makeConnections();
    loadValuesFromEngine();
    if (!path.trimmed().isEmpty())
        loadImage(path);
}

LaserImageDialog::~LaserImageDialog()
{
    // The item goes before its scene: a destroyed item takes itself out of the scene, whereas a
    // scene destroyed first would delete the item too and leave this pointer dangling.
    delete m_pixmapItem;
    m_pixmapItem = nullptr;
    delete m_scene;
    m_scene = nullptr;
}

// Creates the controls without values; those come from loadValuesFromEngine. The widgets have the
// dialog as parent, so Qt deletes them with it. No range is set on the sliders, so Qt's default of
// 0 to 99 applies.
void LaserImageDialog::buildForm()
{
    setObjectName(QStringLiteral("LaserImageDialog"));
    resize(752, 476);
    setWindowTitle(tr("Laser configuration"));

    auto *outer = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    outer->addLayout(columns);

    // Left: why the picture was not loaded (when it was not), the preview and its zoom buttons.
    auto *left = new QVBoxLayout;
    m_refusal = new QLabel(this);
    m_refusal->setObjectName(QStringLiteral("refusal"));
    m_refusal->setWordWrap(true);
    // The text may hold a path or the engine's own words, so characters that look like markup are
    // shown as they are.
    m_refusal->setTextFormat(Qt::PlainText);
    m_refusal->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_refusal->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold;"));
    // A long path never widens the dialog: the text wraps within the preview's column.
    m_refusal->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_refusal->hide();
    left->addWidget(m_refusal);
    m_graphicsView = new QGraphicsView(this);
    m_graphicsView->setObjectName(QStringLiteral("graphicsView"));
    left->addWidget(m_graphicsView);
    auto *zoomRow = new QHBoxLayout;
    // The stretch values share out the row: 1, 1, 2 and 2 make the last two buttons about twice as
    // wide as the first two.
    const auto zoomButton = [this, zoomRow](const char *name, const QString &text, int stretch) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        zoomRow->addWidget(button, stretch);
        return button;
    };
    m_plusB = zoomButton("plusB", tr("+"), 1);
    m_minusB = zoomButton("minusB", tr("-"), 1);
    m_origB = zoomButton("origB", tr("100%"), 2);
    m_adjustB = zoomButton("adjustB", tr("Fit"), 2);
    left->addLayout(zoomRow);
    columns->addLayout(left, 1);

    // Right: the settings.
    auto *form = new QFormLayout;
    form->setContentsMargins(5, 5, 5, 5);
    const auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    const auto slider = [this](const char *name) {
        auto *s = new QSlider(Qt::Horizontal, this);
        s->setObjectName(QString::fromLatin1(name));
        return s;
    };
    const auto lineEdit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    m_brightness = slider("brightness");
    form->addRow(label("jasnoLabel", tr("Brightness")), m_brightness);
    m_contrast = slider("contrast");
    form->addRow(label("kontrastLabel", tr("Contrast")), m_contrast);
    m_bw = new QComboBox(this);
    m_bw->setObjectName(QStringLiteral("bw"));
    // The order of the entries is part of the logic: the index is used directly as the
    // ImgColorMode value, both in showColorMode and in bwCBChanged_SLOT.
    m_bw->addItems({tr("Grayscale"), tr("Threshold"), tr("Dithering")});
    form->addRow(label("bWLabel", tr("Color mode")), m_bw);
    m_bwThreshold = slider("bwThreshold");
    form->addRow(label("prGBWLabel", tr("B / W Threshold ")), m_bwThreshold);
    form->addRow(laserDialogLine(QStringLiteral("line"), this));
    m_width = lineEdit("width");
    form->addRow(label("widthLab", tr("Width")), m_width);
    m_height = lineEdit("height");
    form->addRow(label("wysokoLabel", tr("Height")), m_height);
    m_proportion = new QCheckBox(this);
    m_proportion->setObjectName(QStringLiteral("proportion"));
    form->addRow(label("zachowajProporcjeLabel", tr("Keep aspect ratio")), m_proportion);
    form->addRow(laserDialogLine(QStringLiteral("line_2"), this));
    m_lineHeight = lineEdit("lineHeight");
    form->addRow(label("label", tr("Pixel size")), m_lineHeight);
    m_dirCB = new QComboBox(this);
    m_dirCB->setObjectName(QStringLiteral("dirCB"));
    // Index 0 stands for horizontal and any other for vertical in the slots that read and set this
    // box, so the order must stay.
    m_dirCB->addItems({tr("Horizontal"), tr("Vertical")});
    form->addRow(label("label_3", tr("Raster orientation")), m_dirCB);
    form->addRow(laserDialogLine(QStringLiteral("line_3"), this));
    m_grayToVoltB = new QPushButton(tr("Power curve configuration"), this);
    m_grayToVoltB->setObjectName(QStringLiteral("grayToVoltB"));
    // Buttons in a QDialog are autoDefault unless told otherwise, and Enter in a size box could
    // then press this one.
    m_grayToVoltB->setAutoDefault(false);
    form->addRow(m_grayToVoltB);
    m_defaultB = new QPushButton(tr("Set default image configuration"), this);
    m_defaultB->setObjectName(QStringLiteral("defaultB"));
    m_defaultB->setAutoDefault(false);
    form->addRow(m_defaultB);
    columns->addLayout(form);

    outer->addWidget(laserDialogLine(QStringLiteral("line_4"), this));
    auto *buttons = new QHBoxLayout;
    m_btnCancel = new QPushButton(tr("Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnOk = new QPushButton(tr("Ok"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setAutoDefault(false);
    buttons->addWidget(m_btnCancel);
    buttons->addWidget(m_btnOk);
    outer->addLayout(buttons);
}

// Links both directions: engine announcements to the slots that show them, and control signals to
// the slots that send requests. Sliders, combo boxes and the check box also signal when code
// changes them, so the slots that show an announced value block those signals first.
void LaserImageDialog::makeConnections()
{
    Engine *e = m_engine;
    connect(e, &Engine::laserBrightnessChanged_SIG, this, &LaserImageDialog::laserBrightnessChanged_SLOT);
    connect(e, &Engine::laserContrastChanged_SIG, this, &LaserImageDialog::laserContrastChanged_SLOT);
    connect(e, &Engine::laserBWThresholdChanged_SIG, this, &LaserImageDialog::laserBWThresholdChanged_SLOT);
    connect(e, &Engine::laserBWChanged_SIG, this, &LaserImageDialog::laserBWChanged_SLOT);
    connect(e, &Engine::laserProportionChanged_SIG, this, &LaserImageDialog::laserProportionChanged_SLOT);
    connect(e, &Engine::laserWidthChanged_SIG, this, &LaserImageDialog::laserWidthChanged_SLOT);
    connect(e, &Engine::laserHeightChanged_SIG, this, &LaserImageDialog::laserHeightChanged_SLOT);
    connect(e, &Engine::laserLineHeightChanged_SIG, this, &LaserImageDialog::laserLineHeightChanged_SLOT);
    connect(e, &Engine::laserDirChanged_SIG, this, &LaserImageDialog::laserDirChanged_SLOT);

    connect(m_btnOk, &QPushButton::clicked, this, &LaserImageDialog::okBClicked_SLOT);
    connect(m_btnCancel, &QPushButton::clicked, this, &LaserImageDialog::btnCancelClicked_SLOT);
    connect(m_plusB, &QPushButton::clicked, this, &LaserImageDialog::zoomIn_SLOT);
    connect(m_minusB, &QPushButton::clicked, this, &LaserImageDialog::zoomOut_SLOT);
    connect(m_origB, &QPushButton::clicked, this, &LaserImageDialog::origSize_SLOT);
    connect(m_adjustB, &QPushButton::clicked, this, &LaserImageDialog::adjustSize_SLOT);
    connect(m_defaultB, &QPushButton::clicked, this, &LaserImageDialog::defaultValues_SLOT);
    connect(m_grayToVoltB, &QPushButton::clicked, this, &LaserImageDialog::grayToVolt_SLOT);
    connect(m_brightness, &QSlider::valueChanged, this, &LaserImageDialog::brightnessSChanged_SLOT);
    connect(m_contrast, &QSlider::valueChanged, this, &LaserImageDialog::contrastSChanged_SLOT);
    connect(m_bwThreshold, &QSlider::valueChanged, this, &LaserImageDialog::bwThresholdSChanged_SLOT);
    connect(m_bw, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LaserImageDialog::bwCBChanged_SLOT);
    connect(m_dirCB, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LaserImageDialog::dirCBChanged_SLOT);
    connect(m_proportion, &QCheckBox::stateChanged, this, &LaserImageDialog::proportionCBChanged_SLOT);
    // editingFinished comes on Enter or loss of focus, not on each key, so half-typed numbers are
    // not sent. setText does not raise it, which is why showSize needs no blocker.
    connect(m_width, &QLineEdit::editingFinished, this, &LaserImageDialog::widthLEChanged_SLOT);
    connect(m_height, &QLineEdit::editingFinished, this, &LaserImageDialog::heightLEChanged_SLOT);
    connect(m_lineHeight, &QLineEdit::editingFinished, this, &LaserImageDialog::lineHeightLEChanged_SLOT);
}

// Fills the controls from the engine's getters, as no announcement has to come for values that
// have not changed.
void LaserImageDialog::loadValuesFromEngine()
{
    showSlider(m_brightness, m_engine->getLaserImgBrightness());
    showSlider(m_contrast, m_engine->getLaserImgContrast());
    showSlider(m_bwThreshold, m_engine->getLaserImgBWThreshold());
    showColorMode(m_engine->getLaserImgColorMode());
    // Not blocked: a checked setting comes back once as a request with the same value.
    m_proportion->setChecked(m_engine->getLaserKeepAspectRatio());
    showSize(m_width, m_engine->getLaserImgWidth());
    showSize(m_height, m_engine->getLaserImgHeight());
    showSize(m_lineHeight, m_engine->getLaserImgPixelSize());
    // Holds until the end of the function, so that showing the orientation does not send it back
    // as a request.
    const QSignalBlocker blockDir(m_dirCB);
    m_dirCB->setCurrentIndex(m_engine->getLaserRasterOrientation() != 0 ? 1 : 0);
}

void LaserImageDialog::showSlider(QSlider *slider, double value)
{
    // Without the block, a value between two steps would be sent back changed: 0.295 is shown at
    // position 29, and the slider would then request 0.29.
    const QSignalBlocker block(slider);
    // The integer part of value x 100, forgiving the binary error of p / 100 (0.29 x 100 is
    // 28.999...): a position the operator chose comes back as itself. NaN leaves the slider.
    const double position = std::trunc(value * 100.0 + kLaserSliderSlack);
    // Clamped as a double before the conversion, so that a huge or infinite value ends at the
    // slider's limit instead of overflowing int.
    if (!std::isnan(position))
        slider->setValue(int(std::clamp(position, double(slider->minimum()), double(slider->maximum()))));
}

// A mode outside the known range leaves the selection as it was. The threshold slider is usable in
// threshold mode alone, so an unknown mode disables it as well.
void LaserImageDialog::showColorMode(int mode)
{
    if (mode >= IMG_GRAYSCALE && mode <= IMG_DITHERING) {
        const QSignalBlocker block(m_bw);
        m_bw->setCurrentIndex(mode);
    }
    m_bwThreshold->setEnabled(mode == IMG_THRESHOLD);
}

void LaserImageDialog::showSize(QLineEdit *box, double value)
{
    // Six significant digits: 12.3456789 is shown as 12.3457, and 1234567 as 1.23457e+06, a form
    // that readSizeBox can read again. The point is the separator in both directions.
    box->setText(QString::number(value, 'g', 6));
}

// The result says whether the dialog still exists, not whether the picture was loaded: a refusal
// returns true. A refused picture leaves the scene, the preview and m_imageLoaded as they were.
bool LaserImageDialog::loadImage(const QString &path)
{
    // Becomes null if the dialog is destroyed during the wait; closing it there leads to that
    // through deleteLater.
    QPointer<LaserImageDialog> alive(this);
    // The engine says why it refused the picture just before its answer, in the same order.
    auto refusal = std::make_shared<QString>();
    const QMetaObject::Connection refused = connect(m_engine, &Engine::laserImageRefused_SIG, this,
                                                    [refusal](const QString &reason) { *refusal = reason; });
    const bool ok = waitForLaserImageAnswer(m_engine, &Engine::laserImageLoaded_SIG,
                                            [this, &path] { Q_EMIT m_engine->loadLaserImage_SIG(path); });
    // From here on, this may only be used while alive is set. The refusal connection needs no
    // clean-up on this path, because it ended with the dialog, its receiver.
    if (!alive)
        return false;
    disconnect(refused);
    if (!ok) {
        m_refusalText = refusal->isEmpty() ? tr("The picture %1 was not opened.").arg(QDir::toNativeSeparators(path))
                                           : *refusal;
        // A path wraps at its separators too.
        QString shown = m_refusalText;
        // A zero-width space after each separator gives the label a place to break the line. It
        // goes into the shown copy, so that refusalText returns the path without the extra
        // characters.
        shown.replace(QLatin1Char('/'), QStringLiteral("/\u200b"));
        shown.replace(QLatin1Char('\\'), QStringLiteral("\\\u200b"));
        m_refusal->setText(shown);
        m_refusal->show();
        return true;
    }
    m_refusalText.clear();
    m_refusal->clear();
    m_refusal->hide();
    // Item before scene, as in the destructor. A later load starts with a fresh pair.
    delete m_pixmapItem;
    m_pixmapItem = nullptr;
    delete m_scene;
    m_scene = nullptr;
    // Must be set before the two calls at the end, which do nothing while it is false.
    m_imageLoaded = true;
    m_pixmapItem = new QGraphicsPixmapItem;
    // The view does not take ownership of a scene, so the dialog is its parent and deletes it
    // explicitly.
    m_scene = new QGraphicsScene(this);
    m_graphicsView->setScene(m_scene);
    m_scene->addItem(m_pixmapItem);
    // The width leads: with the aspect ratio kept, the height is adapted to it. The scene gets its
    // size first, then the picture.
    return updateSceneRect(true) && refreshPreview();
}

QString LaserImageDialog::refusalText() const
{
    // isVisibleTo asks whether the label would show once the dialog does. isVisible would be false
    // for a picture refused in the constructor, before the dialog is on screen.
    return m_refusal->isVisibleTo(this) ? m_refusalText : QString();
}

// Brings the other side into line when the ratio is kept, then sizes the scene in raster cells.
// The ratio is height over width: with 0.8, a leading width of 50 asks for height 40. That
// announcement calls back with the height leading, finds 40 / 0.8 = 50 and sends nothing more.
bool LaserImageDialog::updateSceneRect(bool widthLeads)
{
    if (!m_imageLoaded)
        return true;
    if (m_engine->getLaserKeepAspectRatio()) {
        const double ratio = m_engine->getLaserImageAspectRatio();
        const double width = m_engine->getLaserImgWidth();
        const double height = m_engine->getLaserImgHeight();
        // The engine's answer brings the other side back here, which then finds it right.
        if (widthLeads) {
            // The tolerance ends the exchange: rounding in the product and the quotient could
            // otherwise keep the two sides correcting each other.
            if (std::fabs(height - width * ratio) > kLaserAspectTolerance)
                Q_EMIT m_engine->setLaserHeight_SIG(width * ratio);
        } else if (std::fabs(width - height / ratio) > kLaserAspectTolerance) {
            Q_EMIT m_engine->setLaserWidth_SIG(height / ratio);
        }
    }
    // Read after the request above, as the engine may already have changed a side by then. If it
    // answers later, its announcement runs this again.
    const double cell = m_engine->getLaserImgPixelSize();
    m_gridWidth = laserPreviewCells(m_engine->getLaserImgWidth(), cell);
    m_gridHeight = laserPreviewCells(m_engine->getLaserImgHeight(), cell);
    if (m_scene)
        m_scene->setSceneRect(0, 0, m_gridWidth, m_gridHeight);
    return true;
}

// Asks the engine to recompute the picture and shows the result. Announcements that arrive during
// the wait can start another refresh inside this one. The signal does not tell requests apart, so
// one answer ends all the waits pending at that moment.
bool LaserImageDialog::refreshPreview()
{
    if (!m_imageLoaded)
        return true;
    QPointer<LaserImageDialog> alive(this);
    waitForLaserImageAnswer(m_engine, &Engine::laserImageUpdated_SIG,
                            [this] { Q_EMIT m_engine->updateLaserImage_SIG(); });
    if (!alive)
        return false;
    if (m_pixmapItem) {
        // The image is fetched after the wait, so it is the engine's state of that moment. One
        // image pixel covers one scene unit, which matches the cell grid set by updateSceneRect.
        m_pixmapItem->setPixmap(QPixmap::fromImage(m_engine->getLaserImage()));
        m_pixmapItem->setPos(0, 0);
    }
    return true;
}

bool LaserImageDialog::sizeChanged(bool widthLeads)
{
    // The second step is skipped if the first reports the dialog gone.
    return updateSceneRect(widthLeads) && refreshPreview();
}

// ---------------------------------------------------------------------------------------------
// What the engine announces

void LaserImageDialog::laserBrightnessChanged_SLOT(double v)
{
    showSlider(m_brightness, v);
    // Comes last because the dialog may be gone when it returns. Nothing after it uses a member,
    // so its result can be ignored; the other announcement slots keep the same order.
    refreshPreview();
}

void LaserImageDialog::laserContrastChanged_SLOT(double v)
{
    showSlider(m_contrast, v);
    refreshPreview();
}

void LaserImageDialog::laserBWThresholdChanged_SLOT(double v)
{
    showSlider(m_bwThreshold, v);
    refreshPreview();
}

void LaserImageDialog::laserBWChanged_SLOT(ImgColorMode v)
{
    showColorMode(int(v));
    refreshPreview();
}

void LaserImageDialog::laserProportionChanged_SLOT(bool v)
{
    // Blocked: showing what the engine holds is no request. Sent back, it would answer every
    // announcement that differs from the box with a request of its own, so two changes in flight
    // at once (the operator's click while the last one's announcement is on its way, or a
    // restore of the defaults) would pass the two values to and fro for good and leave the
    // setting at whichever came last in that exchange.
    const QSignalBlocker block(m_proportion);
    m_proportion->setChecked(v);
    // The width leads, so switching the ratio on changes the height and leaves the width.
    sizeChanged(true);
}

void LaserImageDialog::laserWidthChanged_SLOT(double v)
{
    showSize(m_width, v);
    sizeChanged(true);
}

void LaserImageDialog::laserHeightChanged_SLOT(double v)
{
    showSize(m_height, v);
    // The height leads here, so it is the width that follows.
    sizeChanged(false);
}

void LaserImageDialog::laserLineHeightChanged_SLOT(double v)
{
    // A new pixel size changes both cell counts, even though width and height stay the same.
    showSize(m_lineHeight, v);
    sizeChanged(true);
}

// Just the box is updated: neither the cell grid nor the preview is computed again for a new
// orientation.
void LaserImageDialog::laserDirChanged_SLOT(RasterOrientation v)
{
    const QSignalBlocker block(m_dirCB);
    m_dirCB->setCurrentIndex(v != RASTER_HORIZONTAL ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// The operator's edits

void LaserImageDialog::brightnessSChanged_SLOT(int position)
{
    // The inverse of showSlider: position 29 becomes 0.29. Dividing by 100.0 matters, as dividing
    // two ints would give 0 for positions below 100.
    Q_EMIT m_engine->setLaserBrightness_SIG(position / 100.0);
}

void LaserImageDialog::contrastSChanged_SLOT(int position)
{
    Q_EMIT m_engine->setLaserContrast_SIG(position / 100.0);
}

void LaserImageDialog::bwThresholdSChanged_SLOT(int position)
{
    Q_EMIT m_engine->setLaserBWThreshold_SIG(position / 100.0);
}

void LaserImageDialog::bwCBChanged_SLOT(int index)
{
    // An index outside the modes, such as -1 for no selection, is sent as grayscale.
    const ImgColorMode mode = index >= IMG_GRAYSCALE && index <= IMG_DITHERING ? ImgColorMode(index) : IMG_GRAYSCALE;
    Q_EMIT m_engine->setLaserBW_SIG(mode);
}

void LaserImageDialog::proportionCBChanged_SLOT(int state)
{
    Q_EMIT m_engine->setLaserProportion_SIG(state != Qt::Unchecked);
}

bool LaserImageDialog::readSizeBox(QLineEdit *box, double engineValue, double *value)
{
    // A plain decimal number whatever the operator's language (point as the separator),
    // surrounding white space dropped; "nan" and "inf" are no sizes.
    bool ok = false;
    *value = box->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(*value)) {
        showSize(box, engineValue);
        return false;
    }
    return true;
}

// A readable number is only requested; box and preview follow when the engine announces it. After
// unreadable text there is no announcement to wait for, so the scene and preview are updated from
// here.
void LaserImageDialog::widthLEChanged_SLOT()
{
    double v = 0.0;
    if (readSizeBox(m_width, m_engine->getLaserImgWidth(), &v))
        Q_EMIT m_engine->setLaserWidth_SIG(v);
    else
        sizeChanged(true);
}

void LaserImageDialog::heightLEChanged_SLOT()
{
    double v = 0.0;
    if (readSizeBox(m_height, m_engine->getLaserImgHeight(), &v))
        Q_EMIT m_engine->setLaserHeight_SIG(v);
    else
        sizeChanged(false);
}

void LaserImageDialog::lineHeightLEChanged_SLOT()
{
    double v = 0.0;
    if (readSizeBox(m_lineHeight, m_engine->getLaserImgPixelSize(), &v))
        Q_EMIT m_engine->setLaserLineHeight_SIG(v);
    else
        sizeChanged(true);
}

void LaserImageDialog::dirCBChanged_SLOT(int index)
{
    Q_EMIT m_engine->setLaserDir_SIG(index != 0 ? RASTER_VERTICAL : RASTER_HORIZONTAL);
}

// Saves first and asks for the job only once the engine reports success, since the job is built
// from the saved file. Without a loaded picture the button does nothing.
void LaserImageDialog::okBClicked_SLOT()
{
    if (!m_imageLoaded)
        return;
    QPointer<LaserImageDialog> alive(this);
    // The engine closes the program file it has open and writes the adjusted image.
    const bool saved = waitForLaserImageAnswer(m_engine, &Engine::laserImageSaved_SIG,
                                               [this] { Q_EMIT m_engine->saveLaserImage_SIG(); });
    if (!alive)
        return;
    if (saved) {
        // The engine builds the job from the saved image and loads it; its failure is its own
        // warning.
        Q_EMIT m_engine->setLaserImage_SIG();
        // Closing schedules the deletion for later, so the dialog still exists until this slot has
        // returned.
        close();
        return;
    }
    // The dialog stays open after a failed save, with its settings intact, so the operator can
    // press Ok again.
    QMessageBox box(QMessageBox::Warning, tr("Warning"), tr("Save image error"), QMessageBox::Ok, nullptr,
                    Qt::Dialog | Qt::WindowStaysOnTopHint);
    box.exec();
}

void LaserImageDialog::btnCancelClicked_SLOT()
{
    // Sends nothing to the engine, so settings already changed in this window are not taken back.
    close();
}

void LaserImageDialog::zoomIn_SLOT()
{
    // scale() multiplies the view's present scale, so m_zoom keeps the running product. 1.25 and
    // 0.8 are reciprocals: one step in and one out lead from 1 to 1.25 and back to 1.
    m_zoom *= 1.25;
    m_graphicsView->scale(1.25, 1.25);
}

void LaserImageDialog::zoomOut_SLOT()
{
    m_zoom *= 0.8;
    m_graphicsView->scale(0.8, 0.8);
}

void LaserImageDialog::origSize_SLOT()
{
    // Undoes the accumulated scale: after two steps in, m_zoom is 1.5625 and the view is scaled by
    // 0.64.
    m_graphicsView->scale(1.0 / m_zoom, 1.0 / m_zoom);
    m_zoom = 1.0;
}

void LaserImageDialog::adjustSize_SLOT()
{
    // The grid is 0 x 0 until a picture is loaded, and the divisions below need it to be non-zero.
    if (m_gridWidth == 0 || m_gridHeight == 0)
        return;
    // The smaller of the two factors, so that the whole picture fits: a 400 x 300 view and an 800
    // x 400 grid give 0.5 and 0.75, and 0.5 is taken.
    const double f
            = std::min(double(m_graphicsView->width()) / m_gridWidth, double(m_graphicsView->height()) / m_gridHeight);
    const double step = f / m_zoom * 1.001;
    m_graphicsView->scale(step, step);
    m_zoom = f;
}

void LaserImageDialog::defaultValues_SLOT()
{
    // The controls are not touched here; they change as the engine announces the restored values.
    Q_EMIT m_engine->setLaserImageDefault_SIG();
}

void LaserImageDialog::grayToVolt_SLOT()
{
    // show() returns at once, unlike exec(), so the window has to be on the heap to outlive this
    // slot.
    auto *curve = new CurveDialog(this, m_engine);
    curve->setModal(true);
    curve->show();
}

void LaserImageDialog::done(int result)
{
    // The base class records the result and hides the dialog; close() then brings in closeEvent,
    // where the deletion is scheduled.
    QDialog::done(result);
    close();
}

void LaserImageDialog::closeEvent(QCloseEvent *event)
{
    // Requires a dialog created with new. The deletion is deferred because the close can come from
    // one of the dialog's own slots or during a wait, and asking twice does no harm. The base
    // class handler is not called: for a visible dialog it would call reject(), which leads back
    // through done() to close().
    deleteLater();
    event->accept();
}

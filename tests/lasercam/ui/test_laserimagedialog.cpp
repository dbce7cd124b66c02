// The laser image dialog offscreen on a real engine with a real picture in a temporary folder:
// the preview of the engine's adjusted image, every setting as a request and the controls
// following the engine's announcements, the kept aspect ratio, text that is no number, the
// defaults, zoom and Fit, the power curve button, and Ok with a failed and a working save.
#include "lasercam/ui/laserdialogrig.h"

#include "config/datapaths.h"
#include "lasercam/ui/curvedialog.h"
#include "lasercam/ui/laserimagedialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

using laserdialogtest::LaserDialogRig;

namespace {

// A 200 x 100 picture (ratio 0.5): a gray ramp from left to right with a black square.
QString writeLaserTestPicture(const QTemporaryDir &dir, const QString &name = QStringLiteral("picture.png"))
{
    QImage image(200, 100, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int gray = x * 255 / (image.width() - 1);
            image.setPixel(x, y, (x > 20 && x < 60 && y > 20 && y < 60) ? qRgb(0, 0, 0) : qRgb(gray, gray, gray));
        }
    }
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

// The width counts as set last, so a loaded picture's ratio decides the height.
void widthSetLast(LaserDialogRig &r, double width = 100.0)
{
    // The engine announces in its own thread: the announcement is counted here, queued.
    QObject here;
    bool announced = false;
    QObject::connect(
            r.engine(), &Engine::laserWidthChanged_SIG, &here, [&] { announced = true; }, Qt::QueuedConnection);
    Q_EMIT r.engine()->setLaserWidth_SIG(width);
    EXPECT_TRUE(testutil::waitUntil([&] { return announced; }, 30000));
}

// A dialog on the heap (it deletes itself once closed), shown and exposed.
QPointer<LaserImageDialog> openLaserImageDialog(Engine *engine, const QString &path)
{
    QPointer<LaserImageDialog> dialog = new LaserImageDialog(path, nullptr, engine);
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    return dialog;
}

void closeLaserImageDialog(QPointer<LaserImageDialog> &dialog)
{
    if (dialog)
        dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template<typename T>
T *laserDialogChild(LaserImageDialog *dialog, const char *name)
{
    T *child = dialog->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// The preview shows the engine's adjusted image as it is now.
bool previewShowsEngineImage(LaserImageDialog *dialog, Engine *engine)
{
    if (!dialog->pixmapItem())
        return false;
    const QImage engineImage = engine->getLaserImage();
    const QImage shown = dialog->pixmapItem()->pixmap().toImage();
    return !engineImage.isNull() && shown.size() == engineImage.size()
           && shown.convertToFormat(QImage::Format_RGB32) == engineImage.convertToFormat(QImage::Format_RGB32);
}

// Puts text into a box and finishes the edit, as the operator's Return or Tab does.
void typeInto(QLineEdit *box, const QString &text)
{
    box->setText(text);
    Q_EMIT box->editingFinished();
}

// Answers the next message box with Ok, recording its title, text and icon.
struct LaserBoxAnswer
{
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onTop = false;
    int answered = 0;

    void arm()
    {
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this, timer] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible())
                    continue;
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                ++answered;
                timer->stop();
                timer->deleteLater();
                box->button(QMessageBox::Ok)->click();
                return;
            }
        });
        timer->start();
    }
};

} // namespace

TEST(LaserImageDialog, FormAndTheEngineValuesAtStart)
{
    LaserDialogRig r;
    ASSERT_TRUE(r.defaultsSet);
    Engine *e = r.engine();
    Q_EMIT e->setLaserBrightness_SIG(1.0);
    Q_EMIT e->setLaserContrast_SIG(0.505);
    Q_EMIT e->setLaserBWThreshold_SIG(0.29);
    Q_EMIT e->setLaserBW_SIG(IMG_THRESHOLD);
    Q_EMIT e->setLaserLineHeight_SIG(0.25);
    Q_EMIT e->setLaserDir_SIG(RASTER_VERTICAL);
    Q_EMIT e->setLaserProportion_SIG(false);
    ASSERT_TRUE(testutil::waitUntil([e] { return !e->getLaserKeepAspectRatio(); }, 30000));

    QSignalSpy sent(e, &Engine::setLaserBrightness_SIG);
    QPointer<LaserImageDialog> dialog = openLaserImageDialog(e, QString());
    EXPECT_EQ(dialog->objectName(), QStringLiteral("LaserImageDialog"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Laser configuration"));
    EXPECT_FALSE(dialog->isImageLoaded());
    // 1.0 is past the slider's end (99); 0.505 is 50; 0.29 stays 29 despite 0.29 x 100 < 29.
    EXPECT_EQ(laserDialogChild<QSlider>(dialog, "brightness")->value(), 99);
    EXPECT_EQ(laserDialogChild<QSlider>(dialog, "contrast")->value(), 50);
    EXPECT_EQ(laserDialogChild<QSlider>(dialog, "bwThreshold")->value(), 29);
    EXPECT_EQ(laserDialogChild<QComboBox>(dialog, "bw")->currentIndex(), 1);
    EXPECT_TRUE(laserDialogChild<QSlider>(dialog, "bwThreshold")->isEnabled());
    EXPECT_FALSE(laserDialogChild<QCheckBox>(dialog, "proportion")->isChecked());
    EXPECT_EQ(laserDialogChild<QLineEdit>(dialog, "width")->text(), QStringLiteral("100"));
    EXPECT_EQ(laserDialogChild<QLineEdit>(dialog, "height")->text(), QStringLiteral("100"));
    EXPECT_EQ(laserDialogChild<QLineEdit>(dialog, "lineHeight")->text(), QStringLiteral("0.25"));
    EXPECT_EQ(laserDialogChild<QComboBox>(dialog, "dirCB")->currentIndex(), 1);
    EXPECT_EQ(laserDialogChild<QPushButton>(dialog, "btnOk")->autoDefault(), false);
    EXPECT_EQ(laserDialogChild<QPushButton>(dialog, "grayToVoltB")->autoDefault(), false);
    // Showing the engine's values sends nothing back.
    QCoreApplication::processEvents();
    EXPECT_EQ(sent.count(), 0);
    closeLaserImageDialog(dialog);
    EXPECT_TRUE(dialog.isNull());
}

TEST(LaserImageDialog, LoadsThePictureAndPreviewsTheEngineImage)
{
    LaserDialogRig r;
    ASSERT_TRUE(r.defaultsSet);
    Engine *e = r.engine();
    widthSetLast(r);
    QTemporaryDir dir;
    const QString picture = writeLaserTestPicture(dir);
    QSignalSpy loads(e, &Engine::loadLaserImage_SIG);
    QSignalSpy updates(e, &Engine::updateLaserImage_SIG);
    QPointer<LaserImageDialog> dialog = openLaserImageDialog(e, picture);
    ASSERT_EQ(loads.count(), 1);
    EXPECT_EQ(loads.at(0).at(0).toString(), picture);
    ASSERT_TRUE(dialog->isImageLoaded());
    EXPECT_GE(updates.count(), 1);
    // Width 100 leads: the height follows the picture (ratio 0.5), and the grid is 100 / 0.5 by
    // 50 / 0.5 cells.
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return e->getLaserImgHeight() == 50.0 && dialog->gridWidth() == 200 && dialog->gridHeight() == 100; },
            30000));
    EXPECT_EQ(laserDialogChild<QLineEdit>(dialog, "height")->text(), QStringLiteral("50"));
    EXPECT_EQ(dialog->previewScene()->sceneRect(), QRectF(0, 0, 200, 100));
    EXPECT_EQ(dialog->view()->scene(), dialog->previewScene());
    EXPECT_EQ(dialog->pixmapItem()->pos(), QPointF(0, 0));
    EXPECT_TRUE(testutil::waitUntil([&] { return previewShowsEngineImage(dialog, e); }, 30000));

    // A change announced by the engine (a script's, say) refreshes the preview from a new update.
    const int before = updates.count();
    Q_EMIT e->setLaserBrightness_SIG(0.9);
    EXPECT_TRUE(testutil::waitUntil([&] { return updates.count() > before; }, 30000));
    EXPECT_TRUE(
            testutil::waitUntil([&] { return laserDialogChild<QSlider>(dialog, "brightness")->value() == 90; }, 30000));
    EXPECT_TRUE(previewShowsEngineImage(dialog, e));
    closeLaserImageDialog(dialog);
}

TEST(LaserImageDialog, APictureThatFailsToLoadLeavesThePreviewEmpty)
{
    LaserDialogRig r;
    ASSERT_TRUE(r.defaultsSet);
    Engine *e = r.engine();
    QTemporaryDir dir;
    const QString notAPicture = dir.filePath(QStringLiteral("broken.png"));
    testutil::writeFile(notAPicture, "not a picture");
    QSignalSpy saves(e, &Engine::saveLaserImage_SIG);
    QSignalSpy updates(e, &Engine::updateLaserImage_SIG);
    int position = 20;
    for (const QString &path : {notAPicture, dir.filePath(QStringLiteral("missing.png"))}) {
        SCOPED_TRACE(path.toStdString());
        position += 5;
        QPointer<LaserImageDialog> dialog = openLaserImageDialog(e, path);
        EXPECT_FALSE(dialog->isImageLoaded());
        EXPECT_EQ(dialog->previewScene(), nullptr);
        EXPECT_EQ(dialog->view()->scene(), nullptr);
        EXPECT_EQ(dialog->gridWidth(), 0);
        // Fit and Ok do nothing; the setting controls still send requests.
        const QTransform before = dialog->view()->transform();
        laserDialogChild<QPushButton>(dialog, "adjustB")->click();
        EXPECT_EQ(dialog->view()->transform(), before);
        laserDialogChild<QPushButton>(dialog, "btnOk")->click();
        EXPECT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible());
        QSignalSpy brightness(e, &Engine::setLaserBrightness_SIG);
        laserDialogChild<QSlider>(dialog, "brightness")->setValue(position);
        ASSERT_EQ(brightness.count(), 1);
        EXPECT_DOUBLE_EQ(brightness.at(0).at(0).toDouble(), position / 100.0);
        // Its announcement comes back to the slider without an update request.
        ASSERT_TRUE(testutil::waitUntil([&] { return e->getLaserImgBrightness() == position / 100.0; }, 30000));
        QCoreApplication::processEvents();
        closeLaserImageDialog(dialog);
    }
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(updates.count(), 0);
}

TEST(LaserImageDialog, EveryControlSendsItsRequestAndShowsWhatTheEngineKept)
{
    LaserDialogRig r;
    ASSERT_TRUE(r.defaultsSet);
    Engine *e = r.engine();
    QPointer<LaserImageDialog> dialog = openLaserImageDialog(e, QString());
    QSignalSpy brightness(e, &Engine::setLaserBrightness_SIG);
    QSignalSpy contrast(e, &Engine::setLaserContrast_SIG);
    QSignalSpy threshold(e, &Engine::setLaserBWThreshold_SIG);
    QSignalSpy mode(e, &Engine::setLaserBW_SIG);
    QSignalSpy keep(e, &Engine::setLaserProportion_SIG);
    QSignalSpy dir(e, &Engine::setLaserDir_SIG);
    QSignalSpy width(e, &Engine::setLaserWidth_SIG);
    QSignalSpy height(e, &Engine::setLaserHeight_SIG);
    QSignalSpy cell(e, &Engine::setLaserLineHeight_SIG);

    laserDialogChild<QSlider>(dialog, "brightness")->setValue(30);
    laserDialogChild<QSlider>(dialog, "contrast")->setValue(70);
    laserDialogChild<QComboBox>(dialog, "bw")->setCurrentIndex(2);
    laserDialogChild<QSlider>(dialog, "bwThreshold")->setValue(10);
    laserDialogChild<QCheckBox>(dialog, "proportion")->setChecked(false);
    laserDialogChild<QComboBox>(dialog, "dirCB")->setCurrentIndex(1);
    typeInto(laserDialogChild<QLineEdit>(dialog, "width"), QStringLiteral(" 42.5 "));
    typeInto(laserDialogChild<QLineEdit>(dialog, "height"), QStringLiteral("0.5"));
    typeInto(laserDialogChild<QLineEdit>(dialog, "lineHeight"), QStringLiteral("0"));
    ASSERT_EQ(brightness.count(), 1);
    EXPECT_DOUBLE_EQ(brightness.at(0).at(0).toDouble(), 0.3);
    ASSERT_EQ(contrast.count(), 1);
    EXPECT_DOUBLE_EQ(contrast.at(0).at(0).toDouble(), 0.7);
    ASSERT_EQ(mode.count(), 1);
    EXPECT_EQ(mode.at(0).at(0).value<ImgColorMode>(), IMG_DITHERING);
    ASSERT_EQ(threshold.count(), 1);
    EXPECT_DOUBLE_EQ(threshold.at(0).at(0).toDouble(), 0.1);
    ASSERT_EQ(keep.count(), 1);
    EXPECT_FALSE(keep.at(0).at(0).toBool());
    ASSERT_EQ(dir.count(), 1);
    EXPECT_EQ(dir.at(0).at(0).value<RasterOrientation>(), RASTER_VERTICAL);
    ASSERT_EQ(width.count(), 1);
    EXPECT_DOUBLE_EQ(width.at(0).at(0).toDouble(), 42.5);
    ASSERT_EQ(height.count(), 1);
    EXPECT_DOUBLE_EQ(height.at(0).at(0).toDouble(), 0.5);
    ASSERT_EQ(cell.count(), 1);
    EXPECT_DOUBLE_EQ(cell.at(0).at(0).toDouble(), 0.0);
    // The dialog does not limit the sizes: the engine keeps its minimums and the boxes show them.
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                return laserDialogChild<QLineEdit>(dialog, "height")->text() == QStringLiteral("1")
                       && laserDialogChild<QLineEdit>(dialog, "lineHeight")->text() == QStringLiteral("0.001")
                       && laserDialogChild<QLineEdit>(dialog, "width")->text() == QStringLiteral("42.5");
            },
            30000));
    EXPECT_FALSE(laserDialogChild<QSlider>(dialog, "bwThreshold")->isEnabled());

    // The colour mode set from elsewhere: only Threshold enables the threshold slider.
    const int modesBefore = mode.count();
    for (ImgColorMode m : {IMG_THRESHOLD, IMG_GRAYSCALE, IMG_THRESHOLD, IMG_DITHERING}) {
        Q_EMIT e->setLaserBW_SIG(m);
        EXPECT_TRUE(testutil::waitUntil(
                [&] { return laserDialogChild<QComboBox>(dialog, "bw")->currentIndex() == int(m); }, 30000));
        EXPECT_EQ(laserDialogChild<QSlider>(dialog, "bwThreshold")->isEnabled(), m == IMG_THRESHOLD);
    }
    // Announcements do not come back as requests: only the test's own are seen.
    EXPECT_EQ(mode.count(), modesBefore + 4);
    EXPECT_EQ(brightness.count(), 1);
    EXPECT_EQ(dir.count(), 1);
    closeLaserImageDialog(dialog);
}

TEST(LaserImageDialog, TextThatIsNoNumberPutsTheEngineValueBack)
{
    LaserDialogRig r;
    ASSERT_TRUE(r.defaultsSet);
    Engine *e = r.engine();
    QPointer<LaserImageDialog> dialog = openLaserImageDialog(e, QString());
    QSignalSpy width(e, &Engine::setLaserWidth_SIG);
    QSignalSpy height(e, &Engine::setLaserHeight_SIG);
    QSignalSpy cell(e, &Engine::setLaserLineHeight_SIG);
    const struct
    {
        const char *box;
        const char *shown;
    } boxes[] = {{"width", "100"}, {"height", "100"}, {"lineHeight", "0.5"}};
    for (const auto &b : boxes) {
        for (const char *text : {"abc", "", "1,5", "nan", "inf", "12mm"}) {
            SCOPED_TRACE(testing::Message() << b.box << " '" << text << "'");
            QLineEdit *box = laserDialogChild<QLineEdit>(dialog, b.box);
            typeInto(box, QString::fromLatin1(text));
            EXPECT_EQ(box->text(), QString::fromLatin1(b.shown));
        }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(width.count() + height.count() + cell.count(), 0);
    closeLaserImageDialog(dialog);
}

TEST(LaserImageDialog, KeptAspectRatioFollowsThePicture)
{
    LaserDialogRig r;
    ASSERT_TRUE(r.defaultsSet);
    Engine *e = r.engine();
    widthSetLast(r);
    QTemporaryDir dir;
    QPointer<LaserImageDialog> dialog = openLaserImageDialog(e, writeLaserTestPicture(dir));
    ASSERT_TRUE(dialog->isImageLoaded());
    ASSERT_TRUE(
            testutil::waitUntil([&] { return e->getLaserImgHeight() == 50.0 && dialog->gridHeight() == 100; }, 30000));
    QSignalSpy width(e, &Engine::setLaserWidth_SIG);
    QSignalSpy height(e, &Engine::setLaserHeight_SIG);

    // The width to 80: the engine announces it, the dialog asks for height 40, and once that is
    // announced the grid is 160 x 80 cells of 0.5.
    typeInto(laserDialogChild<QLineEdit>(dialog, "width"), QStringLiteral("80"));
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog->gridWidth() == 160 && dialog->gridHeight() == 80; }, 30000));
    ASSERT_EQ(height.count(), 1);
    EXPECT_DOUBLE_EQ(height.at(0).at(0).toDouble(), 40.0);
    EXPECT_EQ(laserDialogChild<QLineEdit>(dialog, "height")->text(), QStringLiteral("40"));
    EXPECT_EQ(dialog->previewScene()->sceneRect(), QRectF(0, 0, 160, 80));

    // The height to 30: the dialog asks for width 60.
    width.clear();
    height.clear();
    typeInto(laserDialogChild<QLineEdit>(dialog, "height"), QStringLiteral("30"));
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog->gridWidth() == 120 && dialog->gridHeight() == 60; }, 30000));
    ASSERT_EQ(width.count(), 1);
    EXPECT_DOUBLE_EQ(width.at(0).at(0).toDouble(), 60.0);
    EXPECT_EQ(height.count(), 1);

    // Off, a square size; switched on again the height follows the width (100 x 50).
    laserDialogChild<QCheckBox>(dialog, "proportion")->setChecked(false);
    ASSERT_TRUE(testutil::waitUntil([&] { return !e->getLaserKeepAspectRatio(); }, 30000));
    typeInto(laserDialogChild<QLineEdit>(dialog, "width"), QStringLiteral("100"));
    typeInto(laserDialogChild<QLineEdit>(dialog, "height"), QStringLiteral("100"));
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog->gridWidth() == 200 && dialog->gridHeight() == 200; }, 30000));
    width.clear();
    height.clear();
    laserDialogChild<QCheckBox>(dialog, "proportion")->setChecked(true);
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog->gridWidth() == 200 && dialog->gridHeight() == 100; }, 30000));
    ASSERT_EQ(height.count(), 1);
    EXPECT_DOUBLE_EQ(height.at(0).at(0).toDouble(), 50.0);
    EXPECT_EQ(width.count(), 0);
    EXPECT_EQ(e->getLaserImgWidth(), 100.0);
    // A new pixel size regrids without touching the sizes.
    typeInto(laserDialogChild<QLineEdit>(dialog, "lineHeight"), QStringLiteral("0.25"));
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog->gridWidth() == 400 && dialog->gridHeight() == 200; }, 30000));
    EXPECT_EQ(height.count(), 1);
    EXPECT_TRUE(testutil::waitUntil([&] { return previewShowsEngineImage(dialog, e); }, 30000));
    closeLaserImageDialog(dialog);
}

TEST(LaserImageDialog, DefaultsComeBackFromTheEngine)
{
    LaserDialogRig r;
    ASSERT_TRUE(r.defaultsSet);
    Engine *e = r.engine();
    QPointer<LaserImageDialog> dialog = openLaserImageDialog(e, QString());
    laserDialogChild<QSlider>(dialog, "brightness")->setValue(10);
    laserDialogChild<QSlider>(dialog, "contrast")->setValue(90);
    laserDialogChild<QSlider>(dialog, "bwThreshold")->setValue(80);
    laserDialogChild<QComboBox>(dialog, "bw")->setCurrentIndex(1);
    laserDialogChild<QCheckBox>(dialog, "proportion")->setChecked(false);
    laserDialogChild<QComboBox>(dialog, "dirCB")->setCurrentIndex(1);
    typeInto(laserDialogChild<QLineEdit>(dialog, "width"), QStringLiteral("12"));
    typeInto(laserDialogChild<QLineEdit>(dialog, "height"), QStringLiteral("34"));
    typeInto(laserDialogChild<QLineEdit>(dialog, "lineHeight"), QStringLiteral("0.3"));
    ASSERT_TRUE(testutil::waitUntil([e] { return e->getLaserImgPixelSize() == 0.3; }, 30000));
    // The power line is no part of the image defaults.
    Q_EMIT e->setLaserGTV_SIG(1.0, 2.0 / 255);
    QSignalSpy requests(e, &Engine::setLaserImageDefault_SIG);
    laserDialogChild<QPushButton>(dialog, "defaultB")->click();
    EXPECT_EQ(requests.count(), 1);
    // Each default comes back as its own queued announcement, in no promised order: the wait
    // covers every one of them, the assertions below then say which did not come.
    EXPECT_TRUE(testutil::waitUntil(
            [&] {
                return laserDialogChild<QLineEdit>(dialog, "lineHeight")->text() == QStringLiteral("0.5")
                       && laserDialogChild<QComboBox>(dialog, "dirCB")->currentIndex() == 0
                       && laserDialogChild<QSlider>(dialog, "brightness")->value() == 50
                       && laserDialogChild<QSlider>(dialog, "contrast")->value() == 50
                       && laserDialogChild<QSlider>(dialog, "bwThreshold")->value() == 50
                       && laserDialogChild<QComboBox>(dialog, "bw")->currentIndex() == 0
                       && laserDialogChild<QCheckBox>(dialog, "proportion")->isChecked()
                       && laserDialogChild<QLineEdit>(dialog, "width")->text() == QStringLiteral("100")
                       && laserDialogChild<QLineEdit>(dialog, "height")->text() == QStringLiteral("100");
            },
            30000));
    EXPECT_EQ(laserDialogChild<QSlider>(dialog, "brightness")->value(), 50);
    EXPECT_EQ(laserDialogChild<QSlider>(dialog, "contrast")->value(), 50);
    EXPECT_EQ(laserDialogChild<QSlider>(dialog, "bwThreshold")->value(), 50);
    EXPECT_EQ(laserDialogChild<QComboBox>(dialog, "bw")->currentIndex(), 0);
    EXPECT_FALSE(laserDialogChild<QSlider>(dialog, "bwThreshold")->isEnabled());
    EXPECT_TRUE(laserDialogChild<QCheckBox>(dialog, "proportion")->isChecked());
    EXPECT_EQ(laserDialogChild<QLineEdit>(dialog, "width")->text(), QStringLiteral("100"));
    EXPECT_EQ(laserDialogChild<QLineEdit>(dialog, "height")->text(), QStringLiteral("100"));
    EXPECT_DOUBLE_EQ(e->getLaserGTV(1), 1.0);
    closeLaserImageDialog(dialog);
}

// The kept-ratio box changed again before the engine's announcement of the last change is back
// (here the dialog's own request of the engine's value at its making, then the operator's off and
// on, all before this thread delivers anything): the announcements come back in order and the box
// shows each, ending where the operator left it, without sending any of them back as a request.
// Sent back, each announcement that differs from the box at its delivery would be answered by a
// request, and the two values would pass to and fro for good.
TEST(LaserImageDialog, KeptRatioChangedTwiceInFlightEndsWhereTheOperatorLeftIt)
{
    LaserDialogRig r;
    ASSERT_TRUE(r.defaultsSet);
    Engine *e = r.engine();
    ASSERT_TRUE(e->getLaserKeepAspectRatio());
    QSignalSpy requests(e, &Engine::setLaserProportion_SIG);
    QObject here;
    QList<bool> announced;
    int brightnessTold = 0;
    QObject::connect(
            e, &Engine::laserProportionChanged_SIG, &here, [&](bool v) { announced << v; }, Qt::QueuedConnection);
    QObject::connect(
            e, &Engine::laserBrightnessChanged_SIG, &here, [&] { ++brightnessTold; }, Qt::QueuedConnection);
    // Not shown yet: nothing queued to this thread is delivered before the two clicks.
    QPointer<LaserImageDialog> dialog = new LaserImageDialog(QString(), nullptr, e);
    QCheckBox *box = laserDialogChild<QCheckBox>(dialog, "proportion");
    ASSERT_TRUE(box->isChecked());
    box->setChecked(false);
    box->setChecked(true);
    const int sent = requests.count();
    ASSERT_GE(sent, 2);
    EXPECT_FALSE(requests.at(sent - 2).at(0).toBool());
    EXPECT_TRUE(requests.at(sent - 1).at(0).toBool());

    ASSERT_TRUE(testutil::waitUntil([&] { return announced.size() >= sent; }, 30000));
    // Two rounds through the engine's queue: a request the dialog sent while it showed the
    // announcements is announced before the brightness of each round.
    for (int round = 1; round <= 2; ++round) {
        Q_EMIT e->setLaserBrightness_SIG(0.1 * round);
        ASSERT_TRUE(testutil::waitUntil([&] { return brightnessTold == round; }, 30000)) << round;
    }
    EXPECT_EQ(requests.count(), sent);
    EXPECT_EQ(announced.size(), sent);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(e->getLaserKeepAspectRatio());
    delete dialog.data();
}

TEST(LaserImageDialog, ZoomAndFit)
{
    LaserDialogRig r;
    ASSERT_TRUE(r.defaultsSet);
    Engine *e = r.engine();
    widthSetLast(r);
    QTemporaryDir dir;
    QPointer<LaserImageDialog> dialog = new LaserImageDialog(writeLaserTestPicture(dir), nullptr, e);
    dialog->view()->setFixedSize(400, 300);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog->gridWidth() == 200 && dialog->gridHeight() == 100; }, 30000));
    const auto scaleOf = [&] {
        return dialog->view()->transform().m11();
    };
    EXPECT_DOUBLE_EQ(scaleOf(), 1.0);
    // Fit: f = min(400 / 200, 300 / 100) = 2, the view scaled by 2 x 1.001.
    laserDialogChild<QPushButton>(dialog, "adjustB")->click();
    EXPECT_DOUBLE_EQ(dialog->zoom(), 2.0);
    EXPECT_NEAR(scaleOf(), 2.002, 1e-12);
    EXPECT_NEAR(dialog->view()->transform().m22(), 2.002, 1e-12);
    // 100 %: scaled by 1 / 2, zoom 1.
    laserDialogChild<QPushButton>(dialog, "origB")->click();
    EXPECT_DOUBLE_EQ(dialog->zoom(), 1.0);
    EXPECT_NEAR(scaleOf(), 1.001, 1e-12);
    laserDialogChild<QPushButton>(dialog, "plusB")->click();
    laserDialogChild<QPushButton>(dialog, "plusB")->click();
    EXPECT_DOUBLE_EQ(dialog->zoom(), 1.5625);
    EXPECT_NEAR(scaleOf(), 1.001 * 1.5625, 1e-12);
    laserDialogChild<QPushButton>(dialog, "minusB")->click();
    EXPECT_DOUBLE_EQ(dialog->zoom(), 1.25);
    // Fit again from a zoom other than 1 lands on the same scale.
    laserDialogChild<QPushButton>(dialog, "adjustB")->click();
    EXPECT_DOUBLE_EQ(dialog->zoom(), 2.0);
    EXPECT_NEAR(scaleOf(), 1.001 * 1.25 * (2.0 / 1.25 * 1.001), 1e-12);
    closeLaserImageDialog(dialog);
}

TEST(LaserImageDialog, PowerCurveButtonOpensTheCurveEditor)
{
    LaserDialogRig r;
    ASSERT_TRUE(r.defaultsSet);
    QPointer<LaserImageDialog> dialog = openLaserImageDialog(r.engine(), QString());
    laserDialogChild<QPushButton>(dialog, "grayToVoltB")->click();
    laserDialogChild<QPushButton>(dialog, "grayToVoltB")->click();
    const QList<CurveDialog *> curves = dialog->findChildren<CurveDialog *>();
    ASSERT_EQ(curves.size(), 2);
    QPointer<CurveDialog> curve = curves.first();
    EXPECT_TRUE(curve->isModal());
    EXPECT_TRUE(curve->isVisible());
    EXPECT_EQ(curve->parentWidget(), dialog.data());
    // The editors go with the dialog.
    closeLaserImageDialog(dialog);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(curve.isNull());
}

TEST(LaserImageDialog, OkSavesTheImageThenAsksForTheJobAndWarnsWhenTheSaveFails)
{
    LaserDialogRig r;
    ASSERT_TRUE(r.defaultsSet);
    Engine *e = r.engine();
    // The job is planned for the machine's limits: the simulated machine, connected and set up.
    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(r.rig.configureMachine());
    widthSetLast(r, 20.0);
    QTemporaryDir dir;
    QPointer<LaserImageDialog> dialog = openLaserImageDialog(e, writeLaserTestPicture(dir));
    ASSERT_TRUE(dialog->isImageLoaded());
    QSignalSpy saves(e, &Engine::saveLaserImage_SIG);
    QSignalSpy jobs(e, &Engine::setLaserImage_SIG);

    // A folder where the image file goes: the save fails, the box says so, the dialog stays.
    ASSERT_TRUE(QDir().mkpath(laserImagePath()));
    LaserBoxAnswer box;
    box.arm();
    laserDialogChild<QPushButton>(dialog, "btnOk")->click();
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(box.answered, 1);
    EXPECT_EQ(box.title, QStringLiteral("Warning"));
    EXPECT_EQ(box.text, QStringLiteral("Save image error"));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_TRUE(box.onTop);
    EXPECT_EQ(jobs.count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());

    // A second Ok once the way is clear: saved, the job asked for, the dialog gone; the engine
    // loads the job it built from the saved image.
    ASSERT_TRUE(QDir(laserImagePath()).removeRecursively());
    const int loadedBefore = r.rig.rec.loadedFiles.size();
    laserDialogChild<QPushButton>(dialog, "btnOk")->click();
    EXPECT_EQ(saves.count(), 2);
    EXPECT_EQ(jobs.count(), 1);
    EXPECT_EQ(box.answered, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_FALSE(QImage(laserImagePath()).isNull());
    ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.rec.loadedFiles.size() > loadedBefore; }, 30000));
    EXPECT_EQ(QDir::cleanPath(r.rig.rec.loadedFiles.last()), QDir::cleanPath(laserGCodePath()));
    EXPECT_TRUE(testutil::readFile(laserGCodePath()).trimmed().endsWith("M30"));
}

TEST(LaserImageDialog, Screenshot)
{
    LaserDialogRig r;
    ASSERT_TRUE(r.defaultsSet);
    Engine *e = r.engine();
    widthSetLast(r, 40.0);
    QTemporaryDir dir;
    QPointer<LaserImageDialog> dialog = openLaserImageDialog(e, writeLaserTestPicture(dir));
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog->gridWidth() == 80 && dialog->gridHeight() == 40; }, 30000));
    laserDialogChild<QPushButton>(dialog, "adjustB")->click();
    EXPECT_TRUE(dialog->grab().save(testutil::artefactPath(QStringLiteral("laser-image-dialog.png"))));
    closeLaserImageDialog(dialog);
}

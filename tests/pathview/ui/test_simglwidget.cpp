// The tool-path view as a screen widget and as a GL view on Mesa's software renderer. The GL
// cases need a real display (the suite runs them under Xvfb) and skip themselves on the offscreen
// platform.

#include "config/colorpalettes.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "device/devicedelegat.h"
#include "engine/enginerig.h"
#include "interpreter/interpreter.h"
#include "params/params.h"
#include "pathview/glwidgetmanager.h"
#include "pathview/openglwidget.h"
#include "pathview/pathviewfactory.h"
#include "pathview/simglwidget.h"
#include "screen/displaypace.h"
#include "screen/engineuiadapter.h"
#include "screen/gcodelist.h"
#include "screen/inputbinding.h"
#include "screen/screenmanager.h"
#include "screen/viewcontrollers.h"
#include "screen/widgetfactory.h"
#include "screeneditor/tablewidgetsfactory.h"
#include "segments/pathsegment.h"
#include "support/holdgate.h"
#include "support/shippeddata.h"
#include "support/threadsafespy.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using enginetest::EngineRig;

namespace {

const QColor kRapid(255, 0, 0), kFeed(0, 255, 0), kArc(0, 0, 255), kBackground(QStringLiteral("#2D2D41"));

bool hasDisplay()
{
    return QGuiApplication::platformName() != QLatin1String("offscreen")
           && QGuiApplication::platformName() != QLatin1String("minimal");
}

#define REQUIRE_GL() \
    if (!hasDisplay()) \
    GTEST_SKIP() << "needs a display with OpenGL (run under xvfb-run)"

void setColors()
{
    colorpalettes::setSegmentTypeColor(0, QColor(255, 255, 0));
    colorpalettes::setSegmentTypeColor(1, kRapid);
    colorpalettes::setSegmentTypeColor(2, kFeed);
    colorpalettes::setSegmentTypeColor(3, kArc);
    colorpalettes::setPathViewBackgroundColor(kBackground);
    // Everything else in greys, so that black means "outside the soft limits".
    for (int i = 0; i < 3; ++i) {
        colorpalettes::setAxisColor(i, QColor(128, 128, 128 + i));
        colorpalettes::setWorkOffsetAxisColor(i, QColor(100, 100, 100 + i));
    }
    colorpalettes::setAxesLettersColor(QColor(200, 200, 200));
    colorpalettes::setToolCrossColor(QColor(180, 180, 180));
    colorpalettes::setToolLengthColor(QColor(170, 170, 170));
    colorpalettes::setSoftLimitColor(QColor(160, 160, 160));
}

int countColor(const QImage &image, const QColor &c)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += QColor(image.pixel(x, y)).rgb() == c.rgb() ? 1 : 0;
    return n;
}

// Pixels of a colour as a multisampled line draws it over the background: the colour itself or
// the two mixed, with at least 40 % of the colour (a line a pixel wide that covers half of each
// pixel's samples in two rows).
int countTinted(const QImage &image, const QColor &c, const QColor &background)
{
    int n = 0;
    const int dc[3] = {c.red() - background.red(), c.green() - background.green(), c.blue() - background.blue()};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p(image.pixel(x, y));
            const int dp[3]
                    = {p.red() - background.red(), p.green() - background.green(), p.blue() - background.blue()};
            // The share of the colour along its largest channel difference, the other channels
            // on the same mix within a few steps.
            int k = 0;
            for (int i = 1; i < 3; ++i)
                k = std::abs(dc[i]) > std::abs(dc[k]) ? i : k;
            if (dc[k] == 0)
                continue;
            const double t = double(dp[k]) / dc[k];
            bool mixed = t >= 0.4 && t <= 1.02;
            for (int i = 0; i < 3 && mixed; ++i)
                mixed = std::abs(dp[i] - t * dc[i]) <= 4.0;
            n += mixed ? 1 : 0;
        }
    return n;
}

// Pixels mostly of one primary (the soft-limit box lies translucent over the path).
int countGreenish(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c(image.pixel(x, y));
            n += c.green() > 180 && c.red() < 100 && c.blue() < 100 ? 1 : 0;
        }
    return n;
}

void saveArtefact(const QImage &image, const QString &name)
{
    const QString dir = QStringLiteral(KESTRIN_ARTEFACTS_DIR);
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Every rebuild of the views asked for so far has ended (a view's own once its GL context is
// ready, one after a load): waited for as long as one runs or waits for the segments.
bool viewsSettled()
{
    GLWidgetManager *manager = GLWidgetManager::instance();
    return testutil::waitForWork([manager] { return !manager->isRebuilding(); },
                                 [manager] { return manager->isRebuilding(); });
}

// The manager's full rebuild, waited for: the views build on the pool and take the result back
// on this thread.
bool rebuildViews(const Vector6 &minimum, const Vector6 &maximum)
{
    GLWidgetManager::instance()->minMaxPositionsChanged_SLOT(minimum, maximum);
    return viewsSettled();
}

class PathViewWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        setColors();
    }
    SimGLWidget::SegmentList segments;
    QList<Vector3> executed;
};

} // namespace

TEST_F(PathViewWidget, ConstructionDefaultsAndStoredKeys)
{
    SimGLWidget view(&segments, &executed);
    EXPECT_TRUE(view.perspective());
    EXPECT_FALSE(view.showSoftLimit());
    EXPECT_EQ(view.getId(), QStringLiteral("PathView_1"));
    EXPECT_TRUE(view.getBlockKeyEvents());
    EXPECT_EQ(view.getJsonValue(QStringLiteral("perspective view")), QJsonValue(true));
    EXPECT_EQ(view.getJsonValue(QStringLiteral("soft limits visible")), QJsonValue(false));
    EXPECT_TRUE(view.getJsonValue(QStringLiteral("default view")).isUndefined());
    EXPECT_TRUE(view.getJsonValue(QStringLiteral("default z height mapping")).isUndefined());
    view.initJson();
    EXPECT_EQ(view.getJsonValue(QStringLiteral("typeStr")), QJsonValue(QStringLiteral("SimGLWidget")));
    EXPECT_EQ(view.sizeHint(), QSize(400, 400));
    // Initial extents (0,0,0)-(100,100,0), Top View.
    EXPECT_EQ(view.camera().target, QVector3D(50, 50, 0));
    EXPECT_FLOAT_EQ(view.camera().distance, 120.0f);
}

TEST_F(PathViewWidget, IdentifiersTakeTheLowestFreeNumber)
{
    auto a = std::make_unique<SimGLWidget>(&segments, &executed);
    auto b = std::make_unique<SimGLWidget>(&segments, &executed);
    EXPECT_EQ(b->getId(), QStringLiteral("PathView_2"));
    EXPECT_EQ(GLWidgetManager::instance()->views().size(), 2);
    a.reset();
    EXPECT_EQ(GLWidgetManager::instance()->views().size(), 1);
    SimGLWidget c(&segments, &executed);
    EXPECT_EQ(c.getId(), QStringLiteral("PathView_1"));
}

TEST_F(PathViewWidget, JsonRoundTripAppliesAndWritesTheFourKeys)
{
    SimGLWidget view(&segments, &executed);
    view.fromJson(QJsonObject{{QStringLiteral("id"), QStringLiteral("PathView_1")}});
    EXPECT_FALSE(view.perspective()) << "a missing key reads as false";
    EXPECT_EQ(view.getJsonValue(QStringLiteral("default view")), QJsonValue(0));
    EXPECT_EQ(view.getJsonValue(QStringLiteral("default z height mapping")), QJsonValue(0));

    QJsonObject json{{QStringLiteral("perspective view"), true},
                     {QStringLiteral("soft limits visible"), true},
                     {QStringLiteral("default view"), 6},
                     {QStringLiteral("default z height mapping"), 2}};
    view.fromJson(json);
    EXPECT_TRUE(view.perspective());
    EXPECT_TRUE(view.showSoftLimit());
    EXPECT_EQ(view.standardView(), 6);
    EXPECT_TRUE(view.zGrayMapping());
    EXPECT_FALSE(view.zColorMapping());
    const QJsonObject out = view.toJson();
    for (auto it = json.begin(); it != json.end(); ++it)
        EXPECT_EQ(out.value(it.key()), it.value()) << it.key().toStdString();

    SimGLWidget copy(&segments, &executed);
    copy.fromJson(out);
    EXPECT_EQ(copy.standardView(), 6);
    EXPECT_EQ(copy.zHeightMapping(), 2);
    EXPECT_TRUE(copy.showSoftLimit());
}

TEST_F(PathViewWidget, EditorRowsApplyAndStoreTheirKeys)
{
    SimGLWidget view(&segments, &executed);
    TableWidgetsFactory factory;
    QWidget parent;
    const QList<EditorRow> rows = view.getEditorRows(factory, &parent);
    auto editor = [&](const QString &caption) -> QWidget * {
        for (const EditorRow &r : rows)
            if (r.first == caption)
                return r.second;
        return nullptr;
    };
    auto *views = qobject_cast<QComboBox *>(editor(QStringLiteral("default view")));
    auto *mapping = qobject_cast<QComboBox *>(editor(QStringLiteral("default z height mapping")));
    auto *soft = qobject_cast<QCheckBox *>(editor(QStringLiteral("soft limits visible")));
    auto *persp = qobject_cast<QCheckBox *>(editor(QStringLiteral("perspective view")));
    ASSERT_TRUE(views && mapping && soft && persp);
    EXPECT_EQ(views->count(), 7);
    EXPECT_EQ(mapping->count(), 3);
    EXPECT_TRUE(persp->isChecked());
    views->setCurrentIndex(4);
    EXPECT_EQ(view.standardView(), 4);
    EXPECT_EQ(view.getJsonValue(QStringLiteral("default view")), QJsonValue(4));
    mapping->setCurrentIndex(1);
    EXPECT_TRUE(view.zColorMapping());
    EXPECT_EQ(view.getJsonValue(QStringLiteral("default z height mapping")), QJsonValue(1));
    soft->setChecked(true);
    EXPECT_TRUE(view.showSoftLimit());
    EXPECT_EQ(view.getJsonValue(QStringLiteral("soft limits visible")), QJsonValue(true));
}

TEST_F(PathViewWidget, ZMappingsExcludeEachOther)
{
    SimGLWidget view(&segments, &executed);
    QAction *color = view.viewAction(0);
    QAction *gray = view.viewAction(1);
    gray->trigger();
    EXPECT_TRUE(view.zGrayMapping());
    color->trigger();
    EXPECT_TRUE(view.zColorMapping());
    EXPECT_FALSE(view.zGrayMapping());
    EXPECT_FALSE(gray->isChecked());
    color->trigger(); // unchecking leaves no mapping
    EXPECT_FALSE(view.zColorMapping());
    EXPECT_FALSE(view.zGrayMapping());

    view.setZHeightMapping(1);
    view.setZHeightMapping(3); // out of range: both entries unchecked, flags kept
    EXPECT_FALSE(color->isChecked());
    EXPECT_FALSE(gray->isChecked());
    EXPECT_TRUE(view.zColorMapping());
}

TEST_F(PathViewWidget, VelocityStripHidesAfterTheCountdown)
{
    REQUIRE_GL();
    SimGLWidget view(&segments, &executed);
    view.resize(200, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(testutil::waitUntil([&] { return view.glReady(); }, 30000));
    view.putTrajectoryPoint(5, 10.0); // a dwell does not show the strip
    EXPECT_FALSE(view.velocityGraphVisible());
    view.putTrajectoryPoint(13, 10.0);
    EXPECT_TRUE(view.velocityGraphVisible());
    int ticks = 0;
    while (view.velocityGraphVisible() && ticks < 1000) {
        view.updateTimeout_SLOT();
        ++ticks;
    }
    // The tick that takes the point, then 101 more while the strip stays on screen.
    EXPECT_EQ(ticks, 102);
}

// Navigation through real mouse events on the widget.
TEST_F(PathViewWidget, MouseDragsMoveTheCamera)
{
    SimGLWidget view(&segments, &executed);
    view.resize(400, 400);
    const QVector3D target = view.camera().target;
    const float distance = view.camera().distance;

    QTest::mousePress(&view, Qt::MiddleButton, Qt::NoModifier, QPoint(200, 200));
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 225), Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
    EXPECT_FLOAT_EQ(view.camera().distance, distance * 1.5f);
    QTest::mouseRelease(&view, Qt::MiddleButton, Qt::NoModifier, QPoint(200, 225));

    // The same position again changes nothing.
    view.clearNeedsRepaint();
    QCoreApplication::sendEvent(&view, &move);
    EXPECT_FLOAT_EQ(view.camera().distance, distance * 1.5f);
    EXPECT_FALSE(view.needsRepaint());

    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    QMouseEvent orbit(QEvent::MouseMove, QPointF(240, 200), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &orbit);
    EXPECT_NE(view.camera().eye, target + QVector3D(0, 0, distance * 1.5f));
    EXPECT_NEAR((view.camera().eye - view.camera().target).length(), distance * 1.5f, 1e-2);

    // A double click returns to the chosen standard view.
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(240, 200));
    EXPECT_EQ(view.camera().target, target);
    EXPECT_FLOAT_EQ(view.camera().distance, distance);
    EXPECT_NEAR((view.camera().eye - (target + QVector3D(0, 0, distance))).length(), 0.0f, 1e-3);

    QWheelEvent wheel(QPointF(200, 200), QPointF(200, 200), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &wheel);
    EXPECT_FLOAT_EQ(view.camera().distance, distance * 1.08f);

    QTest::mousePress(&view, Qt::RightButton, Qt::NoModifier, QPoint(200, 200));
    QMouseEvent pan(QEvent::MouseMove, QPointF(240, 200), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &pan);
    EXPECT_LT(view.camera().target.x(), target.x()) << "a right drag to the right pans the scene with the pointer";
}

// A program loaded on the real engine, drawn by Mesa and read back.
TEST_F(PathViewWidget, LoadedProgramRendersInSegmentColours)
{
    REQUIRE_GL();
    EngineRig rig;
    ASSERT_TRUE(rig.load("G0 X0 Y0\nG1 X50 Y0 F1000\nG1 X50 Y50\nG3 X0 Y50 I-25 J0\nG0 X0 Y0\n"));
    const SimGLWidget::SegmentList *list = rig.engine->getPathSegments();
    ASSERT_FALSE(list->isEmpty());

    SimGLWidget view(list, &executed);
    view.resize(300, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(testutil::waitUntil([&] { return view.glReady(); }, 30000));
    // The view's own build at its GL context's start reports ready too: it has ended before the
    // count begins, so each rebuild below is counted once.
    ASSERT_TRUE(viewsSettled());
    QSignalSpy ready(GLWidgetManager::instance(), &GLWidgetManager::trajectoryViewReady_SIG);
    ASSERT_TRUE(rebuildViews(Vector6(0, 0, 0, 0, 0, 0), Vector6(50, 75, 0, 0, 0, 0)));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_GT(view.pathGroups().group(1).vertexFloats.size(), 0u);
    EXPECT_GT(view.pathGroups().group(2).vertexFloats.size(), 0u);
    EXPECT_GT(view.pathGroups().group(3).vertexFloats.size(), 0u);
    view.setPerspective(false);
    // Framed on the cut (the first rapid comes from wherever the machine stands).
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int type : {2, 3}) {
        const auto &v = view.pathGroups().group(type).vertexFloats;
        for (size_t i = 0; i < v.size(); ++i) {
            lo[i % 3] = std::min(lo[i % 3], v[i]);
            hi[i % 3] = std::max(hi[i % 3], v[i]);
        }
    }
    ASSERT_TRUE(rebuildViews(Vector6(lo[0], lo[1], lo[2], 0, 0, 0), Vector6(hi[0], hi[1], hi[2], 0, 0, 0)));
    EXPECT_EQ(ready.count(), 2);
    view.setStandardView(0);

    const QImage frame = view.grabFramebuffer();
    saveArtefact(frame, QStringLiteral("pathview_loaded"));
    EXPECT_EQ(QColor(frame.pixel(3, frame.height() - 3)).rgb(), kBackground.rgb());
    EXPECT_GT(countColor(frame, kRapid), 20);
    EXPECT_GT(countColor(frame, kFeed), 20);
    EXPECT_GT(countColor(frame, kArc), 20);
    EXPECT_EQ(countColor(frame, Qt::white), 0);

    // The lines before the current one are drawn white; a line past the end marks all.
    view.lineNrChanged(3);
    const QImage marked = view.grabFramebuffer();
    saveArtefact(marked, QStringLiteral("pathview_line3"));
    EXPECT_GT(countColor(marked, Qt::white), 20);
    EXPECT_GT(countColor(marked, kArc), 20);
    EXPECT_EQ(countColor(marked, kFeed), 0) << "both feeds lie before line 3";
    view.lineNrChanged(1000);
    const QImage all = view.grabFramebuffer();
    EXPECT_EQ(countColor(all, kFeed) + countColor(all, kArc) + countColor(all, kRapid), 0);

    // Z colour mapping hides the current line.
    view.lineNrChanged(0);
    view.setZPointColors(true);
    view.lineNrChanged(1000);
    const QImage zColored = view.grabFramebuffer();
    saveArtefact(zColored, QStringLiteral("pathview_zcolor"));
    EXPECT_EQ(countColor(zColored, Qt::white), 0);
    EXPECT_EQ(countColor(zColored, kFeed), 0) << "flat program at Z minimum: black, not the type colour";

    // Soft limits shown: the path outside the box turns black, the part inside keeps its colour.
    view.setZPointColors(false);
    view.lineNrChanged(0);
    const QImage plain = view.grabFramebuffer();
    EXPECT_EQ(countColor(plain, Qt::black), 0);
    view.scene.softLimitAxisEnabled = {{true, true, true}};
    view.scene.softLimitMin = QVector3D(lo[0] - 1, lo[1] - 1, lo[2] - 1);
    view.scene.softLimitMax = QVector3D((lo[0] + hi[0]) / 2, hi[1] + 1, hi[2] + 1);
    view.setShowSoftLimit(true);
    const QImage limited = view.grabFramebuffer();
    saveArtefact(limited, QStringLiteral("pathview_softlimits"));
    EXPECT_GT(countColor(limited, Qt::black), 20);
    EXPECT_GT(countGreenish(limited), 20);
    EXPECT_LT(countGreenish(limited), countGreenish(plain) * 3 / 4);
    // A box whose minimum passes its maximum collapses to the origin: no path colour is left.
    view.scene.softLimitMin = QVector3D(hi[0] + 5, lo[1], lo[2]);
    const QImage collapsed = view.grabFramebuffer();
    EXPECT_EQ(countGreenish(collapsed), 0);
}

// A rebuild after a load keeps the marking of the path before the line the program list shows:
// the list is at line 3, the views are rebuilt (new extents), and both feeds before that line
// stay marked while the arc after it is not. With no list, nothing is marked.
TEST_F(PathViewWidget, RebuildMarksThePathBeforeTheListsCurrentLine)
{
    REQUIRE_GL();
    EngineRig rig;
    ViewController views(rig.engine.get());
    auto list = std::make_unique<GCodeList>(nullptr, rig.engine.get(), &views);
    ASSERT_TRUE(rig.load("G0 X0 Y0\nG1 X50 Y0 F1000\nG1 X50 Y50\nG3 X0 Y50 I-25 J0\nG0 X0 Y0\n"));
    ASSERT_TRUE(testutil::waitUntil([&] { return list->count() >= 5; }));
    // The operator picks line 3 in the list; it becomes the engine's actual line, which the list
    // goes on showing.
    list->setCurrentRow(3);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.engine->getGCodeLineNr() == 3; }));
    ASSERT_EQ(GCodeList::currentRowOfFirst(), 3);

    SimGLWidget view(rig.engine->getPathSegments(), &executed);
    view.resize(300, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(testutil::waitUntil([&] { return view.glReady(); }, 30000));
    ASSERT_TRUE(rebuildViews(Vector6(0, 0, 0, 0, 0, 0), Vector6(50, 50, 0, 0, 0, 0)));
    const PathGroup &feeds = view.pathGroups().group(2);
    const PathGroup &arcs = view.pathGroups().group(3);
    ASSERT_GT(feeds.vertexFloats.size(), 0u);
    ASSERT_GT(arcs.vertexFloats.size(), 0u);
    EXPECT_GT(feeds.markedFloatCount, 0);
    EXPECT_EQ(feeds.markedFloatCount, feeds.floatCount) << "both feeds lie before line 3";
    EXPECT_EQ(arcs.markedFloatCount, 0) << "the arc is line 3 itself";

    list.reset();
    ASSERT_EQ(GCodeList::currentRowOfFirst(), -1);
    ASSERT_TRUE(rebuildViews(Vector6(0, 0, 0, 0, 0, 0), Vector6(50, 50, 0, 0, 0, 0)));
    EXPECT_EQ(view.pathGroups().group(2).markedFloatCount, 0);
    EXPECT_EQ(view.pathGroups().group(3).markedFloatCount, 0);
}

// A line the operator picks in the G-code list at rest is marked in the views at once, before
// the engine has taken it as its actual line.
TEST_F(PathViewWidget, OperatorsPickInTheListMarksTheViewsAtOnce)
{
    REQUIRE_GL();
    EngineRig rig;
    ViewController views(rig.engine.get());
    auto list = std::make_unique<GCodeList>(nullptr, rig.engine.get(), &views);
    ASSERT_TRUE(rig.load("G0 X0 Y0\nG1 X50 Y0 F1000\nG1 X50 Y50\nG3 X0 Y50 I-25 J0\nG0 X0 Y0\n"));
    ASSERT_TRUE(testutil::waitUntil([&] { return list->count() >= 5; }));
    GLWidgetManager *manager = GLWidgetManager::instance();
    manager->attachEngine(rig.engine.get());

    SimGLWidget view(rig.engine->getPathSegments(), &executed);
    view.resize(300, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(testutil::waitUntil([&] { return view.glReady(); }, 30000));
    ASSERT_TRUE(rebuildViews(Vector6(0, 0, 0, 0, 0, 0), Vector6(50, 50, 0, 0, 0, 0)));
    const PathGroup &feeds = view.pathGroups().group(2);
    const PathGroup &arcs = view.pathGroups().group(3);
    ASSERT_GT(feeds.floatCount, 0);
    ASSERT_GT(arcs.floatCount, 0);
    ASSERT_EQ(feeds.markedFloatCount, 0);

    // No event is processed between the pick and the checks: the marks come with the pick.
    list->setCurrentRow(4);
    EXPECT_EQ(feeds.markedFloatCount, feeds.floatCount) << "both feeds lie before line 4";
    EXPECT_EQ(arcs.markedFloatCount, arcs.floatCount) << "so does the arc";
    list->setCurrentRow(2);
    EXPECT_EQ(arcs.markedFloatCount, 0);
    EXPECT_GT(feeds.markedFloatCount, 0);
    EXPECT_LT(feeds.markedFloatCount, feeds.floatCount) << "the second feed is line 2 itself";
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.engine->getGCodeLineNr() == 2; }));
    manager->attachEngine(nullptr);
    list.reset();
}

// The shared set-up switches smooth shading and texturing on where the context keeps that state
// (the compatibility context the program asks for), and leaves them out of a core profile, where
// the calls would be errors; the view draws in both.
TEST_F(PathViewWidget, FixedFunctionStateIsSetWhereTheContextKeepsIt)
{
    REQUIRE_GL();
    for (const bool core : {false, true}) {
        SimGLWidget view(&segments, &executed);
        if (core) {
            QSurfaceFormat format = view.format();
            format.setVersion(3, 3);
            format.setProfile(QSurfaceFormat::CoreProfile);
            view.setFormat(format);
        }
        view.resize(200, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(testutil::waitUntil([&] { return view.glReady(); }, 30000)) << core;
        view.makeCurrent();
        QOpenGLContext *context = view.context();
        ASSERT_NE(context, nullptr);
        QOpenGLFunctions *gl = context->functions();
        if (core && context->format().profile() != QSurfaceFormat::CoreProfile) {
            view.doneCurrent();
            GTEST_SKIP() << "the display gives no core profile context";
        }
        EXPECT_EQ(OpenGLWidget::hasFixedFunctionState(context), !core);
        EXPECT_EQ(gl->glGetError(), GLenum(GL_NO_ERROR)) << "the set-up raised no GL error, core: " << core;
        if (!core) {
            EXPECT_TRUE(gl->glIsEnabled(GL_TEXTURE_2D));
            GLint shade = 0;
            gl->glGetIntegerv(GL_SHADE_MODEL, &shade);
            EXPECT_EQ(shade, GL_SMOOTH);
        }
        EXPECT_TRUE(gl->glIsEnabled(GL_BLEND));
        view.doneCurrent();
    }
}

// The colours of the shipped screen's colors.css reach the pixels of the tool-path view that
// screen builds: its style sheets go through the screen's colour carriers, and the view from the
// screen file draws the loaded program, the machine axes, the corner axes, the tool and the
// velocity strip in them. Nothing here fills the colour table itself.
TEST_F(PathViewWidget, ShippedScreenColoursReachTheRenderedView)
{
    REQUIRE_GL();
    colorpalettes::resetToDefaults();
    const QString shippedScreen = testutil::shippedPath(QStringLiteral("screens/default"));
    const QByteArray css = testutil::readFile(shippedScreen + QStringLiteral("/colors.css"));
    ASSERT_FALSE(css.isEmpty());
    // The colour of each role as the shipped style sheet gives it (the light theme's rules).
    QMap<QString, QColor> shipped;
    const QRegularExpression rule(QStringLiteral("QLabel\\[type=\"(\\w+)\"\\]\\s*\\{\\s*color:\\s*(#[0-9a-fA-F]+)"));
    for (auto it = rule.globalMatch(QString::fromUtf8(css)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        shipped.insert(m.captured(1), QColor(m.captured(2)));
    }
    for (const char *role : {"segment_G0", "segment_G1", "segment_G2_G3", "segment_empty", "axis_X", "axis_Y",
                             "tool_cross", "path_view_background"})
        ASSERT_TRUE(shipped.contains(QLatin1String(role))) << role;

    EngineRig rig;
    FilesManager::copyDir(shippedScreen, screenDir(QStringLiteral("default")));
    setCurrentScreenName(QStringLiteral("default"));
    // As the program's start does: screens build the real view.
    registerPathViewWidget();
    WidgetFactory::useEngine(rig.engine.get());
    ViewController views(rig.engine.get());
    EngineUiAdapter adapter(rig.engine.get(), &views);
    InputBinding::useAdapter(&adapter);
    QMainWindow window;
    window.resize(1280, 800);
    {
        ScreenManager manager(&window, rig.engine.get());
        manager.warn = [](const QString &, const QString &text) {
            ADD_FAILURE() << text.toStdString();
        };
        int finished = 0;
        QObject::connect(&manager, &ScreenManager::setScreenFinished_SIG, [&] { ++finished; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        manager.executeScreen(true);
        ASSERT_TRUE(testutil::waitUntil([&] { return finished > 0; }));
        auto *view = dynamic_cast<SimGLWidget *>(WidgetBase::findById(QStringLiteral("pathView")));
        ASSERT_NE(view, nullptr) << "the screen file's view is the real one";
        ASSERT_TRUE(testutil::waitUntil([&] { return view->glReady(); }, 30000));

        ASSERT_TRUE(rig.load("G21 G90\nG0 X10 Y10\nG1 X60 Y10 F600\nG2 X60 Y60 I0 J25\nG1 X10 Y60\nG0 X10 Y10\n"));
        // The views rebuild once the load has given the segments back.
        ASSERT_TRUE(viewsSettled());
        view->setPerspective(false);
        view->setStandardView(0);
        // The whole scene: the machine axes, the corner axes, the tool where the machine stands
        // and the first rapid from there.
        const QImage frame = view->grabFramebuffer();
        saveArtefact(frame, QStringLiteral("pathview_shipped_screen"));
        saveArtefact(window.grab().toImage(), QStringLiteral("pathview_shipped_screen_window"));
        EXPECT_EQ(QColor(frame.pixel(3, frame.height() - 3)).rgb(), shipped.value("path_view_background").rgb());
        // The view draws multisampled, as in the program: its thin lines mix with the background.
        const QColor background = shipped.value("path_view_background");
        for (const char *role : {"segment_G0", "axis_X", "axis_Y", "tool_cross"})
            EXPECT_GT(countTinted(frame, shipped.value(QLatin1String(role)), background), 20) << role;
        EXPECT_EQ(countColor(frame, Qt::black), 0) << "no part drawn in a colour the screen did not give";
        // Framed on the cut: the feed moves and the arc.
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (int type : {2, 3}) {
            const auto &v = view->pathGroups().group(type).vertexFloats;
            for (size_t i = 0; i < v.size(); ++i) {
                lo[i % 3] = std::min(lo[i % 3], v[i]);
                hi[i % 3] = std::max(hi[i % 3], v[i]);
            }
        }
        ASSERT_TRUE(rebuildViews(Vector6(lo[0], lo[1], lo[2], 0, 0, 0), Vector6(hi[0], hi[1], hi[2], 0, 0, 0)));
        view->setStandardView(0);
        const QImage cut = view->grabFramebuffer();
        saveArtefact(cut, QStringLiteral("pathview_shipped_screen_cut"));
        for (const char *role : {"segment_G1", "segment_G2_G3"})
            EXPECT_GT(countColor(cut, shipped.value(QLatin1String(role))), 20) << role;
        EXPECT_EQ(countColor(cut, Qt::black), 0);

        // The velocity strip of a feed move: its grid in the empty segment's colour, the curve in
        // the feed's.
        const int feedBefore = countColor(cut, shipped.value("segment_G1"));
        view->putTrajectoryPoint(2, 100.0);
        for (int i = 0; i < 50; ++i)
            view->updateTimeout_SLOT();
        const QImage strip = view->grabFramebuffer();
        saveArtefact(strip, QStringLiteral("pathview_shipped_screen_strip"));
        EXPECT_GT(countTinted(strip, shipped.value("segment_empty"), background), 20);
        EXPECT_GT(countColor(strip, shipped.value("segment_G1")), feedBefore);
        window.close();
        manager.closeEditor();
    }
    InputBinding::useAdapter(nullptr);
    WidgetFactory::useEngine(nullptr);
    GLWidgetManager::instance()->attachEngine(nullptr);
}

// A short run on the simulator: the manager follows the engine, the strip shows the motion, and
// the lines run so far are drawn white.
TEST_F(PathViewWidget, RunOnTheSimulatorMarksTheExecutedPart)
{
    REQUIRE_GL();
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    ASSERT_EQ(rig.enable(), int(EngineError::NoError));
    ASSERT_TRUE(rig.load("G21 G90\nG1 X2 Y0 F600\nG1 X2 Y2\nG1 X0 Y2\nG1 X0 Y0\n"));
    GLWidgetManager *manager = GLWidgetManager::instance();
    manager->attachEngine(rig.engine.get());

    SimGLWidget view(rig.engine->getPathSegments(), &executed);
    view.resize(300, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(testutil::waitUntil([&] { return view.glReady(); }, 30000));
    view.setPerspective(false);
    ASSERT_TRUE(rebuildViews(Vector6(0, 0, 0, 0, 0, 0), Vector6(2, 2, 0, 0, 0, 0)));
    view.setStandardView(0);
    manager->setCurrentLine(0);
    const QImage before = view.grabFramebuffer();
    EXPECT_GT(countColor(before, kFeed), 100);
    EXPECT_EQ(countColor(before, Qt::white), 0);

    bool stripShown = false;
    Q_EMIT rig.engine->startTrajectory_SIG(ActSource(ActSourceType::python, 1000));
    ASSERT_TRUE(rig.waitState(Trajectory));
    testutil::waitUntil(
            [&] {
                stripShown = stripShown || view.velocityGraphVisible();
                return stripShown;
            },
            20000);
    ASSERT_TRUE(rig.waitState(Idle, 60000));
    EXPECT_TRUE(stripShown) << "the engine's motion points reach the view through the manager";

    manager->setCurrentLine(rig.engine->getGCodeLineNr());
    const QImage after = view.grabFramebuffer();
    saveArtefact(after, QStringLiteral("pathview_after_run"));
    EXPECT_GT(countColor(after, Qt::white), 100);
    EXPECT_LT(countColor(after, kFeed), countColor(before, kFeed));
    manager->attachEngine(nullptr);
}

// Programs of one straight feed per line: their views differ by the number of line pieces.
QByteArray feedsProgram(int feeds)
{
    QByteArray text = "G21 G90 G0 X0 Y0\n";
    for (int i = 1; i <= feeds; ++i)
        text += "G1 X" + QByteArray::number(i) + " Y" + QByteArray::number(i % 2) + " F600\n";
    return text;
}

// A view that counts the pictures it draws.
class CountingView : public SimGLWidget
{
public:
    using SimGLWidget::SimGLWidget;
    int pictures = 0;
    // Each frame takes at least this long, as frames do on a loaded machine.
    int slowMs = 0;

protected:
    void paintGL() override
    {
        ++pictures;
        if (slowMs > 0)
            QThread::msleep(slowMs);
        SimGLWidget::paintGL();
    }
};

// The pictures the view draws while this thread runs its events for `ms`.
int picturesWithin(CountingView &view, int ms)
{
    const int before = view.pictures;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QTest::qWait(10);
    return view.pictures - before;
}

// The view has drawn no picture for `quietMs` with nothing waiting to be drawn and no frame on
// its way or held back by the last one's time (a long frame is followed by as long a pause, which
// on a loaded machine outlasts any quiet time), waited for up to `boundMs`.
bool fallsStill(CountingView &view, int quietMs, int boundMs)
{
    QElapsedTimer bound, quiet;
    bound.start();
    quiet.start();
    int last = view.pictures;
    while (bound.elapsed() < boundMs * testutil::waitScale()) {
        QTest::qWait(10);
        if (view.pictures != last || view.needsRepaint() || view.frameHeldBack()) {
            last = view.pictures;
            quiet.restart();
        } else if (quiet.elapsed() >= quietMs) {
            return true;
        }
    }
    return false;
}

// Where the tool cross lies in a picture: the mean of its pixels (x < 0 when none is seen).
QPointF toolCentre(const QImage &frame)
{
    const QRgb tool = QColor(180, 180, 180).rgb();
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (QColor(frame.pixel(x, y)).rgb() == tool) {
                sx += x;
                sy += y;
                ++n;
            }
    return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

// The rightmost white pixel's column (-1 when there is none).
int whiteReach(const QImage &frame)
{
    int reach = -1;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (QColor(frame.pixel(x, y)).rgb() == QColor(Qt::white).rgb())
                reach = std::max(reach, x);
    return reach;
}

// A run on the simulator as the screen shows it, forty 1 mm feeds along X: the view that screens
// show, with the program's multisampled surface, its line marks from the view controller and its
// scene from the manager.
struct RunningView
{
    EngineRig rig;
    QList<Vector3> executed;
    std::unique_ptr<ViewController> lines;
    std::unique_ptr<CountingView> view;
    GLWidgetManager *manager = GLWidgetManager::instance();

    ~RunningView()
    {
        view.reset();
        manager->attachEngine(nullptr);
    }
    // Connected, loaded and drawn, the run not yet started.
    bool ready(double feed)
    {
        if (!rig.connect() || !rig.configureMachine() || rig.enable() != int(EngineError::NoError))
            return false;
        QByteArray text = "G21 G90 G0 X0 Y0\n";
        for (int i = 1; i <= 40; ++i)
            text += "G1 X" + QByteArray::number(i) + " Y0 F" + QByteArray::number(feed) + "\n";
        if (!rig.load(text))
            return false;
        manager->attachEngine(rig.engine.get());
        lines = std::make_unique<ViewController>(rig.engine.get());
        view = std::make_unique<CountingView>(rig.engine->getPathSegments(), &executed);
        QObject::connect(lines.get(), &ViewController::actualGCodeLineChanged_SIG, view.get(),
                         &SimGLWidget::actualGCodeLineChanged_SLOT);
        view->setFormat(OpenGLWidget::programFormat());
        view->resize(400, 300);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()) || !testutil::waitUntil([&] { return view->glReady(); }, 30000))
            return false;
        view->setPerspective(false);
        if (!rebuildViews(Vector6(0, -5, 0, 0, 0, 0), Vector6(40, 5, 0, 0, 0, 0)))
            return false;
        view->setStandardView(0);
        return true;
    }
    bool start()
    {
        Q_EMIT rig.engine->startTrajectory_SIG(ActSource(ActSourceType::python, 1000));
        return rig.waitState(Trajectory);
    }
    float toolX() const { return view->scene.toolPosition.x(); }
};

// The picture as a frame draws it over what it keeps from the frames before, and as it is drawn
// whole: the same pixels (a camera that changes and comes back draws it whole).
void expectDrawnAsWhole(SimGLWidget &view, const QImage &frame, const char *when)
{
    const int whole = view.belowPicturesDrawn();
    const bool perspective = view.perspective();
    view.setPerspective(!perspective);
    view.grabFramebuffer();
    view.setPerspective(perspective);
    const QImage again = view.grabFramebuffer();
    EXPECT_EQ(view.belowPicturesDrawn(), whole + 2);
    int differ = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            differ += frame.pixel(x, y) != again.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differ, 0) << when << ": pixels that differ from the picture drawn whole";
}

// Through a run the tool and the executed part follow the machine, drawn over the path drawn
// once: between two looks the run's own frames only add the newly executed pieces, and what they
// show is the picture drawn whole, after a zoom in the run's middle too.
TEST_F(PathViewWidget, ARunIsDrawnOverThePathDrawnOnce)
{
    REQUIRE_GL();
    RunningView v;
    ASSERT_TRUE(v.ready(300));
    ASSERT_TRUE(v.view->belowPictureInUse());
    const QImage before = v.view->grabFramebuffer();
    EXPECT_EQ(countColor(before, Qt::white), 0);
    ASSERT_TRUE(v.start());

    struct Look
    {
        float machineX;
        QPointF tool;
        int white;
        int reach;
    };
    std::vector<Look> looks;
    int wholeSinceLook = 0;
    bool zoomed = false;
    for (float next = 6.0f; next < 40.0f; next += 6.0f) {
        const int whole = v.view->belowPicturesDrawn();
        const int added = v.view->belowPicturesExtended();
        if (!testutil::waitUntil([&] { return v.toolX() >= next || v.rig.engine->getState() != Trajectory; }, 60000)
            || v.rig.engine->getState() != Trajectory)
            break;
        // The run's own frames since the last look add the newly executed pieces.
        EXPECT_TRUE(testutil::waitUntil([&] { return v.view->belowPicturesExtended() > added; }, 30000))
                << "the executed part grew by " << next;
        // The Start rebuilds the program, and with it the views' path, before the first look.
        if (!looks.empty())
            wholeSinceLook += v.view->belowPicturesDrawn() - whole;
        const QImage frame = v.view->grabFramebuffer();
        saveArtefact(frame, QStringLiteral("pathview_run_%1").arg(looks.size()));
        looks.push_back({v.toolX(), toolCentre(frame), countColor(frame, Qt::white), whiteReach(frame)});
        expectDrawnAsWhole(*v.view, frame, zoomed ? "after the zoom" : "in the run");
        if (!zoomed && looks.size() == 2) {
            // The operator turns the wheel: the next frame draws the path whole for the new camera.
            QWheelEvent wheel(QPointF(200, 150), QPointF(200, 150), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            const int beforeZoom = v.view->belowPicturesDrawn();
            QCoreApplication::sendEvent(v.view.get(), &wheel);
            zoomed = true;
            // The zoom's own picture, not the run's: waited for before the next look counts.
            ASSERT_TRUE(testutil::waitUntil([&] { return v.view->belowPicturesDrawn() > beforeZoom; }, 30000));
        }
    }
    ASSERT_GE(looks.size(), 4u);
    EXPECT_EQ(wholeSinceLook, 0) << "the run's own frames drew the whole path again";
    for (size_t i = 1; i < looks.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "look " << i << " at X " << looks[i].machineX);
        ASSERT_GE(looks[i].tool.x(), 0.0) << "the tool cross is drawn";
        EXPECT_GT(looks[i].white, 0);
        // The zoom changed the scale between the second look and the third.
        if (i != 2) {
            EXPECT_GT(looks[i].tool.x(), looks[i - 1].tool.x() + 5) << "the tool moved on with the machine";
            EXPECT_GT(looks[i].reach, looks[i - 1].reach) << "the executed part grew";
        }
        EXPECT_LE(looks[i].reach, looks[i].tool.x() + 3) << "no piece ahead of the tool is drawn executed";
    }
    ASSERT_TRUE(v.rig.waitState(Idle, 120000));
}

// A paused run draws no picture once the machine stands, however often its position is
// announced again, and draws again when the run goes on.
TEST_F(PathViewWidget, APausedRunDrawsNoPicture)
{
    REQUIRE_GL();
    RunningView v;
    ASSERT_TRUE(v.ready(300));
    ASSERT_TRUE(v.start());
    ASSERT_TRUE(testutil::waitUntil([&] { return v.toolX() > 4.0f; }, 60000));
    ASSERT_TRUE(v.view->velocityGraphVisible());

    int pausesEnded = 0;
    QObject receiver;
    QObject::connect(v.rig.engine.get(), &Engine::pauseTrajectoryFin_SIG, &receiver,
                     [&](bool on) { pausesEnded += on ? 1 : 0; });
    Q_EMIT v.rig.engine->pauseTrajectory_SIG(true, false);
    ASSERT_TRUE(testutil::waitUntil([&] { return pausesEnded > 0; }, 30000));
    // The machine slows down to a stand, and the strip runs its last samples out.
    EXPECT_TRUE(fallsStill(*v.view, 2000, 60000)) << "the paused view kept drawing";
    const QVector3D stand = v.view->scene.toolPosition;
    EXPECT_EQ(picturesWithin(*v.view, 3000), 0);
    EXPECT_EQ(v.rig.engine->getState(), Trajectory);
    EXPECT_TRUE(v.rig.engine->isPauseOn());
    EXPECT_EQ(v.view->scene.toolPosition, stand) << "the machine stood";

    // The store announces the position again as it stands, and the line again.
    Params *params = v.rig.engine->getParams();
    for (int i = 0; i < 3; ++i)
        v.manager->refPositionChanged_SLOT(params->getRefPosition());
    v.view->lineNrChanged(v.rig.engine->getGCodeLineNr());
    EXPECT_EQ(picturesWithin(*v.view, 500), 0);

    const int paused = v.view->pictures;
    Q_EMIT v.rig.engine->pauseTrajectory_SIG(false, false);
    EXPECT_TRUE(
            testutil::waitUntil([&] { return v.toolX() > stand.x() + 2.0f && v.view->pictures > paused + 2; }, 60000))
            << "the run goes on, drawn";
    ASSERT_TRUE(v.rig.waitState(Idle, 120000));
}

// A frame that waits goes with the picture the window makes anyway for another widget, in the
// same composition, and follows the view into another window. The frames take long, as on a
// loaded machine: each is followed by as long a pause, which the view at rest has passed.
TEST_F(PathViewWidget, AWaitingFrameGoesWithTheWindowsPicture)
{
    REQUIRE_GL();
    QWidget first, second;
    auto *label = new QLabel(QStringLiteral("0"), &first);
    label->setGeometry(310, 10, 80, 20);
    auto *view = new CountingView(&segments, &executed, &first);
    view->slowMs = 700;
    view->QWidget::setGeometry(0, 0, 300, 300);
    first.resize(400, 320);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    ASSERT_TRUE(testutil::waitUntil([&] { return view->glReady(); }, 30000));
    const auto picture = [&](QWidget &window, QLabel *other, const QString &text) {
        // Nothing else runs between the change and the window's picture: no timer of the view's.
        view->setUpdate();
        other->setText(text);
        QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
    };
    ASSERT_TRUE(fallsStill(*view, 500, 30000));
    int before = view->pictures;
    picture(first, label, QStringLiteral("1"));
    EXPECT_EQ(view->pictures, before + 1) << "the frame was drawn with the label's picture";
    EXPECT_FALSE(view->needsRepaint());

    // Moved into another window, as a screen rebuilt around it moves it.
    auto *otherLabel = new QLabel(QStringLiteral("0"), &second);
    otherLabel->setGeometry(310, 10, 80, 20);
    view->setParent(&second);
    view->QWidget::setGeometry(0, 0, 300, 300);
    view->show();
    second.resize(400, 320);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    ASSERT_TRUE(fallsStill(*view, 500, 30000));
    before = view->pictures;
    picture(first, label, QStringLiteral("2"));
    EXPECT_EQ(view->pictures, before) << "the window the view has left";
    EXPECT_TRUE(view->needsRepaint());
    picture(second, otherLabel, QStringLiteral("1"));
    EXPECT_EQ(view->pictures, before + 1) << "the window the view is in now";
    // In the new window's context the view keeps its picture below the tool, drawn anew.
    EXPECT_TRUE(view->belowPictureInUse());
    expectDrawnAsWhole(*view, view->grabFramebuffer(), "in the other window");
    delete view;
}

// While the screen's beat goes (the positions and the current line change at it in a run), the
// view's frames go at the beat, in the picture the beat's changes make, and the view asks for no
// picture of its own between two beats, however long they are apart; once the beat has ended, the
// view draws what changed on its own again. The beat is the test's (a controlled clock), kept
// going by a part that shows something at each beat.
TEST_F(PathViewWidget, WhileTheScreensBeatGoesTheViewsFramesGoAtIt)
{
    REQUIRE_GL();
    DisplayPace pace(DisplayPace::Clock::Manual);
    CountingView view(&segments, &executed);
    view.setDisplayPace(&pace);
    view.resize(300, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(testutil::waitUntil([&] { return view.glReady(); }, 30000));
    ASSERT_TRUE(fallsStill(view, 500, 30000));
    QObject part;
    auto keepsBeating = QObject::connect(&pace, &DisplayPace::beat_SIG, &part, [&] { pace.shown(); });
    pace.waitForBeat();
    // The view has something new all the time, as the tool moving through a run.
    const auto changingFor = [&](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            view.setUpdate();
            QTest::qWait(10);
        }
    };
    for (int beat = 0; beat < 3; ++beat) {
        SCOPED_TRACE(beat);
        const int before = view.pictures;
        // Four times the spacing of the view's own frames.
        changingFor(600);
        EXPECT_EQ(view.pictures, before) << "a frame between two beats";
        pace.beat();
        EXPECT_TRUE(testutil::waitUntil([&] { return view.pictures > before; }, 30000));
        QTest::qWait(50);
        EXPECT_EQ(view.pictures, before + 1);
    }
    // The beat ends: the view's own frames follow what changes.
    QObject::disconnect(keepsBeating);
    pace.beat();
    ASSERT_FALSE(pace.isBeating());
    const int quiet = view.pictures;
    changingFor(600);
    EXPECT_GT(view.pictures, quiet);
    ASSERT_TRUE(fallsStill(view, 500, 30000));
}

// A camera move is drawn while it lasts, and once it has ended nothing is: the idle view draws no
// picture, however long it is shown.
TEST_F(PathViewWidget, NothingIsDrawnOnceACameraMoveEnds)
{
    REQUIRE_GL();
    EngineRig rig;
    // At Z 0: unconnected, the store puts the machine at 1000 on every axis.
    ASSERT_TRUE(rig.load("G21 G90 G0 X0 Y0 Z0\n" + feedsProgram(20)));
    GLWidgetManager *manager = GLWidgetManager::instance();
    manager->attachEngine(rig.engine.get());
    {
        CountingView view(rig.engine->getPathSegments(), &executed);
        view.setFormat(OpenGLWidget::programFormat());
        view.resize(300, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(testutil::waitUntil([&] { return view.glReady(); }, 30000));
        ASSERT_TRUE(rebuildViews(Vector6(0, 0, 0, 0, 0, 0), Vector6(20, 1, 0, 0, 0, 0)));
        view.setStandardView(0);
        ASSERT_TRUE(fallsStill(view, 1000, 30000));
        EXPECT_EQ(picturesWithin(view, 2000), 0) << "the idle view";

        const QImage before = view.grabFramebuffer();
        saveArtefact(before, QStringLiteral("pathview_before_rotation"));
        const int whole = view.belowPicturesDrawn();
        const int shown = view.pictures;
        // A left drag, then the wheel, as the operator rotates and zooms.
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
        for (int step = 1; step <= 10; ++step) {
            QMouseEvent move(QEvent::MouseMove, QPointF(150 + 4 * step, 150 + 2 * step), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(&view, &move);
            QTest::qWait(30);
        }
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(190, 170));
        QWheelEvent wheel(QPointF(150, 150), QPointF(150, 150), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &wheel);
        ASSERT_TRUE(fallsStill(view, 1000, 30000));
        EXPECT_GT(view.pictures, shown) << "the move was drawn";
        EXPECT_GT(view.belowPicturesDrawn(), whole) << "for the new camera";
        EXPECT_EQ(picturesWithin(view, 2000), 0) << "after the move";
        const QImage after = view.grabFramebuffer();
        saveArtefact(after, QStringLiteral("pathview_rotated"));
        EXPECT_TRUE(after != before) << "the camera moved";
        EXPECT_GT(countColor(after, kFeed), 20);
        expectDrawnAsWhole(view, after, "after the move");
    }
    manager->attachEngine(nullptr);
}

// A real view on the engine of the rig, through the manager as the screens wire it.
struct LoadedView
{
    EngineRig rig;
    QList<Vector3> executed;
    std::unique_ptr<SimGLWidget> view;
    GLWidgetManager *manager = GLWidgetManager::instance();

    LoadedView()
    {
        manager->attachEngine(rig.engine.get());
        view = std::make_unique<SimGLWidget>(rig.engine->getPathSegments(), &executed);
        view->resize(300, 300);
        view->show();
    }
    ~LoadedView()
    {
        view.reset();
        manager->attachEngine(nullptr);
    }
    bool ready()
    {
        return QTest::qWaitForWindowExposed(view.get()) && testutil::waitUntil([&] { return view->glReady(); });
    }
    bool settled() { return viewsSettled(); }
    int feedFloats() const { return view->pathGroups().group(2).floatCount; }
};

// A load rewrites the program's segments from the moment it closes the old program to its end.
// Held right after that close, the load keeps the views off the list: the close's own new
// extents, a rebuild asked for and a view's own reload all wait, and the view keeps the old path;
// once the load ends the views rebuild, with the new program.
TEST_F(PathViewWidget, NoViewReadsTheSegmentsWhileALoadRewritesThem)
{
    REQUIRE_GL();
    LoadedView v;
    ASSERT_TRUE(v.ready());
    ASSERT_TRUE(v.rig.load(feedsProgram(3)));
    ASSERT_TRUE(v.settled());
    ASSERT_EQ(v.feedFloats(), 3 * 6);

    testutil::HoldGate cleared(v.rig.engine->getInterpreter()->programClearedHoldPoint());
    QTemporaryDir folder;
    const QString next = folder.filePath(QStringLiteral("five.ngc"));
    ASSERT_TRUE(testutil::writeFile(next, feedsProgram(5)));
    Q_EMIT v.rig.engine->loadGCodeFile_SIG(next);
    ASSERT_TRUE(cleared.waitHeld(30000));
    EXPECT_TRUE(v.manager->segmentsLent()) << "the load was answered before it cleared the lists";
    // What the close announced (queued here from the load's thread), and two more requests.
    QCoreApplication::processEvents();
    v.manager->minMaxPositionsChanged_SLOT(Vector6(), Vector6(10, 10, 0, 0, 0, 0));
    v.view->reload(Vector6(), Vector6(10, 10, 0, 0, 0, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(v.view->isRebuilding()) << "no worker reads the list the load is clearing";
    EXPECT_TRUE(v.manager->isRebuilding()) << "the rebuild waits for the load";
    EXPECT_EQ(v.feedFloats(), 3 * 6) << "the view still shows the program it had";

    cleared.release();
    ASSERT_TRUE(v.rig.waitForProgramWork([&] { return v.rig.rec.loadedFiles.last() == next; }));
    ASSERT_TRUE(v.settled());
    EXPECT_FALSE(v.manager->segmentsLent()) << "the load gave the segments back";
    EXPECT_EQ(v.feedFloats(), 5 * 6);
}

// A rebuild that reads the segments when a load asks for them: the load waits for its end (the
// load's task does not start), and the rebuild's answer lets it go on.
TEST_F(PathViewWidget, ALoadWaitsForTheRebuildThatReadsTheSegments)
{
    REQUIRE_GL();
    LoadedView v;
    ASSERT_TRUE(v.ready());
    ASSERT_TRUE(v.rig.load(feedsProgram(3)));
    ASSERT_TRUE(v.settled());

    const int oldSegments = v.rig.engine->getPathSegments()->size();
    std::atomic<bool> taskStarted{false};
    v.rig.engine->loadTaskStartHoldPoint().set([&] { taskStarted = true; });
    testutil::ThreadSafeSpy asked(v.rig.engine.get(), &Engine::getAccessToClearSegments_SIG);
    {
        testutil::HoldGate reading(v.view->rebuildHoldPoint());
        v.manager->minMaxPositionsChanged_SLOT(Vector6(), Vector6(10, 10, 0, 0, 0, 0));
        ASSERT_TRUE(reading.waitHeld(30000));
        QTemporaryDir folder;
        const QString next = folder.filePath(QStringLiteral("four.ngc"));
        ASSERT_TRUE(testutil::writeFile(next, feedsProgram(4)));
        Q_EMIT v.rig.engine->loadGCodeFile_SIG(next);
        ASSERT_TRUE(testutil::waitUntil([&] { return asked.count() > 0; }));
        // The request is queued to this thread: taken here while the worker still reads.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(v.manager->segmentsLent());
        EXPECT_FALSE(taskStarted.load()) << "the load waits for the views";
        EXPECT_EQ(v.rig.engine->getPathSegments()->size(), oldSegments) << "the old program is untouched";
        reading.release();
        ASSERT_TRUE(v.rig.waitForProgramWork([&] { return v.rig.rec.loadedFiles.last() == next; }));
    }
    v.rig.engine->loadTaskStartHoldPoint().clear();
    EXPECT_TRUE(taskStarted.load());
    ASSERT_TRUE(v.settled());
    EXPECT_EQ(v.feedFloats(), 4 * 6);
}

// The manager's progress average, its answer to the engine's request to clear the segments, and
// the fan-out guards.
TEST_F(PathViewWidget, ManagerAveragesProgressAndAnswersAccessRequests)
{
    GLWidgetManager *manager = GLWidgetManager::instance();
    SimGLWidget a(&segments, &executed);
    SimGLWidget b(&segments, &executed);
    QSignalSpy progress(manager, &GLWidgetManager::generatingView_SIG);
    QSignalSpy ready(manager, &GLWidgetManager::trajectoryViewReady_SIG);
    QSignalSpy access(manager, &GLWidgetManager::accessToClearSegments_SIG);
    QSignalSpy started(manager, &GLWidgetManager::longOperationStarted_SIG);
    QSignalSpy finished(manager, &GLWidgetManager::longOperationFinished_SIG);

    // A rebuild without GL reports no progress and leaves the segments free; the answer to the
    // engine goes out only for a request, one for each.
    manager->minMaxPositionsChanged_SLOT(Vector6(), Vector6(1, 1, 1, 0, 0, 0));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(access.count(), 0);
    EXPECT_EQ(progress.count(), 0);
    EXPECT_TRUE(manager->segmentsAccessFree());
    EXPECT_FALSE(manager->isRebuilding());

    Q_EMIT a.generatingView_SIG(100);
    Q_EMIT b.generatingView_SIG(0);
    EXPECT_EQ(progress.last().at(0).toInt(), 50);
    EXPECT_EQ(ready.count(), 0);
    Q_EMIT b.generatingView_SIG(100);
    EXPECT_EQ(progress.last().at(0).toInt(), 100);
    EXPECT_EQ(ready.count(), 1);
    {
        SimGLWidget c(&segments, &executed);
        Q_EMIT c.generatingView_SIG(99);
        EXPECT_EQ(progress.last().at(0).toInt(), 99) << "(100 + 100 + 99) / 3 truncates";
        EXPECT_EQ(ready.count(), 1);
    }
    // A view that is gone no longer counts.
    Q_EMIT a.generatingView_SIG(100);
    EXPECT_EQ(progress.last().at(0).toInt(), 100);

    manager->getAccessToClearSegments_SLOT();
    EXPECT_EQ(access.count(), 1);
    manager->getAccessToClearSegments_SLOT();
    EXPECT_EQ(access.count(), 2);

    a.clearNeedsRepaint();
    for (int axis : {-1, 3, 100})
        manager->axisPosLimitEnableChanged_SLOT(axis, true);
    EXPECT_FALSE(a.needsRepaint());
    manager->axisPosLimitEnableChanged_SLOT(1, true);
    EXPECT_TRUE(a.needsRepaint());
    EXPECT_TRUE(a.scene.softLimitAxisEnabled[1]);

    manager->trajpointPut_SLOT(5, 3.0);
    EXPECT_FALSE(a.velocityGraphVisible()) << "a dwell does not show the strip";
    manager->trajpointPut_SLOT(13, 3.0);
    EXPECT_TRUE(b.velocityGraphVisible());

    // A batch of points is taken point by point: a moving point shows the strip even when the
    // batch ends on a dwell, as the same points one by one do.
    SimGLWidget c(&segments, &executed);
    manager->trajpointsPut_SLOT(TrajPointReports{{5, 1.0}, {13, 2.0}, {5, 0.0}});
    EXPECT_TRUE(c.velocityGraphVisible());
}

// The soft-limit box follows what the device facade announces, as the Axes page sends it, with no
// main window in between; a view made afterwards starts with the limits in force, and a detached
// manager no longer follows.
TEST_F(PathViewWidget, ManagerTakesTheSoftLimitsFromTheDevice)
{
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    GLWidgetManager *manager = GLWidgetManager::instance();
    manager->attachEngine(rig.engine.get());
    SimGLWidget early(&segments, &executed);
    DeviceDelegat *facade = rig.facade();

    // The fourth axis's limits belong to no side of the box; sent first, so that they have
    // arrived once X, Y and Z have.
    Q_EMIT facade->setAxisPosLimitMin_SIG(3, -999.0);
    Q_EMIT facade->setAxisPosLimitMax_SIG(3, 999.0);
    Q_EMIT facade->setAxisPosLimitsEnable_SIG(3, true);
    const QVector3D lo(-10.5f, -20.0f, -30.25f);
    const QVector3D hi(110.5f, 120.0f, 130.25f);
    for (int axis = 0; axis < 3; ++axis) {
        Q_EMIT facade->setAxisPosLimitMin_SIG(axis, double(lo[axis]));
        Q_EMIT facade->setAxisPosLimitMax_SIG(axis, double(hi[axis]));
    }
    Q_EMIT facade->setAxisPosLimitsEnable_SIG(0, true);
    Q_EMIT facade->setAxisPosLimitsEnable_SIG(2, true);
    const std::array<bool, 3> enabled{{true, false, true}};
    const auto holds = [&](const SimGLWidget &view) {
        return view.scene.softLimitMin == lo && view.scene.softLimitMax == hi
               && view.scene.softLimitAxisEnabled == enabled;
    };
    EXPECT_TRUE(testutil::waitUntil([&] { return holds(early); }, 30000))
            << "min " << early.scene.softLimitMin.x() << " " << early.scene.softLimitMin.y() << " "
            << early.scene.softLimitMin.z() << ", max " << early.scene.softLimitMax.x() << " "
            << early.scene.softLimitMax.y() << " " << early.scene.softLimitMax.z();

    SimGLWidget late(&segments, &executed);
    EXPECT_TRUE(holds(late)) << "a new view reads the limits in force from the device";

    manager->attachEngine(nullptr);
    Q_EMIT facade->setAxisPosLimitMax_SIG(0, 500.0);
    ASSERT_TRUE(testutil::waitUntil([&] { return facade->getAxisPosLimitPlus(0) == 500.0; }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(late.scene.softLimitMax, hi) << "a detached manager no longer follows the device";
}

// The path's pixels of the frame (feeds and arcs in their colours), and how much of the rectangle
// around them they fill.
struct PathPixels
{
    QRect bounds;
    int count = 0;
    double cover() const { return bounds.isEmpty() ? 0.0 : double(count) / (bounds.width() * bounds.height()); }
};

PathPixels pathPixels(const QImage &frame)
{
    PathPixels p;
    int x0 = frame.width(), y0 = frame.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb c = QColor(frame.pixel(x, y)).rgb();
            if (c != kFeed.rgb() && c != kArc.rgb())
                continue;
            ++p.count;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    if (x1 >= 0)
        p.bounds = QRect(QPoint(x0, y0), QPoint(x1, y1));
    return p;
}

// A dense program as the program shows it: a million lines, 2,000 rows of 500 feed moves of 0.2 mm,
// 0.5 mm apart and joined by half circles, loaded on the engine, in a view of the size the default
// screen gives it on a 1366x768 display, with the program's multisampled surface, in its standard
// view after the load (perspective) and from the top without perspective. Each move is a fraction
// of a pixel there and the rows lie closer than pixels: the path is one filled strip, and its
// colours fill the rectangle around them.
TEST_F(PathViewWidget, ADenseProgramIsDrawnAsTheStripItFills)
{
    REQUIRE_GL();
    constexpr int kRows = 2000, kMoves = 500;
    QByteArray text = "G21 G90 G17 F3000\nG0 X0 Y0 Z0\n";
    text.reserve(kRows * kMoves * 18);
    for (int r = 0; r < kRows; ++r) {
        const bool right = r % 2 == 0;
        const QByteArray y = " Y" + QByteArray::number(r * 0.5, 'f', 1) + "\n";
        for (int k = 1; k <= kMoves; ++k)
            text += "G1 X" + QByteArray::number(right ? k * 0.2 : 100 - k * 0.2, 'f', 1) + y;
        text += QByteArray(right ? "G3 X100.0" : "G2 X0.0") + " Y" + QByteArray::number(r * 0.5 + 0.5, 'f', 1)
                + " I0 J0.25\n";
    }
    EngineRig rig;
    GLWidgetManager *manager = GLWidgetManager::instance();
    manager->attachEngine(rig.engine.get());
    {
        SimGLWidget view(rig.engine->getPathSegments(), &executed);
        view.setFormat(OpenGLWidget::programFormat());
        view.resize(780, 342);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(testutil::waitUntil([&] { return view.glReady(); }, 30000));
        GLint samples = 0;
        view.makeCurrent();
        view.context()->functions()->glGetIntegerv(GL_SAMPLES, &samples);
        view.doneCurrent();
        ASSERT_GT(samples, 1) << "a multisampled surface, as the program's";
        ASSERT_TRUE(rig.load(text));
        ASSERT_TRUE(viewsSettled());
        ASSERT_GT(view.pathGroups().group(2).floatCount, kRows * (kMoves - 1) * 6);
        // As the main window does once a program is loaded.
        manager->resetViewsToStandardView();

        for (const bool perspective : {true, false}) {
            SCOPED_TRACE(perspective ? "standard view" : "top view without perspective");
            view.setPerspective(perspective);
            view.setStandardView(0);
            const QImage frame = view.grabFramebuffer();
            saveArtefact(frame, perspective ? QStringLiteral("pathview_dense") : QStringLiteral("pathview_dense_top"));
            const PathPixels path = pathPixels(frame);
            // A strip ten times as long as it is wide, standing in the frame.
            EXPECT_GT(path.bounds.height(), frame.height() / 3) << path.bounds.height();
            EXPECT_GT(path.bounds.height(), 5 * path.bounds.width()) << path.bounds.width();
            EXPECT_GT(path.cover(), 0.9) << path.count << " of the " << path.bounds.width() << " x "
                                         << path.bounds.height() << " pixels around them";
        }
    }
    manager->attachEngine(nullptr);
}

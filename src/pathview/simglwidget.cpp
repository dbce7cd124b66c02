/*
 * Draws a program's tool path with its axes, tool, soft limits, laser picture and velocity strip,
 * and lets the mouse move the camera. Path data runs from the segment list through a worker begun
 * by startRebuild to finishRebuild, which uploads it on the GUI thread. Setters and input change
 * state and raise m_needsRepaint; a timer, the display beat or the window's own update turns that
 * flag into a frame through frameDue and askFrame. paintGL copies a kept picture of the slow parts
 * and draws the moving parts over it. GL work outside a paint needs makeCurrent first.
 */
#include "pathview/simglwidget.h"
#include "tester/executedpoints.h"

#include "base/boundedfile.h"
#include "base/heaptrim.h"
#include "base/threadpriority.h"
#include "config/colorpalettes.h"
#include "config/datapaths.h"
#include "lasercam/lasermanager.h"
#include "pathview/glwidgetmanager.h"
#include "pathview/pathviewcolors.h"
#include "screen/displaypace.h"
#include "segments/pathsegment.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

Q_DECLARE_LOGGING_CATEGORY(lcOpenGLView)

namespace {

// Indexes into m_actions. retranslate lists its texts in this order, and the standard views follow
// from ActFirstView on in the order of menuViews. Index 6, for example, is ActFirstView + 2, which
// is menuViews[2], view 4, the Front view. A new entry has to be added to the texts in the same
// place.
enum ActionIndex { ActZColor, ActZGray, ActPerspective, ActSoftLimits, ActFirstView };

// The shortest time from one frame to the next of the frames the view asks for itself, and of
// those that go with a picture the window makes anyway.
constexpr qint64 kOwnFrameMs = 150;
constexpr qint64 kWithOthersMs = 40;
// A frame asked for whose end was never told (the window hidden meanwhile) holds nothing up for
// longer than this.
constexpr qint64 kFrameLostMs = 2000;

// Menu order of the standard views and the view number of each.
const int menuViews[7] = {0, 1, 4, 5, 3, 2, 6};

using pathviewcolors::rgb;

// Needs a current context. It creates the buffer on first use and replaces its contents on later
// ones, then leaves no vertex buffer bound.
void allocate(QOpenGLBuffer &buffer, const std::vector<float> &data)
{
    if (!buffer.isCreated())
        buffer.create();
    buffer.bind();
    buffer.allocate(data.data(), int(data.size() * sizeof(float)));
    buffer.release();
}

} // namespace

SimGLWidget::SimGLWidget(const SegmentList *segments, const QList<Vector3> *executedPoints, QWidget *parent)
    : OpenGLWidget(parent), m_segments(segments), m_executedPoints(executedPoints)
{
    // The strip has its full number of samples from the start, so each tick can drop the first and
    // append one without checking for an empty list.
    m_velSamples.assign(size_t(m_velocityGraphSize), VelocityGraphVertex());
    GLWidgetManager::instance()->registerView(this);

    connect(&m_updateTimer, &QTimer::timeout, this, &SimGLWidget::updateTimeout_SLOT);
    m_updateTimer.start(15);
    m_frameClock.start();
    connect(this, &QOpenGLWidget::frameSwapped, this, &SimGLWidget::frameShown);
    setDisplayPace(DisplayPace::instance());

    // This sets the camera from the default extents and touches no action, so it can run before
    // the actions exist.
    setStandardView(0);

    // The actions come before the options below: setPerspective and setShowSoftLimit skip a null
    // action, and the menu would then lack the ticks of the starting state.
    for (size_t i = 0; i < m_actions.size(); ++i)
        m_actions[i] = new QAction(this);
    for (int i : {ActZColor, ActZGray, ActPerspective, ActSoftLimits})
        m_actions[size_t(i)]->setCheckable(true);
    for (int k = 0; k < 7; ++k) {
        const int number = menuViews[k];
        connect(m_actions[size_t(ActFirstView + k)], &QAction::triggered, this,
                [this, number] { setStandardView(number); });
    }
    // These starting values are also written to the JSON; fromJson replaces them when a screen is
    // loaded.
    applyPerspectiveView(true, true);
    applySoftLimitsVisible(false, true);
    connect(m_actions[ActPerspective], &QAction::triggered, this, &SimGLWidget::setPerspective);
    connect(m_actions[ActZColor], &QAction::triggered, this, &SimGLWidget::setZPointColors);
    connect(m_actions[ActZGray], &QAction::triggered, this, &SimGLWidget::setZPointColorsGray);
    connect(m_actions[ActSoftLimits], &QAction::triggered, this, &SimGLWidget::setShowSoftLimit);

    setColors();
    retranslate();
    const QVector3D c0 = rgb(colorpalettes::segmentTypeColor(0));
    for (auto &v : m_velSamples) {
        v.r = c0.x();
        v.g = c0.y();
        v.b = c0.z();
    }
    blockKeyEventsDefault = true;
    setBlockKeyEvents(true, false);
    makeUniqueId();
    GLWidgetManager::instance()->initView(this);
}

SimGLWidget::~SimGLWidget()
{
    // A rebuild under way reads the segments and posts to this view: it ends before the view goes.
    if (m_buildCancel)
        m_buildCancel->store(true);
    // Calls the worker has already queued for this view are dropped by Qt when the object is
    // destroyed, so finishRebuild does not run afterwards.
    m_buildTask.waitForFinished();
    GLWidgetManager::instance()->unregisterView(this);
    // The context goes with the base class, after this part of the view.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
    destroyGl();
}

void SimGLWidget::destroyGl()
{
    // Without a context no GL object was made. Otherwise the context must be current while its
    // buffers, programs and textures are deleted. The pointers are set to null so that a second
    // call finds nothing to delete.
    if (!context())
        return;
    makeCurrent();
    clearPathBuffers();
    m_below.reset();
    for (QOpenGLBuffer *b : {&m_axesBuffer, &m_miniAxesBuffer, &m_letterX, &m_letterY, &m_letterZ, &m_toolBuffer,
                             &m_softLimitBuffer, &m_velocityGraphBuffer, &m_laserImageBuffer})
        b->destroy();
    for (auto *&p : m_programs) {
        delete p;
        p = nullptr;
    }
    delete m_laserTexture;
    m_laserTexture = nullptr;
    doneCurrent();
}

// ---- screen widget side

void SimGLWidget::initJson()
{
    WidgetBase::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("SimGLWidget"));
}

void SimGLWidget::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    // A missing key reads as false or 0, so a screen without "perspective view" switches off the
    // perspective that the constructor set. Each value is written back through store, which leaves
    // the JSON complete.
    applyPerspectiveView(json.value(QStringLiteral("perspective view")).toBool(false), true);
    applySoftLimitsVisible(json.value(QStringLiteral("soft limits visible")).toBool(false), true);
    applyDefaultView(json.value(QStringLiteral("default view")).toInt(0), true);
    applyDefaultZHeightMapping(json.value(QStringLiteral("default z height mapping")).toInt(0), true);
}

QList<EditorRow> SimGLWidget::getEditorRows(const TableWidgetsFactory &factory, QWidget *parent)
{
    QList<EditorRow> rows = WidgetBase::getEditorRows(factory, parent);
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("SimGLWidget"), parent));
    // The editors are made here (the screen editor's factory lies above this area).
    auto check = [this, parent](bool current, std::function<void(bool)> set) {
        auto *box = new QCheckBox(parent);
        // The value is set before the signal is connected, so opening the editor does not write
        // the setting back.
        box->setChecked(current);
        QObject::connect(box, &QCheckBox::toggled, this, set);
        return box;
    };
    appendEditorRow(rows, QStringLiteral("perspective view"),
                    check(m_perspectiveSetting, [this](bool v) { applyPerspectiveView(v, true); }));
    appendEditorRow(rows, QStringLiteral("soft limits visible"),
                    check(m_softLimitSetting, [this](bool v) { applySoftLimitsVisible(v, true); }));
    auto combo = [this, parent](const QStringList &items, int current, std::function<void(int)> set) {
        auto *box = new QComboBox(parent);
        box->addItems(items);
        box->setCurrentIndex(current);
        // Connected last, because addItems and setCurrentIndex both change the index and would
        // otherwise call the setter while the box is being filled.
        QObject::connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, set);
        return box;
    };
    // The position of an item is the view number that goes into the JSON. This order therefore
    // follows PathCamera::setStandardView and not the order of the context menu.
    appendEditorRow(rows, QStringLiteral("default view"),
                    combo({tr("Top View"), tr("Bottom View"), tr("Right View"), tr("Left View"), tr("Front View"),
                           tr("Rear View"), tr("Isometric View")},
                          m_standardView, [this](int v) { applyDefaultView(v, true); }));
    appendEditorRow(rows, QStringLiteral("default z height mapping"),
                    combo({tr("None"), tr("Color"), tr("Grayscale")}, m_zMapping,
                          [this](int v) { applyDefaultZHeightMapping(v, true); }));
    return rows;
}

void SimGLWidget::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("PathView_"));
}

void SimGLWidget::applyPerspectiveView(bool value, bool store)
{
    // Signals of the view are blocked until the function returns, so applying a stored setting is
    // not announced as a change. The menu action calls setPerspective directly and leaves the JSON
    // value as it was.
    const QSignalBlocker block(this);
    setPerspective(value);
    if (store)
        setJsonValue(QStringLiteral("perspective view"), value);
}

void SimGLWidget::applySoftLimitsVisible(bool value, bool store)
{
    const QSignalBlocker block(this);
    setShowSoftLimit(value);
    if (store)
        setJsonValue(QStringLiteral("soft limits visible"), value);
}

void SimGLWidget::applyDefaultView(int value, bool store)
{
    const QSignalBlocker block(this);
    // This also makes the value the view that a double click returns to.
    setStandardView(value);
    if (store)
        setJsonValue(QStringLiteral("default view"), value);
}

void SimGLWidget::applyDefaultZHeightMapping(int value, bool store)
{
    const QSignalBlocker block(this);
    setZHeightMapping(value);
    if (store)
        setJsonValue(QStringLiteral("default z height mapping"), value);
}

// ---- view options

void SimGLWidget::setUpdate()
{
    // Nothing is drawn here. The next tick, beat or window update that frameDue lets through makes
    // the frame, so many calls between two frames cost one drawing.
    m_needsRepaint = true;
}

void SimGLWidget::setPerspective(bool on)
{
    m_perspectiveSetting = on;
    m_perspectiveInUse = on;
    if (m_actions[ActPerspective])
        m_actions[ActPerspective]->setChecked(on);
    updateTransforms();
    m_needsRepaint = true;
}

void SimGLWidget::setShowSoftLimit(bool on)
{
    m_softLimitSetting = on;
    m_softLimitsVisible = on;
    if (m_actions[ActSoftLimits])
        m_actions[ActSoftLimits]->setChecked(on);
    m_needsRepaint = true;
}

void SimGLWidget::setZPointColors(bool on)
{
    // Colour and gray exclude each other, so switching one on clears the other and its tick.
    // Switching one off leaves the other alone, and with both off the path is drawn in its segment
    // colours.
    if (on) {
        m_actions[ActZGray]->setChecked(false);
        m_zGray = false;
    }
    m_zColor = on;
    m_needsRepaint = true;
}

void SimGLWidget::setZPointColorsGray(bool on)
{
    if (on) {
        m_actions[ActZColor]->setChecked(false);
        m_zColor = false;
    }
    m_zGray = on;
    m_needsRepaint = true;
}

void SimGLWidget::showLaserImage_SLOT()
{
    // The flag is raised only when the visibility changes, so repeated calls cause no frames; a
    // repaint that is already waiting is kept.
    m_needsRepaint = m_needsRepaint || !m_laserVisible;
    m_laserVisible = true;
}

void SimGLWidget::hideLaserImage_SLOT()
{
    m_needsRepaint = m_needsRepaint || m_laserVisible;
    m_laserVisible = false;
}

void SimGLWidget::setStandardView(int number)
{
    // Kept for mouseDoubleClickEvent, which frames the same view again after the camera has been
    // moved by hand.
    m_standardView = number;
    m_camera.setStandardView(number, m_extents.programMin, m_extents.programMax);
    m_needsRepaint = true;
}

void SimGLWidget::setZHeightMapping(int mapping)
{
    // Both ticks go first, so that the cases 0 (none), 1 (colour) and 2 (gray) leave at most one
    // of them set.
    m_actions[ActZColor]->setChecked(false);
    m_actions[ActZGray]->setChecked(false);
    m_zMapping = mapping;
    switch (mapping) {
    case 0:
        m_zColor = m_zGray = false;
        break;
    case 1:
        m_zColor = true;
        m_zGray = false;
        m_actions[ActZColor]->setChecked(true);
        break;
    case 2:
        m_zGray = true;
        m_zColor = false;
        m_actions[ActZGray]->setChecked(true);
        break;
    default:
        return;
    }
    m_needsRepaint = true;
}

void SimGLWidget::retranslate()
{
    // The texts are kept untranslated and go through tr() each time, so the same list serves again
    // after a change of language. Their order is that of ActionIndex.
    const char *texts[11] = {QT_TR_NOOP("Z Height Color Mapping"),
                             QT_TR_NOOP("Z Height Gray Mapping"),
                             QT_TR_NOOP("Perspective"),
                             QT_TR_NOOP("Show soft limits"),
                             QT_TR_NOOP("Top View"),
                             QT_TR_NOOP("Bottom View"),
                             QT_TR_NOOP("Front View"),
                             QT_TR_NOOP("Rear View"),
                             QT_TR_NOOP("Left View"),
                             QT_TR_NOOP("Right View"),
                             QT_TR_NOOP("Isometric View")};
    for (size_t i = 0; i < m_actions.size(); ++i)
        m_actions[i]->setText(tr(texts[i]));
}

void SimGLWidget::setColors()
{
    // These colours are copies, so a change of the palette shows in them after the next call. The
    // segment colours are not among them: they are read from the palette while drawing.
    for (int i = 0; i < 3; ++i) {
        m_colAxis[i] = rgb(colorpalettes::axisColor(i));
        m_colWoAxis[i] = rgb(colorpalettes::workOffsetAxisColor(i));
    }
    m_colLetters = rgb(colorpalettes::axesLettersColor());
    m_colToolLength = rgb(colorpalettes::toolLengthColor());
    m_colTool = rgb(colorpalettes::toolCrossColor());
    m_colSoftLimit = rgb(colorpalettes::softLimitColor());
}

// ---- data

void SimGLWidget::setExtents(const Vector6 &minimum, const Vector6 &maximum)
{
    // The work-offset cross is scaled with the offset the scene holds at this moment. The camera
    // stays where it is; setStandardView frames the new extents.
    m_extents.set(minimum, maximum, scene.workOffset);
}

void SimGLWidget::reload(Vector6 min, Vector6 max)
{
    setExtents(min, max);
    reloadData();
}

void SimGLWidget::reloadData()
{
    // The manager starts the rebuild once the engine leaves the segments to the views.
    if (initialized)
        GLWidgetManager::instance()->rebuildView(this);
}

// Empties the groups, their chunk buffers and the chunk sizes together, since drawing goes through
// the three by the same index. The caller makes the context current because the GL buffers are
// destroyed here. Raising the generation makes the kept picture count as outdated.
void SimGLWidget::clearPathBuffers()
{
    ++m_pathGeneration;
    m_groups.clear();
    m_pathFloatCounts.clear();
    for (auto &list : m_pathBuffers)
        for (auto &b : list)
            b->destroy();
    m_pathBuffers.clear();
}

SimGLWidget::SimGLWidget(const SegmentList *segments, const ExecutedPoints *executedPoints, QWidget *parent)
    : SimGLWidget(segments, static_cast<const QList<Vector3> *>(nullptr), parent)
{
    // The live list stays null in this form, so startRebuild takes a snapshot of the published
    // points instead.
    m_publishedPoints = executedPoints;
}

// Returns true when a worker was started, whose end finishRebuild reports to the manager. False
// means there is nothing to wait for from this call: GL is not set up, a rebuild is already
// running, or the program is empty and its old path was cleared at once.
bool SimGLWidget::startRebuild()
{
    if (!initialized || m_building)
        return false;
    if (!m_segments || m_segments->isEmpty()) {
        makeCurrent();
        clearPathBuffers();
        m_needsRepaint = true;
        return false;
    }
    // Taken here, on the GUI thread, while the manager holds the engine off the list: the copy
    // holds every segment by its shared pointer while the worker reads it.
    SegmentList segments = *m_segments;
    QList<Vector3> points;
    if (m_executedPoints)
        points = *m_executedPoints;
    else if (m_publishedPoints)
        points = m_publishedPoints->snapshot();
    m_building = true;
    // Messages from the worker carry this number, and one that does not belong to the current run
    // is ignored when it arrives. The cancel flag is made anew for each run and shared by the view
    // and the worker, so it lives as long as either needs it.
    const int number = ++m_buildNumber;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_buildCancel = cancel;
    // Below the window's thread, which draws meanwhile.
    auto build = [this, number, cancel, segments, points]() mutable {
        m_rebuildHold.pass();
        // Held by a shared pointer so that the queued call can carry the finished groups to the
        // GUI thread without copying their vertices.
        auto groups = std::make_shared<pathgeometry::PathGroups>();
        const bool complete = groups->build(
                segments,
                [this, number](int percent) {
                    // Posted to the view's thread: the signal and the members that are compared
                    // belong to it, not to the worker.
                    QMetaObject::invokeMethod(
                            this,
                            [this, number, percent] {
                                // Only reported: the view keeps drawing the path it has until
                                // the new one is in (a frame of a large path is costly).
                                if (number == m_buildNumber && m_building)
                                    Q_EMIT generatingView_SIG(percent);
                            },
                            Qt::QueuedConnection);
                },
                cancel.get());
        // The program's segments are let go before the end is told, so the engine may clear
        // them as soon as the views have answered.
        segments.clear();
        if (complete)
            groups->addExecutedPoints(points);
        // A cancelled run posts no result. The destructor, which sets the flag, is then waiting
        // for the task to end.
        if (!cancel->load())
            QMetaObject::invokeMethod(
                    this, [this, number, groups, complete] { finishRebuild(number, groups, complete); },
                    Qt::QueuedConnection);
    };
    m_buildTask = runLowered(std::move(build));
    return true;
}

void SimGLWidget::finishRebuild(int number, const std::shared_ptr<pathgeometry::PathGroups> &groups, bool complete)
{
    // Runs on the GUI thread from the event queue, possibly long after it was posted, so a result
    // of another run is dropped here.
    if (number != m_buildNumber || !m_building)
        return;
    m_building = false;
    if (complete) {
        // The marks stay until the next lineNrChanged, as a rebuild in place keeps them.
        for (auto &entry : groups->groups()) {
            const auto old = m_groups.groups().find(entry.first);
            if (old != m_groups.groups().end())
                entry.second.markedFloatCount = old->second.markedFloatCount;
        }
        // The marks had to be copied first, because clearPathBuffers and the move below replace
        // the old groups. The context is made current as this is called from the event loop and
        // not from a paint.
        makeCurrent();
        clearPathBuffers();
        m_groups = std::move(*groups);
        uploadPathBuffers();
        Q_EMIT generatingView_SIG(100);
        // The old path's vertices are freed: the heap gives their pages back.
        heaptrim::request();
    }
    m_needsRepaint = true;
    // The manager is told for a run that ended incomplete as well, so that it need not wait for
    // this view any longer.
    GLWidgetManager::instance()->viewRebuilt(this);
}

void SimGLWidget::uploadPathBuffers()
{
    // Changes the generation once more, so that a picture kept from before the upload no longer
    // matches belowState.
    ++m_pathGeneration;
    const int chunk = pathgeometry::chunkFloats(maxElementsVertices);
    for (auto &entry : m_groups.groups()) {
        const auto &floats = entry.second.vertexFloats;
        // A group without vertices still gets an empty list. That keeps position i of the buffers,
        // the counts and the map of groups the same group, on which drawPath and drawExecutedSince
        // depend.
        m_pathBuffers.emplace_back();
        m_pathFloatCounts.emplace_back();
        int offset = 0;
        // The chunks are cut from the vertices one after another. With a limit of 3000 the chunk
        // is 2994 floats, and a group of 6000 floats becomes buffers of 2994, 2994 and 12. Each
        // size is a multiple of 6, so no line piece is torn between two buffers.
        for (int n : pathgeometry::chunkSizes(int(floats.size()), chunk)) {
            m_pathFloatCounts.back().push_back(n);
            auto buffer = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
            buffer->create();
            buffer->bind();
            buffer->allocate(floats.data() + offset, n * int(sizeof(float)));
            buffer->release();
            m_pathBuffers.back().push_back(std::move(buffer));
            offset += n;
        }
    }
}

std::vector<std::vector<int>> SimGLWidget::chunkFloatCounts() const
{
    return m_pathFloatCounts;
}

void SimGLWidget::lineNrChanged(int line)
{
    // While the path is coloured by height it shows no progress, so the marks stay as they were.
    if (!initialized || m_zColor || m_zGray)
        return;
    for (auto &entry : m_groups.groups()) {
        // The mark is the number of floats that belong to lines before this one; drawPath draws
        // them white. When the program goes back to an earlier line the mark falls, and the kept
        // picture is then drawn anew. An unchanged mark asks for no frame.
        const int marked = entry.second.floatsBeforeLine(line);
        if (marked != entry.second.markedFloatCount) {
            entry.second.markedFloatCount = marked;
            m_needsRepaint = true;
        }
    }
}

void SimGLWidget::putTrajectoryPoint(int segmentType, double velocity)
{
    // The velocity and colour stay until the next call, and each tick of the timer in between
    // appends them again as a sample.
    m_currentVelocity = velocity;
    m_currentSegmentColor = pathviewcolors::orBlack(colorpalettes::segmentTypeColor(segmentType));
    switch (segmentType) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 10:
    case 13:
    case 14:
        // Types that count as motion show the strip and restart its countdown at the next tick.
        // The others leave it visible and let the countdown run.
        m_velMoving = true;
        m_needsRepaint = m_needsRepaint || !m_velVisible;
        m_velVisible = true;
        break;
    default:
        m_velMoving = false;
        break;
    }
}

void SimGLWidget::updateTimeout_SLOT()
{
    // Each tick moves the velocity strip on by one sample and then asks for a frame if one is
    // wanted and due. The strip is worked out even when no frame follows, so its time axis keeps
    // the pace of the timer.
    if (!initialized)
        return;
    if (m_velVisible) {
        // The value of the sample that drops out is kept as the starting height of the new first
        // line; without it the left end of the curve would jump.
        m_velLastValue = m_velSamples.front().y;
        m_velSamples.erase(m_velSamples.begin());
        VelocityGraphVertex v;
        v.y = float(m_currentVelocity);
        v.r = float(m_currentSegmentColor.redF());
        v.g = float(m_currentSegmentColor.greenF());
        v.b = float(m_currentSegmentColor.blueF());
        v.a = float(m_currentSegmentColor.alphaF());
        m_velSamples.push_back(v);

        std::vector<VelocityGraphVertex> verts(static_cast<size_t>(m_velocityGraphVertexCount), VelocityGraphVertex());
        float previous = m_velLastValue;
        // Sample i becomes a line from (i, value before) to (i + 1, own value), in the sample's
        // own colour at both ends. Samples of 5 and 8 at the positions 0 and 1 thus give the line
        // from (1, 5) to (2, 8), and neighbouring lines join.
        for (int i = 0; i < m_velocityGraphSize; ++i) {
            VelocityGraphVertex a = m_velSamples[size_t(i)];
            VelocityGraphVertex b = a;
            a.x = float(i);
            a.y = previous;
            b.x = float(i + 1);
            verts[size_t(2 * i)] = a;
            verts[size_t(2 * i + 1)] = b;
            previous = m_velSamples[size_t(i)].y;
        }
        const QVector3D c0 = rgb(colorpalettes::segmentTypeColor(0));
        const float step = m_maxGraphVelocity / 5.0f;
        // Six level lines follow the curve's vertices, at 0 to 5 fifths of the largest velocity:
        // with a largest value of 100 they lie at 0, 20, 40, 60, 80 and 100. The check on i keeps
        // them within the vertex count.
        for (int k = 0; k <= 5; ++k) {
            const size_t i = size_t(2 * (m_velocityGraphSize + k));
            if (i + 1 >= verts.size())
                break;
            verts[i] = {0.0f, float(k) * step, c0.x(), c0.y(), c0.z(), 1.0f};
            verts[i + 1] = {float(m_velocityGraphSize), float(k) * step, c0.x(), c0.y(), c0.z(), 1.0f};
        }
        // A strip that scrolls one equal sample into the place of another (the machine standing
        // with its run paused, or at a steady feed) shows what it showed.
        if (verts != m_velShown) {
            makeCurrent();
            m_velocityGraphBuffer.bind();
            // write() replaces data inside the store that createBuffers reserved for
            // m_velocityGraphVertexCount vertices and cannot enlarge it, so verts has to keep that
            // size.
            m_velocityGraphBuffer.write(0, verts.data(), int(verts.size() * sizeof(VelocityGraphVertex)));
            m_velocityGraphBuffer.release();
            m_velShown = std::move(verts);
            m_needsRepaint = true;
        }

        if (m_velMoving) {
            // The count restarts with each moving tick. The strip is hidden m_velocityGraphSize +
            // 1 ticks after the last one, when that sample has already scrolled out at the left.
            m_velCountdown = m_velocityGraphSize;
            m_velMoving = false;
        } else {
            --m_velCountdown;
        }
        if (m_velCountdown < 0) {
            m_velVisible = false;
            m_velSamples.erase(m_velSamples.begin());
            VelocityGraphVertex zero;
            zero.r = c0.x();
            zero.g = c0.y();
            zero.b = c0.z();
            m_velSamples.push_back(zero);
            m_needsRepaint = true;
        }
    }
    // While the screen's beat goes, the frame waits for it.
    if (m_needsRepaint && !(m_pace && m_pace->isBeating()) && frameDue(kOwnFrameMs))
        askFrame();
}

void SimGLWidget::setDisplayPace(DisplayPace *pace)
{
    if (m_pace)
        disconnect(m_pace, &DisplayPace::beat_SIG, this, &SimGLWidget::frameAtBeat);
    // A null pace is allowed: the timer then asks for all of the regular frames itself, as it also
    // does while a pace is set but not beating.
    m_pace = pace;
    if (pace)
        connect(pace, &DisplayPace::beat_SIG, this, &SimGLWidget::frameAtBeat);
}

void SimGLWidget::frameAtBeat()
{
    // The flag stays up when the frame is not due yet, so a later beat or tick picks it up.
    if (initialized && m_needsRepaint && isVisible() && frameDue(kWithOthersMs))
        askFrame();
}

// Decides whether a frame may be asked for now, with the caller's shortest spacing. If a frame is
// asked for at 1000 ms and shown at 1030, m_nextFrameAt becomes 1060: a frame going along with
// others may follow at 1060, one of the view's own at 1150. If it is shown only at 1400, both wait
// until 1800, so a slow renderer has about half of the time left for other work.
bool SimGLWidget::frameDue(qint64 spacing)
{
    constexpr qint64 kOperatedMs = 500;
    const qint64 now = m_frameClock.elapsed();
    // For half a second after a mouse move, wheel turn or double click the spacing is ignored, so
    // the camera follows the hand.
    if (m_operatedAt >= 0 && now - m_operatedAt < kOperatedMs)
        return true;
    if (m_frameAskedAt >= 0 && now - m_frameAskedAt < kFrameLostMs)
        return false;
    return now >= m_nextFrameAt && (m_lastFrameAskedAt < 0 || now - m_lastFrameAskedAt >= spacing);
}

bool SimGLWidget::frameHeldBack() const
{
    // Leaves out the spacing and the mouse rule of frameDue: it is true only while a frame is
    // under way or the pause after the last one is running.
    const qint64 now = m_frameClock.elapsed();
    return (m_frameAskedAt >= 0 && now - m_frameAskedAt < kFrameLostMs) || now < m_nextFrameAt;
}

void SimGLWidget::askFrame()
{
    update();
    // The flag goes down when the frame is asked for, not when it is painted. A change between the
    // two raises it again and gets a frame of its own.
    m_needsRepaint = false;
    m_frameAskedAt = m_lastFrameAskedAt = m_frameClock.elapsed();
}

void SimGLWidget::frameShown()
{
    // Frames that Qt made for another reason were not asked for through askFrame; they have no
    // starting time and set no pause.
    if (m_frameAskedAt < 0)
        return;
    const qint64 now = m_frameClock.elapsed();
    // The pause is as long as the frame took from asking to showing.
    m_nextFrameAt = now + (now - m_frameAskedAt);
    m_frameAskedAt = -1;
}

void SimGLWidget::showEvent(QShowEvent *event)
{
    OpenGLWidget::showEvent(event);
    // Looked up at each show because the view may have been moved into another window since the
    // last one.
    watchComposingWindow();
}

void SimGLWidget::watchComposingWindow()
{
    QWidget *w = window();
    if (w == m_composingWindow)
        return;
    // The filter is taken off the old window, which would otherwise go on causing frames here with
    // its updates.
    if (m_composingWindow)
        m_composingWindow->removeEventFilter(this);
    m_composingWindow = w;
    if (w && w != this)
        w->installEventFilter(this);
}

bool SimGLWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The window is about to make a picture: a frame that waits goes with it, in the same
    // composition.
    if (watched == m_composingWindow && event->type() == QEvent::UpdateRequest && initialized && m_needsRepaint
        && isVisible() && frameDue(kWithOthersMs))
        askFrame();
    return OpenGLWidget::eventFilter(watched, event);
}

void SimGLWidget::setLaserImage_SLOT(double width, double height)
{
    m_laserVisible = true;
    m_laserWidth = width;
    m_laserHeight = height;
    // The generation is part of belowState, so a new picture of the same size still replaces the
    // one drawn in the kept picture.
    ++m_laserGeneration;
    if (initialized) {
        makeCurrent();
        if (m_laserTexture) {
            m_laserTexture->destroy();
            m_laserImageBuffer.destroy();
            delete m_laserTexture;
            m_laserTexture = nullptr;
        }
        // The program's own picture (the laser manager saved it for this job), read as its own:
        // no screen's picture, whatever the screen's pictures take; by the rule of outside files
        // all the same (it lies in the data root's temporary folder).
        const boundedfile::Picture picture = boundedfile::readPicture(
                laserImagePath(), boundedfile::kMaxPictureFileBytes, LaserManager::kMaxImagePixels);
        const QImage &image = picture.image;
        if (!picture.ok()) {
            qCWarning(lcOpenGLView).noquote() << "Laser image could not be loaded, not shown:" << laserImagePath()
                                              << boundedfile::reasonText(picture);
        } else {
            // QImage starts with the top row, while a texture's v = 0 is its first row and the
            // quad has v = 0 at its lower edge. Without the mirroring the picture would stand on
            // its head.
            m_laserTexture = new QOpenGLTexture(image.mirrored());
            m_laserTexture->setMinificationFilter(QOpenGLTexture::Nearest);
            m_laserTexture->setMagnificationFilter(QOpenGLTexture::Linear);
            m_laserTexture->setWrapMode(QOpenGLTexture::Repeat);
        }
        buildLaserQuadBuffer();
    }
    // The top view looks straight down on the picture's plane. It is framed on the program's
    // extents, not on the size of the picture.
    setStandardView(0);
}

QSize SimGLWidget::laserImageSize() const
{
    return m_laserTexture ? QSize(m_laserTexture->width(), m_laserTexture->height()) : QSize();
}

void SimGLWidget::buildLaserQuadBuffer()
{
    allocate(m_laserImageBuffer, pathgeometry::laserQuadVertices(float(m_laserWidth), float(m_laserHeight)));
}

// ---- GL

void SimGLWidget::initializeGL()
{
    // This has to come first, as the other GL calls of the view go through the functions it
    // resolves for the new context.
    initializeOpenGLFunctions();
    // A view moved into another window gets a new context: the picture below the tool belonged
    // to the old one, which frees it as it goes.
    m_below.reset();
    m_belowValid = false;
    // A new context may support what the last one did not, so the kept picture is tried again.
    m_belowUsable = true;
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        m_below.reset();
        m_belowValid = false;
        doneCurrent();
    });
    init();
}

void SimGLWidget::createPrograms()
{
    for (auto *&p : m_programs) {
        delete p;
        p = nullptr;
    }
    // Row i holds the vertex and fragment shader names of program i, in the order of the indexes
    // used with m_programs. The two height programs share a vertex shader and differ in the
    // fragment shader.
    const std::pair<const char *, const char *> names[ProgramCount] = {
            {"zPosColor", "zPosColor"},
            {"zPosColor", "zPosGray"},
            {"oneColor", "oneColor"},
            {"axes", "axes"},
            {"axesWO", "axesWO"},
            {"miniAxes", "miniAxes"},
            {"miniAxesLetter", "miniAxesLetter"},
            {"tool", "tool"},
            {"toolMach", "toolMach"},
            {"laserImage", "laserImage"},
            {"softLimit", "softLimit"},
            {"velGraph", "velGraph"},
    };
    for (int i = 0; i < ProgramCount; ++i) {
        QOpenGLShaderProgram *p = makeProgram(QLatin1String(names[i].first), QLatin1String(names[i].second));
        // Positions go to attribute 0 in every program, which is where drawArray and the path
        // drawing put them. The laser and velocity programs read a second attribute at 1.
        if (i == Laser) {
            p->bindAttributeLocation("a_position", 0);
            p->bindAttributeLocation("a_texcoord", 1);
        } else if (i == VelGraph) {
            p->bindAttributeLocation("vel", 0);
            p->bindAttributeLocation("col", 1);
        } else {
            p->bindAttributeLocation("vertexPosition", 0);
        }
        // makeProgram returns a program that is already linked, and attribute locations take
        // effect only at a link, so it is linked once more.
        p->link();
        m_programs[size_t(i)] = p;
    }
}

void SimGLWidget::createBuffers()
{
    allocate(m_axesBuffer, pathgeometry::axesVertices());
    allocate(m_miniAxesBuffer, pathgeometry::miniAxesVertices());
    allocate(m_letterX, pathgeometry::letterXVertices());
    allocate(m_letterY, pathgeometry::letterYVertices());
    allocate(m_letterZ, pathgeometry::letterZVertices());
    allocate(m_toolBuffer, pathgeometry::toolVertices());
    allocate(m_softLimitBuffer, pathgeometry::softLimitCubeVertices());
    if (!m_velocityGraphBuffer.isCreated())
        m_velocityGraphBuffer.create();
    m_velocityGraphBuffer.bind();
    // Only space is reserved here; updateTimeout_SLOT fills it once the strip is shown.
    m_velocityGraphBuffer.allocate(m_velocityGraphVertexCount * int(sizeof(VelocityGraphVertex)));
    m_velocityGraphBuffer.release();
    // The new store holds nothing yet. Forgetting what was last uploaded forces the next tick to
    // write, even if the strip itself has not changed.
    m_velShown.clear();
    buildLaserQuadBuffer();
}

void SimGLWidget::resizeGL(int w, int h)
{
    // A height of 0 gives the aspect 1, since the corner matrix and the place of the small axes
    // are computed from it.
    m_aspect = h > 0 ? float(w) / float(h) : 1.0f;
    glViewport(0, 0, w, h);
    m_camera.updateEyePosition();
    m_needsRepaint = true;
}

QVector3D SimGLWidget::toolOffsetXyz() const
{
    return QVector3D(float(scene.toolOffset.value(0)), float(scene.toolOffset.value(1)),
                     float(scene.toolOffset.value(2)));
}

float SimGLWidget::pointDepth(const QVector3D &p) const
{
    // Measures along the line of sight, not straight to the point. With the eye at (0, 0, 120) and
    // the target at the origin, the point (30, 0, 20) has the depth 100, and its 30 to the side
    // does not count. The sign is dropped, so points behind the eye count by their distance from
    // its plane. With the eye on the target there is no direction, and the straight distance is
    // used.
    const QVector3D dir = m_camera.target - m_camera.eye;
    const float len = dir.length();
    if (!(len > 0.0f))
        return (p - m_camera.eye).length();
    return std::fabs(QVector3D::dotProduct(dir, m_camera.eye) - QVector3D::dotProduct(dir, p)) / len;
}

float SimGLWidget::sceneRadius() const
{
    const QVector3D &e = m_camera.eye;
    // Includes the eye's coordinates, so the value grows as the camera moves away. A hundred times
    // this radius serves as the bound of an axis without a limit.
    return std::max({m_extents.axesRadius, m_extents.woAxesRadius, std::max(std::fabs(e.x()), 0.1f), std::fabs(e.y()),
                     std::fabs(e.z())});
}

QVector3D SimGLWidget::softLimitBoxMin() const
{
    QVector3D v = scene.softLimitMin;
    // An axis without a limit reaches from -100 to +100 scene radii, about -17320 to 17320 for a
    // radius of 173.2. If an enabled axis has its minimum above its maximum, both corner functions
    // return the origin, so the box shrinks to a point instead of turning inside out.
    for (int i = 0; i < 3; ++i) {
        if (!scene.softLimitAxisEnabled[size_t(i)])
            v[i] = -100.0f * sceneRadius();
        else if (scene.softLimitMin[i] > scene.softLimitMax[i])
            return QVector3D();
    }
    return v;
}

QVector3D SimGLWidget::softLimitBoxMax() const
{
    QVector3D v = scene.softLimitMax;
    for (int i = 0; i < 3; ++i) {
        if (!scene.softLimitAxisEnabled[size_t(i)])
            v[i] = 100.0f * sceneRadius();
        else if (scene.softLimitMin[i] > scene.softLimitMax[i])
            return QVector3D();
    }
    return v;
}

void SimGLWidget::updateClipPlanes()
{
    float minDepth = std::numeric_limits<float>::max(), maxDepth = 0.0f;
    auto corners = [&](const QVector3D &lo, const QVector3D &hi) {
        for (int k = 0; k < 8; ++k) {
            // The three bits of k choose the lower or upper value for x, y and z: k = 5 is (hi.x,
            // lo.y, hi.z).
            const QVector3D c(k & 1 ? hi.x() : lo.x(), k & 2 ? hi.y() : lo.y(), k & 4 ? hi.z() : lo.z());
            const float depth = pointDepth(c);
            maxDepth = std::max(maxDepth, depth);
            minDepth = std::min(minDepth, depth);
        }
    };
    const float s = std::max(m_extents.axesLength, m_extents.woAxesLength);
    corners(QVector3D(-s, -s, -s), QVector3D(s, s, s));
    const QVector3D o = toolOffsetXyz();
    // The margin of 0.2 gives the box a size even when the tool offset is zero.
    const QVector3D absO(std::fabs(o.x()) + 0.2f, std::fabs(o.y()) + 0.2f, std::fabs(o.z()) + 0.2f);
    corners(scene.toolPosition - absO, scene.toolPosition + absO);
    float boxSize = 0.0f;
    if (m_softLimitsVisible) {
        const QVector3D lo = softLimitBoxMin(), hi = softLimitBoxMax();
        boxSize = std::max(lo.length(), hi.length());
        corners(lo, hi);
    }
    const float r = std::max({m_extents.axesRadius, m_extents.woAxesRadius, boxSize});
    // With the eye inside the scene, the depths of the corners say nothing about what lies close
    // to it, so the near distance is brought down to at most 0.1.
    if (r > m_camera.eye.length())
        minDepth = std::min(minDepth, 0.1f);
    const float farPlane = 1.5f * maxDepth;
    // The far plane has half as much again in reserve. A largest depth of 300 gives 450, and a
    // smallest of 100 gives a near plane of 99.9. The bound of a millionth of the far plane keeps
    // the near plane above zero and limits how thinly the depth buffer's steps are spread.
    const float nearPlane = std::max(0.999f * minDepth, farPlane / 1000000.0f);
    // The planes in use stay while the scene's depth fits them well: the tool moving inside the
    // scene then leaves the depth of every other point as it was, and the picture below the tool
    // stands for the camera. They only change where and how a point's depth is stored, not where
    // it lies on the screen.
    if (!planesFit(nearPlane, farPlane, maxDepth)) {
        m_farPlane = farPlane;
        m_nearPlane = nearPlane;
    }
}

bool SimGLWidget::planesFit(float nearPlane, float farPlane, float maxDepth) const
{
    // For wanted planes of 99.9 and 450 and a largest depth of 300, a far plane in use from 300 to
    // 900 and a near plane from 49.95 to 99.9 are kept. Loosening this loses depth precision;
    // tightening it makes the planes move more often, and each move redraws the kept picture.
    return m_farPlane >= maxDepth && m_farPlane <= 2.0f * farPlane && m_nearPlane <= nearPlane
           && m_nearPlane >= 0.5f * nearPlane;
}

void SimGLWidget::updateViewMatrices()
{
    // Comes first because both projections below are built from the planes.
    updateClipPlanes();
    const float w = float(std::max(width(), 1)), h = float(std::max(height(), 1));
    QMatrix4x4 projection;
    if (m_perspectiveInUse) {
        projection.perspective(60.0f, w / h, m_nearPlane, m_farPlane);
    } else {
        // 0.57735 is tan(30 degrees), half of the 60-degree angle above. What lies at the target's
        // depth therefore keeps its size when the perspective is switched.
        m_orthoHalfHeight = (m_camera.eye - m_camera.target).length() * 0.57735f;
        m_orthoHalfWidth = m_orthoHalfHeight * w / h;
        // The range starts behind the eye, so parts of the scene that a close eye has passed are
        // still drawn without perspective.
        projection.ortho(-m_orthoHalfWidth, m_orthoHalfWidth, -m_orthoHalfHeight, m_orthoHalfHeight, -m_farPlane,
                         m_farPlane);
    }
    QMatrix4x4 look;
    look.lookAt(m_camera.eye, m_camera.target, m_camera.up);
    m_mvp = projection * look;
    QMatrix4x4 cornerProj;
    cornerProj.ortho(-m_aspect, m_aspect, -1.0f, 1.0f, -1000000.0f, 1000000.0f);
    QMatrix4x4 cornerLook;
    // Only the direction from the target to the eye is used, so the corner axes turn with the view
    // but do not follow panning.
    cornerLook.lookAt(m_camera.eye - m_camera.target, QVector3D(), m_camera.up);
    m_cornerAxesMatrix = cornerProj * cornerLook;
}

void SimGLWidget::updateTransforms()
{
    updateViewMatrices();
    m_tangentialMatrix.setToIdentity();
    // The angle is in radians while rotate takes degrees; the turn is about Z.
    m_tangentialMatrix.rotate(float(double(scene.tangentialAngle) * 180.0 / M_PI), 0.0f, 0.0f, 1.0f);
    if (!m_perspectiveInUse) {
        // Without perspective the size does not depend on depth, so the tool is scaled with the
        // visible width.
        m_toolSizeCoef = m_orthoHalfWidth * 0.0088f;
        return;
    }
    const QVector3D v = m_camera.target - m_camera.eye;
    const QVector3D toolPos = scene.toolPosition - toolOffsetXyz();
    const QVector3D w = toolPos - m_camera.eye;
    // The length of w times the cosine is the tool's depth along the line of sight, so the
    // coefficient grows in proportion to it: 1 at a depth of 120, 2 at 240. acos gives NaN when
    // the eye lies on the tool or the target, or when rounding puts the quotient just past 1; the
    // distance to the target is then used instead.
    const double a = std::acos(double(QVector3D::dotProduct(v, w)) / (double(w.length()) * double(v.length())));
    m_toolSizeCoef = std::isnan(a) ? v.length() / 120.0f : float(w.length() * std::cos(a) / 120.0);
}

void SimGLWidget::drawArray(QOpenGLShaderProgram *p, QOpenGLBuffer &buf, GLenum mode, int first, int count)
{
    // The caller has bound the program and set its uniforms. The buffer holds tightly packed X, Y,
    // Z floats, and first and count are in vertices.
    buf.bind();
    p->enableAttributeArray(0);
    p->setAttributeBuffer(0, GL_FLOAT, 0, 3);
    glDrawArrays(mode, first, count);
    p->disableAttributeArray(0);
    buf.release();
}

void SimGLWidget::paintGL()
{
    if (!initialized)
        return;
    makeCurrent();
    // The matrices must be ready before showBelowPicture, which compares them with those its
    // picture was drawn with. When there is no picture to copy, the same parts are drawn straight
    // into the frame.
    updateTransforms();
    if (!showBelowPicture()) {
        prepareFrame();
        drawBelow();
    }
    drawAbove();
}

bool SimGLWidget::BelowState::operator==(const BelowState &o) const
{
    // Whatever drawBelow depends on has to be compared here and filled in by belowState, or the
    // view keeps showing an old picture. The marks of executed lines are left out on purpose:
    // showBelowPicture compares them separately, because their growth can be drawn on top.
    return size == o.size && mvp == o.mvp && corner == o.corner && oneColor == o.oneColor && zGray == o.zGray
           && laser == o.laser && laserGeneration == o.laserGeneration && softLimits == o.softLimits
           && clipMin == o.clipMin && clipMax == o.clipMax && workOffset == o.workOffset && zRange == o.zRange
           && axesLength == o.axesLength && woAxesLength == o.woAxesLength && pathGeneration == o.pathGeneration
           && colors == o.colors;
}

SimGLWidget::BelowState SimGLWidget::belowState() const
{
    BelowState s;
    // In device pixels, like the framebuffer that the picture is copied to.
    s.size = size() * devicePixelRatioF();
    s.mvp = m_mvp;
    s.corner = m_cornerAxesMatrix;
    s.oneColor = pathInOneColor();
    // Counted only when it affects the drawing, so a change of the gray setting behind the laser
    // picture does not cost a redraw.
    s.zGray = !s.oneColor && m_zGray;
    s.laser = m_laserVisible && m_laserTexture;
    s.laserGeneration = m_laserGeneration;
    s.softLimits = m_softLimitsVisible;
    s.clipMin = pathClipMin();
    s.clipMax = pathClipMax();
    s.workOffset = scene.workOffset;
    if (!s.oneColor)
        s.zRange = zColorRange();
    s.axesLength = m_extents.axesLength;
    s.woAxesLength = m_extents.woAxesLength;
    s.pathGeneration = m_pathGeneration;
    for (int i = 0; i < 3; ++i) {
        s.colors.push_back(QColor::fromRgbF(m_colAxis[i].x(), m_colAxis[i].y(), m_colAxis[i].z()).rgb());
        s.colors.push_back(QColor::fromRgbF(m_colWoAxis[i].x(), m_colWoAxis[i].y(), m_colWoAxis[i].z()).rgb());
    }
    s.colors.push_back(QColor::fromRgbF(m_colLetters.x(), m_colLetters.y(), m_colLetters.z()).rgb());
    // Read from the palette for each comparison, so a changed segment colour is noticed with the
    // next frame.
    for (const auto &entry : m_groups.groups())
        s.colors.push_back(pathviewcolors::orBlack(colorpalettes::segmentTypeColor(entry.second.segmentType)).rgba());
    return s;
}

// One mark for each group in the order of the map, so that two lists can be compared by position.
std::vector<int> SimGLWidget::marks() const
{
    std::vector<int> m;
    for (const auto &entry : m_groups.groups())
        m.push_back(entry.second.markedFloatCount);
    return m;
}

bool SimGLWidget::showBelowPicture()
{
    // Brings the slow part of the scene into the frame from a kept picture and returns true, or
    // returns false and leaves the drawing to paintGL. The picture is redrawn when anything in
    // belowState changed, extended when only more lines were executed, and otherwise just copied.
    // After a failure m_belowUsable stays false until initializeGL runs for a new context.
    if (!m_belowUsable)
        return false;
    QOpenGLFunctions *gl = context()->functions();
    if (!QOpenGLFramebufferObject::hasOpenGLFramebufferBlit()) {
        m_belowUsable = false;
        return false;
    }
    const BelowState state = belowState();
    if (!m_below || m_below->size() != state.size) {
        // Of the view's own framebuffer's kind (its samples a pixel, a depth and stencil buffer),
        // so that a frame copies it as it is, depth included: the tool is hidden where the path
        // lies in front of it, as when everything is drawn at once.
        GLint samples = 0;
        gl->glGetIntegerv(GL_SAMPLES, &samples);
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        format.setSamples(samples);
        // The old picture is freed before the new one is made, so the two do not take up memory
        // together.
        m_below.reset();
        auto fbo = std::make_unique<QOpenGLFramebufferObject>(state.size, format);
        // Starts at -1 so that a framebuffer that could not be made or bound never equals the
        // wanted sample count. A driver may also give another number than was asked for, and a
        // copy between multisampled buffers needs equal numbers.
        GLint made = -1;
        if (fbo->isValid() && fbo->bind()) {
            gl->glGetIntegerv(GL_SAMPLES, &made);
            QOpenGLFramebufferObject::bindDefault();
        }
        if (made != samples) {
            qCWarning(lcOpenGLView) << "The path view draws every frame whole: no framebuffer of its own kind"
                                    << samples << made;
            m_belowUsable = false;
            QOpenGLFramebufferObject::bindDefault();
            return false;
        }
        m_below = std::move(fbo);
        m_belowValid = false;
    }
    const std::vector<int> now = marks();
    bool whole = !m_belowValid || !(state == m_belowState) || now.size() != m_belowMarks.size();
    bool added = false;
    for (size_t i = 0; !whole && i < now.size(); ++i) {
        // A mark that fell means white pieces have to become coloured again, which cannot be done
        // by drawing over them. A mark that rose from 600 to 660 floats costs only the 10 new
        // pieces.
        if (now[i] < m_belowMarks[i])
            whole = true;
        else if (now[i] > m_belowMarks[i])
            added = true;
    }
    // Over the laser picture the path is translucent: a piece drawn white over its coloured self
    // would mix the two, so there the picture is drawn again.
    if (added && state.laser)
        whole = true;
    if (whole || added) {
        m_below->bind();
        if (whole) {
            prepareFrame();
            drawBelow();
            ++m_belowDrawn;
        } else {
            // prepareFrame is not called on this path, so the depth test is switched on here.
            gl->glEnable(GL_DEPTH_TEST);
            drawExecutedSince(m_belowMarks);
            ++m_belowExtended;
        }
        QOpenGLFramebufferObject::bindDefault();
        m_belowState = state;
        m_belowMarks = now;
        m_belowValid = true;
    }
    // Errors of earlier calls are not the copy's.
    for (int i = 0; i < 16 && gl->glGetError() != GL_NO_ERROR; ++i) {
    }
    const QRect rect(QPoint(0, 0), state.size);
    // Copying depth requires GL_NEAREST and the same rectangle on both sides, which the equal
    // sizes provide. The null target is the default framebuffer of the current context.
    QOpenGLFramebufferObject::blitFramebuffer(nullptr, rect, m_below.get(), rect,
                                              GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    if (gl->glGetError() != GL_NO_ERROR) {
        qCWarning(lcOpenGLView) << "The path view draws every frame whole: its picture could not be copied";
        m_belowUsable = false;
        m_below.reset();
        QOpenGLFramebufferObject::bindDefault();
        return false;
    }
    // The copy brings the picture but no GL state, so the depth settings that drawAbove needs are
    // set here.
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthMask(GL_TRUE);
    gl->glDepthFunc(GL_LESS);
    return true;
}

void SimGLWidget::drawBelow()
{
    // The laser picture comes first because the path over it is translucent and has to blend with
    // what is already there.
    if (m_laserVisible && m_laserTexture) {
        QOpenGLShaderProgram *p = m_programs[Laser];
        p->bind();
        p->setUniformValue("mvp_matrix", m_mvp);
        p->setUniformValue("texture", 0);
        p->setUniformValue("WO", scene.workOffset);
        m_laserImageBuffer.bind();
        p->enableAttributeArray(0);
        // A vertex is 20 bytes: three floats of position, then two of texture coordinates from
        // byte 12 on.
        p->setAttributeBuffer(0, GL_FLOAT, 0, 3, 20);
        p->enableAttributeArray(1);
        p->setAttributeBuffer(1, GL_FLOAT, 12, 2, 20);
        m_laserTexture->bind();
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        p->disableAttributeArray(0);
        p->disableAttributeArray(1);
        m_laserImageBuffer.release();
        p->release();
    }

    {
        QOpenGLShaderProgram *p = m_programs[Axes];
        p->bind();
        p->setUniformValue("MVP", m_mvp);
        p->setUniformValue("axisX", m_colAxis[0]);
        p->setUniformValue("axisY", m_colAxis[1]);
        p->setUniformValue("axisZ", m_colAxis[2]);
        p->setUniformValue("linesSize", m_extents.axesLength);
        // 132 is the number of vertices that axesVertices makes; the two have to change together.
        drawArray(p, m_axesBuffer, GL_LINES, 0, 132);
        p->release();
    }
    if (scene.workOffset.length() > 1e-10f) {
        QOpenGLShaderProgram *p = m_programs[AxesWO];
        p->bind();
        p->setUniformValue("MVP", m_mvp);
        p->setUniformValue("WO", scene.workOffset);
        p->setUniformValue("axisX", m_colWoAxis[0]);
        p->setUniformValue("axisY", m_colWoAxis[1]);
        p->setUniformValue("axisZ", m_colWoAxis[2]);
        p->setUniformValue("linesSize", m_extents.woAxesLength);
        drawArray(p, m_axesBuffer, GL_LINES, 0, 132);
        p->release();
    }
    // The x distance is divided by the aspect so that the small axes keep the same gap to the
    // right edge as to the top: at an aspect of 2 the point is (0.9, 0.8).
    const QVector2D screenPos(1.0f - 0.2f / m_aspect, 0.8f);
    {
        QOpenGLShaderProgram *p = m_programs[MiniAxes];
        p->bind();
        p->setUniformValue("MVP", m_cornerAxesMatrix);
        p->setUniformValue("axisX", m_colAxis[0]);
        p->setUniformValue("axisY", m_colAxis[1]);
        p->setUniformValue("axisZ", m_colAxis[2]);
        p->setUniformValue("screenPos", screenPos);
        drawArray(p, m_miniAxesBuffer, GL_LINES, 0, 6);
        p->release();
    }
    {
        QOpenGLShaderProgram *p = m_programs[Letters];
        p->bind();
        p->setUniformValue("axesLettersColor", m_colLetters);
        p->setUniformValue("screenPos", screenPos);
        p->setUniformValue("axisSize", 0.1f);
        const QVector3D units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        QOpenGLBuffer *bufs[3] = {&m_letterX, &m_letterY, &m_letterZ};
        // The vertex counts of the three glyphs as letterXVertices, letterYVertices and
        // letterZVertices make them.
        const int counts[3] = {12, 18, 18};
        for (int i = 0; i < 3; ++i) {
            // The end point of each axis is worked out here and only its place is passed on, so
            // the letter itself is not turned by the view's matrix.
            p->setUniformValue("p", m_cornerAxesMatrix.map(units[i]));
            drawArray(p, *bufs[i], GL_TRIANGLES, 0, counts[i]);
        }
        p->release();
    }
    {
        // The path is drawn without multisampling (the program's surfaces have 8 samples a pixel).
        // Its pieces join end to start, and a line's own rasterisation lights every pixel that a
        // chain of joined pieces passes through, however short each piece is. Multisampled, Mesa's
        // software renderer lights the pieces of a dense program at its whole-program zoom (0.05 to
        // 0.2 pixels each) only now and then: a million moves drawn as a few dots.
#ifdef GL_MULTISAMPLE
        const bool multisample = glIsEnabled(GL_MULTISAMPLE);
        glDisable(GL_MULTISAMPLE);
#endif
        // Counts along with the map's order, in which uploadPathBuffers stored the buffers.
        int index = 0;
        for (const auto &entry : m_groups.groups())
            drawPath(index++, entry.second);
#ifdef GL_MULTISAMPLE
        if (multisample)
            glEnable(GL_MULTISAMPLE);
#endif
    }
}

void SimGLWidget::drawExecutedSince(const std::vector<int> &from)
{
    // The pieces lie where their coloured selves were drawn, at the same depth: drawn where the
    // depth is equal too, white takes their place.
#ifdef GL_MULTISAMPLE
    const bool multisample = glIsEnabled(GL_MULTISAMPLE);
    // The same setting as in drawBelow. With multisampling the white pieces would light other
    // pixels than the coloured ones they are to cover.
    glDisable(GL_MULTISAMPLE);
#endif
    glDepthFunc(GL_LEQUAL);
    QOpenGLShaderProgram *p = m_programs[OneColor];
    p->bind();
    setPathUniforms(p, true);
    p->setUniformValue("oneColor", QColor(255, 255, 255, 255));
    size_t index = 0;
    for (const auto &entry : m_groups.groups()) {
        const pathgeometry::PathGroup &group = entry.second;
        const size_t i = index++;
        // Group 0 holds the executed points, which are not marked.
        if (group.segmentType == 0 || i >= m_pathBuffers.size() || i >= from.size())
            continue;
        const int lo = from[i], hi = group.markedFloatCount;
        int before = 0;
        const auto &buffers = m_pathBuffers[i];
        const auto &counts = m_pathFloatCounts[i];
        for (size_t k = 0; k < buffers.size(); ++k) {
            const int f = before + counts[k];
            // The newly marked floats from lo to hi are cut to the part lying in this chunk. With
            // chunks of 2994 floats and marks going from 2988 to 3000, the first chunk draws 2
            // vertices from vertex 996 on and the second draws 2 from vertex 0.
            const int a = std::max(lo, before), b = std::min(hi, f);
            if (b > a) {
                buffers[k]->bind();
                p->enableAttributeArray(0);
                p->setAttributeBuffer(0, GL_FLOAT, 0, 3);
                glDrawArrays(GL_LINES, (a - before) / 3, (b - a) / 3);
                p->disableAttributeArray(0);
                buffers[k]->release();
            }
            before = f;
        }
    }
    p->release();
    // Set back for what is drawn next, which expects the comparison that showBelowPicture and the
    // normal frame use.
    glDepthFunc(GL_LESS);
#ifdef GL_MULTISAMPLE
    if (multisample)
        glEnable(GL_MULTISAMPLE);
#endif
}

void SimGLWidget::drawAbove()
{
    // Here are the parts that can change from frame to frame while the kept picture stays valid:
    // tool, tool length, soft-limit box and velocity strip.
    const QVector3D toolPos = scene.toolPosition - toolOffsetXyz();
    {
        QOpenGLShaderProgram *p = m_programs[Tool];
        p->bind();
        p->setUniformValue("toolPos", toolPos);
        p->setUniformValue("tangentialAxisMatrix", m_tangentialMatrix);
        p->setUniformValue("toolColor", m_colTool);
        p->setUniformValue("tangentialColor", scene.tangentialColor);
        p->setUniformValue("MVP", m_mvp);
        p->setUniformValue("distCoef", m_toolSizeCoef);
        drawArray(p, m_toolBuffer, GL_TRIANGLES, 0, 72);
        p->release();
    }
    if (m_softLimitsVisible) {
        // The line runs from the tool position to the point where the tool cross is drawn, and is
        // shown along with the soft limits. Its buffer is made for this frame and destroyed after
        // use, as both ends move with the tool.
        const std::vector<float> line = {scene.toolPosition.x(),
                                         scene.toolPosition.y(),
                                         scene.toolPosition.z(),
                                         toolPos.x(),
                                         toolPos.y(),
                                         toolPos.z()};
        QOpenGLBuffer lengthBuffer;
        allocate(lengthBuffer, line);
        QOpenGLShaderProgram *p = m_programs[ToolLength];
        p->bind();
        p->setUniformValue("MVP", m_mvp);
        p->setUniformValue("toolLengthColor", m_colToolLength);
        drawArray(p, lengthBuffer, GL_LINES, 0, 2);
        p->release();
        lengthBuffer.destroy();

        // Without the depth test the faces are drawn over whatever is there, in the order of
        // softLimitCubeVertices, so the path does not hide those behind it.
        glDisable(GL_DEPTH_TEST);
        QOpenGLShaderProgram *s = m_programs[SoftLimit];
        s->bind();
        s->setUniformValue("MVP", m_mvp);
        s->setUniformValue("softLimitColor", m_colSoftLimit);
        s->setUniformValue("softLimitMin", softLimitBoxMin());
        s->setUniformValue("softLimitMax", softLimitBoxMax());
        for (int k = 0; k < 6; ++k) {
            // The six faces get the values 0.02, 0.04 and so on up to 0.12.
            s->setUniformValue("slTransp", float(0.02 * k + 0.02));
            drawArray(s, m_softLimitBuffer, GL_TRIANGLES, 6 * k, 6);
        }
        s->release();
        glEnable(GL_DEPTH_TEST);
    }
    if (m_velVisible) {
        QOpenGLShaderProgram *p = m_programs[VelGraph];
        p->bind();
        m_velocityGraphBuffer.bind();
        p->enableAttributeArray(0);
        // VelocityGraphVertex is six floats, 24 bytes: x and y first, then the four colour values
        // from byte 8. A change to its fields has to be followed here.
        p->setAttributeBuffer(0, GL_FLOAT, 0, 2, 24);
        p->enableAttributeArray(1);
        p->setAttributeBuffer(1, GL_FLOAT, 8, 4, 24);
        p->setUniformValue("maxVel", m_maxGraphVelocity);
        p->setUniformValue("graphSize", m_velocityGraphSize);
        glDrawArrays(GL_LINES, 0, m_velocityGraphVertexCount);
        p->disableAttributeArray(0);
        p->disableAttributeArray(1);
        m_velocityGraphBuffer.release();
        p->release();
    }
}

bool SimGLWidget::pathInOneColor() const
{
    // A visible laser picture overrides the height colours, so that the path over it is drawn
    // translucent in its segment colours.
    return (!m_zColor && !m_zGray) || m_laserVisible;
}

QVector3D SimGLWidget::pathClipMin() const
{
    const float big = 100.0f * sceneRadius();
    // Without visible soft limits the bounds lie a hundred scene radii away on each side, so the
    // same shader serves both cases without cutting into the path.
    return m_softLimitsVisible ? softLimitBoxMin() : QVector3D(-big, -big, -big);
}

QVector3D SimGLWidget::pathClipMax() const
{
    const float big = 100.0f * sceneRadius();
    return m_softLimitsVisible ? softLimitBoxMax() : QVector3D(big, big, big);
}

QVector2D SimGLWidget::zColorRange() const
{
    // A set range is used when it is wider than 1e-5. Otherwise the program's own heights are
    // taken, lowered by the tool offset because the path's vertices have it subtracted too:
    // heights of -5 to 20 with an offset of 10 give -15 to 10.
    if (scene.zColorMax - scene.zColorMin > 1e-5f)
        return QVector2D(scene.zColorMin, scene.zColorMax);
    const QVector3D o = toolOffsetXyz();
    return QVector2D(m_extents.programMin.z() - o.z(), m_extents.programMax.z() - o.z());
}

void SimGLWidget::setPathUniforms(QOpenGLShaderProgram *p, bool oneColor)
{
    // Used for the first drawing of the path and for the pieces added later. Both must get the
    // same matrix, as the added pieces rely on having the same depth as those they cover.
    p->setUniformValue("MVP", m_mvp);
    if (oneColor) {
        p->setUniformValue("softLimitMin", pathClipMin());
        p->setUniformValue("softLimitMax", pathClipMax());
    } else {
        p->setUniformValue("minMax", zColorRange());
    }
}

void SimGLWidget::drawPath(int index, const pathgeometry::PathGroup &group)
{
    // The groups exist before the first upload, when there are no buffers yet.
    if (index >= int(m_pathBuffers.size()))
        return;
    const bool oneColor = pathInOneColor();
    QOpenGLShaderProgram *p = m_programs[oneColor ? OneColor : (m_zGray ? ZGray : ZColor)];
    p->bind();
    setPathUniforms(p, oneColor);
    const int alpha = m_laserVisible ? 100 : 255;
    // The mark counts floats from the start of the group, so each chunk works out its own share.
    // With chunks of 2994 floats and a mark of 3000, the first is all white; the second has h = 2
    // white vertices and g = 996 coloured ones, together 998. Marks lie at the start of a line and
    // hence between two pieces, so no piece is drawn half white.
    const int b = group.markedFloatCount;
    int before = 0;
    const auto &buffers = m_pathBuffers[size_t(index)];
    const auto &counts = m_pathFloatCounts[size_t(index)];
    for (size_t k = 0; k < buffers.size(); ++k) {
        const int n = counts[k];
        const int f = before + n;
        buffers[k]->bind();
        p->enableAttributeArray(0);
        p->setAttributeBuffer(0, GL_FLOAT, 0, 3);
        if (oneColor) {
            // Executed points start and stay with everything coloured; the other types are split
            // at the mark.
            int h = 0, g = n / 3;
            if (group.segmentType != 0) {
                if (b >= f) {
                    h = n / 3;
                    g = 0;
                } else if (b > before) {
                    h = (b - before) / 3;
                    g = (f - b) / 3;
                }
            }
            p->setUniformValue("oneColor", QColor(255, 255, 255, alpha));
            if (h > 0)
                glDrawArrays(GL_LINES, 0, h);
            QColor c = pathviewcolors::orBlack(colorpalettes::segmentTypeColor(group.segmentType));
            c.setAlpha(alpha);
            p->setUniformValue("oneColor", c);
            if (g > 0)
                glDrawArrays(GL_LINES, h, g);
        } else {
            glDrawArrays(GL_LINES, 0, n / 3);
        }
        p->disableAttributeArray(0);
        buffers[k]->release();
        before = f;
    }
    p->release();
}

// ---- navigation

void SimGLWidget::mousePressEvent(QMouseEvent *event)
{
    // The starting point of the first step that mouseMoveEvent measures.
    m_lastPos = event->pos();
    switch (event->button()) {
    case Qt::LeftButton:
        m_dragMode = 1;
        break;
    case Qt::MiddleButton:
        m_dragMode = 2;
        break;
    case Qt::RightButton:
        m_dragMode = 3;
        // Timed so that mouseReleaseEvent can tell a short click, which opens the menu, from a
        // drag that pans.
        m_rightPress.start();
        break;
    default:
        m_dragMode = 0;
        break;
    }
}

void SimGLWidget::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    const int dx = event->pos().x() - m_lastPos.x();
    const int dy = event->pos().y() - m_lastPos.y();
    // An event without movement leaves the picture as it is, so no frame is asked for.
    if (dx == 0 && dy == 0)
        return;
    switch (m_dragMode) {
    case 1:
        m_camera.orbit(event->pos().x(), event->pos().y(), dx, dy, width(), height());
        break;
    case 2:
        m_camera.zoomDrag(dy);
        break;
    case 3:
        m_camera.pan(dx, dy, width(), height());
        break;
    default:
        break;
    }
    // Moved on only after the camera has used the step, so each pixel of movement counts once.
    m_lastPos = event->pos();
    m_needsRepaint = true;
    // Lets frameDue pass frames without spacing for the next half second.
    m_operatedAt = m_frameClock.elapsed();
}

void SimGLWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the time decides: a right button released within 250 ms opens the menu.
    if (event->button() == Qt::RightButton && m_rightPress.isValid() && m_rightPress.elapsed() < 250)
        showMenu(event->globalPos());
}

void SimGLWidget::mouseDoubleClickEvent(QMouseEvent *)
{
    // Returns to the standard view chosen last, framed on the present extents, which undoes
    // panning, turning and zooming.
    setStandardView(m_standardView);
    m_camera.updateEyePosition();
    m_needsRepaint = true;
    m_operatedAt = m_frameClock.elapsed();
}

void SimGLWidget::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // One usual notch of 120 changes the distance by 8 percent, whatever the pointer is over.
    m_camera.wheel(event->angleDelta().y());
    m_needsRepaint = true;
    m_operatedAt = m_frameClock.elapsed();
}

void SimGLWidget::changeEvent(QEvent *event)
{
    // The actions live as long as the view, so their texts have to be set again. The menu's title
    // is translated each time the menu is opened.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    OpenGLWidget::changeEvent(event);
}

void SimGLWidget::showMenu(const QPoint &globalPos)
{
    // The menu exists only until exec returns. The actions belong to the view and are merely shown
    // by it, so they remain, with their ticks, when the menu is destroyed.
    QMenu menu(tr("3D View Options"), this);
    menu.addAction(m_actions[ActPerspective]);
    menu.addSeparator();
    menu.addAction(m_actions[ActSoftLimits]);
    menu.addSeparator();
    menu.addAction(m_actions[ActZColor]);
    menu.addAction(m_actions[ActZGray]);
    menu.addSeparator();
    for (int k = 0; k < 7; ++k)
        menu.addAction(m_actions[size_t(ActFirstView + k)]);
    menu.exec(globalPos);
}

/*
 * Keeps every registered view in step with the machine and runs the path rebuilds in rounds. A
 * change arrives as a signal, is written into each view's scene, and in most slots is dropped for
 * a view that already shows it. Rebuild wishes are only noted as pending; startPending decides
 * whether a round may start, m_building holds the views still at work, and finishRound closes the
 * round, answers the engine's requests and calls startPending again. The counts m_requests and
 * m_lent keep rounds and the engine's rewriting of the segments apart, so every path that changes
 * them has to end in one of these two methods or reset them.
 */
#include "pathview/glwidgetmanager.h"

#include "config/colorpalettes.h"
#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "params/params.h"
#include "pathview/pathviewcolors.h"
#include "pathview/simglwidget.h"
#include "screen/gcodelist.h"

#include <array>

namespace {

QVector3D xyz(const Vector6 &v)
{
    return QVector3D(float(v.value(0)), float(v.value(1)), float(v.value(2)));
}

// The soft limit of X, Y and Z on one side, as the device facade holds them.
QVector3D softLimitsOf(const DeviceDelegat *device, double (DeviceDelegat::*limit)(int) const)
{
    // The member pointer selects the side, so minus and plus limits share one reading order: index
    // 0 is X, 1 is Y, 2 is Z.
    return QVector3D(float((device->*limit)(0)), float((device->*limit)(1)), float((device->*limit)(2)));
}

bool sameVector(const Vector6 &a, const Vector6 &b)
{
    // The comparison is exact and covers all six components, so a difference in the last one alone
    // counts as a change, and a NaN component never compares equal.
    for (int i = 0; i < 6; ++i)
        if (a.value(i) != b.value(i))
            return false;
    return true;
}

using pathviewcolors::rgb;

} // namespace

GLWidgetManager *GLWidgetManager::instance()
{
    // Built on the first call and shared by all callers after that; the private constructor leaves
    // this as the way to get one.
    static GLWidgetManager manager;
    return &manager;
}

GLWidgetManager::GLWidgetManager() = default;

void GLWidgetManager::attachEngine(Engine *engine)
{
    // Attaching the same engine again must stop here: most connections below are plain ones, and a
    // second set would deliver every signal twice.
    if (engine == m_engine)
        return;
    if (m_engine) {
        // An engine that waits for the segments is not left waiting by a detach.
        for (; m_requests > 0; --m_requests)
            Q_EMIT accessToClearSegments_SIG();
        // Both directions have to be cut: the engine's signals into this object, and this object's
        // two signals that are forwarded to the engine. The requests are answered above this point
        // because the answer travels over the second of them.
        disconnect(m_engine, nullptr, this, nullptr);
        disconnect(this, nullptr, m_engine, nullptr);
        if (Params *params = m_engine->getParams())
            disconnect(params, nullptr, this, nullptr);
        if (DeviceDelegat *device = m_engine->getDeviceDelegat())
            disconnect(device, nullptr, this, nullptr);
    }
    m_engine = engine;
    // What the last engine held or asked for is no longer waited for.
    m_lent = 0;
    m_requests = 0;
    // With no engine nobody can withhold the segments, so rebuilds that waited for their return
    // start now, unless a round is still running.
    if (!engine) {
        startPending();
        return;
    }
    connect(engine, &Engine::laserImageChanged_SIG, this, &GLWidgetManager::setLaserImage_SLOT);
    connect(engine, &Engine::gcodeFileClosed_SIG, this, &GLWidgetManager::gcodeFileClosed_SLOT);
    connect(engine, &Engine::getAccessToClearSegments_SIG, this, &GLWidgetManager::getAccessToClearSegments_SLOT);
    connect(this, &GLWidgetManager::accessToClearSegments_SIG, engine, &Engine::accessToClearSegments_SIG);
    connect(engine, &Engine::segmentsAccessReturned_SIG, this, &GLWidgetManager::segmentsAccessReturned_SLOT);
    connect(engine, &Engine::minMaxPositionsChanged_SIG, this, &GLWidgetManager::minMaxPositionsChanged_SLOT);
    connect(this, &GLWidgetManager::trajectoryViewReady_SIG, engine, &Engine::trajectoryViewReady_SIG);
    connect(engine, &Engine::trajpointsPut_SIG, this, &GLWidgetManager::trajpointsPut_SLOT);
    connect(engine, &Engine::rotAxisChanged_SIG, this, &GLWidgetManager::rotAxisChanged_SLOT);
    // A line the operator picks in a G-code list is marked in every view at once, in the GUI
    // thread that sends it; the engine's actual line follows through the view controller later.
    connect(engine, &Engine::setGCodeLineNr_SIG, this, [this](int line, int) { setCurrentLine(line); });
    if (Params *params = engine->getParams()) {
        connect(params, &Params::refPositionChanged_SIG, this, &GLWidgetManager::refPositionChanged_SLOT);
        connect(params, QOverload<const Vector6 &>::of(&Params::workOffsetChanged_SIG), this,
                &GLWidgetManager::workOffsetChanged_SLOT);
        // G92 shares the work offset's slot, which ignores its argument and reads both offsets
        // from the parameter store.
        connect(params, &Params::G92OffsetChanged_SIG, this, &GLWidgetManager::workOffsetChanged_SLOT);
        connect(params, QOverload<const Vector6 &>::of(&Params::toolOffsetChanged_SIG), this,
                &GLWidgetManager::toolOffsetChanged_SLOT);
    }
    if (DeviceDelegat *device = engine->getDeviceDelegat()) {
        // Qt::UniqueConnection refuses a second identical connection, so one limit change runs the
        // slot once. It can do so because the slots are member functions; lambdas cannot be
        // compared this way.
        connect(device, &DeviceDelegat::axisPosLimitMinusChanged_SIG, this,
                &GLWidgetManager::axisPosLimitMinusChanged_SLOT, Qt::UniqueConnection);
        connect(device, &DeviceDelegat::axisPosLimitPlusChanged_SIG, this,
                &GLWidgetManager::axisPosLimitPlusChanged_SLOT, Qt::UniqueConnection);
        connect(device, &DeviceDelegat::axisPosLimitEnableChanged_SIG, this,
                &GLWidgetManager::axisPosLimitEnableChanged_SLOT, Qt::UniqueConnection);
    }
}

// A new view counts as 0 percent at once and pulls the average down: with two views at 100 it
// becomes (100 + 100 + 0) / 3 = 66. The direct connection updates the average before the view's
// emit returns.
void GLWidgetManager::registerView(SimGLWidget *view)
{
    m_views.append(view);
    m_viewProgress[view] = 0;
    connect(
            view, &SimGLWidget::generatingView_SIG, this,
            [this, view](int percent) { updateViewProgress(view, percent); }, Qt::DirectConnection);
}

// The view leaves all lists before finishRound can run, so the line marks and a following round no
// longer reach it. If it was the last one being waited for, the round has to end here, or the
// engine's waiting requests would stay unanswered.
void GLWidgetManager::unregisterView(SimGLWidget *view)
{
    m_views.removeAll(view);
    m_viewProgress.remove(view);
    m_viewsPending.removeAll(view);
    disconnect(view, nullptr, this, nullptr);
    // A view that goes mid-rebuild has ended its worker first (its destructor waits for it).
    if (m_building.remove(view) && m_building.isEmpty())
        finishRound();
}

// Signals report only changes, so a view that joins later has to be given the current colour,
// angle, position and offsets here. Without an engine or its parameter store the scene keeps its
// own values for all but the colour.
void GLWidgetManager::initView(SimGLWidget *view)
{
    view->scene.tangentialColor
            = rgb(m_rotAxisOn ? colorpalettes::tangentialToolColor() : colorpalettes::toolCrossColor());
    if (m_engine && m_engine->getParams()) {
        Params *params = m_engine->getParams();
        view->scene.tangentialAngle
                = m_engine->isTangentialAxisEnabled() ? float(params->getProgPosition().value(3)) : 0.0f;
        view->scene.toolPosition = xyz(params->getRefPosition());
        view->scene.workOffset = xyz(params->getWorkOffset().plus(params->getActiveG92Offset()));
    }
    view->setUpdate();
    // This refreshes the limits of all views, not just the new one.
    pushSoftLimits();
}

void GLWidgetManager::pushSoftLimits()
{
    // A view made after the limits were announced gets them from the device facade.
    DeviceDelegat *device = m_engine ? m_engine->getDeviceDelegat() : nullptr;
    // Without a device there is nothing to read: the scenes keep the limits they have and are only
    // repainted.
    if (!device) {
        for (SimGLWidget *v : qAsConst(m_views))
            v->setUpdate();
        return;
    }
    std::array<bool, 3> enabled{};
    for (int axis = 0; axis < 3; ++axis)
        enabled[size_t(axis)] = device->getAxisPosLimitEnable(axis);
    const QVector3D minimum = softLimitsOf(device, &DeviceDelegat::getAxisPosLimitMinus);
    const QVector3D maximum = softLimitsOf(device, &DeviceDelegat::getAxisPosLimitPlus);
    for (SimGLWidget *v : qAsConst(m_views)) {
        v->scene.softLimitAxisEnabled = enabled;
        v->scene.softLimitMin = minimum;
        v->scene.softLimitMax = maximum;
        v->setUpdate();
    }
}

void GLWidgetManager::setCurrentLine(int line)
{
    for (SimGLWidget *v : qAsConst(m_views))
        v->lineNrChanged(line);
}

void GLWidgetManager::setSoftLimitMinimum(float x, float y, float z)
{
    // Each view is compared on its own, since one that joined later may hold other limits than the
    // rest.
    for (SimGLWidget *v : qAsConst(m_views)) {
        if (v->scene.softLimitMin == QVector3D(x, y, z))
            continue;
        v->scene.softLimitMin = QVector3D(x, y, z);
        v->setUpdate();
    }
}

void GLWidgetManager::setSoftLimitMaximum(float x, float y, float z)
{
    for (SimGLWidget *v : qAsConst(m_views)) {
        if (v->scene.softLimitMax == QVector3D(x, y, z))
            continue;
        v->scene.softLimitMax = QVector3D(x, y, z);
        v->setUpdate();
    }
}

void GLWidgetManager::resetViewsToStandardView()
{
    for (SimGLWidget *v : qAsConst(m_views)) {
        // Signals the view emits during this call are discarded, not queued. The blocker ends with
        // each pass of the loop, so a view is silent only during its own reset.
        const QSignalBlocker block(v);
        v->setStandardView(v->standardView());
    }
}

void GLWidgetManager::getAccessToClearSegments_SLOT()
{
    // Answered once no rebuild reads the segments: at once, or at the end of the running one.
    ++m_requests;
    // With no round running, finishRound serves as the answer alone: m_roundIsFull is false then,
    // so no long-operation signal goes out.
    if (m_building.isEmpty())
        finishRound();
}

void GLWidgetManager::segmentsAccessReturned_SLOT()
{
    // A return without an outstanding loan, such as one arriving after the counts were reset, must
    // not push the count below zero; a later loan would then go unnoticed.
    if (m_lent > 0)
        --m_lent;
    startPending();
}

void GLWidgetManager::minMaxPositionsChanged_SLOT(Vector6 minimum, Vector6 maximum)
{
    // The latest extents win: a rebuild that waits takes them.
    m_fullPending = true;
    // A full rebuild covers everything a reload would do, so the weaker wish is dropped.
    m_reloadPending = false;
    m_pendingMinimum = minimum;
    m_pendingMaximum = maximum;
    startPending();
}

void GLWidgetManager::reload(Vector6 minimum, Vector6 maximum)
{
    // A reload never downgrades a waiting full rebuild; it only replaces its extents. The full
    // round must survive because it alone resets the progress and sends the long-operation
    // signals.
    if (!m_fullPending)
        m_reloadPending = true;
    m_pendingMinimum = minimum;
    m_pendingMaximum = maximum;
    startPending();
}

void GLWidgetManager::rebuildView(SimGLWidget *view)
{
    // A view that is not registered is ignored, and one already queued is not queued twice.
    if (!m_views.contains(view) || m_viewsPending.contains(view))
        return;
    m_viewsPending.append(view);
    startPending();
}

void GLWidgetManager::startPending()
{
    // Nothing reads the segments while the engine holds them or waits for them, and one round
    // runs at a time. An engine that is gone holds nothing.
    if (!m_engine)
        m_lent = 0;
    // All three conditions are needed: a loan means the engine may be rewriting the list, an open
    // request must be answered before new readers start, and a running round has to finish first.
    // The pending marks stay set, so the next call finds them.
    if (m_lent > 0 || m_requests > 0 || !m_building.isEmpty())
        return;
    if (m_fullPending || m_reloadPending) {
        const bool full = m_fullPending;
        // Cleared before any view starts: extents that arrive while the round runs set the mark
        // again and get a round of their own from finishRound.
        m_fullPending = m_reloadPending = false;
        // Every view is rebuilt in this round, so single wishes are already met by it.
        m_viewsPending.clear();
        m_roundIsFull = full;
        if (full) {
            // Without the reset the views would still stand at the last build's 100 and the
            // average would begin near the end.
            m_viewProgress.clear();
            for (SimGLWidget *v : qAsConst(m_views))
                m_viewProgress[v] = 0;
            Q_EMIT longOperationStarted_SIG();
        }
        for (SimGLWidget *v : qAsConst(m_views)) {
            v->setExtents(m_pendingMinimum, m_pendingMaximum);
            // Only a view that returns true is waited for, and it then owes a viewRebuilt call or
            // its removal; otherwise the round never ends and the engine gets no answer.
            if (v->startRebuild())
                m_building.insert(v);
        }
    } else if (!m_viewsPending.isEmpty()) {
        m_roundIsFull = false;
        // The list is emptied before the loop, so a rebuildView call made meanwhile goes into the
        // new list and does not alter the one being walked. These views keep the extents they
        // already have.
        const QList<SimGLWidget *> pending = std::exchange(m_viewsPending, {});
        for (SimGLWidget *v : pending) {
            if (v->startRebuild())
                m_building.insert(v);
        }
    } else {
        // Nothing was waiting. Leaving without finishRound is what ends the mutual calls between
        // the two methods.
        return;
    }
    // If no view started, for instance because none is registered, nobody will call viewRebuilt.
    // The round is closed here so that a full one still sends its finished signal.
    if (m_building.isEmpty())
        finishRound();
}

void GLWidgetManager::viewRebuilt(SimGLWidget *view)
{
    // A view outside the current round removes nothing, so a late or repeated call cannot end a
    // round a second time.
    if (m_building.remove(view) && m_building.isEmpty())
        finishRound();
}

void GLWidgetManager::finishRound()
{
    // Taken and cleared first, because the signals below can run slots that start the next round,
    // which sets the flag for itself.
    const bool full = std::exchange(m_roundIsFull, false);
    // The segments are free: every request that waited is answered now, each once, before
    // anything else may read them.
    while (m_requests > 0) {
        // Both counts are settled before the emit, since the engine may give the segments back
        // inside it. Two waiting requests give two signals and m_lent = 2, and only the second
        // return lets a rebuild start.
        --m_requests;
        // Only an attached engine gives them back; a direct call (a test) holds nothing.
        if (m_engine)
            ++m_lent;
        Q_EMIT accessToClearSegments_SIG();
    }
    if (full) {
        // The rebuilt views mark the path up to the line the program list shows as current.
        const int line = GCodeList::currentRowOfFirst();
        for (SimGLWidget *v : qAsConst(m_views))
            v->lineNrChanged(line);
        Q_EMIT longOperationFinished_SIG();
    }
    // While a loan is open this does nothing and segmentsAccessReturned_SLOT makes the next
    // attempt; otherwise wishes noted during the round start now.
    startPending();
}

void GLWidgetManager::updateViewProgress(QObject *view, int percent)
{
    m_viewProgress[view] = percent;
    int sum = 0;
    for (int p : qAsConst(m_viewProgress))
        sum += p;
    // Integer division rounds down, so views at 100 and 99 give 199 / 2 = 99. As long as no view
    // reports above 100, the ready signal waits until all of them have reached it.
    const int average = m_viewProgress.isEmpty() ? 0 : sum / m_viewProgress.size();
    Q_EMIT generatingView_SIG(average);
    if (average == 100)
        Q_EMIT trajectoryViewReady_SIG();
}

// The angle does not come with the signal: it is component 3 of the programmed position, or 0
// while the tangential axis is off.
void GLWidgetManager::refPositionChanged_SLOT(Vector6 position)
{
    float angle = 0.0f;
    if (m_engine && m_engine->getParams() && m_engine->isTangentialAxisEnabled())
        angle = float(m_engine->getParams()->getProgPosition().value(3));
    // The store announces the position again when it has not moved (the machine standing in a
    // pause, a refresh of every value): only a move is drawn.
    const QVector3D tool = xyz(position);
    for (SimGLWidget *v : qAsConst(m_views)) {
        // The comparison uses the scene's floats, so a change too small for a float is no move.
        // The angle counts as well, since the tool can turn on the spot.
        if (v->scene.toolPosition == tool && v->scene.tangentialAngle == angle)
            continue;
        v->scene.toolPosition = tool;
        v->scene.tangentialAngle = angle;
        v->setUpdate();
    }
}

void GLWidgetManager::workOffsetChanged_SLOT(Vector6)
{
    // Both offsets come from the parameter store, so without it the views keep the last sum.
    if (!m_engine || !m_engine->getParams())
        return;
    Params *params = m_engine->getParams();
    refPositionChanged_SLOT(params->getRefPosition());
    const QVector3D wo = xyz(params->getWorkOffset().plus(params->getActiveG92Offset()));
    for (SimGLWidget *v : qAsConst(m_views))
        v->scene.workOffset = wo;
}

void GLWidgetManager::toolOffsetChanged_SLOT(Vector6 offset)
{
    for (SimGLWidget *v : qAsConst(m_views)) {
        if (sameVector(v->scene.toolOffset, offset))
            continue;
        v->scene.toolOffset = offset;
        v->setUpdate();
    }
}

void GLWidgetManager::zPointColorMinChanged_SLOT(double value)
{
    for (SimGLWidget *v : qAsConst(m_views))
        v->scene.zColorMin = float(value);
}

void GLWidgetManager::zPointColorMaxChanged_SLOT(double value)
{
    for (SimGLWidget *v : qAsConst(m_views))
        v->scene.zColorMax = float(value);
}

void GLWidgetManager::trajpointPut_SLOT(int segmentType, double velocity)
{
    for (SimGLWidget *v : qAsConst(m_views))
        v->putTrajectoryPoint(segmentType, velocity);
}

void GLWidgetManager::trajpointsPut_SLOT(const TrajPointReports &points)
{
    // The outer loop runs over the points, so each one reaches all views before the next is handed
    // out.
    for (const TrajPointReport &p : points)
        trajpointPut_SLOT(p.segType, p.velocity);
}

void GLWidgetManager::maxGraphVelocityChanged_SLOT(double value)
{
    for (SimGLWidget *v : qAsConst(m_views))
        v->setMaxGraphVelocity(float(value));
}

void GLWidgetManager::axisPosLimitMinusChanged_SLOT(int, double)
{
    // Any axis's change reloads all three: the box is drawn from X, Y and Z together.
    if (DeviceDelegat *device = m_engine ? m_engine->getDeviceDelegat() : nullptr) {
        const QVector3D minimum = softLimitsOf(device, &DeviceDelegat::getAxisPosLimitMinus);
        setSoftLimitMinimum(minimum.x(), minimum.y(), minimum.z());
    }
}

void GLWidgetManager::axisPosLimitPlusChanged_SLOT(int, double)
{
    if (DeviceDelegat *device = m_engine ? m_engine->getDeviceDelegat() : nullptr) {
        const QVector3D maximum = softLimitsOf(device, &DeviceDelegat::getAxisPosLimitPlus);
        setSoftLimitMaximum(maximum.x(), maximum.y(), maximum.z());
    }
}

void GLWidgetManager::axisPosLimitEnableChanged_SLOT(int axis, bool enabled)
{
    // The scene keeps flags for X, Y and Z only. The check must come before the cast to size_t,
    // which would turn -1 into a huge index.
    if (axis < 0 || axis > 2)
        return;
    for (SimGLWidget *v : qAsConst(m_views)) {
        if (v->scene.softLimitAxisEnabled[size_t(axis)] == enabled)
            continue;
        v->scene.softLimitAxisEnabled[size_t(axis)] = enabled;
        v->setUpdate();
    }
}

void GLWidgetManager::rotAxisChanged_SLOT(bool on)
{
    // Remembered for initView, so that a view made later gets the same colour.
    m_rotAxisOn = on;
    const QVector3D c = rgb(on ? colorpalettes::tangentialToolColor() : colorpalettes::toolCrossColor());
    for (SimGLWidget *v : qAsConst(m_views))
        v->scene.tangentialColor = c;
    // The position has not moved, but running its slot reads the tangential angle anew, for
    // example back to 0 when the axis is now off, and repaints the views where it differs.
    if (m_engine && m_engine->getParams())
        refPositionChanged_SLOT(m_engine->getParams()->getRefPosition());
}

void GLWidgetManager::gcodeFileClosed_SLOT(bool)
{
    for (SimGLWidget *v : qAsConst(m_views))
        v->hideLaserImage_SLOT();
}

void GLWidgetManager::setLaserImage_SLOT(double width, double height)
{
    for (SimGLWidget *v : qAsConst(m_views))
        v->setLaserImage_SLOT(width, height);
}

void GLWidgetManager::resetLaserImage_SLOT()
{
    for (SimGLWidget *v : qAsConst(m_views))
        v->hideLaserImage_SLOT();
}

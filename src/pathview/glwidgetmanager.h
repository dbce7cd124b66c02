#pragma once

#include "base/vectors.h"
#include "trajectory/trajpointreport.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>

class Engine;
class SimGLWidget;

// The one object between the machine side and every tool-path view: it receives the engine's, the
// parameter store's and the device facade's signals on the GUI thread and passes each change to
// every registered view, rebuilds the views' path after a program load and reports the build
// progress, and answers the engine's request to clear its segments only while no rebuild of its
// own is reading them.
//
// The segments are the engine's. A view reads them only in a rebuild, which runs on a worker of
// the pool (SimGLWidget::startRebuild). The engine asks for them before it rewrites the list
// (getAccessToClearSegments_SLOT) and gives them back when it is done
// (segmentsAccessReturned_SLOT): each request gets one answer, once no rebuild reads the list,
// and from that answer to the return no rebuild starts. A rebuild asked for meanwhile (the load's
// own extents, a view that got its GL context) waits and then runs with the latest extents.
class GLWidgetManager : public QObject
{
    Q_OBJECT
public:
    static GLWidgetManager *instance();

    void registerView(SimGLWidget *view);
    void unregisterView(SimGLWidget *view);
    void initView(SimGLWidget *view);
    void pushSoftLimits();
    void setCurrentLine(int line);
    void setSoftLimitMinimum(float x, float y, float z);
    void setSoftLimitMaximum(float x, float y, float z);
    void resetViewsToStandardView();

    const QList<SimGLWidget *> &views() const { return m_views; }
    // No rebuild reads the segments.
    bool segmentsAccessFree() const { return m_building.isEmpty(); }
    // The engine holds the segments: it has been answered and has not given them back.
    bool segmentsLent() const { return m_lent > 0; }
    // A rebuild runs or waits for the segments.
    bool isRebuilding() const
    {
        return !m_building.isEmpty() || m_fullPending || m_reloadPending || !m_viewsPending.isEmpty();
    }

    // A view's own rebuild (its GL context became ready, its reload slot): started once the
    // segments are free.
    void rebuildView(SimGLWidget *view);
    // Called by a view whose rebuild has ended (or was dropped).
    void viewRebuilt(SimGLWidget *view);

    // Connects to this engine's, its parameter store's and its device facade's signals, leaving
    // the previous engine's; null detaches.
    void attachEngine(Engine *engine);

Q_SIGNALS:
    void accessToClearSegments_SIG();
    void generatingView_SIG(int percent);
    void trajectoryViewReady_SIG();
    void longOperationStarted_SIG();
    void longOperationFinished_SIG();

public Q_SLOTS:
    void getAccessToClearSegments_SLOT();
    // The engine is done with the segments it was answered for.
    void segmentsAccessReturned_SLOT();
    void minMaxPositionsChanged_SLOT(Vector6 minimum, Vector6 maximum);
    void refPositionChanged_SLOT(Vector6 position);
    void workOffsetChanged_SLOT(Vector6 offset);
    void toolOffsetChanged_SLOT(Vector6 offset);
    void zPointColorMinChanged_SLOT(double value);
    void zPointColorMaxChanged_SLOT(double value);
    void trajpointPut_SLOT(int segmentType, double velocity);
    // Each point of the batch in order, as trajpointPut_SLOT.
    void trajpointsPut_SLOT(const TrajPointReports &points);
    void maxGraphVelocityChanged_SLOT(double value);
    // The device facade's soft limits: a change of any axis reloads X, Y and Z from the facade.
    void axisPosLimitMinusChanged_SLOT(int axis, double value);
    void axisPosLimitPlusChanged_SLOT(int axis, double value);
    void axisPosLimitEnableChanged_SLOT(int axis, bool enabled);
    void rotAxisChanged_SLOT(bool on);
    void gcodeFileClosed_SLOT(bool);
    void setLaserImage_SLOT(double width, double height);
    void resetLaserImage_SLOT();
    void reload(Vector6 minimum, Vector6 maximum);

private:
    GLWidgetManager();
    void updateViewProgress(QObject *view, int percent);
    // Starts what waits, when the engine leaves the segments to the views and no rebuild runs.
    void startPending();
    void finishRound();

    QList<SimGLWidget *> m_views;
    QMap<QObject *, int> m_viewProgress;
    // Views whose worker reads the segments now.
    QSet<SimGLWidget *> m_building;
    // Answers the engine has not given back, and requests not yet answered.
    int m_lent = 0;
    int m_requests = 0;
    // What waits for the segments: the full rebuild after new extents, the rebuild in place, and
    // views of their own.
    bool m_fullPending = false;
    bool m_reloadPending = false;
    Vector6 m_pendingMinimum;
    Vector6 m_pendingMaximum;
    QList<SimGLWidget *> m_viewsPending;
    // The round under way is a full rebuild (long-operation signals, line marks at its end).
    bool m_roundIsFull = false;
    QPointer<Engine> m_engine;
    bool m_rotAxisOn = false;
};

#pragma once

#include "base/vectors.h"
#include "trajectory/trajpointreport.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

class Engine;
class SimGLWidget;

// The one object between the machine side and every tool-path view: it receives the engine's, the
// parameter store's and the device facade's signals on the GUI thread and passes each change to
// every registered view, rebuilds the views' path after a program load and reports the build
// progress, and answers the engine's request to clear its segments only while no rebuild of its
// own is reading them.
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
    bool segmentsAccessFree() const { return m_segmentsAccessFree; }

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

    QList<SimGLWidget *> m_views;
    QMap<QObject *, int> m_viewProgress;
    bool m_segmentsAccessFree = true;
    QPointer<Engine> m_engine;
    bool m_rotAxisOn = false;
};

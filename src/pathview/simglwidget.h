#pragma once

#include "base/holdpoint.h"
#include "base/vectors.h"
#include "pathview/openglwidget.h"
#include "pathview/pathcamera.h"
#include "pathview/pathgeometry.h"
#include "screen/widgetbase.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QPoint>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>
#include <QVector2D>
#include <QVector3D>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

class DisplayPace;
class ExecutedPoints;
class PathSegment;
class QAction;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
class QOpenGLTexture;

// The 3D tool-path view that screens show: the loaded program's path by segment type, the part
// already run in white, machine and work-offset axes, the tool, the soft-limit box and a live
// velocity strip. Fed by the path-view manager; repainted by its own 15 ms timer after something
// it shows has changed, and only then.
//
// What lies below the tool (the axes, the laser picture and the path with its executed part) is
// drawn once into a picture of its own for the camera, the size and the scene's settings; a frame
// copies it and draws the tool, the soft-limit box and the strip over it. As a run goes on only the
// newly executed pieces are drawn into that picture, so a frame costs the same for a program of a
// million lines as for one of ten.
//
// The path is built on a worker of the global pool, so that a program of a million lines keeps
// the window's thread free: the worker reads the engine's segments while the manager keeps the
// engine from rewriting them, and the view takes the finished vertices (and makes its GL buffers)
// back on the GUI thread. Every rebuild goes through the manager (GLWidgetManager), which starts it
// only while the engine leaves the segments to the views.
class SimGLWidget : public OpenGLWidget, protected QOpenGLFunctions, public WidgetBase
{
    Q_OBJECT
public:
    using SegmentList = QList<QSharedPointer<PathSegment>>;

    // The lists are the engine's and are read on the GUI thread while the path is rebuilt.
    SimGLWidget(const SegmentList *segments, const QList<Vector3> *executedPoints, QWidget *parent = nullptr);
    // The executed points as the planner tester publishes them: a finished copy is taken at
    // every rebuild.
    SimGLWidget(const SegmentList *segments, const ExecutedPoints *executedPoints, QWidget *parent = nullptr);
    ~SimGLWidget() override;

    QSize sizeHint() const override { return QSize(400, 400); }
    QSize minimumSizeHint() const override { return QSize(50, 50); }

    void initJson() override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;

    void applyPerspectiveView(bool value, bool store);
    void applySoftLimitsVisible(bool value, bool store);
    void applyDefaultView(int value, bool store);
    void applyDefaultZHeightMapping(int value, bool store);

    void setStandardView(int number);
    void setZHeightMapping(int mapping);
    void setExtents(const Vector6 &minimum, const Vector6 &maximum);
    void retranslate();

    // Values the manager writes into every view.
    struct SceneValues
    {
        QVector3D toolPosition;
        float tangentialAngle = 0.0f;
        QVector3D workOffset;
        Vector6 toolOffset;
        QVector3D softLimitMin;
        QVector3D softLimitMax;
        std::array<bool, 3> softLimitAxisEnabled{{false, false, false}};
        float zColorMin = 0.0f;
        float zColorMax = 0.0f;
        QVector3D tangentialColor;
    };
    SceneValues scene;

    const PathCamera &camera() const { return m_camera; }
    PathCamera &camera() { return m_camera; }
    const pathgeometry::PathGroups &pathGroups() const { return m_groups; }
    const pathgeometry::AxesExtents &extents() const { return m_extents; }
    bool needsRepaint() const { return m_needsRepaint; }
    void clearNeedsRepaint() { m_needsRepaint = false; }
    // A frame asked for is not on the screen yet, or the pause after the last one (as long as it
    // took) has not passed: a change now waits.
    bool frameHeldBack() const;
    int standardView() const { return m_standardView; }
    int zHeightMapping() const { return m_zMapping; }
    bool zColorMapping() const { return m_zColor; }
    bool zGrayMapping() const { return m_zGray; }
    bool laserImageVisible() const { return m_laserVisible; }
    // The size of the laser picture the view draws (empty while it draws none).
    QSize laserImageSize() const;
    QAction *viewAction(int i) const { return m_actions[size_t(i)]; }
    // Chunk float counts per group, in the groups' key order (for checks).
    std::vector<std::vector<int>> chunkFloatCounts() const;
    // How often the picture below the tool was drawn whole, and how often the newly executed
    // pieces were added to it (for checks).
    int belowPicturesDrawn() const { return m_belowDrawn; }
    int belowPicturesExtended() const { return m_belowExtended; }
    // Whether frames copy that picture; false where the context cannot copy it into the view's
    // own (they then draw everything).
    bool belowPictureInUse() const { return m_belowUsable; }

    // Starts a rebuild of the path from the segment list (called by the manager only); false when
    // none was started: no GL context yet, or an empty list, whose path is cleared at once.
    // Otherwise the view tells the manager its end (GLWidgetManager::viewRebuilt).
    bool startRebuild();
    bool isRebuilding() const { return m_building; }
    // Passed by a rebuild's worker before it reads the segments (tests hold it there).
    HoldPoint &rebuildHoldPoint() { return m_rebuildHold; }

    // The beat the view's frames go at while it beats: the program's unless given another (tests).
    void setDisplayPace(DisplayPace *pace);

    // Velocity strip input (the manager's motion points).
    void putTrajectoryPoint(int segmentType, double velocity);
    bool velocityGraphVisible() const { return m_velVisible; }
    void setMaxGraphVelocity(float v) { m_maxGraphVelocity = v; }

public Q_SLOTS:
    void reload(Vector6 min, Vector6 max);
    void setUpdate();
    void lineNrChanged(int line);
    void setColors();
    void setZPointColors(bool on);
    void setZPointColorsGray(bool on);
    void setLaserImage_SLOT(double width, double height);
    void showLaserImage_SLOT();
    void hideLaserImage_SLOT();
    void setPerspective(bool on);
    void setShowSoftLimit(bool on);
    bool perspective() const { return m_perspectiveSetting; }
    bool showSoftLimit() const { return m_softLimitSetting; }
    void updateTimeout_SLOT();
    void actualGCodeLineChanged_SLOT(int line) { lineNrChanged(line); }
    void fromJson(const QJsonObject &json) override;

Q_SIGNALS:
    void generatingView_SIG(int percent);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void createPrograms() override;
    void createBuffers() override;
    void reloadData() override;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Program {
        ZColor,
        ZGray,
        OneColor,
        Axes,
        AxesWO,
        MiniAxes,
        Letters,
        Tool,
        ToolLength,
        Laser,
        SoftLimit,
        VelGraph,
        ProgramCount
    };
    struct VelocityGraphVertex
    {
        float x = 0, y = 0, r = 0, g = 0, b = 0, a = 1;
        bool operator==(const VelocityGraphVertex &o) const
        {
            return x == o.x && y == o.y && r == o.r && g == o.g && b == o.b && a == o.a;
        }
    };

    void updateTransforms();
    void updateViewMatrices();
    void updateClipPlanes();
    float pointDepth(const QVector3D &p) const;
    float sceneRadius() const;
    QVector3D softLimitBoxMin() const;
    QVector3D softLimitBoxMax() const;
    QVector3D toolOffsetXyz() const;
    void clearPathBuffers();
    void uploadPathBuffers();
    void finishRebuild(int number, const std::shared_ptr<pathgeometry::PathGroups> &groups, bool complete);
    // The scene in three parts: what lies below the tool, the newly executed pieces added to it
    // (the marks' floats from `from` to the groups' marks), and what is drawn over it each frame.
    void drawBelow();
    void drawExecutedSince(const std::vector<int> &from);
    void drawAbove();
    void drawPath(int index, const pathgeometry::PathGroup &group);
    void setPathUniforms(QOpenGLShaderProgram *p, bool oneColor);
    // The path in one colour (white where executed) rather than coloured by its height.
    bool pathInOneColor() const;
    // The box the path is drawn within: the soft limits' when shown, else far around the scene.
    QVector3D pathClipMin() const;
    QVector3D pathClipMax() const;
    // The heights the colours of a path coloured by height span.
    QVector2D zColorRange() const;
    // Brings the picture below the tool up to date and copies it into the view's framebuffer;
    // false when it cannot be used (the frame is then drawn whole).
    bool showBelowPicture();
    std::vector<int> marks() const;
    void drawArray(QOpenGLShaderProgram *p, QOpenGLBuffer &buf, GLenum mode, int first, int count);
    void buildLaserQuadBuffer();
    void destroyGl();
    void showMenu(const QPoint &globalPos);

    const SegmentList *m_segments;
    const QList<Vector3> *m_executedPoints;
    const ExecutedPoints *m_publishedPoints = nullptr;
    pathgeometry::PathGroups m_groups;
    pathgeometry::AxesExtents m_extents;
    std::vector<std::vector<std::unique_ptr<QOpenGLBuffer>>> m_pathBuffers;
    std::vector<std::vector<int>> m_pathFloatCounts;
    // The rebuild under way on the pool: its number (a result of an older one is dropped), its
    // stop flag (set when the view goes) and its task, waited for before the view goes.
    bool m_building = false;
    int m_buildNumber = 0;
    std::shared_ptr<std::atomic<bool>> m_buildCancel;
    QFuture<void> m_buildTask;
    HoldPoint m_rebuildHold;

    std::array<QOpenGLShaderProgram *, ProgramCount> m_programs{};
    QOpenGLBuffer m_axesBuffer, m_miniAxesBuffer, m_letterX, m_letterY, m_letterZ, m_toolBuffer, m_softLimitBuffer,
            m_velocityGraphBuffer, m_laserImageBuffer;
    QOpenGLTexture *m_laserTexture = nullptr;
    double m_laserWidth = 0.0, m_laserHeight = 0.0;

    PathCamera m_camera;
    float m_aspect = 1.0f;
    float m_orthoHalfWidth = 0.0f, m_orthoHalfHeight = 0.0f;
    float m_nearPlane = 0.0f, m_farPlane = 0.0f;
    bool m_perspectiveInUse = true;
    bool m_perspectiveSetting = true;
    bool m_softLimitSetting = false;
    bool m_softLimitsVisible = false;
    bool m_zColor = false;
    bool m_zGray = false;
    bool m_laserVisible = false;
    int m_standardView = 0;
    int m_zMapping = 0;
    QMatrix4x4 m_mvp, m_cornerAxesMatrix, m_tangentialMatrix;
    float m_toolSizeCoef = 0.0f;
    QVector3D m_colAxis[3], m_colWoAxis[3], m_colLetters, m_colToolLength, m_colTool, m_colSoftLimit;

    // What the picture below the tool was drawn from: any change draws it again. The marks are
    // apart: pieces marked since are added to it, an earlier mark draws it again.
    struct BelowState
    {
        QSize size;
        QMatrix4x4 mvp, corner;
        bool oneColor = true;
        bool zGray = false;
        bool laser = false;
        quint64 laserGeneration = 0;
        bool softLimits = false;
        QVector3D clipMin, clipMax;
        QVector3D workOffset;
        QVector2D zRange;
        float axesLength = 0.0f, woAxesLength = 0.0f;
        quint64 pathGeneration = 0;
        std::vector<QRgb> colors;
        bool operator==(const BelowState &o) const;
    };
    BelowState belowState() const;
    std::unique_ptr<QOpenGLFramebufferObject> m_below;
    BelowState m_belowState;
    std::vector<int> m_belowMarks;
    bool m_belowValid = false;
    bool m_belowUsable = true;
    int m_belowDrawn = 0;
    int m_belowExtended = 0;
    quint64 m_pathGeneration = 0;
    quint64 m_laserGeneration = 0;
    // The depth planes in use, kept while the scene's depth still fits them well.
    bool planesFit(float nearPlane, float farPlane, float maxDepth) const;

    QTimer m_updateTimer;
    bool m_needsRepaint = true;
    // The frames the view draws of itself (the tool moving through a run) take at most half of the
    // window's thread: a frame that took long is followed by as long a pause, in which the window
    // answers a click at once. Each frame is a picture of the whole window, which a software
    // renderer composes again around the view (about 10 ms of its time at 1366x768): a frame that
    // waits goes with a picture the window makes anyway (another widget repainted) once 40 ms have
    // passed since the last frame. While the screen's beat goes (DisplayPace: the positions and
    // the current line change at it, ten times a second in a run) the view's frames go at the
    // beat, in the same picture as those changes; else the view asks for a picture of its own
    // after 150 ms. What the operator does to the view (a drag, the wheel) is drawn at once.
    // Times in milliseconds of m_frameClock.
    bool frameDue(qint64 spacing);
    void askFrame();
    void frameAtBeat();
    void frameShown();
    void watchComposingWindow();
    QElapsedTimer m_frameClock;
    qint64 m_frameAskedAt = -1; // a frame asked for and not yet on the screen
    qint64 m_lastFrameAskedAt = -1;
    qint64 m_nextFrameAt = 0;
    qint64 m_operatedAt = -1;
    QPointer<QWidget> m_composingWindow;
    QPointer<DisplayPace> m_pace;

    int m_velocityGraphSize = 100;
    int m_velocityGraphVertexCount = 212;
    std::vector<VelocityGraphVertex> m_velSamples;
    // The strip's vertices in its buffer: a tick that leaves them as they are draws nothing.
    std::vector<VelocityGraphVertex> m_velShown;
    double m_currentVelocity = 0.0;
    QColor m_currentSegmentColor{Qt::black};
    float m_velLastValue = 0.0f;
    bool m_velMoving = false;
    int m_velCountdown = 0;
    float m_maxGraphVelocity = 350.0f;
    bool m_velVisible = false;

    int m_dragMode = 0;
    QPoint m_lastPos;
    QElapsedTimer m_rightPress;
    std::array<QAction *, 11> m_actions{};
};

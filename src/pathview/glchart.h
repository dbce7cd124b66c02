#pragma once

#include "pathview/chartmaths.h"
#include "pathview/openglwidget.h"

#include <QColor>
#include <QList>
#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QPoint>
#include <QTimer>

#include <array>
#include <memory>
#include <vector>

class GraphSeries;
class QOpenGLShaderProgram;
class QOpenGLTexture;

// The planner tester's chart: the collected series over time, each as a coloured line scaled by
// its group's largest magnitude, the segment types as a band along the top edge, a grid with
// number labels and a zoom box. Mouse: left drag draws a zoom box, right drag pans, right drag
// with Shift (or with the left button) zooms along the direction first moved, the wheel zooms at
// the cursor, a double click shows the whole test again. Ctrl+Shift+D, taken by a shortcut of
// the chart's own window, switches to the path in the plane of the first two axes and back.
//
// The series are a finished snapshot of a test: the chart holds them, never changes them and
// keeps no copy of its own; it rebuilds its vertex buffers from them at every repaint.
class GLChart : public OpenGLWidget, protected QOpenGLFunctions
{
    Q_OBJECT
public:
    GLChart(std::shared_ptr<const GraphSeries> data, int firstSeries, int seriesLimit, double timeStep,
            QWidget *parent = nullptr);
    ~GLChart() override;

    QSize sizeHint() const override { return QSize(800, 800); }
    QSize minimumSizeHint() const override { return QSize(100, 100); }

    void setSeriesVisible(int series, bool visible);
    void setGroupFilter(int group);
    void setScaleGroup(int group);
    void toggleXyMode();

    const GraphSeries *graphData() const { return m_data.get(); }
    int seriesEnd() const { return m_seriesEnd; }
    bool seriesVisible(int series) const;
    int groupFilter() const { return m_groupFilter; }
    int scaleGroup() const { return m_scaleGroup; }
    bool xyMode() const { return m_xyMode; }
    bool animating() const { return m_animating; }
    double animFraction() const { return m_animFraction; }
    const chartmath::View &view() const { return m_view; }
    chartmath::Bounds viewBounds() const { return m_view.bounds(); }
    double totalTime() const { return m_totalTime; }
    int dragMode() const { return m_dragMode; }
    bool zoomBoxActive() const { return m_zoomBoxActive; }
    const QList<double> &xTicks() const { return m_xTicks; }
    const QList<double> &yTicks(int group) const { return m_yTicks[size_t(group)]; }
    // A group's largest magnitude as the chart divides by it (0 counts as 1).
    double groupScale(int group) const;
    // World y of a series value as drawn.
    double drawnY(int series, double value) const;
    // Series drawn in the last frame, in drawing order.
    const QList<int> &drawnSeries() const { return m_drawnSeries; }
    int bandRunCount() const { return int(m_bandRuns.size()); }

public Q_SLOTS:
    void animUpdate_SLOT();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void createPrograms() override;
    void createBuffers() override { }

private:
    struct Glyph
    {
        float x, y;
        int index;
        int code;
        int anchor; // 0 free, 1 left edge, 2 bottom edge
    };
    struct LineBuffers
    {
        std::array<QOpenGLBuffer, 3> buffers; // appearing, disappearing, staying
        std::array<int, 3> counts{{0, 0, 0}};
    };
    enum Program { Horiz, Vert, Graphs, Rect, Band, Xy, Numbers, ProgramCount };

    void resetView(bool first);
    void startViewAnimation();
    void zoomAt(int px, int py, int steps);
    void updateTicks();
    void computeXyExtremes();
    bool seriesPasses(int j) const;
    void buildSeriesLines();
    void buildXyPath();
    void buildGrid(bool horizontal);
    void addLabel(double value, float x, float y, int anchor);
    void drawLines(QOpenGLShaderProgram *p, LineBuffers &lines);
    void drawLabels();
    void drawZoomBox();
    void upload(QOpenGLBuffer &buffer, const std::vector<float> &data);
    void loadFontTexture();
    void destroyGl();

    std::shared_ptr<const GraphSeries> m_data;
    const int m_firstSeries;
    int m_seriesEnd = 0;
    const double m_timeStep;
    double m_totalTime = 0.0;
    double m_xyMinX, m_xyMaxX, m_xyMinY, m_xyMaxY;
    bool m_xyMode = false;

    chartmath::View m_view;
    chartmath::View m_animStart;
    chartmath::View m_animStep;
    unsigned m_animCounter = 0;
    double m_animFraction = 1.0;
    bool m_animating = false;
    QTimer m_animTimer;
    QMatrix4x4 m_mvp;
    float m_xPerPixel = 1.0f;
    float m_yPerPixel = 1.0f;
    double m_xMatchTolerance = 0.0;

    int m_groupFilter = 0;
    int m_scaleGroup = 0;
    QList<bool> m_seriesVisible;

    QPoint m_lastMousePos;
    int m_pressX = 0, m_pressY = 0;
    int m_dragSumX = 0, m_dragSumY = 0;
    int m_dragMode = 0;
    bool m_zoomBoxActive = false;
    QPoint m_zoomBoxStart, m_zoomBoxEnd;
    chartmath::Bounds m_box;

    QList<double> m_xTicks, m_xTicksPrevious;
    QList<int> m_xTicksMatched, m_xTicksPreviousMatched;
    std::array<QList<double>, 5> m_yTicks, m_yTicksPrevious;
    std::array<QList<int>, 5> m_yTicksMatched, m_yTicksPreviousMatched;
    QList<Glyph> m_glyphs;
    QList<int> m_drawnSeries;
    std::vector<chartmath::BandRun> m_bandRuns;

    std::array<QOpenGLShaderProgram *, ProgramCount> m_programs{};
    std::vector<std::unique_ptr<QOpenGLBuffer>> m_seriesBuffers;
    std::vector<QColor> m_seriesColors;
    std::vector<int> m_seriesFloatCounts;
    QOpenGLBuffer m_bandBuffer;
    int m_bandVertices = 0;
    QOpenGLBuffer m_xyBuffer;
    int m_xyVertices = 0;
    QOpenGLBuffer m_rectBuffer;
    LineBuffers m_horizLines, m_vertLines;
    QOpenGLBuffer m_labelBuffer;
    int m_labelVertices = 0;
    QOpenGLTexture *m_fontTexture = nullptr;
};

#pragma once

#include <QBrush>
#include <QColor>
#include <QEasingCurve>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSequentialAnimationGroup>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <functional>

class Engine;

// How the planner treats the corner between two segments at a given angle (180° runs straight
// on): above the CV stop angle it passes on a blend arc at constant velocity, below it stops
// exactly, and with the tangential axis on and below the lift angle it also lifts Z and turns the
// tangential axis. Draws one corner, a ring of the three angle ranges, a caption and, with the
// tangential axis on, the tool's Z position; a tour sweeps the angle through the ranges and runs
// a motion point along the path. The mouse wheel turns the angle while no tour plays.
class CVAngleVisualisationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CVAngleVisualisationWidget(QWidget *parent = nullptr, Engine *engine = nullptr);

    void setCvStopAboveAngle(double angle);
    double cvStopAboveAngle() const { return m_cvStopAngle; }
    void setTangAxisLiftUpAngle(double angle);
    double tangAxisLiftUpAngle() const { return m_liftAngle; }
    void setTangAxisEnabled(bool enabled);
    bool tangAxisEnabled() const { return m_tangEnabled; }

    void startAnimation();
    bool isAnimationRunning() const;
    void initMotionPtAnimSeq(double angle);

    // What the last paint drew, for the page and its tests.
    double angleBetweenSegments() const { return m_angle; }
    QString captionText() const;
    double requestedBlendRadius() const { return m_requestedRadius; }
    double drawnBlendRadius() const { return m_drawnRadius; }
    double drawingRadius() const { return m_R; }
    bool hasBlendArc() const { return m_arcStart != 0.0 || m_arcEnd != 0.0; }
    bool isPainted() const { return m_painted; }
    const QSequentialAnimationGroup &tour() const { return m_tour; }
    QColor textColor() const { return m_text; }
    QColor pathColor() const { return m_path; }
    QBrush sectorBrush(int key) const { return m_brushes.value(key); }

    // The point at angle theta (degrees) on the circle of radius r around p, from the 0.1°
    // unit-circle table.
    QPointF pointOnCircle(const QPointF &p, double r, double thetaDeg) const;

public Q_SLOTS:
    void colorThemeMonitor_SLOT();

Q_SIGNALS:
    void animationFinished_SIG();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void drawSector(QPainter &p, double from, double to, const QBrush &brush) const;
    void drawZFigure(QPainter &p) const;
    void drawCorner(QPainter &p);
    void placeMotionPoint();
    void addSweep(double from, double to);
    void addValueAnimation(double from, double to, int ms, QEasingCurve curve, std::function<void(double)> apply);

    Engine *m_engine;
    bool m_painted = false;
    bool m_antialiasing = true;
    const int m_resolution = 3600;
    QVector<QPointF> m_unitCircle;
    double m_cvStopAngle = 120;
    double m_liftAngle = 30;
    double m_angle = 135;
    QMap<int, QBrush> m_brushes;
    QPointF m_pathStart, m_blendStart, m_blendEnd, m_pathEnd, m_blendCentre;
    double m_requestedRadius = 0;
    double m_drawnRadius = 0;
    double m_arcStart = 0;
    double m_arcEnd = 0;
    double m_R = 0;
    QPointF m_motionPoint;
    double m_tangDirection = 0;
    bool m_constantVelocity = false;
    bool m_motionPointVisible = false;
    double m_progress = 0;
    bool m_tangEnabled = false;
    QSequentialAnimationGroup m_tour;
    double m_zLift = 0;
    const double m_captionFraction = 0.15;
    const double m_zFraction = 0.3;
    QRectF m_drawRect, m_captionRect, m_zRect;
    QColor m_text, m_path, m_tool, m_base, m_liftSector, m_exactSector, m_cvSector, m_motion, m_marker;
    QTimer m_themeTimer;
};

/*
 * Draws the corner between two path segments, blended or sharp, on a half ring whose sectors show
 * which rule applies at which angle, and plays a tour of angles with a point moving along the
 * path. A paint computes the layout and then the corner; the tangent points, arc and radii it
 * leaves in members place the moving point and shape the next tour. The value animations draw
 * nothing themselves: they write the angle, progress, lift or tool direction and repaint. Corner
 * and limit angles are in degrees, the arc's ends and the tool direction in radians.
 */
#include "settings/cvanglewidget.h"

#include "base/mathconstants.h"
#include "engine/engine.h"

#include <QDebug>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPauseAnimation>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// Radians in -pi..pi. The widget's y axis points down, so a growing angle turns clockwise on the
// screen.
double dir(const QPointF &v)
{
    return std::atan2(v.y(), v.x());
}

double length(const QPointF &v)
{
    return std::hypot(v.x(), v.y());
}

} // namespace

CVAngleVisualisationWidget::CVAngleVisualisationWidget(QWidget *parent, Engine *engine)
    : QWidget(parent), m_engine(engine ? engine : Engine::getInstance())
{
    connect(&m_themeTimer, &QTimer::timeout, this, &CVAngleVisualisationWidget::colorThemeMonitor_SLOT);
    connect(&m_tour, &QAbstractAnimation::finished, this, &CVAngleVisualisationWidget::animationFinished_SIG);
    // Must come before the brushes below, which copy the sector colours set here.
    colorThemeMonitor_SLOT();
    m_unitCircle.reserve(m_resolution);
    for (int i = 0; i < m_resolution; ++i) {
        const double a = 2.0 * kPi * i / m_resolution;
        m_unitCircle.append(QPointF(std::cos(a), std::sin(a)));
    }
    // Made once: a later theme change leaves the ring as it is.
    m_brushes.insert(0, QBrush(m_cvSector, Qt::SolidPattern));
    m_brushes.insert(1, QBrush(m_exactSector, Qt::SolidPattern));
    m_brushes.insert(2, QBrush(m_liftSector, Qt::SolidPattern));
    m_themeTimer.start(5000);
}

void CVAngleVisualisationWidget::setCvStopAboveAngle(double angle)
{
    // std::clamp would pass NaN through, since its comparisons with NaN are false.
    if (std::isnan(angle))
        return;
    m_cvStopAngle = std::clamp(angle, 2.0, 180.0);
    repaint();
}

void CVAngleVisualisationWidget::setTangAxisLiftUpAngle(double angle)
{
    if (std::isnan(angle))
        return;
    m_liftAngle = std::clamp(angle, 0.01, 180.0);
    repaint();
}

void CVAngleVisualisationWidget::setTangAxisEnabled(bool enabled)
{
    if (enabled == m_tangEnabled)
        return;
    m_tangEnabled = enabled;
    repaint();
}

bool CVAngleVisualisationWidget::isAnimationRunning() const
{
    return m_tour.state() == QAbstractAnimation::Running;
}

QPointF CVAngleVisualisationWidget::pointOnCircle(const QPointF &p, double r, double thetaDeg) const
{
    // Round half to even, then into 0..3599.
    long k = std::lrint(thetaDeg / 360.0 * m_resolution) % m_resolution;
    // The remainder keeps the sign of the angle. With 3600 entries, -90 degrees gives -900 and
    // then 2700, the same entry as 270 degrees: straight up on the screen.
    if (k < 0)
        k += m_resolution;
    return p + r * m_unitCircle.at(int(k));
}

void CVAngleVisualisationWidget::colorThemeMonitor_SLOT()
{
    // Without an engine the light colours are used.
    const bool dark = m_engine && m_engine->isDarkMode();
    m_text = dark ? QColor(160, 160, 164) : QColor(80, 80, 80);
    m_path = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    m_tool = dark ? QColor(0, 80, 200) : QColor(0, 80, 255);
    m_base = QColor(128, 128, 128);
    m_liftSector = dark ? QColor(128, 0, 0) : QColor(255, 0, 0);
    m_exactSector = dark ? QColor(128, 128, 0) : QColor(255, 170, 0);
    m_cvSector = QColor(0, 128, 0);
    m_motion = dark ? QColor(0, 80, 200) : QColor(0, 80, 255);
    m_marker = QColor(255, 255, 0);
}

QString CVAngleVisualisationWidget::captionText() const
{
    QString rule;
    // The lift rule is tested first, so it wins where the lift angle lies above the stop angle.
    if (m_tangEnabled && m_angle < m_liftAngle)
        rule = tr("Exact Stop + tangential Z lift");
    else if (m_angle < m_cvStopAngle)
        rule = tr("Exact Stop");
    else
        rule = tr("Constant Velocity");
    return tr("%1° between segments").arg(QString::number(m_angle, 'f', 1)) + QLatin1String("\n(") + rule
           + QLatin1Char(')');
}

// Fills the band between 0.5 and 0.6 of the radius, with angles in degrees. An empty or reversed
// range draws nothing, which also keeps the step count below from being zero.
void CVAngleVisualisationWidget::drawSector(QPainter &p, double from, double to, const QBrush &brush) const
{
    if (from >= to)
        return;
    // Steps of at most 5 degrees: 270 to 360 gives 18. The outline runs out along the outer edge
    // and back along the inner one.
    const int n = int(std::ceil((to - from) / 5.0));
    QPolygonF outline;
    outline << pointOnCircle(QPointF(), 0.5 * m_R, from);
    for (int i = 0; i <= n; ++i)
        outline << pointOnCircle(QPointF(), 0.6 * m_R, from + i * (to - from) / n);
    for (int i = n; i >= 0; --i)
        outline << pointOnCircle(QPointF(), 0.5 * m_R, from + i * (to - from) / n);
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawPolygon(outline);
}

void CVAngleVisualisationWidget::drawZFigure(QPainter &p) const
{
    p.save();
    // The caller has moved the origin to the corner, while m_zRect is in widget coordinates.
    p.resetTransform();
    const double hz = m_zRect.height();
    p.translate(m_zRect.center() + QPointF(0, hz / 4));
    const double w = 0.4 * m_zRect.width();
    p.setPen(QPen(m_base, 1, Qt::SolidLine));
    p.drawLine(QPointF(-w, 0), QPointF(w, 0));
    p.setPen(QPen(m_base, 1, Qt::DashDotLine));
    p.drawLine(QPointF(-w, 2), QPointF(w, 2));
    p.setPen(m_text);
    p.drawText(QRectF(-m_zRect.width() / 2, 10, m_zRect.width(), hz / 2), Qt::AlignHCenter | Qt::AlignTop,
               tr("Tangential Axis 'Z' position"));
    QPolygonF tool;
    tool << QPointF(0, 0) << QPointF(10, -10) << QPointF(5, -10) << QPointF(5, -20) << QPointF(0, -20);
    // Up is negative y: with a lift of 0 the tool's tip touches the solid line, with 20 it stands
    // 20 pixels above it.
    tool.translate(0, -m_zLift);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(tool);
    p.fillPath(path, QBrush(m_tool, Qt::SolidPattern));
    p.restore();
}

// Computes the corner's geometry, draws it and stores it for placeMotionPoint and
// initMotionPtAnimSeq. The corner O is the origin, the path enters from the left at S and leaves
// at E; m_angle is the angle between the segments, so 180 is a straight line and 90 sends E
// straight up.
void CVAngleVisualisationWidget::drawCorner(QPainter &p)
{
    QPen pen(m_path, 2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF S(-m_R, 0), O(0, 0);
    const QPointF E = pointOnCircle(O, m_R, m_angle + 180);
    double r = m_angle > m_cvStopAngle ? m_R / 2 : 0;
    // A sharp corner keeps a tiny radius, so that the ratio of drawn to requested radius does not
    // become 0/0.
    r = std::max(r, 0.001);
    m_requestedRadius = r;
    // Half the angle between the segments. The tangent points lie r / tan(phi) from the corner.
    const double phi = std::fabs(dir(O - S) - dir(O - E)) / 2;
    double t = r / std::tan(phi);
    const double quarter = std::min(length(O - S), length(O - E)) / 4;
    // The blend may take at most a quarter of a segment. With m_R 100 and 90 degrees, r = 50 gives
    // t = 50, cut to 25, and r shrinks to 25; at 135 degrees t is about 20.7 and r stays 50.
    if (t > quarter) {
        t = quarter;
        r = float(t * std::tan(phi));
    }
    const QPointF T1 = O - t * (O - S) / length(O - S);
    const QPointF T2 = O - t * (O - E) / length(O - E);
    const QPointF v = (O - T1) + (O - T2);
    // The centre lies on the bisector, inside the corner, at the hypotenuse of r and t. In the 90
    // degree example it is (-25, -25).
    const QPointF Q = O - std::sqrt(r * r + t * t) * v / length(v);
    // T1 and T2 share a y at a straight corner and an x at one folded back on itself; a very small
    // blend also counts as having no arc.
    const bool arc = !(std::fabs(T1.x() - T2.x()) < 0.001 || std::fabs(T1.y() - T2.y()) < 0.001);
    if (arc) {
        const double psi1 = dir(T1 - Q), psi2 = dir(T2 - Q);
        m_arcStart = std::min(psi1, psi2);
        m_arcEnd = std::max(psi1, psi2);
    } else {
        // Equal ends give the arc length 0 in placeMotionPoint, which then goes from the first
        // line straight to the second.
        m_arcStart = m_arcEnd = 0;
    }
    m_pathStart = S;
    m_blendStart = T1;
    m_blendEnd = T2;
    m_pathEnd = E;
    m_blendCentre = Q;
    m_drawnRadius = r;
    if (arc) {
        const double a = m_arcStart * 180 / kPi, b = m_arcEnd * 180 / kPi;
        const int n = std::max(1, int(std::ceil((b - a) / 5.0)));
        QPolygonF line;
        for (int i = 0; i <= n; ++i)
            line << pointOnCircle(Q, r, a + i * (b - a) / n);
        p.drawPolyline(line);
    }
    p.drawLine(T1, S);
    p.drawLine(T2, E);
    QPen dashed = pen;
    dashed.setWidthF(0.5);
    dashed.setDashPattern({2, 4});
    p.setPen(dashed);
    p.drawLine(T1, O);
    p.drawLine(T2, O);
    // A straight path has no corner to mark.
    if (std::fabs(phi - kPi / 2) > 0.001) {
        QPen dot = pen;
        dot.setCapStyle(Qt::RoundCap);
        dot.setWidthF(pen.widthF() * 2);
        p.setPen(dot);
        p.drawPoint(O);
    }
}

// Turns m_progress into a point by distance along line, arc and line, using what drawCorner has
// just stored. At either end of the run the point is hidden.
void CVAngleVisualisationWidget::placeMotionPoint()
{
    const double prog = m_progress;
    if (prog > 0.99 || prog == 0) {
        m_motionPointVisible = false;
        return;
    }
    const double L1 = length(m_pathStart - m_blendStart);
    const double L2 = (m_arcEnd - m_arcStart) * m_drawnRadius;
    const double L3 = length(m_blendEnd - m_pathEnd);
    // With m_R 100 and a blended 90 degree corner the parts are 75, 39.3 and 75. Progress 0.5
    // gives 94.6, halfway round the arc; the two lines are equally long, so 0.5 is the middle of
    // the corner at other angles too.
    const double d = (L1 + L2 + L3) * prog;
    double direction = 0;
    if (d < L1) {
        m_motionPoint = m_pathStart + (m_blendStart - m_pathStart) * (d / L1);
    } else if (d < L1 + L2) {
        // The path enters the arc at its larger angle and leaves at the smaller one, so beta runs
        // downwards. The direction of travel is a quarter turn less: from 0 to -90 degrees in the
        // example.
        const double beta = m_arcEnd - ((d - L1) / L2) * (m_arcEnd - m_arcStart);
        m_motionPoint = pointOnCircle(m_blendCentre, m_drawnRadius, beta * 180 / kPi);
        direction = beta - kPi / 2;
    } else {
        m_motionPoint = m_blendEnd + (m_pathEnd - m_blendEnd) * ((d - L1 - L2) / L3);
        direction = (m_angle + 180) * kPi / 180;
    }
    // At an exact stop the tool turns while the point stands still, so the direction is left to
    // the tour's animation.
    if (m_constantVelocity)
        m_tangDirection = direction;
    m_motionPointVisible = true;
}

void CVAngleVisualisationWidget::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, m_antialiasing);
    const double W = width(), H = height();
    const double hc = m_captionFraction * H;
    const double hz = m_tangEnabled ? m_zFraction * H : 0;
    m_drawRect = QRectF(0, hc, W, H - hc - hz - 15);
    m_zRect = QRectF(m_drawRect.bottomLeft(), QSizeF(W, hz));
    m_captionRect = QRectF(0, 0, m_drawRect.width(), hc);
    // The half ring must fit both the height and half the width.
    m_R = std::min(m_drawRect.height(), m_drawRect.width() / 2);

    // Puts the origin at the bottom centre. Since y points down, 180 to 360 degrees is the upper
    // half, and a corner angle a is found on the ring at a + 180.
    p.translate(m_drawRect.center().x(), m_drawRect.bottom());
    // With a stop angle of 90 and a lift angle of 30, the sectors are 270 to 360 for constant
    // velocity, 210 to 270 for exact stop and 180 to 210 for the lift.
    drawSector(p, m_cvStopAngle + 180, 360, m_brushes.value(0));
    drawSector(p, m_tangEnabled ? m_liftAngle + 180 : 180, m_cvStopAngle + 180, m_brushes.value(1));
    if (m_tangEnabled) {
        // The exact-stop range lies between the lift angle and the CV stop angle.
        drawSector(p, 180, m_liftAngle + 180, m_brushes.value(2));
        drawZFigure(p);
    }
    drawCorner(p);
    // Both this flag and the geometry from drawCorner must be set before the point is placed.
    m_constantVelocity = m_angle > m_cvStopAngle;
    placeMotionPoint();
    if (m_motionPointVisible) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QBrush(m_motion, Qt::SolidPattern));
        p.drawEllipse(m_motionPoint, 10, 10);
        if (m_tangEnabled) {
            const QPointF end = pointOnCircle(m_motionPoint, 10, m_tangDirection * 180 / kPi);
            QPen marker(m_marker, 1, Qt::SolidLine);
            p.setPen(marker);
            p.drawLine(m_motionPoint, end);
            marker.setWidthF(2.5);
            p.setPen(marker);
            p.drawPoint(end);
        }
        p.restore();
    }
    p.resetTransform();
    p.setPen(m_text);
    p.drawText(m_captionRect, Qt::AlignHCenter | Qt::AlignTop, captionText());
    event->accept();
    // startAnimation waits for this, because the radii it needs come from a paint.
    m_painted = true;
}

void CVAngleVisualisationWidget::wheelEvent(QWheelEvent *event)
{
    // The tour drives m_angle itself, so the wheel is ignored until the tour has stopped.
    if (m_tour.state() != QAbstractAnimation::Stopped)
        return; // left unaccepted
    // angleDelta is in eighths of a degree: a usual wheel notch of 120 changes the angle by 15
    // degrees.
    m_angle = std::clamp(m_angle + event->angleDelta().y() / 8.0, 1.0, 180.0);
    repaint();
    event->accept();
}

void CVAngleVisualisationWidget::addValueAnimation(double from, double to, int ms, QEasingCurve curve,
                                                   std::function<void(double)> apply)
{
    auto *a = new QVariantAnimation(this);
    a->setStartValue(from);
    a->setEndValue(to);
    a->setDuration(ms);
    a->setEasingCurve(curve);
    connect(a, &QVariantAnimation::valueChanged, this, [this, apply](const QVariant &v) {
        apply(v.toDouble());
        repaint();
    });
    // The group takes ownership, and clearing it for the next tour deletes the animation.
    m_tour.addAnimation(a);
}

void CVAngleVisualisationWidget::addSweep(double from, double to)
{
    addValueAnimation(from, to, 2000, QEasingCurve::InOutCubic,
                      [this](double v) { m_angle = std::clamp(v, 1.0, 180.0); });
    auto *last = m_tour.animationAt(m_tour.animationCount() - 1);
    // The next run along the path starts with the tool pointing along the first segment again.
    connect(last, &QAbstractAnimation::finished, this, [this] { m_tangDirection = 0; });
}

// Appends one run along the path. Above the stop angle it is a single flowing movement; otherwise
// the point slows down to the corner, waits there for the tool to lift and turn as needed, and
// speeds up again.
void CVAngleVisualisationWidget::initMotionPtAnimSeq(double angle)
{
    const auto progress = [this](double v) {
        m_progress = std::clamp(v, 0.0, 1.0);
    };
    if (angle > m_cvStopAngle) {
        // Below 1 where the last paint had to shrink the blend.
        double k = m_drawnRadius / m_requestedRadius;
        if (!std::isnormal(k) || k < 0 || k > 1) {
            qWarning().noquote() << Q_FUNC_INFO << "radiusCoef" << k;
            k = 1;
        }
        QEasingCurve spline(QEasingCurve::TCBSpline);
        // A smaller blend slows the middle of the run: k = 1 puts the points at 0.2 and 0.8, on
        // the diagonal, while k = 0.5 puts them at 0.25 and 0.75.
        spline.addTCBSegment(QPointF(0.2, 0.3 - 0.1 * k), 0, 0, 0);
        spline.addTCBSegment(QPointF(0.5, 0.5), 1, 0, 0);
        spline.addTCBSegment(QPointF(0.8, 0.7 + 0.1 * k), 0, 0, 0);
        spline.addTCBSegment(QPointF(1, 1), 0, 0, 0);
        addValueAnimation(0, 1, 2000, spline, progress);
        return;
    }
    m_tangDirection = 0;
    addValueAnimation(0, 0.5, 1500, QEasingCurve::OutCubic, progress);
    if (m_tangEnabled) {
        const auto lift = [this](double v) {
            m_zLift = v;
        };
        if (angle < m_liftAngle)
            addValueAnimation(0, 20, 500, QEasingCurve::InOutCubic, lift);
        // Turns the tool to the second segment's direction: a 90 degree corner ends at -90
        // degrees, straight up.
        addValueAnimation(0, (angle - 180) * kPi / 180, 1000, QEasingCurve::InOutSine,
                          [this](double v) { m_tangDirection = v; });
        if (angle < m_liftAngle)
            addValueAnimation(20, 0, 500, QEasingCurve::InOutCubic, lift);
    } else {
        m_tour.addPause(50);
    }
    addValueAnimation(0.5, 1, 1500, QEasingCurve::InCubic, progress);
}

// Builds the whole tour in advance from the limits in force now; a limit changed while it plays
// alters the drawing but not the angles already queued.
void CVAngleVisualisationWidget::startAnimation()
{
    if (!isVisible() || !m_painted)
        return;
    m_progress = 0;
    // The replaced tour ends without announcing it.
    {
        const QSignalBlocker quiet(&m_tour);
        m_tour.stop();
    }
    m_tour.clear();
    const double q = m_tangEnabled ? m_liftAngle : 0;
    const double cv = m_cvStopAngle;
    // The middle of each range: with a stop angle of 90 and a lift angle of 30, mcv is 135 and mes
    // is 60.
    const double mcv = (180 - cv) / 2 + cv;
    const double mes = (cv - q) / 2 + q;
    addSweep(0, 180);
    // The 0.1 degree ends a sweep just on the intended side of a limit, so the caption still names
    // that range's rule.
    addSweep(180, cv + 0.1);
    addSweep(cv + 0.1, mcv);
    initMotionPtAnimSeq(mcv);
    addSweep(mcv, q + 0.1);
    addSweep(q + 0.1, cv - 0.1);
    addSweep(cv - 0.1, mes);
    initMotionPtAnimSeq(mes);
    double last = mes;
    // The lift range gets its own run at half the lift angle, 15 degrees in the example, before
    // the closing sweep back to mcv.
    if (m_tangEnabled && m_liftAngle > 0.1) {
        addSweep(mes, m_liftAngle / 2);
        initMotionPtAnimSeq(m_liftAngle / 2);
        last = m_liftAngle / 2;
    }
    addSweep(last, mcv);
    m_tour.start();
}

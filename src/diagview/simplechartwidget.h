#pragma once

#include <QBrush>
#include <QList>
#include <QPen>
#include <QWidget>

// A small self-painted chart of the last N values of one quantity in 0..1: the newest value
// enters at the right, the oldest leaves at the left, the area under the curve is filled.
// Optional markers along the bottom flag values below an upper (yellow) and a lower (red)
// threshold, from the first value above zero on.
class SimpleChartWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SimpleChartWidget(QWidget *parent = nullptr);

    // Restarts the chart flat at zero with n values (at least two are kept).
    void setPointsCount(int n);
    void setMarkersVisible(bool visible) { m_markersVisible = visible; }
    // The upper threshold is the first value, the lower the smaller of the two.
    void setThresholds(double upper, double lower);
    void setBackgroundBrush(const QBrush &brush) { m_backgroundBrush = brush; }
    void setCurveBrush(const QBrush &brush) { m_curveBrush = brush; }

    const QList<double> &values() const { return m_values; }
    double upperThreshold() const { return m_upper; }
    double lowerThreshold() const { return m_lower; }
    bool markersVisible() const { return m_markersVisible; }
    const QBrush &backgroundBrush() const { return m_backgroundBrush; }
    const QBrush &curveBrush() const { return m_curveBrush; }

    // The x positions of the yellow and red markers for a chart w x h pixels, and the curve's
    // points, as the next paint draws them.
    struct Geometry
    {
        QList<QPointF> curve;
        QList<int> yellow;
        QList<int> red;
    };
    Geometry geometry(int width, int height) const;

    QSize sizeHint() const override { return {100, 50}; }
    QSize minimumSizeHint() const override { return {100, 25}; }

public Q_SLOTS:
    void newValue_SLOT(double value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_antialiasing = true;
    QPen m_framePen{Qt::NoPen};
    QBrush m_backgroundBrush{QColor(240, 240, 240)};
    QPen m_curvePen{Qt::NoPen};
    QBrush m_curveBrush{Qt::darkRed};
    QList<double> m_values;
    double m_upper = 0.5;
    double m_lower = 0.1;
    bool m_markersVisible = false;
};

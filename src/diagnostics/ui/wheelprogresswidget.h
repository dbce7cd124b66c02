#pragma once

#include <QBrush>
#include <QPen>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QVector>
#include <QWidget>

class QPainterPath;

// A self-painted circular gauge: a thin ring, an arc that grows clockwise from the bottom of the
// ring in proportion to the value, a short marker sector that can sit anywhere on the ring, and
// the value as text in the middle. The radii of the last paint are kept, so that a click can be
// tested against the ring.
class WheelProgressWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WheelProgressWidget(QWidget *parent = nullptr);

    void setMaximum(double maximum);
    void setMarkerWidth(int width);
    // Thickness of the ring as a share of the widget's smaller side, limited to 0.05..0.8; kept
    // halved, as a share of the radius.
    void setRingWidth(double fraction);
    void setDecimals(int decimals);
    void setSuffix(const QString &suffix);
    void setTextHeightFactor(double factor);
    void setTextVisible(bool visible);
    void setValueBrush(const QBrush &brush);
    void setMarkerBrush(const QBrush &brush);
    void setBackgroundBrush(const QBrush &brush);
    void setRingBrush(const QBrush &brush);
    void setRingPen(const QPen &pen);
    void setTextPen(const QPen &pen);
    void setSizeHint(const QSize &size);
    void setMinimumSizeHint(const QSize &size);

    double getMaximum() const { return m_maximum; }
    double getValue() const { return m_value; }
    double getMarkerPosition() const { return m_markerPosition; }
    double getRingWidth() const { return m_ringWidth; }
    int getDecimals() const { return m_decimals; }
    const QString &getSuffix() const { return m_suffix; }
    const QBrush &getValueBrush() const { return m_valueBrush; }
    const QPen &getTextPen() const { return m_textPen; }
    // Radii of the last paint in pixels; 0 before the first.
    double getOuterRadius() const { return m_outerRadius; }
    double getInnerRadius() const { return m_innerRadius; }

    // The text the centre shows for the value.
    QString valueText() const;
    // Ring point at which the value arc ends (0..360), -1 when no arc is drawn (maximum 0).
    int valueArcEnd() const;

    QSize sizeHint() const override { return m_sizeHint; }
    QSize minimumSizeHint() const override { return m_minimumSizeHint; }

public Q_SLOTS:
    void setValue_SLOT(double value);
    void setValue_SLOT(double value, double deadAreaPos);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addSegment(QPainterPath &path, int first, int last, double inner, double outer) const;

    double m_value = 0;
    double m_maximum = 10;
    double m_markerPosition = 0;
    unsigned int m_markerWidth = 6;
    double m_ringWidth = 0.1;
    int m_decimals = 1;
    QString m_suffix;
    double m_textHeightFactor = 0.3;
    bool m_textVisible = true;
    QBrush m_valueBrush{QColor(200, 80, 0, 255)};
    QBrush m_markerBrush{QColor(80, 80, 80, 150)};
    QBrush m_backgroundBrush{Qt::NoBrush};
    QPen m_ringPen{QColor(80, 80, 80, 15), 1};
    QBrush m_ringBrush{Qt::NoBrush};
    QPen m_textPen{QColor(Qt::darkRed)};
    QSize m_sizeHint{150, 150};
    QSize m_minimumSizeHint{100, 100};

    QVector<QPointF> m_unitPoints;
    double m_outerRadius = 0;
    double m_innerRadius = 0;
};

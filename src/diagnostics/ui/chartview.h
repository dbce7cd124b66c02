#pragma once

#include <QtCharts/QChartView>

// A chart view the operator zooms and pans with mouse and keys: a rectangle dragged with the
// left button zooms into it (the right button zooms out), + and - zoom, the arrow keys scroll by
// ten pixels, a double click resets the zoom. Mouse presses and moves that a touch sequence
// produces are dropped until the next mouse release; the first touch switches the chart's
// animations off for good.
class ChartView : public QtCharts::QChartView
{
public:
    explicit ChartView(QtCharts::QChart *chart = nullptr, QWidget *parent = nullptr);
    ~ChartView() override;

    bool isTouching() const { return m_touching; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    bool m_touching = false;
};

/*
 * Adds touch filtering and key control to a Qt chart view. The handlers share m_touching:
 * viewportEvent raises it, the press and move handlers drop their events while it is set, and the
 * release handler clears it.
 */
#include "diagnostics/ui/chartview.h"

#include <QKeyEvent>
#include <QMouseEvent>

using QtCharts::QChart;
using QtCharts::QChartView;

ChartView::ChartView(QChart *chart, QWidget *parent) : QChartView(chart, parent)
{
    setRubberBand(QChartView::RectangleRubberBand);
}

ChartView::~ChartView() = default;

bool ChartView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::TouchBegin) {
        // Set before the base class handles the event, so mouse events that Qt derives from this
        // touch already find the flag raised.
        m_touching = true;
        if (chart())
            chart()->setAnimationOptions(QChart::NoAnimation);
    }
    return QChartView::viewportEvent(event);
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    if (m_touching)
        return;
    QChartView::mousePressEvent(event);
}

void ChartView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_touching)
        return;
    QChartView::mouseMoveEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared first, and the release is still passed on, unlike presses and moves.
    m_touching = false;
    QChartView::mouseReleaseEvent(event);
}

void ChartView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (chart())
        chart()->zoomReset();
    event->accept();
}

void ChartView::keyPressEvent(QKeyEvent *event)
{
    QChart *c = chart();
    // Without a chart there is nothing to zoom or scroll, so the key gets the plain graphics view
    // handling, as unknown keys do below.
    if (!c) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Plus:
        c->zoomIn();
        break;
    case Qt::Key_Minus:
        c->zoomOut();
        break;
    case Qt::Key_Left:
        c->scroll(-10, 0);
        break;
    case Qt::Key_Right:
        c->scroll(10, 0);
        break;
    case Qt::Key_Up:
        c->scroll(0, 10);
        break;
    case Qt::Key_Down:
        c->scroll(0, -10);
        break;
    default:
        QGraphicsView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ChartView::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
}

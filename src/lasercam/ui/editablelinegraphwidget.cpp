/*
 * The editor shows the laser power line as two draggable nodes on a square plot, with darkness
 * from white to black across and 0 to 10 V upwards. The node positions are the only record of the
 * edited line: getGTV() computes gain and offset from them, and laserGTVChanged_SLOT() places them
 * from gain and offset. Every move, by mouse or by code, passes EditNode::itemChange(), which puts
 * the node on an edge of the plot and then has the widget pass both positions to the drawn line.
 */
#include "lasercam/ui/editablelinegraphwidget.h"

#include "engine/engine.h"
#include "lasercam/lasercamlog.h"

#include <QFontMetrics>
#include <QGraphicsScene>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace {

// Half the side of the editor's square scene, and the voltage across its height.
constexpr double kCurveSceneHalf = 200.0;
constexpr double kCurveFullVolts = 10.0;
// 400 scene units over 10 V make 40 units per volt. Scene y grows downwards, so 0 V lies at y =
// 200 and 10 V at y = -200.
constexpr double kCurveUnitsPerVolt = 2.0 * kCurveSceneHalf / kCurveFullVolts;
// Darkness is 255 minus gray, the factor the laser output multiplies by the gain: 0 is white, 255
// is black.
constexpr double kCurveDarknessLevels = 255.0;
// The nodes keep this far off the middle, so their darkness never meets.
constexpr double kCurveNodeMiddleGap = 0.1;
constexpr double kCurveNodeRadius = 5.0;

// Into [-200, 200]; NaN counts as the low edge, so no node ever sits at a NaN place.
double clampToCurveScene(double v)
{
    if (!(v >= -kCurveSceneHalf))
        return -kCurveSceneHalf;
    return std::min(v, kCurveSceneHalf);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// EditNode

EditNode::EditNode(EditableLineGraphWidget *graph, int index) : m_graph(graph), m_index(index)
{
    setFlag(ItemIsMovable);
    // Without this flag Qt does not report position changes to itemChange(), and the node could be
    // dragged anywhere without the line following.
    setFlag(ItemSendsGeometryChanges);
    setZValue(2);
}

QRectF EditNode::boundingRect() const
{
    return QRectF(-kCurveNodeRadius, -kCurveNodeRadius, 2 * kCurveNodeRadius, 2 * kCurveNodeRadius);
}

// Mouse hits are tested against this circle, so the corners of the bounding square do not catch a
// click.
QPainterPath EditNode::shape() const
{
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), kCurveNodeRadius, kCurveNodeRadius);
    return path;
}

QString EditNode::percentText() const
{
    // The plot is 400 units wide, so a quarter percent per unit: x = -100 gives 25.0%.
    return QString::asprintf("%.1f%%", (pos().x() + kCurveSceneHalf) * 0.25);
}

QString EditNode::voltText() const
{
    return QString::asprintf("%.1fV", EditableLineGraphWidget::voltsAt(pos()));
}

void EditNode::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const bool pressed = option && (option->state & QStyle::State_Sunken);
    QFont font = painter->font();
    font.setPointSize(6);
    font.setWeight(QFont::Normal);
    painter->setFont(font);
    painter->setPen(pressed ? QColor(200, 70, 10) : QColor(Qt::darkGray));
    const int textHeight = QFontMetrics(font).height();
    painter->drawText(QPointF(5, 15), percentText());
    painter->drawText(QPointF(5, textHeight + 15), voltText());
    if (pressed) {
        painter->setPen(QPen(Qt::red));
        painter->setBrush(QBrush(Qt::red, Qt::SolidPattern));
    } else {
        painter->setPen(QPen(Qt::blue));
        painter->setBrush(Qt::NoBrush);
    }
    painter->drawEllipse(QPointF(0, 0), kCurveNodeRadius, kCurveNodeRadius);
}

void EditNode::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    update();
    QGraphicsItem::mousePressEvent(event);
}

void EditNode::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    update();
    QGraphicsItem::mouseReleaseEvent(event);
}

// Handles the move after it has happened: it clamps the place to the plot, snaps it to the nearer
// of the node's two edges and moves the node again if that changed it. Node 0 dropped at (-150,
// 100) is 50 from the left edge and 100 from the bottom, so it goes to (-200, 100), which is 2.5 V
// at white.
QVariant EditNode::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged) {
        QPointF p = value.toPointF();
        double x = clampToCurveScene(p.x());
        double y = clampToCurveScene(p.y());
        if (m_index == 0) {
            // The left edge (white at some voltage) or the bottom edge (0 V), left of the middle.
            if (std::fabs(y - kCurveSceneHalf) >= std::fabs(x + kCurveSceneHalf))
                x = -kCurveSceneHalf;
            else
                y = kCurveSceneHalf;
            // With the same limit on the other node, the two stay at least 0.2 units apart in x,
            // so getGTV() never divides by zero.
            x = std::min(x, -kCurveNodeMiddleGap);
        } else {
            // The right edge (black at some voltage) or the top edge (10 V), right of the middle.
            if (std::fabs(y + kCurveSceneHalf) >= std::fabs(x - kCurveSceneHalf))
                x = kCurveSceneHalf;
            else
                y = -kCurveSceneHalf;
            x = std::max(x, kCurveNodeMiddleGap);
        }
        p = QPointF(x, y);
        // The second notification finds the place corrected (an unchanged place sends none).
        if (p != pos())
            setPos(p);
        // A corrected move reports twice, once from the nested setPos() and once here; both times
        // the node is already in its final place.
        if (m_graph)
            m_graph->nodeMoved();
    }
    return QGraphicsItem::itemChange(change, value);
}

// ---------------------------------------------------------------------------------------------
// LineGraph

LineGraph::LineGraph()
{
    setZValue(1);
}

// Covers the whole plot whatever the points are, so setPoints() needs an update() but no
// prepareGeometryChange().
QRectF LineGraph::boundingRect() const
{
    return QRectF(-kCurveSceneHalf, -kCurveSceneHalf, 2 * kCurveSceneHalf, 2 * kCurveSceneHalf);
}

void LineGraph::setPoints(const QList<QPointF> &points)
{
    m_points = points;
    update();
}

void LineGraph::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_points.size() < 2)
        return;
    painter->setPen(QPen(Qt::darkRed, 3));
    for (int i = 1; i < m_points.size(); ++i)
        painter->drawLine(m_points.at(i - 1), m_points.at(i));
    // Relies on the order nodeMoved() delivers: the low node first, the high node last.
    const QPointF low = m_points.first();
    const QPointF high = m_points.last();
    // Past the high node the power stays at 10 V; before the low node at 0 V.
    if (high.x() < kCurveSceneHalf)
        painter->drawLine(high, QPointF(kCurveSceneHalf, -kCurveSceneHalf));
    if (low.x() > -kCurveSceneHalf)
        painter->drawLine(QPointF(-kCurveSceneHalf, kCurveSceneHalf), low);
}

// ---------------------------------------------------------------------------------------------
// EditableLineGraphWidget

EditableLineGraphWidget::EditableLineGraphWidget(QWidget *parent, Engine *engine) : QGraphicsView(parent)
{
    m_scene = new QGraphicsScene(this);
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_scene->setSceneRect(-kCurveSceneHalf, -kCurveSceneHalf, 2 * kCurveSceneHalf, 2 * kCurveSceneHalf);
    setScene(m_scene);
    // The nodes draw their labels outside their bounding rectangles, so updating just the item
    // areas would leave traces of old text.
    setViewportUpdateMode(FullViewportUpdate);
    setRenderHint(QPainter::Antialiasing);
    setTransformationAnchor(AnchorUnderMouse);
    // At this scale the 400 unit plot takes 320 pixels of the 400 pixel minimum, which leaves a
    // margin for the voltage labels at x = -235.
    scale(0.8, 0.8);
    setMinimumSize(400, 400);
    setWindowTitle(tr("Editable Line Graph"));

    for (int i = 0; i < 2; ++i) {
        auto *node = new EditNode(this, i);
        m_nodeList.append(node);
        m_scene->addItem(node);
    }
    m_line = new LineGraph;
    m_scene->addItem(m_line);

    if (!engine)
        engine = Engine::getInstance();
    connect(engine, &Engine::laserGTVChanged_SIG, this, &EditableLineGraphWidget::laserGTVChanged_SLOT);
    // Runs after nodes and line exist, because the slot gives up without two nodes and nodeMoved()
    // does nothing without a line.
    laserGTVChanged_SLOT(engine->getLaserGTV(1), engine->getLaserGTV(0));
}

EditableLineGraphWidget::~EditableLineGraphWidget()
{
    // The list is emptied and the line pointer cleared before the nodes go, so a late nodeMoved()
    // or getGTV() finds nothing to use. Deleted items leave the scene by themselves, so the scene,
    // which dies later as a child, does not delete them again.
    const QList<EditNode *> nodes = m_nodeList;
    m_nodeList.clear();
    delete m_line;
    m_line = nullptr;
    qDeleteAll(nodes);
    qCDebug(lcLasercam) << "EditableLineGraphWidget destroyed.";
}

// Maps darkness as a fraction 0..1 and volts to the scene: 0.25 and 2.5 V give (-100, 100).
// voltsAt() and darknessLevelAt() are the inverse.
QPointF EditableLineGraphWidget::scenePoint(double fraction, double volts)
{
    return QPointF(fraction * 2 * kCurveSceneHalf - kCurveSceneHalf, kCurveSceneHalf - volts * kCurveUnitsPerVolt);
}

double EditableLineGraphWidget::voltsAt(const QPointF &scenePos)
{
    return (kCurveSceneHalf - scenePos.y()) / kCurveUnitsPerVolt;
}

double EditableLineGraphWidget::darknessLevelAt(const QPointF &scenePos)
{
    return (scenePos.x() + kCurveSceneHalf) / (2 * kCurveSceneHalf) * kCurveDarknessLevels;
}

void EditableLineGraphWidget::laserGTVChanged_SLOT(double offset, double gain)
{
    // The laser manager keeps finite lines only; anything else has no place on the plot.
    if (!std::isfinite(offset) || !std::isfinite(gain)) {
        qCWarning(lcLasercam) << "laser power line not shown, not finite:" << offset << gain;
        return;
    }
    // The line is cut where it leaves 0..10 V. An offset of -2 with a gain of 20/255 rises 20 V
    // across the plot: it crosses 0 V at 2/20 = 0.1 and 10 V at 12/20 = 0.6, so the nodes go to
    // (-160, 200) and (40, -200).
    const double across = gain * kCurveDarknessLevels;
    QPointF low(0.0, offset);
    QPointF high(1.0, across + offset);
    if (offset < 0.0)
        low = QPointF(-offset / across, 0.0);
    if (across + offset > kCurveFullVolts)
        high = QPointF((kCurveFullVolts - offset) / across, kCurveFullVolts);
    if (m_nodeList.size() < 2) {
        qCCritical(lcLasercam) << "laserGTVChanged_SLOT called while _nodeList is empty! Laser GTV will not be set!";
        return;
    }
    // Each move passes the dragging rules, which put a node the plot cannot show on its edge.
    m_nodeList.at(0)->setPos(scenePoint(low.x(), low.y()));
    m_nodeList.at(1)->setPos(scenePoint(high.x(), high.y()));
}

double EditableLineGraphWidget::getGTV(int index) const
{
    if (m_nodeList.size() < 2)
        return 0.0;
    const QPointF low = m_nodeList.at(0)->pos();
    const QPointF high = m_nodeList.at(1)->pos();
    const double lowVolts = voltsAt(low);
    const double lowLevel = darknessLevelAt(low);
    // Slope in volts per darkness level. Nodes at (-160, 200) and (40, -200) stand at levels 25.5
    // and 153, so the gain is 10/127.5, again 20/255.
    const double gain = (voltsAt(high) - lowVolts) / (darknessLevelAt(high) - lowLevel);
    if (index == 0)
        return gain;
    // Extends the line back to level 0, so a low node on the bottom edge gives a negative offset:
    // 0 - 25.5 * 20/255 = -2. Every index other than 0 gets the offset.
    return lowVolts - lowLevel * gain;
}

void EditableLineGraphWidget::nodeMoved()
{
    if (!m_line)
        return;
    QList<QPointF> points;
    for (const EditNode *node : qAsConst(m_nodeList))
        points << node->pos();
    m_line->setPoints(points);
}

void EditableLineGraphWidget::drawBackground(QPainter *painter, const QRectF &)
{
    const QRectF area = sceneRect();
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, Qt::lightGray);
    painter->fillRect(area, gradient);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(area);

    painter->setPen(QPen(Qt::gray, 1));
    // The lines for 0 and 10 V are the frame itself, so the loop draws the nine between them; 5 V
    // falls on y = 0.
    for (int volts = 9; volts >= 1; --volts) {
        const double y = kCurveSceneHalf - volts * kCurveUnitsPerVolt;
        painter->drawLine(QPointF(-kCurveSceneHalf + 1, y), QPointF(kCurveSceneHalf - 1, y));
        painter->drawText(QPointF(-235, y + 5), tr("%1 V").arg(volts));
    }
    painter->drawText(QPointF(-235, -195), tr("10 V"));
    painter->drawText(QPointF(-235, 205), tr("0 V"));
}

#pragma once

#include <QGraphicsItem>
#include <QGraphicsView>
#include <QList>
#include <QPointF>

class Engine;
class EditableLineGraphWidget;

// The laser power line, volts = gain x darkness + offset, drawn over the square scene
// (-200, -200)..(200, 200): x from white (left) to black (right), y from 10 V (top) to 0 V
// (bottom). The operator shapes the line by dragging its two end nodes; the low node keeps to
// the left or bottom edge and the left half, the high node to the right or top edge and the right
// half, so the two never share a darkness and the gain is always defined.

// One end of the line: index 0 the low (white) end, index 1 the high (black) end.
class EditNode : public QGraphicsItem
{
public:
    EditNode(EditableLineGraphWidget *graph, int index);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    int index() const { return m_index; }
    // The labels beside the node: darkness in percent ("25.0%") and voltage ("7.5V").
    QString percentText() const;
    QString voltText() const;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    EditableLineGraphWidget *m_graph;
    int m_index;
};

// The segments through the nodes, and the flat parts at 0 V and 10 V beyond them.
class LineGraph : public QGraphicsItem
{
public:
    LineGraph();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void setPoints(const QList<QPointF> &points);
    QList<QPointF> points() const { return m_points; }

private:
    QList<QPointF> m_points;
};

// The editor of the power line. It starts with the engine's current line and follows the lines
// the engine announces; reading it back (getGTV) gives the line through its two nodes.
class EditableLineGraphWidget : public QGraphicsView
{
    Q_OBJECT
public:
    // engine: the one the line comes from; the program's engine when null.
    explicit EditableLineGraphWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~EditableLineGraphWidget() override;

    // The line through the nodes: index 0 the gain (volts per darkness level), any other the
    // offset (volts at white).
    double getGTV(int index) const;

    EditNode *node(int index) const { return index >= 0 && index < m_nodeList.size() ? m_nodeList.at(index) : nullptr; }
    LineGraph *lineGraph() const { return m_line; }

    // Scene point of darkness fraction f (0 white, 1 black) and voltage v, and back.
    static QPointF scenePoint(double fraction, double volts);
    static double voltsAt(const QPointF &scenePos);
    static double darknessLevelAt(const QPointF &scenePos);

public Q_SLOTS:
    // Places the nodes for the line offset + gain x darkness, cut at 0 V and 10 V.
    void laserGTVChanged_SLOT(double offset, double gain);

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    friend class EditNode;
    // Moves the line through the nodes' centres, after a node moved.
    void nodeMoved();

    QGraphicsScene *m_scene = nullptr;
    QList<EditNode *> m_nodeList;
    LineGraph *m_line = nullptr;
};

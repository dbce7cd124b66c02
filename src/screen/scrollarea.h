/*
 * Joins Qt's scroll area with the screen's container interface, so that one layout can be held,
 * exchanged and described in JSON. Each setting has a two-argument setter that applies it and
 * records it when toJson is true, and a one-argument slot that always records it.
 */
#pragma once

#include "screen/layoutcontainer.h"

#include <QFrame>
#include <QJsonObject>
#include <QScrollArea>

// The screen container that shows its one layout in a scrollable viewport; scroll bars appear
// when the layout's minimum size exceeds the viewport.
class ScrollArea : public QScrollArea, public LayoutContainer
{
    Q_OBJECT
public:
    explicit ScrollArea(QWidget *parent = nullptr);

    void initJson() override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;

    QWidget *getLayout() override;
    void replaceLayout(QWidget *oldLayout, QWidget *newLayout) override;
    void layoutFromJson(const QJsonObject &json) override;

public Q_SLOTS:
    void fromJson(const QJsonObject &json) override;
    void setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy, bool toJson);
    // Hides the inherited function of the same name, which is not virtual: a call through a
    // QScrollArea pointer changes the bars but not the description.
    void setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy) { setHorizontalScrollBarPolicy(policy, true); }
    void setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy, bool toJson);
    void setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy) { setVerticalScrollBarPolicy(policy, true); }
    void setShadow(QFrame::Shadow shadow, bool toJson);
    void setShadow(QFrame::Shadow shadow) { setShadow(shadow, true); }
    void setShape(QFrame::Shape shape, bool toJson);
    void setShape(QFrame::Shape shape) { setShape(shape, true); }
    void setLineWidth(int width, bool toJson);
    void setLineWidth(int width) { setLineWidth(width, true); }
    void setMidLineWidth(int width, bool toJson);
    void setMidLineWidth(int width) { setMidLineWidth(width, true); }

private:
    // Hands the layout to the scroll area, which then owns it; null is ignored.
    void install(QWidget *layout);
};

#pragma once

#include "screen/layoutcontainer.h"

#include <QFrame>
#include <QJsonObject>

class QHBoxLayout;

// The framed container of operator screens: a QFrame holding one layout in which widgets are
// placed, with the frame's shadow, shape and line widths as screen properties.
class Frame : public QFrame, public LayoutContainer
{
    Q_OBJECT
public:
    explicit Frame(QWidget *parent = nullptr);

    void initJson() override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;

    QWidget *getLayout() override;
    void replaceLayout(QWidget *oldLayout, QWidget *newLayout) override;
    void layoutFromJson(const QJsonObject &json) override;

public Q_SLOTS:
    void fromJson(const QJsonObject &json) override;
    void setShadow(const QFrame::Shadow &data, bool toJson);
    void setShadow(const QFrame::Shadow &data) { setShadow(data, true); }
    void setShape(const QFrame::Shape &data, bool toJson);
    void setShape(const QFrame::Shape &data) { setShape(data, true); }
    void setLineWidth(const int &data, bool toJson);
    void setLineWidth(const int &data) { setLineWidth(data, true); }
    void setMidLineWidth(const int &data, bool toJson);
    void setMidLineWidth(const int &data) { setMidLineWidth(data, true); }

private:
    QHBoxLayout *m_frameLayout = nullptr;
};

#pragma once

#include "screen/layoutcontainer.h"

#include <QGroupBox>
#include <QJsonObject>

class QHBoxLayout;

// The screen container that draws a titled group frame around its one layout (a free layout when
// it is made; the container's "layout type" changes it).
class GroupBox : public QGroupBox, public LayoutContainer
{
    Q_OBJECT
public:
    GroupBox(const QString &title, QWidget *parent = nullptr);

    void initJson() override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;

    QWidget *getLayout() override;
    void replaceLayout(QWidget *oldLayout, QWidget *newLayout) override;
    void layoutFromJson(const QJsonObject &json) override;

public Q_SLOTS:
    void fromJson(const QJsonObject &json) override;
    void setTitle(const QString &title, bool toJson);
    void setTitle(const QString &title) { setTitle(title, true); }

private:
    QHBoxLayout *m_boxLayout = nullptr;
};

#pragma once

#include "screen/frame.h"

// One page of a screen tab widget: a frame with the title its tab shows. The tab widget attaches
// the page once (its number, counting from 1, and itself) and renames the tab on titleChanged_SIG.
class TabWidgetFrame : public Frame
{
    Q_OBJECT
public:
    explicit TabWidgetFrame(QWidget *parent = nullptr);

    QString getTitle() const;
    void setIndex(int nr) { index = nr; }
    int getIndex() const { return index; }
    // The tab widget holding the page; null until it attaches the page.
    void setTabWidget(QWidget *holder) { tabWidget = holder; }
    QWidget *getTabWidget() const { return tabWidget; }
    bool hasWidgets();

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;

Q_SIGNALS:
    void titleChanged_SIG(int nr, QString v);

public Q_SLOTS:
    void setTitle(const QString &data, bool toJson);
    void setTitle(const QString &data) { setTitle(data, true); }

private:
    QWidget *tabWidget = nullptr;
    int index = -1;
};

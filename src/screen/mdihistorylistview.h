#pragma once

#include <QListView>

// The popup in which the MDI line shows the MDI history. It shows whatever model its user sets
// and says which row the operator chose (-1 when the choice was abandoned); every key press,
// double click and focus loss also goes on to the list view's own handling.
class MdiHistoryListView : public QListView
{
    Q_OBJECT
public:
    explicit MdiHistoryListView(QWidget *parent = nullptr);

Q_SIGNALS:
    void itemSelected_SIG(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

#pragma once

#include <QListView>

// The popup in which the MDI line shows the MDI history for the operator to pick a line.
// itemSelected_SIG carries the chosen row, or -1 when the choice was abandoned (Escape, or the
// popup losing the focus while shown).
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

private:
    bool isRow(int row) const;
};

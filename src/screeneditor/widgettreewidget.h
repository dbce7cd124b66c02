#pragma once

#include <QTreeWidget>

// The screen editor's tree of the edited screen's widgets (each widget is its own item). Rows
// selected here are selected on the screen; the editor window switches this off while it mirrors
// the screen's selection into the tree.
class WidgetTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit WidgetTreeWidget(QWidget *parent = nullptr);
    void setSyncEnabled(bool enabled) { _syncEnabled = enabled; }
    bool syncEnabled() const { return _syncEnabled; }

protected Q_SLOTS:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    bool _syncEnabled = true;
};

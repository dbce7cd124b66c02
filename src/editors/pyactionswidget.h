#pragma once

#include "editors/pyactioneditdialog.h"
#include "settings/enginestatewidgets.h"

#include <QItemDelegate>
#include <QMenu>
#include <QModelIndex>
#include <QPointer>
#include <QVector>

#include <functional>

class Engine;
class PyActionEditDialog;
class PythonActions;
class QLabel;
class QListView;
class QPushButton;

// Paints a row of the actions list with its check box and name, and a STOP button at the right
// while the row's action runs; a click on the button asks the list to stop the action.
class PythonActionsDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 40;
    static constexpr int kButtonHeight = 20;
    static constexpr int kVerticalMargin = 2;

    explicit PythonActionsDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    int pressedRow() const { return m_pressedRow; }
    static bool isOnButton(const QPoint &point, const QRect &itemRect);

private:
    int m_pressedRow = -1;
};

// The "PyActions" settings page: the profile's Python actions with Add, Delete, Edit and Copy,
// the chosen action's description, and the STOP buttons of running actions. Enabled only in
// E-stop.
class PyActionsWidget : public EnableWhenEstopWidget
{
    Q_OBJECT
public:
    explicit PyActionsWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~PyActionsWidget() override;

    int currentRow() const { return m_currentRow; }
    PyActionEditDialog *editDialog() const { return m_editDialog; }
    QMenu *contextMenu() { return &m_menu; }

public Q_SLOTS:
    void addPythonAction_SLOT();
    void deleteButtonClicked_SLOT();
    void copyButtonClicked_SLOT();
    void editButtonClicked_SLOT();
    void clicked_SLOT(const QModelIndex &current, const QModelIndex &previous);
    void clicked_SLOT(const QModelIndex &current);
    void doubleClicked_SLOT(const QModelIndex &index);
    void scriptRunning_SLOT(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);
    void scriptRunning_SLOT(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void contextMenuRequested_SLOT(const QPoint &pos);

private:
    PythonActions *actions() const;
    // Answers the delete question; a real question box unless replaced (tests do).
    bool confirmDelete();

public:
    std::function<bool()> askDelete;

private:
    int m_currentRow = -1;
    Engine *m_engine = nullptr;
    PythonActionsDelegate *m_delegate = nullptr;
    QMenu m_menu;
    QPointer<PyActionEditDialog> m_editDialog;
    QListView *m_view = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_copyButton = nullptr;
    QLabel *m_info = nullptr;
};

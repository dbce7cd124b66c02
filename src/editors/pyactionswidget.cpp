/*
 * Builds the settings page that lists the profile's Python actions, and paints and handles the
 * STOP button inside a row. The row last chosen, by selection, double click or context menu, is
 * kept in m_currentRow, and Delete, Copy and Edit all work on it. Add, Delete and Copy only emit
 * signals of the engine; Edit opens one non-modal dialog that the page tracks until it finishes.
 * The list model reports changes through dataChanged, which repaints the view so that STOP buttons
 * come and go. A stop request travels the other way, from the delegate into the model's setData.
 */
#include "editors/pyactionswidget.h"

#include "base/ui/languagechange.h"
#include "editors/editoricons.h"
#include "editors/pyactioneditdialog.h"
#include "engine/engine.h"
#include "scripting/pythonactions.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The role serves both ways: paint and editorEvent read it to learn whether the row runs, and
// editorEvent writes true to it to ask for a stop.
constexpr int kRunningRole = Qt::UserRole; // 256: the action's act is not idle

} // namespace

// ---------------------------------------------------------------- delegate

PythonActionsDelegate::PythonActionsDelegate(QObject *parent) : QItemDelegate(parent) { }

// The height is 2 + 20 = 22, so the button, painted 1 below the row's top, leaves 1 free beneath
// it.
QSize PythonActionsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(option);
    Q_UNUSED(index);
    return QSize(kButtonWidth, kVerticalMargin + kButtonHeight);
}

// All four comparisons are strict. For a row at left 0 and top 0 that is 200 wide, x from 161 to
// 199 and y from 1 to 19 count as on the button.
bool PythonActionsDelegate::isOnButton(const QPoint &p, const QRect &r)
{
    return r.left() + r.width() - kButtonWidth < p.x() && p.x() < r.left() + r.width() && r.top() < p.y()
           && p.y() < r.top() + kButtonHeight;
}

void PythonActionsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The base class paints first, so the button lies over the end of a long name instead of under
    // it.
    QItemDelegate::paint(painter, option, index);
    if (!index.data(kRunningRole).toBool())
        return;
    QStyleOptionButton button;
    // The button sits flush with the row's right edge: in a row 200 wide starting at 0 it begins
    // at x = 160.
    button.rect = QRect(option.rect.left() + option.rect.width() - kButtonWidth,
                        option.rect.top() + kVerticalMargin / 2, kButtonWidth, kButtonHeight);
    button.text = QStringLiteral("STOP");
    button.state = index.row() == m_pressedRow ? QStyle::State_Sunken : QStyle::State_Enabled;
    QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter, nullptr);
}

// Handles the mouse for the painted button, which is no real widget. Returning true consumes the
// event, so a click on STOP never reaches the base class, which would handle it as a click on the
// item; everything else is passed on.
bool PythonActionsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // Cleared before the position is tested, so a release beside the button also ends the
        // sunken look.
        m_pressedRow = -1;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The running state is read again here because the action may have ended between press and
        // release.
        if (isOnButton(mouse->pos(), option.rect) && index.data(kRunningRole).toBool()) {
            model->setData(index, true, kRunningRole);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (isOnButton(mouse->pos(), option.rect) && index.data(kRunningRole).toBool()) {
            m_pressedRow = index.row();
            return true;
        }
    }
    return QItemDelegate::editorEvent(event, model, option, index);
}

// ---------------------------------------------------------------- page

PyActionsWidget::PyActionsWidget(QWidget *parent, Engine *engine) : EnableWhenEstopWidget(parent, engine)
{
    initEditorIcons();
    setObjectName(QStringLiteral("PyActionsWidget"));
    resize(801, 427);
    setWindowTitle(tr("Form"));
    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *logoColumn = new QVBoxLayout;
    logoColumn->setObjectName(QStringLiteral("verticalLayout_5"));
    auto *logo = new QLabel;
    logo->setObjectName(QStringLiteral("lbPythonLogo"));
    logoColumn->addWidget(logo);
    logoColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    row->addLayout(logoColumn);
    auto *listBox = new QGroupBox(tr("Python Actions List"));
    listBox->setObjectName(QStringLiteral("groupBox_3"));
    auto *listLayout = new QVBoxLayout(listBox);
    listLayout->setObjectName(QStringLiteral("verticalLayout_4"));
    m_view = new QListView;
    m_view->setObjectName(QStringLiteral("actionsView"));
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listLayout->addWidget(m_view);
    row->addWidget(listBox);
    auto *rightColumn = new QVBoxLayout;
    rightColumn->setObjectName(QStringLiteral("verticalLayout"));
    auto *control = new QGroupBox(tr("Control"));
    control->setObjectName(QStringLiteral("groupBox"));
    auto *buttons = new QVBoxLayout(control);
    buttons->setObjectName(QStringLiteral("verticalLayout_2"));
    // Creates a button and appends it to the Control group, so the order of the calls below is the
    // order on screen.
    const auto button = [buttons](const char *name, const QString &text) {
        auto *b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    m_addButton = button("addButton", tr("Add"));
    m_deleteButton = button("deleteButton", tr("Delete"));
    m_editButton = button("editButton", tr("Edit"));
    m_copyButton = button("copyButton", tr("Copy"));
    rightColumn->addWidget(control);
    auto *infoBox = new QGroupBox(tr("Information"));
    infoBox->setObjectName(QStringLiteral("groupBox_2"));
    auto *infoLayout = new QVBoxLayout(infoBox);
    infoLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    m_info = new QLabel;
    m_info->setObjectName(QStringLiteral("lInfo"));
    m_info->setStyleSheet(QStringLiteral("QLabel {\n\tcolor: rgb(80, 80, 80);\n};\n"));
    m_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_info->setWordWrap(true);
    m_info->setMargin(10);
    infoLayout->addWidget(m_info, 10);
    rightColumn->addWidget(infoBox, 1);
    row->addLayout(rightColumn);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The indexes follow the order of insertion: spacer, logo, list, right column, spacer. Of 16
    // shares the list and the right column get 6 each.
    row->setStretch(0, 1);
    row->setStretch(1, 1);
    row->setStretch(2, 6);
    row->setStretch(3, 6);
    row->setStretch(4, 2);

    // Only Yes confirms; closing the box counts as a refusal.
    askDelete = [this] {
        return QMessageBox::question(this, tr("Python Actions"), tr("Really delete action?"),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
               == QMessageBox::Yes;
    };

    // Must be set before actions() is called, which looks the list up through it.
    m_engine = engine ? engine : Engine::getInstance();
    // Without a list nothing is connected, and the buttons have no effect.
    if (PythonActions *list = actions()) {
        // The model comes first: setModel gives the view a new selection model, and a connection
        // made to an earlier one would miss the changes.
        m_view->setModel(list);
        m_delegate = new PythonActionsDelegate(m_view);
        m_view->setItemDelegate(m_delegate);
        connect(m_addButton, &QPushButton::clicked, this, &PyActionsWidget::addPythonAction_SLOT);
        connect(m_deleteButton, &QPushButton::clicked, this, &PyActionsWidget::deleteButtonClicked_SLOT);
        connect(m_copyButton, &QPushButton::clicked, this, &PyActionsWidget::copyButtonClicked_SLOT);
        connect(m_editButton, &QPushButton::clicked, this, &PyActionsWidget::editButtonClicked_SLOT);
        // Following the current index rather than clicks also covers movement by keyboard.
        connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                qOverload<const QModelIndex &, const QModelIndex &>(&PyActionsWidget::clicked_SLOT));
        connect(m_view, &QAbstractItemView::doubleClicked, this, &PyActionsWidget::doubleClicked_SLOT);
        connect(list, &QAbstractItemModel::dataChanged, this,
                qOverload<const QModelIndex &, const QModelIndex &, const QVector<int> &>(
                        &PyActionsWidget::scriptRunning_SLOT));
        connect(m_view, &QWidget::customContextMenuRequested, this, &PyActionsWidget::contextMenuRequested_SLOT);
        m_editButton->setEnabled(false);
        m_deleteButton->setEnabled(false);
        m_copyButton->setEnabled(false);
        // These entries are not disabled together with the buttons, so the slots check for a
        // chosen row themselves.
        m_menu.addAction(tr("Delete"), this, &PyActionsWidget::deleteButtonClicked_SLOT);
        m_menu.addAction(tr("Edit"), this, &PyActionsWidget::editButtonClicked_SLOT);
        m_menu.addAction(tr("Copy"), this, &PyActionsWidget::copyButtonClicked_SLOT);
        // The window flags are passed along because a plain setParent would turn the popup into a
        // widget embedded in the view. The menu stays a member: it is destroyed before the view
        // and then leaves the view's children, so it is not deleted twice.
        m_menu.setParent(m_view, m_menu.windowFlags());
    }

    QPixmap picture(QStringLiteral("://gfx/Python-Logo-PNG-Image.png"));
    if (!picture.isNull()) {
        const qreal ratio = devicePixelRatioF();
        picture.setDevicePixelRatio(ratio);
        // The height limit counts device pixels: 64 at a ratio of 1, 128 at a ratio of 2. The
        // proportions are kept within it and the width of 1000.
        logo->setPixmap(picture.scaled(1000, int(64 * ratio), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

// The dialog has no parent, so the page must dispose of it. Signals are blocked while it closes,
// or the finished handler would run on a page being torn down. They are restored afterwards
// because the dialog lives on until its deferred deletion.
PyActionsWidget::~PyActionsWidget()
{
    if (m_editDialog) {
        const bool blocked = m_editDialog->blockSignals(true);
        m_editDialog->close();
        m_editDialog->deleteLater();
        m_editDialog->blockSignals(blocked);
        m_editDialog = nullptr;
    }
}

// Looks the list up anew at each call; null without an engine or when its list is of another type.
PythonActions *PyActionsWidget::actions() const
{
    return m_engine ? dynamic_cast<PythonActions *>(m_engine->getPythonActions()) : nullptr;
}

void PyActionsWidget::clicked_SLOT(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(previous);
    clicked_SLOT(current);
}

void PyActionsWidget::clicked_SLOT(const QModelIndex &current)
{
    m_currentRow = current.isValid() ? current.row() : -1;
    PythonActions *list = actions();
    // The row is also checked against the list's present length, as it may lie past the end after
    // a removal.
    const bool valid = m_currentRow >= 0 && list && m_currentRow < list->rowCount();
    m_deleteButton->setEnabled(valid);
    m_editButton->setEnabled(valid);
    m_copyButton->setEnabled(valid);
    if (list)
        m_info->setText(list->getActionInfo(m_currentRow));
}

void PyActionsWidget::addPythonAction_SLOT()
{
    Q_EMIT m_engine->addPythonAction_SIG();
    // Reads the view's current index again, so the buttons and the description match the list
    // after the request.
    clicked_SLOT(m_view->currentIndex());
}

bool PyActionsWidget::confirmDelete()
{
    return askDelete();
}

void PyActionsWidget::deleteButtonClicked_SLOT()
{
    // The question's event loop may have let the machine leave E-stop.
    if (m_currentRow >= 0 && confirmDelete() && editgate::allows(this))
        Q_EMIT m_engine->deletePythonAction_SIG(m_currentRow);
    // Runs after a refusal too. If the context menu over empty space had set the row to -1, this
    // returns it to the view's current row.
    clicked_SLOT(m_view->currentIndex());
}

void PyActionsWidget::copyButtonClicked_SLOT()
{
    // Copy needs an action: the context menu over empty space leaves no current row.
    if (m_currentRow >= 0)
        Q_EMIT m_engine->copyPythonAction_SIG(m_currentRow);
}

void PyActionsWidget::editButtonClicked_SLOT()
{
    PythonActions *list = actions();
    if (!list)
        return;
    // One dialog at a time: a second Edit raises the open one, even if another row is chosen by
    // then.
    if (m_editDialog) {
        m_editDialog->raise();
        return;
    }
    // Edit needs an action: the context menu over empty space leaves no current row.
    if (!list->getAction(m_currentRow))
        return;
    auto *dialog = new PyActionEditDialog(list, m_currentRow, nullptr, m_engine);
    m_editDialog = dialog;
    dialog->setModal(false);
    // Set before show, since changing window flags hides a visible widget.
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The page goes with a rebuild of the settings window, and the dialog with the page: the
    // rebuild waits for the dialog, which follows a change of language in place.
    languagechange::openedBy(dialog, this);
    dialog->show();
    // The description is refreshed for the row chosen at closing time, which may differ from the
    // one edited. Deletion is deferred because the dialog is still emitting its signal, while the
    // pointer is cleared at once so that Edit can open a new dialog.
    connect(dialog, &QDialog::finished, this, [this, dialog](int) {
        if (PythonActions *current = actions()) {
            m_info->setText(current->getActionInfo(m_currentRow));
            m_view->update(m_view->currentIndex());
        }
        dialog->deleteLater();
        m_editDialog = nullptr;
    });
}

void PyActionsWidget::doubleClicked_SLOT(const QModelIndex &index)
{
    // The row is chosen first, because the edit slot takes it from m_currentRow.
    clicked_SLOT(index, QModelIndex());
    editButtonClicked_SLOT();
}

void PyActionsWidget::scriptRunning_SLOT(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                         const QVector<int> &roles)
{
    Q_UNUSED(roles);
    scriptRunning_SLOT(topLeft, bottomRight);
}

void PyActionsWidget::scriptRunning_SLOT(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    Q_UNUSED(topLeft);
    Q_UNUSED(bottomRight);
    // Repaints the whole viewport at once, whatever range changed.
    m_view->viewport()->repaint();
}

void PyActionsWidget::contextMenuRequested_SLOT(const QPoint &pos)
{
    const QModelIndex index = m_view->indexAt(pos);
    // Sets only the row, leaving the buttons and the description alone. It must precede exec,
    // which returns after the menu closes, when the chosen entry's slot has already used the row.
    m_currentRow = index.isValid() ? index.row() : -1;
    m_menu.exec(m_view->mapToGlobal(pos));
}

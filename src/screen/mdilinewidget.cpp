/*
 * Sends typed G-code lines to the engine through executeGCodes_SIG and fetches earlier ones from a
 * history popup. An application-wide event filter catches the field's keys before the field does:
 * Enter takes the same path as the run button, and Up fills m_model from the engine and opens
 * m_popup. The popup answers with itemSelected_SIG, which copies the line back and hides it. The
 * engine's state signal keeps the button's enabled flag current, and the Enter key relies on that
 * flag too.
 */
#include "screen/mdilinewidget.h"

#include "base/act.h"
#include "engine/engine.h"
#include "engine/mdihistory.h"
#include "screen/mdihistorylistview.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>

namespace {

const char *const kRunIcon
        = ":/gfx/HugeBlackIcons/PNG/16/146133 - arrow audio go media multimedia music next play pl.png";

bool isEStopOrIdle(const Engine *engine)
{
    // A stopped engine runs nothing more.
    if (!engine || engine->isStopped())
        return false;
    const EngineState s = engine->getState();
    return s == EStop || s == Idle;
}

} // namespace

MdiLineWidget::MdiLineWidget(QWidget *parent, Engine *engine)
    : QWidget(parent), m_engine(engine ? engine : Engine::getInstance())
{
    setupForm();
    connect(m_runButton, &QPushButton::clicked, this, &MdiLineWidget::runMdiButtonClicked_SLOT);
    connect(m_engine, &Engine::stateChanged_SIG, this, &MdiLineWidget::engineStateChanged_SLOT);
    // Called by hand because the signal reports only later changes; the button would otherwise
    // start enabled whatever the engine's state.
    engineStateChanged_SLOT();
    // On the application the filter also sees events meant for other objects, so eventFilter()
    // must pick out the field's. setupForm() has to come first, as the filter compares with
    // m_lineEdit.
    qApp->installEventFilter(this);
    blockKeyEventsDefault = true;
    makeUniqueId();

    m_popup.reset(new MdiHistoryListView(nullptr));
    m_popup->hide();
    m_popup->setWindowFlags(Qt::Popup);
    connect(m_popup.data(), &MdiHistoryListView::itemSelected_SIG, this, &MdiLineWidget::itemSelected_SLOT);
    m_model.reset(new QStringListModel(nullptr));
}

// The popup and its model go first: the popup still shows the model until then.
MdiLineWidget::~MdiLineWidget()
{
    if (qApp)
        qApp->removeEventFilter(this);
    m_popup.reset();
    m_model.reset();
}

void MdiLineWidget::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MdiLineWidget"));
    resize(281, 42);
    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    const QMargins m = m_layout->contentsMargins();
    m_layout->setContentsMargins(0, m.top(), 0, m.bottom());
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setObjectName(QStringLiteral("mdiLE"));
    m_runButton = new QPushButton(this);
    m_runButton->setObjectName(QStringLiteral("runMdiB"));
    m_runButton->setIcon(QIcon(QString::fromUtf8(kRunIcon)));
    m_layout->addWidget(m_label);
    m_layout->addWidget(m_lineEdit, 1);
    m_layout->addWidget(m_runButton);
    retranslate();
}

void MdiLineWidget::retranslate()
{
    setWindowTitle(QCoreApplication::translate("MdiLineWidget", "Form"));
    m_label->setText(QCoreApplication::translate("MdiLineWidget", "MDI"));
}

void MdiLineWidget::initJson()
{
    WidgetBase::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("MdiLineWidget"));
}

void MdiLineWidget::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("MdiLine_"));
}

void MdiLineWidget::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
}

void MdiLineWidget::runMdiButtonClicked_SLOT()
{
    // "  G0 X1 " goes out as "G0 X1"; a line of blanks counts as empty and is not sent.
    const QString line = m_lineEdit->text().trimmed();
    if (line.isEmpty())
        return;
    Q_EMIT m_engine->executeGCodes_SIG(QStringList{line}, -1, ActSource(ActSourceType::mdiLineRunButton, 0));
    // The sent line stays in the field but selected, so typing replaces it and another Enter runs
    // it again.
    m_lineEdit->selectAll();
}

void MdiLineWidget::engineStateChanged_SLOT()
{
    const bool enabled = isEStopOrIdle(m_engine);
    m_runButton->setEnabled(enabled);
    // Says why the button does not run a line now.
    m_runButton->setToolTip(enabled ? QString() : tr("Device not in estop or idle state."));
}

void MdiLineWidget::itemSelected_SLOT(int row)
{
    // An abandoned choice (-1) leaves the field's text as it was; the popup closes either way.
    if (row >= 0 && row < m_model->rowCount())
        m_lineEdit->setText(m_model->index(row).data(Qt::DisplayRole).toString());
    m_popup->hide();
}

void MdiLineWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

bool MdiLineWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_lineEdit || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Repeats of a held key bypass the switch, so holding Enter runs the line once.
    if (key->isAutoRepeat())
        return QWidget::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Escape:
        m_lineEdit->clearFocus();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A direct call to the slot is not stopped by a disabled button as a mouse click is, hence
        // the test. The key is consumed in both cases.
        if (m_runButton->isEnabled())
            runMdiButtonClicked_SLOT();
        return true;
    case Qt::Key_Up:
        showHistory();
        return true;
    case Qt::Key_Down:
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void MdiLineWidget::showHistory()
{
    // A stopped engine is not asked for its history. No history and an empty one both leave the
    // popup closed, so the code below can count on a first and a last line.
    MdiHistoryStrList *history = m_engine->isStopped() ? nullptr : m_engine->getMdiHistory();
    const QStringList lines = history ? history->getLines() : QStringList();
    if (lines.isEmpty())
        return;
    m_model->setStringList(lines);
    m_popup->show();
    m_popup->setModel(m_model.data());

    // Directly above the field, as wide as it (its right edge's x is one less than the width).
    const QRect field = m_lineEdit->geometry();
    const QPoint left = field.topLeft();
    const QPoint right = field.topRight();
    const QPoint global = mapToGlobal(left);
    // Needs the model set above, since without one this returns -1. The first row's height stands
    // for all rows.
    const int rowHeight = m_popup->sizeHintForRow(0);
    // With 20 lines of 16 pixels and a frame of 1, h is 20 * 16 + 2 = 322, and the popup's top
    // lands 322 pixels above the field's.
    const int h = lines.size() * rowHeight + 2 * m_popup->frameWidth();
    m_popup->setGeometry(global.x(), global.y() - h, right.x() - left.x(), h);

    // The last line, nearest the field, starts as the current one, so Enter straight after Up
    // fetches it.
    m_popup->setCurrentIndex(m_model->index(lines.size() - 1));
    // Enter and Escape now go to the popup's own key handler instead of the field's filter.
    m_popup->setFocus(Qt::OtherFocusReason);
}

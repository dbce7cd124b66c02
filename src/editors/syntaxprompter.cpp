/*
 * Runs the completion popup: a filter text becomes a regular expression, the matching rows fill
 * the list, and a chosen row leaves as a signal with the text to insert. Both showPrompts() forms
 * end in fill(), which decides between choosing, hiding and showing. Keys travel outwards through
 * direct eventFilter() calls, from the list to the popup and from there to the popup's parent, so
 * typing can go on while the list has the focus.
 */
#include "editors/syntaxprompter.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSizeGrip>
#include <QVBoxLayout>

namespace {

bool isArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

} // namespace

// The list filters its own events, so it sees a key before its normal key handling does.
SyntaxPrompterList::SyntaxPrompterList(QWidget *parent) : QListWidget(parent)
{
    installEventFilter(this);
}

bool SyntaxPrompterList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && !isArrow(static_cast<QKeyEvent *>(event)->key())) {
        if (QObject *popup = parent())
            popup->eventFilter(watched, event);
        // Consumed whatever the popup answered, which keeps the list's own keyboard search from
        // reacting to typed letters.
        return true;
    }
    return QListWidget::eventFilter(watched, event);
}

SyntaxPrompter::SyntaxPrompter(QWidget *parent) : QDialog(parent)
{
    // The static makes the registration run once, however many popups are created.
    static const int registered = qRegisterMetaType<SyntaxPrompter *>("SyntaxPrompter*");
    Q_UNUSED(registered);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SyntaxPrompter"));
    resize(302, 187);
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setContentsMargins(3, 3, 3, 3);
    m_list = new SyntaxPrompterList(this);
    m_list->setObjectName(QStringLiteral("listWidget"));
    column->addWidget(m_list);
    auto *gripRow = new QHBoxLayout;
    gripRow->setContentsMargins(0, 0, 0, 0);
    gripRow->addWidget(new QSizeGrip(this), 0, Qt::AlignRight);
    column->addLayout(gripRow);
    setWindowTitle(tr("Form"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    connect(m_list, &QListWidget::itemClicked, this, &SyntaxPrompter::itemChoosed_SLOT);
    // Brings the popup's own show, hide, close and activation events into the same eventFilter()
    // that receives the keys forwarded by the list.
    installEventFilter(this);
}

QStringList SyntaxPrompter::dynamicPrompts()
{
    return {};
}

// Works on a copy, so the dynamic rows never pile up in prompts. The cast is there because
// dynamicPrompts() is not const.
QStringList SyntaxPrompter::allPrompts() const
{
    QStringList rows = prompts;
    rows += const_cast<SyntaxPrompter *>(this)->dynamicPrompts();
    rows.sort(Qt::CaseInsensitive);
    return rows;
}

QString SyntaxPrompter::insertedText(const QString &row)
{
    QString text = row;
    // "info  -  void info( x )" shrinks to " -  void info( x )", "-  void info( x )", " void info(
    // x )", "void info( x )" and finally "info( x )". Without a blank, indexOf() gives -1 and
    // mid(0) leaves the text as it is.
    for (int i = 0; i < 5; ++i)
        text = text.mid(text.indexOf(QLatin1Char(' ')) + 1);
    return text;
}

void SyntaxPrompter::fill(const QStringList &rows, const QString &pattern, bool fillIfPossible)
{
    m_list->clear();
    // A filter that is no valid expression matches nothing.
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    if (re.isValid()) {
        for (const QString &row : rows) {
            if (re.match(row).hasMatch())
                m_list->addItem(row);
        }
    }
    if (fillIfPossible && m_list->count() == 1)
        itemChoosed_SLOT(m_list->item(0));
    else if (m_list->count() == 0)
        hide();
    else
        show();
}

void SyntaxPrompter::showPrompts(const QString &filter, bool fillIfPossible)
{
    m_filterText = filter;
    m_filterText.remove(QLatin1Char(' ')).remove(QLatin1Char('('));
    // The anchor keeps word rows out once a name is typed, since they begin with blanks. An empty
    // filter matches all rows.
    fill(allPrompts(), QLatin1Char('^') + m_filterText, fillIfPossible);
}

int SyntaxPrompter::showPrompts(const QString &filter, const QStringList &extraEntries, bool fillIfPossible)
{
    QStringList candidates;
    for (const QString &entry : extraEntries)
        candidates << QStringLiteral("     ") + entry;
    candidates.sort(Qt::CaseInsensitive);
    candidates += allPrompts();
    m_filterText = filter;
    // Five leading blanks are required, so signature rows drop out here. Duplicates are kept: a
    // script name that is also in the vocabulary gives two rows and is not chosen automatically.
    fill(candidates, QStringLiteral("^\\s{5}") + filter, fillIfPossible);
    return m_list->count();
}

void SyntaxPrompter::itemChoosed_SLOT(QListWidgetItem *item)
{
    if (!item)
        return;
    Q_EMIT methodChoosed_SIG(insertedText(item->text()));
    hide();
}

bool SyntaxPrompter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Without a current row (refilled while shown) the key does nothing.
            itemChoosed_SLOT(m_list->currentItem());
            break;
        }
        if (key == Qt::Key_Escape) {
            close();
            break;
        }
        if (isArrow(key))
            break;
        // Keys other than arrows, Enter and Escape are handed to the parent's filter, then
        // consumed.
        if (QObject *owner = parent())
            owner->eventFilter(watched, event);
        return true;
    }
    case QEvent::Show:
        if (watched == this) {
            // Selecting the first row lets Enter choose it without an arrow key before.
            m_list->setCurrentRow(0);
            Q_EMIT shown_SIG(this);
        }
        break;
    case QEvent::Hide:
        // Hiding also leads to a close, so a popup hidden after a choice or for lack of matches
        // reports closed_SIG too.
        if (watched == this)
            close();
        break;
    case QEvent::Close:
        if (watched == this)
            Q_EMIT closed_SIG();
        break;
    case QEvent::WindowActivate:
        if (watched == this)
            m_list->setFocus(Qt::OtherFocusReason);
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

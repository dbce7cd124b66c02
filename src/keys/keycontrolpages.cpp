/*
 * Builds the pages on which a user assigns keys to functions, as nested tabs: one per window,
 * inside it one per function group, and in that one row per function. A key typed into a row's
 * field becomes a key sequence, and the row's change signal takes it to the window page, which
 * offers it to the key sequences manager. An accepted sequence is published through the router; a
 * refused one empties the row. Windows without configurable functions get no tab.
 */
#include "keys/keycontrolpages.h"

#include "keys/keyrouting.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The names of the windows and of the function groups are configuration names as well: they are
// translated only where the page shows them.
[[maybe_unused]] const char *const kShownNames[] = {
        QT_TRANSLATE_NOOP("KeyControlConfigWidget", "Main window"),
        QT_TRANSLATE_NOOP("KeyControlConfigWidget", "GUI editor"),
        QT_TRANSLATE_NOOP("KeyControlConfigWidget", "Script edit window"),
        QT_TRANSLATE_NOOP("KeyControlConfigWidget", "Config window"),
        QT_TRANSLATE_NOOP("KeyControlConfigWidget", "Ask password dialog"),
        QT_TRANSLATE_NOOP("KeyControlConfigWidget", "Jog"),
        QT_TRANSLATE_NOOP("KeyControlConfigWidget", "Screen manager"),
};

QString shownName(const QString &name)
{
    // The context has to match the one in the table above. A name without a translation comes back
    // unchanged, so new groups still show up, under their stored name.
    return QCoreApplication::translate("KeyControlConfigWidget", name.toUtf8().constData());
}

} // namespace

// ------------------------------------------------------------------------------- tab base

KeyTabWidgetBase::KeyTabWidgetBase(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

int KeyTabWidgetBase::tabCount() const
{
    // Zero also before createTabWidget() has run. The outer page uses this count to tell whether a
    // window has anything to configure.
    return m_tabWidget ? m_tabWidget->count() : 0;
}

void KeyTabWidgetBase::createTabWidget()
{
    // Derived constructors call this in their body once the router and manager are set, because
    // getTabs() reads them. A second call would add another tab widget below the first.
    m_tabWidget = new QTabWidget(this);
    m_layout->addWidget(m_tabWidget);
    for (const Tab &tab : getTabs()) {
        auto *page = new QWidget(m_tabWidget);
        auto *layout = new QVBoxLayout(page);
        layout->setAlignment(Qt::AlignTop);
        layout->setContentsMargins(0, 0, 0, 0);
        // The widgets arrive without a parent; adding them to the layout makes the page their
        // parent, and so their owner.
        for (QWidget *w : tab.second)
            layout->addWidget(w);
        m_tabWidget->addTab(page, tab.first);
    }
}

// ------------------------------------------------------------------------------- key field

KeyHandleLineEdit::KeyHandleLineEdit(QWidget *parent) : QLineEdit(parent) { }

void KeyHandleLineEdit::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is skipped, so a key held down is reported once.
    if (!event->isAutoRepeat() && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        Q_EMIT keyPressed_SIG(event->key(), event->modifiers());
    // The field never edits its text; the key travels on to the parents.
    event->ignore();
}

// ------------------------------------------------------------------------------- row

KeySequenceSelectionWidget::KeySequenceSelectionWidget(const QString &label, QWidget *parent)
    : QWidget(parent), m_lineEdit(new KeyHandleLineEdit(this)), m_label(new QLabel(label, this))
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_lineEdit);
    connect(m_lineEdit, &KeyHandleLineEdit::keyPressed_SIG, this, &KeySequenceSelectionWidget::setKeySequence_SLOT);
}

QString KeySequenceSelectionWidget::labelText() const
{
    return m_label->text();
}

bool KeySequenceSelectionWidget::isAcceptableKey(int key)
{
    // Keys refused here clear the row. For Ctrl+K the Ctrl press arrives first and empties the
    // row, then K arrives with the Ctrl modifier and sets the full sequence.
    return !isModifierKey(key) && key != Qt::Key_Escape && key != Qt::Key_Backspace;
}

void KeySequenceSelectionWidget::setKeySequence(const QKeySequence &sequence)
{
    // An unchanged sequence emits nothing, which also ends the round trip when a refused row is
    // cleared.
    if (sequence == m_keySequence)
        return;
    // Stored before the signal, because a receiver may call back into this row, as the window page
    // does when it refuses a sequence.
    m_keySequence = sequence;
    m_lineEdit->setText(sequence.isEmpty() ? QString() : sequence.toString(QKeySequence::PortableText));
    Q_EMIT keySequenceChanged_SIG(m_keySequence);
}

void KeySequenceSelectionWidget::setKeySequence_SLOT(int key, Qt::KeyboardModifiers modifiers)
{
    setKeySequence(isAcceptableKey(key) ? keySequenceOf(key, modifiers) : QKeySequence());
}

// ------------------------------------------------------------------------------- window tab

DialogKeyControlConfigWidget::DialogKeyControlConfigWidget(KeyEventParent window, QWidget *parent,
                                                           KeyEventsRouter *router)
    : KeyTabWidgetBase(parent), m_router(router ? router : KeyEventsRouter::getInstance())
{
    // The default notice is modal: the call returns only once the user has closed the box.
    inform = [](QWidget *p, const QString &title, const QString &text) {
        QMessageBox::information(p, title, text, QMessageBox::Ok, QMessageBox::NoButton);
    };
    // A window without a handler leaves no manager; getTabs() then returns an empty list and the
    // outer page drops this one.
    if (DialogKeyEventsManager *handler = m_router->getDialogKeyEventsManager(window))
        m_keySequencesManager = handler->getKeySequencesManager();
    createTabWidget();
}

QList<KeyTabWidgetBase::Tab> DialogKeyControlConfigWidget::getTabs()
{
    QList<Tab> tabs;
    if (!m_keySequencesManager)
        return tabs;
    for (const QString &group : m_keySequencesManager->getGroups()) {
        // A group whose functions are all fixed would give an empty tab, so it is left out.
        if (!m_keySequencesManager->getConfigurableKeyFunctions(group).isEmpty())
            tabs.append(createGroupTab(group));
    }
    return tabs;
}

KeyTabWidgetBase::Tab DialogKeyControlConfigWidget::createGroupTab(const QString &group)
{
    return {shownName(group), createSelectionWidgets(m_keySequencesManager->getConfigurableKeyFunctions(group))};
}

QList<QWidget *> DialogKeyControlConfigWidget::createSelectionWidgets(const QList<KeyFunctionId> &ids)
{
    QList<QWidget *> widgets;
    for (const KeyFunctionId &id : ids) {
        // Only the group part is translated: group "Jog" with function "X +" reads "Jog X +" when
        // there is no translation.
        auto *row = new KeySequenceSelectionWidget(shownName(id.getGroup()) + QLatin1Char(' ') + id.getName());
        // Filled in before the signal is connected, so loading the stored sequence is not taken
        // for a user's choice.
        row->setKeySequence(m_keySequencesManager->getKeySequence(id));
        connect(row, &KeySequenceSelectionWidget::keySequenceChanged_SIG, this,
                [this, id, row](const QKeySequence &sequence) { sequenceChosen(id, row, sequence); });
        m_rows.append(row);
        widgets.append(row);
    }
    return widgets;
}

void DialogKeyControlConfigWidget::sequenceChosen(const KeyFunctionId &id, KeySequenceSelectionWidget *row,
                                                  const QKeySequence &sequence)
{
    // The manager decides whether the sequence is free, and only an accepted change is published.
    if (m_keySequencesManager->setKeySequence(id, sequence)) {
        m_router->publish();
        return;
    }
    // Refused: the field is emptied, which comes back here with the empty sequence and unbinds
    // the function, so the field and the function agree; the holder keeps its sequence.
    row->clear();
    showSequenceOccupied(sequence);
}

QString DialogKeyControlConfigWidget::occupiedText(const QKeySequence &sequence, const KeyFunctionId &holder)
{
    // Not translated: it names a key sequence and a function by their stored names.
    return QStringLiteral("Sequence: ") + sequence.toString(QKeySequence::PortableText)
           + QStringLiteral(" is occupied by function ") + holder.getName();
}

void DialogKeyControlConfigWidget::showSequenceOccupied(const QKeySequence &sequence)
{
    const KeyFunctionId holder = m_keySequencesManager->findKeyFunction(sequence);
    // An empty inform is allowed and leaves the refusal without a message.
    if (inform)
        inform(this, tr("Key sequence occupied"), occupiedText(sequence, holder));
}

// ------------------------------------------------------------------------------- page

KeyControlConfigWidget::KeyControlConfigWidget(QWidget *parent, KeyEventsRouter *router)
    : KeyTabWidgetBase(parent), m_router(router ? router : KeyEventsRouter::getInstance())
{
    createTabWidget();
}

QList<KeyTabWidgetBase::Tab> KeyControlConfigWidget::getTabs()
{
    QList<Tab> tabs;
    for (KeyEventParent window : m_router->getKeyEventParents()) {
        // Built before it is known to be needed, since only the finished page can count its tabs.
        // It gets the same router, so all pages work on one set of key bindings.
        auto *page = new DialogKeyControlConfigWidget(window, nullptr, m_router);
        if (page->tabCount() >= 1) {
            m_pages.append(page);
            tabs.append({shownName(keyEventParentText(window)), {page}});
        } else {
            // Nothing else holds the page yet: it has no parent and was not added to m_pages, so
            // it has to be deleted here.
            delete page;
        }
    }
    return tabs;
}

/*
 * Appends text signalled by the engine to a read-only text view and builds the context menu that
 * empties it. Engine output enters through a string-based signal connection, and the menu's action
 * reaches the clearing slot the same way, so renaming either slot breaks its link at run time, not
 * at compile time.
 */
#include "screen/pythonconsole.h"

#include "engine/engine.h"
#include "screen/screenlog.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTextCursor>

PythonConsole::PythonConsole(QWidget *parent) : PythonConsole(parent, Engine::getInstance()) { }

PythonConsole::PythonConsole(QWidget *parent, Engine *engine) : QPlainTextEdit(parent), m_engine(engine)
{
    // With a null engine the connection is skipped without a warning, and the console just stays
    // empty.
    if (m_engine
        && !connect(m_engine, SIGNAL(showInConsoleTextField_SIG(QString)), this,
                    SLOT(showInConsoleTextField_SLOT(QString)), Qt::UniqueConnection))
        qCWarning(lcScreen) << "python console: the engine's console output could not be connected";
    blockKeyEventsDefault = false;
    makeUniqueId();
    setReadOnly(true);
}

PythonConsole::~PythonConsole() = default;

void PythonConsole::initJson()
{
    WidgetBase::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("PythonConsole"));
}

void PythonConsole::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
}

void PythonConsole::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("PyConsole_"));
}

void PythonConsole::showInConsoleTextField_SLOT(const QString &txt)
{
    // Inserting replaces a selection and writes at the cursor, which a click may have moved. Going
    // to the end first drops the selection and keeps the output in order.
    moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    // Adds no line break of its own, so "ab" followed by "c" shows as "abc".
    insertPlainText(txt);
}

void PythonConsole::actClearAllTrigged_SLOT()
{
    clear();
}

QMenu *PythonConsole::makeContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    // The menu is the action's parent, so deleting the menu frees the action too.
    auto *clearAll = new QAction(tr("Clear All"), menu);
    clearAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    clearAll->setShortcutVisibleInContextMenu(true);
    clearAll->setEnabled(!document()->isEmpty());
    connect(clearAll, SIGNAL(triggered()), this, SLOT(actClearAllTrigged_SLOT()));
    menu->addAction(clearAll);
    return menu;
}

void PythonConsole::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeContextMenu();
    // Blocks until the menu closes; a chosen action has run by then, so the menu can be deleted
    // next.
    menu->exec(event->globalPos());
    delete menu;
}

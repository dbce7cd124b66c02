/*
 * Sets up a tool button whose click is relayed, signal to signal, as the shared manager's open(),
 * and keeps its caption and its JSON "text" value equal when it is loaded.
 */
#include "screen/openfilebutton.h"

#include "screen/openfiletoolbuttonmanager.h"

#include <QMenu>
#include <QSignalBlocker>

OpenFileButton::OpenFileButton(QWidget *parent) : ToolButton(parent)
{
    QToolButton::setText(QStringLiteral("Open"));
    makeUniqueId();
    // After the id, which writes the tree's first column too.
    QTreeWidgetItem::setText(0, QStringLiteral("Open File Button"));
    OpenFileToolButtonManager *manager = OpenFileToolButtonManager::getInstance();
    // setMenu() does not take ownership, so several buttons can show the same menu and the manager
    // remains the one to delete it.
    setMenu(manager->menu());
    connect(this, SIGNAL(clicked()), manager, SIGNAL(open()));
    setPopupMode(QToolButton::MenuButtonPopup);
}

void OpenFileButton::initJson()
{
    ToolButton::initJson();
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("OpenFileButton"));
}

void OpenFileButton::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("OpenFileButton_"));
}

void OpenFileButton::fromJson(const QJsonObject &json)
{
    ToolButton::fromJson(json);
    // A missing or non-string "text" reads as an empty string, so loading such JSON clears the
    // caption instead of keeping "Open".
    const QString text = json.value(QStringLiteral("text")).toString();
    {
        const QSignalBlocker blocker(this);
        QToolButton::setText(text);
    }
    setJsonValue(QStringLiteral("text"), text);
    loadTextInput();
}

QList<EditorRow> OpenFileButton::getEditorRows(const TableWidgetsFactory &f, QWidget *parent)
{
    QList<EditorRow> rows = ToolButton::getEditorRows(f, parent);
    appendEditorRow(rows, QStringLiteral("classLabel"), new QLabel(QStringLiteral("OpenFileButton"), parent));
    // "text" and "Input: text" are the base's rows.
    return rows;
}

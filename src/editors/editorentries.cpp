/*
 * Connects the editors to the windows that open them. Each opener looks among the owner's direct
 * children first and creates a window only when none is there, so the owner's child list is the
 * sole record of open editors, and closeEditors walks the same list.
 */
#include "editors/editorentries.h"

#include "editors/gcodeeditwindow.h"
#include "editors/pyactionswidget.h"
#include "editors/scripteditwindow.h"
#include "editors/texteditorwindow.h"
#include "settings/configwindow.h"

#include <QTabWidget>

void addPyActionsPage(ConfigWindow *window, Engine *engine)
{
    if (!window)
        return;
    // Tabs are compared by their translated text, so the name is translated in ConfigWindow's own
    // context.
    const QString view = ConfigWindow::tr("View");
    int position = -1;
    for (int i = 0; i < window->tabWidget()->count(); ++i) {
        if (window->tabWidget()->tabText(i) == view)
            position = i;
    }
    // The title is passed untranslated. The factory captures the engine pointer, so the engine
    // must live as long as the factory can be called.
    window->addPage(
            QT_TRANSLATE_NOOP("ConfigWindow", "PyActions"), [engine] { return new PyActionsWidget(nullptr, engine); },
            position);
}

GCodeEditWindow *openGCodeEditor(QWidget *owner, const QString &path)
{
    // Without an owner there is nothing to search, and each call makes a new window.
    auto *editor = owner ? owner->findChild<GCodeEditWindow *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!editor)
        editor = new GCodeEditWindow(owner);
    // An editor the operator already has open keeps what it shows (maybe edited, maybe another
    // file): the request only brings it to the front. A hidden one opens the given program.
    if (!editor->isVisible()) {
        // Shown first: the window's showEvent turns Save off, so opening the file asks no question
        // about old changes.
        editor->show();
        editor->openGCodeFile_SLOT(path);
    }
    editor->raise();
    editor->activateWindow();
    return editor;
}

ScriptEditWindow *openScriptEditor(QWidget *owner, Engine *engine, const QString &path)
{
    auto *editor = owner ? owner->findChild<ScriptEditWindow *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!editor) {
        // The path counts only here; an existing editor ignores it.
        editor = new ScriptEditWindow(owner, path, engine);
        editor->show();
    }
    editor->raise();
    editor->activateWindow();
    return editor;
}

bool closeEditors(QWidget *owner)
{
    if (!owner)
        return true;
    for (TextEditorWindow *editor : owner->findChildren<TextEditorWindow *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Stops at the first refusal; editors closed before it stay closed.
        if (editor->isVisible() && !editor->close())
            return false;
    }
    return true;
}

#pragma once

#include <QString>

class ConfigWindow;
class Engine;
class GCodeEditWindow;
class ScriptEditWindow;
class QWidget;

// The editors' entries into windows above them.

// Adds the "PyActions" page on the given engine to the configuration window, before its "View"
// tab (at the end when there is none).
void addPyActionsPage(ConfigWindow *window, Engine *engine);

// Brings the one G-code editor of the owner to the front (made on first use, a child of the
// owner, hidden between uses). Only an editor that was not visible opens the given program (its
// own open dialog for an empty path); a visible one keeps its text.
GCodeEditWindow *openGCodeEditor(QWidget *owner, const QString &path);

// Shows the owner's one script editor (made on first use, on the given script when there is
// one), or only raises it when it is open already.
ScriptEditWindow *openScriptEditor(QWidget *owner, Engine *engine, const QString &path);

// Closes the owner's open editors as their close buttons do, each with its question about unsaved
// changes; false when one stays open (the operator cancelled, or its save failed).
bool closeEditors(QWidget *owner);

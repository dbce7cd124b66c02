#pragma once

#include <QString>

class ConfigWindow;
class GCodeEditWindow;
class QWidget;

// The editors' entries into windows above them.

// Adds the "PyActions" page to the configuration window, before its "View" tab (at the end when
// there is none).
void addPyActionsPage(ConfigWindow *window);

// Shows the one G-code editor of the owner (made on first use, a child of the owner, hidden
// between uses), opens the given program in it and brings it to the front.
GCodeEditWindow *openGCodeEditor(QWidget *owner, const QString &path);

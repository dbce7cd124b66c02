#pragma once

class QWidget;

// While the main window takes no input (a profile's start, until its configuration is in force
// and a controller has been chosen or declined), the windows the start shows as the main
// window's own are the operator's way on: the controller selection, a question or a warning of
// the start. Qt disables every child of a disabled widget, windows included, so each of them came
// up greyed, and a modal one held the program with nothing but its title bar's close button.
//
// Installs, once per main window, an application filter that enables each window of the main
// window's family as it is shown while the main window is disabled; a window that was disabled
// itself (setEnabled(false) on it) stays so. Windows already open when the main window was
// disabled are left as Qt leaves them: they belong to what went before the start.
void keepStartWindowsUsable(QWidget *mainWindow);

/*
 * Defines the one logging category that the main window's sources share, so Qt's filter rules can
 * switch their messages by its name.
 */
#include "mainwindow/mainwindowlog.h"

Q_LOGGING_CATEGORY(lcMainWindow, "kestrin.mainwindow")

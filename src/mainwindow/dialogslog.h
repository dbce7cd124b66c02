#pragma once

#include <QLoggingCategory>

// The operator dialogs and reports of the main window: message collector, message boxes,
// controller selection, connection and fault reports, act table.
Q_DECLARE_LOGGING_CATEGORY(lcDialogs)

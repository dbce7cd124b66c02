#pragma once

#include <QLoggingCategory>

// The engine area's log lines: "kestrin.engine" in QT_LOGGING_RULES switches them on or off alone.
Q_DECLARE_LOGGING_CATEGORY(lcEngine)

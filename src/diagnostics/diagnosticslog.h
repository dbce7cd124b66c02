#pragma once

#include <QLoggingCategory>

// The diagnostics area's log lines: "kestrin.diagnostics" in QT_LOGGING_RULES switches them on or off alone.
Q_DECLARE_LOGGING_CATEGORY(lcDiagnostics)

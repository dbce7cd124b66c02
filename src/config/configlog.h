#pragma once

#include <QLoggingCategory>

// The config area's log lines: "kestrin.config" in QT_LOGGING_RULES switches them on or off alone.
Q_DECLARE_LOGGING_CATEGORY(lcConfig)

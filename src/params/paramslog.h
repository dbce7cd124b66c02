#pragma once

#include <QLoggingCategory>

// The params area's log lines: "kestrin.params" in QT_LOGGING_RULES switches them on or off alone.
Q_DECLARE_LOGGING_CATEGORY(lcParams)

#pragma once

#include <QLoggingCategory>

// The machine area's log lines: "kestrin.machine" in QT_LOGGING_RULES switches them on or off alone.
Q_DECLARE_LOGGING_CATEGORY(lcMachine)

#pragma once

#include <QLoggingCategory>

// The planner tester's log lines: "kestrin.tester" in QT_LOGGING_RULES switches them on or off alone.
Q_DECLARE_LOGGING_CATEGORY(lcTester)

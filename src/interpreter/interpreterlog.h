#pragma once

#include <QLoggingCategory>

// Log category of the G-code interpreter ("kestrin.interpreter").
Q_DECLARE_LOGGING_CATEGORY(lcInterpreter)

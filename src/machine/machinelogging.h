#pragma once

#include <QLoggingCategory>

// Log category of the machine model ("kestrin.machine").
Q_DECLARE_LOGGING_CATEGORY(lcMachine)

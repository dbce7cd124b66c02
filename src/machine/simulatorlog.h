#pragma once

#include <QLoggingCategory>

// Log lines of the controller simulator, including the simulated behaviour of the machine
// model's axes and motion kits.
Q_DECLARE_LOGGING_CATEGORY(lcSimulator)

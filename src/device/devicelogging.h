#pragma once

#include <QLoggingCategory>

// Log category of the device model ("kestrin.device").
Q_DECLARE_LOGGING_CATEGORY(lcDevice)

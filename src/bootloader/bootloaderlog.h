#pragma once

#include <QLoggingCategory>

// The bootloader client's log ("kestrin.bootloader").
Q_DECLARE_LOGGING_CATEGORY(lcBootloader)

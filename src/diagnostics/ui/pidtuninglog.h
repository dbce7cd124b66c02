#pragma once

#include <QLoggingCategory>

// The PID tuning, oscilloscope and autotuning windows log under a category of their own.
Q_DECLARE_LOGGING_CATEGORY(lcPidTuning)

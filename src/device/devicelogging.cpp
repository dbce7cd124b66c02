/*
 * Defines the log category that device code such as DeviceDelegat writes to.
 */
#include "device/devicelogging.h"

// Logging filter rules match this string, so changing it disconnects existing rules.
Q_LOGGING_CATEGORY(lcDevice, "kestrin.device")

/*
 * Defines the logging category that the settings code writes to.
 */
#include "settings/settingslog.h"

Q_LOGGING_CATEGORY(lcSettings, "kestrin.settings")

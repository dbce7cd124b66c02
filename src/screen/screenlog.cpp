/*
 * Defines the logging category under which the screen code's messages can be filtered.
 */
#include "screen/screenlog.h"

Q_LOGGING_CATEGORY(lcScreen, "kestrin.screen")

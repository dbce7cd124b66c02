/*
 * Defines the logging category that the engine's debug and warning lines go through.
 */
#include "engine/enginelog.h"

Q_LOGGING_CATEGORY(lcEngine, "kestrin.engine")

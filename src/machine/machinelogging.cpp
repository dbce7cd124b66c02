/*
 * Defines the logging category declared in the header included here.
 */
#include "machine/machinelogging.h"

Q_LOGGING_CATEGORY(lcMachine, "kestrin.machine")

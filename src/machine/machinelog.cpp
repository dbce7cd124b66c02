/*
 * Defines the logging category that the machine sources write to.
 */
#include "machine/machinelog.h"

Q_LOGGING_CATEGORY(lcMachine, "kestrin.machine")

/*
 * Defines the one logging category declared for the simulator's messages.
 */
#include "machine/simulatorlog.h"

Q_LOGGING_CATEGORY(lcSimulator, "kestrin.simulator")

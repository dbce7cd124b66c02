/*
 * Defines the logging category that the laser cam warnings are written to.
 */
#include "lasercam/lasercamlog.h"

Q_LOGGING_CATEGORY(lcLasercam, "kestrin.lasercam")

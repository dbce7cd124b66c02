/*
 * Defines the logging category lcInterpreter, through which interpreter messages can be filtered
 * by name.
 */
#include "interpreter/interpreterlog.h"

Q_LOGGING_CATEGORY(lcInterpreter, "kestrin.interpreter")

/*
 * Holds the single definition of the logging category its header declares.
 */
#include "params/paramslog.h"

Q_LOGGING_CATEGORY(lcParams, "kestrin.params")

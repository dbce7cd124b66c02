/*
 * Defines the category the header declares; logging rules select it by this name.
 */
#include "diagnostics/ui/pidtuninglog.h"

Q_LOGGING_CATEGORY(lcPidTuning, "kestrin.diagnostics.pidtuning")

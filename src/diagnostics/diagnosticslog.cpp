/*
 * Holds the one definition of lcDiagnostics(), which hands out the category object.
 */
#include "diagnostics/diagnosticslog.h"

Q_LOGGING_CATEGORY(lcDiagnostics, "kestrin.diagnostics")

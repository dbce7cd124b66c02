/*
 * Gives the segment code a logging category that Qt's filter rules can switch by name.
 */
#include "segments/segmentslog.h"

Q_LOGGING_CATEGORY(lcSegments, "kestrin.segments")

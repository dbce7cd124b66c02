/*
 * Defines the logging category that the planner tester's messages go through.
 */
#include "tester/testerlog.h"

Q_LOGGING_CATEGORY(lcTester, "kestrin.tester")

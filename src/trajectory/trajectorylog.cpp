/*
 * Defines the logging category that the trajectory side's messages go through.
 */
#include "trajectory/trajectorylog.h"

Q_LOGGING_CATEGORY(lcTrajectory, "kestrin.trajectory")

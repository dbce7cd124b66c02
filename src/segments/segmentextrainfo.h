#pragma once

#include "trajectory/startpointinfo.h"

// The start-from-line record every path segment carries (trajectory/startpointinfo.h).
using SegmentExtraInfo = StartPointInfo;

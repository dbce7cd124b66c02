#pragma once

#include "segments/startpointinfo.h"

// The start-from-line record every path segment carries (segments/startpointinfo.h).
using SegmentExtraInfo = StartPointInfo;

#pragma once

#include <QString>

// Path segment types. Several values have no name of their own (15 to 18, 35 to 37) and are
// reported as "(UNKNOWN?)".
enum PATH_SEGMENT_TYPE {
    TP_EMPTY = 0,
    TP_STRAIGHT_TRAVERSE = 1,
    TP_STRAIGHT_FEED = 2,
    TP_ARC_FEED = 3,
    TP_POLY_BLEND = 4,
    TP_DWELL = 5,
    TP_PROBE = 6,
    TP_SPINDLE = 7,
    TP_UNITS_CHANGE = 8,
    TP_MACRO = 9,
    TP_ROTATE = 10,
    TP_TOOL_SELECT = 11,
    TP_TOOL_OFFSET = 12,
    TP_ARC_FREE_FEED = 13,
    TP_G32_THREAD = 14,
    TP_THREAD_SYNCH = 15,
    TP_SYNCOUT_ON = 19,
    TP_SYNCOUT_OFF = 20,
    TP_REWIND = 21,
    TP_BASE_OFFSET = 22,
    TP_BASE_OFFSET_NR = 23,
    TP_FEEDRATE = 24,
    TP_PRECISION = 25,
    TP_PLANE_CHANGE = 26,
    TP_CCR = 27,
    TP_ABS_INC = 28,
    TP_ZERO_LENGTH = 29,
    TP_HASH = 30,
    TP_G81_CYCLE = 31,
    TP_G82_CYCLE = 32,
    TP_G83_CYCLE = 33,
    TP_G80_CANCEL_CYCLE = 34,
    TP_G92_OFFSET = 35,
    TP_G68_ROTATE = 36,
    TP_G69_ROTATE_OFF = 37,
    TP_RET_HOME = 38,
    TP_UNSUPPORTED = 39
};

// Name of a segment type value ("TP_ARC_FEED"), "(UNKNOWN?)" for a value without a name. The
// parameter store shows it, so it lives below the segments.
QString pathSegmentTypeName(int type);

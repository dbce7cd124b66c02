/*
 * Maps a path segment's type number to the spelling of its TP_ constant through a single switch,
 * with a fixed placeholder for numbers it does not know. It keeps no state and the names are not
 * translated.
 */
#include "base/segmenttype.h"

// Takes a plain int, so a raw stored number can be passed without a cast. The price is that the
// compiler does not warn when a new constant has no case here: its segments would show the
// placeholder until one is added.
QString pathSegmentTypeName(int type)
{
    switch (type) {
    case TP_EMPTY:
        return QStringLiteral("TP_EMPTY");
    case TP_STRAIGHT_TRAVERSE:
        return QStringLiteral("TP_STRAIGHT_TRAVERSE");
    case TP_STRAIGHT_FEED:
        return QStringLiteral("TP_STRAIGHT_FEED");
    case TP_ARC_FEED:
        return QStringLiteral("TP_ARC_FEED");
    case TP_POLY_BLEND:
        return QStringLiteral("TP_POLY_BLEND");
    case TP_DWELL:
        return QStringLiteral("TP_DWELL");
    case TP_PROBE:
        return QStringLiteral("TP_PROBE");
    case TP_SPINDLE:
        return QStringLiteral("TP_SPINDLE");
    case TP_UNITS_CHANGE:
        return QStringLiteral("TP_UNITS_CHANGE");
    case TP_MACRO:
        return QStringLiteral("TP_MACRO");
    case TP_ROTATE:
        return QStringLiteral("TP_ROTATE");
    case TP_TOOL_SELECT:
        return QStringLiteral("TP_TOOL_SELECT");
    case TP_TOOL_OFFSET:
        return QStringLiteral("TP_TOOL_OFFSET");
    case TP_ARC_FREE_FEED:
        return QStringLiteral("TP_ARC_FREE_FEED");
    case TP_G32_THREAD:
        return QStringLiteral("TP_G32_THREAD");
    case TP_SYNCOUT_ON:
        return QStringLiteral("TP_SYNCOUT_ON");
    case TP_SYNCOUT_OFF:
        return QStringLiteral("TP_SYNCOUT_OFF");
    case TP_REWIND:
        return QStringLiteral("TP_REWIND");
    case TP_BASE_OFFSET:
        return QStringLiteral("TP_BASE_OFFSET");
    case TP_BASE_OFFSET_NR:
        return QStringLiteral("TP_BASE_OFFSET_NR");
    case TP_FEEDRATE:
        return QStringLiteral("TP_FEEDRATE");
    case TP_PRECISION:
        return QStringLiteral("TP_PRECISION");
    case TP_PLANE_CHANGE:
        return QStringLiteral("TP_PLANE_CHANGE");
    case TP_CCR:
        return QStringLiteral("TP_CCR");
    case TP_ABS_INC:
        return QStringLiteral("TP_ABS_INC");
    case TP_ZERO_LENGTH:
        return QStringLiteral("TP_ZERO_LENGTH");
    case TP_HASH:
        return QStringLiteral("TP_HASH");
    case TP_G81_CYCLE:
        return QStringLiteral("TP_G81_CYCLE");
    case TP_G82_CYCLE:
        return QStringLiteral("TP_G82_CYCLE");
    case TP_G83_CYCLE:
        return QStringLiteral("TP_G83_CYCLE");
    case TP_G80_CANCEL_CYCLE:
        return QStringLiteral("TP_G80_CANCEL_CYCLE");
    case TP_RET_HOME:
        return QStringLiteral("TP_RET_HOME");
    // A known type with a name of its own, so it stays distinct in the output from a number that
    // matches no case.
    case TP_UNSUPPORTED:
        return QStringLiteral("TP_UNSUPPORTED");
    // Gives a visible text, never an empty one, so a caller can print the result without checking
    // it.
    default:
        return QStringLiteral("(UNKNOWN?)");
    }
}

/*
 * Rounds a duration to whole seconds and writes it in days, hours, minutes and seconds, starting
 * at the largest unit that is not zero.
 */
#include "trajectory/timetext.h"

#include <cmath>

QString secondsToTimeString(double seconds)
{
    constexpr double kOneYear = 31622400.0;
    if (seconds >= kOneYear) // also +infinity
        return QStringLiteral("> 1 year");
    if (!(seconds > 0.0)) // negative, zero, NaN
        seconds = 0.0;
    const qint64 total = qint64(std::floor(seconds + 0.5));
    const qint64 days = total / 86400;
    const qint64 hours = (total / 3600) % 24;
    const qint64 minutes = (total / 60) % 60;
    const qint64 secs = total % 60;
    QString text;
    if (days > 0)
        text += QString::asprintf("%d d ", int(days));
    // Once a larger unit is written, the smaller ones follow even at zero: 86400 s reads "1 d 00 h
    // 00 m 00 s ".
    if (days > 0 || hours > 0)
        text += QString::asprintf("%02d h ", int(hours));
    if (days > 0 || hours > 0 || minutes > 0)
        text += QString::asprintf("%02d m ", int(minutes));
    text += QString::asprintf("%02d s ", int(secs));
    return text;
}

/*
 * Guards the machine model against implausible counts and non-finite numbers, logging what it
 * refuses.
 */
#include "machine/machinelimits.h"
#include "machine/machinelog.h"

#include <QDebug>
#include <cmath>

int capReportedCount(int count, int max, const char *what)
{
    // With count 70 and max 64 the result is 64 and the log names an excess of 6. A negative count
    // becomes 0 silently.
    if (count > max) {
        qCWarning(lcMachine) << Q_FUNC_INFO << "reported" << what << "count" << count << "exceeds" << max
                             << "- the excess" << (count - max) << "is dropped";
        return max;
    }
    return count < 0 ? 0 : count;
}

bool acceptFiniteSetting(double value, const char *setter)
{
    if (std::isfinite(value))
        return true;
    qCWarning(lcMachine) << setter << "refused the non-finite value" << value << "and kept the old one";
    return false;
}
